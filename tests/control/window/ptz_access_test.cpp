// The host's way to a panel's PTZ control: the object with a reference of
// its own, null without one, and the caller's variable left alone for a key
// the control does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/window/hosted_control.h"
#include "tests/imports/ptz/ptz_library.h"
#include "viewer/viewer_windows.h"

namespace {

using plat::com::Variant;

constexpr RECT kPlace{0, 0, 400, 300};
constexpr LONG kCamera = 1, kPlain = 2;

class PtzAccessTest : public hosted_control::Fixture {
 public:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ptz_test::RegisterPtzLibrary());
    devsim::SimConfig config = SimConfigWithAdmin();
    config.channels = 2;
    config.ptz[1] = devsim::PtzChannel{};
    config.ptz[1].presets = {{1, "Door"}};
    ASSERT_NO_FATAL_FAILURE(StartHosted(config, kPlace, kPlace));
  }
  void ConnectAndPlay(LONG key, int channel) {
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), key, sim_.Port()), S_OK);
    ASSERT_TRUE(host_test::PumpUntil([&] { return host_test::State(ctrl_.Get(), key) == kStateLoggedIn; }, 8000));
    ASSERT_EQ(host_test::Play(ctrl_.Get(), key, channel, 5, 10), S_OK);
    ASSERT_TRUE(host_test::PumpUntil([&] { return host_test::State(ctrl_.Get(), key) == kStatePlaying; }, 8000));
  }
  vorn::viewer::CVORNViewerPanel& Panel(int index) const { return *Manager().Panel(index); }
  POINT PanelCentre(int index) const {
    const vorn::viewer::PanelRect r = Panel(index).Rect();
    return {kPlace.left + r.x + r.width / 2, kPlace.top + r.y + r.height / 2};
  }
  bool SimSaw(const std::string& prefix) const {
    for (const auto& r : sim_.PtzRequests())
      if (r.Describe().rfind(prefix, 0) == 0) return true;
    return false;
  }
};

bool Holds(const std::vector<plat::MenuItemView>& items, const std::string& text, UINT id = 0) {
  for (const plat::MenuItemView& item : items)
    if ((!text.empty() && item.text == text) || (id && item.id == id) || Holds(item.sub, text, id)) return true;
  return false;
}

// The host's menu and PTZ switches reach the panels: what a right click
// offers, and whether a click in PTZ mode moves the camera.
TEST_F(PtzAccessTest, TheHostsMenuAndPtzSwitchesReachThePanels) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndPlay(kCamera, 1));
  ASSERT_EQ(ctrl_->StartPTZEx(kCamera), S_OK);
  ASSERT_TRUE(host_test::PumpUntil([&] { return Panel(0).PtzMode() && SimSaw("capability"); }, 8000));
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  int shift = 0;  // clicks apart, so that none is a double click
  const auto click = [&](plat::MouseButton button) {
    POINT at = PanelCentre(0);
    at.x += shift;
    shift += 10;
    for (auto action : {plat::MouseAction::Down, plat::MouseAction::Up}) {
      ASSERT_TRUE(plat::InjectMouse({action, button, at}));
      plat::PumpUntilIdle();
    }
  };

  constexpr UINT kResolutionAuto = 32850, kStreamAuto = 33000;
  const struct {
    const char16_t* member;
    bool method;
    int32_t value;
    bool menu, presetSetup, autoChoice;
  } cases[] = {
      {u"ShowMenu_PresetSetup", false, 0, true, false, true},
      {u"ShowMenu_AutoResolution", false, 0, true, false, false},
      {u"SetShowPopupMenu", true, 0, false, false, false},
      {u"SetShowPopupMenu", true, 1, true, false, false},
      {u"ShowMenu_PresetSetup", false, 1, true, true, false},
      {u"ShowMenu_AutoResolution", false, 1, true, true, true},
  };
  for (const auto& c : cases) {
    const std::u16string_view wide(c.member);
    SCOPED_TRACE(std::string(wide.begin(), wide.end()) + " " + std::to_string(c.value));
    const Variant v(c.value);
    ASSERT_EQ(c.method ? host_test::Call(ctrl_.Get(), c.member, {v})
                       : host_test::Invoke(ctrl_.Get(), c.member, DISPATCH_PROPERTYPUT, {v}),
              S_OK);
    const size_t before = prompter.MenuRequests().size();
    if (c.menu) prompter.PushMenuCancel();
    ASSERT_NO_FATAL_FAILURE(click(plat::MouseButton::Right));
    const auto shown = prompter.MenuRequests();
    ASSERT_EQ(shown.size(), before + (c.menu ? 1 : 0));
    if (!c.menu) continue;
    const std::vector<plat::MenuItemView>& menu = shown.back().items;
    ASSERT_TRUE(Holds(menu, "Goto Preset"));
    EXPECT_EQ(Holds(menu, "Preset Setup"), c.presetSetup);
    EXPECT_EQ(Holds(menu, "", kResolutionAuto) || Holds(menu, "", kStreamAuto), c.autoChoice);
  }

  // A click in PTZ mode moves the camera only while the PTZ interface is
  // shown; the go-to that follows marks where the hidden click's requests
  // would have arrived.
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"ShowPTZUI", DISPATCH_PROPERTYPUT, {Variant(int32_t(0))}), S_OK);
  ASSERT_NO_FATAL_FAILURE(click(plat::MouseButton::Left));
  Panel(0).OnCommand(4001);
  ASSERT_TRUE(host_test::PumpUntil([&] { return SimSaw("go to preset 1"); }, 8000));
  EXPECT_FALSE(SimSaw("move ")) << "hidden";
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"ShowPTZUI", DISPATCH_PROPERTYPUT, {Variant(int32_t(1))}), S_OK);
  ASSERT_NO_FATAL_FAILURE(click(plat::MouseButton::Left));
  EXPECT_TRUE(host_test::PumpUntil([&] { return SimSaw("move "); }, 8000));
}

