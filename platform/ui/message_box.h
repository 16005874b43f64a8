#pragma once
// Message boxes are answered by a prompter: a scripted one in tests, the
// configured default when headless (VORN_MESSAGEBOX_ANSWER: "ok", "cancel",
// "yes", "no", "abort", "retry" or "ignore"; a button the box does not have,
// or none set, presses its default button).
#include <deque>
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
