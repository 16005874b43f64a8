// The control placed in a host's window, with its real panels and timers,
// against the simulator: the frame-rate change of every connection and what
// the panels draw of the device's answers and the host's settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "imports/vornnet/wire.h"
#include "platform/base/byte_io.h"
#include "platform/base/my_lock.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/surface.h"
#include "platform/ui/window.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/window/hosted_control.h"
#include "tests/control/events/event_sinks.h"

namespace {

namespace w = vornnet::wire;
using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

class WindowedHostTest : public TempRegistryFolderTest {
 protected:
  static constexpr int kWidth = 320, kHeight = 240;
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ASSERT_TRUE(host_.Create(nullptr, RECT{0, 0, kWidth, kHeight}, WS_POPUP | WS_VISIBLE));
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    sink_ = MakeObject<events_test::DirectSink>("host", &log_);
    ASSERT_NO_FATAL_FAILURE(
        hosted_control::Place(ctrl_, host_.m_hWnd, RECT{0, 0, kWidth, kHeight}, dispatchSink_.Get(), sink_.Get(), 0));
  }
  void TearDown() override {
    if (ctrl_) ctrl_.As<IOleObject>()->Close(OLECLOSE_NOSAVE);
    ctrl_.Reset();
    if (host_.m_hWnd) host_.DestroyWindow();
    TempRegistryFolderTest::TearDown();
  }
  HRESULT Call(const char16_t* name, std::initializer_list<Variant> args) { return host_test::Call(ctrl_.Get(), name, args); }
  HRESULT Invoke(const char16_t* name, WORD flags, std::initializer_list<Variant> args, Variant* out = nullptr) {
    return host_test::Invoke(ctrl_.Get(), name, flags, args, out);
  }
  // Pumps for `ms`, or until `done`.
  bool Pump(int ms, const std::function<bool()>& done = nullptr) {
    if (done) return host_test::PumpUntil(done, ms);
    host_test::PumpUntil([] { return false; }, ms);
    return true;
  }
  int State(int key) {
    CMyLock lock(ctrl_->ControlLock());
    return host_test::State(ctrl_.Get(), key);
  }
  void ConnectAndPlay(devsim::DeviceSimulator& sim, int key, int channel, int fps) {
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), key, sim.Port()), S_OK);
    ASSERT_TRUE(Pump(8000, [&] { return State(key) == kStateLoggedIn; }));
    ASSERT_EQ(host_test::Play(ctrl_.Get(), key, channel, 5, fps), S_OK);
    ASSERT_TRUE(Pump(8000, [&] { return State(key) == kStatePlaying; }));
  }
  // The frame rates of the play requests the simulator got, in order.
  static std::vector<int> PlayRates(devsim::DeviceSimulator& sim) {
    std::vector<int> out;
    for (const auto& m : host_test::Sent(sim, w::kReqPlay))
      if (m.size() >= 64) out.push_back(m[24 + 11]);
    return out;
  }
  // What the host's window shows (the control fills it), 0x00RRGGBB, row by
  // row.
  std::vector<uint32_t> Pixels() {
    std::shared_ptr<plat::Surface> fb = plat::GetFramebuffer(host_.m_hWnd);
    std::vector<uint32_t> out(size_t(kWidth) * kHeight, 0);
    if (!fb) return out;
    auto lock = fb->Lock();
    for (int y = 0; y < std::min(kHeight, fb->Height()); ++y)
      for (int x = 0; x < std::min(kWidth, fb->Width()); ++x) out[size_t(y) * kWidth + size_t(x)] = fb->Pixel(x, y) & 0xFFFFFF;
    return out;
  }
  struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
  };
  // Where the window shows anything but black inside the panel's focus
  // frame: the picture.
  Box Lit(const std::vector<uint32_t>& px) {
    Box b;
    const int cw = kWidth, frame = 8;
    for (size_t i = 0; i < px.size(); ++i) {
      const uint32_t c = px[i];
      const int x = int(i % size_t(cw)), y = int(i / size_t(cw));
      if (x < frame || y < frame || x >= kWidth - frame || y >= kHeight - frame) continue;
      if (((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) < 60) continue;
      b.left = std::min(b.left, x), b.right = std::max(b.right, x);
      b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
    }
    return b;
  }
  static uint32_t At(const std::vector<uint32_t>& px, int x, int y) { return px[size_t(y) * kWidth + size_t(x)]; }
  static bool IsRed(uint32_t c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 60 && (c & 0xFF) < 60; }
  // Pumps until the picture has been drawn for a while, fitted by its
  // aspect (view mode 2) inside the panel.
  void ShowPictures(int ms = 600) {
    ASSERT_EQ(plat::com::PutProperty(host_test::Dispatch(ctrl_.Get()), u"ViewMode", Variant(int16_t(2))), S_OK);
    ASSERT_TRUE(Pump(8000, [&] { return Lit(Pixels()).right > 0; }));
    Pump(ms);
  }

  plat::Window host_;
  ComPtr<CVORNMonitorCtrl> ctrl_;
  events_test::CallLog log_;
  ComPtr<events_test::DirectSink> sink_;
  ComPtr<events_test::DispatchSink> dispatchSink_ = MakeObject<events_test::DispatchSink>("dispatch", nullptr);
};

