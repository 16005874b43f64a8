/*
 * Lays out five small dialogs in code and runs them. Each constructor passes a template to the
 * base dialog, OnInitDialog fills the controls, and the command handlers end the run or act on a
 * choice. The file, caption and preset name dialogs leave their result in a member for the caller
 * to read after the run. Going to a preset calls back on each choice instead, and the bookmark
 * dialog sends its entry to the parent window. The file and caption dialogs also take an answer
 * from the platform's prompter when the run itself gets none.
 */
#include "viewer/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/ui/message_loop.h"
#include "record/panel_snapshot.h"

namespace vorn::viewer {
namespace {

using plat::ControlClass;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

// The four numbers of an item are left, top, right and bottom, not a width and height: the edit at
// 52 to 233 leaves a margin of 7 in a dialog 240 wide, and the buttons at 129 to 179 and 183 to
// 233 are both 50 wide.
plat::DialogTemplate FileTemplate(bool save) {
  plat::DialogTemplate t;
  t.id = 0;
  t.caption = save ? "Save As" : "Open";
  t.size = {240, 50};
  t.items = {
      {IDC_STATIC, ControlClass::Static, "File name:", {7, 9, 50, 19}, WS_VISIBLE},
      {CMyFileDialog::kPathEdit, ControlClass::Edit, "", {52, 7, 233, 19}, kTab | ES_AUTOHSCROLL},
      {IDOK, ControlClass::Button, save ? "Save" : "Open", {129, 29, 179, 43}, kTab | BS_DEFPUSHBUTTON},
      {IDCANCEL, ControlClass::Button, "Cancel", {183, 29, 233, 43}, kTab},
  };
  return t;
}

// ES_WANTRETURN lets Enter break the line in the edit instead of pressing the default button. The
// three check boxes are laid out in any case; OnInitDialog hides them when they are not wanted.
plat::DialogTemplate SnapTemplate() {
  plat::DialogTemplate t;
  t.id = CDlgSnap::kTemplate;
  t.caption = "Caption";
  t.size = {223, 85};
  t.face = "Tahoma";
  t.items = {
      {CDlgSnap::kEdit, ControlClass::Edit, "", {7, 7, 216, 58}, kTab | ES_MULTILINE | ES_WANTRETURN},
      {CDlgSnap::kName, ControlClass::Button, "Name", {7, 64, 47, 76}, kTab | BS_AUTOCHECKBOX},
      {CDlgSnap::kDateTime, ControlClass::Button, "Date, Time", {50, 64, 105, 76}, kTab | BS_AUTOCHECKBOX},
      {CDlgSnap::kEventInfo, ControlClass::Button, "Event Info", {108, 64, 160, 76}, kTab | BS_AUTOCHECKBOX},
      {IDOK, ControlClass::Button, "OK", {166, 63, 216, 77}, kTab | BS_DEFPUSHBUTTON},
  };
  return t;
}

// Cancel has the id 259 rather than IDCANCEL, so the dialog's own OnCommand has to end the run for
// it.
plat::DialogTemplate AddPresetTemplate() {
  plat::DialogTemplate t;
  t.id = CDlgAddPreset::kTemplate;
  t.caption = "Add Preset";
  t.size = {217, 51};
  t.face = "MS Sans Serif";
  t.items = {
      {258, ControlClass::Static, "Name", {7, 9, 40, 19}, WS_VISIBLE},
      {CDlgAddPreset::kName, ControlClass::Edit, "", {42, 7, 210, 19}, kTab | ES_AUTOHSCROLL},
      {IDOK, ControlClass::Button, "OK", {106, 30, 156, 44}, kTab | BS_DEFPUSHBUTTON},
      {259, ControlClass::Button, "Cancel", {160, 30, 210, 44}, kTab},
  };
  return t;
}

// The one button is IDOK under the label Close: a choice in the list takes effect at once, so
// nothing is left to confirm.
plat::DialogTemplate GotoPresetTemplate() {
  plat::DialogTemplate t;
  t.id = CDlgGotoPreset::kTemplate;
  t.caption = "Goto Preset ...";
  t.size = {153, 46};
  t.face = "Tahoma";
  t.items = {
      {CDlgGotoPreset::kList, ControlClass::ComboBox, "", {7, 7, 146, 19}, kTab | CBS_DROPDOWNLIST},
      {IDOK, ControlClass::Button, "Close", {96, 25, 146, 39}, kTab | BS_DEFPUSHBUTTON},
  };
  return t;
}

// The labels carry ids of their own, 255 to 258, because OnInitDialog sets their texts again.
// Cancel is given WS_TABSTOP without WS_VISIBLE, unlike the other controls.
plat::DialogTemplate BookmarkTemplate() {
  using B = CDlgAddBookmark;
  plat::DialogTemplate t;
  t.id = B::kTemplate;
  t.caption = "Add Bookmark";
  t.size = {269, 100};
  t.items = {
      {255, ControlClass::Static, "Num", {7, 9, 40, 19}, WS_VISIBLE},
      {B::kNumber, ControlClass::ComboBox, "", {42, 7, 90, 19}, kTab | CBS_DROPDOWNLIST},
      {256, ControlClass::Static, "Time", {7, 27, 40, 37}, WS_VISIBLE},
      {B::kDate, ControlClass::DatePicker, "", {42, 25, 130, 37}, kTab},
      {B::kTime, ControlClass::TimePicker, "", {134, 25, 200, 37}, kTab},
      {257, ControlClass::Static, "Ch", {7, 45, 40, 55}, WS_VISIBLE},
      {B::kChannel, ControlClass::ComboBox, "", {42, 43, 130, 55}, kTab | CBS_DROPDOWNLIST},
      {258, ControlClass::Static, "Memo", {7, 63, 40, 73}, WS_VISIBLE},
      {B::kMemo, ControlClass::Edit, "", {42, 61, 262, 73}, kTab | ES_AUTOHSCROLL},
      {B::kAdd, ControlClass::Button, "Add / Overwrite", {152, 79, 262, 93}, kTab | BS_DEFPUSHBUTTON},
      {B::kCancel, ControlClass::Button, "Cancel", {96, 79, 148, 93}, WS_TABSTOP},
  };
  return t;
}

}  // namespace

// ---- File dialog

CMyFileDialog::CMyFileDialog(bool save, const std::string& defaultExt, const std::string& initialName, DWORD flags,
                             const std::string& filter, HWND parent)
    : CDialog(FileTemplate(save), parent) {
  // The prompter gets the same facts as the dialog, so both ways of asking offer the same name,
  // extension and filter.
  m_request.owner = parent;
  m_request.save = save;
  m_request.defaultExt = defaultExt;
  m_request.initialName = initialName;
  m_request.flags = flags;
  m_request.filter = filter;
}

// Both ways of answering pass through here. An empty path is refused and leaves m_path as it was;
// otherwise the path is completed and stored.
bool CMyFileDialog::Accept(std::string path) {
  if (path.empty()) return false;
  // A name typed without an extension takes the default one.
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot counts as an extension only after the last slash. With the default ".avi", "/a.b/clip"
  // has its dot at 2 and its slash at 4 and becomes "/a.b/clip.avi", while "clip.jpg" stays as
  // typed. The default is appended as it is, so it must bring its own dot.
  if (!m_request.defaultExt.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
    path += m_request.defaultExt;
  m_path = std::move(path);
  return true;
}

BOOL CMyFileDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kPathEdit, m_request.initialName);
  // Selects the whole suggested name, so that typing replaces it.
  if (auto* e = Item<plat::EditControl>(kPathEdit)) e->SetSel(0, m_request.initialName.size());
  return TRUE;
}

