// The user's mouse and keyboard on the panels of a control in a host's
// window, with two simulator connections playing: each gesture reaches the
// host once, on the routes the event table gives it, with its arguments.
// Then what the panels' captions show of their connections.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "control/language/language.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"
#include "platform/base/sysinfo.h"
#include "platform/sound/capture.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/window/hosted_control.h"
#include "tests/control/events/event_sinks.h"
#include "viewer/panel/statistics.h"
#include "viewer/viewer_windows.h"

namespace {

using plat::com::Variant;

// The control sits at (10, 10) in a larger host, so a point of the host can
// lie outside every panel.
constexpr RECT kHost{0, 0, 420, 320};
constexpr RECT kPlace{10, 10, 410, 310};

const std::map<DISPID, std::string> kMouseEvents{{0xD, "MonSelected"},  {0xF, "MouseMoved"},
                                                 {0x10, "MouseDropped"}, {0x17, "MonSwapped"},
                                                 {0x28, "CloseFullScreen"}, {0x2E, "MouseDblClicked"}};

std::string Text(const std::string& name, const std::vector<Variant>& args) {
  std::string out = name + "(";
  for (size_t i = 0; i < args.size(); ++i) {
    int32_t v = 0;
    args[i].ToI4(&v);
    out += (i ? ", " : "") + std::to_string(v);
  }
  return out + ")";
}

class PanelEventsTest : public hosted_control::Fixture {
 public:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartHosted(SimConfigWithAdmin(), kHost, kPlace));
  }

  bool Pump(int ms, const std::function<bool()>& done) { return host_test::PumpUntil(done, ms); }
  // Each connect takes the focused panel and moves the focus on.
  void ConnectAndPlay(int key) {
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), key, sim_.Port()), S_OK);
    ASSERT_TRUE(Pump(8000, [&] { return host_test::State(ctrl_.Get(), key) == kStateLoggedIn; }));
    ASSERT_EQ(host_test::Play(ctrl_.Get(), key, 1, 5, 10), S_OK);
    plat::PumpUntilIdle();
  }

  HWND ManagerWindow() const { return ChildWindowFromPoint(ctrl_->WindowHandle(), POINT{0, 0}); }
  // The centre of panel `index` of the 2x2 grid, in screen coordinates.
  POINT PanelCentre(int index) const {
    const vorn::viewer::PanelRect r = Manager().Panel(index)->Rect();
    return {kPlace.left + r.x + r.width / 2, kPlace.top + r.y + r.height / 2};
  }

  static void Mouse(plat::MouseAction action, POINT screen) { hosted_control::Mouse(action, screen); }

  // The mouse events each route delivered, as "Name(arguments in order)".
  std::vector<std::string> DirectSeen() {
    std::vector<std::string> out;
    for (const auto& call : direct_->Calls())
      for (const auto& [id, name] : kMouseEvents)
        if (call.name == name) out.push_back(Text(name, call.args));
    return out;
  }
  std::vector<std::string> DispatchSeen() {
    std::vector<std::string> out;
    for (const auto& call : dispatch_->Calls()) {
      auto it = kMouseEvents.find(call.dispid);
      if (it == kMouseEvents.end()) continue;
      out.push_back(Text(it->second, std::vector<Variant>(call.args.rbegin(), call.args.rend())));
    }
    return out;
  }
};

struct Gesture {
  const char* name;
  // Acts on the grid; returns the events expected on the dispatch route.
  std::function<std::vector<std::string>(PanelEventsTest&)> act;
  bool directToo;  // the direct sink hears the same
};

class GestureTest : public PanelEventsTest, public ::testing::WithParamInterface<Gesture> {};

TEST_P(GestureTest, FiresItsEventOnceOnItsRoutes) {
  ConnectAndPlay(1);  // panel 0
  ConnectAndPlay(2);  // panel 1; the focus is on panel 2 now
  dispatch_->ClearCalls();
  direct_->ClearCalls();
  const std::vector<std::string> expected = GetParam().act(*this);
  EXPECT_EQ(DispatchSeen(), expected);
  EXPECT_EQ(DirectSeen(), GetParam().directToo ? expected : std::vector<std::string>{});
}

