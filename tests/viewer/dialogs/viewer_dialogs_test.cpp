/*
 * Plays scripted input into the viewer's dialogs and checks what they return, store and send. A
 * test queues steps or a ready answer on the prompter, then calls DoModal, which consumes them;
 * results are read from the dialog's fields, the prompter's records or the messages caught by the
 * parent window. The order matters, since an answer has to be queued before the dialog that uses
 * it opens. Bookmark tests also build raw entry lists and switch the time zone, and the last test
 * draws the dialogs into picture files.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/presenter.h"
#include "viewer/dialogs.h"
#include "viewer/ptz_dialogs.h"
#include "viewer/remote_control.h"
#include "viewer/sensor_panel.h"
#include "viewer/user_login.h"

namespace {

using namespace vorn::viewer;
using S = plat::DialogStep;

// Receives bookmarks from the add dialog. The message's WPARAM is a pointer to a heap entry that
// now belongs to this window, and the LPARAM is the key given to SetChannelInfo.
class Parent : public plat::Window {
 public:
  std::vector<std::pair<bookmarkInfo, LPARAM>> added;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == CDlgAddBookmark::kAddMessage) {
      auto* e = reinterpret_cast<bookmarkInfo*>(w);
      // The entry is copied before it is deleted, so tests can inspect it after the dialog has
      // closed.
      added.emplace_back(*e, l);
      delete e;  // the receiver takes the entry over
    }
    return DefWindowProc(m, w, l);
  }
};

class ViewerDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetScreenSize(800, 600);
    ASSERT_TRUE(host.Create(nullptr, {0, 0, 800, 600}, WS_VISIBLE));
  }
  void TearDown() override { plat::PumpUntilIdle(); }
  // Control texts of the dialog that ended last, by control id. At least one dialog must have run,
  // because back() on an empty list is undefined.
  std::map<int, std::string> LastShown() const {
    const auto r = prompter.DialogRecords().back();
    return {r.controls.begin(), r.controls.end()};
  }
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped{&prompter};
  Parent host;
};

// The name starts as "Preset" and holds at most 23 characters. Button 259 ends the dialog as a
// cancel.
TEST_F(ViewerDialogTest, AddPresetAndGotoPreset) {
  {
    prompter.PushDialogAnswer({S::Click(IDOK)});
    CDlgAddPreset d;
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.name, "Preset");
  }
  {
    prompter.PushDialogAnswer({S::Type(CDlgAddPreset::kName, std::string(24, 'a')), S::Click(IDOK)});
    CDlgAddPreset d;
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.name, std::string(23, 'a'));  // the selected "Preset" replaced, the 24th refused
  }
  {
    prompter.PushDialogAnswer({S::Click(259)});
    CDlgAddPreset d;
    EXPECT_EQ(d.DoModal(), IDCANCEL);
  }
  std::vector<int> commands;
  // The list has one leading entry that stands for no preset, then at most 254 names: counts 0, 3
  // and 300 give 1, 4 and 255 items. Selecting index 2 issues 4002 at once and leaves the dialog
  // open, while index 0 issues nothing. With no names index 2 does not exist, so no command comes.
  for (size_t count : {size_t(0), size_t(3), size_t(300)}) {
    int items = 0;
    commands.clear();
    prompter.PushDialogAnswer({S::Call([&](HWND dlg) {
                                 auto* d = dynamic_cast<CDlgGotoPreset*>(GetWindowObject(dlg));
                                 items = d->Item<plat::ComboBoxControl>(CDlgGotoPreset::kList)->Count();
                               }),
                               S::Select(CDlgGotoPreset::kList, 2), S::Select(CDlgGotoPreset::kList, 0),
                               S::Call([&](HWND dlg) { EXPECT_TRUE(IsWindow(dlg)); }), S::Click(IDOK)});
    CDlgGotoPreset d;
    for (size_t i = 0; i < count; ++i) d.presetNames.push_back("P" + std::to_string(i + 1));
    // Commands arrive during DoModal, through a reference to the local vector, so the vector has
    // to outlive the dialog run.
    d.presetCommand = [&](int c) { commands.push_back(c); };
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(items, int(std::min<size_t>(count, 254)) + 1);
    EXPECT_EQ(commands, count >= 2 ? std::vector<int>{4002} : std::vector<int>{}) << count;
  }
}

// Two limits act on the caption: a line holds at most 65 characters, and the whole text has a
// limit that depends on the layout when the options are shown.
TEST_F(ViewerDialogTest, SnapCaptionLinesAndLimits) {
  EXPECT_EQ(SnapCaptionLimit(0), 12u);
  EXPECT_EQ(SnapCaptionLimit(1), 24u);
  EXPECT_EQ(SnapCaptionLimit(2), 50u);
  EXPECT_EQ(SnapCaptionLimit(3), 105u);
  EXPECT_EQ(SnapCaptionLimit(4), 105u);
  EXPECT_EQ(SnapCaptionLimit(7), 0u);
  const std::string line65(65, 'a');
  struct Case {
    const char* name;
    std::vector<S> steps;
    // Expected text after OK. An edit that would make a line too long is refused whole: the paste
    // leaves "ab" without even its short first line, and the backspace is undone since joining 40
    // and 40 characters would give a line of 80. The caret index 42 is 40 letters plus the CR and
    // LF.
    std::string memo;
  } cases[] = {
      {"66th character refused", {S::Type(CDlgSnap::kEdit, line65 + "b")}, line65},
      {"a line feed starts a new count",
       {S::Type(CDlgSnap::kEdit, line65), S::Key(VK_RETURN), S::Type(CDlgSnap::kEdit, line65)},
       line65 + "\r\n" + line65},
      {"a pasted long line refused",
       {S::Type(CDlgSnap::kEdit, "ab"), S::Paste(CDlgSnap::kEdit, "x\n" + std::string(70, 'c'))}, "ab"},
      {"a deletion that joins two lines",
       {S::Type(CDlgSnap::kEdit, std::string(40, 'a')), S::Key(VK_RETURN), S::Type(CDlgSnap::kEdit, std::string(40, 'b')),
        S::Call([](HWND dlg) {
          // The caret at the start of the second line.
          dynamic_cast<plat::CDialog*>(GetWindowObject(dlg))->Item<plat::EditControl>(CDlgSnap::kEdit)->SetSel(42, 42);
        }),
        S::Type(CDlgSnap::kEdit, "\b")},
       std::string(40, 'a') + "\r\n" + std::string(40, 'b')},
  };
  for (auto& c : cases) {
    // The steps are copied so that the closing OK can be added without changing the table.
    auto steps = c.steps;
    steps.push_back(S::Click(IDOK));
    prompter.PushDialogAnswer(steps);
    CDlgSnap d(nullptr);
    EXPECT_EQ(d.DoModal(), kDialogOk) << c.name;
    EXPECT_EQ(d.m_memo, c.memo) << c.name;
  }
  // Options hidden, the limit stays at 335 characters.
  prompter.PushDialogAnswer({S::Call([&](HWND dlg) {
    auto* d = dynamic_cast<CDlgSnap*>(GetWindowObject(dlg));
    EXPECT_FALSE(IsWindowVisible(d->GetDlgItem(CDlgSnap::kName)->m_hWnd));
    EXPECT_EQ(d->Item<plat::EditControl>(CDlgSnap::kEdit)->Limit(), 335u);
  })});
  CDlgSnap hidden(nullptr);
  EXPECT_EQ(hidden.DoModal(), kDialogCancel);
  // Layout kind 1 allows 24 characters, so 30 typed ones end up as 24.
  prompter.PushDialogAnswer({S::Type(CDlgSnap::kEdit, std::string(30, 'z')), S::Check(CDlgSnap::kName, 1), S::Click(IDOK)});
  CDlgSnap options(nullptr);
  options.showOptions = 1;
  options.layoutKind = 1;
  EXPECT_EQ(options.DoModal(), kDialogOk);
  EXPECT_EQ(options.m_memo, std::string(24, 'z'));
  EXPECT_EQ(options.withName, 1);
  // Headless, the prompter's memo answer stands.
  prompter.PushMemoAnswer(std::string("from the script"));
  CDlgSnap headless(nullptr);
  EXPECT_EQ(headless.DoModal(), kDialogOk);
  EXPECT_EQ(headless.m_memo, "from the script");
}

// A typed path without an extension gets the default one, a closed dialog returns 0 with an empty
// path, and a path answered by the prompter keeps its own ".jpg" although the default is ".bmp".
TEST_F(ViewerDialogTest, FileDialogTypedHeadlessAndClosed) {
  prompter.PushDialogAnswer({S::Type(CMyFileDialog::kPathEdit, "/tmp/shot"), S::Click(IDOK)});
  CMyFileDialog typed(true, ".bmp", "image", OFN_OVERWRITEPROMPT, "", host);
  EXPECT_EQ(typed.DoModal(), kDialogOk);
  EXPECT_EQ(typed.GetPathName(), "/tmp/shot.bmp");
  prompter.PushDialogAnswer({S::Call([](HWND dlg) { SendMessage(dlg, WM_CLOSE, 0, 0); })});
  CMyFileDialog closed(true, ".bmp", "image", 0, "", host);
  EXPECT_EQ(closed.DoModal(), 0);
  EXPECT_EQ(closed.GetPathName(), "");
  prompter.PushFileAnswer(std::string("/tmp/a.jpg"));
  CMyFileDialog headless(true, ".bmp", "image", 0, "", host);
  EXPECT_EQ(headless.DoModal(), kDialogOk);
  EXPECT_EQ(headless.GetPathName(), "/tmp/a.jpg");
}

// Switches the process time zone for the life of the object and puts the former one back, or
// removes TZ if it was not set before. Being scoped, it also restores the zone when an ASSERT
// leaves the test early.
struct Zone {
  explicit Zone(const char* tz) {
    const char* old = getenv("TZ");
    had_ = old != nullptr;
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    // The C library keeps its own parsed zone; tzset makes it read the changed variable.
    tzset();
  }
  ~Zone() {
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
  bool had_ = false;
  std::string old_;
};

// Packs bookmark entries back to back as the dialog reads them: four bytes of time in the
// machine's byte order, the channel in byte 4, the number in byte 5 and the memo from byte 6. The
// channel is always 2 here, which later shows as "Ch2".
std::vector<uint8_t> ListWith(std::initializer_list<std::pair<uint8_t, const char*>> numbersAndMemos) {
  std::vector<uint8_t> bytes;
  for (auto [n, memo] : numbersAndMemos) {
    bookmarkInfo e;
    const uint32_t t = 1751362200;  // 2025-07-01 09:30 UTC
    std::memcpy(e.bytes, &t, 4);
    e.bytes[4] = 2;
    e.bytes[5] = n;
    std::strncpy(reinterpret_cast<char*>(e.bytes + 6), memo, 125);
    bytes.insert(bytes.end(), e.bytes, e.bytes + kBookmarkEntrySize);
  }
  return bytes;
}

// Numbers 1, 2 and 4 are taken, so the dialog offers 3. The first part adds an entry, the second
// reuses the same dialog object with a full list and cancels.
TEST_F(ViewerDialogTest, BookmarkOpensOnTheFirstFreeNumberAndSendsTheEntryWithTheKey) {
  Zone utc("UTC");
  auto bytes = ListWith({{1, "a"}, {2, "b"}, {4, "d"}});
  vornnet_bookmark_list_t list;
  list.count = 3;
  // The list holds a bare pointer into the vector, so the vector must stay alive and unchanged in
  // size while the dialog uses it.
  list.entries = bytes.data();
  CDlgAddBookmark d(host);
  d.SetBookmarkList(&list);
  d.SetBookmarkTime(1751362200);
  d.SetChannelInfo(0, 0x7A11CE55, 4);
  prompter.PushDialogAnswer({S::Type(CDlgAddBookmark::kMemo, "abc"), S::Click(CDlgAddBookmark::kAdd)});
  EXPECT_EQ(d.DoModal(), IDOK);
  auto shown = LastShown();
  EXPECT_EQ(shown[CDlgAddBookmark::kNumber], "3");
  EXPECT_EQ(shown[CDlgAddBookmark::kChannel], "Ch1");
  EXPECT_EQ(shown[CDlgAddBookmark::kDate], "2025-07-01");
  EXPECT_EQ(shown[CDlgAddBookmark::kTime], "09:30:00");
  ASSERT_EQ(host.added.size(), 1u);
  EXPECT_EQ(host.added[0].second, LPARAM(0x7A11CE55));
  const uint8_t* e = host.added[0].first.bytes;
  uint32_t t = 0;
  std::memcpy(&t, e, 4);
  EXPECT_EQ(t, 1751362200u);
  // Channel 0 was passed in, yet the entry stores 1 and the dialog shows "Ch1"; the zone test
  // below passes 3 and gets 3 back.
  EXPECT_EQ(e[4], 1);
  EXPECT_EQ(e[5], 3);
  EXPECT_STREQ(reinterpret_cast<const char*>(e + 6), "abc");

  // All twenty used: number 1, showing its entry.
  std::vector<uint8_t> full;
  for (uint8_t n = 1; n <= 20; ++n) {
    auto one = ListWith({{n, n == 1 ? "first" : "x"}});
    full.insert(full.end(), one.begin(), one.end());
  }
  // The dialog kept the pointer to this list, so changing the list in place is enough for the next
  // DoModal to see twenty entries.
  list.count = 20;
  list.entries = full.data();
  prompter.PushDialogAnswer({S::Click(CDlgAddBookmark::kCancel)});
  EXPECT_EQ(d.DoModal(), IDCANCEL);
  shown = LastShown();
  EXPECT_EQ(shown[CDlgAddBookmark::kNumber], "1");
  EXPECT_EQ(shown[CDlgAddBookmark::kMemo], "first");
  EXPECT_EQ(shown[CDlgAddBookmark::kChannel], "Ch2");
  // Cancel sends nothing, so the count is still the one from the first run.
  EXPECT_EQ(host.added.size(), 1u);
}

// The typed date and time are local. 09:30 in Berlin in July is 07:30 UTC, so the stored value is
// 7200 seconds lower: 1751355000 instead of 1751362200.
TEST_F(ViewerDialogTest, BookmarkTimeFollowsTheZoneAndTheMemoFitsItsField) {
  struct Case {
    const char* tz;
    uint32_t want;
  } cases[] = {{"UTC", 1751362200u}, {"Europe/Berlin", 1751362200u - 2 * 3600}};  // summer: UTC+2
  for (const auto& c : cases) {
    // Has to exist before the dialog runs, because the dialog turns the typed time into a
    // timestamp under the current zone.
    Zone zone(c.tz);
    CDlgAddBookmark d(host);
    d.SetBookmarkTime(0);
    d.SetChannelInfo(3, 9, 4);
    host.added.clear();
    // 40 four-byte characters: 160 bytes of UTF-8.
    std::string memo;
    for (int i = 0; i < 40; ++i) memo += "\xF0\x9F\x98\x80";
    prompter.PushDialogAnswer({S::SetText(CDlgAddBookmark::kDate, "2025-07-01"),
                               S::SetText(CDlgAddBookmark::kTime, "09:30:00"),
                               S::Type(CDlgAddBookmark::kMemo, memo + "more"), S::Click(CDlgAddBookmark::kAdd)});
    EXPECT_EQ(d.DoModal(), IDOK);
    ASSERT_EQ(host.added.size(), 1u);
    const uint8_t* e = host.added[0].first.bytes;
    uint32_t t = 0;
    std::memcpy(&t, e, 4);
    EXPECT_EQ(t, c.want) << c.tz;
    EXPECT_EQ(e[4], 3);
    const std::string stored(reinterpret_cast<const char*>(e + 6));
    // The memo is cut at a character boundary: 31 characters of four bytes make 124, and a 32nd
    // would need 128. Cutting at exactly 125 bytes would leave a broken UTF-8 sequence.
    EXPECT_EQ(stored.size(), 124u);  // 31 whole characters, within 125 bytes
    EXPECT_EQ(stored, memo.substr(0, 124));
    // Byte 131 follows the 125 memo bytes that begin at 6, and must stay zero so that the memo
    // ends as a C string.
    EXPECT_EQ(e[131], 0);
  }
}

// Every dialog opens, draws and ends under a scripted answer; the window
// framebuffer keeps a picture of each.
TEST_F(ViewerDialogTest, EveryDialogDrawsIntoTheFramebuffer) {
  const std::string dir = std::string(getenv("VORN_TEST_TMP") ? getenv("VORN_TEST_TMP") : "/tmp") + "/dialogs";
  std::filesystem::create_directories(dir);
  plat::Window panel;
  ASSERT_TRUE(panel.Create(host, {0, 0, 640, 480}, WS_CHILD | WS_VISIBLE));
  // The step runs later, inside DoModal, when the argument of this call may be gone; hence name is
  // captured by value. Pumping first lets pending paint messages finish before the picture is
  // taken.
  auto shoot = [&](const std::string& name) {
    return S::Call([&, name](HWND) {
      plat::PumpUntilIdle();
      EXPECT_TRUE(plat::WriteWindowPng(host, dir + "/" + name + ".png"));
    });
  };
  // Queues just the picture step, so the script runs out and the dialog ends without an OK.
  auto run = [&](plat::CDialog& d, const std::string& name) {
    prompter.PushDialogAnswer({shoot(name)});
    d.DoModal();
    EXPECT_TRUE(std::filesystem::exists(dir + "/" + name + ".png")) << name;
  };
  CDlgAddPreset preset;
  run(preset, "add_preset");
  CDlgGotoPreset gotoPreset;
  gotoPreset.presetNames = {"Door", "Gate"};
  run(gotoPreset, "goto_preset");
  CDlgSnap snap(panel);
  snap.showOptions = 1;
  run(snap, "snap");
  CMyFileDialog file(true, ".bmp", "image", 0, "", panel);
  run(file, "file");
  CDlgAddBookmark bookmark(panel);
  bookmark.SetChannelInfo(1, 1, 4);
  run(bookmark, "bookmark");
  CDlgRemoteControlNoti notice(panel);
  run(notice, "remote_notice");
  CUserLogin login(panel);
  login.SetCredentials("admin", "pw");
  login.SetKind(1);
  login.SetOwnerWindow(panel);
  run(login, "password");
  // The modeless ones over the panel: keypad, strips, on-screen menu keys, sensors.
  CDlgCameraSetupPanel keypad(panel);
  ASSERT_TRUE(keypad.Create(panel));
  CDlgFZ zoom, focus;
  zoom.kind = 2;
  focus.kind = 3;
  ASSERT_TRUE(zoom.Create(panel));
  ASSERT_TRUE(focus.Create(panel));
  // The two strips stand side by side inside the 640 pixel panel, at 580 to 608 and 610 to 638,
  // and the sensor strip lies below at 400 to 460 of 480.
  MoveWindow(zoom, 580, 10, 28, 270, TRUE);
  MoveWindow(focus, 610, 10, 28, 270, TRUE);
  CDlgCameraSetup menu;
  ASSERT_TRUE(menu.Create(panel));
  CDlgTavrel sensors;
  sensors.outputCount = 9;
  ASSERT_TRUE(sensors.Create(panel));
  MoveWindow(sensors, 0, 400, 400, 60, TRUE);
  sensors.UpdateStatus(0x0005, double((250 << 16) | 231), double((12 << 16) | 555));
  plat::PumpUntilIdle();
  EXPECT_TRUE(plat::WriteWindowPng(host, dir + "/ptz_over_panel.png"));
}

}  // namespace
