// The host's fisheye settings on a control in a host's window with the
// simulator: put_FisheyeSetting by name turns a panel's fisheye view on and
// off, FisheyeSelected reaches both routes once per switch, the limit of
// fisheye connections, the OpenGL check and the device's fisheye record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "render/gl/gl_context.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"
#include "viewer/viewer_windows.h"

namespace {

using events_test::DirectSink;
using events_test::DispatchSink;
using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

constexpr RECT kPlace{0, 0, 400, 300};
constexpr HRESULT kMalformed = HRESULT(-1);

class FisheyeSettingsTest : public TempRegistryFolderTest {
 public:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    devsim::SimConfig config = SimConfigWithAdmin();
    config.channels = 2;
    config.fisheye = {true, 50.0f, 50.0f, 20.0f, 100.0f, 90, 2};
    ASSERT_TRUE(sim_.Start(config));
    ASSERT_TRUE(host_.Create(nullptr, kPlace, WS_POPUP | WS_VISIBLE));
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    ComPtr<IConnectionPointContainer> container = ctrl_.As<IConnectionPointContainer>();
    for (auto [iid, sink] : {std::pair<const IID*, IDispatch*>{&vorn::DIID__IVORNMonitorCtrlEvents, dispatch_.Get()},
                             {&vorn::IID_IVORNMonitorCtrlEvents, direct_.Get()}}) {
      ComPtr<IConnectionPoint> point;
      ASSERT_EQ(container->FindConnectionPoint(*iid, point.Receive()), S_OK);
      DWORD cookie = 0;
      ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    }
    ASSERT_EQ(ctrl_.As<IOleObject>()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host_.m_hWnd, &kPlace),
              S_OK);
    ASSERT_EQ(ctrl_->put_Division(4), S_OK);
    plat::PumpUntilIdle();
  }
  void TearDown() override {
    if (ctrl_) ctrl_.As<IOleObject>()->Close(OLECLOSE_NOSAVE);
    ctrl_.Reset();
    if (host_.m_hWnd) host_.DestroyWindow();
    sim_.Stop();
    vorn::render::gl::CglContext::SetVersionTextForTest(nullptr);
    EXPECT_EQ(vorn::render::gl::CglContext::LiveCount(), 0);
    TempRegistryFolderTest::TearDown();
  }
  void Connect(int key, bool play) {
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), key, sim_.Port()), S_OK);
    ASSERT_TRUE(host_test::PumpUntil([&] { return host_test::State(ctrl_.Get(), key) == kStateLoggedIn; }));
    if (play) ASSERT_EQ(host_test::Play(ctrl_.Get(), key, 1, 5, 10), S_OK);
    plat::PumpUntilIdle();
  }
  HRESULT Setting(int key, const char16_t* text) {
    return host_test::Invoke(ctrl_.Get(), u"FisheyeSetting", DISPATCH_PROPERTYPUT,
                             {Variant(int32_t(key)), Variant(text)});
  }
  vorn::viewer::CVORNViewerManager& Manager() const {
    HWND manager = ChildWindowFromPoint(ctrl_->WindowHandle(), POINT{0, 0});
    return dynamic_cast<vorn::viewer::CManagerWindow*>(GetWindowObject(manager))->Manager();
  }
  CConnectionRecord* Record(int key) { return ctrl_->Connections().FindByKey(key); }
  // FisheyeSelected as each route saw it: "key text".
  std::vector<std::string> Selected(events_test::CallRecorder& sink) {
    std::vector<std::string> out;
    for (const auto& call : sink.Calls()) {
      if (call.name != "FisheyeSelected" && call.dispid != 0x2F) continue;
      // The dispatch route passes its arguments last first.
      const bool reversed = call.name.empty();
      int32_t key = 0;
      call.args[reversed ? 1 : 0].ToI4(&key);
      std::u16string text;
      call.args[reversed ? 0 : 1].ToText(&text);
      out.push_back(std::to_string(key) + " " + std::string(text.begin(), text.end()));
    }
    return out;
  }

  devsim::DeviceSimulator sim_;
  ComPtr<CVORNMonitorCtrl> ctrl_;
  ComPtr<DispatchSink> dispatch_ = MakeObject<DispatchSink>("dispatch", nullptr);
  ComPtr<DirectSink> direct_ = MakeObject<DirectSink>("direct", nullptr);
  plat::Window host_;
};

