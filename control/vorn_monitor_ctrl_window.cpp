// The control's window: its message map, creation, timers and teardown, and
// the OLE interfaces through which a host places it.
#include <algorithm>
#include <array>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/byte_order.h"
#include "platform/base/my_lock.h"
#include "platform/base/thread.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"

namespace {

// The control's background behind and between the panels.
constexpr COLORREF kBackgroundColour = RGB(0, 0, 0);

// The timers the window starts when it is created, with their periods.
constexpr std::array<std::pair<UINT_PTR, UINT>, 4> kCreationTimers{{
    {ctrltimer::FrameRateCheck, ctrltimer::FrameRateCheckMs},
    {ctrltimer::FrameRateSample, ctrltimer::FrameRateSampleMs},
    {ctrltimer::UserStatus, ctrltimer::UserStatusMs},
    {ctrltimer::DrainQueue, ctrltimer::DrainQueueMs},
}};
constexpr std::array<UINT_PTR, 7> kAllTimers{ctrltimer::FrameRateCheck, ctrltimer::FrameRateSample,
                                             ctrltimer::UserStatus,     ctrltimer::RestartPlay,
                                             ctrltimer::DefaultFrameRate, ctrltimer::DrainQueue,
                                             ctrltimer::RemoteControl};

// The ids the deferred queue carries; anything else found there is skipped.
bool IsQueueMessage(UINT message) {
  switch (message) {
    case 0x1300: case 0x415: case 0x417: case 0x41D: case 0x42A: case 0x42B: case 0x42D:
    case 0x42E:  case 0x431: case 0x435: case 0x436: case 0x4E5: case 0x6BF: case 0x6C0: case 0x1301:
    case 0x1302: case 0x1303:
      return true;
    default:
      return false;
  }
}

bool IsForwardedKey(WPARAM key) {
  switch (key) {
    case VK_TAB: case VK_PRIOR: case VK_NEXT: case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN:
      return true;
    default:
      return false;
  }
}

}  // namespace

void CVORNMonitorCtrl::InstallWindowHandlers() {
  auto member = [this](LRESULT (CVORNMonitorCtrl::*handler)(UINT, WPARAM, LPARAM, BOOL&)) {
    return [this, handler](UINT m, WPARAM w, LPARAM l, BOOL& handled) { return (this->*handler)(m, w, l, handled); };
  };
  auto answerZero = [](UINT, WPARAM, LPARAM, BOOL&) -> LRESULT { return 0; };
  CMessageMap& map = m_messageMap;
  map.Add(WM_PAINT, member(&CVORNMonitorCtrl::OnPaint));
  map.Add(WM_ERASEBKGND, answerZero);
  map.Add(WM_SHOWWINDOW, answerZero);
  map.Add(WM_MOUSEMOVE, answerZero);
  map.Add(WM_SIZE, member(&CVORNMonitorCtrl::OnSize));
  map.Add(WM_INITDIALOG, member(&CVORNMonitorCtrl::OnInitDialog));
  map.Add(WM_DESTROY, member(&CVORNMonitorCtrl::OnDestroy));
  map.Add(WM_TIMER, member(&CVORNMonitorCtrl::OnTimer));
  map.Add(ctrlmsg::DeviceErrorCode, member(&CVORNMonitorCtrl::OnDeviceErrorCode));
  map.Add(ctrlmsg::MonitorLooped, member(&CVORNMonitorCtrl::OnMonitorLooped));
  map.Add(ctrlmsg::MonitorCleaned, member(&CVORNMonitorCtrl::OnMonitorCleaned));
  map.AddRange(ctrlmsg::PanelSelected, ctrlmsg::DroppedOutside, member(&CVORNMonitorCtrl::OnPanelMouse));
  map.Add(WM_KEYDOWN, member(&CVORNMonitorCtrl::OnKeyDown));
  map.Add(ctrlmsg::ServiceGroupChanged, member(&CVORNMonitorCtrl::OnServiceChannelGroupChanged));
  map.Add(ctrlmsg::ResizeMonitor, member(&CVORNMonitorCtrl::OnResizeMonitor));

  // A library message that reaches the teardown (or no handler) goes back to
  // the library exactly once.
  m_deferredQueue.SetRelease(ctrlmsg::NetworkMessage, [this](const DeferredMessage& entry) {
    m_netObject->FreeMessage(reinterpret_cast<vornnet_msg_t*>(entry.lParam));
  });
}

