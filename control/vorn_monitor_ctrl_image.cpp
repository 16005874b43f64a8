// The image save methods: a host saves a panel's picture as a still, and
// sets the folder the panels' snapshot command writes into.
#include <memory>
#include <optional>
#include <cctype>
#include <cstdio>
#include <string>

#include "control/connections/connection_core.h"
#include "control/connections/connection_record.h"
#include "control/connections/connection_state.h"
#include "control/host_text.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/file.h"
#include "platform/base/my_lock.h"
#include "platform/ui/message_box.h"

namespace {

constexpr UINT kPathLimit = 260;       // characters, as the host counts them
constexpr UINT kMemoLimit = 129;       // more than 128 characters is refused
constexpr UINT kSaveFolderLimit = 128;
constexpr DWORD kHideReadOnly = 0x4, kOverwritePrompt = 0x2;

std::string Lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool NamesStillType(const std::string& path) {
  const std::string lower = Lower(path);
  return lower.find(".jpg") != std::string::npos || lower.find(".bmp") != std::string::npos;
}

}  // namespace

void CVORNMonitorCtrl::InstallImageHandlers() {
  m_messageMap.Add(vorn::record::kMsgSaveBitmap, [this](UINT m, WPARAM w, LPARAM l, BOOL& handled) {
    return OnSaveBitmapMessage(m, w, l, handled);
  });
  m_messageMap.Add(vorn::record::kMsgSaveJpeg, [this](UINT m, WPARAM w, LPARAM l, BOOL& handled) {
    return OnSaveJpegMessage(m, w, l, handled);
  });
  m_messageMap.Add(vorn::record::kMsgPrintRequest, [this](UINT m, WPARAM w, LPARAM l, BOOL& handled) {
    return OnPrintMessage(m, w, l, handled);
  });
}

// Both save the posted path: the path itself says BMP or JPEG.
LRESULT CVORNMonitorCtrl::OnSaveBitmapMessage(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  std::unique_ptr<vorn::record::SavePathBlock> block(reinterpret_cast<vorn::record::SavePathBlock*>(lParam));
  if (block && !block->path.empty()) SaveImageCore(int(wParam), block->path, "", true, true, true);
  return 0;
}

LRESULT CVORNMonitorCtrl::OnSaveJpegMessage(UINT m, WPARAM wParam, LPARAM lParam, BOOL& handled) {
  return OnSaveBitmapMessage(m, wParam, lParam, handled);
}

// The panel's queued frames decoded again, then the memo and print dialogs.
LRESULT CVORNMonitorCtrl::OnPrintMessage(UINT, WPARAM wParam, LPARAM, BOOL&) {
  if (m_snapshotLink && m_snapshotLink->HasPanel(int(wParam))) m_snapshotLink->PrintPanel(int(wParam));
  return 0;
}

bool CVORNMonitorCtrl::SaveImageCore(int monitor, const std::string& path, const std::string& memo, bool withName,
                                     bool withDate, bool withEvents) {
  if (!m_snapshotLink || !m_snapshotLink->HasPanel(monitor)) return false;
  return m_snapshotLink->SaveImage(monitor, path, memo, withName, withDate, withEvents);
}

