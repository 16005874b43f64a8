/*
 * Drives dialogs built from in-memory templates and checks their layout, focus, keys, data
 * exchange, validation, recording and drawing. Modal cases queue a script of steps on the prompter
 * before DoModal, which plays them on the dialog's own controls. Modeless cases create the dialog
 * and send or inject input; after injected input they pump the message loop, so that its effects
 * have landed before the checks. The prompter and the clock come from the fixture, and the sample
 * dialog logs the commands and notifications it hears.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/presenter.h"
#include "recording_window.h"

namespace {

using plat::ControlClass;
using plat::DialogStep;
using S = plat::DialogStep;

constexpr int kName = 100, kPin = 101, kNumber = 102, kMemo = 103, kList = 104, kCheck = 105, kSlider = 106,
              kReadOnly = 107;

// The items' order is the tab order, and the focus test counts on it: nine items carry WS_TABSTOP,
// from kName to Cancel, while the label and the read-only edit do not. Another tab stop changes
// the number of Tab presses needed there.
plat::DialogTemplate SampleTemplate() {
  plat::DialogTemplate t;
  t.id = 900;
  t.caption = "Sample";
  t.size = {200, 150};
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  // Rectangles are left, top, right, bottom in dialog units, not pixels: {55, 7, 190, 19} is 135
  // units wide and 12 high.
  t.items = {
      {IDC_STATIC, ControlClass::Static, "Name", {7, 7, 50, 17}, WS_VISIBLE},
      {kName, ControlClass::Edit, "", {55, 7, 190, 19}, tab | ES_AUTOHSCROLL},
      {kPin, ControlClass::Edit, "", {55, 22, 190, 34}, tab | ES_PASSWORD},
      {kNumber, ControlClass::Edit, "", {55, 37, 100, 49}, tab | ES_NUMBER},
      {kMemo, ControlClass::Edit, "", {7, 52, 190, 80}, tab | ES_MULTILINE | ES_WANTRETURN},
      {kList, ControlClass::ComboBox, "", {7, 84, 100, 96}, tab | CBS_DROPDOWNLIST},
      {kCheck, ControlClass::Button, "Keep", {110, 84, 190, 96}, tab | BS_AUTOCHECKBOX},
      {kSlider, ControlClass::Trackbar, "", {7, 100, 190, 114}, tab},
      {kReadOnly, ControlClass::Edit, "fixed", {7, 116, 60, 128}, WS_VISIBLE | ES_READONLY},
      {IDOK, ControlClass::Button, "OK", {80, 132, 130, 146}, tab | BS_DEFPUSHBUTTON},
      {IDCANCEL, ControlClass::Button, "Cancel", {140, 132, 190, 146}, tab},
  };
  return t;
}

class SampleDialog : public plat::CDialog {
 public:
  explicit SampleDialog(HWND parent = nullptr) : CDialog(SampleTemplate(), parent) {}
  std::string name = "ab";
  short number = 7;
  int keep = 0;
  std::vector<std::pair<int, WORD>> commands;
  std::vector<int> notifies;

 protected:
  // Fills the list and sets the slider's range before the base class goes on. DoDataExchange
  // touches neither control, so tests read them from the control or its record, not from a member.
  BOOL OnInitDialog() override {
    Item<plat::ComboBoxControl>(kList)->AddString("Ch1");
    Item<plat::ComboBoxControl>(kList)->AddString("Ch2");
    Item<plat::TrackbarControl>(kSlider)->SetRange(0, 127);
    return CDialog::OnInitDialog();
  }
  // One routine serves both directions: it shows the members when the dialog opens and reads the
  // controls back on OK. The name is checked before the number, so with both wrong the name's
  // message would come first. The limit of 5 also stops typing, but not text set by a program.
  void DoDataExchange(plat::DataExchange& dx) override {
    plat::DDX_Text(dx, kName, name);
    plat::DDV_MaxChars(dx, kName, name, 5);
    plat::DDX_TextShort(dx, kNumber, number, 0, 255);
    plat::DDX_Check(dx, kCheck, keep);
  }
  // Logs before passing on, so that a command which ends the dialog is in the list too.
  bool OnCommand(int id, WORD code, HWND from) override {
    commands.emplace_back(id, code);
    return CDialog::OnCommand(id, code, from);
  }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    // For WM_NOTIFY, lParam points at the sender's header, so the code is copied out now and the
    // pointer is not kept.
    if (m == WM_NOTIFY) notifies.push_back(reinterpret_cast<NMHDR*>(l)->code);
    return CDialog::WindowProc(m, w, l);
  }
};

// Each scoped member is declared after the object it installs, so it is destroyed first and never
// refers to a dead clock or prompter. TearDown runs before both go, so messages left in the queue
// are handled while they are still in place.
class DialogTest : public ::testing::Test {
 protected:
  plat::VirtualClock clock;
  plat::ScopedClock scopedClock{clock};
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scopedPrompter{&prompter};
  void TearDown() override { plat::PumpUntilIdle(); }
};

TEST_F(DialogTest, DialogUnitsFollowTheFontMetrics) {
  // The font's exact metrics may vary, so the base units are only held to a range, and the sizes
  // below are worked out from the measured values.
  const SIZE base = plat::DialogBaseUnits("MS Shell Dlg", 8);
  EXPECT_GE(base.cx, 5);
  EXPECT_LE(base.cx, 8);
  EXPECT_GE(base.cy, 11);
  EXPECT_LE(base.cy, 16);
  SampleDialog d;
  ASSERT_TRUE(d.Create(nullptr));
  RECT r;
  GetClientRect(d, &r);
  // Horizontal units are quarters of the base width and vertical ones eighths of the base height.
  // With a base width of 6, 200 units make 300 pixels of client area.
  EXPECT_EQ(r.right, 200 * base.cx / 4);
  EXPECT_EQ(r.bottom, 150 * base.cy / 8);
  GetWindowRect(d.GetDlgItem(kName)->m_hWnd, &r);
  EXPECT_EQ(r.left, 55 * base.cx / 4);
  // Each edge is rounded down by itself, so the height is a difference of two results. With a base
  // height of 11 the edges are 26 and 9, which gives 17 pixels, where 12 units converted at once
  // would give 16.
  EXPECT_EQ(r.bottom - r.top, 19 * base.cy / 8 - 7 * base.cy / 8);
}

TEST_F(DialogTest, ScriptedRunTypesClicksAndExchangesData) {
  // The name goes from "cdefg" at the limit to "defg", since Home and Delete take off the first
  // letter. In the number field the backspace removes the initial 7 and the x is refused, which
  // leaves 12.
  prompter.PushDialogAnswer({
      S::Type(kName, "cdefgh"),  // replaces the selected "ab", up to the limit of 5
      S::Key(VK_HOME),
      S::Key(VK_DELETE),
      S::Type(kNumber, "\b1x2"),  // digits only
      S::Type(kMemo, "one"),
      S::Key(VK_RETURN),    // the multi-line edit takes Return
      S::Type(kMemo, "two"),
      S::Type(kReadOnly, "zz"),
      S::Select(kList, 1),
      S::Check(kCheck, 1),
      S::Click(IDOK),
  });
  SampleDialog d;
  EXPECT_EQ(d.DoModal(), IDOK);
  EXPECT_EQ(d.name, "defg");
  EXPECT_EQ(d.number, 12);
  EXPECT_EQ(d.keep, 1);
  // One run leaves two records, one from before the end and one made at the end. Only the second
  // is sure to show the result of the whole script.
  const auto records = prompter.DialogRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[0].ended);
  EXPECT_TRUE(records[1].ended);
  EXPECT_EQ(records[1].result, IDOK);
  // Looking up an id that was not recorded yields an empty text, so a missing control fails the
  // comparison below instead of throwing.
  std::map<int, std::string> shown(records[1].controls.begin(), records[1].controls.end());
  EXPECT_EQ(shown[kMemo], "one\r\ntwo");
  EXPECT_EQ(shown[kReadOnly], "fixed");
  EXPECT_EQ(shown[kList], "Ch2");
  EXPECT_EQ(shown[kName], "defg");
  // The dialog heard the selection and the edits' changes.
  EXPECT_NE(std::find(d.commands.begin(), d.commands.end(), std::pair<int, WORD>(kList, CBN_SELCHANGE)),
            d.commands.end());
  EXPECT_NE(std::find(d.commands.begin(), d.commands.end(), std::pair<int, WORD>(kNumber, EN_CHANGE)),
            d.commands.end());
}

TEST_F(DialogTest, KeysEndTheDialogAndTabMovesTheFocus) {
  struct Case {
    std::vector<DialogStep> steps;
    INT_PTR result;
  } cases[] = {
      {{S::Key(VK_RETURN)}, IDOK},            // the default button
      {{S::Key(VK_ESCAPE)}, IDCANCEL},
      {{S::Type(kName, "x")}, IDCANCEL},             // open after the script: cancelled
  };
  // Each case gets a fresh dialog and its own script, so no text or focus carries over.
  for (auto& c : cases) {
    prompter.PushDialogAnswer(c.steps);
    SampleDialog d;
    EXPECT_EQ(d.DoModal(), c.result);
  }
  SampleDialog d;
  ASSERT_TRUE(d.Create(nullptr));
  EXPECT_EQ(GetFocus(), d.GetDlgItem(kName)->m_hWnd);  // the first tab stop
  // SendMessage returns after the key has been handled, so the focus can be checked without
  // pumping. GetFocus is asked again for each key, because the target moves.
  SendMessage(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), d.GetDlgItem(kPin)->m_hWnd);
  // From kPin the seven presses visit the number, memo, list, check box, slider and OK, and end on
  // Cancel. One more wraps round to the name.
  for (int i = 0; i < 7; ++i) SendMessage(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), d.GetDlgItem(IDCANCEL)->m_hWnd);  // the read-only edit has no tab stop
  SendMessage(GetFocus(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(GetFocus(), d.GetDlgItem(kName)->m_hWnd);
  // Enter on the focused Cancel button presses it.
  SetFocus(d.GetDlgItem(IDCANCEL)->m_hWnd);
  SendMessage(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
  // Return destroys the modeless dialog's window, yet the result can still be read from the
  // object. It is IDCANCEL and not IDOK: the focused button wins over the default one.
  EXPECT_FALSE(IsWindow(d.m_hWnd));
  EXPECT_EQ(d.Result(), IDCANCEL);
}

TEST_F(DialogTest, ValidationFailureShowsTheStandardMessageAndKeepsTheDialogOpen) {
  // The first OK fails on 300 while the name is still "ab". The second has a valid number but a
  // name of seven characters. The third passes both checks, and the script runs on through the two
  // failures because the dialog stays open.
  prompter.PushDialogAnswer({
      S::SetText(kNumber, "300"),
      S::Click(IDOK),
      S::SetText(kNumber, "200"),
      S::SetText(kName, "toolong"),  // a program's text is not held to the limit
      S::Click(IDOK),
      S::SetText(kName, "ok"),
      S::Click(IDOK),
  });
  SampleDialog d;
  EXPECT_EQ(d.DoModal(), IDOK);
  // Just the two message boxes are listed here; the dialog run itself is kept in DialogRecords.
  const auto boxes = prompter.Requests();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Enter an integer between 0 and 255.");
  EXPECT_EQ(boxes[1].text, "Enter no more than 5 characters.");
  EXPECT_EQ(d.number, 200);
  EXPECT_EQ(d.name, "ok");
}

TEST_F(DialogTest, PasswordEditDrawsDotsAndItsTextIsNeverRecorded) {
  plat::DebugCapture debug;
  RecordingWindow host;
  ASSERT_TRUE(host.Create(nullptr, {0, 0, 500, 400}, WS_VISIBLE));
  std::string seenInside;
  prompter.PushDialogAnswer({
      S::Type(kPin, "s3cret"),
      S::Call([&](HWND) { plat::PumpUntilIdle(); }),
      S::Click(IDOK),
  });
  SampleDialog d(host);
  std::string typed;
  // Read the text the way a caller does, before the dialog goes.
  struct Reader : SampleDialog {
    using SampleDialog::SampleDialog;
    std::string* out = nullptr;
    // Reads the text before calling the base, which ends the dialog and with it the controls.
    void OnOK() override {
      *out = GetDlgItemText(kPin);
      SampleDialog::OnOK();
    }
  } reader(host);
  // Must be set before DoModal, as OnOK writes through the pointer.
  reader.out = &typed;
  EXPECT_EQ(reader.DoModal(), IDOK);
  EXPECT_EQ(typed, "s3cret");
  // No record may hold the typed text. The mask has one star for each character, six for "s3cret",
  // and is compared only in the ended record, where typing is sure to be complete.
  for (const auto& r : prompter.DialogRecords())
    for (const auto& [id, text] : r.controls) {
      EXPECT_EQ(text.find("s3cret"), std::string::npos);
      if (id == kPin && r.ended) {
        EXPECT_EQ(text, "******");
      }
    }
  // The debug output must not give the text away either.
  for (const auto& t : debug.Texts()) EXPECT_EQ(t.find("s3cret"), std::string::npos);

  // Dark dots where the text would be.
  prompter.PushDialogAnswer({S::Type(kPin, "abc"), S::Call([&](HWND dlg) {
                               // Painting must be finished before the pixels are read. The step
                               // looks into d, which is the dialog run below and so has its
                               // controls when this is called.
                               plat::PumpUntilIdle();
                               // The dialog is drawn into its host's framebuffer. The host sits at
                               // 0, 0, so screen coordinates serve as pixel positions.
                               auto fb = plat::GetFramebuffer(host);
                               RECT r;
                               GetWindowRect(d.GetDlgItem(kPin)->m_hWnd, &r);
                               int dark = 0;
                               // The inset of two pixels keeps the edit's border out of the count,
                               // and the mask drops the top byte, so a pixel counts only if it is
                               // fully black.
                               for (int y = r.top + 2; y < r.bottom - 2; ++y)
                                 for (int x = r.left + 2; x < r.right - 2; ++x)
                                   if ((fb->Pixel(x, y) & 0xFFFFFF) == 0) ++dark;
                               // Three typed characters must leave more than two black pixels each
                               // on average.
                               EXPECT_GT(dark, 6);
                               (void)dlg;
                             })});
  // The script ends with the dialog still open, hence the cancel.
  EXPECT_EQ(d.DoModal(), IDCANCEL);
}

TEST_F(DialogTest, NoAnswerCancelsHeadless) {
  // Put in place over the fixture's prompter, so that nobody is there to answer.
  plat::ScopedPrompter none(nullptr);
  plat::DebugCapture debug;
  SampleDialog d;
  EXPECT_EQ(d.DoModal(), IDCANCEL);
  // The 2 is IDCANCEL, and the brackets hold the template's caption.
  EXPECT_TRUE(debug.Contains("Dialog [Sample] -> 2\n"));
}

// The date picker's drop-down calendar and the time picker's fields, driven
// as a user does: a click drops the calendar, keys and clicks move through
// the months, a day is taken; the time's fields step, wrap and take digits.
TEST_F(DialogTest, DatePickerDropsAMonthCalendarAndTimePickerFieldsStep) {
  constexpr int kDate = 200, kTime = 201;
  plat::DialogTemplate t;
  t.id = 901;
  t.caption = "Dates";
  t.size = {160, 120};
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  t.items = {{kDate, ControlClass::DatePicker, "", {7, 7, 90, 19}, tab},
             {kTime, ControlClass::TimePicker, "", {100, 7, 150, 19}, tab},
             {IDOK, ControlClass::Button, "OK", {40, 100, 90, 114}, tab | BS_DEFPUSHBUTTON},
             {IDCANCEL, ControlClass::Button, "Cancel", {100, 100, 150, 114}, tab}};
  // Set before the host is made to fill it; the click at 700, 500 further down needs room outside
  // the calendar.
  plat::SetScreenSize(800, 600);
  RecordingWindow host;
  ASSERT_TRUE(host.Create(nullptr, {0, 0, 800, 600}, WS_VISIBLE));
  plat::CDialog d(t, host);
  ASSERT_TRUE(d.Create(host));
  plat::PumpUntilIdle();
  auto* date = d.Item<plat::DateTimeControl>(kDate);
  struct tm when {};
  // Years count from 1900 and months from 0, so this is 2024-01-31 12:34:56. The 31st in a leap
  // year makes the step to February below land on the 29th.
  when.tm_year = 124, when.tm_mon = 0, when.tm_mday = 31, when.tm_hour = 12, when.tm_min = 34, when.tm_sec = 56;
  date->SetTime(when);
  d.Item<plat::DateTimeControl>(kTime)->SetTime(when);
  const auto screenRect = [](HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r;
  };
  // Down and up at one point, then a pump, so that the caller sees the finished effect.
  const auto click = [&](POINT p) {
    plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Left, p});
    plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Left, p});
    plat::PumpUntilIdle();
  };
  // Keys are injected at the host and reach whichever control has the focus, so the tests below
  // depend on the click or key that came before.
  const auto key = [&](UINT vk) {
    plat::InjectKey(WM_KEYDOWN, vk, host);
    plat::PumpUntilIdle();
  };
  // Measured while closed; the control's window grows when the calendar drops, so the field's
  // centre and row height must come from here.
  const RECT closed = screenRect(date->m_hWnd);
  const POINT field{(closed.left + closed.right) / 2, (closed.top + closed.bottom) / 2};
  const int h = closed.bottom - closed.top;
  // The day's cell of the open calendar, in screen coordinates.
  const auto cellAt = [&](int day) {
    // DayCell is relative to the control, so the window's corner is added. Both are read on each
    // call, as the cells shift with the month shown.
    const RECT c = date->DayCell(day), w = screenRect(date->m_hWnd);
    return POINT{w.left + (c.left + c.right) / 2, w.top + (c.top + c.bottom) / 2};
  };

  click(field);
  ASSERT_TRUE(date->Dropped());
  // The field itself and eight rows of the same height, the first of which holds the header with
  // the month arrows.
  EXPECT_EQ(screenRect(date->m_hWnd).bottom - screenRect(date->m_hWnd).top, 9 * h);
  EXPECT_EQ(date->CalendarCursor().tm_mday, 31);
  {  // The marked day is drawn in the selection colour (January 2024 starts on a Monday).
    const RECT c = date->DayCell(31);
    // The 31st is 30 days after a Monday, four weeks and two days, so a Wednesday. Three cell
    // widths from the left is the fourth column, which means that weeks start on Sunday.
    EXPECT_EQ(c.left, 3 * (c.right - c.left)) << "the 31st is a Wednesday";
    HDC dc = GetDC(date->m_hWnd);
    // COLORREF keeps blue in the high byte, so this is red 00, green 78, blue D7.
    EXPECT_EQ(GetPixel(dc, c.left + 2, c.top + 2), COLORREF(0x00D77800));
    ReleaseDC(date->m_hWnd, dc);
    const std::string dir = getenv("VORN_TEST_TMP") ? getenv("VORN_TEST_TMP") : "/tmp";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(plat::WriteWindowPng(host, dir + "/dialog_calendar.png"));
  }
  key(VK_NEXT);  // a month on: the 31st becomes the last day of February
  EXPECT_EQ(date->CalendarCursor().tm_mon, 1);
  EXPECT_EQ(date->CalendarCursor().tm_mday, 29);
  key(VK_RIGHT);
  EXPECT_EQ(date->CalendarCursor().tm_mon, 2);
  EXPECT_EQ(date->CalendarCursor().tm_mday, 1);
  // Up goes back a week: seven days before 1 March 2024 is 23 February.
  key(VK_UP);
  EXPECT_EQ(date->CalendarCursor().tm_mday, 23);
  key(VK_ESCAPE);  // closes the calendar, not the dialog
  EXPECT_FALSE(date->Dropped());
  EXPECT_TRUE(IsWindowVisible(d.m_hWnd));
  // Moving the cursor changes nothing until a day is taken, so Escape leaves the old date.
  EXPECT_EQ(d.GetDlgItemText(kDate), "2024-01-31");
  EXPECT_EQ(screenRect(date->m_hWnd).bottom, closed.bottom);

  // The header's right arrow, then a day.
  click(field);
  ASSERT_TRUE(date->Dropped());
  const RECT open = screenRect(date->m_hWnd);
  // Four pixels in from the right edge, in the middle of the second row. The calendar reopened on
  // the control's own date, January, so one click shows February.
  click({open.right - 4, open.top + h + h / 2});
  EXPECT_EQ(date->CalendarCursor().tm_mon, 1);
  click(cellAt(14));
  EXPECT_FALSE(date->Dropped());
  EXPECT_EQ(d.GetDlgItemText(kDate), "2024-02-14");
  EXPECT_EQ(date->Time().tm_hour, 12) << "the time of day is kept";
  EXPECT_EQ(date->Time().tm_sec, 56);

  // F4 opens it from the keyboard, Enter takes the marked day.
  key(VK_F4);
  ASSERT_TRUE(date->Dropped());
  // Down moves one week on, from the 14th to the 21st.
  key(VK_DOWN);
  key(VK_RETURN);
  EXPECT_FALSE(date->Dropped());
  EXPECT_TRUE(IsWindowVisible(d.m_hWnd));
  EXPECT_EQ(d.GetDlgItemText(kDate), "2024-02-21");
  // A click outside closes it unchanged.
  key(VK_F4);
  ASSERT_TRUE(date->Dropped());
  // Off the calendar but still on the host, which covers the screen.
  click({700, 500});
  EXPECT_FALSE(date->Dropped());
  EXPECT_EQ(d.GetDlgItemText(kDate), "2024-02-21");

  // The time picker has no calendar; a click selects the field under it,
  // which the arrow keys, the spin buttons and typed digits change.
  auto* time = d.Item<plat::DateTimeControl>(kTime);
  const RECT tr = screenRect(time->m_hWnd);
  const int th = tr.bottom - tr.top, ty = (tr.top + tr.bottom) / 2;
  const auto typed = [&](const char* digits) {
    // Characters go straight to the time control, unlike the keys, which are injected at the host.
    for (const char* c = digits; *c; ++c) SendMessage(time->m_hWnd, WM_CHAR, WPARAM(*c), 0);
    plat::PumpUntilIdle();
  };
  click({tr.left + 5, ty});  // the hours
  key(VK_F4);
  EXPECT_FALSE(time->Dropped());
  // The steps build on each other, so their order matters. A first digit that can lead a pair
  // waits for a second: 5 shows 05, a 9 then makes 59, and the next 7 starts afresh as 07. Near
  // the end two clicks on the lower spin button take the seconds from 01 through 00 to 59, and
  // eight Downs take the hours from 07 through 00 to 23.
  const struct {
    std::function<void()> act;
    const char* shows;
  } steps[] = {
      {[&] { key(VK_UP); }, "13:34:56"},
      {[&] { key(VK_RIGHT), key(VK_DOWN); }, "13:33:56"},
      {[&] { key(VK_RIGHT), typed("9"); }, "13:33:09"},  // no second digit could follow a 9
      {[&] { typed("5"); }, "13:33:05"},
      {[&] { typed("9"); }, "13:33:59"},
      {[&] { typed("7"); }, "13:33:07"},
      {[&] { typed("5"), typed("9"), key(VK_UP); }, "13:33:00"},  // wraps within the field, no carry
      {[&] { key(VK_RIGHT), typed("07"); }, "07:33:00"},  // round to the hours; two digits move on
      {[&] { typed("45"); }, "07:45:00"},  // and on to the seconds
      {[&] { click({tr.right - th / 2, tr.top + th / 4}); }, "07:45:01"},  // the upper spin button
      {[&] { click({tr.right - th / 2, tr.bottom - th / 4}), click({tr.right - th / 2, tr.bottom - th / 4}); },
       "07:45:59"},
      {[&] { click({tr.left + 5, ty}), key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_DOWN), key(VK_DOWN),
             key(VK_DOWN), key(VK_DOWN), key(VK_DOWN); },
       "23:45:59"},
  };
  // The failure of one step can upset the ones after it, so look at the first mismatch.
  for (const auto& step : steps) {
    step.act();
    EXPECT_EQ(d.GetDlgItemText(kTime), step.shows);
  }
  d.DestroyWindow();
}

TEST_F(DialogTest, RealMouseAndKeyboardDriveAModelessDialog) {
  plat::SetScreenSize(800, 600);
  RecordingWindow host;
  ASSERT_TRUE(host.Create(nullptr, {0, 0, 800, 600}, WS_VISIBLE));
  SampleDialog d(host);
  ASSERT_TRUE(d.Create(host));
  plat::PumpUntilIdle();
  const auto centre = [&](int id) {
    RECT r;
    GetWindowRect(d.GetDlgItem(id)->m_hWnd, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };
  const auto click = [&](POINT p) {
    plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Left, p});
    plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Left, p});
    plat::PumpUntilIdle();
  };
  click(centre(kNumber));
  // The backspace clears the initial 7 before the two digits go in.
  for (char c : std::string("\b42")) plat::InjectKey(WM_CHAR, WPARAM(c), host);
  plat::PumpUntilIdle();
  EXPECT_EQ(d.GetDlgItemText(kNumber), "42");
  // The slider follows a drag and tells when it lets go.
  RECT s;
  GetWindowRect(d.GetDlgItem(kSlider)->m_hWnd, &s);
  // The pointer is let go five pixels short of the right edge, and the slider must have reached
  // 127, the end of its range, by then.
  plat::InjectMouse({plat::MouseAction::Down, plat::MouseButton::Left, {s.left + 5, (s.top + s.bottom) / 2}});
  plat::InjectMouse({plat::MouseAction::Move, plat::MouseButton::None, {s.right - 5, (s.top + s.bottom) / 2}});
  plat::InjectMouse({plat::MouseAction::Up, plat::MouseButton::Left, {s.right - 5, (s.top + s.bottom) / 2}});
  plat::PumpUntilIdle();
  EXPECT_EQ(d.Item<plat::TrackbarControl>(kSlider)->Pos(), 127);
  // Exactly one notification: the drag itself sends none through WM_NOTIFY, only the release.
  EXPECT_EQ(d.notifies, std::vector<int>{NM_RELEASEDCAPTURE});
  // The list drops on a click and takes the second item.
  click(centre(kList));
  ASSERT_TRUE(d.Item<plat::ComboBoxControl>(kList)->Dropped());
  RECT l;
  GetWindowRect(d.GetDlgItem(kList)->m_hWnd, &l);
  // Measured while dropped, when the window is the field plus two items. At 60 pixels high a row
  // is 20, and the click lands 50 below the top, in the middle of the second item.
  const int row = (l.bottom - l.top) / 3;
  click({l.left + 10, l.top + row * 2 + row / 2});
  EXPECT_EQ(d.Item<plat::ComboBoxControl>(kList)->CurSel(), 1);
  click(centre(kCheck));
  EXPECT_EQ(d.Item<plat::ButtonControl>(kCheck)->Check(), BST_CHECKED);
  {
    const std::string dir = getenv("VORN_TEST_TMP") ? getenv("VORN_TEST_TMP") : "/tmp";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(plat::WriteWindowPng(host, dir + "/dialog_sample.png"));
  }
  // Enter in an edit presses the default button.
  click(centre(kName));
  // The click above put the focus in the name edit, which leaves Return to the default button.
  plat::InjectKey(WM_KEYDOWN, VK_RETURN, host);
  plat::PumpUntilIdle();
  EXPECT_FALSE(IsWindow(d.m_hWnd));
  EXPECT_EQ(d.Result(), IDOK);
  // The exchange on OK copied the values into the members, so they outlive the window.
  EXPECT_EQ(d.number, 42);
  EXPECT_EQ(d.keep, 1);
}

}  // namespace
