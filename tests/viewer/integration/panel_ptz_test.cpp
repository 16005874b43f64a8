// A panel playing from the simulator with the real PTZ control, created from
// the registry as the panel creates it and logged in to the same simulator:
// the keypad's keys move the simulated camera, a device with very many
// presets, outputs and groups keeps every menu id in its range, and the
// device's busy and no-permission answers end PTZ mode as users see it, and
// the wheel zooms the simulated camera while PTZ mode is on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/imports/ptz/ptz_library.h"
#include "tests/viewer/integration/grid_harness.h"
#include "viewer/ptz_dialogs.h"
#include "viewer/user_login.h"

namespace vorn::viewer::test {
namespace {

class PanelPtz : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ptz_test::RegisterPtzLibrary());
  }
  // The grid goes with its panels in whatever mode the test left them (PTZ
  // mode on after the menu test): the panel closes, unadvises and releases
  // its PTZ control itself (the sanitizer build checks that nothing leaks).
  void TearDown() override {
    h.reset();
    TempRegistryFolderTest::TearDown();
  }
  // Plays channel 1 with its PTZ camera, then switches PTZ mode on with
  // `command`: the menu's PTZ item, or the keypad's, which switches it too.
  void Start(const devsim::PtzChannel& camera, UINT command = 32779) {
    devsim::SimConfig config = SimConfig(1, 176, 144, 10);
    config.ptz[1] = camera;
    h = std::make_unique<GridHarness>(true);
    ASSERT_TRUE(h->Start(config, 1, 1, 410, 310));
    ASSERT_TRUE(h->Play(1, 0, 1));
    panel = h->manager.Panel(0);
    ASSERT_TRUE(h->PumpUntil([&] { return panel->GetState() == 6 && panel->PtzAvailable() != 0; }));
    panelWindow = WindowFromPoint(POINT{100, 100});
    ASSERT_NE(panelWindow, nullptr);
    Choose(command);
    ASSERT_TRUE(h->PumpUntil([&] { return panel->PtzMode() && SimSaw("capability"); }));
  }
  void Choose(UINT command) {
    PostMessage(panelWindow, WM_COMMAND, command, 0);
    h->Pump(100);
  }
  bool SimSaw(const std::string& what) {
    for (const auto& r : h->sim.PtzRequests())
      if (r.Describe() == what) return true;
    return false;
  }
  bool WaitForSim(const std::string& what) {
    return h->PumpUntil([&] { return SimSaw(what); }, 5000);
  }
  void Click(POINT screen) {
    plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Left, screen});
    h->Pump(20);
    plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Left, screen});
    h->Pump(100);
  }
  // Notches of the wheel over the picture, each its own message.
  void Wheel(int notches, int delta) {
    for (int i = 0; i < notches; ++i)
      ASSERT_TRUE(plat::InjectMouse({plat::MouseAction::Wheel, plat::MouseButton::None, POINT{200, 150}, delta}));
  }
  // The zoom requests the simulator received, in order.
  std::vector<std::string> SimZooms() {
    std::vector<std::string> out;
    for (const auto& r : h->sim.PtzRequests())
      if (const std::string d = r.Describe(); d.rfind("zoom ", 0) == 0 && d.rfind("zoom step", 0) != 0)
        out.push_back(d);
    return out;
  }
  static POINT Centre(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The menu of a right click on the picture, as the prompter saw it.
  std::vector<plat::MenuItemView> RightClickMenu() {
    prompter.PushMenuCancel();
    const size_t before = prompter.MenuRequests().size();
    plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Right, POINT{150 + shift_, 150}});
    plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Right, POINT{150 + shift_, 150}});
    shift_ += 10;  // never a double click
    h->Pump(100);
    const auto shown = prompter.MenuRequests();
    return shown.size() > before ? shown.back().items : std::vector<plat::MenuItemView>{};
  }

  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped{&prompter};
  std::unique_ptr<GridHarness> h;
  CVORNViewerPanel* panel = nullptr;
  HWND panelWindow = nullptr;
  int shift_ = 0;
};