// With an empty name the dialog simply stays open.
void CMyFileDialog::OnOK() {
  if (Accept(GetDlgItemText(kPathEdit))) EndDialog(IDOK);
}

// An empty path from the prompter ends as a cancel, since here no dialog is left open to correct
// it in.
void CMyFileDialog::OnNoAnswer() {
  auto chosen = plat::AskFileDialog(m_request);
  if (chosen && Accept(*chosen)) EndDialog(IDOK);
  else EndDialog(IDCANCEL);
}

// Ending with 0 lets the caller tell a closed dialog from Cancel, which gives 2.
LRESULT CMyFileDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    EndDialog(0);
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// The path is cleared unless the run ended with OK, so a choice from an earlier run cannot be
// taken for a new one. A negative result, a run that failed, is reported as cancelled; 0 passes
// through.
int CMyFileDialog::DoModal() {
  const auto r = int(CDialog::DoModal());
  if (r != IDOK) m_path.clear();
  return r < 0 ? kDialogCancel : r;
}

// ---- Caption before printing

size_t SnapCaptionLimit(int layoutKind) {
  // Kinds 3 and 4 share one limit. An unlisted kind falls through to 0, on which OnInitDialog sets
  // no limit.
  switch (layoutKind) {
    case 0: return 12;
    case 1: return 24;
    case 2: return 50;
    case 3:
    case 4: return 105;
  }
  return 0;
}