// The host's motion-area switch and area zoom-in mode reach the panels and
// the panels made later; in PTZ mode the zoom-in mode in use follows at once.
TEST_F(PtzAccessTest, TheMotionAreaSwitchAndAreaZoomInModeReachThePanels) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndPlay(kCamera, 1));
  ASSERT_EQ(ctrl_->StartPTZEx(kCamera), S_OK);
  ASSERT_TRUE(host_test::PumpUntil([&] { return Panel(0).PtzMode(); }, 8000));
  const struct {
    const char16_t* member;
    int32_t value;
    bool zoomIn;
    int motionArea;
  } cases[] = {
      {u"PTZAreaZoomInMode", 0, false, 0}, {u"ShowMDArea", 1, false, 1}, {u"PTZAreaZoomInMode", 1, true, 1},
      {u"ShowMDArea", 0, true, 0},         {u"PTZAreaZoomInMode", 0, false, 0},
      {u"PTZAreaZoomInMode", -1, true, 0},  // any mode but 0 zooms in
  };
  for (const auto& c : cases) {
    const std::u16string_view wide(c.member);
    SCOPED_TRACE(std::string(wide.begin(), wide.end()) + " " + std::to_string(c.value));
    ASSERT_EQ(host_test::Invoke(ctrl_.Get(), c.member, DISPATCH_PROPERTYPUT, {Variant(c.value)}), S_OK);
    EXPECT_EQ(Panel(0).ZoomInMode(), c.zoomIn);
    EXPECT_EQ(Panel(0).ShowMDArea(), c.motionArea);
  }

  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"ShowMDArea", DISPATCH_PROPERTYPUT, {Variant(int32_t(1))}), S_OK);
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"PTZAreaZoomInMode", DISPATCH_PROPERTYPUT, {Variant(int32_t(2))}), S_OK);
  ASSERT_EQ(ctrl_->put_Division(4), S_OK);
  EXPECT_EQ(Panel(3).ShowMDArea(), 1);
  EXPECT_EQ(Panel(3).PTZAreaZoomInMode(), 2);
  EXPECT_FALSE(Panel(3).ZoomInMode()) << "not in PTZ mode";
}

TEST_F(PtzAccessTest, TheObjectWithItsOwnReferenceNullWithoutOneAndUnknownKeysUntouched) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndPlay(kCamera, 1));
  ASSERT_NO_FATAL_FAILURE(ConnectAndPlay(kPlain, 2));

  // A connection whose panel has no PTZ control: 1 and null.
  IDispatch* got = reinterpret_cast<IDispatch*>(uintptr_t(0x1));
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrlEx(kPlain, &got), S_FALSE);
  EXPECT_EQ(got, nullptr);

  // An unknown key: 1, and the caller's variable as it was.
  IDispatch* const mark = reinterpret_cast<IDispatch*>(uintptr_t(0x1234));
  got = mark;
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrlEx(77, &got), S_FALSE);
  EXPECT_EQ(got, mark);
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrlEx(kCamera, nullptr), E_POINTER);

  ASSERT_EQ(ctrl_->StartPTZEx(kCamera), S_OK);
  IDispatch* first = nullptr;
  ASSERT_TRUE(host_test::PumpUntil([&] { return ctrl_->GetIVORNPtzCtrlEx(kCamera, &first) == S_OK; }, 8000));
  ASSERT_NE(first, nullptr);
  // Each hand-out is one more reference, given back by the caller.
  const ULONG before = first->AddRef() - 1;
  first->Release();
  IDispatch* second = nullptr;
  ASSERT_EQ(ctrl_->GetIVORNPtzCtrlEx(kCamera, &second), S_OK);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->AddRef() - 1, before + 1);
  first->Release();
  second->Release();

  // Without a key: the selected panel's connection.
  LONG camera = -1, plain = -1;
  ASSERT_EQ(ctrl_->get_MonOfKey(kCamera, &camera), S_OK);
  ASSERT_EQ(ctrl_->get_MonOfKey(kPlain, &plain), S_OK);
  ASSERT_EQ(ctrl_->put_CurSelectedMon(SHORT(camera)), S_OK);
  IDispatch* selected = nullptr;
  ASSERT_EQ(ctrl_->GetIVORNPtzCtrl(&selected), S_OK);
  EXPECT_EQ(selected, first);
  selected->Release();
  ASSERT_EQ(ctrl_->put_CurSelectedMon(SHORT(plain)), S_OK);
  selected = mark;
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrl(&selected), S_FALSE);
  EXPECT_EQ(selected, nullptr);
  first->Release();

  // After PTZ mode ends the panel holds none.
  ASSERT_EQ(ctrl_->StopPTZEx(kCamera), S_OK);
  got = mark;
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrlEx(kCamera, &got), S_FALSE);
  EXPECT_EQ(got, nullptr);
}

}  // namespace
