// The control window's remaining message handlers: the wheel, the two
// warnings shown once at a time, the device-name record, the panels'
// auxiliary switches, panel lists and PTZ setup, and the picture-size check.
#include <array>
#include <memory>
#include <vector>

#include "control/language/language.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/clock.h"
#include "platform/base/my_lock.h"
#include "platform/ui/message_box.h"

namespace {

constexpr UINT kMsgLowResource = 0x400 + 44, kMsgSetAuxSetup = 0x400 + 235, kMsgPanelListNotice = 0x400 + 250,
               kMsgOpenPtzControl = 0x400 + 252, kMsgHddFull = 0x400 + 704;
constexpr UINT kTextLowResource = 61685, kTextHddFull = 61701;
// The slots of the two "shown once at a time" flags.
constexpr int kLowResourceSlot = 0, kHddFullSlot = 1;

}  // namespace

void CVORNMonitorCtrl::InstallMessageHandlers() {
  CMessageMap& map = m_messageMap;
  map.Add(WM_MOUSEWHEEL, [this](UINT, WPARAM w, LPARAM l, BOOL&) -> LRESULT {
    m_viewerManager->PostToFocusedPanel(WM_MOUSEWHEEL, w, l);
    return 0;
  });
  map.Add(kMsgLowResource, [this](UINT, WPARAM, LPARAM, BOOL&) {
    return OnShowOnce(kLowResourceSlot, kTextLowResource, "Warning", MB_OK | MB_ICONEXCLAMATION | MB_TOPMOST);
  });
  map.Add(kMsgHddFull, [this](UINT, WPARAM, LPARAM, BOOL&) {
    return OnShowOnce(kHddFullSlot, kTextHddFull, "Error", MB_OK | MB_ICONHAND | MB_TOPMOST);
  });
  // The device-name record is the sender's, read during the send.
  map.Add(kMsgDeviceName, [this](UINT, WPARAM w, LPARAM l, BOOL&) -> LRESULT {
    if (l)
      Connections().OnDeviceNameReceived(int32_t(uint32_t(w)), reinterpret_cast<const uint8_t*>(l), kDeviceNameSize);
    return 0;
  });
  map.Add(kMsgSetAuxSetup, [this](UINT, WPARAM w, LPARAM l, BOOL&) { return OnSetAuxSetup(w, l); });
  // A list of panel numbers (a new std::vector<int32_t> in wParam) that
  // changes nothing here; the handler frees it.
  map.Add(kMsgPanelListNotice, [](UINT, WPARAM w, LPARAM, BOOL&) -> LRESULT {
    std::unique_ptr<std::vector<int32_t>> panels(reinterpret_cast<std::vector<int32_t>*>(w));
    return 0;
  });
  map.Add(kMsgOpenPtzControl, [this](UINT, WPARAM w, LPARAM l, BOOL&) { return OnOpenPtzControl(w, l); });
  // Timer 101 and the remote-control object's queued messages.
  map.Add(WM_TIMER, [this](UINT, WPARAM w, LPARAM, BOOL& handled) -> LRESULT {
    if (w != ctrltimer::RemoteControl) {
      handled = FALSE;
      return 0;
    }
    return OnRemoteControlTimer();
  });
  map.Add(kMsgRemoteControl, [this](UINT, WPARAM w, LPARAM l, BOOL&) -> LRESULT {
    OnRemoteControlMessage(uint32_t(w), reinterpret_cast<vornnet_msg_t*>(l));
    return 0;
  });
  map.Add(ctrlmsg::RemoteControlToggle,
          [this](UINT, WPARAM w, LPARAM l, BOOL&) { return OnRemoteControlToggle(w, l); });
  map.Add(ctrlmsg::RemoteMouse, [this](UINT, WPARAM w, LPARAM l, BOOL&) { return OnRemoteMouse(w, l); });
  map.Add(ctrlmsg::RequestBookmarks, [this](UINT, WPARAM w, LPARAM, BOOL&) { return OnRequestBookmarks(w); });
  map.Add(ctrlmsg::AddBookmark, [this](UINT, WPARAM w, LPARAM l, BOOL&) { return OnAddBookmark(w, l); });
  map.Add(kMsgBookmarks, [this](UINT, WPARAM w, LPARAM l, BOOL&) -> LRESULT {
    OnBookmarksReceived(int32_t(uint32_t(w)), reinterpret_cast<vornnet_msg_t*>(l));
    return 0;
  });
}

