// The host's fisheye settings on a control in a host's window with the
// simulator: put_FisheyeSetting by name turns a panel's fisheye view on and
// off, FisheyeSelected reaches both routes once per switch, the limit of
// fisheye connections, the OpenGL check and the device's fisheye record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "render/gl/gl_context.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/window/hosted_control.h"
#include "tests/control/events/event_sinks.h"
#include "viewer/fisheye_config_dialog.h"
#include "viewer/viewer_windows.h"

namespace {

using plat::com::Variant;

constexpr RECT kPlace{0, 0, 400, 300};
// The answer to a text that does not parse, distinct from S_FALSE, which the control gives for a
// key without a connection.
constexpr HRESULT kMalformed = HRESULT(-1);

using vorn::viewer::CglConfig_Mng;

// What a window shows: its client area cut out of its top-level window's
// framebuffer, 0x00RRGGBB, top row first.
std::vector<uint32_t> Shown(HWND window, int* width, int* height) {
  // The client origin is turned into screen coordinates and then, less the top-level window's
  // corner, into a position in that window's framebuffer.
  RECT client{};
  GetClientRect(window, &client);
  POINT at{0, 0};
  ClientToScreen(window, &at);
  HWND topLevel = GetAncestorTopLevel(window);
  RECT placed{};
  GetWindowRect(topLevel, &placed);
  const POINT top{placed.left, placed.top};
  std::shared_ptr<plat::Surface> fb = plat::GetFramebuffer(topLevel);
  *width = client.right, *height = client.bottom;
  std::vector<uint32_t> out;
  // Without a framebuffer the result is empty although width and height are already set.
  if (!fb) return out;
  auto lock = fb->Lock();
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x) {
      const int fx = at.x - top.x + x, fy = at.y - top.y + y;
      // Positions outside the framebuffer give 0, so the vector keeps width * height entries even
      // for a window that reaches past its edge.
      out.push_back(fx >= 0 && fy >= 0 && fx < fb->Width() && fy < fb->Height() ? fb->Pixel(fx, fy) & 0xFFFFFF : 0);
    }
  return out;
}

int CountPixels(const std::vector<uint32_t>& pixels, bool (*test)(uint32_t)) {
  // The test is a plain function pointer, so the lambdas passed in cannot capture.
  return int(std::count_if(pixels.begin(), pixels.end(), test));
}

// The simulator's sweeping bar as the panel's own path shows it, upright: a
// column bright from 30 to 70 % of the panel's height.
bool ShowsUprightBar(const vorn::viewer::CVORNViewerPanel& panel) {
  const std::vector<uint32_t> shown = panel.FramebufferCopy();
  const int w = panel.Rect().width, h = panel.Rect().height;
  // An empty panel, or a copy whose size does not match the rectangle, counts as not showing; the
  // caller polls, so the next picture gets its chance.
  if (w <= 0 || shown.size() != size_t(w) * size_t(h)) return false;
  for (int x = 0; x < w; ++x) {
    bool bright = true;
    // For a panel 150 high these are rows 45 to 104. One row with a channel at 190 or less rules
    // the column out.
    for (int y = h * 3 / 10; bright && y < h * 7 / 10; ++y) {
      const uint32_t p = shown[size_t(y) * w + x];
      bright = (p >> 16 & 0xFF) > 190 && (p >> 8 & 0xFF) > 190 && (p & 0xFF) > 190;
    }
    if (bright) return true;
  }
  return false;
}

