// The panel's dialogs in real windows over a panel playing from the
// simulator: opened from the right-click menu, driven with the mouse.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <thread>
#include <vector>

#include "imports/vornnet/wire.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/presenter.h"
#include "tests/viewer/integration/grid_harness.h"
#include "viewer/dialogs.h"
#include "viewer/ptz_dialogs.h"
#include "viewer/remote_control.h"
#include "viewer/sensor_panel.h"
#include "viewer/user_login.h"
#include "viewer/widgets.h"

namespace vorn::viewer::test {
namespace {

// Tests a panel that plays a simulated channel by sending it menu commands, status messages and
// injected mouse input, then checking what comes out. Results are read from the panel's own state,
// from the window found at a screen point, from messages recorded by the host, and from a PTZ
// control that records calls instead of moving a camera. The fixture brings the panel to the
// playing state with a PTZ camera before it hands over that control. Dialogs and menus are
// answered by a scripted prompter, so a test queues its answers before it issues the command that
// opens them. The last test builds its own harness for each case, because the device kind and
// model are part of the simulator's configuration.
struct RecordingPtzControl final : CPtzControlLink {
  void Move(int, int, int) override {}
  // Each record holds the action first and the speed second, so zooms[0][1] is the speed of the
  // first zoom call.
  void Zoom(int action, int speed) override { zooms.push_back({action, speed}); }
  void Focus(int action, int speed) override { focuses.push_back({action, speed}); }
  std::vector<std::array<int, 2>> zooms, focuses;
  void Stop() override {}
  void Close() override {}
  void AreaZoom(int, int, int, int) override {}
  void Refresh() override {}
  void MiddleButton() override {}
  std::string ModelText() override { return model; }
  // Succeeds every time with whatever the test last stored in readings, which is three zeros until
  // then.
  bool SensorReadings(double (&out)[3]) override {
    std::copy(readings, readings + 3, out);
    return true;
  }
  void RequestSensorStatus() override { ++statusRequests; }
  std::string model;
  double readings[3] = {};
  int statusRequests = 0;
  std::string CameraName() override { return ""; }
  int PresetCount() override { return 3; }
  // Accepts any number, even one above PresetCount, and builds the name from it: 2 gives "P2".
  int PresetInfo(int number, std::string* name) override {
    *name = "P" + std::to_string(number);
    return 0;
  }
  void GotoPreset(int number) override { gotos.push_back(number); }
  void PtzCommand(int command, int a, int b, int c) override { commands.push_back({command, a, b, c}); }
  // The camera setup test relies on this 0, which lets the dialog show when status 5 arrives.
  int DisplayFlag() override { return 0; }
  void SetupLogin(const std::string& password, const std::string& userId, const std::string& address, int port,
                  int) override {
    logins.push_back(password + "|" + userId + "|" + address + "|" + std::to_string(port));
  }
  std::vector<std::string> logins;
  std::vector<std::array<int, 4>> commands;
  std::vector<int> gotos;
};

struct PanelDialogs : ::testing::Test {
  void SetUp() override {
    devsim::SimConfig config = SimConfig(1, 176, 144, 10);
    config.ptz[1] = {};  // channel 1 has a PTZ camera
    ASSERT_TRUE(h.Start(config, 1, 1, 410, 310));
    ASSERT_TRUE(h.Play(1, 0, 1));
    panel = h.manager.Panel(0);
    // Playing, and a picture has said that the channel has a PTZ camera.
    ASSERT_TRUE(h.PumpUntil([&] { return panel->GetState() == 6 && panel->PtzAvailable() != 0; }));
    panel->SetPtzControl(&ptz);
    // Taken once, while no dialog covers the point, so later commands still reach the panel's
    // window when a keypad or strip lies over the picture.
    panelWindow = WindowFromPoint(POINT{100, 100});
    ASSERT_NE(panelWindow, nullptr);
  }
  // The panel holds a plain pointer to a fixture member. ptz is declared last and so destroyed
  // first, before the harness and its panel, which is why the pointer is taken back here.
  void TearDown() override { panel->SetPtzControl(nullptr); }
  // A command to the panel's window, as its menu or the control sends it.
  void Choose(UINT command) {
    // Posting only queues the command. The pump that follows dispatches it, so callers can check
    // its effect as soon as this returns.
    PostMessage(panelWindow, WM_COMMAND, command, 0);
    h.Pump(100);
  }
  void Click(POINT screen, plat::MouseButton button = plat::MouseButton::Left) {
    plat::InjectMouse({plat::MouseAction::Down, button, screen});
    plat::InjectMouse({plat::MouseAction::Up, button, screen});
    h.Pump(100);
  }
  // Gives the point in screen coordinates, which is what the mouse injection takes.
  static POINT Centre(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Probes the point (379, 279), then climbs the parents, because the topmost window there may be
  // one of the keypad's own controls. Returns null when no keypad is found on the way up, which
  // the tests use to check that it has gone.
  CDlgCameraSetupPanel* Keypad() {
    HWND w = WindowFromPoint(POINT{409 - 30, 309 - 30});
    for (; w; w = GetParent(w))
      if (auto* k = dynamic_cast<CDlgCameraSetupPanel*>(GetWindowObject(w))) return k;
    return nullptr;
  }

  // The order of these members matters. Destruction runs backwards, so the harness and its panel
  // go while the prompter is still installed, and the prompter outlives the scope that points to
  // it.
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped{&prompter};
  GridHarness h{true};
  CVORNViewerPanel* panel = nullptr;
  HWND panelWindow = nullptr;
  RecordingPtzControl ptz;
};

// One HTTP answer on 127.0.0.1; keeps the request it read.
struct OneShotHttp {
  // The address is zeroed, so it asks for port 0 and the system picks a free one, which
  // getsockname then reads back. Listening starts before the worker thread does, so a client can
  // connect as soon as the constructor returns.
  OneShotHttp() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
    listen(fd, 1);
    worker = std::thread([this] {
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) return;
      char buf[4096];
      // Keeps what a single read returns, up to 4096 bytes.
      const ssize_t got = recv(c, buf, sizeof buf, 0);
      if (got > 0) request.assign(buf, size_t(got));
      const char answer[] = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nok";
      // The size less one leaves out the string's terminating null.
      send(c, answer, sizeof answer - 1, 0);
      close(c);
    });
  }
  ~OneShotHttp() {
    // If no client ever came, the worker is still blocked in accept. On Linux the shutdown makes
    // that call fail, the worker returns, and the join below can finish.
    shutdown(fd, SHUT_RDWR);
    close(fd);
    // A test may already have joined the worker to read the request, and joining a second time
    // would throw.
    if (worker.joinable()) worker.join();
  }
  int fd = -1;
  int port = 0;
  // Written by the worker thread, so it may be read only after worker has been joined.
  std::string request;
  std::thread worker;
};

TEST_F(PanelDialogs, KeypadFromTheMenuDrivesThePtzControlAndItsPtzKeyClosesIt) {
  // The command toggles: it opens the keypad when there is none and closes an open one, as the end
  // of this test shows.
  Choose(32873);
  ASSERT_TRUE(panel->CameraSetupPanelOpen());
  CDlgCameraSetupPanel* k = Keypad();
  ASSERT_NE(k, nullptr) << "the keypad sits at the panel's bottom right corner";
  RECT kr{};
  GetWindowRect(k->m_hWnd, &kr);
  // In this 410 by 310 layout the keypad's right edge is expected at 389 and its bottom at 290, so
  // the point probed by Keypad(), (379, 279), falls inside it.
  EXPECT_EQ(kr.right, 410 - 20 - 1);
  EXPECT_EQ(kr.bottom, 310 - 20);

  Click(Centre(k->Item<plat::ButtonControl>(CDlgCameraSetupPanel::kHome)->m_hWnd));
  Click(Centre(k->Item<plat::ButtonControl>(CDlgCameraSetupPanel::kMenu)->m_hWnd));
  // Guards the two index accesses below.
  ASSERT_GE(ptz.commands.size(), 2u);
  EXPECT_EQ(ptz.commands[0], (std::array<int, 4>{13, 0, 0, 0}));
  EXPECT_EQ(ptz.commands[1], (std::array<int, 4>{1, 0, 0, 0}));

  // The keypad object is deleted as a result of this click, so k must not be used after it.
  Click(Centre(k->Item<plat::ButtonControl>(CDlgCameraSetupPanel::kClose)->m_hWnd));
  EXPECT_FALSE(panel->CameraSetupPanelOpen()) << "the panel deletes the keypad it closed";
  EXPECT_EQ(Keypad(), nullptr);
  Choose(32873);
  EXPECT_TRUE(panel->CameraSetupPanelOpen()) << "the next command makes a new keypad";
  Choose(32873);
  EXPECT_FALSE(panel->CameraSetupPanelOpen());
}

TEST_F(PanelDialogs, GotoPresetDialogSendsTheChosenPresetAndStaysOpen) {
  // Queued before the command because the dialog is answered while the command is being handled.
  // The two selections send presets 2 and 1 in that order without closing the dialog, and the
  // cancel ends it.
  prompter.PushDialogAnswer({plat::DialogStep::Select(CDlgGotoPreset::kList, 2),
                             plat::DialogStep::Select(CDlgGotoPreset::kList, 1), plat::DialogStep::Click(IDCANCEL)});
  Choose(32863);
  EXPECT_EQ(ptz.gotos, (std::vector<int>{2, 1}));
  const auto records = prompter.DialogRecords();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().templateId, CDlgGotoPreset::kTemplate);
}

