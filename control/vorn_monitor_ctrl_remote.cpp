// Remote mouse control: the user drives a recorder's own screen with the
// mouse over the panel of its remote channel. A second connection to the
// device (the remote-control object) carries the mouse, scaled to the
// device's 1920 x 1080 screen.
//
// The object's callback runs on its library thread and only queues the
// message; boxes, timer 101, the cursor and the object's destruction happen
// here on the user-interface thread, after the callback has returned.
#include <cstring>
#include <string>

#include "control/language/language.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"
#include "platform/ui/geometry.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"

namespace {

constexpr int kDeviceScreenWidth = 1920, kDeviceScreenHeight = 1080;
constexpr int kMinimumProtocolLevel = 6;
constexpr UINT kRemoteControlTimerMs = 1000;
constexpr UINT kTextNoPermission = 110;
// The device's refusals of a remote-control login.
constexpr uint32_t kNoPermission = 5, kRefused = 2;
constexpr int kRemoteControlPrompt = 0;

}  // namespace

bool CVORNMonitorCtrl::ScaleToDeviceScreen(const RECT& reference, int x, int y, int* outX, int* outY) {
  const int width = RectWidth(reference), height = RectHeight(reference);
  if (width <= 0 || height <= 0) return false;
  *outX = (x - reference.left) * kDeviceScreenWidth / width;
  *outY = (y - reference.top) * kDeviceScreenHeight / height;
  return true;
}

LRESULT CVORNMonitorCtrl::OnRemoteControlToggle(WPARAM panel, LPARAM on) {
  if (!on) {
    StopRemoteControl();
    return 0;
  }
  if (m_remotePanel >= 0 || m_pRemoteControl) StopRemoteControl();
  CConnectionRecord* r;
  {
    CMyLock lock(&m_controlLock);
    r = Connections().FindByMonitor(int32_t(panel));
  }
  if (r) StartRemoteControl(r);
  return 0;
}

void CVORNMonitorCtrl::StartRemoteControl(CConnectionRecord* record) {
  if (!record || m_pRemoteControl) return;
  // What the login needs, copied now: the prompt below runs a modal loop in
  // which the host may close the connection.
  struct Login {
    char address[sizeof CConnectionRecord::address] = {};
    char user[sizeof CConnectionRecord::user] = {};
    SecretText<sizeof CConnectionRecord::password> password;
    int32_t port = 0, key = 0, monitor = -1;
    uint16_t securityType = 0;
  } login;
  {
    CMyLock lock(&m_controlLock);
    if (!record->net || record->net->GetProtocolLevel() < kMinimumProtocolLevel) return;
    CopyBounded(login.address, sizeof login.address, record->address);
    CopyBounded(login.user, sizeof login.user, record->user);
    CopyBounded(login.password.text, sizeof login.password.text, record->password);
    login.port = record->port;
    login.key = record->lKey;
    login.monitor = record->monitor;
    login.securityType = record->securityType;
  }
  m_remoteActive = 0;
  if (m_AdminActivityLogin) {
    // The panel checks the typed password against its connection's login.
    std::string typed;
    const int confirmed = m_viewerManager->AskPanelPassword(login.monitor, kRemoteControlPrompt, &typed);
    if (confirmed) CopyBounded(login.password.text, sizeof login.password.text, typed.c_str());
    SecretText<1>::WipeBytes(typed.data(), typed.size());
    if (!confirmed) return;
    if (m_pRemoteControl) return;  // started meanwhile, from inside the prompt
    // The host may have closed the connection, or moved it, while the
    // prompt was up: then there is nothing to control.
    CMyLock lock(&m_controlLock);
    const CConnectionRecord* now = Connections().FindByKey(login.key);
    if (!now || !now->net || now->monitor != login.monitor) return;
  }
  CVornControlNetCtrl* object = nullptr;
  if (!CreateVornControlNetCtl(&object, login.address, uint16_t(login.port), login.user, login.password.text) ||
      !object)
    return;
  m_remoteArg = std::make_unique<RemoteCallbackArg>(RemoteCallbackArg{this, ++m_remoteGeneration});
  object->RegisterMessageCallback(2, &CVORNMonitorCtrl::OnRemoteControlCallback, m_remoteArg.get());
  m_pRemoteControl = object;
  m_remotePanel = login.monitor;
  object->SetUserDefinedValue(uint32_t(login.key));
  object->SetSecurityType(login.securityType);
  object->Login(login.user, login.password.text, 1);
}

int CVORNMonitorCtrl::OnRemoteControlCallback(void* arg, vornnet_msg_t* msg) {
  const auto* a = static_cast<const RemoteCallbackArg*>(arg);
  if (!a || !a->control->m_deferredQueue.Post(kMsgRemoteControl, WPARAM(a->generation), reinterpret_cast<LPARAM>(msg)))
    CConnectionCore::ReturnMessage(msg);
  return 0;
}

void CVORNMonitorCtrl::OnControlledConnectionReleased(const CConnectionRecord* record) {
  if (record && m_remotePanel.load() >= 0 && record->monitor.load() == m_remotePanel.load())
    m_deferredQueue.Post(kMsgRemoteControl, WPARAM(m_remoteGeneration.load()), 0);
}