const Gesture kGestures[] = {
    {"FocusMovesToTheClickedPanel",
     [](PanelEventsTest& g) {
       g.Mouse(plat::MouseAction::Down, g.PanelCentre(1));
       g.Mouse(plat::MouseAction::Up, g.PanelCentre(1));
       EXPECT_EQ(g.Manager().GetFocusIndex(), 1);
       return std::vector<std::string>{"MonSelected(1)"};
     },
     true},
    {"DragOntoAnotherPanelSwapsThem",
     [](PanelEventsTest& g) {
       vorn::viewer::CVORNViewerPanel* dragged = g.Manager().Panel(0);
       g.Mouse(plat::MouseAction::Down, g.PanelCentre(0));
       g.Mouse(plat::MouseAction::Up, g.PanelCentre(3));
       EXPECT_EQ(g.Manager().Panel(3), dragged);
       return std::vector<std::string>{"MonSelected(0)", "MonSwapped(0, 3)"};
     },
     true},
    {"DropOutsideTheGridNamesTheDraggedConnection",
     [](PanelEventsTest& g) {
       g.Mouse(plat::MouseAction::Down, g.PanelCentre(1));
       g.Mouse(plat::MouseAction::Up, POINT{415, 315});  // in the host, outside the control
       // The point is in the grid's coordinates.
       return std::vector<std::string>{"MonSelected(1)", "MouseDropped(2, 405, 305)"};
     },
     true},
    {"DoubleClickShowsThePanelAlone",
     [](PanelEventsTest& g) {
       for (int i = 0; i < 2; ++i) {
         g.Mouse(plat::MouseAction::Down, g.PanelCentre(0));
         g.Mouse(plat::MouseAction::Up, g.PanelCentre(0));
       }
       EXPECT_TRUE(g.Manager().IsSingleMode());
       return std::vector<std::string>{"MonSelected(0)", "MouseDblClicked()"};
     },
     true},
    {"MoveOverAPanelGivesItsClientPoint",
     [](PanelEventsTest& g) {
       const vorn::viewer::PanelRect r = g.Manager().Panel(1)->Rect();
       g.Mouse(plat::MouseAction::Move, POINT{kPlace.left + r.x + 30, kPlace.top + r.y + 20});
       return std::vector<std::string>{"MouseMoved(30, 20)"};
     },
     true},
    {"EscapeOnTheGridClosesTheFullScreenView",
     [](PanelEventsTest& g) {
       SetFocus(g.ManagerWindow());
       EXPECT_TRUE(plat::InjectKey(WM_KEYDOWN, VK_ESCAPE, nullptr));
       plat::PumpUntilIdle();
       return std::vector<std::string>{"CloseFullScreen()"};
     },
     false},  // the connection point only
};

INSTANTIATE_TEST_SUITE_P(Gestures, GestureTest, ::testing::ValuesIn(kGestures),
                         [](const auto& info) { return std::string(info.param.name); });

// After a drag and drop the connection belongs to the panel it was dragged
// to: its frames keep going to the panel the user moved, and what names a
// panel's connection names it under the new number.
TEST_F(PanelEventsTest, ASwappedConnectionFollowsItsPanel) {
  ConnectAndPlay(1);  // panel 0
  ConnectAndPlay(2);  // panel 1
  Mouse(plat::MouseAction::Down, PanelCentre(0));
  Mouse(plat::MouseAction::Up, PanelCentre(3));
  {
    CMyLock lock(ctrl_->ControlLock());
    const CConnectionRecord* moved = ctrl_->Connections().FindByKey(1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->monitor.load(), 3);
    EXPECT_EQ(ctrl_->Connections().FindByMonitor(3), moved);
    EXPECT_EQ(ctrl_->Connections().FindByMonitor(0), nullptr);
    EXPECT_EQ(ctrl_->Connections().FindByKey(2)->monitor.load(), 1);  // not part of the swap
  }
  auto drawnIn = [](int panel) -> uint64_t {
    for (const auto& row : vorn::viewer::ReadPanelCounters())
      if (row.panel == panel) return row.drawn;
    return 0;
  };
  const uint64_t before = drawnIn(3);
  EXPECT_TRUE(Pump(5000, [&] { return drawnIn(3) >= before + 5; })) << "the moved panel goes on drawing";
  EXPECT_EQ(drawnIn(0), 0u) << "the panel now in the first place had no connection";

  dispatch_->ClearCalls();
  direct_->ClearCalls();
  Mouse(plat::MouseAction::Down, PanelCentre(3));
  Mouse(plat::MouseAction::Up, POINT{415, 315});  // outside the control
  EXPECT_EQ(DispatchSeen(), (std::vector<std::string>{"MonSelected(3)", "MouseDropped(1, 405, 305)"}));
}