TEST_F(PanelDialogs, PtzModeShowsTheStripsBesideThePictureAndTheirDragsZoomAndFocus) {
  Choose(32779);
  ASSERT_TRUE(panel->PtzStripsShown());
  // The recording control reports no status by itself, so the test plays that part. SendMessage
  // returns only after the window has handled it, so the mode can be checked without pumping.
  SendMessage(panelWindow, msg::kPtzStatus, 4, 0);  // the control reports PTZ mode
  ASSERT_TRUE(panel->PtzMode());
  // Twenty pixels in from the picture's edge lands on the strip, not on the picture. The same
  // offset from the right edge finds the other strip.
  HWND left = WindowFromPoint(POINT{panel->Rect().x + 20, panel->Rect().y + 60});
  ASSERT_NE(dynamic_cast<CDlgFZ*>(GetWindowObject(left)), nullptr) << "the zoom strip sits at the picture's left";
  HWND right = WindowFromPoint(POINT{panel->Rect().x + panel->Rect().width - 20, panel->Rect().y + 60});
  auto* focus = dynamic_cast<CDlgFZ*>(GetWindowObject(right));
  ASSERT_NE(focus, nullptr) << "the focus strip sits at the picture's right";
  EXPECT_EQ(focus->kind, 3);
  {
    // The playing picture keeps drawing; the strip stays on top of it.
    h.Pump(300);
    RECT fr{};
    GetWindowRect(right, &fr);
    std::shared_ptr<plat::Surface> fb = plat::GetFramebuffer(h.host);
    ASSERT_TRUE(fb);
    // The lock covers the pixel reads and ends with this block, so it is released before the mouse
    // input below makes the windows draw again.
    std::unique_lock<std::mutex> pixels = fb->Lock();
    EXPECT_EQ(plat::ColorFromPixel(fb->Pixel(fr.left + 2, fr.top + 20)), 0xE3E3D9u) << "the strip's ground";
    EXPECT_EQ(plat::ColorFromPixel(fb->Pixel(fr.left + 6, fr.top + 20)), 0xE6E6E1u) << "the strip's channel";
  }

  RECT r{};
  GetWindowRect(left, &r);
  // The height of the press sets the speed, so two pixels below the top edge should give nearly
  // the highest one.
  const POINT top{(r.left + r.right) / 2, r.top + 2};
  plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Left, top});
  h.Pump(50);
  plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Left, top});
  h.Pump(50);
  ASSERT_EQ(ptz.zooms.size(), 2u) << "a press and a release";
  // Action 0 comes with the press and action 2 with the release that ends the zoom.
  EXPECT_EQ(ptz.zooms[0][0], 0);
  EXPECT_EQ(ptz.zooms[1][0], 2);
  EXPECT_GE(ptz.zooms[0][1], 120) << "the top of the strip zooms at nearly full speed";
  // Both strips are the same class, so this shows that the left one drives zoom alone.
  EXPECT_TRUE(ptz.focuses.empty());

  Choose(32779);  // PTZ mode ends and the strips hide
  EXPECT_FALSE(panel->PtzStripsShown());
}

