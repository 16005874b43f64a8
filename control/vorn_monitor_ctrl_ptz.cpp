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

// `ppInfo` is written only once a connection is found: a caller's variable
// stays as it was for a key the control does not know.
static HRESULT HandOut(CConnectionCore& core, CRITICAL_SECTION* lock, const LONG* lKey, IDispatch** ppInfo) {
  if (!ppInfo) return E_POINTER;
  CMyLock guard(lock);
  const int monitor = MonitorOf(core, lKey);
  if (monitor < 0) return kNone;
  *ppInfo = nullptr;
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

// The panel of `lKey`'s connection starts or stops PTZ mode; the lock is
// let go before, as the panel takes it itself.
static HRESULT SwitchPtzOf(CConnectionCore& core, CRITICAL_SECTION* lock, LONG lKey, bool on) {
  int monitor;
  {
    CMyLock guard(lock);
    monitor = MonitorOf(core, &lKey);
  }
  if (monitor < 0) return S_FALSE;
  return (on ? core.Panels().StartPtz(monitor) : core.Panels().StopPtz(monitor)) ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::StartPTZEx(LONG lKey) { return SwitchPtzOf(Connections(), &m_controlLock, lKey, true); }

HRESULT CVORNMonitorCtrl::StopPTZEx(LONG lKey) { return SwitchPtzOf(Connections(), &m_controlLock, lKey, false); }
