#pragma once
// The control's two event routes together, in the order every firing site
// uses: the direct sinks (IVORNMonitorCtrlEvents, direct_event_proxy.h) first,
// then the dispatch sinks of the connection point (_IVORNMonitorCtrlEvents by
// IDispatch::Invoke, dispatch_event_proxy.h), with the same arguments; each
// route skips the events its row does not give it. Each Fire_ function
// returns what the dispatch route returns; a site that needs one route's
// value alone calls that base's Fire_ function.
//
// The control derives from this class (or holds one), constructs it with
// itself as the container, answers FindConnectionPoint through
// FindEventPoint, and calls UnadviseAllEvents when it is torn down.
#include "control/events/direct_event_proxy.h"
#include "control/events/dispatch_event_proxy.h"

class CMonitorCtrlEventSource : public CProxyIVORNMonitorCtrlEvents, public CProxy_IVORNMonitorCtrlEvents {
 public:
  explicit CMonitorCtrlEventSource(IConnectionPointContainer* container);

  // The point of vorn::DIID__IVORNMonitorCtrlEvents or
  // vorn::IID_IVORNMonitorCtrlEvents, with a reference for the caller;
  // CONNECT_E_NOCONNECTION for any other IID.
  HRESULT FindEventPoint(REFIID iid, IConnectionPoint** point);
  // Releases every advised sink of both points.
  void UnadviseAllEvents();

  // One Fire_ function per event of the list in automation/monitor_ctrl_tables.h.
  VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_FIRE_DECLARATION)
};