void CVORNMonitorCtrl::OnRemoteControlMessage(uint32_t generation, vornnet_msg_t* msg) {
  // A message of an object already stopped is only returned.
  if (generation != m_remoteGeneration || !m_pRemoteControl) {
    if (msg) CConnectionCore::ReturnMessage(msg);
    return;
  }
  if (!msg) {  // the controlled panel's connection went
    StopRemoteControl();
    return;
  }
  if (msg->type == VORNNET_MSG_ERROR) {
    const uint32_t code = msg->error ? msg->error->code : 0;
    CConnectionCore::ReturnMessage(msg);
    StopRemoteControl();
    if (code == kNoPermission || code == kRefused)
      MessageBox(WindowHandle(), LoadResText(kTextNoPermission).c_str(), "", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const uint32_t status = msg->type == VORNNET_MSG_REPLY ? msg->param : 0;
  const int32_t key = int32_t(msg->userValue);
  CConnectionCore::ReturnMessage(msg);
  switch (status) {
    case REMOTE_STATUS_STARTED: {
      // Through a recorder hub the device's site is opened first; the
      // remote control starts with its answer.
      std::string site;
      {
        CMyLock lock(&m_controlLock);
        const CConnectionRecord* r = Connections().FindByKey(key);
        if (r && r->dvrs && r->siteSerial[0]) site = r->siteSerial;
      }
      if (!site.empty()) m_pRemoteControl->OpenDvrsSite(site.c_str());
      else BeginRemoteControl();
      break;
    }
    case REMOTE_STATUS_STARTED_SITE: BeginRemoteControl(); break;
    case REMOTE_STATUS_ENDED: StopRemoteControl(); break;
    default: break;
  }
}

void CVORNMonitorCtrl::BeginRemoteControl() {
  if (m_remoteActive) return;
  m_remoteActive = 1;
  if (const HWND hwnd = WindowHandle()) {
    SetTimer(hwnd, ctrltimer::RemoteControl, kRemoteControlTimerMs, nullptr);
    m_remoteTimerRunning = true;
  }
  if (m_remotePanel < 0) return;
  m_viewerManager->SetPanelRemoteControl(m_remotePanel, true);
  // The pacing buffer would hold the device's screen back behind the mouse.
  bool buffering = false;
  {
    CMyLock lock(&m_controlLock);
    const CConnectionRecord* r = Connections().FindByMonitor(m_remotePanel);
    buffering = r && r->buffering;
  }
  if (buffering && SetPanelBuffering(m_remotePanel, 0) == S_OK) m_remoteRestoreBuffering = true;
}

void CVORNMonitorCtrl::StopRemoteControl() {
  m_remoteActive = 0;
  if (m_pRemoteControl) {
    // Waits for a running callback; none runs after the destroy.
    m_pRemoteControl->RegisterMessageCallback(2, nullptr, nullptr);
    DestroyVornControlNetCtl(&m_pRemoteControl);
  }
  m_remoteArg.reset();
  ++m_remoteGeneration;
  if (m_remoteTimerRunning) {
    if (const HWND hwnd = WindowHandle()) KillTimer(hwnd, ctrltimer::RemoteControl);
    m_remoteTimerRunning = false;
  }
  if (m_remoteCursorHidden) {
    ShowCursor(TRUE);
    m_remoteCursorHidden = false;
  }
  const int panel = m_remotePanel;
  m_remotePanel = -1;
  if (panel >= 0) {
    m_viewerManager->SetPanelRemoteControl(panel, false);
    if (m_remoteRestoreBuffering) SetPanelBuffering(panel, 1);
  }
  m_remoteRestoreBuffering = false;
}

LRESULT CVORNMonitorCtrl::OnRemoteMouse(WPARAM code, LPARAM position) {
  if (!m_pRemoteControl || !m_remoteActive) return 0;
  RECT reference{};
  if (m_remotePanel >= 0) {
    if (!m_viewerManager->PanelPictureRect(m_remotePanel, &reference)) return 0;
  } else if (const HWND hwnd = WindowHandle()) {
    GetClientRect(hwnd, &reference);
  }
  // The position is packed as two signed 16-bit client coordinates.
  const int x = int16_t(LOWORD(position)), y = int16_t(HIWORD(position));
  int deviceX = 0, deviceY = 0;
  if (!ScaleToDeviceScreen(reference, x, y, &deviceX, &deviceY)) return 0;
  m_pRemoteControl->SendMouseEvent(int(code), deviceX, deviceY);
  SetCursor(LoadCursor(nullptr, IDC_CROSS));
  return 0;
}

LRESULT CVORNMonitorCtrl::OnRemoteControlTimer() {
  // The device's screen draws its own pointer: ours hides over the control.
  const HWND hwnd = WindowHandle();
  if (!hwnd || !m_remoteActive) return 0;
  POINT cursor{};
  RECT window{};
  GetCursorPos(&cursor);
  GetWindowRect(hwnd, &window);
  const bool inside = PtInRect(window, cursor);
  if (inside != m_remoteCursorHidden) {
    ShowCursor(inside ? FALSE : TRUE);
    m_remoteCursorHidden = inside;
  }
  return 0;
}