LRESULT CVORNMonitorCtrl::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  // Sockets need no start-up here. The byte-order probe runs as the window
  // comes up, before any device record is parsed.
  m_renderWords[0] = 1;
  m_renderWords[1] = 10;
  m_renderWords[2] = 1;
  (void)IsHostBigEndian();
  DEVMODEA mode;
  m_displayBitDepth = EnumDisplaySettings(nullptr, ENUM_CURRENT_SETTINGS, &mode) ? int32_t(mode.dmBitsPerPel) : 32;
  // A depth without its output keeps the 24-bit one.
  m_decoderOutputFormat.store(std::max(DecoderOutputFormat(m_RGBMode, m_displayBitDepth), 0));
  const HWND hwnd = WindowHandle();
  RECT client{};
  GetClientRect(hwnd, &client);
  m_viewerManager->CreatePanels(hwnd, client);
  for (const auto& [id, period] : kCreationTimers) SetTimer(hwnd, id, period, nullptr);
  return TRUE;
}

LRESULT CVORNMonitorCtrl::OnDestroy(UINT, WPARAM, LPARAM, BOOL&) {
  const HWND hwnd = WindowHandle();
  for (UINT_PTR id : kAllTimers) KillTimer(hwnd, id);
  // The connection layer's override serves both interfaces.
  static_cast<IVORNMonitorCtrl*>(this)->DisconnectAll();
  // Nothing may reach the host while the window goes: queued entries are
  // given back to their owners, never dispatched, and no event fires.
  m_deferredQueue.DiscardAll();
  return 0;
}

LRESULT CVORNMonitorCtrl::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
  if (wParam != ctrltimer::DrainQueue) {
    handled = FALSE;  // the other timers belong to later entries of the map
    return 0;
  }
  DrainDeferredQueue();
  return 0;
}

void CVORNMonitorCtrl::DrainDeferredQueue() {
  for (const DeferredMessage& entry : m_deferredQueue.TakeAll()) {
    if (!IsQueueMessage(entry.message)) continue;
    LRESULT ignored = 0;
    if (!m_messageMap.Process(entry.message, entry.wParam, entry.lParam, &ignored)) m_deferredQueue.ReleaseEntry(entry);
  }
  FitWindowToPicture();
}

LRESULT CVORNMonitorCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&) {
  const HWND hwnd = WindowHandle();
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  if (hdc) {
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH brush = CreateSolidBrush(kBackgroundColour);
    FillRect(hdc, &client, brush);
    DeleteObject(brush);
  }
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT CVORNMonitorCtrl::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&) {
  m_viewerManager->LayOut(LOWORD(lParam), HIWORD(lParam));
  return 0;
}

LRESULT CVORNMonitorCtrl::OnDeviceErrorCode(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  const LONG key = LONG(wParam);
  const LONG code = LONG(lParam);
  if (key < 0)
    Fire_ErrorReceived(code, 0);
  else
    Fire_ErrorReceived2(key, code, 0);
  return 0;
}

LRESULT CVORNMonitorCtrl::OnMonitorLooped(UINT, WPARAM, LPARAM, BOOL&) {
  Fire_MonLooped();
  return 0;
}

LRESULT CVORNMonitorCtrl::OnMonitorCleaned(UINT, WPARAM wParam, LPARAM, BOOL&) {
  Fire_MonCleaned(LONG(wParam));
  return 0;
}

LRESULT CVORNMonitorCtrl::OnPanelMouse(UINT message, WPARAM wParam, LPARAM lParam, BOOL&) {
  // The point messages carry the address of two 32-bit integers, valid only
  // while the sender waits.
  const auto* point = reinterpret_cast<const int32_t*>(lParam);
  switch (message) {
    case ctrlmsg::PanelSelected:
      Fire_MonSelected(SHORT(wParam));
      break;
    case ctrlmsg::PanelDoubleClicked:
      Fire_MouseDblClicked();
      break;
    case ctrlmsg::PanelsSwapped:
      // The panels carry their pictures with them; their connections follow.
      Connections().SwapPanelNumbers(int32_t(wParam), int32_t(lParam));
      Fire_MonSwapped(SHORT(wParam), SHORT(lParam));
      break;
    case ctrlmsg::MousePosition:
      if (point) Fire_MouseMoved(point[0], point[1]);
      break;
    case ctrlmsg::DroppedOutside: {
      if (!point) break;
      LONG key = -1;  // a panel without a connection
      {
        CMyLock lock(&m_controlLock);
        if (const CConnectionRecord* r = Connections().FindByMonitor(int32_t(wParam))) key = r->lKey;
      }
      Fire_MouseDropped(key, point[0], point[1]);
      break;
    }
    default:
      break;
  }
  return 0;
}