HRESULT CVORNMonitorCtrl::SaveImage(BSTR bstrFullPath) {
  const auto path = HostText(bstrFullPath, kPathLimit);
  if (!path || !NamesStillType(*path)) return S_FALSE;
  return SaveImageCore(0, *path, "", true, true, true) ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::SaveImageEx(LONG lKey, BSTR bstrFullPath, BSTR bstrMemo, LONG bName, LONG bDate,
                                      LONG bEvent) {
  auto path = HostText(bstrFullPath, kPathLimit);
  const auto memo = HostText(bstrMemo, kMemoLimit);
  if (!path || !memo) return S_FALSE;
  int monitor;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = Connections().FindByKey(lKey);
    if (!r) return S_FALSE;
    monitor = r->monitor;
  }
  if (!NamesStillType(*path)) {
    plat::FileDialogRequest request;
    request.owner = WindowHandle();
    request.defaultExt = ".bmp";
    request.initialName = "image";
    request.filter = "image Files (*.jpg)|*.jpg|BMP Files (*.bmp)|*.bmp||";
    request.flags = kHideReadOnly | kOverwritePrompt;
    path = plat::AskFileDialog(request);
    if (!path || path->empty()) return S_FALSE;
  }
  return SaveImageCore(monitor, *path, *memo, bName != 0, bDate != 0, bEvent != 0) ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::SaveImageEx2(LONG lKey, BSTR bstrFullPath, BSTR bstrMemo, LONG bName, LONG bDate,
                                       LONG bEvent, LONG* pSecTime, SHORT* pSecMiliTime, LONG* pDST) {
  const auto path = HostText(bstrFullPath, kPathLimit);
  const auto memo = HostText(bstrMemo, kMemoLimit);
  if (!path || !memo || !NamesStillType(*path)) return S_FALSE;
  int monitor;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = Connections().FindByKey(lKey);
    if (!r) return S_FALSE;
    monitor = r->monitor;
  }
  if (!m_snapshotLink || !m_snapshotLink->HasPanel(monitor)) return S_FALSE;
  CSnapshotLink::FrameTime time;
  const bool saved =
      m_snapshotLink->SaveQueuedFrames(monitor, *path, *memo, bName != 0, bDate != 0, bEvent != 0, &time);
  if (pSecTime) *pSecTime = time.seconds;
  if (pSecMiliTime) *pSecMiliTime = time.milliseconds;
  if (pDST) *pDST = time.daylight;
  return saved ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::SetSaveImagePath(BSTR DirPath, LONG FileType) {
  const auto folder = HostText(DirPath, kSaveFolderLimit);
  if (!folder) return S_FALSE;
  if (m_snapshotLink) m_snapshotLink->SetSaveImagePath(*folder, uint16_t(FileType));
  return S_OK;
}

bool CVORNMonitorCtrl::LoadImageCore(const std::string& bytes, int32_t lKey, int monitor, const std::string& path) {
  m_lastLoadedImage = path;
  CConnectionRecord* record;
  {
    CMyLock lock(&m_controlLock);
    record = Connections().FindByMonitor(monitor);
    if (!record) record = Connections().AllocConnection(lKey, monitor);
    if (!record) return false;
  }
  std::string name = path;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (const size_t slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
  const auto shown =
      m_snapshotLink->ShowStill(monitor, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), name);
  CMyLock lock(&m_controlLock);
  if (!Connections().FindByMonitor(monitor)) return false;
  if (shown.parsed) {
    std::snprintf(record->siteName, sizeof record->siteName, "%s", shown.siteName.c_str());
    record->state.store(kStatePlaying);
  } else {
    record->state.store(kStateIdle);
  }
  return true;
}

HRESULT CVORNMonitorCtrl::LoadImage(BSTR bstrFullPath) {
  const auto path = HostText(bstrFullPath, kPathLimit);
  if (!path || !m_snapshotLink) return S_FALSE;
  // Read first: a path that cannot be read leaves the shown connection be.
  const auto bytes = plat::ReadWholeFile(*path);
  if (!bytes) return S_FALSE;
  const int monitor = m_snapshotLink->SelectedPanel();
  if (monitor < 0 || !m_snapshotLink->HasPanel(monitor)) return S_FALSE;
  {
    CMyLock lock(&m_controlLock);
    if (CConnectionRecord* r = Connections().FindByMonitor(monitor))
      Connections().ReleaseConnection(r, {.notify = true, .unlink = true, .clearPanel = true});
  }
  Connections().FinishReleases();
  LoadImageCore(*bytes, -1, monitor, *path);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::LoadImageEx(LONG lKey, BSTR bstrFullPath) {
  const auto path = HostText(bstrFullPath, kPathLimit);
  if (!path || !m_snapshotLink) return S_FALSE;
  const int monitor = m_snapshotLink->FreePanel();
  if (monitor < 0) return S_FALSE;
  const auto bytes = plat::ReadWholeFile(*path);
  if (!bytes) return S_FALSE;
  {
    CMyLock lock(&m_controlLock);
    if (CConnectionRecord* r = Connections().FindByKey(lKey))
      Connections().ReleaseConnection(r, {.notify = true, .unlink = true, .clearPanel = true});
  }
  Connections().FinishReleases();
  return LoadImageCore(*bytes, lKey, monitor, *path) ? S_OK : S_FALSE;
}