// Hosts the control with a simulated two-channel device and gathers the steps the tests share:
// connecting, putting the property, reading the device's file, driving the context menu and
// collecting events. Helpers that wait do so by pumping messages on the test's own thread.
class FisheyeSettingsTest : public hosted_control::Fixture {
 public:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    devsim::SimConfig config = SimConfigWithAdmin();
    config.channels = 2;
    // The device speaks in percent, the host's texts in fractions: centres are divided by 100 and
    // radii by 200, so 50, 50, 20 and 100 become 0.5, 0.5, 0.1 and 0.5. The angle of 90 stays in
    // degrees.
    config.fisheye = {true, 50.0f, 50.0f, 20.0f, 100.0f, 90, 2};
    ASSERT_NO_FATAL_FAILURE(StartHosted(config, kPlace, kPlace));
  }
  void TearDown() override {
    // The control has to be stopped before the contexts are counted; one still alive after that
    // fails the check below.
    StopHosted();
    // nullptr takes off the version text a test may have set, so it does not reach the next one.
    vorn::render::gl::CglContext::SetVersionTextForTest(nullptr);
    EXPECT_EQ(vorn::render::gl::CglContext::LiveCount(), 0);
    Fixture::TearDown();
  }
  void Connect(int key, bool play) {
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), key, sim_.Port()), S_OK);
    // Login finishes through messages, so the state is polled while they are pumped. A failed
    // ASSERT leaves this helper, not the calling test.
    ASSERT_TRUE(host_test::PumpUntil([&] { return host_test::State(ctrl_.Get(), key) == kStateLoggedIn; }));
    if (play) {
      ASSERT_EQ(host_test::Play(ctrl_.Get(), key, 1, 5, 10), S_OK);
    }
    plat::PumpUntilIdle();
  }
  HRESULT Setting(int key, const char16_t* text) {
    // Goes through the property's name as a script host would, with the key as index and the text
    // as the new value.
    return host_test::Invoke(ctrl_.Get(), u"FisheyeSetting", DISPATCH_PROPERTYPUT,
                             {Variant(int32_t(key)), Variant(text)});
  }
  CConnectionRecord* Record(int key) { return ctrl_->Connections().FindByKey(key); }
  // The device's general configuration file as it stands now.
  std::string GeneralConfig() {
    const auto files = sim_.ConfigFiles();
    // Without files the text is empty and the searches below fail instead of reading files[0].
    return files.empty() ? std::string() : std::string(files[0].begin(), files[0].end());
  }
  // The device holds the exported record: fisheye on at a start angle of 90.
  bool DeviceSavedFisheye() {
    const std::string general = GeneralConfig();
    // Each value lists both channels: the first is on at 90, the second stays off at 0.
    return general.find("camera_fisheye_en=true, false") != std::string::npos &&
           general.find("camera_fisheye_startangle=90, 0") != std::string::npos;
  }
  // A right click on the panel and the item picked from its menu; the
  // Fisheye sub-menu as it was shown (empty without one).
  std::vector<plat::MenuItemView> Choose(plat::ScriptedPrompter& prompter, int monitor, UINT id) {
    vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(monitor);
    // The menu opens over a picture: the click is repeated until one shows.
    const size_t shown = prompter.MenuRequests().size();
    prompter.PushMenuChoice(id);
    if (!host_test::PumpUntil([&] {
          panel->OnRButtonDown(0, 20, 20);
          return prompter.MenuRequests().size() > shown;
        }))
      return {};
    plat::PumpUntilIdle();
    const plat::MenuRequest menu = prompter.MenuRequests().back();
    // The menu was recorded before its choice took effect, so checks and greying are those from
    // before the pick. The Fisheye sub-menu is known by its first item, 32909.
    for (const plat::MenuItemView& item : menu.items)
      if (!item.sub.empty() && item.sub[0].id == 32909) return item.sub;
    return {};
  }
  // The panel's Setting item of its Fisheye menu.
  CglConfig_Mng* OpenFromMenu(plat::ScriptedPrompter& prompter, int monitor) {
    Choose(prompter, monitor, 32910);
    // Null as long as no dialog has been opened, as when the menu has no Fisheye entry.
    return Manager().FisheyeDialog();
  }
  // A user's edit: the text typed over the field, then the focus moves on.
  static void Enter(CglConfig_Mng* d, int id, const std::string& text) {
    // The text goes in as one message; the two focus changes then enter and leave the field, which
    // is what runs the checks between fields.
    SendMessage(d->GetDlgItem(id)->m_hWnd, WM_SETTEXT, 0, LPARAM(text.c_str()));
    SetFocus(d->GetDlgItem(id)->m_hWnd);
    SetFocus(d->GetDlgItem(IDOK)->m_hWnd);
  }
  // FisheyeSelected as each route saw it: "key text".
  std::vector<std::string> Selected(events_test::CallRecorder& sink) {
    std::vector<std::string> out;
    for (const auto& call : sink.Calls()) {
      // The direct route records a name, the dispatch route just the number 0x2F with an empty
      // name.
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
  // A usable text has six fields, all finite numbers. Those above were empty, one field short, one
  // too long, or held a letter or inf.
  EXPECT_EQ(panel->FisheyeMode(), 0);
  EXPECT_EQ(ctrl_->CountFisheyeConnections(), 0);
  EXPECT_EQ(Setting(99, u"1|0.5|0.5|0.25|0.25|0"), S_FALSE);

  EXPECT_EQ(Setting(1, u"1|0.5|0.5|0.25|0.25|0"), S_OK);
  EXPECT_EQ(ctrl_->CountFisheyeConnections(), 1);
  EXPECT_TRUE(Record(1)->fisheye);
  EXPECT_TRUE(Record(1)->fisheyeByHost);
  EXPECT_EQ(panel->FisheyeMode(), 1);
  // The view draws on its own thread, so frames are waited for before the active state is checked.
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= 3; }));
  EXPECT_EQ(panel->IsFisheyeActive(), 1);
  // One switch gives one event on each route: the key, then the on state and the values at six
  // decimals.
  const std::string expected = "1 1|1|0.500000|0.500000|0.250000|0.250000|0.000000";
  EXPECT_EQ(Selected(*direct_), std::vector<std::string>{expected});
  EXPECT_EQ(Selected(*dispatch_), std::vector<std::string>{expected});

  // Again: the count and the events stay; new values reach the panel.
  EXPECT_EQ(Setting(1, u"1|0.4|0.5|0.25|0.25|90"), S_OK);
  // Setting a view that is already on passes the new centre and angle along without counting the
  // connection twice.
  EXPECT_EQ(ctrl_->CountFisheyeConnections(), 1);
  EXPECT_EQ(Selected(*direct_).size(), 1u);
  EXPECT_EQ(panel->Fisheye().FisheyeParamText(), "0.400000|0.500000|0.250000|0.250000|90.000000");

  EXPECT_EQ(Setting(1, u"0|0.4|0.5|0.25|0.25|90"), S_OK);
  EXPECT_EQ(ctrl_->CountFisheyeConnections(), 0);
  EXPECT_EQ(panel->FisheyeMode(), 0);
  // Off: the view's context goes with its drawing thread, and the panel's
  // own path shows the lens picture again.
  EXPECT_EQ(panel->IsFisheyeActive(), 0);
  EXPECT_EQ(vorn::render::gl::CglContext::LiveCount(), 0);
  // Waits for a later picture, since the panel's own path has to draw again first.
  EXPECT_TRUE(host_test::PumpUntil([&] { return ShowsUprightBar(*panel); })) << "the panel's own path draws nothing";
  // The off event carries the values of the text that switched the view off.
  EXPECT_EQ(Selected(*direct_).back(), "1 0|0|0.400000|0.500000|0.250000|0.250000|90.000000");
  EXPECT_EQ(Selected(*dispatch_).size(), 2u);

  // A connection that goes with its view on leaves the panel on its own path.
  EXPECT_EQ(Setting(1, u"1|0.5|0.5|0.25|0.25|0"), S_OK);
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->IsFisheyeActive() == 1; }));
  EXPECT_EQ(host_test::Call(ctrl_.Get(), u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
  // Disconnecting is finished through messages, so the panel's mode is polled rather than read at
  // once.
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->FisheyeMode() == 0; }));
  EXPECT_EQ(panel->IsFisheyeActive(), 0);
  EXPECT_EQ(ctrl_->CountFisheyeConnections(), 0);
}

