// The control window's handlers for remote mouse control, bookmarks and the
// panels' other notices, with the control in a host's window and a
// simulator connection: what reaches the device, the host and the user.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "imports/vornnet/wire.h"
#include "platform/base/byte_io.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"
#include "tests/control/window/hosted_control.h"
#include "viewer/dialogs.h"
#include "viewer/remote_control.h"
#include "viewer/user_login.h"
#include "viewer/viewer_windows.h"

namespace {

namespace wire = vornnet::wire;

constexpr RECT kHost{0, 0, 420, 320};
constexpr RECT kPlace{10, 10, 410, 310};
constexpr int kKey = 1;
constexpr UINT kMsgLowResource = 0x400 + 44, kMsgRecordingFileMade = 0x400 + 234, kMsgSetAuxSetup = 0x400 + 235,
               kMsgInstantPlayer = 0x400 + 240, kMsgRequestBookmarks = 0x400 + 241, kMsgAddBookmark = 0x400 + 242,
               kMsgRemoteMouse = 0x400 + 248, kMsgPanelList = 0x400 + 250, kMsgRemoteToggle = 0x400 + 251,
               kMsgOpenPtzControl = 0x400 + 252, kMsgHddFull = 0x400 + 704;
constexpr UINT kBookmarkCommand = 32879;

// Boxes and dialogs as the user meets them, in order, with the thread that
// asked; a hook may act while a box is up (a second message, for one).
class RecordingPrompter final : public plat::Prompter {
 public:
  struct Seen {
    std::string what;  // "box: TEXT | CAPTION" or "dialog: TEMPLATE"
    UINT type = 0;
    std::thread::id thread;
  };
  int AnswerMessageBox(const plat::MessageBoxRequest& r) override {
    std::function<void()> hook;
    {
      std::lock_guard<std::mutex> l(m_);
      seen_.push_back({"box: " + r.text + " | " + r.caption, r.type, std::this_thread::get_id()});
      hook = std::move(boxHook_);
      boxHook_ = nullptr;
    }
    if (hook) hook();
    return IDOK;
  }
  std::optional<std::vector<plat::DialogStep>> AnswerDialog(const plat::DialogRequest& r) override {
    std::lock_guard<std::mutex> l(m_);
    seen_.push_back({"dialog: " + std::to_string(r.templateId), 0, std::this_thread::get_id()});
    if (dialogs_.empty()) return std::nullopt;
    auto steps = std::move(dialogs_.front());
    dialogs_.pop_front();
    return steps;
  }
  void RecordDialog(const plat::DialogRecord& record) override {
    std::lock_guard<std::mutex> l(m_);
    records_.push_back(record);
  }
  void PushDialog(std::vector<plat::DialogStep> steps) {
    std::lock_guard<std::mutex> l(m_);
    dialogs_.push_back(std::move(steps));
  }
  void OnNextBox(std::function<void()> hook) {
    std::lock_guard<std::mutex> l(m_);
    boxHook_ = std::move(hook);
  }
  std::vector<Seen> SeenList() {
    std::lock_guard<std::mutex> l(m_);
    return seen_;
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (const Seen& s : SeenList()) out.push_back(s.what);
    return out;
  }
  std::vector<plat::DialogRecord> Records() {
    std::lock_guard<std::mutex> l(m_);
    return records_;
  }
  void Clear() {
    std::lock_guard<std::mutex> l(m_);
    seen_.clear();
    records_.clear();
  }

