#include "automation/monitor_ctrl_tables.h"

#include <iterator>

namespace vorn {
namespace {

// How the type library spells an argument type: the automation name of a
// value, the data object's interface name of an object.
constexpr const char* TypeLibraryName(VARTYPE type, const char* interfaceName) {
  switch (type) {
    case VT_I4: return "long";
    case VT_I2: return "short";
    case VT_R8: return "double";
    case VT_UI8: return "uint64";
    case VT_BSTR: return "BSTR";
    default: return interfaceName;
  }
}

// One argument of the list: its automation type, its name and how the type
// library spells its type (`spelled` is the list's own spelling).
template <class T>
constexpr EventParam ParamRow(const char* name, const char* spelled) {
  constexpr VARTYPE type = plat::com::AutomationType<T>::vt;
  return {type, name, TypeLibraryName(type, spelled)};
}

#define VORN_EVENT_PARAM_ROW(type, name) ParamRow<type>(#name, #type)

// Each event's arguments, closed by an empty row so that an event without
// arguments still has an array.
#define VORN_EVENT_PARAM_ROWS(name, dispid, routes, ...) \
  constexpr EventParam k##name[] = {VORN_EVENT_EACH(VORN_EVENT_PARAM_ROW, __VA_ARGS__) __VA_OPT__(, ) EventParam{}};
VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_PARAM_ROWS)
#undef VORN_EVENT_PARAM_ROWS
#undef VORN_EVENT_PARAM_ROW

#define VORN_EVENT_ROW(name, dispid, routes, ...)                                           \
  EventInfo{#name, dispid, EventRoutes::routes, std::size(k##name) > 1 ? k##name : nullptr, \
            uint8_t(std::size(k##name) - 1)},
constexpr EventInfo kEvents[] = {VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_ROW)};
#undef VORN_EVENT_ROW

}  // namespace

std::span<const EventInfo> IVORNMonitorCtrlEvents() { return kEvents; }

}  // namespace vorn