TEST_F(FisheyeSettingsTest, AViewSwitchedOnBeforePlayDrawsOncePicturesCome) {
  Connect(1, false);
  // Accepted while nothing is playing yet; the frames must follow from Play alone.
  EXPECT_EQ(Setting(1, u"1|0.5|0.5|0.25|0.25|0"), S_OK);
  ASSERT_EQ(host_test::Play(ctrl_.Get(), 1, 1, 5, 10), S_OK);
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(Record(1)->monitor);
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= 2; }));
}

TEST_F(FisheyeSettingsTest, TheSeventeenthConnectionIsRefusedWithTheLimitMessage) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  // Seventeen connections need a panel each, and a division of 25 gives enough.
  ASSERT_EQ(ctrl_->put_Division(25), S_OK);
  plat::PumpUntilIdle();
  for (int key = 1; key <= 17; ++key) Connect(key, false);
  for (int key = 1; key <= 16; ++key) ASSERT_EQ(Setting(key, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  EXPECT_EQ(ctrl_->CountFisheyeConnections(), 16);
  EXPECT_TRUE(prompter.Requests().empty());
  // A refusal still returns S_OK; it shows in the record, the count and the message.
  EXPECT_EQ(Setting(17, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  EXPECT_FALSE(Record(17)->fisheye);
  EXPECT_EQ(ctrl_->CountFisheyeConnections(), 16);
  ASSERT_EQ(prompter.Requests().size(), 1u);
  EXPECT_EQ(prompter.Requests()[0].text, "The number of allocable fisheye lens functions has been exceeded.");
  EXPECT_EQ(prompter.Requests()[0].type & MB_ICONEXCLAMATION, UINT(MB_ICONEXCLAMATION));
  // One off makes room.
  EXPECT_EQ(Setting(3, u"0|0.5|0.5|0.1|0.5|0"), S_OK);
  // Switching key 3 off brought the count from 16 to 15, and key 17 now takes the free place.
  EXPECT_EQ(Setting(17, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  EXPECT_TRUE(Record(17)->fisheye);
}

TEST_F(FisheyeSettingsTest, WithoutOpenGl33TheCheckShowsItsMessageEachTimeAndTheModeIsOff) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  // Set before any view is switched on. 3.2 is just below the 3.3 that the view needs, and the
  // message quotes the number without the driver's name.
  vorn::render::gl::CglContext::SetVersionTextForTest("3.2 Mesa 22.3.6");
  Connect(1, true);
  // The second round proves that the failed check is not remembered: two attempts, two messages.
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
    // The connection's net object is used under the control's lock. The block releases it before
    // the pump, which runs the control's own message handling.
    CMyLock lock(ctrl_->ControlLock());
    ASSERT_EQ(r->net->GetFishEyeInfo(1), 0);
  }
  ASSERT_TRUE(host_test::PumpUntil([&] { return Record(1)->fisheye; }));
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(r->monitor);
  EXPECT_EQ(panel->FisheyeMode(), 1);
  EXPECT_EQ(panel->Fisheye().FisheyeParamText(), "0.500000|0.500000|0.100000|0.500000|90.000000");
  const auto kept = panel->Fisheye().FillFisheyeInfo();
  // The first two bytes are one 16-bit value, low byte first, which makes the 1.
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
  // With the device's lens off at the start, finding it on later can come from the export alone.
  // The files are replaced before the connection is made.
  sim_.SetConfigFiles(devsim::DefaultConfigFiles(off));
  Connect(1, true);
  CConnectionRecord* r = Record(1);
  // The post takes the record over, along with the function that releases it, so the test does not
  // delete it.
  auto* record = new FisheyeExportRecord{};
  const float values[5] = {50, 50, 20, 100, 90};
  (*record)[0] = 1, (*record)[2] = 1;
  // The five floats start at byte 4, in the device's percent units. memcpy avoids writing them
  // through a byte pointer cast to float, which alignment and aliasing rules forbid.
  std::memcpy(record->data() + 4, values, sizeof values);
  ASSERT_TRUE(PostMessageWithPayload(ctrl_->WindowHandle(), CVORNMonitorCtrl::kMsgExportFisheye,
                                           WPARAM(r->monitor), LPARAM(record), ReleaseFisheyeExportRecord));
  ASSERT_TRUE(host_test::PumpUntil([&] { return DeviceSavedFisheye(); })) << GeneralConfig();
  {
    CMyLock lock(ctrl_->ControlLock());
    ASSERT_EQ(r->net->GetFishEyeInfo(1), 0);
  }
  ASSERT_TRUE(host_test::PumpUntil([&] { return Record(1)->fisheye; }));
  EXPECT_EQ(Manager().Panel(r->monitor)->Fisheye().FisheyeParamText(),
            "0.500000|0.500000|0.100000|0.500000|90.000000");
}

TEST_F(FisheyeSettingsTest, TheSettingItemOpensTheDialogWithThePanelsValuesAndLivePreviews) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  Connect(1, true);
  const int monitor = Record(1)->monitor;
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(monitor);
  EXPECT_EQ(OpenFromMenu(prompter, monitor), nullptr);  // no fisheye view: no Fisheye menu
  ASSERT_EQ(Setting(1, u"1|0.5|0.5|0.1|0.5|90"), S_OK);
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= 2; }));

  // Dewarp off greys Setting; Dewarp again turns it back on.
  std::vector<plat::MenuItemView> fisheye = Choose(prompter, monitor, 32909);
  ASSERT_EQ(fisheye.size(), 2u);
  // The returned items still show Dewarp checked, as the menu was drawn before the pick switched
  // it off.
  EXPECT_TRUE(fisheye[0].checked);
  EXPECT_FALSE(panel->Fisheye().Dewarp());
  fisheye = Choose(prompter, monitor, 32910);
  ASSERT_EQ(fisheye.size(), 2u);
  EXPECT_FALSE(fisheye[0].checked);
  EXPECT_TRUE(fisheye[1].grayed);
  EXPECT_EQ(Manager().FisheyeDialog(), nullptr);
  // With Dewarp off the view goes on drawing, so its frame count must still grow.
  const uint64_t plain = panel->Fisheye().FramesDrawn();
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->Fisheye().FramesDrawn() > plain + 1; }));
  Choose(prompter, monitor, 32909);
  EXPECT_TRUE(panel->Fisheye().Dewarp());

  CglConfig_Mng* dialog = OpenFromMenu(prompter, monitor);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(IsWindowVisible(dialog->m_hWnd));
  EXPECT_EQ(dialog->PanelIndex(), monitor);
  EXPECT_EQ(dialog->Loaded(), 1);
  // The fields show percent again: 0.1 * 200 = 20 and 0.5 * 200 = 100 for the radii.
  for (auto [id, text] : {std::pair{CglConfig_Mng::kCentreX, "50"}, {CglConfig_Mng::kCentreY, "50"},
                          {CglConfig_Mng::kInner, "20"}, {CglConfig_Mng::kOuter, "100"}, {CglConfig_Mng::kAngle, "90"}})
    EXPECT_EQ(dialog->GetDlgItemText(id), text) << id;
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kTitle).back(), '_');  // unit name, "_", camera name

  // Both previews draw the panel's pictures: the lens circle with its red
  // outline, and the dewarped view.
  ASSERT_TRUE(dialog->PreviewsReady());
  ASSERT_TRUE(host_test::PumpUntil([&] {
    return dialog->Preview(CglConfig_Mng::kPreviewA)->FramesShown() >= 3 &&
           dialog->Preview(CglConfig_Mng::kPreviewB)->FramesShown() >= 3;
  }));
  int w = 0, h = 0;
  const auto a = Shown(dialog->GetDlgItem(CglConfig_Mng::kPreviewA)->m_hWnd, &w, &h);
  const auto b = Shown(dialog->GetDlgItem(CglConfig_Mng::kPreviewB)->m_hWnd, &w, &h);
  // w and h hold the size of the second preview and serve for both counts below.
  ASSERT_GT(w * h, 1000);
  const auto red = [](uint32_t p) { return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) < 60 && (p & 0xFF) < 60; };
  const auto lit = [](uint32_t p) { return (p & 0xFFFFFF) != 0 && p != 0xFFFFFF; };
  EXPECT_GT(CountPixels(a, red), 50);
  EXPECT_EQ(CountPixels(b, red), 0);
  EXPECT_GT(CountPixels(a, lit), w * h / 4);
  EXPECT_GT(CountPixels(b, lit), w * h / 4);

  // A second open keeps the dialog and its previews; the host's off hides it.
  EXPECT_EQ(OpenFromMenu(prompter, monitor), dialog);
  EXPECT_EQ(Setting(1, u"0|0.5|0.5|0.1|0.5|90"), S_OK);
  EXPECT_FALSE(IsWindowVisible(dialog->m_hWnd));
}