TEST_F(PanelPtz, KeypadKeysClickedMoveTheSimulatedCamera) {
  Start({}, 32873);
  ASSERT_TRUE(panel->CameraSetupPanelOpen());
  HWND w = WindowFromPoint(POINT{409 - 30, 309 - 30});
  CDlgCameraSetupPanel* keypad = nullptr;
  for (; w && !keypad; w = GetParent(w)) keypad = dynamic_cast<CDlgCameraSetupPanel*>(GetWindowObject(w));
  ASSERT_NE(keypad, nullptr);
  Click(Centre(keypad->Item<plat::ButtonControl>(CDlgCameraSetupPanel::kHome)->m_hWnd));
  EXPECT_TRUE(WaitForSim("command 13 0 0 0")) << "HOME";
  Click(Centre(keypad->Item<plat::ButtonControl>(CDlgCameraSetupPanel::kMenu)->m_hWnd));
  EXPECT_TRUE(WaitForSim("command 1 0 0 0")) << "MENU";
  Click(Centre(keypad->Item<plat::ButtonControl>(CDlgCameraSetupPanel::kClose)->m_hWnd));
  EXPECT_FALSE(panel->CameraSetupPanelOpen());
}

// Every id of the PTZ section stays in its own range however many presets,
// outputs and groups the device reports.
TEST_F(PanelPtz, ADeviceWithVeryManyEntriesKeepsEveryMenuIdInItsRange) {
  devsim::PtzChannel camera;
  for (int i = 1; i <= 300; ++i) camera.presets[i] = "P" + std::to_string(i);
  for (int i = 1; i <= 40; ++i) camera.outputs.push_back("O" + std::to_string(i));
  for (int i = 1; i <= 40; ++i) camera.groups.push_back({i, "G" + std::to_string(i)});
  Start(camera);
  const std::vector<plat::MenuItemView> menu = RightClickMenu();
  ASSERT_FALSE(menu.empty());
  struct Range {
    const char* path;
    UINT first, last;
    size_t most;  // items the range holds (outputs: an on and an off each; groups: and "None")
  } const ranges[] = {{"Goto Preset", 4001, 4254, 254},
                      {"Preset Setup/Set", 4544, 4798, 255},
                      {"Preset Setup/Clear", 4800, 5054, 255},
                      {"Auxiliary", 4257, 4318, 62},
                      {"Enable Group", 4510, 4541, 32}};
  const std::function<const plat::MenuItemView*(const std::vector<plat::MenuItemView>&, const std::string&)> find =
      [&](const std::vector<plat::MenuItemView>& items, const std::string& path) -> const plat::MenuItemView* {
    const size_t slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const auto& i : items)
      if (i.text.rfind(head, 0) == 0) return slash == std::string::npos ? &i : find(i.sub, path.substr(slash + 1));
    return nullptr;
  };
  for (const Range& r : ranges) {
    const plat::MenuItemView* sub = find(menu, r.path);
    ASSERT_NE(sub, nullptr) << r.path;
    size_t n = 0;
    for (const auto& item : sub->sub) {
      if (item.separator || item.popup) continue;
      ++n;
      EXPECT_GE(item.id, r.first) << r.path << " " << item.text;
      EXPECT_LE(item.id, r.last) << r.path << " " << item.text;
    }
    EXPECT_EQ(n, r.most) << r.path << ": as many as the range holds";
  }
}

// Every group the device has is offered, and the one picked is selected on
// the device and checked in the next menu, whatever its id.
TEST_F(PanelPtz, TheGroupPickedIsSelectedAndChecked) {
  devsim::PtzChannel camera;
  camera.groups = {{7, "Tour A"}, {8, "Tour B"}};
  Start(camera);
  const auto groupItems = [&] {
    std::vector<std::string> shown;
    for (const auto& item : RightClickMenu())
      if (item.text == "Enable Group")
        for (const auto& g : item.sub) shown.push_back(g.text + (g.checked ? "*" : ""));
    return shown;
  };
  EXPECT_EQ(groupItems(), (std::vector<std::string>{"None*", "Tour A", "Tour B"}));
  Choose(4512);
  ASSERT_TRUE(WaitForSim("select group 2"));
  EXPECT_EQ(groupItems(), (std::vector<std::string>{"None", "Tour A", "Tour B*"}));
  Choose(4510);
  ASSERT_TRUE(WaitForSim("select group 0"));
  EXPECT_EQ(groupItems(), (std::vector<std::string>{"None*", "Tour A", "Tour B"}));
}