// WM_USER+43 carries a frame rate for every connection: a lower one is
// asked of the faster connections, 0 pauses them for half a second, after
// which timer 5 gives each its own rate back; -1 restores only what a pause
// took.
TEST_F(WindowedHostTest, FrameRateChangeOfEveryConnectionAndThePauseTimerFiveEnds) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ConnectAndPlay(sim, 1, 1, 10);
  const HWND hwnd = ctrl_->WindowHandle();
  ASSERT_EQ(PlayRates(sim), (std::vector<int>{10}));

  auto ratesAre = [&](std::vector<int> want) { return Pump(3000, [&] { return PlayRates(sim) == want; }); };
  SendMessage(hwnd, WM_USER + 43, 0, 5);
  EXPECT_TRUE(ratesAre({10, 5}));
  SendMessage(hwnd, WM_USER + 43, 0, 20);  // not lower than the connection's own
  SendMessage(hwnd, WM_USER + 43, 0, LPARAM(-1));  // nothing is paused
  Pump(200);
  EXPECT_EQ(PlayRates(sim), (std::vector<int>{10, 5}));

  SendMessage(hwnd, WM_USER + 43, 0, 0);
  EXPECT_TRUE(ctrl_->AllPaused());
  bool timer5 = false;
  for (const plat::TimerInfo& t : plat::ListTimers(hwnd)) timer5 |= t.id == 5 && t.elapseMs == 500;
  EXPECT_TRUE(timer5);
  EXPECT_TRUE(ratesAre({10, 5, 0}) || PlayRates(sim).size() == 4);
  ASSERT_TRUE(Pump(3000, [&] { return PlayRates(sim).size() == 4; }));
  EXPECT_EQ(PlayRates(sim).back(), 10) << "timer 5 gives the connection its own rate";
  Pump(700);
  EXPECT_EQ(PlayRates(sim).size(), 4u) << "timer 5 runs once";
  for (const plat::TimerInfo& t : plat::ListTimers(hwnd)) EXPECT_NE(t.id, 5u);
  ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
}

// The device's resolution map gives the picture its aspect: a map of one
// square size fits the picture, as high as the panel, in a square; the
// simulator's own map keeps the picture's 352 x 288.
TEST_F(WindowedHostTest, TheResolutionMapGivesThePanelsPictureItsAspect) {
  struct Case {
    bool squareMap;
  } cases[] = {{false}, {true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.squareMap ? "square map" : "own size");
    devsim::SimConfig config = SimConfigWithAdmin();
    if (c.squareMap) config.resolutions = {{"square", 300, 300, 99, false}};
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(config));
    ConnectAndPlay(sim, 1, 1, 25);
    ShowPictures();
    const Box b = Lit(Pixels());
    if (c.squareMap) {
      EXPECT_NEAR(b.Width(), kHeight, 6) << b.left << "," << b.right;
      EXPECT_GT(b.left, 30) << "black margins left and right";
    } else {
      EXPECT_NEAR(b.Width(), kHeight * 352 / 288, 6) << b.left << "," << b.right;
    }
    ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
    Pump(100);
  }
}

