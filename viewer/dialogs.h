#pragma once
// The control's own dialogs that the panels open: the save dialog and the
// memo dialog before printing. Both are answered by the window system's
// prompter (platform/ui/message_box.h): a person where one can be asked, a
// script in tests, the configured default headless. User-interface thread.
#include <string>

#include "platform/ui/message_box.h"

namespace vorn::viewer {

constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr int kDialogOk = 1, kDialogCancel = 2;

class CMyFileDialog {
 public:
  CMyFileDialog(bool save, const std::string& defaultExt, const std::string& initialName, DWORD flags,
                const std::string& filter, HWND parent);
  // 1 with a path chosen, 2 when cancelled.
  int DoModal();
  const std::string& GetPathName() const { return m_path; }

 private:
  plat::FileDialogRequest m_request;
  std::string m_path;
};

class CDlgSnap {
 public:
  explicit CDlgSnap(HWND parent) { m_request.owner = parent; }
  // 1 with the memo typed, 2 when cancelled.
  int DoModal();
  std::string m_memo;

 private:
  plat::MemoDialogRequest m_request;
};

}  // namespace vorn::viewer