TEST_F(PanelDialogs, CameraSetupKeysOfAnIpDeviceGoOverHttpWithTheConnectionsLogin) {
  OneShotHttp server;
  CVORNViewerPanel::DeviceFacts facts;
  // Set before the dialog opens. With this kind, the test expects the keys to go out as HTTP
  // requests.
  facts.deviceKind = 101;
  panel->SetDeviceFacts(facts);
  // The login keeps the port in a signed 16-bit field. A port such as 50000 is stored as -15536,
  // and reading the same bits as unsigned gives 50000 again, which the connection needs to reach
  // the server.
  panel->SetLoginFacts({"127.0.0.1", int16_t(server.port), "user", "pass", "127.0.0.1"});
  Choose(32872);
  ASSERT_TRUE(panel->CameraSetupOpen());
  SendMessage(panelWindow, msg::kPtzStatus, 5, 0);  // the control's display flag 0 shows it
  HWND u = nullptr;
  // Searches the bottom right part of the panel in steps of two pixels for a window with the text
  // "U" whose parent is the camera setup dialog. Checking the parent keeps out other windows with
  // the same text. Both loops stop once u is set.
  for (int y = 150; y < 310 && !u; y += 2)
    for (int x = 250; x < 410 && !u; x += 2) {
      HWND w = WindowFromPoint(POINT{x, y});
      if (w && GetWindowTextString(w) == "U" && GetParent(w) &&
          dynamic_cast<CDlgCameraSetup*>(GetWindowObject(GetParent(w))))
        u = w;
    }
  ASSERT_NE(u, nullptr) << "the camera setup dialog shows at the panel's bottom right";
  Click(Centre(u));
  // Waits until the server has read the request and answered. Without the join, reading request
  // here would race with the worker.
  server.worker.join();
  // rfind from position 0 returns 0 only when the text starts with the given string, so this is a
  // prefix check.
  EXPECT_EQ(server.request.rfind("GET /isp/appispky.cgi?btUp=%E2%96%B2 ", 0), 0u) << server.request;
  // Basic authentication carries the user name and password joined by a colon in Base64, which
  // ties this header to the login facts set above.
  EXPECT_NE(server.request.find("Authorization: Basic dXNlcjpwYXNz\r\n"), std::string::npos);
  Choose(32872);
  EXPECT_FALSE(panel->CameraSetupOpen());
}