 private:
  std::mutex m_;
  std::vector<Seen> seen_;
  std::deque<std::vector<plat::DialogStep>> dialogs_;
  std::vector<plat::DialogRecord> records_;
  std::function<void()> boxHook_;
};

// The mouse events the simulator received: (code, x, y).
std::vector<std::array<int32_t, 3>> MouseEvents(devsim::DeviceSimulator& sim) {
  std::vector<std::array<int32_t, 3>> out;
  for (const auto& b : host_test::Sent(sim, wire::kReqMouse))
    if (b.size() >= 28)
      out.push_back({int32_t(plat::ReadLE32(b.data() + 16)), int32_t(plat::ReadLE32(b.data() + 20)),
                     int32_t(plat::ReadLE32(b.data() + 24))});
  return out;
}

class RemoteBookmarksTest : public hosted_control::Fixture {
 public:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    // The remote-control notice was answered "do not show again" before.
    setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
    ASSERT_TRUE(vorn::viewer::WriteRemoteNoticeSetting(1));
    config_ = SimConfigWithAdmin();
  }
  void Start() { ASSERT_NO_FATAL_FAILURE(StartHosted(config_, kHost, kPlace)); }
  // The host's key-less connection, logged in and playing channel 1.
  void ConnectAndPlaySingle() {
    ASSERT_EQ(host_test::Call(ctrl_.Get(), u"Connect",
                              {plat::com::Variant(u"127.0.0.1"), plat::com::Variant(int32_t(sim_.Port())),
                               plat::com::Variant(u"admin"), plat::com::Variant(u"pw")}),
              S_OK);
    ASSERT_TRUE(Pump([&] { return host_test::State(ctrl_.Get(), -1) == kStateLoggedIn; }));
    ASSERT_EQ(host_test::Play(ctrl_.Get(), -1, 1, 5, 10), S_OK);
  }
  void TearDown() override {
    StopHosted();
    unsetenv("XDG_CONFIG_HOME");
    Fixture::TearDown();
  }

  bool Pump(const std::function<bool()>& done, int ms = 8000) { return host_test::PumpUntil(done, ms); }
  // The connection plays `channel` in panel 0 and a picture has arrived.
  void ConnectAndPlay(int channel) {
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), kKey, sim_.Port()), S_OK);
    ASSERT_TRUE(Pump([&] { return host_test::State(ctrl_.Get(), kKey) == kStateLoggedIn; }));
    ASSERT_EQ(host_test::Play(ctrl_.Get(), kKey, channel, 5, 10), S_OK);
    ASSERT_TRUE(Pump([&] { return LastFrameSeconds() != 0 && Panel().GetState() >= 6; }));
  }
  HWND Window() const { return ctrl_->WindowHandle(); }
  vorn::viewer::CVORNViewerPanel& Panel() const { return *Manager().Panel(0); }
  uint32_t LastFrameSeconds() const {
    FrameHandOff f;
    Manager().Panel(0)->CopyLastFrame(&f);
    if (!f.data) return 0;
    VornFree(f.data);
    return f.header.seconds;
  }
  // The cursor's display counter (shown while >= 0), left as it was.
  static int CursorCount() {
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    return count;
  }
  CConnectionRecord* Record() { return ctrl_->Connections().FindByKey(kKey); }
  static void Mouse(plat::MouseAction action, POINT screen) { hosted_control::Mouse(action, screen); }
  // The centre of panel 0's picture, in screen coordinates.
  POINT PictureCentre() const {
    const vorn::viewer::PanelRect panel = Panel().Rect(), picture = Panel().PictureRect();
    return {kPlace.left + panel.x + picture.x + picture.width / 2,
            kPlace.top + panel.y + picture.y + picture.height / 2};
  }
  // The host's events of both routes named `name`, as argument texts.
  std::vector<std::string> Fired(const std::string& name, DISPID dispid) {
    std::vector<std::string> out;
    auto text = [](const std::vector<plat::com::Variant>& args) {
      std::string s;
      for (const auto& a : args) {
        int32_t v = 0;
        a.ToI4(&v);
        s += (s.empty() ? "" : ",") + std::to_string(v);
      }
      return s;
    };
    for (const auto& c : direct_->Calls())
      if (c.name == name) out.push_back("direct " + text(c.args));
    for (const auto& c : dispatch_->Calls())
      if (c.dispid == dispid)
        out.push_back("dispatch " + text(std::vector<plat::com::Variant>(c.args.rbegin(), c.args.rend())));
    return out;
  }

  devsim::SimConfig config_;
  RecordingPrompter prompter_;
  plat::ScopedPrompter scope_{&prompter_};
};