// The host's outline and custom shape are drawn over the picture: the
// outline as the red border, the shape as a disc of its colour placed by its
// type, on the DirectDraw path and on plain GDI.
TEST_F(WindowedHostTest, OutlineAndCustomShapeAreDrawnOverThePicture) {
  for (int directX : {1, 0}) {
    SCOPED_TRACE(directX ? "DirectDraw" : "GDI");
    ASSERT_EQ(plat::com::PutProperty(host_test::Dispatch(ctrl_.Get()), u"bUseDirectX", Variant(int32_t(directX))), S_OK);
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
    ConnectAndPlay(sim, 1, 1, 25);
    ShowPictures();
    const Box b = Lit(Pixels());
    const int midX = (b.left + b.right) / 2, midY = (b.top + b.bottom) / 2;
    auto border = [&](const std::vector<uint32_t>& px) {
      // The picture is as high as the panel: its left and right edges show.
      return IsRed(At(px, b.left + 1, midY)) && IsRed(At(px, b.right - 1, midY)) && IsRed(At(px, b.left + 1, midY + 30));
    };
    EXPECT_FALSE(border(Pixels()));
    ASSERT_EQ(Invoke(u"Outline", DISPATCH_PROPERTYPUT, {Variant(int32_t(1)), Variant(int32_t(1))}), S_OK);
    ASSERT_EQ(Call(u"DrawCustomShape", {Variant(int32_t(1)), Variant(int32_t(2)), Variant(int32_t(0)), Variant(int32_t(0)),
                                        Variant(int32_t(40)), Variant(int32_t(40)), Variant(int32_t(0)),
                                        Variant(int32_t(0)), Variant(int32_t(255))}),
              S_OK);
    EXPECT_TRUE(Pump(3000, [&] { return border(Pixels()); }));
    Pump(100);  // the shape is drawn with the same picture
    const std::vector<uint32_t> px = Pixels();
    const uint32_t centre = At(px, midX, midY);
    EXPECT_GT(centre & 0xFF, 120u) << std::hex << centre;
    EXPECT_GT(int(centre & 0xFF), int((centre >> 16) & 0xFF) + 60) << std::hex << centre;
    EXPECT_GT(int(centre & 0xFF), int((centre >> 8) & 0xFF) + 60) << std::hex << centre;
    // Outside the 40 x 40 disc the picture shows.
    EXPECT_NE(At(px, midX + 40, midY), centre);
    ASSERT_EQ(Invoke(u"Outline", DISPATCH_PROPERTYPUT, {Variant(int32_t(1)), Variant(int32_t(0))}), S_OK);
    EXPECT_TRUE(Pump(3000, [&] { return !border(Pixels()); }));
    ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
    Pump(100);
  }
}

// The device's channel titles name the panel's camera in its caption when
// the stream carries no title. With the picture frozen, switching the name
// caption on changes the pixels of a long title and nothing for a blank one.
TEST_F(WindowedHostTest, TheChannelTitleTheDeviceSendsIsTheCaptionsCameraName) {
  IDispatch* d = host_test::Dispatch(ctrl_.Get());
  ASSERT_EQ(plat::com::PutProperty(d, u"ShowCaption", Variant(int32_t(0))), S_OK);
  int changed[2] = {};
  const char* titles[2] = {"WWWWWWWWWWWWWWWW", "    "};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(titles[i]);
    devsim::SimConfig config = SimConfigWithAdmin();
    config.titles = {titles[i]};
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(config));
    ConnectAndPlay(sim, 1, 1, 25);
    ShowPictures();
    ASSERT_EQ(Call(u"Freeze", {}), S_OK);
    Pump(300);
    const std::vector<uint32_t> before = Pixels();
    ASSERT_EQ(plat::com::PutProperty(d, u"ShowCaption_Name", Variant(int32_t(1))), S_OK);
    Pump(300);
    const std::vector<uint32_t> after = Pixels();
    for (size_t p = 0; p < before.size(); ++p) changed[i] += before[p] != after[p] ? 1 : 0;
    ASSERT_EQ(plat::com::PutProperty(d, u"ShowCaption_Name", Variant(int32_t(0))), S_OK);
    ASSERT_EQ(Call(u"Freeze", {}), S_OK);
    ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
    Pump(100);
  }
  EXPECT_GT(changed[0], 200) << "the title's letters";
  EXPECT_EQ(changed[1], 0);
}