TEST_F(PanelDialogs, PtzSetupLoginAsksThePasswordFirst) {
  panel->SetLoginFacts({"10.1.2.3", 9000, "admin", "Secret", "10.1.2.3"});
  // The first attempt differs from the stored password only in the case of one letter, so the
  // comparison must be case-sensitive. It needs a cancel after OK to end the prompt, while the
  // correct password needs OK alone.
  prompter.PushDialogAnswer({plat::DialogStep::SetText(CUserLogin::kPasswordEdit, "secret"),
                             plat::DialogStep::Click(IDOK), plat::DialogStep::Click(IDCANCEL)});
  panel->OpenPtzSetup(0);
  EXPECT_TRUE(ptz.logins.empty()) << "a wrong password logs nothing in";
  prompter.PushDialogAnswer(
      {plat::DialogStep::SetText(CUserLogin::kPasswordEdit, "Secret"), plat::DialogStep::Click(IDOK)});
  panel->OpenPtzSetup(0);
  // Comparing the whole list also shows that the correct password logged in exactly once.
  EXPECT_EQ(ptz.logins, (std::vector<std::string>{"Secret|admin|10.1.2.3|9000"}));
  const auto records = prompter.DialogRecords();
  ASSERT_FALSE(records.empty());
  // Only login prompts are really checked for their caption. For other dialogs the expression
  // yields "PTZ" and matches itself.
  for (const auto& r : records) EXPECT_EQ(r.templateId == CUserLogin::kTemplate ? r.caption : "PTZ", "PTZ");
  // "ecret" is common to both spellings typed above, so neither password may appear in a recorded
  // control text.
  for (const auto& r : records)
    for (const auto& [id, text] : r.controls) EXPECT_EQ(text.find("ecret"), std::string::npos) << id;
}