// --- Remote mouse control ---

TEST(RemoteControlScaling, PositionsMapOntoTheDeviceScreen) {
  struct Row {
    RECT reference;
    int x, y;
    bool sent;
    int deviceX, deviceY;
  };
  const Row rows[] = {
      {{0, 0, 640, 360}, 320, 180, true, 960, 540},    // the centre
      {{100, 50, 740, 410}, 100, 50, true, 0, 0},      // the picture's corner
      {{0, 0, 640, 360}, 640, 360, true, 1920, 1080},  // the far corner
      {{100, 50, 740, 410}, 90, 40, true, -30, -30},   // left of the picture: negative, refused by the library
      {{0, 0, 0, 360}, 10, 10, false, 0, 0},           // no width: nothing to send
      {{0, 0, 640, 0}, 10, 10, false, 0, 0},           // no height
  };
  for (const Row& r : rows) {
    int x = 0, y = 0;
    EXPECT_EQ(CVORNMonitorCtrl::ScaleToDeviceScreen(r.reference, r.x, r.y, &x, &y), r.sent) << r.x << "," << r.y;
    if (!r.sent) continue;
    EXPECT_EQ(x, r.deviceX);
    EXPECT_EQ(y, r.deviceY);
  }
}

// The panel's menu item on the remote channel starts remote control; the
// device answers status 1; a click on the picture reaches it scaled; the
// item again ends it. Every box, timer and cursor change happens on this
// thread and every message goes back to the library.
TEST_F(RemoteBookmarksTest, RemoteControlOfTheRemoteChannelEndToEnd) {
  Start();
  ConnectAndPlay(devsim::kRemoteScreenChannel);
  ASSERT_EQ(Panel().Channel(), 254);
  ASSERT_EQ(ctrl_->put_Buffering(kKey, 1), S_OK);
  ASSERT_TRUE(Record()->buffering);

  Panel().ToggleRemoteControl();
  EXPECT_TRUE(ctrl_->HasRemoteControlObject());
  ASSERT_TRUE(Pump([&] { return ctrl_->RemoteControlActive(); }));
  EXPECT_EQ(ctrl_->RemoteControlledPanel(), 0);
  EXPECT_TRUE(Panel().RemoteControlActive());
  EXPECT_FALSE(Record()->buffering) << "the device's screen follows the mouse unbuffered";
  EXPECT_EQ(sim_.LoggedIn(), 2);

  const vorn::viewer::PanelRect picture = Panel().PictureRect();
  ASSERT_GT(picture.width, 0);
  Mouse(plat::MouseAction::Down, PictureCentre());
  Mouse(plat::MouseAction::Up, PictureCentre());
  ASSERT_TRUE(Pump([&] { return MouseEvents(sim_).size() >= 2; }));
  const auto events = MouseEvents(sim_);
  const int x = picture.width / 2 * 1920 / picture.width, y = picture.height / 2 * 1080 / picture.height;
  EXPECT_EQ(events[0], (std::array<int32_t, 3>{1, x, y}));
  EXPECT_EQ(events[1], (std::array<int32_t, 3>{2, x, y}));
  // The centre, give or take one panel pixel's worth of the device screen.
  EXPECT_NEAR(x, 960, 1920 / picture.width + 1);
  EXPECT_NEAR(y, 540, 1080 / picture.height + 1);
  EXPECT_EQ(CursorShape(GetWindowCursor(WindowFromPoint(PictureCentre()))), IDC_CROSS);
  // Timer 101: the device's screen draws the pointer, ours hides over the
  // control (the last mouse input was there).
  EXPECT_EQ(CursorCount(), 0);
  ASSERT_TRUE(Pump([&] { return CursorCount() == -1; }, 3000));

  // The right click without Ctrl goes to the device too; the menu item to end
  // it is reached here as the menu would.
  Panel().ToggleRemoteControl();
  EXPECT_FALSE(ctrl_->HasRemoteControlObject());
  EXPECT_FALSE(ctrl_->RemoteControlActive());
  EXPECT_EQ(ctrl_->RemoteControlledPanel(), -1);
  EXPECT_FALSE(Panel().RemoteControlActive());
  EXPECT_FALSE(KillTimer(Window(), ctrltimer::RemoteControl)) << "timer 101 stopped";
  EXPECT_EQ(CursorCount(), 0) << "the cursor shows again";
  EXPECT_TRUE(Record()->buffering) << "the panel's buffering comes back";
  ASSERT_TRUE(Pump([&] { return sim_.LoggedIn() == 1; }));

  // Clicks after the end reach nobody.
  const size_t before = MouseEvents(sim_).size();
  Mouse(plat::MouseAction::Down, PictureCentre());
  Mouse(plat::MouseAction::Up, PictureCentre());
  plat::PumpUntilIdle();
  EXPECT_EQ(MouseEvents(sim_).size(), before);
  for (const auto& s : prompter_.SeenList()) EXPECT_EQ(s.thread, std::this_thread::get_id());

  ctrl_.As<IOleObject>()->Close(OLECLOSE_NOSAVE);
  ctrl_.Reset();
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
}

