#pragma once
// Dialogs and their controls on the window layer, drawn with the GDI layer
// into the window framebuffer.
//
// A dialog's template is written in code: its size and each control's
// rectangle are in dialog units of the template's font (a horizontal unit is
// a quarter of the font's average character width, a vertical one an eighth
// of its height). A modal run (DoModal) asks the prompter for its answer: a
// scripted one runs its steps inside the modal loop; with no answer the
// dialog ends with IDCANCEL right after its initialisation unless the process
// has said that a person can be asked (SetDialogsInteractive), when a nested
// loop runs until EndDialog. A modeless dialog (Create) lives until
// DestroyWindow; real input reaches it through the input layer.
//
// A dialog with a parent becomes a child of the parent's top-level window,
// so that a screenshot of that window shows it; without one it is a
// top-level window of its own. User-interface thread only.
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window.h"

using INT_PTR = intptr_t;

// ---- Styles, messages and notifications of the controls
constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_OWNERDRAW = 0x000B;
constexpr DWORD BS_TYPEMASK = 0x000F;
constexpr DWORD BS_BITMAP = 0x0080;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_ETCHEDHORZ = 0x0010;
constexpr DWORD SS_ETCHEDFRAME = 0x0012;  // an outline only: what lies inside shows
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_SUNKEN = 0x1000;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD TBS_VERT = 0x0002;

constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_DRAWITEM = 0x002B;
constexpr UINT WM_HSCROLL = 0x0114;
constexpr UINT WM_VSCROLL = 0x0115;
constexpr UINT EM_GETSEL = 0x00B0;
constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_REPLACESEL = 0x00C2;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT BM_SETIMAGE = 0x00F7;
constexpr UINT STM_SETIMAGE = 0x0172;
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_SETCURSEL = 0x014E;
constexpr UINT TBM_GETPOS = WM_USER;
constexpr UINT TBM_SETPOS = WM_USER + 5;
constexpr UINT TBM_SETRANGE = WM_USER + 6;
constexpr UINT TBM_GETRANGEMIN = WM_USER + 1;
constexpr UINT TBM_GETRANGEMAX = WM_USER + 2;
constexpr WORD BN_CLICKED = 0;
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr int NM_RELEASEDCAPTURE = -16;
constexpr int BST_UNCHECKED = 0, BST_CHECKED = 1;
constexpr int TB_THUMBTRACK = 5, TB_ENDTRACK = 8;
constexpr DWORD ODS_SELECTED = 0x0001;
constexpr DWORD ODS_DISABLED = 0x0004;
constexpr DWORD ODS_FOCUS = 0x0010;
constexpr UINT ODT_BUTTON = 4;
constexpr int IDC_STATIC = -1;

// The standard face of the controls: 0x00F0F0F0 (BGR), grey text 0x006D6D6D.
constexpr COLORREF kDialogFaceColor = 0x00F0F0F0;
constexpr COLORREF kGreyTextColor = 0x006D6D6D;

inline WPARAM MakeCommandParam(int id, WORD code) { return WPARAM(uint32_t(WORD(id)) | (uint32_t(code) << 16)); }

struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  int code = 0;
};
struct DRAWITEMSTRUCT {
  UINT CtlType = ODT_BUTTON;
  UINT CtlID = 0;
  UINT itemAction = 0;
  UINT itemState = 0;
  HWND hwndItem = nullptr;
  HDC hDC = nullptr;
  RECT rcItem{};
};