TEST_F(FisheyeSettingsTest, TypedValuesAreCleanedClampedAndAppliedOnOk) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  Connect(1, true);
  const int monitor = Record(1)->monitor;
  ASSERT_EQ(Setting(1, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  CglConfig_Mng* dialog = OpenFromMenu(prompter, monitor);
  ASSERT_NE(dialog, nullptr);
  // Stray characters and a second point drop out, then the number is held to its range: 0.5.5
  // reads as 0.55 and shows as 0.6, 150 stops at 100.0. The angle is a whole number, cut and not
  // rounded, so 7.9 gives 7.
  struct Case {
    int id;
    const char* typed;
    const char* shown;
  } cases[] = {
      {CglConfig_Mng::kCentreX, "0.5.5", "0.6"}, {CglConfig_Mng::kCentreX, "abc", "0.0"},
      {CglConfig_Mng::kCentreX, "150", "100.0"}, {CglConfig_Mng::kCentreY, "0", "0.0"},
      {CglConfig_Mng::kCentreY, "07", "7.0"},    {CglConfig_Mng::kCentreY, ".", "0.0"},
      {CglConfig_Mng::kCentreY, "-5", "0.0"},    {CglConfig_Mng::kAngle, "7.9", "7"},
      {CglConfig_Mng::kAngle, "400", "360"},     {CglConfig_Mng::kInner, "12a.34", "12.3"},
  };
  for (const Case& c : cases) {
    // The text is put right on the change itself, before the focus leaves the field.
    SendMessage(dialog->GetDlgItem(c.id)->m_hWnd, WM_SETTEXT, 0, LPARAM(c.typed));
    EXPECT_EQ(dialog->GetDlgItemText(c.id), c.shown) << c.typed;
  }
  // A device's angle far outside the field's range shows as its end.
  dialog->ApplySetting({"1", "0.5", "0.5", "0.1", "0.5", "1e20"}, 1);
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kAngle), "360");
  // The value has to be limited before it becomes an integer, because converting a float that does
  // not fit is undefined.
  dialog->ApplySetting({"1", "0.5", "0.5", "0.1", "0.5", "-1e20"}, 1);
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kAngle), "0");
  // An inner radius not below the outer one goes back when the field is left.
  Enter(dialog, CglConfig_Mng::kInner, "20");
  // 120 is not below the outer 100, so the field returns to 20; in the same way an outer 10 under
  // the inner 20 returns to 100.
  Enter(dialog, CglConfig_Mng::kInner, "120");
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kInner), "20");
  Enter(dialog, CglConfig_Mng::kOuter, "10");
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kOuter), "100");

  Enter(dialog, CglConfig_Mng::kCentreX, "40");
  Enter(dialog, CglConfig_Mng::kCentreY, "60");
  Enter(dialog, CglConfig_Mng::kOuter, "90");
  Enter(dialog, CglConfig_Mng::kAngle, "45");
  const float* p = dialog->Parameters();
  EXPECT_FLOAT_EQ(p[0], 0.4f);
  EXPECT_FLOAT_EQ(p[1], 0.6f);
  // The inner radius was left at 20, and 20 / 200 = 0.1; the outer one gives 90 / 200 = 0.45.
  EXPECT_FLOAT_EQ(p[2], 0.1f);
  EXPECT_FLOAT_EQ(p[3], 0.45f);
  EXPECT_FLOAT_EQ(p[4], 45.0f);

  // Enter and Escape never close it; OK hands the values to the panel.
  for (int key : {VK_RETURN, VK_ESCAPE}) {
    SetFocus(dialog->GetDlgItem(CglConfig_Mng::kAngle)->m_hWnd);
    SendMessage(GetFocus(), WM_KEYDOWN, WPARAM(key), 0);
    EXPECT_TRUE(IsWindowVisible(dialog->m_hWnd)) << key;
  }
  vorn::viewer::CVORNViewerPanel* panel = Manager().Panel(monitor);
  // The preview must have drawn something before OK, or the rest asked of it further down would
  // prove nothing.
  ASSERT_TRUE(host_test::PumpUntil([&] { return dialog->Preview(CglConfig_Mng::kPreviewB)->FramesShown() >= 2; }));
  dialog->Item<plat::ButtonControl>(IDOK)->Click();
  plat::PumpUntilIdle();
  EXPECT_FALSE(IsWindowVisible(dialog->m_hWnd));
  EXPECT_EQ(panel->Fisheye().FisheyeParamText(), "0.400000|0.600000|0.100000|0.450000|45.000000");
  EXPECT_EQ(panel->FisheyeMode(), 1);
  // Hidden, its previews rest while the panel goes on drawing.
  const uint64_t previewed = dialog->Preview(CglConfig_Mng::kPreviewB)->FramesShown();
  const uint64_t drawn = panel->Fisheye().FramesDrawn();
  ASSERT_TRUE(host_test::PumpUntil([&] { return panel->Fisheye().FramesDrawn() > drawn + 5; }));
  EXPECT_LE(dialog->Preview(CglConfig_Mng::kPreviewB)->FramesShown(), previewed + 1);  // one may be on its way

  // An imported list: short or not numbers changes nothing; a good one
  // fills the fields and says whether the device's lens is on.
  for (const char* bad : {"1|0.2|0.3", "1|0.2|x|0.1|0.2|5", "1|0.2|0.3|0.1|0.2|nan"}) {
    Manager().ApplyFisheyeSetting(bad, 0);
    // 40.0 is the form a typed value takes, so an untouched field still has its decimal; loaded
    // values show as 25.
    EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kCentreX), "40.0") << bad;
    EXPECT_EQ(dialog->Loaded(), 1) << bad;
  }
  // The leading 0 says that the device's lens is off, which Loaded reports; 0.050 * 200 = 10 and
  // 0.400 * 200 = 80.
  Manager().ApplyFisheyeSetting("0|0.250|0.750|0.050|0.400|30.000", 0);
  for (auto [id, text] : {std::pair{CglConfig_Mng::kCentreX, "25"}, {CglConfig_Mng::kCentreY, "75"},
                          {CglConfig_Mng::kInner, "10"}, {CglConfig_Mng::kOuter, "80"}, {CglConfig_Mng::kAngle, "30"}})
    EXPECT_EQ(dialog->GetDlgItemText(id), text) << id;
  EXPECT_EQ(dialog->Loaded(), 0);
}