// Through a recorder hub the device answers 4099, which starts remote control
// as status 1 does; its status 2 ends it.
TEST_F(RemoteBookmarksTest, SiteStatusStartsAndStatusTwoEnds) {
  config_.remoteStatus = 4099;
  Start();
  ConnectAndPlay(devsim::kRemoteScreenChannel);
  SendMessage(Window(), kMsgRemoteToggle, 0, 1);
  ASSERT_TRUE(Pump([&] { return ctrl_->RemoteControlActive(); }));
  EXPECT_TRUE(Panel().RemoteControlActive());
  // A position outside the picture is no screen position: the library
  // refuses it and nothing is sent.
  SendMessage(Window(), kMsgRemoteMouse, 1, LPARAM(vorn::viewer::PackPoint(-50, -50)));
  plat::PumpUntilIdle();
  EXPECT_TRUE(MouseEvents(sim_).empty());

  sim_.SendToAll(wire::kReply, [] {
    std::vector<uint8_t> b;
    wire::AppendU32(b, REMOTE_STATUS_ENDED);
    wire::AppendU32(b, 0);
    return b;
  }());
  ASSERT_TRUE(Pump([&] { return !ctrl_->HasRemoteControlObject(); }));
  EXPECT_FALSE(ctrl_->RemoteControlActive());
  EXPECT_FALSE(Panel().RemoteControlActive());
  EXPECT_TRUE(prompter_.SeenList().empty()) << "an ordinary end shows nothing";
}

// The host closing the remote channel's connection ends remote control.
TEST_F(RemoteBookmarksTest, DisconnectingTheControlledConnectionEndsRemoteControl) {
  Start();
  ConnectAndPlay(devsim::kRemoteScreenChannel);
  Panel().ToggleRemoteControl();
  ASSERT_TRUE(Pump([&] { return ctrl_->RemoteControlActive(); }));
  ASSERT_EQ(host_test::Call(ctrl_.Get(), u"DisconnectEx", {plat::com::Variant(int32_t(kKey))}), S_OK);
  ASSERT_TRUE(Pump([&] { return !ctrl_->HasRemoteControlObject(); }));
  EXPECT_FALSE(ctrl_->RemoteControlActive());
  EXPECT_FALSE(Panel().RemoteControlActive());
  ASSERT_TRUE(Pump([&] { return sim_.LoggedIn() == 0; }));
}

