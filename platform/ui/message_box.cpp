/*
 * Answers message boxes, dialogs and menus on the user's behalf. Each request goes to the one
 * installed prompter, or gets a headless answer when there is none. The prompter is a process-wide
 * pointer that ScopedPrompter swaps in and puts back. The scripted prompter takes its answers from
 * one queue per kind of question and keeps a record of what was asked, all under its own mutex.
 */
#include "platform/ui/message_box.h"

#include <atomic>
#include <cstring>
#include <strings.h>
#include <atomic>

#include "platform/base/debug.h"
#include "platform/base/settings.h"
#include "platform/ui/messages.h"

namespace plat {
namespace {

// Not owned: a prompter must outlive its installation and any call still running in it. The atomic
// covers the pointer, not the object behind it.
std::atomic<Prompter*> g_prompter{nullptr};

// The order matters: the default button is found by its index in this list. An unlisted type
// counts as a box with OK only.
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

// 0 means no configured answer. It equals no button id, so the caller's comparison then fails for
// every button. Case is ignored: "YES" works as "yes".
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
  // With "no" configured a yes/no box gives IDNO, while an OK/Cancel box lacks that button and
  // goes on to its default.
  for (int b : buttons)
    if (b == configured) return b;
  // The shift turns MB_DEFBUTTON2 (0x100) into index 1. An index past the list falls back to the
  // first button: MB_DEFBUTTON3 on a yes/no box gives IDYES.
  size_t def = (type & MB_DEFMASK) >> 8;
  return buttons[def < buttons.size() ? def : 0];
}

void ScriptedPrompter::Push(int answer) {
  std::lock_guard lock(m_);
  answers_.push_back(answer);
}

int ScriptedPrompter::AnswerMessageBox(const MessageBoxRequest& request) {
  std::lock_guard lock(m_);
  // Recorded before an answer is picked, so the request is listed even when the script has run
  // out.
  asked_.push_back(request);
  if (answers_.empty()) return DefaultMessageBoxAnswer(request.type);
  int a = answers_.front();
  answers_.pop_front();
  return a;
}

// Returns a copy, so the caller can walk it while other threads go on asking.
std::vector<MessageBoxRequest> ScriptedPrompter::Requests() const {
  std::lock_guard lock(m_);
  return asked_;
}

std::optional<std::string> Prompter::AnswerFileDialog(const FileDialogRequest& r) { return DefaultFileDialogAnswer(r); }
std::optional<std::string> Prompter::AnswerMemoDialog(const MemoDialogRequest& r) { return DefaultMemoDialogAnswer(r); }
std::optional<PrintTarget> Prompter::AnswerPrintDialog(const PrintDialogRequest& r) { return DefaultPrintDialogAnswer(r); }

std::optional<std::vector<DialogStep>> Prompter::AnswerDialog(const DialogRequest&) { return std::nullopt; }

std::optional<std::string> DefaultFileDialogAnswer(const FileDialogRequest&) { return std::nullopt; }

std::optional<PrintTarget> ParsePrintTarget(const std::string& text) {
  const auto take = [&](const char* prefix, PrintTarget::Kind kind) -> std::optional<PrintTarget> {
    const size_t n = std::strlen(prefix);
    // The name must not be empty: "file:" is no longer than its prefix and gives nothing, "file:a"
    // gives File with the name "a". Case counts and nothing is trimmed.
    if (text.size() <= n || text.compare(0, n, prefix) != 0) return std::nullopt;
    return PrintTarget{kind, text.substr(n)};
  };
  if (auto t = take("file:", PrintTarget::Kind::File)) return t;
  return take("printer:", PrintTarget::Kind::Printer);
}

std::optional<PrintTarget> DefaultPrintDialogAnswer(const PrintDialogRequest&) {
  return ParsePrintTarget(Setting("VORN_PRINT_TARGET"));
}

std::optional<std::string> DefaultMemoDialogAnswer(const MemoDialogRequest&) {
  // The target is only tested, not used. Callers must tell the empty memo, which goes on, from
  // nullopt, which cancels.
  if (!ParsePrintTarget(Setting("VORN_PRINT_TARGET"))) return std::nullopt;
  return std::string();
}

std::optional<std::string> AskFileDialog(const FileDialogRequest& r) {
  // Loaded once, so the test and the call use the same prompter even if another thread swaps it in
  // between.
  if (Prompter* p = g_prompter.load()) return p->AnswerFileDialog(r);
  return DefaultFileDialogAnswer(r);
}
std::optional<std::string> AskMemoDialog(const MemoDialogRequest& r) {
  if (Prompter* p = g_prompter.load()) return p->AnswerMemoDialog(r);
  return DefaultMemoDialogAnswer(r);
}
std::optional<PrintTarget> AskPrintDialog(const PrintDialogRequest& r) {
  if (Prompter* p = g_prompter.load()) return p->AnswerPrintDialog(r);
  return DefaultPrintDialogAnswer(r);
}

std::optional<std::vector<DialogStep>> AskDialog(const DialogRequest& r) {
  if (Prompter* p = g_prompter.load()) return p->AnswerDialog(r);
  return std::nullopt;
}
void RecordDialog(const DialogRecord& r) {
  if (Prompter* p = g_prompter.load()) p->RecordDialog(r);
}

void ScriptedPrompter::PushDialogAnswer(std::vector<DialogStep> steps) {
  std::lock_guard lock(m_);
  dialogAnswers_.push_back(std::move(steps));
}
// The request is not recorded here; what a dialog showed arrives through RecordDialog.
std::optional<std::vector<DialogStep>> ScriptedPrompter::AnswerDialog(const DialogRequest&) {
  std::lock_guard lock(m_);
  if (dialogAnswers_.empty()) return std::nullopt;
  auto a = std::move(dialogAnswers_.front());
  dialogAnswers_.pop_front();
  return a;
}
void ScriptedPrompter::RecordDialog(const DialogRecord& record) {
  std::lock_guard lock(m_);
  dialogRecords_.push_back(record);
}
std::vector<DialogRecord> ScriptedPrompter::DialogRecords() const {
  std::lock_guard lock(m_);
  return dialogRecords_;
}

void ScriptedPrompter::PushFileAnswer(std::optional<std::string> path) {
  std::lock_guard lock(m_);
  fileAnswers_.push_back(std::move(path));
}
void ScriptedPrompter::PushMemoAnswer(std::optional<std::string> memo) {
  std::lock_guard lock(m_);
  memoAnswers_.push_back(std::move(memo));
}
void ScriptedPrompter::PushPrintAnswer(std::optional<PrintTarget> target) {
  std::lock_guard lock(m_);
  printAnswers_.push_back(std::move(target));
}
std::optional<std::string> ScriptedPrompter::AnswerFileDialog(const FileDialogRequest& r) {
  std::lock_guard lock(m_);
  fileAsked_.push_back(r);
  // Runs with m_ held, which is fine because the default answer does not call back into this
  // object.
  if (fileAnswers_.empty()) return DefaultFileDialogAnswer(r);
  // A pushed nullopt is a scripted Cancel and uses up one entry; an empty queue gives the headless
  // answer instead.
  auto a = fileAnswers_.front();
  fileAnswers_.pop_front();
  return a;
}
std::optional<std::string> ScriptedPrompter::AnswerMemoDialog(const MemoDialogRequest& r) {
  std::lock_guard lock(m_);
  ++memoAsked_;
  if (memoAnswers_.empty()) return DefaultMemoDialogAnswer(r);
  auto a = memoAnswers_.front();
  memoAnswers_.pop_front();
  return a;
}
std::optional<PrintTarget> ScriptedPrompter::AnswerPrintDialog(const PrintDialogRequest& r) {
  std::lock_guard lock(m_);
  ++printAsked_;
  if (printAnswers_.empty()) return DefaultPrintDialogAnswer(r);
  auto a = printAnswers_.front();
  printAnswers_.pop_front();
  return a;
}
std::vector<FileDialogRequest> ScriptedPrompter::FileRequests() const {
  std::lock_guard lock(m_);
  return fileAsked_;
}
int ScriptedPrompter::MemoRequests() const {
  std::lock_guard lock(m_);
  return memoAsked_;
}
int ScriptedPrompter::PrintRequests() const {
  std::lock_guard lock(m_);
  return printAsked_;
}
void ScriptedPrompter::PushMenuChoice(UINT id) {
  std::lock_guard lock(m_);
  // Id 0 with an empty path is a scripted cancel; it still uses up one entry.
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
  // A non-empty path decides alone. Otherwise the id must name an enabled item of the menu as
  // shown; a grayed or absent one comes back as 0, a cancel.
  if (!c.path.empty()) return FindMenuPath(request.items, c.path);
  return c.id != 0 && MenuHasEnabledItem(request.items, c.id) ? c.id : 0;
}

std::vector<MenuRequest> ScriptedPrompter::MenuRequests() const {
  std::lock_guard lock(m_);
  return menusShown_;
}

Prompter* CurrentPrompter() { return g_prompter.load(); }

ScopedPrompter::ScopedPrompter(Prompter* prompter) : previous_(g_prompter.exchange(prompter)) {}
// Restores what was installed at construction, whatever is installed now, so scopes must end in
// reverse order.
ScopedPrompter::~ScopedPrompter() { g_prompter.store(previous_); }

}  // namespace plat

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  // Null text or caption becomes an empty string, since a std::string cannot be built from a null
  // pointer.
  plat::MessageBoxRequest r{owner, text ? text : "", caption ? caption : "", type};
  if (plat::Prompter* p = plat::g_prompter.load()) return p->AnswerMessageBox(r);
  int answer = plat::DefaultMessageBoxAnswer(type);
  std::string line = "MessageBox [" + r.caption + "] " + r.text + " -> " + std::to_string(answer) + "\n";
  OutputDebugStringA(line.c_str());
  return answer;
}