// An export the control's full queue refuses is freed once, by the queue.
TEST_F(FisheyeSettingsTest, AnExportAFullQueueRefusesIsFreedOnce) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  Connect(1, true);
  ASSERT_EQ(Setting(1, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  CglConfig_Mng* dialog = OpenFromMenu(prompter, Record(1)->monitor);
  ASSERT_NE(dialog, nullptr);
  int filled = 0;
  while (PostMessage(ctrl_->WindowHandle(), WM_NULL, 0, 0)) ++filled;
  // Empty messages were posted until the queue refused one, which leaves no place for the export.
  ASSERT_GT(filled, 0);
  prompter.Push(IDYES);
  dialog->Item<plat::ButtonControl>(CglConfig_Mng::kExport)->Click();
  // This pump drains the fillers; an export that had got in would be delivered here and could show
  // on the device.
  plat::PumpUntilIdle();
  EXPECT_FALSE(DeviceSavedFisheye()) << "nothing reached the device";
}

TEST_F(FisheyeSettingsTest, TheDialogsExportReachesTheDeviceAndItsImportComesBack) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  devsim::SimConfig off = SimConfigWithAdmin();
  off.channels = 2;
  sim_.SetConfigFiles(devsim::DefaultConfigFiles(off));
  Connect(1, true);
  const int monitor = Record(1)->monitor;
  ASSERT_EQ(Setting(1, u"1|0.5|0.5|0.1|0.5|0"), S_OK);
  CglConfig_Mng* dialog = OpenFromMenu(prompter, monitor);
  ASSERT_NE(dialog, nullptr);
  Enter(dialog, CglConfig_Mng::kAngle, "90");

  // No leaves the device alone; Yes sends the record.
  prompter.Push(IDNO);
  dialog->Item<plat::ButtonControl>(CglConfig_Mng::kExport)->Click();
  prompter.Push(IDYES);
  dialog->Item<plat::ButtonControl>(CglConfig_Mng::kExport)->Click();
  ASSERT_EQ(prompter.Requests().size(), 2u);
  EXPECT_EQ(prompter.Requests()[1].text, "Do you want to export fisheye setting?");
  EXPECT_EQ(prompter.Requests()[1].type, UINT(MB_YESNO | MB_TOPMOST));
  const auto record = dialog->ExportRecord();
  EXPECT_EQ(std::vector<uint8_t>(record.begin(), record.begin() + 4), (std::vector<uint8_t>{1, 0, 1, 0}));
  float values[5];
  std::memcpy(values, record.data() + 4, sizeof values);
  // The record returns to percent: the fractions 0.1 and 0.5 are sent as 20 and 100.
  EXPECT_EQ(std::vector<float>(values, values + 5), (std::vector<float>{50, 50, 20, 100, 90}));
  ASSERT_TRUE(host_test::PumpUntil([&] { return DeviceSavedFisheye(); })) << GeneralConfig();

  // Other values in the fields; the import brings the device's back.
  Enter(dialog, CglConfig_Mng::kCentreX, "30");
  Enter(dialog, CglConfig_Mng::kAngle, "10");
  prompter.Push(IDYES);
  dialog->Item<plat::ButtonControl>(CglConfig_Mng::kImport)->Click();
  EXPECT_EQ(prompter.Requests().back().text, "Do you want to import fisheye setting?");
  // The angle field held 10, so 90 can only have come from the device; the other fields are filled
  // by the same import.
  ASSERT_TRUE(host_test::PumpUntil([&] { return dialog->GetDlgItemText(CglConfig_Mng::kAngle) == "90"; }));
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kCentreX), "50");
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kCentreY), "50");
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kInner), "20");
  EXPECT_EQ(dialog->GetDlgItemText(CglConfig_Mng::kOuter), "100");
  EXPECT_EQ(dialog->Loaded(), 1);  // the device's lens is on
  EXPECT_FLOAT_EQ(dialog->Parameters()[4], 90.0f);
  // The import went to the dialog, not to the panel.
  EXPECT_EQ(Manager().Panel(monitor)->Fisheye().FisheyeParamText(), "0.500000|0.500000|0.100000|0.500000|0.000000");
}