// A connection starts with the grid's caption switches on its panel, whatever
// the panel had, and names its connection in the panel's captions.
struct CaptionCase {
  const char* name;
  int32_t gridChannelSwitch, panelChannelSwitch;
  bool channelShown;
};

class ConnectionCaptionTest : public PanelEventsTest, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(ConnectionCaptionTest, LoginGivesThePanelTheGridsSwitchesAndItsConnection) {
  const CaptionCase& c = GetParam();
  int32_t grid[12] = {1, c.gridChannelSwitch, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
  int32_t own[12] = {0, c.panelChannelSwitch, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
  Manager().SetCaptionFlags(grid);
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(0);
  panel->SetCaptionSwitches(own);
  panel->SetSiteName("Previous site");  // left by an earlier recorder-hub connection

  ConnectAndPlay(1);
  PanelDrawRecord shown;
  EnterCriticalSection(panel->Drawing().Lock());
  panel->Drawing().FillCaptions(&shown);
  LeaveCriticalSection(panel->Drawing().Lock());
  EXPECT_EQ(std::string(shown.topLeftLine2).rfind("CH1 ", 0) == 0, c.channelShown) << shown.topLeftLine2;
  EXPECT_STREQ(shown.topLeftLine1, "");  // this connection has no site title

  EXPECT_EQ(panel->Connection().address, "127.0.0.1");
  EXPECT_EQ(panel->Connection().port, sim_.Port());
  EXPECT_EQ(panel->Connection().user, "admin");
  EXPECT_EQ(panel->PanelOption(), 1);  // the played stream has captions
}

INSTANTIATE_TEST_SUITE_P(Switches, ConnectionCaptionTest,
                         ::testing::Values(CaptionCase{"GridShowsTheChannel", 1, 0, true},
                                           CaptionCase{"GridHidesTheChannel", 0, 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The play acknowledgement gives the panel's captions the channel that now
// plays, while the grid shows captions at all (switch 0).
TEST_F(PanelEventsTest, PlayNamesTheChannelInTheCaptionsWhileCaptionsAreShown) {
  for (auto [shown, channel, title] : {std::tuple{1, 1, "CH1"}, std::tuple{0, -1, ""}}) {
    int32_t grid[12] = {shown, 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
    Manager().SetCaptionFlags(grid);
    const int key = 1 + shown;
    ConnectAndPlay(key);
    CMyLock lock(ctrl_->ControlLock());
    const CConnectionRecord* r = ctrl_->Connections().FindByKey(key);
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(Pump(5000, [&] { return r->state.load() == kStatePlaying; }));
    EXPECT_EQ(Manager().Panel(r->monitor)->Connection().channel, channel) << "switch 0 " << shown;
    EXPECT_EQ(Manager().Panel(r->monitor)->Connection().channelTitle, title) << "switch 0 " << shown;
  }
}

// The hardware-decoding mark ends the frame-rate caption while the panel's
// connection decodes on the hardware path (the CPU stand-in here) and its
// caption switch 8 is on, set for the grid or for the connection's panel.
enum class MarkSwitch { None, Grid, Panel };
struct HardwareMarkCase {
  const char* name;
  const char* standIn;  // VORN_HW_DECODER, or unset
  LONG hardwareDecoding;
  MarkSwitch markSwitch;
  bool marked;
};

class HardwareMarkTest : public PanelEventsTest, public ::testing::WithParamInterface<HardwareMarkCase> {
 public:
  void TearDown() override {
    unsetenv("VORN_HW_DECODER");
    PanelEventsTest::TearDown();
  }
  static bool HasRenderNode() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
      if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
  }
  static std::string FrameRateLine(vorn::viewer::CVORNViewerPanel& panel) {
    PanelDrawRecord shown;
    EnterCriticalSection(panel.Drawing().Lock());
    panel.Drawing().FillCaptions(&shown);
    LeaveCriticalSection(panel.Drawing().Lock());
    return shown.bottomRightLine1;
  }
  static bool Marked(const std::string& line) { return line.size() >= 3 && line.compare(line.size() - 3, 3, " HW") == 0; }
};

TEST_P(HardwareMarkTest, TheFrameRateCaptionEndsWithHWOnTheHardwarePathOnly) {
  const HardwareMarkCase& c = GetParam();
  if (!c.standIn && HasRenderNode()) GTEST_SKIP() << "this machine has a VAAPI render node: no fallback";
  if (c.standIn) setenv("VORN_HW_DECODER", c.standIn, 1);
  else unsetenv("VORN_HW_DECODER");
  ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(c.hardwareDecoding), S_OK);
  if (c.markSwitch == MarkSwitch::Grid) {
    ASSERT_EQ(ctrl_->put_ShowSWHWCount(1), S_OK);
    int32_t grid[12];
    ASSERT_TRUE(Manager().CopyCaptionFlags(grid));
    EXPECT_EQ(grid[8], 1);
  }
  LONG before = -1;
  EXPECT_EQ(ctrl_->get_ShowCaptionMon_HW(1, &before), S_FALSE) << "no connection yet";
  ConnectAndPlay(1);  // panel 0
  if (c.markSwitch == MarkSwitch::Panel) {
    ASSERT_EQ(ctrl_->put_ShowCaptionMon_HW(1, 1), S_OK);
    EXPECT_EQ(ctrl_->put_ShowCaptionMon_HW(7, 1), S_FALSE) << "no such connection";
  }
  LONG shownSwitch = -1;
  ASSERT_EQ(ctrl_->get_ShowCaptionMon_HW(1, &shownSwitch), S_OK);
  EXPECT_EQ(shownSwitch, c.markSwitch == MarkSwitch::None ? 0 : 1);

  vorn::viewer::CVORNViewerPanel& panel = *Manager().Panel(0);
  ASSERT_TRUE(Pump(8000, [&] { return panel.Drawing().HasPicture(); }));
  if (c.marked) {
    EXPECT_TRUE(Pump(8000, [&] { return Marked(FrameRateLine(panel)); })) << FrameRateLine(panel);
  } else {
    Pump(500, [] { return false; });  // a switch or a fallback has had its frames
    EXPECT_FALSE(Marked(FrameRateLine(panel))) << FrameRateLine(panel);
  }
  // The grid's other panels show no connection, so no mark either.
  EXPECT_FALSE(Marked(FrameRateLine(*Manager().Panel(1))));
}

// The host's switches: hardware decoding with DirectX puts the panels on the
// Direct3D path (their pictures then come as surfaces); either switch off
// takes them back.
// Three connections of a large resolution on the hardware path. Under 4 GB
// each costs 320 of the 640 that fit: the switch reaches every connection,
// and each decode thread's own capacity test sends one of them back to
// software (960 would be in use); a resolution change keeps the two that
// fit and does not bring the third back. With 4 GB each costs 40 and all
// stay. Switching off stops every second thread at once.
TEST_F(PanelEventsTest, AResolutionChangeKeepsTheHardwarePathWithinItsCapacity) {
  setenv("VORN_HW_DECODER", "software", 1);
  for (int key = 1; key <= 3; ++key) ConnectAndPlay(key);
  const auto hardware = [&](int key) {
    CMyLock lock(ctrl_->ControlLock());
    CConnectionRecord* r = ctrl_->Connections().FindByKey(key);
    std::lock_guard<std::mutex> frames(r->frameLock);
    return r->decoder && r->decoder->HardwareDecodingFlag();
  };
  const auto onHardwarePath = [&](int key) {
    CMyLock lock(ctrl_->ControlLock());
    CConnectionRecord* r = ctrl_->Connections().FindByKey(key);
    std::lock_guard<std::mutex> frames(r->frameLock);
    return r->decoder && r->decoder->CurrentDecodePath() == CConnectionDecoder::DecodePath::Hardware;
  };
  const auto secondThread = [&](int key) {
    CMyLock lock(ctrl_->ControlLock());
    CConnectionRecord* r = ctrl_->Connections().FindByKey(key);
    std::lock_guard<std::mutex> frames(r->frameLock);
    return r->decoder && r->decoder->SecondThreadRunning();
  };
  const auto count = [&](const std::function<bool(int)>& of) {
    int n = 0;
    for (int key = 1; key <= 3; ++key) n += of(key) ? 1 : 0;
    return n;
  };
  struct Case {
    uint64_t totalVirtual;
    int kept;
  };
  for (const Case c : {Case{2000000000u, 2}, Case{0xFFFFFFFFu, 3}}) {
    SCOPED_TRACE(c.totalVirtual);
    plat::MEMORYSTATUS memory;
    memory.dwTotalVirtual = memory.dwAvailVirtual = c.totalVirtual;
    plat::OverrideMemoryStatus(memory);
    ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(1), S_OK);
    ASSERT_TRUE(Pump(8000, [&] { return count(onHardwarePath) == c.kept && count(hardware) == c.kept; }))
        << count(onHardwarePath) << " on the hardware path";
    Pump(300, [] { return false; });
    EXPECT_EQ(count(hardware), c.kept) << "the decode threads' tests settled";
    for (int key = 1; key <= 3; ++key) {
      SCOPED_TRACE(key);
      const bool before = hardware(key);
      // The decode thread that turned back to software stops its second
      // thread itself, which a slow machine may not have done yet.
      EXPECT_TRUE(Pump(3000, [&] { return secondThread(key) == before; }))
          << "a connection sent back to software lets its thread go";
      ASSERT_EQ(ctrl_->put_resolution(key, 0), S_OK);
      EXPECT_EQ(hardware(key), before);
    }
    ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(0), S_OK);
    for (int key = 1; key <= 3; ++key) {
      EXPECT_FALSE(hardware(key)) << key;
      EXPECT_FALSE(secondThread(key)) << key << ": stopped by the switch, not at the next frame";
    }
  }
  plat::OverrideMemoryStatus(std::nullopt);
  unsetenv("VORN_HW_DECODER");
}

TEST_F(PanelEventsTest, HardwareDecodingWithDirectXTurnsThePanelsDirect3DPathOnAndOff) {
  setenv("VORN_HW_DECODER", "software", 1);
  ConnectAndPlay(1);
  vorn::viewer::CVORNViewerPanel& panel = *Manager().Panel(0);
  ASSERT_TRUE(Pump(8000, [&] { return panel.Drawing().HasPicture(); }));
  EXPECT_FALSE(panel.WantsSurface());
  ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(1), S_OK);
  LONG flag = 0;
  ASSERT_EQ(ctrl_->get_SetHWDecodingFlag(&flag), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_TRUE(panel.WantsSurface());
  EXPECT_TRUE(Pump(8000, [&] { return panel.Drawing().Direct3D().HasPicture(); })) << "a surface was drawn";
  ASSERT_EQ(ctrl_->put_bUseDirectX(0), S_OK);
  EXPECT_FALSE(panel.WantsSurface());
  ASSERT_EQ(ctrl_->put_bUseDirectX(1), S_OK);
  EXPECT_TRUE(panel.WantsSurface());
  ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(0), S_OK);
  EXPECT_FALSE(panel.WantsSurface());
  unsetenv("VORN_HW_DECODER");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HardwareMarkTest,
    ::testing::Values(HardwareMarkCase{"StandInWithTheGridSwitch", "software", 1, MarkSwitch::Grid, true},
                      HardwareMarkCase{"StandInWithThePanelSwitch", "software", 1, MarkSwitch::Panel, true},
                      HardwareMarkCase{"StandInWithoutTheSwitch", "software", 1, MarkSwitch::None, false},
                      HardwareMarkCase{"SoftwareDecoding", "software", 0, MarkSwitch::Grid, false},
                      HardwareMarkCase{"FallbackWithoutADevice", nullptr, 1, MarkSwitch::Grid, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The panel's context menu at a real right click, with the choice scripted:
// each command reaches the host as its event.
TEST_F(PanelEventsTest, MenuCommandsReachTheHostAsPanelEvents) {
  ConnectAndPlay(1);  // panel 0
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(0);
  ASSERT_TRUE(Pump(8000, [&] { return panel->GetState() >= 6 && panel->FrameCounter() > 0; }));
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  // The simulator's stream level offers streams rather than rates; rate and
  // resolution come as the control's own commands.
  const char* choices[] = {"Caption/Hide All", "Caption/Show All"};
  int shift = 0;  // clicks apart, so that none is a double click
  for (const char* choice : choices) {
    // A new frame rate plays the channel again: the menu waits for its video.
    const int frames = panel->FrameCounter();
    ASSERT_TRUE(Pump(8000, [&] { return panel->GetState() >= 6 && panel->FrameCounter() != frames; })) << choice;
    prompter.PushMenuPath(choice);
    plat::MouseInput in;
    in.action = plat::MouseAction::Down;
    in.button = plat::MouseButton::Right;
    in.screen = PanelCentre(0);
    in.screen.x += shift;
    shift += 10;
    ASSERT_TRUE(plat::InjectMouse(in));
    plat::PumpUntilIdle();
    in.action = plat::MouseAction::Up;
    plat::InjectMouse(in);
    plat::PumpUntilIdle();
  }
  ASSERT_EQ(prompter.MenuRequests().size(), 2u);
  panel->OnCommand(32797);  // 7 frames/sec, never offered: 5
  panel->OnCommand(32853);
  plat::PumpUntilIdle();
  std::vector<std::string> seen;
  const std::map<DISPID, std::string> names{{0x1F, "ShowCaptionChanged2"}, {0x1B, "FrameRateChanged2"},
                                            {0x12, "ResolutionChanged2"}};
  for (const auto& call : dispatch_->Calls())
    if (auto it = names.find(call.dispid); it != names.end())
      seen.push_back(Text(it->second, std::vector<Variant>(call.args.rbegin(), call.args.rend())));
  EXPECT_EQ(seen, (std::vector<std::string>{"ShowCaptionChanged2(1)", "ShowCaptionChanged2(1)",
                                            "FrameRateChanged2(1, 5)", "ResolutionChanged2(1, 3)"}));
  LONG rate = 0;
  ASSERT_EQ(ctrl_->get_FrameRate(1, &rate), S_OK);
  EXPECT_EQ(rate, 5);

  // Close ends the panel's video.
  const int frames = panel->FrameCounter();
  ASSERT_TRUE(Pump(8000, [&] { return panel->GetState() >= 6 && panel->FrameCounter() != frames; }));
  prompter.PushMenuChoice(32862);
  panel->SetIconStyle(1);  // the style that offers Close
  plat::MouseInput in;
  in.action = plat::MouseAction::Down;
  in.button = plat::MouseButton::Right;
  in.screen = PanelCentre(0);
  in.screen.y += 20;
  ASSERT_TRUE(plat::InjectMouse(in));
  plat::PumpUntilIdle();
  EXPECT_TRUE(Pump(4000, [&] { return host_test::State(ctrl_.Get(), 1) == kStateStopping; }));
}

// The panel's Microphone command talks through its channel's microphone:
// the simulator sees the talk stream start, then stop at the second command.
TEST_F(PanelEventsTest, PanelMicrophoneCommandStartsAndStopsTalkBack) {
  plat::sound::SetCaptureBackend(plat::sound::CaptureBackend::Manual);
  ConnectAndPlay(1);  // panel 0
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(0);
  ASSERT_TRUE(Pump(8000, [&] { return panel->GetState() >= 6 && panel->GetDeviceFacts().microphoneAvailable; }));
  panel->OnCommand(33104);
  // What the user says: 100 ms of sound at each turn of the loop.
  const std::vector<int16_t> speech(800, 1000);
  const auto kinds = [&](devsim::TalkEvent::Kind kind) {
    plat::sound::FeedManualCapture(speech.data(), speech.size());
    int n = 0;
    for (const auto& e : sim_.TalkAudio(1)) n += e.kind == kind;
    return n;
  };
  EXPECT_TRUE(Pump(8000, [&] { return kinds(devsim::TalkEvent::Play) == 1 && !sim_.TalkBytes(1).empty(); }));
  panel->OnCommand(2003);  // the caption-bar button ends it
  EXPECT_TRUE(Pump(8000, [&] { return kinds(devsim::TalkEvent::Stop) == 1; }));
  EXPECT_FALSE(panel->Talking());
  plat::sound::SetCaptureBackend(plat::sound::CaptureBackend::Sdl);
}

}  // namespace

// The display members reach the panel of the connection they name (or every
// panel), and refuse what their limits exclude, changing nothing.
TEST_F(PanelEventsTest, DisplayMembersReachTheNamedConnectionsPanel) {
  // The colour space starts as the panels do: the first put of 1 reaches them.
  Variant colourSpace;
  ASSERT_EQ(plat::com::GetProperty(host_test::Dispatch(ctrl_.Get()), u"ColorSpace", &colourSpace), S_OK);
  EXPECT_EQ(colourSpace.iVal, 0);
  ASSERT_EQ(plat::com::PutProperty(host_test::Dispatch(ctrl_.Get()), u"ColorSpace", Variant(int16_t(1))), S_OK);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Manager().Panel(i)->ColorSpace(), 1) << i;

  ConnectAndPlay(1);  // panel 0
  ConnectAndPlay(2);  // panel 1
  vorn::viewer::CVORNViewerPanel& p0 = *Manager().Panel(0);
  vorn::viewer::CVORNViewerPanel& p1 = *Manager().Panel(1);
  auto put = [&](const char16_t* name, std::initializer_list<Variant> args) {
    return host_test::Invoke(ctrl_.Get(), name, DISPATCH_PROPERTYPUT, args);
  };
  auto call = [&](const char16_t* name, std::initializer_list<Variant> args) {
    return host_test::Call(ctrl_.Get(), name, args);
  };
  const std::u16string caption48(48, u'\uAC00'), caption49(49, u'a'), long259(259, u'b'), long260(260, u'b');

  EXPECT_EQ(put(u"SetCaptionPos_Name", {Variant(int32_t(2)), Variant(int32_t(3))}), S_OK);
  EXPECT_EQ(p1.GetCaptionPosName(), 3);
  Variant pos;
  EXPECT_EQ(host_test::Invoke(ctrl_.Get(), u"SetCaptionPos_Name", DISPATCH_PROPERTYGET, {Variant(int32_t(2))}, &pos), S_OK);
  int32_t v = 0;
  pos.ToI4(&v);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(put(u"SetCaptionPos_Name", {Variant(int32_t(9)), Variant(int32_t(4))}), S_FALSE) << "unknown key";

  EXPECT_EQ(put(u"Outline", {Variant(int32_t(2)), Variant(int32_t(1))}), S_OK);
  EXPECT_TRUE(p1.Outline());
  EXPECT_FALSE(p0.Outline());
  EXPECT_EQ(put(u"Outline", {Variant(int32_t(2)), Variant(int32_t(2))}), S_OK);
  EXPECT_FALSE(p1.Outline()) << "only 1 turns the outline on";

  EXPECT_EQ(call(u"ShowUserCaptionEx", {Variant(int32_t(1)), Variant(caption48), Variant(int32_t(2)), Variant(int32_t(5))}),
            S_OK);
  EXPECT_EQ(p0.UserCaption().size(), 48u * 3) << "Hangul in the multibyte form";
  EXPECT_EQ(p0.UserCaptionPosition(), 2);
  EXPECT_EQ(p0.UserCaptionDuration(), 5);
  EXPECT_EQ(call(u"ShowUserCaptionEx", {Variant(int32_t(1)), Variant(caption49), Variant(int32_t(1)), Variant(int32_t(1))}),
            S_FALSE);
  EXPECT_EQ(p0.UserCaptionPosition(), 2) << "a refused caption changes nothing";
  EXPECT_EQ(put(u"UserCaption", {Variant(int32_t(1)), Variant(long259)}), S_OK);
  EXPECT_EQ(p0.UserCaption(), std::string(259, 'b'));
  EXPECT_EQ(p0.UserCaptionPosition(), 1);
  EXPECT_EQ(p0.UserCaptionDuration(), 7);
  EXPECT_EQ(put(u"UserCaption", {Variant(int32_t(1)), Variant(long260)}), S_FALSE);
  EXPECT_EQ(put(u"UserCaption", {Variant(int32_t(9)), Variant(long259)}), S_FALSE) << "unknown key";

  EXPECT_EQ(call(u"DrawCustomShape", {Variant(int32_t(2)), Variant(int32_t(1)), Variant(int32_t(10)), Variant(int32_t(20)),
                                      Variant(int32_t(30)), Variant(int32_t(40)), Variant(int32_t(0x1FF)),
                                      Variant(int32_t(2)), Variant(int32_t(3))}),
            S_OK);
  ASSERT_TRUE(p1.HasCustomShape());
  EXPECT_EQ(p1.CustomShapeType(), 1);
  EXPECT_EQ(p1.CustomShapeColour(), 0x0302FFu) << "the low byte of each colour";
  const RECT shape = p1.CustomShapeRect();
  EXPECT_EQ(shape.left, 10);
  EXPECT_EQ(shape.top, 20);
  EXPECT_EQ(shape.right, 40);
  EXPECT_EQ(shape.bottom, 60);
  EXPECT_FALSE(p0.HasCustomShape());

  EXPECT_EQ(call(u"SetDZoomDefault", {Variant(int32_t(1))}), S_OK);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Manager().Panel(i)->DZoomDefault(), 1) << i;

  EXPECT_EQ(call(u"ReceiveShiftKeyDown", {}), S_OK);
  EXPECT_EQ(Manager().ShiftState(), 1);
  EXPECT_EQ(call(u"ReceiveShiftKeyUp", {}), S_OK);
  EXPECT_EQ(Manager().ShiftState(), 0);

  // Division 4: keys 0 to 3 are looked up; 1 and 2 name connections.
  EXPECT_EQ(call(u"SetWindowType", {Variant(int32_t(5))}), S_OK);
  EXPECT_EQ(p0.WindowType(), 5);
  EXPECT_EQ(p1.WindowType(), 5);
  EXPECT_EQ(Manager().Panel(2)->WindowType(), 0);

  EXPECT_EQ(call(u"MouseWeel", {Variant(int32_t(0x00780000)), Variant(int32_t(0x00100010))}), S_OK);

  Variant language;
  ASSERT_EQ(plat::com::GetProperty(host_test::Dispatch(ctrl_.Get()), u"Language", &language), S_OK);
  language.ToI4(&v);
  EXPECT_EQ(v, 0x0409);
  ASSERT_EQ(plat::com::PutProperty(host_test::Dispatch(ctrl_.Get()), u"Language", Variant(int16_t(0x0412))), S_OK);
  EXPECT_EQ(GetCurrentLanguage(), 0x0412);
  ASSERT_EQ(plat::com::PutProperty(host_test::Dispatch(ctrl_.Get()), u"Language", Variant(int16_t(0x0409))), S_OK);
}

// ResizeMonitor sizes the control's window to the picture lines of the size
// it names, once the deferred queue runs; never while Stretch is off.
TEST_F(PanelEventsTest, ResizeMonitorSizesTheWindowToThePictureLines) {
  const HWND window = ctrl_->WindowHandle();
  RECT before{};
  GetClientRect(window, &before);
  EXPECT_EQ(host_test::Call(ctrl_.Get(), u"ResizeMonitor", {Variant(int32_t(352)), Variant(int32_t(288))}), S_FALSE);
  ASSERT_EQ(plat::com::PutProperty(host_test::Dispatch(ctrl_.Get()), u"Stretch", Variant(int32_t(1))), S_OK);
  struct Case {
    int width, height, lines;
  };
  for (const Case c : {Case{352, 72, 60}, Case{352, 144, 121}, Case{352, 288, 243}, Case{704, 576, 486},
                       Case{720, 480, 486}, Case{640, 400, 400}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ASSERT_EQ(host_test::Call(ctrl_.Get(), u"ResizeMonitor", {Variant(int32_t(c.width)), Variant(int32_t(c.height))}),
              S_OK);
    RECT client{};
    ASSERT_TRUE(Pump(2000, [&] {
      GetClientRect(window, &client);
      return client.bottom - client.top == c.lines && client.right - client.left == c.width;
    })) << client.right - client.left << "x" << client.bottom - client.top;
  }
}
