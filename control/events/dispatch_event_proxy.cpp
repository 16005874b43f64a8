#include "control/events/dispatch_event_proxy.h"

#include <array>
#include <type_traits>

#include "platform/com/dispatch_table.h"

using vorn::EventRoutes;

namespace {

// The result of a sink's Invoke as the firing site sees it.
LONG ResultValue(const VARIANT& result) {
  switch (result.vt) {
    case VT_I4:
    case VT_UI4:
    case VT_ERROR:
      return result.lVal;
    default: {
      VARIANT converted;
      VariantInit(&converted);
      if (FAILED(VariantChangeType(&converted, &result, 0, VT_I4))) return 0;
      return converted.lVal;
    }
  }
}

}  // namespace

CProxy_IVORNMonitorCtrlEvents::CProxy_IVORNMonitorCtrlEvents(IConnectionPointContainer* container)
    : m_point(container, vorn::DIID__IVORNMonitorCtrlEvents) {}

BSTR CProxy_IVORNMonitorCtrlEvents::CopyText(const OLECHAR* text) { return SysAllocString(text); }

template <class A>
bool CProxy_IVORNMonitorCtrlEvents::Pack(VARIANT& slot, A value) {
  if constexpr (std::is_same_v<A, LONG>) {
    slot.vt = VT_I4;
    slot.lVal = value;
  } else if constexpr (std::is_same_v<A, SHORT>) {
    slot.vt = VT_I2;
    slot.iVal = value;
  } else if constexpr (std::is_same_v<A, double>) {
    slot.vt = VT_R8;
    slot.dblVal = value;
  } else if constexpr (std::is_same_v<A, uint64_t>) {
    slot.vt = VT_UI8;
    slot.ullVal = value;
  } else if constexpr (std::is_same_v<A, IDispatch*>) {
    if (value) value->AddRef();
    slot.vt = VT_DISPATCH;
    slot.pdispVal = value;
  } else {
    static_assert(std::is_same_v<A, BSTR>);
    BSTR copy = nullptr;
    if (value && !(copy = CopyText(value))) return false;
    slot.vt = VT_BSTR;
    slot.bstrVal = copy;
  }
  return true;
}

template <EventRoutes kRoutes, class... A>
LONG CProxy_IVORNMonitorCtrlEvents::Fire(DISPID dispid, A... args) {
  if constexpr (kRoutes == EventRoutes::DeclaredOnly) return 0;
  constexpr size_t kCount = sizeof...(A);
  LONG value = 0;
  bool outOfMemory = false;
  m_point.ForEachSink<IDispatch>([&](IDispatch* sink) {
    if (outOfMemory) return;
    // One more slot than needed so an event without arguments has an array too.
    std::array<VARIANT, kCount + 1> packed;
    for (VARIANT& v : packed) VariantInit(&v);
    auto clear = [&] { for (VARIANT& v : packed) VariantClear(&v); };
    // Element 0 holds the last argument.
    [[maybe_unused]] size_t slot = kCount;
    const bool ok = (Pack(packed[--slot], args) && ...);
    if (!ok) {
      clear();
      outOfMemory = true;
      return;
    }
    DISPPARAMS params;
    params.rgvarg = kCount ? packed.data() : nullptr;
    params.cArgs = UINT(kCount);
    VARIANT result;
    VariantInit(&result);
    sink->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    value = ResultValue(result);
    VariantClear(&result);
    clear();
  });
  return outOfMemory ? E_OUTOFMEMORY : value;
}

#define VORN_EVENT_FIRE(name, dispid, routes, ...)                                        \
  LONG CProxy_IVORNMonitorCtrlEvents::Fire_##name(VORN_EVENT_PARAMS(__VA_ARGS__)) {       \
    return Fire<EventRoutes::routes>(dispid __VA_OPT__(, ) VORN_EVENT_ARGS(__VA_ARGS__)); \
  }
VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_FIRE)
#undef VORN_EVENT_FIRE
