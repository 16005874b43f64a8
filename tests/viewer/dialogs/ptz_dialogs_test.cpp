#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/presenter.h"
#include "viewer/ptz_dialogs.h"

namespace {

using vorn::viewer::CDlgCameraSetup;
using vorn::viewer::CDlgCameraSetupPanel;
using vorn::viewer::CDlgFZ;
using P = CDlgCameraSetupPanel;
using Cmd = std::array<int, 4>;

class Panel : public plat::Window {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> reports;
  int closed = 0;
  std::unique_ptr<CDlgCameraSetupPanel> keypad;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == CDlgFZ::kReportMessage) reports.emplace_back(w, l);
    if (m == CDlgCameraSetupPanel::kClosedMessage) {
      ++closed;
      keypad.reset();  // the panel is the keypad's one holder
    }
    return DefWindowProc(m, w, l);
  }
};

class PtzDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetScreenSize(800, 600);
    ASSERT_TRUE(host.Create(nullptr, {0, 0, 800, 600}, WS_VISIBLE));
    ASSERT_TRUE(panel.Create(host, {0, 0, 640, 480}, WS_CHILD | WS_VISIBLE));
  }
  void TearDown() override { plat::PumpUntilIdle(); }
  CDlgCameraSetupPanel& OpenKeypad() {
    panel.keypad = std::make_unique<CDlgCameraSetupPanel>(panel);
    panel.keypad->sendPtz = [this](uint16_t c, uint16_t a, uint16_t b, uint16_t d) { sent.push_back({c, a, b, d}); };
    EXPECT_TRUE(panel.keypad->Create(panel));
    return *panel.keypad;
  }
  void Click(int id) {
    panel.keypad->Item<plat::ButtonControl>(id)->Click();
    plat::PumpUntilIdle();
  }
  plat::VirtualClock clock;
  plat::ScopedClock scopedClock{clock};
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scopedPrompter{&prompter};
  plat::Window host;
  Panel panel;
  std::vector<Cmd> sent;
};

TEST_F(PtzDialogTest, KeypadKeyTableAcrossTheThreeModes) {
  auto& k = OpenKeypad();
  struct Case {
    int mode;
    int key;
    std::vector<Cmd> want;
  } cases[] = {
      {0, P::kMenu, {{1, 0, 0, 0}}}, {0, P::kEsc, {{2, 0, 0, 0}}}, {0, P::kUp, {{3, 0, 0, 0}}},
      {0, P::kDown, {{4, 0, 0, 0}}}, {0, P::kLeft, {{5, 0, 0, 0}}}, {0, P::kRight, {{6, 0, 0, 0}}},
      {0, P::kWide, {{7, 0, 0, 0}}}, {0, P::kTele, {{8, 0, 0, 0}}}, {0, P::kPreset, {{9, 0, 0, 0}}},
      {0, P::kTour, {{10, 0, 0, 0}}}, {0, P::kPattern, {{11, 0, 0, 0}}}, {0, P::kScan, {{12, 0, 0, 0}}},
      {0, P::kHome, {{13, 0, 0, 0}}}, {0, P::kDelete, {{16, 0, 0, 0}}}, {0, P::kF1, {{17, 0, 0, 0}}},
      {0, P::kF2, {{18, 0, 0, 0}}}, {0, P::kAutoFocus, {{19, 0, 0, 0}}}, {1, P::kF1, {{23, 0, 0, 0}}},
      {1, P::kF2, {{24, 0, 0, 0}}}, {1, P::kAutoFocus, {}}, {2, P::kF1, {{20, 0, 0, 0}}},
      {2, P::kF2, {{21, 0, 0, 0}}}, {2, P::kAutoFocus, {{22, 0, 0, 0}}}, {0, P::kEnter, {}},
  };
  for (const auto& c : cases) {
    while (k.functionMode != c.mode) Click(P::kMode);
    sent.clear();
    Click(c.key);
    EXPECT_EQ(sent, c.want) << c.mode << " " << c.key;
  }
  // MODE three times is back to focus.
  while (k.functionMode != 0) Click(P::kMode);
  for (int i = 0; i < 3; ++i) Click(P::kMode);
  EXPECT_EQ(k.GetDlgItemText(P::kModeLabel), "FOCUS");
  EXPECT_EQ(k.GetDlgItemText(P::kF1), "FAR");
  EXPECT_EQ(k.GetDlgItemText(P::kF2), "NEAR");
}