// A user the device does not let control its screen: message 110, and no
// remote-control object is left.
TEST_F(RemoteBookmarksTest, RefusedRemoteControlShowsMessage110) {
  config_.users[0].remoteControl = false;
  Start();
  ConnectAndPlay(devsim::kRemoteScreenChannel);
  Panel().ToggleRemoteControl();
  ASSERT_TRUE(Pump([&] { return !prompter_.SeenList().empty(); }));
  EXPECT_FALSE(ctrl_->HasRemoteControlObject());
  EXPECT_FALSE(ctrl_->RemoteControlActive());
  EXPECT_FALSE(Panel().RemoteControlActive());
  const auto seen = prompter_.SeenList();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].what, "box: You don't have a permission to remotely control the DVR. | ");
  EXPECT_EQ(seen[0].thread, std::this_thread::get_id()) << "the library thread only queues";
}

// With AdminActivityLogin the panel's prompt asks first: Cancel starts
// nothing, the connection's password starts remote control.
TEST_F(RemoteBookmarksTest, AdminActivityLoginAsksThePasswordFirst) {
  Start();
  ConnectAndPlay(devsim::kRemoteScreenChannel);
  ASSERT_EQ(ctrl_->put_AdminActivityLogin(1), S_OK);
  using vorn::viewer::CUserLogin;
  prompter_.PushDialog({plat::DialogStep::Click(IDCANCEL)});
  Panel().ToggleRemoteControl();
  EXPECT_FALSE(ctrl_->HasRemoteControlObject());
  prompter_.PushDialog({plat::DialogStep::Type(CUserLogin::kPasswordEdit, "pw"), plat::DialogStep::Click(IDOK)});
  Panel().ToggleRemoteControl();
  EXPECT_TRUE(ctrl_->HasRemoteControlObject());
  ASSERT_TRUE(Pump([&] { return ctrl_->RemoteControlActive(); }));
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"dialog: 320", "dialog: 320"}));
}

// The host closing the connection while the prompt is up leaves nothing to
// control: the confirmed password starts nothing.
TEST_F(RemoteBookmarksTest, AConnectionClosedDuringThePromptIsNotControlled) {
  Start();
  ConnectAndPlay(devsim::kRemoteScreenChannel);
  ASSERT_EQ(ctrl_->put_AdminActivityLogin(1), S_OK);
  using vorn::viewer::CUserLogin;
  prompter_.PushDialog({plat::DialogStep::Call([&](HWND) {
                          EXPECT_EQ(host_test::Call(ctrl_.Get(), u"DisconnectEx", {plat::com::Variant(int32_t(kKey))}),
                                    S_OK);
                        }),
                        plat::DialogStep::Type(CUserLogin::kPasswordEdit, "pw"), plat::DialogStep::Click(IDOK)});
  Panel().ToggleRemoteControl();
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"dialog: 320"}));
  EXPECT_FALSE(ctrl_->HasRemoteControlObject());
  plat::PumpUntilIdle();
  EXPECT_FALSE(ctrl_->RemoteControlActive());
  EXPECT_FALSE(Panel().RemoteControlActive());
}

// --- Bookmarks ---