// Cuts the text at each line feed and counts characters rather than bytes. For "ab\r\ncde" the
// lines measure 2 and 3, so the result is 3. The loop still runs when start equals the size, which
// covers an empty text or a last line after a final break, and stops once start is one past it.
size_t LongestLine(const std::string& text) {
  size_t longest = 0, start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    size_t stop = end;
    // The carriage return of a CR LF pair belongs to the break and must not count towards the
    // line.
    if (stop > start && text[stop - 1] == '\r') --stop;
    longest = std::max(longest, plat::Utf8Length(text, start, stop));
    start = end + 1;
  }
  return longest;
}

CDlgSnap::CDlgSnap(HWND parent) : CDialog(SnapTemplate(), parent) { m_request.owner = parent; }

// The length check directly follows the exchange of the same field, since it judges the value just
// moved.
void CDlgSnap::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kEdit, m_memo);
  plat::DDV_MaxChars(dx, kEdit, m_memo, 335);
  plat::DDX_Check(dx, kDateTime, withDateTime);
  plat::DDX_Check(dx, kEventInfo, withEventInfo);
  plat::DDX_Check(dx, kName, withName);
}

// layoutKind and showOptions must be set before the run, as they are read here once. With options
// the layout's limit applies to the edit; without them the check boxes are hidden.
BOOL CDlgSnap::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* e = Item<plat::EditControl>(kEdit);
  if (showOptions) {
    if (const size_t limit = SnapCaptionLimit(layoutKind)) e->SetLimit(limit);
  } else {
    for (int id : {kName, kDateTime, kEventInfo}) ShowWindow(GetDlgItem(id)->m_hWnd, SW_HIDE);
  }
  return TRUE;
}

bool CDlgSnap::OnCommand(int id, WORD code, HWND from) {
  if (id == kEdit && code == EN_CHANGE) {
    // Setting the text below can raise EN_CHANGE again; without this guard the handler would enter
    // itself while putting the old text back.
    if (restoring_) return true;
    auto* e = Item<plat::EditControl>(kEdit);
    currentText = e->Text();
    // Every line of the whole text is measured, so a paste of several lines
    // or a deletion across a break cannot let a long line through.
    if (LongestLine(currentText) > 65) {
      restoring_ = true;
      // Goes back to the last text that fitted and puts the caret at its end. If a line of 65
      // characters grows to 66, the 65 return.
      e->SetText(acceptedText);
      e->SetSel(acceptedText.size(), acceptedText.size());
      restoring_ = false;
      return true;
    }
    acceptedText = currentText;
    return true;
  }
  return CDialog::OnCommand(id, code, from);
}

void CDlgSnap::OnNoAnswer() {
  auto memo = plat::AskMemoDialog(m_request);
  if (!memo) {
    EndDialog(IDCANCEL);
    return;
  }
  m_memo = *memo;
  EndDialog(IDOK);
}

// Folds every result but OK into cancelled, a failed or closed run included.
int CDlgSnap::DoModal() {
  const auto r = int(CDialog::DoModal());
  return r == IDOK ? kDialogOk : kDialogCancel;
}

// ---- Presets

CDlgAddPreset::CDlgAddPreset() : CDialog(AddPresetTemplate()) {}

// The name is held to 23 characters.
void CDlgAddPreset::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_Text(dx, kName, name);
  plat::DDV_MaxChars(dx, kName, name, 23);
}

bool CDlgAddPreset::OnCommand(int id, WORD code, HWND from) {
  if (id == 259 && code == BN_CLICKED) {
    EndDialog(IDCANCEL);
    return true;
  }
  return CDialog::OnCommand(id, code, from);
}

CDlgGotoPreset::CDlgGotoPreset() : CDialog(GotoPresetTemplate()) {}

