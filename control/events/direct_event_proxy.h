#pragma once
// The direct-sink route: fires the control's events to the direct sinks,
// objects advised on the control's connection point of IVORNMonitorCtrlEvents
// (vorn::IID_IVORNMonitorCtrlEvents), called through that interface with the
// arguments as plain values (a BSTR as the caller's own text pointer), without
// packing them.
//
// Only events whose row of the event table routes them to both kinds of sink
// reach a direct sink; for the others the Fire_ function calls nothing and
// returns 0. Otherwise it returns the HRESULT of the last sink called, 0 when
// none is advised. Sinks are called in the order of advising.
//
// Any thread may fire; the sink list is guarded by the point, and a sink
// unadvised during a fire (also by itself) is not called after its Unadvise
// and never after it is released.
#include <cstdint>

#include "automation/monitor_ctrl_tables.h"
#include "control/events/ivorn_monitor_ctrl_events.h"
#include "platform/com/connection_point.h"

class CProxyIVORNMonitorCtrlEvents {
 public:
  // `container` is the object that answers FindConnectionPoint; the point
  // counts its references there.
  explicit CProxyIVORNMonitorCtrlEvents(IConnectionPointContainer* container);
  CProxyIVORNMonitorCtrlEvents(const CProxyIVORNMonitorCtrlEvents&) = delete;
  CProxyIVORNMonitorCtrlEvents& operator=(const CProxyIVORNMonitorCtrlEvents&) = delete;

  plat::com::ConnectionPoint& DirectEventPoint() { return m_point; }

  // One Fire_ function per event of the list in automation/monitor_ctrl_tables.h.
  VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_FIRE_DECLARATION)

 private:
  template <vorn::EventRoutes kRoutes, class... P, class... A>
  LONG Fire(HRESULT (IVORNMonitorCtrlEvents::*method)(P...), A... args);

  plat::com::ConnectionPoint m_point;
};
