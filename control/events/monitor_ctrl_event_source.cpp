/*
 * Joins the two event routes: both bases are built on the same container, one lookup covers both
 * points, and each generated Fire_ function calls the direct base and then the dispatch base.
 */
#include "control/events/monitor_ctrl_event_source.h"

#include <array>

CMonitorCtrlEventSource::CMonitorCtrlEventSource(IConnectionPointContainer* container)
    : CProxyIVORNMonitorCtrlEvents(container), CProxy_IVORNMonitorCtrlEvents(container) {}

HRESULT CMonitorCtrlEventSource::FindEventPoint(REFIID iid, IConnectionPoint** point) {
  const std::array<plat::com::ConnectionPoint*, 2> points{&DispatchEventPoint(), &DirectEventPoint()};
  return plat::com::FindConnectionPointIn(points, iid, point);
}

void CMonitorCtrlEventSource::UnadviseAllEvents() {
  DirectEventPoint().UnadviseAll();
  DispatchEventPoint().UnadviseAll();
}

// The base names are qualified because a plain Fire_ call here would find this class's own
// function and recurse.
#define VORN_EVENT_FIRE(name, dispid, routes, ...)                                   \
  LONG CMonitorCtrlEventSource::Fire_##name(VORN_EVENT_PARAMS(__VA_ARGS__)) {        \
    CProxyIVORNMonitorCtrlEvents::Fire_##name(VORN_EVENT_ARGS(__VA_ARGS__));         \
    return CProxy_IVORNMonitorCtrlEvents::Fire_##name(VORN_EVENT_ARGS(__VA_ARGS__)); \
  }
VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_FIRE)
#undef VORN_EVENT_FIRE