// The user-count caption asks a one-user device for its count (timer 3),
// and draws it; with the caption off nothing is asked.
TEST_F(WindowedHostTest, TheUserCountCaptionAsksTheDeviceForItsCount) {
  devsim::SimConfig config = SimConfigWithAdmin();
  config.oneUserOnly = 1;
  config.connectedUsers = 3;
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(config));
  ConnectAndPlay(sim, 1, 1, 25);
  Pump(3500);
  EXPECT_TRUE(host_test::Sent(sim, w::kReqUserStatus).empty());
  IDispatch* d = host_test::Dispatch(ctrl_.Get());
  ASSERT_EQ(plat::com::PutProperty(d, u"ShowCaption_UserCount", Variant(int32_t(1))), S_OK);
  EXPECT_TRUE(Pump(4000, [&] { return !host_test::Sent(sim, w::kReqUserStatus).empty(); }));
  // The answer is drawn: with the picture frozen, the caption's pixels go
  // when the switch goes off.
  Pump(300);
  ASSERT_EQ(Call(u"Freeze", {}), S_OK);
  Pump(300);
  const std::vector<uint32_t> shown = Pixels();
  ASSERT_EQ(plat::com::PutProperty(d, u"ShowCaption_UserCount", Variant(int32_t(0))), S_OK);
  Pump(300);
  const std::vector<uint32_t> hidden = Pixels();
  int changed = 0;
  for (size_t p = 0; p < shown.size(); ++p) changed += shown[p] != hidden[p] ? 1 : 0;
  EXPECT_GT(changed, 30) << "\"3 User\"";
  ASSERT_EQ(Call(u"Freeze", {}), S_OK);
  ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
}

// UseDirectShow replays every connection with its stored request and halves
// its weight; Stretch off sizes the control's window to the head
// connection's picture.
TEST_F(WindowedHostTest, UseDirectShowReplaysTheConnectionsAndStretchOffFitsTheWindowToThePicture) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ConnectAndPlay(sim, 1, 1, 10);
  ShowPictures(200);
  IDispatch* d = host_test::Dispatch(ctrl_.Get());
  ASSERT_TRUE(Pump(3000, [&] { return host_test::Sent(sim, w::kReqPlay).size() == 1; }));
  Variant before, after;
  ASSERT_EQ(plat::com::GetProperty(d, u"Weight", &before), S_OK);
  ASSERT_EQ(plat::com::PutProperty(d, u"UseDirectShow", Variant(int32_t(1))), S_OK);
  ASSERT_TRUE(Pump(3000, [&] { return host_test::Sent(sim, w::kReqPlay).size() == 2; }));
  const auto plays = host_test::Sent(sim, w::kReqPlay);
  EXPECT_EQ(std::vector<uint8_t>(plays[0].begin() + 16, plays[0].end()),
            std::vector<uint8_t>(plays[1].begin() + 16, plays[1].end()))
      << "the stored request again";
  ASSERT_TRUE(Pump(3000, [&] { return State(1) == kStatePlaying; }));
  ASSERT_EQ(plat::com::GetProperty(d, u"Weight", &after), S_OK);
  EXPECT_GT(before.lVal, 0);
  EXPECT_LT(after.lVal, before.lVal);
  {
    CMyLock lock(ctrl_->ControlLock());
    EXPECT_EQ(ctrl_->Connections().FindByKey(1)->directShow, 1);
  }

  RECT client{};
  ASSERT_EQ(plat::com::PutProperty(d, u"Stretch", Variant(int32_t(1))), S_OK);
  GetClientRect(ctrl_->WindowHandle(), &client);
  EXPECT_EQ(RectWidth(client), kWidth);
  // The picture's size, as the host fetches it: a bitmap info header first.
  Variant picture;
  ASSERT_EQ(plat::com::InvokeByName(d, u"FetchPicture", DISPATCH_METHOD, std::vector<Variant>{Variant(int32_t(1))},
                                    &picture), S_OK);
  ASSERT_EQ(picture.vt, VT_BSTR);
  const auto* header = reinterpret_cast<const uint8_t*>(picture.bstrVal);
  const int width = int(plat::ReadLE32(header + 4)), height = std::abs(int(int32_t(plat::ReadLE32(header + 8))));
  EXPECT_GT(width, 100);
  ASSERT_EQ(plat::com::PutProperty(d, u"Stretch", Variant(int32_t(0))), S_OK);
  GetClientRect(ctrl_->WindowHandle(), &client);
  EXPECT_EQ(RectWidth(client), width);
  EXPECT_EQ(RectHeight(client), height);
  ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
}

