// Mouse handling of a panel: PTZ drag mapping, the digital-zoom steps,
// forwarding without a channel; the caption-bar button layout.
#include <gtest/gtest.h>

#include <algorithm>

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

namespace vorn::viewer::test {
namespace {

struct FakePtz : CPtzControlLink {
  std::vector<std::string> calls;
  std::string model = "NVR-1", camera = std::string(40, 'c');
  void Move(int a, int x, int y) override { calls.push_back("move " + std::to_string(a) + " " + std::to_string(x) + " " + std::to_string(y)); }
  void Zoom(int a, int s) override { calls.push_back("zoom " + std::to_string(a) + " " + std::to_string(s)); }
  void Focus(int a, int s) override { calls.push_back("focus " + std::to_string(a) + " " + std::to_string(s)); }
  void Stop() override { calls.push_back("stop"); }
  void Close() override { calls.push_back("close"); }
  void AreaZoom(int, int, int, int) override {}
  void Refresh() override { calls.push_back("refresh"); }
  void MiddleButton() override { calls.push_back("middle"); }
  std::string ModelText() override { return model + std::string(40, 'x'); }
  std::string CameraName() override { return camera; }
};

struct Ptz : testing::Test {
  PanelWithLink p;
  FakePtz ptz;
  void SetUp() override {
    p.Move(352, 288);
    p.panel->SetChannel(1);
    p.panel->SetPtzControl(&ptz);
    p.panel->SetPtzIdleLimit(10);
  }
  void Status(int code) { p.panel->ProcessWindowMessage(msg::kPtzStatus, WPARAM(code), 0); }
  int IdleTimerStarts() { return int(std::count(p.link->timersSet.begin(), p.link->timersSet.end(), UINT_PTR(8))); }
};

TEST_F(Ptz, StatusCodesAndTheIdleTimer) {
  Status(4);
  EXPECT_TRUE(p.panel->PtzMode());
  EXPECT_EQ(IdleTimerStarts(), 1);
  Status(7);  // code 7 does not restart the idle timer
  EXPECT_FALSE(p.panel->PtzMode());
  EXPECT_EQ(IdleTimerStarts(), 1);
  Status(5);  // the device's texts are cut to their fields
  EXPECT_EQ(p.panel->PtzModelText().size(), 23u);
  EXPECT_EQ(p.panel->PtzCameraName().size(), 29u);
  // "K360" refreshes after a one-shot timer instead of blocking.
  ptz.model = "K360";
  Status(5);
  Status(9);
  EXPECT_TRUE(ptz.calls.empty());
  p.panel->OnTimer(107);
  EXPECT_EQ(ptz.calls, (std::vector<std::string>{"refresh"}));
  EXPECT_FALSE(p.panel->TimerRunning(107));
}

TEST_F(Ptz, BusyCodeShowsItsTextAndEndsPtzMode) {
  Status(4);
  p.panel->ProcessWindowMessage(msg::kPtzBusy, 0x50003, 12);
  EXPECT_EQ(p.panel->BusyText(), "BUSY NOW 12 sec remains");
  EXPECT_FALSE(p.panel->PtzMode());
  EXPECT_TRUE(p.panel->TimerRunning(4));
  p.panel->OnTimer(4);
  EXPECT_EQ(p.panel->BusyText(), "");
  Status(4);
  p.panel->ProcessWindowMessage(msg::kPtzBusy, 3, 0);  // kept
  EXPECT_TRUE(p.panel->PtzMode());
}

TEST_F(Ptz, WheelNotchesChangeTheSpeedThenRelease) {
  Status(4);
  p.panel->ProcessWindowMessage(msg::kMouseWheel, WPARAM(120) << 16, 0);  // away: speed 96
  for (int i = 0; i < 3; ++i) p.panel->ProcessWindowMessage(msg::kMouseWheel, WPARAM(120) << 16, 0);
  p.panel->OnTimer(103);
  p.panel->OnTimer(103);
  EXPECT_EQ(ptz.calls, (std::vector<std::string>{"zoom 0 96", "zoom 1 102", "zoom 2 96"}));
}

TEST_F(Ptz, DragMovesAndTheStripsZoomAndFocus) {
  Status(4);  // also marks a move as pending
  p.panel->ProcessWindowMessage(msg::kLButtonDown, 0, LPARAM(PackPoint(176, 0)));
  p.panel->ProcessWindowMessage(msg::kLButtonUp, 0, LPARAM(PackPoint(176, 0)));
  p.panel->ProcessWindowMessage(msg::kStripReport, WPARAM(2) << 16 | 1, 27);
  p.panel->ProcessWindowMessage(msg::kStripReport, WPARAM(3) << 16 | 0, 127);
  EXPECT_EQ(ptz.calls, (std::vector<std::string>{"move 0 63 127", "move 2 63 127", "zoom 1 100", "focus 0 0"}));
}

}  // namespace
}  // namespace vorn::viewer::test

namespace vorn::viewer::test {
namespace {

TEST(PanelButtons, VisibilityFollowsModelClassStateAndChannel) {
  PanelWithLink p;
  p.Move(320, 200);
  p.panel->SetChannel(1);
  p.panel->SetState(6, 0, 1, false);
  p.panel->ShowButtons();
  p.panel->OnTimer(105);
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(p.panel->GetButton(i).visible) << "model class 1 shows none";
  p.panel->SetModelClass(3);
  p.panel->ShowButtons();
  p.panel->OnTimer(105);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(p.panel->GetButton(i).visible) << i;
  EXPECT_FALSE(p.panel->TimerRunning(105));
  // The remote-control channel shows only the close button.
  p.panel->SetChannel(254);
  p.panel->SetState(8, 0, 1, false);
  p.panel->OnTimer(105);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(p.panel->GetButton(i).visible) << i;
  EXPECT_TRUE(p.panel->GetButton(4).visible);
}

}  // namespace
}  // namespace vorn::viewer::test
