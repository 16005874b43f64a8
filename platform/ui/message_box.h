#pragma once
// Message boxes are answered by a prompter: a scripted one in tests, the
// configured default when headless (VORN_MESSAGEBOX_ANSWER: "ok", "cancel",
// "yes", "no", "abort", "retry" or "ignore"; a button the box does not have,
// or none set, presses its default button).
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/menu.h"
#include "platform/ui/window.h"

namespace plat {

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::string text;
  std::string caption;
  UINT type = 0;
};

// The save and open dialogs (CMyFileDialog and its kin).
struct FileDialogRequest {
  HWND owner = nullptr;
  bool save = true;
  std::string defaultExt, initialName, filter;
  DWORD flags = 0;
};
// The memo dialog before printing.
struct MemoDialogRequest {
  HWND owner = nullptr;
};
// What the print dialog chose: a printer by name, or a PDF file.
struct PrintTarget {
  enum class Kind { File, Printer };
  Kind kind = Kind::File;
  std::string name;  // the file's path or the printer's name
};
struct PrintDialogRequest {
  HWND owner = nullptr;
};

// A dialog of the window layer (platform/ui/dialogs) asks for its answer when
// it runs modally: the steps a user would take, run in order inside the
// modal loop. A dialog still open after the last step ends with IDCANCEL.
struct DialogStep {
  enum class Kind {
    SetText,  // WM_SETTEXT on control `id`, as a program sets it
    Type,     // focus control `id`, then one WM_CHAR a character of `text`
    Paste,    // replaces the selection of edit `id` with `text`
    Click,    // a button's click (BM_CLICK)
    Check,    // sets check box `id` to `value`, as a click would
    Select,   // selects item `value` of list `id`, with CBN_SELCHANGE
    Key,      // WM_KEYDOWN and WM_KEYUP of virtual key `value` to the focus
    Advance,  // moves the active clock `value` ms (pumps meanwhile)
    Call,     // runs `call` with the dialog's window
  };
  Kind kind = Kind::Click;
  int id = 0;
  std::string text;
  int value = 0;
  std::function<void(HWND)> call;

  static DialogStep SetText(int id, std::string t) { return {Kind::SetText, id, std::move(t), 0, {}}; }
  static DialogStep Type(int id, std::string t) { return {Kind::Type, id, std::move(t), 0, {}}; }
  static DialogStep Paste(int id, std::string t) { return {Kind::Paste, id, std::move(t), 0, {}}; }
  static DialogStep Click(int id) { return {Kind::Click, id, {}, 0, {}}; }
  static DialogStep Check(int id, int state) { return {Kind::Check, id, {}, state, {}}; }
  static DialogStep Select(int id, int index) { return {Kind::Select, id, {}, index, {}}; }
  static DialogStep Key(int virtualKey) { return {Kind::Key, 0, {}, virtualKey, {}}; }
  static DialogStep Advance(int ms) { return {Kind::Advance, 0, {}, ms, {}}; }
  static DialogStep Call(std::function<void(HWND)> f) { return {Kind::Call, 0, {}, 0, std::move(f)}; }
};
struct DialogRequest {
  HWND dialog = nullptr;
  HWND owner = nullptr;
  int templateId = 0;
  std::string caption;
};
// What a dialog showed: its controls' ids and texts (a password edit's text
// as dots), when it opened and when it ended, with the result.
struct DialogRecord {
  int templateId = 0;
  std::string caption;
  bool ended = false;
  int result = 0;
  std::vector<std::pair<int, std::string>> controls;
};

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Returns IDOK, IDYES and the like. May be called on any thread.
  virtual int AnswerMessageBox(const MessageBoxRequest& request) = 0;
  // The chosen path; nullopt for Cancel. The defaults are the headless
  // answers below.
  virtual std::optional<std::string> AnswerFileDialog(const FileDialogRequest& request);
  // The memo text; nullopt for Cancel.
  virtual std::optional<std::string> AnswerMemoDialog(const MemoDialogRequest& request);
  virtual std::optional<PrintTarget> AnswerPrintDialog(const PrintDialogRequest& request);
  // The command id chosen from a popup menu; 0 cancels. May be called on any
  // thread.
  virtual UINT ChooseMenuItem(const MenuRequest& request) {
    (void)request;
    return 0;
  }
  // The steps of a modal dialog; nullopt is the headless answer (Cancel).
  virtual std::optional<std::vector<DialogStep>> AnswerDialog(const DialogRequest& request);
  virtual void RecordDialog(const DialogRecord&) {}
};