TEST_F(FisheyeSettingsTest, TheHostTurnsAPanelsViewOnOnceAndOffAgain) {
  Connect(1, true);
  Connect(2, true);
  const int monitor = Record(1)->monitor;
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(monitor);

  // Malformed texts change nothing.
  for (const char16_t* text : {u"", u"1|0.5|0.5|0.25|0.25", u"1|0.5|0.5|0.25|0.25|0|7", u"1|0.5|x|0.25|0.25|0",
                               u"1|0.5|0.5|inf|0.25|0"})
    EXPECT_EQ(Setting(1, text), kMalformed);
  EXPECT_EQ(panel->FisheyeMode(), 0);
  EXPECT_EQ(ctrl_->FisheyeConnectionCount(), 0);
  EXPECT_EQ(Setting(99, u"1|0.5|0.5|0.25|0.25|0"), S_FALSE);

  EXPECT_EQ(Setting(1, u"1|0.5|0.5|0.25|0.25|0"), S_OK);
  EXPECT_EQ(ctrl_->FisheyeConnectionCount(), 1);
  EXPECT_TRUE(Record(1)->fisheye);
  EXPECT_TRUE(Record(1)->fisheyeByHost);
  EXPECT_EQ(panel->FisheyeMode(), 1);
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= 3; }));
  EXPECT_EQ(panel->IsFisheyeActive(), 1);
  const std::string expected = "1 1|1|0.500000|0.500000|0.250000|0.250000|0.000000";
  EXPECT_EQ(Selected(*direct_), std::vector<std::string>{expected});
  EXPECT_EQ(Selected(*dispatch_), std::vector<std::string>{expected});

  // Again: the count and the events stay; new values reach the panel.
  EXPECT_EQ(Setting(1, u"1|0.4|0.5|0.25|0.25|90"), S_OK);
  EXPECT_EQ(ctrl_->FisheyeConnectionCount(), 1);
  EXPECT_EQ(Selected(*direct_).size(), 1u);
  EXPECT_EQ(panel->Fisheye().FisheyeParamText(), "0.400000|0.500000|0.250000|0.250000|90.000000");

  EXPECT_EQ(Setting(1, u"0|0.4|0.5|0.25|0.25|90"), S_OK);
  EXPECT_EQ(ctrl_->FisheyeConnectionCount(), 0);
  EXPECT_EQ(panel->FisheyeMode(), 0);
  EXPECT_EQ(Selected(*direct_).back(), "1 0|0|0.400000|0.500000|0.250000|0.250000|90.000000");
  EXPECT_EQ(Selected(*dispatch_).size(), 2u);

  // A connection that goes with its view on leaves the panel on its own path.
  EXPECT_EQ(Setting(1, u"1|0.5|0.5|0.25|0.25|0"), S_OK);
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->IsFisheyeActive() == 1; }));
  EXPECT_EQ(host_test::Call(ctrl_.Get(), u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->FisheyeMode() == 0; }));
  EXPECT_EQ(panel->IsFisheyeActive(), 0);
  EXPECT_EQ(ctrl_->FisheyeConnectionCount(), 0);
}

TEST_F(FisheyeSettingsTest, AViewSwitchedOnBeforePlayDrawsOncePicturesCome) {
  Connect(1, false);
  EXPECT_EQ(Setting(1, u"1|0.5|0.5|0.25|0.25|0"), S_OK);
  ASSERT_EQ(host_test::Play(ctrl_.Get(), 1, 1, 5, 10), S_OK);
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(Record(1)->monitor);
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= 2; }));
}