// The host's caption colour and caption mode reach the panels' drawing: the
// name caption is drawn in the colour asked for, and in caption mode 1 it
// sits in the black band above the picture.
TEST_F(WindowedHostTest, CaptionColourAndCaptionModeReachThePanels) {
  IDispatch* d = host_test::Dispatch(ctrl_.Get());
  for (int directX : {1, 0}) {
    SCOPED_TRACE(directX ? "DirectDraw" : "GDI");
    ASSERT_EQ(plat::com::PutProperty(d, u"bUseDirectX", Variant(int32_t(directX))), S_OK);
    ASSERT_EQ(plat::com::PutProperty(d, u"CaptionMode", Variant(int16_t(0))), S_OK);
    ASSERT_EQ(Call(u"SetCaptionColor", {Variant(int32_t(255)), Variant(int32_t(255)), Variant(int32_t(255))}), S_OK);
    devsim::SimConfig config = SimConfigWithAdmin();
    config.titles = {"WWWWWWWWWWWWWWWW"};
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(config));
    ConnectAndPlay(sim, 1, 1, 25);
    ShowPictures();
    ASSERT_EQ(plat::com::PutProperty(d, u"ShowCaption", Variant(int32_t(0))), S_OK);
    ASSERT_EQ(plat::com::PutProperty(d, u"ShowCaption_Name", Variant(int32_t(1))), S_OK);
    Pump(300);
    auto magenta = [](uint32_t c) { return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) < 90 && (c & 0xFF) > 200; };
    auto count = [&](const std::vector<uint32_t>& px, int fromRow, int toRow) {
      int n = 0;
      for (int y = fromRow; y < toRow; ++y)
        for (int x = 0; x < kWidth; ++x) n += magenta(At(px, x, y)) ? 1 : 0;
      return n;
    };
    EXPECT_EQ(count(Pixels(), 0, kHeight), 0);
    ASSERT_EQ(Call(u"SetCaptionColor", {Variant(int32_t(255)), Variant(int32_t(0)), Variant(int32_t(255))}), S_OK);
    Pump(400);
    EXPECT_GT(count(Pixels(), 0, kHeight), 100);
    // Caption mode 1 makes the top rows a band: black behind the magenta
    // caption (and its black outline), where the picture showed before.
    auto pictureInTopRows = [&](const std::vector<uint32_t>& px) {
      int n = 0;
      for (int y = 0; y < 12; ++y)
        for (int x = 16; x < kWidth - 16; ++x) {
          const uint32_t c = At(px, x, y);
          const int r = int(c >> 16) & 0xFF, g = int(c >> 8) & 0xFF, b = int(c & 0xFF);
          n += c != 0 && !(g < 60 && std::abs(r - b) < 40) ? 1 : 0;
        }
      return n;
    };
    ASSERT_GT(pictureInTopRows(Pixels()), 1000);
    ASSERT_EQ(plat::com::PutProperty(d, u"CaptionMode", Variant(int16_t(1))), S_OK);
    Pump(600);
    EXPECT_EQ(pictureInTopRows(Pixels()), 0);
    EXPECT_GT(count(Pixels(), 0, 16), 100) << "the caption in the band";
    ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
    Pump(100);
  }
}

}  // namespace
