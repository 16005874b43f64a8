/*
 * Checks the rectangles and crosses that are built from thin child windows laid over a parent
 * window. The tests draw a shape, then read back where each line window sits and whether it is
 * visible. Others drive a single line window, for its forwarded mouse input and its dashed
 * painting.
 */
#include "viewer/line_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/message_loop.h"

namespace vorn::viewer {
namespace {

// A parent that records the mouse messages it is sent.
struct Parent : plat::Window {
  struct Got {
    UINT message;
    WPARAM keys;
    LONG x, y;
  };
  std::vector<Got> got;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    // The range holds seven consecutive messages: the move, then down, up and double click for the
    // left and right buttons.
    if (m >= WM_MOUSEMOVE && m <= WM_RBUTTONDBLCLK) got.push_back({m, w, GetXParam(l), GetYParam(l)});
    return DefWindowProc(m, w, l);
  }
};

// The result's right and bottom fields carry width and height, so expected values here read
// differently from the corner rectangles passed to DrawCross.
RECT PlaceOf(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  POINT a{r.left, r.top}, b{r.right, r.bottom};
  ScreenToClient(GetParent(hwnd), &a);
  ScreenToClient(GetParent(hwnd), &b);
  return {a.x, a.y, b.x - a.x, b.y - a.y};  // x, y, width, height
}

struct Overlay : testing::Test {
  // The parent must be visible, since IsWindowVisible is false for a child of a hidden window.
  void SetUp() override { ASSERT_NE(parent.Create(nullptr, RECT{0, 0, 320, 240}, WS_VISIBLE), nullptr); }
  void TearDown() override { parent.DestroyWindow(); }
  Parent parent;
};

TEST_F(Overlay, RectanglesPlaceFourLinesAndRepeatOnlyShowThem) {
  CDShowDC dc(parent.m_hWnd);
  dc.DrawRect(100, 80, 20, 10);  // corners in any order
  // Order is top, left, bottom, right. Corners 20,10 and 100,80 give lengths 100 - 20 = 80 and 80
  // - 10 = 70.
  const RECT expected[4] = {{20, 10, 80, 1}, {20, 10, 1, 70}, {20, 80, 80, 1}, {100, 10, 1, 70}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_NE(dc.Line(i), nullptr);
    EXPECT_EQ(PlaceOf(dc.Line(i)->m_hWnd), expected[i]) << i;
    EXPECT_TRUE(IsWindowVisible(dc.Line(i)->m_hWnd)) << i;
  }
  EXPECT_TRUE(dc.Line(0)->horizontal);
  EXPECT_FALSE(dc.Line(3)->horizontal);

  // The same rectangle again places nothing: a moved line stays moved.
  MoveWindow(dc.Line(0)->m_hWnd, 0, 0, 5, 5, FALSE);
  dc.Hide();
  EXPECT_FALSE(IsWindowVisible(dc.Line(2)->m_hWnd));
  // Compared after the corners are sorted, so this equals the first call, and Hide has not made
  // the shape forgotten.
  dc.DrawRect(20, 10, 100, 80);
  EXPECT_EQ(PlaceOf(dc.Line(0)->m_hWnd), (RECT{0, 0, 5, 5}));
  EXPECT_TRUE(IsWindowVisible(dc.Line(2)->m_hWnd));
  // Dotted on the same rectangle is another shape: placed again.
  dc.DrawDottedRect(20, 10, 100, 80);
  EXPECT_EQ(PlaceOf(dc.Line(0)->m_hWnd), expected[0]);
}

TEST_F(Overlay, CrossShowsTwoLinesThroughTheMiddle) {
  CDShowDC dc(parent.m_hWnd);
  dc.DrawCross(RECT{0, 0, 1, 1});  // the constructor's rectangle: placed all the same
  ASSERT_NE(dc.Line(0), nullptr);
  EXPECT_TRUE(IsWindowVisible(dc.Line(0)->m_hWnd));
  EXPECT_FALSE(IsWindowVisible(dc.Line(2)->m_hWnd));
  dc.DrawCross(RECT{40, 20, 140, 60});
  // The middle row is (20 + 60) / 2 = 40 and the middle column (40 + 140) / 2 = 90.
  EXPECT_EQ(PlaceOf(dc.Line(0)->m_hWnd), (RECT{40, 40, 100, 1}));
  EXPECT_EQ(PlaceOf(dc.Line(1)->m_hWnd), (RECT{90, 20, 1, 40}));
  EXPECT_FALSE(IsWindowVisible(dc.Line(3)->m_hWnd));
}

TEST_F(Overlay, MouseMessagesReachTheParentAtItsCoordinates) {
  CHorizontalLineDlg line;
  ASSERT_TRUE(line.CreateLine(parent.m_hWnd));
  MoveWindow(line.m_hWnd, 50, 60, 30, 2, FALSE);
  const UINT messages[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN,
                           WM_RBUTTONUP,   WM_RBUTTONDBLCLK, WM_MOUSEMOVE};
  // SendMessage returns after the line has handled the message, so the parent's record is complete
  // without a message loop. The point 3,1 in a line at 50,60 becomes 53,61.
  for (UINT m : messages) SendMessage(line.m_hWnd, m, MK_SHIFT, MakePointParam(3, 1));
  ASSERT_EQ(parent.got.size(), 7u);
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(parent.got[i].message, messages[i]);
    EXPECT_EQ(parent.got[i].keys, MK_SHIFT);
    EXPECT_EQ(parent.got[i].x, 53);
    EXPECT_EQ(parent.got[i].y, 61);
  }
}

TEST_F(Overlay, DashedLinePaintsFiveBlocks) {
  CHorizontalLineDlg line;
  ASSERT_TRUE(line.CreateLine(parent.m_hWnd));
  line.SetLineStyle(1, 2, RGB(255, 0, 0));
  MoveWindow(line.m_hWnd, 0, 0, 100, 4, FALSE);
  ShowWindow(line.m_hWnd, SW_SHOW);
  InvalidateRect(line.m_hWnd, nullptr, TRUE);
  // Paints at once, so the pixels can be read back on the next lines.
  UpdateWindow(line.m_hWnd);
  HDC dc = GetDC(line.m_hWnd);
  std::string row;
  for (int x = 0; x < 100; ++x) row += GetPixel(dc, x, 0) == RGB(255, 0, 0) ? 'x' : '.';
  ReleaseDC(line.m_hWnd, dc);
  // Each block's outline runs along its top row, 10 pixels long.
  std::string expected;
  // Blocks start every 20 pixels: 0 to 9 is drawn, 10 to 19 is gap, and the fifth block ends at
  // 89.
  for (int x = 0; x < 100; ++x) expected += (x % 20) < 10 ? 'x' : '.';
  EXPECT_EQ(row, expected);
}

TEST(OverlayHelpers, ClampAndSwap) {
  EXPECT_EQ(ClampValue(-5, 0, 10), 0);
  EXPECT_EQ(ClampValue(15, 0, 10), 10);
  EXPECT_EQ(ClampValue(7, 0, 10), 7);
  int a = 1, b = 2;
  SwapValues(a, b);
  // One number checks both variables: 2 * 10 + 1 = 21, where an unswapped pair would give 12.
  EXPECT_EQ(a * 10 + b, 21);
}

}  // namespace
}  // namespace vorn::viewer
