#pragma once
// The password prompt a panel runs before PTZ or remote control: it shows
// the connection's user id and closes with OK only on the connection's
// password. Both passwords live in this object for the prompt's lifetime
// and are wiped with it; neither is logged, recorded or shown.
#include <string>

#include "platform/ui/dialogs/dialog.h"

namespace vorn::viewer {

class CUserLogin : public plat::CDialog {
 public:
  static constexpr int kTemplate = 320, kUserIdLabel = 292, kUserIdEdit = 290, kPasswordLabel = 293,
                       kPasswordEdit = 289;
  explicit CUserLogin(HWND parent = nullptr);
  ~CUserLogin() override;
  void SetOwnerWindow(HWND owner) { ownerWindow_ = owner; }
  void SetKind(int32_t kind) { promptKind_ = kind; }
  void SetCredentials(const std::string& userId, const std::string& expectedPassword);
  std::string GetPassword() const { return typedPassword_; }
  // Code 0 disables and hides the control; any other moves it up by
  // code % 10000 pixels and, when code / 10000 is not 0, right by half that.
  void AdjustControl(int id, int code);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  int32_t promptKind_ = 0;
  HWND ownerWindow_ = nullptr;
  std::string userId_, expectedPassword_, typedPassword_;
};

// Runs the prompt for a panel: 1 with the typed password in `typed` when
// the user confirmed with the expected password, else 0 (and `typed`
// untouched). Kind non-zero: the PTZ prompt.
int AskPassword(HWND panel, int32_t kind, const std::string& userId, const std::string& expectedPassword,
                std::string& typed);

// Equal texts, compared in time that does not depend on where they differ.
bool SameSecret(const std::string& a, const std::string& b);
// Overwrites a text's bytes and empties it.
void WipeSecret(std::string& s);

}  // namespace vorn::viewer
