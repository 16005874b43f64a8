#pragma once
// The connection-point route: fires the control's events to the dispatch
// sinks advised on its connection point of _IVORNMonitorCtrlEvents
// (vorn::DIID__IVORNMonitorCtrlEvents), by IDispatch::Invoke. Every event of
// the list takes this route, except ChannelOpenPrevented, which is never fired.
//
// Each Fire_ function takes the event's arguments in the event's order and
// calls Invoke(DISPID, DISPATCH_METHOD) on every sink in the order of
// advising. Every sink gets a freshly packed argument array, last argument in
// element 0: long VT_I4, short VT_I2, double VT_R8, uint64 VT_UI8, an
// interface VT_DISPATCH with a reference held for the call, a BSTR VT_BSTR
// holding a copy (a null text stays a null BSTR). The array and the sink's
// result are cleared after each Invoke, so a fire leaves every reference
// count and allocation as it found them.
//
// Returns the 32-bit value of the last sink's result (0 when that result is
// empty or has no 32-bit form; 0 when no sink is advised, and then nothing is
// allocated). When a text cannot be copied the fire stops before the next
// sink, frees what was packed and returns E_OUTOFMEMORY. An event whose row
// says it is declared only reaches no sink.
//
// Any thread may fire; the sink list is guarded by the point. A sink advised
// or unadvised during a fire (also by itself, from another thread) is called
// by that fire at most up to its Unadvise, and never after it is released.
#include <cstdint>

#include "automation/monitor_ctrl_tables.h"
#include "control/events/ivorn_monitor_ctrl_events.h"
#include "platform/com/connection_point.h"

class CProxy_IVORNMonitorCtrlEvents {
 public:
  // `container` is the object that answers FindConnectionPoint; the point
  // counts its references there.
  explicit CProxy_IVORNMonitorCtrlEvents(IConnectionPointContainer* container);
  virtual ~CProxy_IVORNMonitorCtrlEvents() = default;
  CProxy_IVORNMonitorCtrlEvents(const CProxy_IVORNMonitorCtrlEvents&) = delete;
  CProxy_IVORNMonitorCtrlEvents& operator=(const CProxy_IVORNMonitorCtrlEvents&) = delete;

  plat::com::ConnectionPoint& DispatchEventPoint() { return m_point; }

  // One Fire_ function per event of the list in automation/monitor_ctrl_tables.h.
  VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_FIRE_DECLARATION)

 protected:
  // Copies a text argument for one sink; null when out of memory. Virtual so
  // the failure path can be driven.
  virtual BSTR CopyText(const OLECHAR* text);

 private:
  template <vorn::EventRoutes kRoutes, class... A>
  LONG Fire(DISPID dispid, A... args);
  template <class A>
  bool Pack(VARIANT& slot, A value);

  plat::com::ConnectionPoint m_point;
};
