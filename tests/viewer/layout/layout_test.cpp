// Panel rectangles and separator lines of every kind of division.
#include <gtest/gtest.h>

#include "viewer/viewer_layout.h"

namespace vorn::viewer {
namespace {

LayoutInput Grid(int w, int h, int division, int panels) {
  LayoutInput in;
  in.clientWidth = w;
  in.clientHeight = h;
  in.division = division;
  in.panelCount = panels;
  in.slotUsed.assign(kMaxPanels, false);
  for (int i = 0; i < panels; ++i) in.slotUsed[size_t(i)] = true;
  return in;
}

PanelRect RectOf(const LayoutResult& r, int index) {
  for (const auto& p : r.placed)
    if (p.index == index) return p.rect;
  ADD_FAILURE() << "panel " << index << " not placed";
  return {};
}

TEST(ViewerLayout, PanelRectanglesFollowTheDivisionRules) {
  struct Case {
    int w, h, division, panels, index;
    PanelRect expected;
  };
  const Case cases[] = {
      {410, 310, 4, 4, 0, {2, 2, 202, 152}},       {410, 310, 4, 4, 1, {206, 2, 202, 152}},
      {410, 310, 4, 4, 2, {2, 156, 202, 152}},     {410, 310, 4, 4, 3, {206, 156, 202, 152}},
      {640, 480, 9, 9, 4, {214, 161, 210, 157}},   {640, 480, 9, 9, 8, {427, 320, 210, 157}},
      {410, 310, 7, 7, 3, {206, 156, 100, 75}},    {410, 310, 7, 7, 4, {308, 156, 100, 75}},
      {410, 310, 7, 7, 5, {206, 233, 100, 75}},    {410, 310, 7, 7, 6, {308, 233, 100, 75}},
      {410, 310, 7, 7, 0, {2, 2, 202, 152}},       {410, 310, 3, 4, 0, {2, 2, 202, 309}},
      {410, 310, 3, 4, 1, {206, 2, 202, 309}},     {410, 310, 1, 1, 0, {0, 0, 410, 310}},
      {410, 310, 1, 4, 0, {2, 2, 406, 306}},       {410, 310, 8, 8, 0, {2, 2, 304, 229}},
      {410, 310, 13, 13, 0, {104, 79, 202, 152}},  {410, 310, 60, 16, 0, {2, 79, 202, 152}},
      {410, 310, 60, 16, 2, {2, 2, 100, 75}},      {410, 310, 6, 6, 4, {138, 156, 134, 152}},
      {1450, 1450, 144, 144, 143, {1329, 1329, 118, 118}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "division " << c.division << " panel " << c.index);
    EXPECT_EQ(RectOf(ComputeLayout(Grid(c.w, c.h, c.division, c.panels)), c.index), c.expected);
  }
}

TEST(ViewerLayout, ShowHideAndEmptySlots) {
  // Division 16 with 9 panels: slots 9..15 are empty and skipped.
  LayoutResult r = ComputeLayout(Grid(410, 310, 16, 9));
  EXPECT_EQ(r.placed.size(), 9u);
  EXPECT_EQ(r.shown.size(), 9u);
  EXPECT_TRUE(r.hidden.empty());
  // Division 60 over 16 panels: ten shown, panels 10.. hidden.
  r = ComputeLayout(Grid(410, 310, 60, 16));
  EXPECT_EQ(r.shown.size(), 10u);
  EXPECT_EQ(r.hidden.front(), 10);
  EXPECT_EQ(r.hidden.size(), 6u);
  // A special division above the panels created skips the empty slots.
  r = ComputeLayout(Grid(410, 310, 13, 4));
  EXPECT_EQ(r.placed.size(), 4u);
  // Single mode: the focused panel alone, the others hidden.
  LayoutInput single = Grid(410, 310, 4, 4);
  single.singleMode = true;
  single.focusIndex = 2;
  r = ComputeLayout(single);
  ASSERT_EQ(r.placed.size(), 1u);
  EXPECT_EQ(r.placed[0].index, 2);
  EXPECT_EQ(r.placed[0].rect, (PanelRect{2, 2, 406, 306}));
  EXPECT_EQ(r.hidden, (std::vector<int>{0, 1, 3}));
  // Nothing while slot 0 is empty.
  LayoutInput none = Grid(410, 310, 4, 0);
  EXPECT_TRUE(ComputeLayout(none).placed.empty());
}

TEST(ViewerLayout, TinyClientAreaGivesEmptyCellsNotNegativeOnes) {
  const LayoutResult r = ComputeLayout(Grid(5, 5, 16, 16));
  for (const auto& p : r.placed) {
    EXPECT_GE(p.rect.width, 0);
    EXPECT_GE(p.rect.height, 0);
  }
  int x, y;
  UnpackPoint(PackSize(-3, 70000), x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 32767);
  UnpackPoint(PackPoint(-2, 40), x, y);
  EXPECT_EQ(x, -2);
  EXPECT_EQ(y, 40);
}

bool Has(const std::vector<GridSegment>& segs, GridSegment s) {
  return std::find(segs.begin(), segs.end(), s) != segs.end();
}

TEST(ViewerGridLines, SquareSpecialAndSingle) {
  auto lines = ComputeGridLines(410, 310, 4, false);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], (GridSegment{1, 1, 409, 1}));
  EXPECT_TRUE(Has(lines, {1, 155, 409, 155}));
  EXPECT_TRUE(Has(lines, {205, 1, 205, 309}));

  // Special divisions use X1..X4 = 103, 205, 307, 409 and Y1..Y4 = 78, 155, 232, 309.
  lines = ComputeGridLines(410, 310, 7, false);
  EXPECT_TRUE(Has(lines, {1, 155, 409, 155}));    // Y2: 1 to X4
  EXPECT_TRUE(Has(lines, {205, 232, 409, 232}));  // Y3: X2 to X4
  EXPECT_TRUE(Has(lines, {1, 309, 409, 309}));    // Y4: 1 to W-1
  EXPECT_TRUE(Has(lines, {307, 155, 307, 309}));  // X3: Y2 to H-1
  lines = ComputeGridLines(410, 310, 8, false);
  EXPECT_TRUE(Has(lines, {307, 78, 409, 78}));    // Y1: X3 to X4
  EXPECT_TRUE(Has(lines, {103, 232, 103, 309}));  // X1: Y3 to H-1
  lines = ComputeGridLines(410, 310, 13, false);
  EXPECT_TRUE(Has(lines, {1, 155, 103, 155}));    // Y2: 1 to X1
  EXPECT_TRUE(Has(lines, {307, 155, 409, 155}));  // Y2: X3 to W-1
  EXPECT_TRUE(Has(lines, {205, 1, 205, 78}));     // X2: 1 to Y1
  lines = ComputeGridLines(410, 310, 6, false);
  EXPECT_TRUE(Has(lines, {1, 152, 409, 152}));    // the row boundary h2
  EXPECT_TRUE(Has(lines, {136, 1, 136, 309}));    // w3 + 2
  EXPECT_TRUE(Has(lines, {272, 1, 272, 309}));    // 2 w3 + 4

  EXPECT_EQ(ComputeGridLines(410, 310, 4, true).size(), 4u);
}

}  // namespace
}  // namespace vorn::viewer
