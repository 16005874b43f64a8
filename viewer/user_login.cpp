#include "viewer/user_login.h"

#include <cstring>

#include "record/panel_snapshot.h"

namespace vorn::viewer {
namespace {

plat::DialogTemplate LoginTemplate() {
  using plat::ControlClass;
  plat::DialogTemplate t;
  t.id = CUserLogin::kTemplate;
  t.caption = "Remote Control";
  t.size = {156, 68};
  const DWORD tab = WS_VISIBLE | WS_TABSTOP;
  t.items = {
      {CUserLogin::kUserIdLabel, ControlClass::Static, "User ID", {7, 9, 60, 19}, WS_VISIBLE},
      {CUserLogin::kUserIdEdit, ControlClass::Edit, "", {62, 7, 149, 19}, WS_VISIBLE | WS_DISABLED | ES_AUTOHSCROLL},
      {CUserLogin::kPasswordLabel, ControlClass::Static, "User Password", {7, 26, 60, 36}, WS_VISIBLE},
      {CUserLogin::kPasswordEdit, ControlClass::Edit, "", {62, 24, 149, 36}, tab | ES_PASSWORD | ES_AUTOHSCROLL},
      {IDC_STATIC, ControlClass::Static, "", {7, 42, 149, 44}, WS_VISIBLE | SS_ETCHEDHORZ},
      {IDOK, ControlClass::Button, "OK", {45, 48, 95, 62}, tab | BS_DEFPUSHBUTTON},
      {IDCANCEL, ControlClass::Button, "Cancel", {99, 48, 149, 62}, tab},
  };
  return t;
}

}  // namespace

void WipeSecret(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

bool SameSecret(const std::string& a, const std::string& b) {
  // Every byte of the longer text is looked at, whatever the texts hold.
  const size_t n = std::max(a.size(), b.size());
  unsigned diff = unsigned(a.size() != b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = i < a.size() ? uint8_t(a[i]) : uint8_t(0);
    const auto y = i < b.size() ? uint8_t(b[i]) : uint8_t(0);
    diff |= unsigned(x ^ y);
  }
  return diff == 0;
}

CUserLogin::CUserLogin(HWND parent) : CDialog(LoginTemplate(), parent) {}

CUserLogin::~CUserLogin() {
  WipeSecret(expectedPassword_);
  WipeSecret(typedPassword_);
}

void CUserLogin::SetCredentials(const std::string& userId, const std::string& expectedPassword) {
  userId_ = userId;
  WipeSecret(expectedPassword_);
  expectedPassword_ = expectedPassword;
}

BOOL CUserLogin::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kUserIdEdit, userId_);
  SetWindowTextA(m_hWnd, promptKind_ ? "PTZ" : "Remote Control");
  SetDlgItemText(kUserIdLabel, record::LanguageText(111, "User ID"));
  SetDlgItemText(kPasswordLabel, record::LanguageText(112, "User Password"));
  SetDlgItemText(IDOK, record::LanguageText(113, "OK"));
  SetDlgItemText(IDCANCEL, record::LanguageText(114, "Cancel"));
  CentreOnWindow(ownerWindow_);
  return TRUE;
}

void CUserLogin::OnOK() {
  WipeSecret(typedPassword_);
  typedPassword_ = GetDlgItemText(kPasswordEdit);
  if (!SameSecret(typedPassword_, expectedPassword_)) {
    // The typed text stays in the edit for another try.
    MessageBoxA(m_hWnd, "Login Failed", GetWindowTextString(m_hWnd).c_str(), MB_OK);
    return;
  }
  EndDialog(IDOK);
}

void CUserLogin::AdjustControl(int id, int code) {
  plat::Control* c = GetDlgItem(id);
  if (!c) return;
  if (code == 0) {
    SetWindowStyle(c->m_hWnd, GetWindowStyle(c->m_hWnd) | WS_DISABLED);
    ShowWindow(c->m_hWnd, SW_HIDE);
    return;
  }
  const int up = code % 10000;
  const int right = code / 10000 ? up / 2 : 0;
  RECT r;
  GetWindowRect(c->m_hWnd, &r);
  POINT p{r.left, r.top};
  ScreenToClient(m_hWnd, &p);
  MoveWindow(c->m_hWnd, p.x + right, p.y - up, RectWidth(r), RectHeight(r), TRUE);
}

int AskPassword(HWND panel, int32_t kind, const std::string& userId, const std::string& expectedPassword,
                std::string& typed) {
  CUserLogin prompt(panel);
  prompt.SetOwnerWindow(panel);
  prompt.SetCredentials(userId, expectedPassword);
  prompt.SetKind(kind);
  if (prompt.DoModal() != IDOK) return 0;
  std::string got = prompt.GetPassword();
  WipeSecret(typed);
  typed = got;
  WipeSecret(got);
  return 1;
}

}  // namespace vorn::viewer