// The prompt line takes index 0, so the first preset sits at index 1 and a list index equals the
// preset's number.
BOOL CDlgGotoPreset::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* list = Item<plat::ComboBoxControl>(kList);
  list->Reset();
  list->AddString("--- Select Preset ---");
  // Names beyond the cap are left out, which keeps the highest command at 4254.
  for (size_t i = 0; i < presetNames.size() && i < size_t(kMaxPresets); ++i) list->AddString(presetNames[i]);
  list->SetCurSel(0);
  return TRUE;
}

bool CDlgGotoPreset::OnCommand(int id, WORD code, HWND from) {
  if (id == kList && code == CBN_SELCHANGE) {
    const int i = Item<plat::ComboBoxControl>(kList)->CurSel();
    // Index 3 sends 4003. The prompt line at 0 and an empty selection below it send nothing. The
    // dialog stays open, so several presets can be tried in turn.
    if (i >= 1 && presetCommand) presetCommand(4000 + i);
    return true;
  }
  return CDialog::OnCommand(id, code, from);
}

// ---- Bookmarks

CDlgAddBookmark::CDlgAddBookmark(HWND parent) : CDialog(BookmarkTemplate(), parent) {}

// Turns the channel into a list index: 0 and 1 both give 0, 5 gives 4. The count is raised to at
// least 1 so that the channel list is not empty.
void CDlgAddBookmark::SetChannelInfo(uint8_t channel, int32_t connectionKey, int channelCount) {
  channelIndex_ = channel == 0 ? 0 : channel - 1;
  connectionKey_ = connectionKey;
  channelCount_ = std::max(1, channelCount);
}

// Puts all fields but the number back to the start: the bookmark time in local time, the channel
// set for the run and an empty memo. ShowEntry relies on the number staying as chosen.
void CDlgAddBookmark::ResetFields() {
  struct tm local {};
  localtime_r(&bookmarkTime_, &local);
  Item<plat::DateTimeControl>(kDate)->SetTime(local);
  Item<plat::DateTimeControl>(kTime)->SetTime(local);
  Item<plat::ComboBoxControl>(kChannel)->SetCurSel(channelIndex_);
  SetDlgItemText(kMemo, "");
}

// The lists must be filled and a number selected before ShowEntry, which reads that selection to
// find its entry.
BOOL CDlgAddBookmark::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* channels = Item<plat::ComboBoxControl>(kChannel);
  auto* numbers = Item<plat::ComboBoxControl>(kNumber);
  channels->Reset();
  numbers->Reset();
  for (int i = 1; i <= channelCount_; ++i) channels->AddString("Ch" + std::to_string(i));
  for (int i = 1; i <= 20; ++i) numbers->AddString(std::to_string(i));
  Item<plat::EditControl>(kMemo)->SetLimit(kMemoChars);
  // Preselects the lowest free number: with 1, 2 and 4 taken it is 3. When all twenty are taken it
  // stays 1, and adding would then overwrite that bookmark.
  int number = 1;
  if (bookmarks_ && bookmarks_->count && bookmarks_->entries) {
    // One slot more than there are numbers, so that a number is its own index; slot 0 stays
    // unused.
    bool used[21] = {};
    for (int i = 0; i < bookmarks_->count; ++i) {
      const uint8_t n = bookmarks_->entries[size_t(i) * kBookmarkEntrySize + 5];
      // Numbers outside 1 to 20 are ignored, which also keeps the index inside the array.
      if (n >= 1 && n <= 20) used[n] = true;
    }
    for (int n = 1; n <= 20; ++n)
      if (!used[n]) {
        number = n;
        break;
      }
  }
  numbers->SetCurSel(number - 1);
  channels->SetCurSel(channelIndex_);
  SetWindowTextA(m_hWnd, record::LanguageText(61706, "Add Bookmark").c_str());
  SetDlgItemText(255, record::LanguageText(61709, "Num"));
  SetDlgItemText(256, record::LanguageText(61707, "Time"));
  SetDlgItemText(257, record::LanguageText(61708, "Ch"));
  SetDlgItemText(258, record::LanguageText(61710, "Memo"));
  SetDlgItemText(kAdd, record::LanguageText(61712, "Add / Overwrite"));
  SetDlgItemText(kCancel, record::LanguageText(61711, "Cancel"));
  ShowEntry();
  return TRUE;
}