TEST_F(PanelDialogs, WebPageCommandHandsTheDevicesAddressToTheOpener) {
  std::vector<std::string> opened;
  // The opener captures a local vector by reference, so the previous one has to be put back before
  // this test returns.
  UrlOpener previous = SetUrlOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  Choose(33103);  // the connection's own address and port, from its login
  // The first and last fields differ on purpose: the expected URL uses "cam.local", the last one,
  // with port 81.
  panel->SetLoginFacts({"127.0.0.1", 81, "admin", "pw", "cam.local"});
  Choose(33103);
  // An address with a space opens nothing, so three commands leave only two URLs.
  panel->SetLoginFacts({"127.0.0.1", 81, "admin", "pw", "cam local"});
  Choose(33103);
  SetUrlOpener(previous);
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1:" + std::to_string(h.sim.Port()), "http://cam.local:81"}));
}

TEST_F(PanelDialogs, RemoteControlCommandActsOnlyOnTheRemoteChannel) {
  const size_t before = prompter.DialogRecords().size();
  Choose(33270);  // channel 1: no notice, nothing sent
  EXPECT_EQ(prompter.DialogRecords().size(), before);
}

TEST_F(PanelDialogs, CaptionButtonsShowTheirTipsUnderTheMouse) {
  const std::vector<std::string> tips = CaptionButtonTips();
  // The buttons show by the device's model class; this one shows them all.
  for (int i = 0; i < CVORNViewerPanel::kButtons; ++i) panel->SetButtonVisible(i, true);
  // The button rectangles are read after this layout, which takes the newly shown buttons into
  // account.
  panel->LayoutButtons();
  int shown = 0;
  for (int i = 0; i < CVORNViewerPanel::kButtons; ++i) {
    const auto& b = panel->GetButton(i);
    if (!b.exists || !b.visible) continue;
    // Counted so that the test cannot pass by skipping every button.
    ++shown;
    // A button's rectangle is relative to the panel, so the panel's origin is added to get a
    // screen point.
    const POINT at{panel->Rect().x + b.rect.x + b.rect.width / 2, panel->Rect().y + b.rect.y + b.rect.height / 2};
    plat::InjectMouse({plat::MouseAction::Move, plat::MouseButton::None, at});
    // Pumps longer than a click does, to give the tip time to appear.
    h.Pump(700);
    EXPECT_EQ(panel->ShowingTip(), tips[size_t(i)]) << "button " << i;
  }
  ASSERT_GT(shown, 0) << "a playing panel shows its caption buttons";
  plat::InjectMouse({plat::MouseAction::Move, plat::MouseButton::None, POINT{100, 150}});
  h.Pump(100);
  EXPECT_EQ(panel->ShowingTip(), "");
}

TEST_F(PanelDialogs, SensorPanelShowsTheReadingsAndItsOutputsGoToPresets) {
  // Set before the status messages, so the model is there whenever the panel asks for it.
  ptz.model = "ORVA-K360";
  SendMessage(panelWindow, msg::kPtzStatus, 4, 0);
  SendMessage(panelWindow, msg::kPtzStatus, 5, 0);
  ASSERT_TRUE(panel->SensorPanelShown());
  EXPECT_EQ(ptz.statusRequests, 1);
  const PanelRect r = panel->Rect();
  // Starts five pixels above the bottom edge and climbs the parents, since the hit window may be a
  // control inside the sensor panel.
  HWND w = WindowFromPoint(POINT{r.x + r.width / 2, r.y + r.height - 5});
  CDlgTavrel* sensors = nullptr;
  for (; w && !sensors; w = GetParent(w)) sensors = dynamic_cast<CDlgTavrel*>(GetWindowObject(w));
  ASSERT_NE(sensors, nullptr) << "the sensor panel sits on the panel's bottom edge";
  EXPECT_EQ(sensors->outputCount, 9);

  // Each output has one bit, counted from the lowest: 0x0004 is bit 2, which becomes
  // outputStates[2].
  ptz.readings[0] = 0x0004;  // output 3 on
  // One double carries two 16-bit values. The low half, 231, is in tenths and shows as 23.1, and
  // the high half, 250, shows unchanged in the fourth field. A double holds integers of this size
  // exactly.
  ptz.readings[1] = double((250 << 16) | 231);
  ptz.readings[2] = double((5 << 16) | 600);
  SendMessage(panelWindow, msg::kPtzStatus, 8, 0);
  EXPECT_EQ(sensors->GetDlgItemText(CDlgTavrel::kTemperature), "23.1\xE2\x84\x83");
  EXPECT_EQ(sensors->GetDlgItemText(CDlgTavrel::kFourth), "250");
  EXPECT_EQ(sensors->outputStates[2], 1);

  // The second button belongs to bit 1, which is clear in 0x0004, so its output is off and the
  // click goes to preset 2.
  Click(Centre(sensors->GetDlgItem(CDlgTavrel::kFirstButton + 1)->m_hWnd));
  EXPECT_EQ(ptz.gotos, (std::vector<int>{2})) << "an output that is off goes to its preset";
}