// The panel's Bookmark command asks the device; its list opens the dialog at
// the panel's last frame time; "Add / Overwrite" stores the entry on the
// device, whose next list holds it.
TEST_F(RemoteBookmarksTest, BookmarkCommandOpensTheDialogAndAddReachesTheDevice) {
  Start();
  ConnectAndPlay(1);
  using vorn::viewer::CDlgAddBookmark;
  uint32_t shownTime = 0, frameTime = 0;
  uint8_t shownChannel = 0;
  prompter_.PushDialog({plat::DialogStep::Call([&](HWND dialog) {
                          frameTime = LastFrameSeconds();
                          auto* d = dynamic_cast<CDlgAddBookmark*>(GetWindowObject(dialog));
                          ASSERT_NE(d, nullptr);
                          const bookmarkInfo e = d->BuildEntry();
                          shownTime = plat::ReadLE32(e.bytes);
                          shownChannel = e.bytes[4];
                        }),
                        plat::DialogStep::Type(CDlgAddBookmark::kMemo, "abc"),
                        plat::DialogStep::Click(CDlgAddBookmark::kAdd)});
  Panel().OnCommand(kBookmarkCommand);
  ASSERT_TRUE(Pump([&] { return !host_test::Sent(sim_, wire::kReqAddBookmark).empty(); }));
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"dialog: 291"}));
  EXPECT_EQ(shownChannel, 1);
  EXPECT_LE(shownTime, frameTime);
  EXPECT_GE(shownTime + 5, frameTime) << "the dialog opens at the panel's last frame";
  const auto added = host_test::Sent(sim_, wire::kReqAddBookmark);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0][16 + 4], 1);  // channel
  EXPECT_EQ(added[0][16 + 5], 1);  // number 1, the first free
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(added[0].data() + 16 + 6)), "abc");

  // The device lists it: number 1 shows its memo.
  prompter_.Clear();
  prompter_.PushDialog({plat::DialogStep::Select(CDlgAddBookmark::kNumber, 0)});
  SendMessage(Window(), kMsgRequestBookmarks, 0, 0);
  ASSERT_TRUE(Pump([&] { return prompter_.Records().size() >= 2; }));
  const plat::DialogRecord last = prompter_.Records().back();
  std::string memo;
  for (const auto& [id, text] : last.controls)
    if (id == CDlgAddBookmark::kMemo) memo = text;
  EXPECT_EQ(memo, "abc");
}

