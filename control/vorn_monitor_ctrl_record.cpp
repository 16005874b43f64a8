// The recording methods: a host starts and stops a panel's recording and sets
// the recording folder.
#include <memory>
#include <optional>
#include <string>

#include "control/connections/connection_core.h"
#include "control/connections/connection_record.h"
#include "control/host_text.h"
#include "control/recording_link.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/codepage.h"
#include "platform/base/file.h"
#include "platform/base/my_lock.h"
#include "platform/com/bstr.h"

namespace {

constexpr UINT kPathLimit = 260;  // characters, as the host counts them

// A host text as a file-system path (UTF-8), sized by its converted length;
// nullopt for 260 characters or more, or text that does not convert.
std::optional<std::string> HostPath(BSTR text) { return HostText(text, kPathLimit); }

// Only a name inside the folder: no separator of either kind, no control
// character, not "." or "..".
bool IsPlainFileName(const std::string& name) {
  if (name == "." || name == "..") return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return name.find_first_of("/\\") == std::string::npos;
}

}  // namespace

HRESULT CVORNMonitorCtrl::StartRecordingOnPanel(int monitor, BSTR DirPath, BSTR filename, int mode) {
  const auto folder = HostPath(DirPath);
  const auto name = HostPath(filename);
  if (!folder || !name || !IsPlainFileName(*name)) return S_FALSE;
  // Any existing directory counts as this computer's, network mounts too.
  if (!folder->empty() && !plat::DirectoryExists(*folder)) return S_FALSE;
  // No folder: the one SetRecordingPath gave, made again if it went away.
  // Without either there is nowhere to store the file, and a recording that
  // could only be lost is refused.
  const std::string target = folder->empty() ? m_recordingFolder : *folder;
  if (target.empty() || !plat::CreateDirectories(target)) return S_FALSE;
  if (!m_recordingLink) return S_FALSE;
  if (!m_recordingLink->StartPanelRecording(monitor, target, *name, mode)) return S_FALSE;
  m_recordingFolder = target;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::StartRecording(BSTR DirPath, BSTR filename) {
  return StartRecordingOnPanel(0, DirPath, filename, 4);
}

HRESULT CVORNMonitorCtrl::StartRecordingEx(LONG lKey, BSTR DirPath, BSTR filename, LONG bSaveMotionArea) {
  int monitor;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = Connections().FindByKey(lKey);
    if (!r) return S_FALSE;
    monitor = r->monitor;
  }
  return StartRecordingOnPanel(monitor, DirPath, filename, bSaveMotionArea ? 2 : 4);
}

HRESULT CVORNMonitorCtrl::SetRecordingPath(BSTR DirPath) {
  const auto folder = HostPath(DirPath);
  if (!folder || (!folder->empty() && !plat::CreateDirectories(*folder))) return S_FALSE;
  m_recordingFolder = *folder;
  if (m_recordingLink) m_recordingLink->SetRecordingFolder(*folder);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::StopRecording() {
  if (m_recordingLink) m_recordingLink->StopPanelRecording(0);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::StopRecordingEx(LONG lKey) {
  int monitor;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = Connections().FindByKey(lKey);
    if (!r) return S_FALSE;
    monitor = r->monitor;
  }
  if (m_recordingLink) m_recordingLink->StopPanelRecording(monitor);
  return S_OK;
}

void CVORNMonitorCtrl::InstallRecordingHandlers() {
  m_messageMap.Add(vorn::record::kMsgRecordingFileMade, [this](UINT m, WPARAM w, LPARAM l, BOOL& handled) {
    return OnRecordingFileMade(m, w, l, handled);
  });
}

LRESULT CVORNMonitorCtrl::OnRecordingFileMade(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  std::unique_ptr<vorn::record::RecordingFileMadeBlock> block(reinterpret_cast<vorn::record::RecordingFileMadeBlock*>(lParam));
  if (!block) return 0;
  LONG key = -1;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = Connections().FindByMonitor(int32_t(wParam));
    // A panel whose connection is gone has nobody to tell.
    if (!r) return 0;
    key = r->lKey;
  }
  const std::u16string path = plat::DecodeText(plat::CP_UTF8, block->path).value_or(std::u16string());
  plat::com::Bstr name = plat::com::Bstr::Attach(SysAllocStringLen(path.data(), UINT(path.size())));
  // The error comes first: a host that acts on the file already knows that
  // it ends early.
  if (block->writeFailed) {
    const LONG code = LONG(vorn::record::kErrRecordWriteFailed);
    if (key < 0) Fire_ErrorReceived(code, 0);
    else Fire_ErrorReceived2(key, code, 0);
  }
  Fire_RecordingFileMade(key, SHORT(block->status), name.Get());
  return 0;
}