// Listening opens the volume pop-up: beside the caption bar from the button,
// at the mouse from the menu; what the user changes in it reaches the
// control window as the listen messages.
TEST_F(PanelDialogs, ListeningOpensTheVolumePopupWhoseChangesReachTheControl) {
  // The command toggles, so the panel is first brought to the muted state. The next toggle then
  // surely starts listening.
  if (!panel->Muted()) Choose(2002);
  ASSERT_TRUE(panel->Muted());
  h.host.panelMessages.clear();
  Choose(2002);
  ASSERT_FALSE(panel->Muted());
  CVolumePopup* popup = panel->VolumePopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->Visible());
  RECT pr{};
  GetWindowRect(popup->Window(), &pr);
  const PanelRect r = panel->Rect();
  // The pop-up's right edge lines up with the panel's, and its top lies 15 pixels below the
  // panel's top.
  EXPECT_EQ(pr.left, r.x + r.width - CVolumePopup::kWidth);
  EXPECT_EQ(pr.top, r.y + 15);
  EXPECT_EQ(pr.right - pr.left, CVolumePopup::kWidth);
  EXPECT_EQ(pr.bottom - pr.top, CVolumePopup::kHeight);
  ASSERT_FALSE(h.host.Seen(msg::kListen).empty());
  // The message carries 1 when listening starts and 0 when it stops.
  EXPECT_EQ(h.host.Seen(msg::kListen).back().second, 1);
  EXPECT_EQ(panel->Volume(), 127);

  auto* volume = dynamic_cast<CVolume*>(GetWindowObject(popup->Window()));
  ASSERT_NE(volume, nullptr);
  // The trackbar runs opposite to the volume: the loudest value sits at the lowest position, and
  // the bottom means 0.
  EXPECT_EQ(volume->Item<plat::TrackbarControl>(CVolume::kSliderId)->Pos(), 1) << "volume 127 at the top";
  h.host.panelMessages.clear();
  Click(Centre(volume->Item<plat::ButtonControl>(CVolume::kMuteId)->m_hWnd));
  EXPECT_FALSE(popup->Visible()) << "a change hides the pop-up";
  EXPECT_TRUE(panel->Muted());
  ASSERT_EQ(h.host.Seen(msg::kListen).size(), 1u);
  EXPECT_EQ(h.host.Seen(msg::kListen)[0].second, 0);

  // From the menu the pop-up opens at the mouse.
  const POINT at{120, 140};
  // The mouse is placed first because the menu command takes the pop-up's position from it.
  plat::InjectMouse({plat::MouseAction::Move, plat::MouseButton::None, at});
  h.Pump(50);
  Choose(32856);
  ASSERT_FALSE(panel->Muted());
  ASSERT_TRUE(popup->Visible());
  GetWindowRect(popup->Window(), &pr);
  // With the mouse at (120, 140) the pop-up's corner is expected at (90, 100), so it opens under
  // the pointer.
  EXPECT_EQ(pr.left, at.x - 30);
  EXPECT_EQ(pr.top, at.y - 40);
  // The box was ticked when it muted the panel, so reopening has to bring it back in line with the
  // listening state.
  EXPECT_EQ(volume->Item<plat::ButtonControl>(CVolume::kMuteId)->Check(), BST_UNCHECKED);
  // The slider's thumb dragged to the bottom: volume 0.
  h.host.panelMessages.clear();
  HWND slider = volume->Item<plat::TrackbarControl>(CVolume::kSliderId)->m_hWnd;
  RECT sr{};
  GetWindowRect(slider, &sr);
  const int cx = (sr.left + sr.right) / 2;
  // Presses near the top, where the thumb sits at position 1, and then drags 20 pixels past the
  // bottom. The slider has to keep following the mouse outside its window and stop at its end.
  plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Left, POINT{cx, sr.top + 3}});
  h.Pump(20);
  plat::InjectMouse({plat::MouseAction::Move, plat::MouseButton::Left, POINT{cx, sr.bottom + 20}});
  h.Pump(20);
  plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Left, POINT{cx, sr.bottom + 20}});
  h.Pump(100);
  EXPECT_EQ(panel->Volume(), 0);
  // The whole drag may produce just one volume message, although it consists of a press, a move
  // and a release.
  ASSERT_EQ(h.host.Seen(msg::kListenVolume).size(), 1u);
  EXPECT_EQ(h.host.Seen(msg::kListenVolume)[0].second, 0);
  EXPECT_TRUE(h.host.Seen(msg::kListen).empty()) << "the mute state did not change";

  // A move over the picture hides a shown pop-up.
  Choose(2002);
  // The panel was still listening, so the first command muted it and this one starts listening
  // again, which shows the pop-up.
  Choose(2002);
  ASSERT_TRUE(popup->Visible());
  plat::InjectMouse({plat::MouseAction::Move, plat::MouseButton::None, POINT{60, 250}});
  h.Pump(50);
  EXPECT_FALSE(popup->Visible());

  // Listen while listening stops the panel's own listening: the button's
  // blink, which the control started with the audio, ends.
  panel->StartPanelTimer(true);
  // Makes sure the blink is really running, since the later check that it stopped would otherwise
  // prove nothing.
  ASSERT_TRUE(panel->TimerRunning(CPanelCaptionButtons::kTimerListenBlink));
  Choose(2002);
  EXPECT_TRUE(panel->Muted());
  EXPECT_FALSE(panel->TimerRunning(CPanelCaptionButtons::kTimerListenBlink));
  EXPECT_EQ(panel->GetButton(2).image, ButtonImage::Muted) << "the button's refresh after its command";
}