// Twenty bookmarks fill the device: the next list shows message 61713
// before the dialog. Entries added for a key without a connection go
// nowhere (and are freed).
TEST_F(RemoteBookmarksTest, AFullListWarnsBeforeTheDialog) {
  Start();
  ConnectAndPlay(1);
  for (int n = 1; n <= 20; ++n) {
    auto* entry = new bookmarkInfo;
    entry->bytes[4] = 1;
    entry->bytes[5] = uint8_t(n);
    SendMessage(Window(), kMsgAddBookmark, reinterpret_cast<WPARAM>(entry), kKey);
  }
  SendMessage(Window(), kMsgAddBookmark, reinterpret_cast<WPARAM>(new bookmarkInfo), 77);
  ASSERT_TRUE(Pump([&] { return host_test::Sent(sim_, wire::kReqAddBookmark).size() == 20; }));
  SendMessage(Window(), kMsgRequestBookmarks, 0, 0);
  ASSERT_TRUE(Pump([&] { return prompter_.SeenList().size() >= 2; }));
  EXPECT_EQ(prompter_.Texts(),
            (std::vector<std::string>{"box: Bookmark is full. \nYou can only overwrite. | Vantorium Monitor",
                                      "dialog: 291"}));
  EXPECT_EQ(prompter_.SeenList()[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
}

// --- The other handlers ---

// "HDD is full" and "resource low" show once at a time: a second message
// while the box is up shows nothing; after OK the next shows again.
TEST_F(RemoteBookmarksTest, WarningsShowOnceAtATime) {
  Start();
  for (UINT message : {kMsgHddFull, kMsgLowResource}) {
    prompter_.Clear();
    prompter_.OnNextBox([&] { SendMessage(Window(), message, 0, 0); });
    SendMessage(Window(), message, 0, 0);
    EXPECT_EQ(prompter_.SeenList().size(), 1u);
    SendMessage(Window(), message, 0, 0);
    EXPECT_EQ(prompter_.SeenList().size(), 2u);
  }
  const auto seen = prompter_.SeenList();
  EXPECT_EQ(seen[0].what,
            "box: System resource is running low. Entering System Performance Adaptive mode... | Warning");
  EXPECT_EQ(seen[0].type, UINT(MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST));
  prompter_.Clear();
  SendMessage(Window(), kMsgHddFull, 0, 0);
  EXPECT_EQ(prompter_.SeenList()[0].what, "box: HDD is full. Please secure HDD free space. | Error");
  EXPECT_EQ(prompter_.SeenList()[0].type, UINT(MB_OK | MB_ICONHAND | MB_TOPMOST));
}

// The panels' notices: a recording file of a panel without connection fires
// nothing (its block is freed all the same), instant playback fires its
// event on both routes, the auxiliary switch reaches the device.
TEST_F(RemoteBookmarksTest, PanelNoticesReachTheHostAndTheDevice) {
  Start();
  ConnectAndPlay(1);
  direct_->ClearCalls();
  dispatch_->ClearCalls();

  auto* block = new vorn::record::RecordingFileMadeBlock{vorn::record::kFileMade, "/tmp/x.avi", false};
  SendMessage(Window(), kMsgRecordingFileMade, 3, reinterpret_cast<LPARAM>(block));
  EXPECT_TRUE(direct_->Calls().empty());
  EXPECT_TRUE(dispatch_->Calls().empty());

  SendMessage(Window(), kMsgInstantPlayer, 0, 1234567);
  EXPECT_EQ(Fired("InstantPlayerMenuSelected", 0x2B),
            (std::vector<std::string>{"direct 1,1234567", "dispatch 1,1234567"}));

  const std::array<int32_t, 2> words{7, 2};
  SendMessage(Window(), kMsgSetAuxSetup, 0, reinterpret_cast<LPARAM>(&words));
  ASSERT_TRUE(Pump([&] { return !host_test::Sent(sim_, wire::kReqAuxSetup).empty(); }));
  const auto aux = host_test::Sent(sim_, wire::kReqAuxSetup)[0];
  EXPECT_EQ(plat::ReadLE32(aux.data() + 16), 7u);
  EXPECT_EQ(plat::ReadLE32(aux.data() + 20), 2u);

  // A list of panels changes nothing and is freed; the PTZ setup login asks
  // the panel's password (nothing for a negative panel number).
  SendMessage(Window(), kMsgPanelList, reinterpret_cast<WPARAM>(new std::vector<int32_t>{0, 1, 2}), 0);
  SendMessage(Window(), kMsgOpenPtzControl, WPARAM(-1), 0);
  EXPECT_TRUE(prompter_.SeenList().empty());
  SendMessage(Window(), kMsgOpenPtzControl, 0, 0);
  EXPECT_EQ(prompter_.Texts(), (std::vector<std::string>{"dialog: 320"}));
}

// The picture-line rule of the size check, and the check itself: the
// decoder's last picture wins over the size table, and the window is asked
// to change only when the size differs from its client area.
TEST(PictureSize, LineRuleTable) {
  struct Row {
    int width, height;
    uint32_t standard;
    int lines;
  };
  const Row rows[] = {
      {720, 576, 1, 486}, {704, 576, 1, 486}, {352, 288, 1, 243},    {176, 144, 1, 121},    {176, 72, 1, 60},
      {720, 480, 1, 480}, {704, 576, 0, 480}, {720, 576, 0, 480},    {352, 288, 0, 240},    {176, 144, 0, 144},
      {640, 480, 0, 480}, {800, 600, 0, 600}, {1920, 1080, 0, 1080}, {1920, 1080, 1, 1080},
  };
  for (const Row& r : rows) {
    const PictureSize s = CVORNMonitorCtrl::PictureLines({r.width, r.height}, r.standard);
    EXPECT_EQ(s.width, r.width);
    EXPECT_EQ(s.height, r.lines) << r.width << "x" << r.height << " standard " << r.standard;
  }
}

TEST_F(RemoteBookmarksTest, CheckPictureSizeTakesTheDecodersPictureAndAsksOnce) {
  Start();
  ConnectAndPlay(1);
  // Without a connection the size table gives the size of the header's
  // code (3: the full picture) in the lines of its standard.
  vornnet::FrameHeader header;
  header.resolution = 3;
  auto resizes = [&] {
    int n = 0;
    for (const auto& e : ctrl_->DeferredQueue().TakeAll()) n += e.message == ctrlmsg::ResizeMonitor;
    return n;
  };
  int32_t w = 0, h = 0;
  ctrl_->DeferredQueue().TakeAll();
  for (auto [standard, lines] : {std::pair{1u, 486}, std::pair{0u, 480}}) {
    header.standard = standard;
    ASSERT_TRUE(ctrl_->CheckPictureSize(nullptr, header, &w, &h));
    EXPECT_EQ(w, 720);
    EXPECT_EQ(h, lines) << "standard " << standard;
    EXPECT_EQ(resizes(), 1);
  }
  header.resolution = 12;  // no size
  EXPECT_FALSE(ctrl_->CheckPictureSize(nullptr, header, &w, &h));
  EXPECT_EQ(resizes(), 0);
  header.resolution = 3;

  // The connection's decoder has a 176 x 144 picture (the simulator's).
  header.standard = 0;
  ASSERT_TRUE(ctrl_->CheckPictureSize(Record(), header, &w, &h));
  EXPECT_EQ(w, 176);
  EXPECT_EQ(h, 144);
  EXPECT_EQ(resizes(), 1);
  // At that client size nothing is asked.
  ctrl_->SetObjectRects(&kPlace, nullptr);
  const RECT fitted{10, 10, 10 + 176, 10 + 144};
  ASSERT_EQ(ctrl_->SetObjectRects(&fitted, nullptr), S_OK);
  plat::PumpUntilIdle();
  ctrl_->DeferredQueue().TakeAll();
  ASSERT_TRUE(ctrl_->CheckPictureSize(Record(), header, &w, &h));
  EXPECT_EQ(resizes(), 0);
}

}  // namespace

namespace {

// A host's single connection (Connect) with Stretch 0: the window takes the
// picture's size (by the window's own line rule); with Stretch 1 it stays.
// Each case starts from a fresh control: switching Stretch off while a
// connection plays sizes the window at once, which would hide the fit.
TEST_F(RemoteBookmarksTest, StretchedWindowKeepsItsPlace) {
  Start();
  ASSERT_EQ(ctrl_->put_Stretch(1), S_OK);
  ASSERT_NO_FATAL_FAILURE(ConnectAndPlaySingle());
  ASSERT_TRUE(Pump([&] { return host_test::State(ctrl_.Get(), -1) == kStatePlaying; }));
  // Pictures are drawn, and a fit would have had its turn (one each 500 ms).
  ASSERT_TRUE(Pump([&] { return LastFrameSeconds() != 0; }));
  host_test::PumpUntil([] { return false; }, 1200);
  RECT client{};
  GetClientRect(Window(), &client);
  EXPECT_EQ(RectWidth(client), RectWidth(kPlace));
  EXPECT_EQ(RectHeight(client), RectHeight(kPlace));
}

TEST_F(RemoteBookmarksTest, UnstretchedWindowFitsTheSingleConnectionsPicture) {
  Start();
  ASSERT_EQ(ctrl_->put_Stretch(0), S_OK);
  ASSERT_NO_FATAL_FAILURE(ConnectAndPlaySingle());
  RECT client{};
  ASSERT_TRUE(Pump([&] {
    GetClientRect(Window(), &client);
    return RectWidth(client) == 176;
  }));
  EXPECT_EQ(RectHeight(client), CVORNMonitorCtrl::MonitorLines(176, 144));
  // Asked once: the window stays as it is.
  const RECT fitted = client;
  host_test::PumpUntil([] { return false; }, 1200);
  GetClientRect(Window(), &client);
  EXPECT_EQ(RectHeight(client), RectHeight(fitted));
}

}  // namespace