namespace plat {

enum class ControlClass { Static, Button, Edit, ComboBox, Trackbar, DatePicker, TimePicker };

class Control;

struct DialogItem {
  int id = IDC_STATIC;
  ControlClass cls = ControlClass::Static;
  std::string text;
  RECT rect{};  // dialog units: left, top, right, bottom
  DWORD style = WS_VISIBLE;
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  SIZE size{};  // dialog units
  std::string face = "MS Shell Dlg";
  int pointSize = 8;
  // A child dialog lives inside its parent (at its top-left corner); any
  // other lies over it, in the parent's top-level window.
  bool child = false;
  std::vector<DialogItem> items;
};

// Dialog-unit base of a font: average character width and height in pixels.
SIZE DialogBaseUnits(const std::string& face, int pointSize);
RECT DialogUnitsToPixels(const RECT& du, SIZE base);

class CDialog;

// A control: a child window of its dialog that knows its id and draws
// itself.
class Control : public Window {
 public:
  int id() const { return id_; }
  CDialog* dialog() const { return dialog_; }
  virtual std::string Text() const { return GetWindowTextString(m_hWnd); }
  virtual void SetText(const std::string& text);
  // What a record of the dialog shows (password edits: dots).
  virtual std::string ShownText() const { return Text(); }
  bool Enabled() const { return !(GetWindowStyle(m_hWnd) & WS_DISABLED); }
  // A font of the control's own (not owned); null: the dialog's.
  void SetFont(HFONT font);
  HFONT Font() const;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  friend class CDialog;
  virtual void Paint(HDC hdc, const RECT& client) = 0;
  // Enter, Escape and Tab go to the dialog unless the control takes them.
  virtual bool WantsKey(UINT) const { return false; }
  void Notify(WORD code);
  HFONT font_ = nullptr;
  DWORD style_ = 0;
  int id_ = IDC_STATIC;
  CDialog* dialog_ = nullptr;
};

class StaticControl : public Control {
 public:
  HBITMAP bitmap = nullptr;  // SS_BITMAP: drawn at the top-left, not owned
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Paint(HDC hdc, const RECT& client) override;
};

class ButtonControl : public Control {
 public:
  int Check() const { return check_; }
  void SetCheck(int state);
  bool IsDefault() const { return (style_ & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }
  bool Pressed() const { return pressed_; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Click();

 protected:
  void Paint(HDC hdc, const RECT& client) override;
  int check_ = BST_UNCHECKED;
  bool pressed_ = false;
  HBITMAP bitmap_ = nullptr;  // BS_BITMAP, not owned
};

// Single- or multi-line edit. The text and the selection are the control's
// own (never the window tree's), so a password edit's text lives in one
// buffer that is wiped when it changes or the control goes.
class EditControl : public Control {
 public:
  ~EditControl() override;
  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  std::string ShownText() const override;
  // Characters (not bytes); 0: no limit beyond the system's.
  void SetLimit(size_t characters) { limit_ = characters; }
  size_t Limit() const { return limit_; }
  // Byte offsets of the selection; the caret is at `end`.
  size_t SelStart() const { return selStart_; }
  size_t SelEnd() const { return selEnd_; }
  void SetSel(size_t start, size_t end);
  // Replaces the selection as a paste does: the limit, digits-only and
  // read-only rules apply. False when nothing could be inserted.
  bool ReplaceSel(const std::string& text, bool byUser = true);
  bool IsPassword() const { return style_ & ES_PASSWORD; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  friend class CDialog;
  void Paint(HDC hdc, const RECT& client) override;
  bool WantsKey(UINT key) const override;
  void Replace(std::string text, size_t caret, bool notify);

  std::string text_;
  size_t selStart_ = 0, selEnd_ = 0;
  size_t limit_ = 30000;
};

class ComboBoxControl : public Control {
 public:
  int AddString(const std::string& item);
  int Count() const { return int(items_.size()); }
  int CurSel() const { return sel_; }
  int SetCurSel(int index);  // -1 clears; CB_ERR (-1) for an index out of range
  void Reset();
  const std::string& Item(int i) const { return items_.at(size_t(i)); }
  std::string Text() const override { return sel_ >= 0 ? items_[size_t(sel_)] : std::string(); }
  bool Dropped() const { return dropped_; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // As the user picks an item: selects it and tells the dialog.
  void Pick(int index);

 protected:
  void Paint(HDC hdc, const RECT& client) override;
  void Drop(bool dropped);
  std::vector<std::string> items_;
  int sel_ = -1;
  bool dropped_ = false;
  int closedHeight_ = 0;
};

class TrackbarControl : public Control {
 public:
  int Pos() const { return pos_; }
  void SetPos(int pos);
  void SetRange(int lo, int hi);
  int RangeMin() const { return min_; }
  int RangeMax() const { return max_; }
  bool Vertical() const { return style_ & TBS_VERT; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void Paint(HDC hdc, const RECT& client) override;
  int PosFromPoint(POINT p) const;
  int min_ = 0, max_ = 100, pos_ = 0;
  bool dragging_ = false;
};

// A date picker (short date, "YYYY-MM-DD") or a time picker ("HH:MM:SS")
// of a local date and time. Up and Down step the day or the second; a text
// set in that form (as a user types it) sets the part the picker shows.
// The date picker drops a month calendar below its field (a click on it, F4):
// a day clicked or Enter takes that day, arrows move by a day or a week, Page
// Up and Page Down and the header's arrows by a month, Escape or a click
// outside closes it unchanged.
class DateTimeControl : public Control {
 public:
  // Local time; the other part is kept.
  void SetTime(const struct tm& local);
  const struct tm& Time() const { return value_; }
  bool IsTimePicker() const { return timePicker_; }
  std::string Text() const override;
  void SetText(const std::string& text) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool Dropped() const { return dropped_; }
  // The day the open calendar marks (its cursor).
  const struct tm& CalendarCursor() const { return cursor_; }
  // The calendar's cell of a day of the shown month, in client coordinates.
  RECT DayCell(int day) const;

 protected:
  friend class CDialog;
  bool WantsKey(UINT key) const override { return dropped_ && (key == VK_RETURN || key == VK_ESCAPE); }
  void Paint(HDC hdc, const RECT& client) override;
  void Drop(bool dropped);
  void MoveCursor(int days, int months);
  void Take(const struct tm& day);
  int CellWidth() const;
  // The time picker: steps its selected field (hour, minute, second) within
  // the field's range, as the arrow keys and the spin buttons do.
  void StepField(int step);
  void SetField(int value);
  bool timePicker_ = false;
  int field_ = 0;               // the time picker's selected field: 0 hour, 1 minute, 2 second
  int typed_ = -1;              // the first digit typed into the field, -1 before one
  int fieldRight_[3] = {0, 0, 0};  // where each field's text ends, from the last paint
  struct tm value_ {};
  bool dropped_ = false;
  int closedWidth_ = 0, closedHeight_ = 0;
  struct tm cursor_ {};  // the calendar's marked day; its month is the one shown
};

// Data exchange between a dialog's members and its controls (UpdateData).
struct DataExchange {
  CDialog* dialog = nullptr;
  bool save = false;  // true: controls to members
  bool failed = false;
  int failedId = 0;
};
void DDX_Text(DataExchange& dx, int id, std::string& value);
// Loading sets the edit's limit; saving fails with the standard message when
// the text has more than maxChars characters.
void DDV_MaxChars(DataExchange& dx, int id, const std::string& value, int maxChars);
// A short read from the text, within [lo, hi]; a bad number fails with the
// standard message.
void DDX_TextShort(DataExchange& dx, int id, short& value, short lo, short hi);
void DDX_Check(DataExchange& dx, int id, int& value);

class CDialog : public Window {
 public:
  explicit CDialog(DialogTemplate tmpl, HWND parent = nullptr);
  ~CDialog() override;

  // Modal: returns the EndDialog result (IDOK, IDCANCEL, ...), -1 when the
  // window could not be made.
  INT_PTR DoModal();
  // Modeless, as a child of the parent's top-level window (or, without a
  // parent, a top-level window of its own). Shown unless `hidden`.
  BOOL Create(HWND parent, bool hidden = false);
  void EndDialog(INT_PTR result);
  bool Ended() const { return ended_; }
  INT_PTR Result() const { return result_; }

  const DialogTemplate& Template() const { return tmpl_; }
  Control* GetDlgItem(int id) const;
  template <class T>
  T* Item(int id) const {
    return dynamic_cast<T*>(GetDlgItem(id));
  }
  std::string GetDlgItemText(int id) const;
  BOOL SetDlgItemText(int id, const std::string& text);
  std::vector<Control*> Controls() const;
  SIZE BaseUnits() const { return base_; }
  HFONT Font() const { return font_; }
  HWND Owner() const { return parent_; }
  BOOL UpdateData(BOOL save = TRUE);
  // Moves the focus to the next (or previous) enabled, visible control with
  // WS_TABSTOP.
  void NextTabStop(bool backwards);
  // Moves the dialog so that its centre lies on the window's centre (integer
  // division), its size unchanged.
  void CentreOnWindow(HWND window);
  // A snapshot of what the dialog shows, for the prompter's records.
  DialogRecord Snapshot() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Enter, Escape and Tab from a control (what IsDialogMessage does).
  virtual void OnDialogKey(UINT key);

 protected:
  virtual BOOL OnInitDialog();
  virtual void OnOK();
  virtual void OnCancel();
  virtual void DoDataExchange(DataExchange&) {}
  // WM_COMMAND from a control or a key; true when handled.
  virtual bool OnCommand(int id, WORD code, HWND from);
  virtual void OnPaintDialog(HDC hdc, const RECT& client);
  // A modal run with no scripted answer and nobody to ask: the default ends
  // with IDCANCEL; a dialog with a headless answer of its own gives it here.
  virtual void OnNoAnswer();
  // A control class of the dialog's own for an item (a repeating button);
  // null: the class's standard control.
  virtual std::unique_ptr<Control> CreateControl(const DialogItem&) { return nullptr; }

  DialogTemplate tmpl_;
  HWND parent_ = nullptr;

 private:
  bool MakeWindow(HWND parent, bool visible);
  void RunStep(const DialogStep& step);

  std::vector<std::unique_ptr<Control>> controls_;
  SIZE base_{};
  HFONT font_ = nullptr;
  bool ended_ = false;
  bool modal_ = false;
  INT_PTR result_ = 0;
};

// A person can be asked: modal dialogs without a scripted answer run a real
// nested loop. `idle` runs once a turn of that loop (the host presents its
// windows and turns the user's input into messages there); false from it
// cancels the dialog.
void SetDialogsInteractive(bool interactive, std::function<bool()> idle = {});

// Ends the text at a UTF-8 character boundary at or below `bytes`.
size_t Utf8Prefix(const std::string& text, size_t bytes);
size_t Utf8Length(const std::string& text);
size_t Utf8Length(const std::string& text, size_t from, size_t to);  // characters in [from, to)

}  // namespace plat
