/*
 * Publishes the event map's two properties, Count and the indexed Mask, through one dispatch
 * table; get and put of a property share a DISPID.
 */
#include "automation/event_map.h"

namespace vorn {

const plat::com::DispatchTable<CEventMap>& CEventMap::Table() {
  using C = CEventMap;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IEventMap", IEventMapObject::kIid, {
      T::Get<&C::get_Count>("Count", 1, "pVal"),
      T::Put<&C::put_Count>("Count", 1, "newVal"),
      T::Get<&C::get_Mask>("Mask", 2, "index,pVal"),
      T::Put<&C::put_Mask>("Mask", 2, "index,newVal"),
  }};
  return table;
}

}  // namespace vorn