// The stream sub-menu lists the streams the device reported for the channel.
TEST_F(PanelDialogs, StreamMenuListsTheDevicesStreams) {
  // The menu waits for an answer when it opens, so the cancel is queued before the right click.
  prompter.PushMenuCancel();
  plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Right, POINT{150, 150}});
  plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Right, POINT{150, 150}});
  h.Pump(100);
  const auto shown = prompter.MenuRequests();
  ASSERT_FALSE(shown.empty());
  std::vector<std::string> streams;
  for (const auto& item : shown.back().items)
    if (item.text == "Stream")
      for (const auto& s : item.sub) streams.push_back(s.text);
  // Both of the simulator's streams at its rate and quality; the first at
  // the picture's size (176x144), the second at CIF.
  ASSERT_EQ(streams.size(), 3u) << "Auto and the two streams";
  // Only the start and the end of the first entry are checked, which leaves the way its picture
  // size is written open.
  EXPECT_EQ(streams[1].rfind("1.H264,", 0), 0u) << streams[1];
  EXPECT_NE(streams[1].find(",10fps,Q5"), std::string::npos) << streams[1];
  EXPECT_EQ(streams[2], "2.H264,CIF,10fps,Q5");
}

TEST_F(PanelDialogs, MicrophoneCommandTalksWhenTheDeviceHasAMicrophone) {
  // A precondition: without a microphone the command below could not show that talking starts.
  ASSERT_TRUE(panel->GetDeviceFacts().microphoneAvailable) << "the simulator's channel 1 has a microphone";
  h.host.panelMessages.clear();
  Choose(33104);
  EXPECT_TRUE(panel->Talking());
  // A different command id from the one that started talking, yet it acts on the same state and
  // ends it.
  Choose(2003);
  EXPECT_FALSE(panel->Talking());
  const auto seen = h.host.Seen(msg::kMicrophone);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].second, 1);
  EXPECT_EQ(seen[1].second, 0);
}