TEST_F(FisheyeSettingsTest, PanelsInNewPlacesKeepTheirConnectionsFisheyeViewAndTheDialogFollows) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  // Picking the panel before each connection puts key 1 on panel 2 and key 2 on panel 3, leaving
  // gaps for FillOrder to close.
  ASSERT_EQ(ctrl_->put_CurSelectedMon(2), S_OK);
  Connect(1, true);
  ASSERT_EQ(ctrl_->put_CurSelectedMon(3), S_OK);
  Connect(2, true);
  ASSERT_EQ(Record(1)->monitor, 2);
  ASSERT_EQ(Setting(1, u"1|0.5|0.5|0.1|0.5|90"), S_OK);
  ASSERT_TRUE(host_test::PumpUntil([&] { return Manager().Panel(2)->Fisheye().FramesDrawn() >= 2; }));
  CglConfig_Mng* dialog = OpenFromMenu(prompter, 2);
  ASSERT_NE(dialog, nullptr);

  ASSERT_EQ(host_test::Call(ctrl_.Get(), u"FillOrder", {}), S_OK);
  ASSERT_EQ(Record(1)->monitor, 0);
  ASSERT_EQ(Record(2)->monitor, 1);
  // Panels belong to places, not to connections, so the pointers are taken again after the move.
  vorn::viewer::CVORNViewerPanel* fisheye = Manager().Panel(0);
  vorn::viewer::CVORNViewerPanel* plain = Manager().Panel(1);
  EXPECT_EQ(fisheye->FisheyeMode(), 1);
  EXPECT_EQ(plain->FisheyeMode(), 0);
  EXPECT_EQ(dialog->PanelIndex(), 0);
  // The connection's pictures keep coming to its view and to the dialog.
  const uint64_t drawn = fisheye->Fisheye().FramesDrawn();
  const uint64_t previewed = dialog->Preview(CglConfig_Mng::kPreviewB)->FramesShown();
  ASSERT_TRUE(host_test::PumpUntil([&] {
    return fisheye->Fisheye().FramesDrawn() > drawn + 2 &&
           dialog->Preview(CglConfig_Mng::kPreviewB)->FramesShown() > previewed + 2;
  }));
  // Connection 2 has taken over panel 1 and must not have inherited a fisheye view.
  EXPECT_EQ(plain->IsFisheyeActive(), 0);
  EXPECT_EQ(fisheye->Fisheye().FisheyeParamText(), "0.500000|0.500000|0.100000|0.500000|90.000000");
  EXPECT_EQ(ctrl_->CountFisheyeConnections(), 1);
}

}  // namespace