TEST_F(PtzDialogTest, KeypadNumberShiftAndSpeed) {
  auto& k = OpenKeypad();
  auto* number = k.Item<plat::EditControl>(P::kNumber);
  auto typeNumber = [&](const std::string& text) {
    number->SetText("");
    SendMessage(number->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    for (char c : text) SendMessage(number->m_hWnd, WM_CHAR, WPARAM(c), 0);
  };
  typeNumber("300");
  EXPECT_EQ(number->Text(), "30");
  number->SetText("");
  number->ReplaceSel("99999");
  EXPECT_EQ(number->Text(), "99");
  // PRESET with shift on sends (9, n, 1, 0); shift is off again and the number "0".
  typeNumber("12");
  Click(P::kShift);
  EXPECT_TRUE(k.GetDlgItem(P::kShiftIndicator)->Enabled());
  sent.clear();
  Click(P::kPreset);
  EXPECT_EQ(sent, (std::vector<Cmd>{{9, 12, 1, 0}}));
  EXPECT_EQ(k.shift, 0);
  EXPECT_FALSE(k.GetDlgItem(P::kShiftIndicator)->Enabled());
  EXPECT_EQ(number->Text(), "0");
  for (auto [text, speed] : {std::pair{"0", 1}, {"40", 16}, {"7", 7}}) {
    typeNumber(text);
    sent.clear();
    Click(P::kSpeed);
    EXPECT_EQ(k.speed, speed);
    EXPECT_EQ(k.GetDlgItemText(P::kSpeedText), "SPEED x" + std::to_string(speed));
    EXPECT_EQ(sent, (std::vector<Cmd>{{14, uint16_t(speed), 0, 0}}));
  }
  // AF/AI in auxiliary mode sends nothing and keeps the number and shift.
  Click(P::kMode);
  typeNumber("5");
  Click(P::kShift);
  sent.clear();
  Click(P::kAutoFocus);
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(number->Text(), "5");
  EXPECT_EQ(k.shift, 1);
  // A number set by a program reads by its leading digits; "" reads 0.
  number->SetText("12x");
  EXPECT_EQ(k.ReadNumber(), 12);
  number->SetText("");
  EXPECT_EQ(k.ReadNumber(), 0);
  sent.clear();
  typeNumber("4");
  Click(P::kDelete);
  EXPECT_EQ(sent, (std::vector<Cmd>{{16, 4, 0, 0}}));
}

TEST_F(PtzDialogTest, HoldingUpRepeatsEvery300msAndOnceAtRelease) {
  auto& k = OpenKeypad();
  plat::DebugCapture debug;
  HWND up = k.GetDlgItem(P::kUp)->m_hWnd;
  RECT r;
  GetWindowRect(up, &r);
  const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Left, at});
  plat::PumpUntilIdle();
  std::vector<uint64_t> times;
  const uint64_t start = clock.SteadyMs();
  k.sendPtz = [&](uint16_t c, uint16_t, uint16_t, uint16_t) {
    EXPECT_EQ(c, 3);
    times.push_back(clock.SteadyMs() - start);
  };
  plat::AdvanceClock(1000);
  plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Left, at});
  plat::PumpUntilIdle();
  EXPECT_EQ(times, (std::vector<uint64_t>{300, 600, 900, 1000}));
  EXPECT_TRUE(debug.Contains("got MSG: 3\n"));
  // Nothing in the system's message range is used for the repeats.
  for (const auto& t : plat::ListTimers(up)) EXPECT_NE(t.id, 0u);
}

TEST_F(PtzDialogTest, ThePtzKeyClosesAndThePanelDeletesTheKeypad) {
  for (int round = 0; round < 2; ++round) {
    OpenKeypad();
    HWND w = panel.keypad->m_hWnd;
    Click(P::kClose);
    plat::PumpUntilIdle();
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(panel.closed, round + 1);
    EXPECT_EQ(panel.keypad, nullptr);
  }
}

TEST_F(PtzDialogTest, StripPositionsAndReports) {
  CDlgFZ strip;
  strip.owner = panel;
  strip.kind = 2;
  ASSERT_TRUE(strip.Create(panel));
  MoveWindow(strip, 600, 0, 30, 270, TRUE);
  plat::PumpUntilIdle();
  EXPECT_EQ(strip.RestTop(), 126);
  EXPECT_EQ(strip.PositionFromY(strip.RestTop() + 9), 64);
  EXPECT_EQ(strip.PositionFromY(260), 127);
  EXPECT_EQ(strip.PositionFromY(-20), 0);
  // Press at 260 reports 127; the press draw at 251 moves it to 122, which
  // the repeats report; the release takes y again.
  SendMessage(strip, WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(5, 260));
  plat::AdvanceClock(1200);
  SendMessage(strip, WM_LBUTTONUP, 0, MakePointParam(5, -5));
  const std::vector<std::pair<WPARAM, LPARAM>> want{{CDlgFZ::ReportParam(2, 0), 127},
                                                     {CDlgFZ::ReportParam(2, 1), 122},
                                                     {CDlgFZ::ReportParam(2, 1), 122},
                                                     {CDlgFZ::ReportParam(2, 2), 0}};
  EXPECT_EQ(panel.reports, want);
  EXPECT_EQ(CDlgFZ::ReportParam(2, 1), WPARAM(0x00020001));
  // Kind 0 sends only the release report.
  panel.reports.clear();
  strip.kind = 0;
  SendMessage(strip, WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(5, 135));
  plat::AdvanceClock(1200);
  SendMessage(strip, WM_LBUTTONUP, 0, MakePointParam(5, 135));
  ASSERT_EQ(panel.reports.size(), 1u);
  EXPECT_EQ(panel.reports[0].first, CDlgFZ::ReportParam(0, 2));
  // The further strip is made once and shown.
  strip.ShowChildStrip();
  CDlgFZ* child = strip.ChildStrip();
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(IsWindowVisible(*child));
  ShowWindow(*child, SW_HIDE);
  strip.ShowChildStrip();
  EXPECT_EQ(strip.ChildStrip(), child);
  EXPECT_TRUE(IsWindowVisible(*child));
  // DrawStrip clamps the thumb.
  HDC dc = GetDC(strip);
  strip.DrawStrip(dc, -3);
  EXPECT_EQ(strip.position, 0);
  strip.DrawStrip(dc, 255);
  EXPECT_EQ(strip.position, 127);
  ReleaseDC(strip, dc);
}