// The login's device kind and model code decide where video-type commands
// go: a kind-3 recorder of a listed model gets them over the network.
TEST(PanelVideoType, CommandsReachAKind3RecorderOfAListedModel) {
  // The second and third rows each change one value of the accepted first row, the model or the
  // kind, which shows that both have to match.
  struct Case {
    uint32_t kind, model;
    bool toDevice;
  } const cases[] = {{3, 0x4001, true}, {3, 0x8001, false}, {1, 0x4001, false}};
  for (const Case& c : cases) {
    plat::ScriptedPrompter prompter;
    plat::ScopedPrompter scoped{&prompter};
    // A new harness for each case, because the panel learns these values from the login. It is
    // declared after the prompter so that it is destroyed first.
    GridHarness h{true};
    devsim::SimConfig config = SimConfig(1, 176, 144, 10);
    config.deviceType = c.kind;
    config.modelCode = c.model;
    ASSERT_TRUE(h.Start(config, 1, 1, 410, 310));
    ASSERT_TRUE(h.Play(1, 0, 1));
    CVORNViewerPanel* panel = h.manager.Panel(0);
    ASSERT_TRUE(h.PumpUntil([&] { return panel->GetState() == 6; }));
    // Confirms that the model code came through the login before anything is concluded from the
    // routing.
    EXPECT_EQ(panel->GetDeviceFacts().modelCode, c.model);
    HWND w = WindowFromPoint(POINT{100, 100});
    PostMessage(w, WM_COMMAND, 32853, 0);  // CIF
    PostMessage(w, WM_COMMAND, 32851, 0);  // TINY leaves the resolution
    h.Pump(300);
    std::vector<std::array<int32_t, 7>> sent;
    for (const devsim::Recorded& r : h.sim.Requests()) {
      // A request: u16 code, u16 0, then the camera command's fields.
      if (r.type != vornnet::wire::kRequest || r.bytes.size() < vornnet::wire::kEnvelopeSize + 32) continue;
      // After the envelope come 4 bytes of request header, a 2-byte command, a 2-byte value and
      // six 4-byte values. That makes 32 bytes, the minimum length checked above.
      const uint8_t* q = r.bytes.data() + vornnet::wire::kEnvelopeSize;
      if ((q[0] | q[1] << 8) != vornnet::wire::kReqCamera) continue;
      const uint8_t* b = q + 4;
      if ((b[0] | b[1] << 8) != vornnet::wire::kCamVideoType) continue;
      std::array<int32_t, 7> v{int32_t(b[2] | b[3] << 8)};
      // Assembles little-endian 32-bit values. The last round reads b[24] to b[27], which ends
      // exactly at byte 32 after the envelope.
      for (int i = 0; i < 6; ++i)
        v[size_t(i + 1)] = int32_t(b[4 + 4 * i] | b[5 + 4 * i] << 8 | b[6 + 4 * i] << 16 |
                                   uint32_t(b[7 + 4 * i]) << 24);
      sent.push_back(v);
    }
    const auto resolutionChanges = h.host.Seen(msg::kResolutionChanged);
    if (c.toDevice) {
      // The same message is expected twice: the first command sets the third value to 2 for CIF,
      // and TINY still sends a command but keeps that value.
      const std::array<int32_t, 7> cif{1, 0, 2, 0, 0, 0, 0};
      EXPECT_EQ(sent, (std::vector<std::array<int32_t, 7>>{cif, cif})) << std::hex << c.model;
      EXPECT_TRUE(resolutionChanges.empty());
    } else {
      EXPECT_TRUE(sent.empty()) << std::hex << c.model;
      // When the device gets nothing, each command instead reaches the host as a resolution
      // change, with 3 for CIF and then 1 for TINY.
      ASSERT_EQ(resolutionChanges.size(), 2u);
      EXPECT_EQ(resolutionChanges[0].second, 3);
      EXPECT_EQ(resolutionChanges[1].second, 1);
    }
  }
}

}  // namespace
}  // namespace vorn::viewer::test
