#include "control/events/direct_event_proxy.h"

using vorn::EventRoutes;

CProxyIVORNMonitorCtrlEvents::CProxyIVORNMonitorCtrlEvents(IConnectionPointContainer* container)
    : m_point(container, vorn::IID_IVORNMonitorCtrlEvents) {}

template <EventRoutes kRoutes, class... P, class... A>
LONG CProxyIVORNMonitorCtrlEvents::Fire(HRESULT (IVORNMonitorCtrlEvents::*method)(P...), A... args) {
  if constexpr (kRoutes != EventRoutes::Both) return 0;
  HRESULT last = S_OK;
  m_point.ForEachSink<IVORNMonitorCtrlEvents>([&](IVORNMonitorCtrlEvents* sink) { last = (sink->*method)(args...); });
  return last;
}

#define VORN_EVENT_FIRE(name, dispid, routes, ...)                                                               \
  LONG CProxyIVORNMonitorCtrlEvents::Fire_##name(VORN_EVENT_PARAMS(__VA_ARGS__)) {                               \
    return Fire<EventRoutes::routes>(&IVORNMonitorCtrlEvents::name __VA_OPT__(, ) VORN_EVENT_ARGS(__VA_ARGS__)); \
  }
VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_FIRE)
#undef VORN_EVENT_FIRE
