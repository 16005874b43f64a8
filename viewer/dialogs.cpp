#include "viewer/dialogs.h"

namespace vorn::viewer {

CMyFileDialog::CMyFileDialog(bool save, const std::string& defaultExt, const std::string& initialName, DWORD flags,
                             const std::string& filter, HWND parent) {
  m_request.owner = parent;
  m_request.save = save;
  m_request.defaultExt = defaultExt;
  m_request.initialName = initialName;
  m_request.flags = flags;
  m_request.filter = filter;
}

int CMyFileDialog::DoModal() {
  auto chosen = plat::AskFileDialog(m_request);
  if (!chosen || chosen->empty()) return kDialogCancel;
  m_path = *chosen;
  // A name typed without an extension takes the default one.
  const size_t slash = m_path.find_last_of('/');
  const size_t dot = m_path.find_last_of('.');
  if (!m_request.defaultExt.empty() && (dot == std::string::npos || (slash != std::string::npos && dot < slash)))
    m_path += m_request.defaultExt;
  return kDialogOk;
}

int CDlgSnap::DoModal() {
  auto memo = plat::AskMemoDialog(m_request);
  if (!memo) return kDialogCancel;
  m_memo = *memo;
  return kDialogOk;
}

}  // namespace vorn::viewer
