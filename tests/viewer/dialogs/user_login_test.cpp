/*
 * Runs the password prompt under scripted user input and checks its result, its looks and that
 * passwords do not leak. AskPassword opens the dialog, compares the typed text with the expected
 * password and returns 1 on an exact match, or 0 when the prompt ends without one. A mismatch
 * shows a message box and leaves the dialog open, so one script can hold several tries. The
 * prompter plays the steps and records boxes and dialogs, which the tests read afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/base/debug.h"
#include "platform/ui/message_loop.h"
#include "viewer/user_login.h"

namespace {

using vorn::viewer::CUserLogin;
using S = plat::DialogStep;

class Owner : public plat::Window {};

class UserLoginTest : public ::testing::Test {
 protected:
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped{&prompter};
  void TearDown() override { plat::PumpUntilIdle(); }
  static plat::DialogStep Type(const std::string& s) { return S::Type(CUserLogin::kPasswordEdit, s); }
  // A wrong try leaves its text in the edit, so scripts empty it before typing the next attempt.
  static plat::DialogStep Clear() { return S::SetText(CUserLogin::kPasswordEdit, ""); }
  static plat::DialogStep Click(int id) { return S::Click(id); }
};

// The panel is 300 wide and 201 high at (101, 51), and its host sits at the screen origin, so the
// panel's coordinates are also screen coordinates. The odd height pins down the rounding of the
// halved gap. Kind 7 shows that a kind other than 0 and 1 falls back to the PTZ caption.
TEST_F(UserLoginTest, CaptionsByKindAndCentredOnTheOwner) {
  Owner host, panel;
  ASSERT_TRUE(host.Create(nullptr, {0, 0, 800, 600}, WS_VISIBLE));
  ASSERT_TRUE(panel.Create(host, {101, 51, 401, 252}, WS_CHILD | WS_VISIBLE));
  for (auto [kind, caption] : {std::pair{0, "Remote Control"}, {1, "PTZ"}, {7, "PTZ"}}) {
    RECT placed{};
    // The position has to be read while the dialog is open, because its window is gone once
    // AskPassword returns.
    prompter.PushDialogAnswer({S::Call([&](HWND dlg) { GetWindowRect(dlg, &placed); })});
    // A prompt that fails must not write to the output string; the preset text would show it.
    std::string typed = "untouched";
    EXPECT_EQ(vorn::viewer::AskPassword(panel, kind, "admin", "pw", typed), 0);
    EXPECT_EQ(typed, "untouched");
    const auto r = prompter.DialogRecords().back();
    EXPECT_EQ(r.caption, caption);
    EXPECT_EQ(r.templateId, 320);
    const int w = placed.right - placed.left, h = placed.bottom - placed.top;
    EXPECT_EQ(placed.left, 101 + (300 - w) / 2);
    EXPECT_EQ(placed.top, 51 + (201 - h) / 2);
    std::map<int, std::string> shown(r.controls.begin(), r.controls.end());
    EXPECT_EQ(shown[CUserLogin::kUserIdEdit], "admin");
    EXPECT_EQ(shown[CUserLogin::kUserIdLabel], "User ID");
    EXPECT_EQ(shown[CUserLogin::kPasswordLabel], "User Password");
  }
}

// The failures column counts "Login Failed" boxes. Cancel and Escape end the prompt without adding
// one, even with the right password typed, and Enter works like OK. Where a script runs out with
// the dialog still open, the result is 0.
TEST_F(UserLoginTest, OnlyTheExactPasswordEndsThePrompt) {
  struct Case {
    const char* name;
    std::string expected;
    std::vector<plat::DialogStep> steps;
    int result;
    std::string typed;
    size_t failures;
  } cases[] = {
      {"case differs", "Secret", {Type("secret"), Click(IDOK)}, 0, "", 1},
      {"three wrong then right", "Secret",
       {Type("a"), Click(IDOK), Clear(), Type("b"), Click(IDOK), Clear(), Type("Secre"), Click(IDOK), Clear(),
        Type("Secret"), Click(IDOK)},
       1, "Secret", 3},
      {"empty matches empty", "", {Click(IDOK)}, 1, "", 0},
      {"empty does not match text", "x", {Click(IDOK)}, 0, "", 1},
      {"text does not match empty", "", {Type("x"), Click(IDOK)}, 0, "", 1},
      {"cancel after a wrong try", "Secret", {Type("bad"), Click(IDOK), Click(IDCANCEL)}, 0, "", 1},
      {"escape", "Secret", {Type("Secret"), S::Key(VK_ESCAPE)}, 0, "", 0},
      {"enter", "Secret", {Type("Secret"), S::Key(VK_RETURN)}, 1, "Secret", 0},
  };
  for (auto& c : cases) {
    // The prompter keeps its boxes across the cases, so only those past this mark belong to the
    // current one.
    const size_t before = prompter.Requests().size();
    prompter.PushDialogAnswer(c.steps);
    std::string typed;
    EXPECT_EQ(vorn::viewer::AskPassword(nullptr, 1, "admin", c.expected, typed), c.result) << c.name;
    EXPECT_EQ(typed, c.typed) << c.name;
    const auto boxes = prompter.Requests();
    ASSERT_EQ(boxes.size() - before, c.failures) << c.name;
    for (size_t i = before; i < boxes.size(); ++i) EXPECT_EQ(boxes[i].text, "Login Failed");
  }
}

TEST_F(UserLoginTest, AWrongTryKeepsTheTypedText) {
  std::string inEdit;
  // The edit is read inside the open dialog since a failed prompt hands no text back to the
  // caller.
  prompter.PushDialogAnswer({Type("wrong"), Click(IDOK), S::Call([&](HWND dlg) {
                               auto* d = dynamic_cast<plat::CDialog*>(GetWindowObject(dlg));
                               inEdit = d->GetDlgItemText(CUserLogin::kPasswordEdit);
                             })});
  std::string typed;
  EXPECT_EQ(vorn::viewer::AskPassword(nullptr, 1, "admin", "right", typed), 0);
  EXPECT_EQ(inEdit, "wrong");
}

// Both passwords start with "Hunter2", so one search finds a leak of either the wrong or the right
// one. Debug output and the log directory are switched on first, because silent channels would
// prove nothing.
TEST_F(UserLoginTest, PasswordsAppearInNoRecordNoDebugOutputAndNoLog) {
  const std::string dir = std::string(getenv("VORN_TEST_TMP") ? getenv("VORN_TEST_TMP") : "/tmp") + "/login-log";
  std::filesystem::create_directories(dir);
  setenv("VORN_LOG_DIR", dir.c_str(), 1);
  setenv("VORN_DEBUG", "1", 1);
  plat::DebugCapture debug;
  prompter.PushDialogAnswer({Type("Hunter2wrong"), Click(IDOK), Clear(), Type("Hunter2pass"), Click(IDOK)});
  std::string typed;
  EXPECT_EQ(vorn::viewer::AskPassword(nullptr, 1, "admin", "Hunter2pass", typed), 1);
  unsetenv("VORN_DEBUG");
  unsetenv("VORN_LOG_DIR");
  EXPECT_EQ(typed, "Hunter2pass");
  for (const auto& t : debug.Texts()) EXPECT_EQ(t.find("Hunter2"), std::string::npos) << t;
  for (const auto& r : prompter.DialogRecords())
    for (const auto& [id, text] : r.controls) EXPECT_EQ(text.find("Hunter2"), std::string::npos);
  for (const auto& b : prompter.Requests()) {
    EXPECT_EQ(b.text.find("Hunter2"), std::string::npos);
    EXPECT_EQ(b.caption.find("Hunter2"), std::string::npos);
  }
  // The directory is not emptied beforehand, so logs left by an earlier run are searched as well.
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::ifstream in(e.path());
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str().find("Hunter2"), std::string::npos) << e.path();
  }
}

// Length counts as well as content: an empty string differs from a single NUL byte, which a
// comparison of C strings would treat as equal.
TEST(SameSecretTest, Table) {
  EXPECT_TRUE(vorn::viewer::SameSecret("", ""));
  EXPECT_TRUE(vorn::viewer::SameSecret("abc", "abc"));
  EXPECT_FALSE(vorn::viewer::SameSecret("abc", "abd"));
  EXPECT_FALSE(vorn::viewer::SameSecret("abc", "ab"));
  EXPECT_FALSE(vorn::viewer::SameSecret("", std::string(1, '\0')));
  EXPECT_FALSE(vorn::viewer::SameSecret("Abc", "abc"));
}

// The second argument packs the change: 0 hides and disables the control, 10 moves it up by 10,
// and 10008 moves it up by 8 and right by 4.
TEST_F(UserLoginTest, AdjustControlHidesOrMoves) {
  CUserLogin d;
  ASSERT_TRUE(d.Create(nullptr));
  // These are screen coordinates; they compare directly because the dialog itself stays put
  // between the readings.
  auto pos = [&](int id) {
    RECT r;
    GetWindowRect(d.GetDlgItem(id)->m_hWnd, &r);
    return POINT{r.left, r.top};
  };
  const POINT ok = pos(IDOK), cancel = pos(IDCANCEL);
  d.AdjustControl(IDOK, 10);
  EXPECT_EQ(pos(IDOK).y, ok.y - 10);
  EXPECT_EQ(pos(IDOK).x, ok.x);
  d.AdjustControl(IDCANCEL, 10008);
  EXPECT_EQ(pos(IDCANCEL).y, cancel.y - 8);
  EXPECT_EQ(pos(IDCANCEL).x, cancel.x + 4);
  d.AdjustControl(CUserLogin::kUserIdLabel, 0);
  EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(CUserLogin::kUserIdLabel)->m_hWnd));
  EXPECT_FALSE(d.GetDlgItem(CUserLogin::kUserIdLabel)->Enabled());
}

}  // namespace