LRESULT CVORNMonitorCtrl::OnKeyDown(UINT, WPARAM wParam, LPARAM, BOOL& handled) {
  // Escape on the grid (relayed by the viewer manager) asks the host to
  // leave its full-screen view; other keys go on to later entries.
  if (wParam != VK_ESCAPE) {
    handled = FALSE;
    return 0;
  }
  Fire_CloseFullScreen();
  return 0;
}

void CVORNMonitorCtrl::DestroyControlWindow() {
  if (!m_window) return;
  m_window->Destroy();
  m_window.reset();
}

HRESULT CVORNMonitorCtrl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  return FindEventPoint(iid, point);
}

HRESULT CVORNMonitorCtrl::DoVerb(LONG verb, MSG*, IUnknown*, LONG, HWND parent, const RECT* position) {
  switch (verb) {
    case OLEIVERB_PRIMARY: case OLEIVERB_SHOW: case OLEIVERB_UIACTIVATE: case OLEIVERB_INPLACEACTIVATE:
      break;
    default:
      return OLEOBJ_S_INVALIDVERB;
  }
  if (WindowHandle()) return S_OK;
  if (!position || !IsWindow(parent) || GetWindowThreadId(parent) != plat::CurrentThreadId()) return E_INVALIDARG;
  auto window = std::make_unique<CControlWindow>(&m_messageMap);
  // Handlers run during creation and look the handle up through m_window.
  m_window = std::move(window);
  if (!m_window->CreateIn(parent, *position)) {
    m_window.reset();
    return E_FAIL;
  }
  return S_OK;
}

HRESULT CVORNMonitorCtrl::Close(DWORD) {
  DestroyControlWindow();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = WindowHandle();
  return *window ? S_OK : E_FAIL;
}

HRESULT CVORNMonitorCtrl::InPlaceDeactivate() { return Close(OLECLOSE_NOSAVE); }

HRESULT CVORNMonitorCtrl::SetObjectRects(const RECT* position, const RECT*) {
  if (!position) return E_POINTER;
  const HWND hwnd = WindowHandle();
  if (!hwnd) return E_UNEXPECTED;
  MoveWindow(hwnd, position->left, position->top, RectWidth(*position), RectHeight(*position), TRUE);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::TranslateAccelerator(MSG* msg) {
  const HWND hwnd = WindowHandle();
  if (!msg || !hwnd) return S_FALSE;
  const bool key = msg->message == WM_KEYDOWN && IsForwardedKey(msg->wParam);
  const bool leftButton =
      msg->message == WM_LBUTTONDOWN || msg->message == WM_LBUTTONUP || msg->message == WM_LBUTTONDBLCLK;
  if (key || leftButton) SendMessage(hwnd, msg->message, msg->wParam, msg->lParam);
  return S_FALSE;
}

// --- Monitor size ---

namespace {
// The picture lines of the video heights a host names, from the quarter
// picture up to the full one.
constexpr std::array<std::pair<int, int>, 4> kMonitorLines{{{72, 60}, {144, 121}, {288, 243}, {576, 486}}};
constexpr int kFullWidth = 720, kFullLines = 486;
}  // namespace

int CVORNMonitorCtrl::MonitorLines(int width, int height) {
  for (auto [h, lines] : kMonitorLines)
    if (height == h) return lines;
  // A full-width monitor shows the full picture whatever height it names.
  return width == kFullWidth ? kFullLines : height;
}

HRESULT CVORNMonitorCtrl::ResizeMonitor(LONG nWidth, LONG nHeight) {
  if (m_Stretch == 0) return S_FALSE;
  if (nWidth <= 0 || nHeight <= 0) return E_INVALIDARG;
  m_monitorWidth = nWidth;
  m_monitorHeight = nHeight;
  m_deferredQueue.Post(ctrlmsg::ResizeMonitor, WPARAM(uint32_t(nWidth)), LPARAM(nHeight));
  return S_OK;
}

LRESULT CVORNMonitorCtrl::OnResizeMonitor(UINT, WPARAM wParam, LPARAM lParam, BOOL&) {
  const HWND hwnd = WindowHandle();
  if (!hwnd) return 0;
  const int width = int(uint32_t(wParam));
  SetWindowPos(hwnd, nullptr, 0, 0, width, MonitorLines(width, int(lParam)), SWP_NOMOVE | SWP_NOZORDER);
  return 0;
}
