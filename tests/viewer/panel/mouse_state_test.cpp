// Mouse handling of a panel: PTZ drag mapping, the digital-zoom steps,
// forwarding without a channel; the caption-bar button layout.
#include <gtest/gtest.h>

#include "tests/viewer/panel/panel_fixture.h"

namespace vorn::viewer::test {
namespace {

TEST(PanelMouse, PtzDragMapping) {
  struct Case {
    int delta, extent, expected;
  };
  for (const Case& c : {Case{-5, 352, 0}, Case{0, 352, 0}, Case{176, 352, 63}, Case{352, 352, 127},
                        Case{400, 352, 127}, Case{10, 0, 0}})
    EXPECT_EQ(CVORNViewerPanel::DragAxis(c.delta, c.extent), c.expected) << c.delta;
  EXPECT_EQ(127 - CVORNViewerPanel::DragAxis(0, 288), 127);
  EXPECT_EQ(127 - CVORNViewerPanel::DragAxis(288, 288), 0);
}

struct DZoom : testing::Test {
  PanelWithLink p;
  void SetUp() override {
    p.Move(200, 100);
    p.panel->SetChannel(1);
    p.panel->SetDZoom(true);
  }
  void Down(int x, int y) { p.panel->ProcessWindowMessage(msg::kLButtonDown, 0, LPARAM(PackPoint(x, y))); }
  void Up(int x, int y) { p.panel->ProcessWindowMessage(msg::kLButtonUp, 0, LPARAM(PackPoint(x, y))); }
  std::array<double, 4> Window() {
    double w[4];
    p.panel->DZoomWindow(w);
    return {w[0], w[1], w[2], w[3]};
  }
};

TEST_F(DZoom, SelectCancelAndRecentre) {
  Down(20, 10);
  EXPECT_EQ(p.panel->DZoomStepValue(), 2);
  Up(20, 10);  // at the start point: cancelled
  EXPECT_EQ(p.panel->DZoomStepValue(), 0);
  EXPECT_EQ(Window(), (std::array<double, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(p.panel->DragMark());

  Down(100, 60);
  Up(20, 10);  // elsewhere: the window spans both points, ordered
  EXPECT_EQ(p.panel->DZoomStepValue(), 1);
  EXPECT_EQ(Window(), (std::array<double, 4>{0.1, 0.5, 0.1, 0.6}));

  // Re-centred near the corner, shifted back inside; each axis keeps its span.
  Down(10, 95);
  EXPECT_EQ(p.panel->DZoomStepValue(), 4);
  const auto w = Window();
  EXPECT_DOUBLE_EQ(w[0], 0.0);
  EXPECT_DOUBLE_EQ(w[1], 0.4);
  EXPECT_DOUBLE_EQ(w[2], 0.5);
  EXPECT_DOUBLE_EQ(w[3], 1.0);
  Up(10, 95);
  EXPECT_EQ(p.panel->DZoomStepValue(), 1);

  Down(-50, 10);  // outside the picture while zoomed
  EXPECT_EQ(p.panel->DZoomStepValue(), 0);
  p.panel->SetDZoomStep(3);
  Down(-50, 10);
  EXPECT_EQ(p.panel->DZoomStepValue(), 0);
}

TEST(PanelMouse, WithoutAChannelTheMouseIsForwarded) {
  PanelWithLink p;
  p.Move(200, 100);
  p.panel->ProcessWindowMessage(msg::kLButtonDown, 0, LPARAM(PackPoint(5, 6)));
  p.panel->ProcessWindowMessage(msg::kLButtonUp, 0, LPARAM(PackPoint(5, 6)));
  p.panel->ProcessWindowMessage(msg::kMouseWheel, WPARAM(uint16_t(-120)) << 16, LPARAM(PackPoint(5, 6)));
  ASSERT_EQ(p.link->sent.size(), 3u);
  EXPECT_EQ(p.link->sent[0], (Message{msg::kMouseForward, 1, LPARAM(PackPoint(5, 6))}));
  EXPECT_EQ(p.link->sent[1].w, 2u);
  EXPECT_EQ(p.link->sent[2].w, 8u);
  EXPECT_EQ(p.link->Count(p.link->sent, msg::kSelectPanel), 0);
}

TEST(PanelButtons, LayoutFromTheRightEdge) {
  PanelWithLink p;
  p.Move(320, 200);
  for (int i = 0; i < 5; ++i) p.panel->SetButtonVisible(i, true);
  p.panel->LayoutButtons();
  const int five[] = {248, 262, 276, 290, 304};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.panel->GetButton(i).rect, (PanelRect{five[i], 1, 14, 13}));
  p.Move(100, 50);
  for (int i : {0, 2, 3}) p.panel->SetButtonVisible(i, false);
  p.panel->LayoutButtons();
  EXPECT_EQ(p.panel->GetButton(1).rect.x, 73);
  EXPECT_EQ(p.panel->GetButton(4).rect.x, 87);
}

}  // namespace
}  // namespace vorn::viewer::test