LRESULT CVORNMonitorCtrl::OnShowOnce(int slot, UINT textId, const char* caption, UINT type) {
  // Set before the box shows: a second message while it is up shows nothing.
  if (m_messageBoxFlags[slot]) return 0;
  m_messageBoxFlags[slot] = 1;
  const std::string text = LoadResText(textId);
  if (MessageBox(WindowHandle(), text.c_str(), caption, type) == IDOK) m_messageBoxFlags[slot] = 0;
  return 0;
}

LRESULT CVORNMonitorCtrl::OnSetAuxSetup(WPARAM panel, LPARAM block) {
  // The two switch words {7 or 8, 1 on or 2 off} belong to the sender.
  const auto* words = reinterpret_cast<const std::array<int32_t, 2>*>(block);
  if (!words) return 0;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByMonitor(int32_t(panel));
  if (r && r->net) r->net->SetAuxSetup((*words)[0], (*words)[1]);
  return 0;
}

LRESULT CVORNMonitorCtrl::OnOpenPtzControl(WPARAM panel, LPARAM flag) {
  if (int32_t(panel) < 0) return 0;
  // The panel logs its PTZ control in with its connection's login itself.
  m_viewerManager->OpenPanelPtzSetup(int32_t(panel), int(flag));
  return 0;
}

// --- Picture size ---

namespace {
// The picture lines of the 525-line heights, from the quarter picture up.
constexpr std::array<std::pair<int, int>, 4> k525Lines{{{72, 60}, {144, 121}, {288, 243}, {576, 486}}};
}  // namespace

PictureSize CVORNMonitorCtrl::PictureLines(PictureSize size, uint32_t standard) {
  if (standard != 0) {
    for (auto [from, lines] : k525Lines)
      if (size.height == from) size.height = lines;
  } else if (size.width >= 641 && size.width <= 799) {
    size.height = 480;
  } else if (size.height == 288) {
    size.height = 240;
  } else if (size.height == 576) {
    size.height = 480;
  }
  return size;
}

bool CVORNMonitorCtrl::PictureSizeOf(CConnectionRecord* record, const vornnet::FrameHeader& header, PictureSize* out) {
  PictureSize size;
  bool fromDecoder = false;
  if (record) {
    std::lock_guard<std::mutex> frames(record->frameLock);
    if (record->decoder) {
      if (!record->decoder->LastPictureSize(&size.width, &size.height)) return false;
      fromDecoder = true;
    }
  }
  if (!fromDecoder) size = LookupResolutionSize(header.resolution, header.standard);
  if (size.width <= 0 || size.height <= 0) return false;
  *out = PictureLines(size, header.standard);
  return true;
}

bool CVORNMonitorCtrl::CheckPictureSize(CConnectionRecord* record, const vornnet::FrameHeader& header, int32_t* width,
                                        int32_t* height) {
  PictureSize size;
  if (!PictureSizeOf(record, header, &size)) return false;
  *width = size.width;
  *height = size.height;
  AskWindowSize(size);
  return true;
}

void CVORNMonitorCtrl::AskWindowSize(const PictureSize& size) {
  RECT client{};
  if (const HWND hwnd = WindowHandle()) GetClientRect(hwnd, &client);
  if (size.width != RectWidth(client) || size.height != RectHeight(client))
    m_deferredQueue.Post(ctrlmsg::ResizeMonitor, WPARAM(uint32_t(size.width)), LPARAM(size.height));
}

void CVORNMonitorCtrl::FitWindowToPicture() {
  constexpr uint64_t kFitIntervalMs = 500;
  if (m_Stretch != 0 || !m_connections || !WindowHandle()) return;
  const uint64_t now = plat::GetTickCount64();
  if (now - m_lastFitMs < kFitIntervalMs) return;
  m_lastFitMs = now;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = m_connections->FindByKey(-1);
  if (!r || r->state.load() != kStatePlaying) return;
  vornnet::FrameHeader header;
  if (!m_viewerManager->PanelLastFrameHeader(r->monitor, &header)) return;
  // The window's own line rule may give another height than the picture's:
  // a size asked for once is not asked for again.
  PictureSize size;
  if (!PictureSizeOf(r, header, &size)) return;
  if (size.width == m_lastFitSize.width && size.height == m_lastFitSize.height) return;
  AskWindowSize(size);
  m_lastFitSize = size;
}
