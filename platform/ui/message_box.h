#pragma once
// Message boxes are answered by a prompter: a scripted one in tests, the
// configured default when headless (VORN_MESSAGEBOX_ANSWER: "ok", "cancel",
// "yes", "no", "abort", "retry" or "ignore"; a button the box does not have,
// or none set, presses its default button).
#include <deque>
#include <mutex>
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

class Prompter {
 public:
  virtual ~Prompter() = default;
  // Returns IDOK, IDYES and the like. May be called on any thread.
  virtual int AnswerMessageBox(const MessageBoxRequest& request) = 0;
  // The command id chosen from a popup menu; 0 cancels. May be called on any
  // thread.
  virtual UINT ChooseMenuItem(const MenuRequest& request) {
    (void)request;
    return 0;
  }
};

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
