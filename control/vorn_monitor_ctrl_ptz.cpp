// The host's way to the PTZ control of a connection's panel: its dispatch
// object, and starting and stopping PTZ mode.
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"

namespace {
constexpr HRESULT kNone = S_FALSE;  // no connection, or its panel has no control
}  // namespace

// The monitor of the selected panel's connection, or of the connection of
// `lKey`; -1 when there is none.
static int MonitorOf(CConnectionCore& core, const LONG* lKey) {
  CConnectionRecord* r = lKey ? core.FindByKey(*lKey) : core.FindByMonitor(core.Panels().SelectedPanel());
  return r ? r->monitor.load() : -1;
}

static HRESULT HandOut(CConnectionCore& core, CRITICAL_SECTION* lock, const LONG* lKey, IDispatch** ppInfo) {
  if (!ppInfo) return E_POINTER;
  *ppInfo = nullptr;
  CMyLock guard(lock);
  const int monitor = MonitorOf(core, lKey);
  if (monitor < 0) return kNone;
  IDispatch* d = core.Panels().PtzDispatch(monitor);
  if (!d) return kNone;
  d->AddRef();
  *ppInfo = d;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetIVORNPtzCtrl(IDispatch** ppInfo) {
  return HandOut(Connections(), &m_controlLock, nullptr, ppInfo);
}

HRESULT CVORNMonitorCtrl::GetIVORNPtzCtrlEx(LONG lKey, IDispatch** ppInfo) {
  return HandOut(Connections(), &m_controlLock, &lKey, ppInfo);
}

// The panel logs its PTZ control in with the connection's login, which it
// reads under the lock itself: the lock is not held across the call.
HRESULT CVORNMonitorCtrl::StartPTZ(LONG ChannelNumber) {
  CConnectionCore& core = Connections();
  if (ChannelNumber < 0 || !core.Panels().PanelExists(int(ChannelNumber))) return E_INVALIDARG;
  return core.Panels().StartPtz(int(ChannelNumber)) ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::StopPTZ() {
  CConnectionCore& core = Connections();
  const int monitor = core.Panels().SelectedPanel();
  return core.Panels().StopPtz(monitor) ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::StartPTZEx(LONG lKey) {
  CConnectionCore& core = Connections();
  int monitor;
  {
    CMyLock guard(&m_controlLock);
    monitor = MonitorOf(core, &lKey);
  }
  if (monitor < 0) return S_FALSE;
  return core.Panels().StartPtz(monitor) ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::StopPTZEx(LONG lKey) {
  CConnectionCore& core = Connections();
  int monitor;
  {
    CMyLock guard(&m_controlLock);
    monitor = MonitorOf(core, &lKey);
  }
  if (monitor < 0) return S_FALSE;
  return core.Panels().StopPtz(monitor) ? S_OK : S_FALSE;
}