// Shows the stored bookmark with the selected number, or the reset fields if there is none. It may
// be called before the window exists and then does nothing. Resetting first clears what the
// previously shown number left behind.
void CDlgAddBookmark::ShowEntry() {
  if (!m_hWnd) return;
  const int n = Item<plat::ComboBoxControl>(kNumber)->CurSel() + 1;
  ResetFields();
  if (!bookmarks_ || !bookmarks_->count || !bookmarks_->entries) return;
  for (int i = 0; i < bookmarks_->count; ++i) {
    const uint8_t* e = bookmarks_->entries + size_t(i) * kBookmarkEntrySize;
    if (e[5] != n) continue;
    // The time is stored low byte first: 0x10, 0x27, 0, 0 gives 0x2710, or 10000 seconds. Each
    // byte is widened to unsigned before its shift, so a top byte of 0x80 or more cannot run into
    // the sign of an int.
    const time_t when = time_t(uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) | (uint32_t(e[3]) << 24));
    struct tm local {};
    localtime_r(&when, &local);
    // The stored channel counts from 1; a 0 selects the first.
    Item<plat::ComboBoxControl>(kChannel)->SetCurSel(e[4] >= 1 ? e[4] - 1 : 0);
    Item<plat::DateTimeControl>(kDate)->SetTime(local);
    Item<plat::DateTimeControl>(kTime)->SetTime(local);
    // One byte longer than the field and zeroed, so the text is terminated even if the field is
    // full.
    char memo[127] = {};
    std::memcpy(memo, e + 6, 126);
    SetDlgItemText(kMemo, memo);
    return;
  }
}

// The reverse of ShowEntry, with the same byte layout. Day and time of day come from two separate
// controls and are joined in local time before conversion.
bookmarkInfo CDlgAddBookmark::BuildEntry() const {
  bookmarkInfo entry;
  const struct tm& date = Item<plat::DateTimeControl>(kDate)->Time();
  const struct tm& clock = Item<plat::DateTimeControl>(kTime)->Time();
  struct tm local {};
  local.tm_year = date.tm_year, local.tm_mon = date.tm_mon, local.tm_mday = date.tm_mday;
  local.tm_hour = clock.tm_hour, local.tm_min = clock.tm_min, local.tm_sec = clock.tm_sec;
  local.tm_isdst = -1;  // the system's zone rules decide
  const time_t when = mktime(&local);
  // A date that mktime cannot convert gives -1 and is stored as 0.
  const auto t = uint32_t(when < 0 ? 0 : when);
  entry.bytes[0] = uint8_t(t), entry.bytes[1] = uint8_t(t >> 8), entry.bytes[2] = uint8_t(t >> 16);
  entry.bytes[3] = uint8_t(t >> 24);
  entry.bytes[4] = uint8_t(Item<plat::ComboBoxControl>(kChannel)->CurSel() + 1);
  entry.bytes[5] = uint8_t(Item<plat::ComboBoxControl>(kNumber)->CurSel() + 1);
  // 40 characters can take 160 bytes of UTF-8: the field keeps 125 and its
  // terminator, cut at a character boundary.
  const std::string memo = GetDlgItemText(kMemo);
  const size_t n = plat::Utf8Prefix(memo, kMemoBytes);
  std::memcpy(entry.bytes + 6, memo.data(), n);
  return entry;
}

bool CDlgAddBookmark::OnCommand(int id, WORD code, HWND from) {
  if (id == kNumber && code == CBN_SELCHANGE) {
    ShowEntry();
    return true;
  }
  if (id == kAdd && code == BN_CLICKED) {
    // The entry is on the heap because the receiver takes it over; without a live parent window it
    // is deleted here instead. SendMessage returns only after the receiver has handled it, so the
    // dialog ends after that.
    auto* entry = new bookmarkInfo(BuildEntry());
    if (!parent_ || !IsWindow(parent_)) delete entry;
    else SendMessage(parent_, kAddMessage, reinterpret_cast<WPARAM>(entry), LPARAM(connectionKey_));
    EndDialog(IDOK);
    return true;
  }
  if (id == kCancel && code == BN_CLICKED) {
    // Posted rather than sent, so this click's handler returns before the close is dealt with.
    PostMessage(m_hWnd, WM_CLOSE, 0, 0);
    return true;
  }
  return CDialog::OnCommand(id, code, from);
}

}  // namespace vorn::viewer