TEST_F(FisheyeSettingsTest, TheSeventeenthConnectionIsRefusedWithTheLimitMessage) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  ASSERT_EQ(ctrl_->put_Division(25), S_OK);
  plat::PumpUntilIdle();
  for (int key = 1; key <= 17; ++key) Connect(key, false);
  for (int key = 1; key <= 16; ++key) ASSERT_EQ(Setting(key, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  EXPECT_EQ(ctrl_->FisheyeConnectionCount(), 16);
  EXPECT_TRUE(prompter.Requests().empty());
  EXPECT_EQ(Setting(17, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  EXPECT_FALSE(Record(17)->fisheye);
  EXPECT_EQ(ctrl_->FisheyeConnectionCount(), 16);
  ASSERT_EQ(prompter.Requests().size(), 1u);
  EXPECT_EQ(prompter.Requests()[0].text, "The number of allocable fisheye lens functions has been exceeded.");
  EXPECT_EQ(prompter.Requests()[0].type & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
  // One off makes room.
  EXPECT_EQ(Setting(3, u"0|0.5|0.5|0.1|0.5|0"), S_OK);
  EXPECT_EQ(Setting(17, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  EXPECT_TRUE(Record(17)->fisheye);
}

TEST_F(FisheyeSettingsTest, WithoutOpenGl33TheCheckShowsItsMessageEachTimeAndTheModeIsOff) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  vorn::render::gl::CglContext::SetVersionTextForTest("3.2 Mesa 22.3.6");
  Connect(1, true);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Setting(1, u"1|0.5|0.5|0.25|0.25|0"), S_OK);
    EXPECT_FALSE(Record(1)->fisheye);
    EXPECT_EQ(Manager().Panel(Record(1)->monitor)->FisheyeMode(), 0);
  }
  ASSERT_EQ(prompter.Requests().size(), 2u);
  for (const auto& r : prompter.Requests())
    EXPECT_EQ(r.text, "To use the fisheye function, please install a driver (latest graphics card driver) that "
                      "supports OpenGL3.3 or higher.\r\n(Current Version : 3.2)");
  EXPECT_TRUE(Selected(*direct_).empty());
}

TEST_F(FisheyeSettingsTest, TheDevicesRecordTurnsTheViewOnWithItsValues) {
  Connect(1, true);
  CConnectionRecord* r = Record(1);
  {
    CMyLock lock(ctrl_->ControlLock());
    ASSERT_EQ(r->net->GetFishEyeInfo(1), 0);
  }
  ASSERT_TRUE(host_test::PumpUntil([&] { return Record(1)->fisheye; }));
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(r->monitor);
  EXPECT_EQ(panel->FisheyeMode(), 1);
  EXPECT_EQ(panel->Fisheye().FisheyeParamText(), "0.500000|0.500000|0.100000|0.500000|90.000000");
  const auto kept = panel->Fisheye().FillFisheyeInfo();
  EXPECT_EQ(kept[0] | kept[1] << 8, 1);
  EXPECT_EQ(kept[2], 1);
  EXPECT_EQ(kept[3], 2);  // the device's view mode
  ASSERT_EQ(Selected(*direct_).size(), 1u);
  EXPECT_EQ(Selected(*direct_)[0], "1 1|1|0.500000|0.500000|0.100000|0.500000|90.000000");
}

TEST_F(FisheyeSettingsTest, AnExportReachesTheDeviceAndComesBackAsItsRecord) {
  // The device's lens starts off.
  devsim::SimConfig off = SimConfigWithAdmin();
  off.channels = 2;
  sim_.SetConfigFiles(devsim::DefaultConfigFiles(off));
  Connect(1, true);
  CConnectionRecord* r = Record(1);
  auto* record = new fisheyeinfo_t;
  record->enabled = true;
  record->hoffset = 50, record->voffset = 50, record->innerRadius = 20, record->outerRadius = 100;
  record->startAngle = 90;
  ASSERT_TRUE(PostMessageWithPayload(ctrl_->WindowHandle(), CVORNMonitorCtrl::kMsgExportFisheye,
                                           WPARAM(r->monitor), LPARAM(record), CVORNMonitorCtrl::ReleaseFisheyeExport));
  auto general = [&] {
    const auto files = sim_.ConfigFiles();
    return files.empty() ? std::string() : std::string(files[0].begin(), files[0].end());
  };
  ASSERT_TRUE(host_test::PumpUntil([&] {
    return general().find("camera_fisheye_en=true, false") != std::string::npos &&
           general().find("camera_fisheye_startangle=90, 0") != std::string::npos;
  })) << general();
  {
    CMyLock lock(ctrl_->ControlLock());
    ASSERT_EQ(r->net->GetFishEyeInfo(1), 0);
  }
  ASSERT_TRUE(host_test::PumpUntil([&] { return Record(1)->fisheye; }));
  EXPECT_EQ(Manager().Panel(r->monitor)->Fisheye().FisheyeParamText(),
            "0.500000|0.500000|0.100000|0.500000|90.000000");
}

}  // namespace