TEST_F(PtzDialogTest, StripPaintsItsColoursAndAZeroHeightStripReports) {
  CDlgFZ strip;
  strip.owner = panel;
  strip.kind = 3;
  ASSERT_TRUE(strip.Create(panel));
  MoveWindow(strip, 600, 0, 30, 270, TRUE);
  plat::PumpUntilIdle();
  auto fb = plat::GetFramebuffer(host);
  auto px = [&](int x, int y) { return plat::ColorFromPixel(fb->Pixel(600 + x, y)); };
  EXPECT_EQ(px(2, 20), 0xE3E3D9u);     // background between frame and channel
  EXPECT_EQ(px(15, 30), 0xE6E6E1u);    // channel
  EXPECT_EQ(px(15, 3), 0x282828u);     // channel outline: (4, 2, w - 4, h - 2) shrunk by 1
  EXPECT_EQ(px(0, 100), 0u);           // the frame in the context's black pen
  const int t = strip.RestTop();
  EXPECT_EQ(px(3, t + 1), vorn::viewer::CSldDrawer::Lighten(vorn::viewer::CSldDrawer::Lighten(0xDCBEB4, 51), 51));
  {
    const std::string dir = getenv("VORN_TEST_TMP") ? getenv("VORN_TEST_TMP") : "/tmp";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(plat::WriteWindowPng(host, dir + "/ptz_strip.png"));
  }
  MoveWindow(strip, 600, 0, 30, 0, TRUE);
  panel.reports.clear();
  SendMessage(strip, WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(5, 10));
  SendMessage(strip, WM_LBUTTONUP, 0, MakePointParam(5, 10));
  ASSERT_EQ(panel.reports.size(), 2u);
  EXPECT_EQ(panel.reports[1].second, 64);
}

TEST_F(PtzDialogTest, CameraSetupKeysByModeAndLayout) {
  std::vector<std::pair<char, int>> got;
  CDlgCameraSetup d;
  d.sendPtzKey = [&](int k) { got.emplace_back('p', k); };
  d.sendOsd = [&](int c) { got.emplace_back('o', c); };
  ASSERT_TRUE(d.Create(panel));
  EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(CDlgCameraSetup::kMenu)->m_hWnd));
  auto click = [&](int id) { d.Item<plat::ButtonControl>(id)->Click(); };
  for (int id : {211, 212, 213, 214, 215, 216, 245, 247, 226, 228}) click(id);
  const std::vector<std::pair<char, int>> mode0{{'o', 2}, {'o', 3}, {'o', 4}, {'o', 5}, {'o', 6},
                                                {'o', 7}, {'p', 13}, {'p', 14}, {'p', 25}, {'p', 42}};
  EXPECT_EQ(got, mode0);
  auto top = [&](int id) {
    RECT r;
    GetWindowRect(d.GetDlgItem(id)->m_hWnd, &r);
    return r.top;
  };
  d.SetKeyLayout(1, 1);
  EXPECT_TRUE(IsWindowVisible(d.GetDlgItem(CDlgCameraSetup::kMenu)->m_hWnd));
  EXPECT_LT(top(CDlgCameraSetup::kMenu), top(CDlgCameraSetup::kSet));
  EXPECT_LT(top(CDlgCameraSetup::kSet), top(CDlgCameraSetup::kEsc));
  const LONG menu = top(CDlgCameraSetup::kMenu), set = top(CDlgCameraSetup::kSet), up = top(CDlgCameraSetup::kU);
  d.SetKeyLayout(1, 1);  // already mode 1: no second rotation
  EXPECT_EQ(top(CDlgCameraSetup::kMenu), menu);
  EXPECT_EQ(top(CDlgCameraSetup::kSet), set);
  EXPECT_EQ(top(CDlgCameraSetup::kU), up);
  got.clear();
  for (int id : {211, 216, 229}) click(id);
  EXPECT_EQ(got, (std::vector<std::pair<char, int>>{{'p', 2}, {'p', 7}, {'p', 0}}));
  got.clear();
  SendMessage(d, WM_CLOSE, 0, 0);
  EXPECT_EQ(got, (std::vector<std::pair<char, int>>{{'p', 1}}));
  EXPECT_FALSE(IsWindow(d.m_hWnd));
}

}  // namespace