// PTZ stopped while the setup login's password prompt is up: the confirmed
// prompt logs nothing into the control that went.
TEST_F(PanelPtz, PtzStoppedDuringTheSetupPromptIsNotCalled) {
  Start({});
  panel->SetLoginFacts({"127.0.0.1", 9000, "admin", "Secret", "127.0.0.1"});
  prompter.PushDialogAnswer({plat::DialogStep::Call([&](HWND) { panel->StopPTZ(); }),
                             plat::DialogStep::SetText(CUserLogin::kPasswordEdit, "Secret"),
                             plat::DialogStep::Click(IDOK)});
  panel->OpenPtzSetup(0);
  EXPECT_FALSE(panel->PtzMode());
  h->Pump(100);
  EXPECT_FALSE(SimSaw("select group 0"));
}

TEST_F(PanelPtz, BusyAndNoPermissionAnswersEndPtzMode) {
  devsim::PtzChannel camera;
  camera.presets = {{1, "Door"}};
  Start(camera);
  h->sim.SetPtzAnswer(PTZ_STATUS_BUSY, 12);
  Choose(4001);  // go to preset 1
  ASSERT_TRUE(h->PumpUntil([&] { return !panel->PtzMode(); }, 5000)) << "busy ends PTZ mode";
  EXPECT_EQ(panel->BusyText(), "BUSY NOW 12 sec remains");

  h->sim.SetPtzAnswer(PTZ_STATUS_OK);
  Choose(32779);
  ASSERT_TRUE(h->PumpUntil([&] { return panel->PtzMode(); }, 5000));
  const size_t boxes = prompter.Requests().size();
  h->sim.SetPtzAnswer(PTZ_STATUS_NO_PERMISSION);
  Choose(4001);
  ASSERT_TRUE(h->PumpUntil([&] { return !panel->PtzMode(); }, 5000)) << "no permission ends PTZ mode";
  ASSERT_GT(prompter.Requests().size(), boxes) << "the user is told";
  EXPECT_NE(prompter.Requests().back().text, "");
}

// A turn starts the zoom; notches while it runs change its speed (slower
// outwards, faster inwards, within 0..120) once the timer comes round, and
// the first round without notches ends it at the starting speed.
TEST_F(PanelPtz, WheelNotchesZoomTheSimulatedCameraUntilTheyStop) {
  Start({});
  ASSERT_EQ(WindowFromPoint(POINT{200, 150}), panelWindow);
  struct Case {
    int notches, delta;
    std::vector<std::string> zooms;
  } const cases[] = {
      {1, 120, {"zoom 0 96", "zoom 2 96"}},
      {4, 120, {"zoom 0 96", "zoom 1 102", "zoom 2 96"}},
      {3, -120, {"zoom 0 32", "zoom 1 28", "zoom 2 32"}},
      {21, -120, {"zoom 0 32", "zoom 1 0", "zoom 2 32"}},
      {16, 120, {"zoom 0 96", "zoom 1 120", "zoom 2 96"}},
  };
  for (const Case& c : cases) {
    const size_t before = SimZooms().size();
    Wheel(c.notches, c.delta);
    ASSERT_TRUE(
        h->PumpUntil([&] { return SimZooms().size() >= before + c.zooms.size() && !panel->TimerRunning(103); }, 5000))
        << c.notches << " notches of " << c.delta;
    h->Pump(50);
    const std::vector<std::string> all = SimZooms();
    EXPECT_EQ(std::vector<std::string>(all.begin() + long(before), all.end()), c.zooms)
        << c.notches << " notches of " << c.delta;
  }
}

// Leaving PTZ mode in the middle of a zoom stops its timer with it, so no
// repeat or end follows; out of PTZ mode the wheel moves nothing.
TEST_F(PanelPtz, LeavingPtzModeEndsTheWheelZoomAndTheWheelThenDoesNothing) {
  Start({});
  Wheel(1, 120);
  Choose(32779);  // PTZ off, well before the zoom's timer comes round
  EXPECT_FALSE(panel->PtzMode());
  EXPECT_FALSE(panel->TimerRunning(103));
  ASSERT_TRUE(WaitForSim("stop"));
  h->Pump(800);
  EXPECT_EQ(SimZooms(), (std::vector<std::string>{"zoom 0 96"}));
  Wheel(3, -120);
  h->Pump(800);
  EXPECT_FALSE(panel->TimerRunning(103));
  EXPECT_EQ(SimZooms(), (std::vector<std::string>{"zoom 0 96"}));
}

}  // namespace
}  // namespace vorn::viewer::test