// Headless answers: the file dialog is cancelled; the print dialog takes
// VORN_PRINT_TARGET ("file:PATH" or "printer:NAME") and is cancelled without
// it; the memo dialog gives an empty memo when a print target is configured
// (a headless print needs nobody's memo) and is cancelled otherwise.
std::optional<std::string> DefaultFileDialogAnswer(const FileDialogRequest& request);
std::optional<std::string> DefaultMemoDialogAnswer(const MemoDialogRequest& request);
std::optional<PrintTarget> DefaultPrintDialogAnswer(const PrintDialogRequest& request);
// "file:PATH" or "printer:NAME"; nullopt for anything else.
std::optional<PrintTarget> ParsePrintTarget(const std::string& text);

// Ask the installed prompter, or give the headless answer.
std::optional<std::string> AskFileDialog(const FileDialogRequest& request);
std::optional<std::string> AskMemoDialog(const MemoDialogRequest& request);
std::optional<PrintTarget> AskPrintDialog(const PrintDialogRequest& request);
std::optional<std::vector<DialogStep>> AskDialog(const DialogRequest& request);
void RecordDialog(const DialogRecord& record);

// The answer a box gives when nobody is asked: the configured answer if the
// box has that button, else its default button.
int DefaultMessageBoxAnswer(UINT type);

// Answers from a script, in order; when the script is empty, the default
// answer (a menu is cancelled). Records every request. A menu choice names an
// enabled item by id or by text path; one that names no such item cancels.
class ScriptedPrompter final : public Prompter {
 public:
  void Push(int answer);
  int AnswerMessageBox(const MessageBoxRequest& request) override;
  std::vector<MessageBoxRequest> Requests() const;
  // Dialog answers, in order (nullopt: Cancel); with none left, the
  // headless answer.
  void PushFileAnswer(std::optional<std::string> path);
  void PushMemoAnswer(std::optional<std::string> memo);
  void PushPrintAnswer(std::optional<PrintTarget> target);
  std::optional<std::string> AnswerFileDialog(const FileDialogRequest& request) override;
  std::optional<std::string> AnswerMemoDialog(const MemoDialogRequest& request) override;
  std::optional<PrintTarget> AnswerPrintDialog(const PrintDialogRequest& request) override;
  std::vector<FileDialogRequest> FileRequests() const;
  int MemoRequests() const;
  int PrintRequests() const;
  // Steps for the next modal dialog (each dialog takes one list).
  void PushDialogAnswer(std::vector<DialogStep> steps);
  std::optional<std::vector<DialogStep>> AnswerDialog(const DialogRequest& request) override;
  void RecordDialog(const DialogRecord& record) override;
  std::vector<DialogRecord> DialogRecords() const;

  void PushMenuChoice(UINT id);
  void PushMenuPath(const std::string& path);
  void PushMenuCancel() { PushMenuChoice(0); }
  UINT ChooseMenuItem(const MenuRequest& request) override;
  std::vector<MenuRequest> MenuRequests() const;

 private:
  struct MenuChoice {
    UINT id = 0;
    std::string path;
  };
  mutable std::mutex m_;
  std::deque<int> answers_;               // guarded by m_
  std::vector<MessageBoxRequest> asked_;  // guarded by m_
  std::deque<std::optional<std::string>> fileAnswers_, memoAnswers_;  // guarded by m_
  std::deque<std::optional<PrintTarget>> printAnswers_;               // guarded by m_
  std::vector<FileDialogRequest> fileAsked_;                          // guarded by m_
  int memoAsked_ = 0, printAsked_ = 0;                                // guarded by m_
  std::deque<MenuChoice> menuChoices_;    // guarded by m_
  std::vector<MenuRequest> menusShown_;   // guarded by m_
  std::deque<std::vector<DialogStep>> dialogAnswers_;                 // guarded by m_
  std::vector<DialogRecord> dialogRecords_;                           // guarded by m_
};

// The installed prompter; null when none is.
Prompter* CurrentPrompter();

// Installs a prompter for its lifetime (null: the headless default).
class ScopedPrompter {
 public:
  explicit ScopedPrompter(Prompter* prompter);
  ~ScopedPrompter();
  ScopedPrompter(const ScopedPrompter&) = delete;
  ScopedPrompter& operator=(const ScopedPrompter&) = delete;

 private:
  Prompter* previous_;
};

}  // namespace plat

// Asks the installed prompter; headless, logs the text to the debugger
// output and returns the default answer.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
inline int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  return MessageBoxA(owner, text, caption, type);
}
