#include "platform/ui/message_box.h"

#include <strings.h>
#include <atomic>

#include "platform/base/debug.h"
#include "platform/base/settings.h"
#include "platform/ui/messages.h"

namespace plat {
namespace {

std::atomic<Prompter*> g_prompter{nullptr};

std::vector<int> Buttons(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

int ConfiguredAnswer() {
  static const struct {
    const char* name;
    int id;
  } kNames[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
  std::string v = Setting("VORN_MESSAGEBOX_ANSWER");
  for (const auto& n : kNames)
    if (strcasecmp(v.c_str(), n.name) == 0) return n.id;
  return 0;
}

}  // namespace

int DefaultMessageBoxAnswer(UINT type) {
  auto buttons = Buttons(type);
  int configured = ConfiguredAnswer();
  for (int b : buttons)
    if (b == configured) return b;
  size_t def = (type & MB_DEFMASK) >> 8;
  return buttons[def < buttons.size() ? def : 0];
}

void ScriptedPrompter::Push(int answer) {
  std::lock_guard lock(m_);
  answers_.push_back(answer);
}

int ScriptedPrompter::AnswerMessageBox(const MessageBoxRequest& request) {
  std::lock_guard lock(m_);
  asked_.push_back(request);
  if (answers_.empty()) return DefaultMessageBoxAnswer(request.type);
  int a = answers_.front();
  answers_.pop_front();
  return a;
}

std::vector<MessageBoxRequest> ScriptedPrompter::Requests() const {
  std::lock_guard lock(m_);
  return asked_;
}

void ScriptedPrompter::PushMenuChoice(UINT id) {
  std::lock_guard lock(m_);
  menuChoices_.push_back({id, {}});
}

void ScriptedPrompter::PushMenuPath(const std::string& path) {
  std::lock_guard lock(m_);
  menuChoices_.push_back({0, path});
}

UINT ScriptedPrompter::ChooseMenuItem(const MenuRequest& request) {
  std::lock_guard lock(m_);
  menusShown_.push_back(request);
  if (menuChoices_.empty()) return 0;
  MenuChoice c = menuChoices_.front();
  menuChoices_.pop_front();
  if (!c.path.empty()) return FindMenuPath(request.items, c.path);
  return c.id != 0 && MenuHasEnabledItem(request.items, c.id) ? c.id : 0;
}

std::vector<MenuRequest> ScriptedPrompter::MenuRequests() const {
  std::lock_guard lock(m_);
  return menusShown_;
}

Prompter* CurrentPrompter() { return g_prompter.load(); }

ScopedPrompter::ScopedPrompter(Prompter* prompter) : previous_(g_prompter.exchange(prompter)) {}
ScopedPrompter::~ScopedPrompter() { g_prompter.store(previous_); }

}  // namespace plat

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  plat::MessageBoxRequest r{owner, text ? text : "", caption ? caption : "", type};
  if (plat::Prompter* p = plat::g_prompter.load()) return p->AnswerMessageBox(r);
  int answer = plat::DefaultMessageBoxAnswer(type);
  std::string line = "MessageBox [" + r.caption + "] " + r.text + " -> " + std::to_string(answer) + "\n";
  OutputDebugStringA(line.c_str());
  return answer;
}
