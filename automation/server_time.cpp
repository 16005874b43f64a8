#include "automation/server_time.h"

namespace vorn {

const plat::com::DispatchTable<CServerTime>& CServerTime::Table() {
  using C = CServerTime;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IServerTime", IServerTimeObject::kIid, {
      T::Get<&C::get_nTimeMSec>("nTimeMSec", 1, "pVal"),
      T::Put<&C::put_nTimeMSec>("nTimeMSec", 1, "newVal"),
      T::Get<&C::get_bDST>("bDST", 2, "pVal"),
      T::Put<&C::put_bDST>("bDST", 2, "newVal"),
      T::Get<&C::get_nTimeZoneMin>("nTimeZoneMin", 3, "pVal"),
      T::Put<&C::put_nTimeZoneMin>("nTimeZoneMin", 3, "newVal"),
      T::Get<&C::get_nTimeSec>("nTimeSec", 4, "pVal"),
      T::Put<&C::put_nTimeSec>("nTimeSec", 4, "newVal"),
      T::Get<&C::get_CustomDSTType>("CustomDSTType", 5, "pVal"),
      T::Put<&C::put_CustomDSTType>("CustomDSTType", 5, "newVal"),
      T::Get<&C::get_CustomDST>("CustomDST", 6, "StartEnd,ValeType,pVal"),
      T::Put<&C::put_CustomDST>("CustomDST", 6, "StartEnd,ValeType,newVal"),
      T::Get<&C::get_nTimeZoneIndex>("nTimeZoneIndex", 7, "pVal"),
      T::Put<&C::put_nTimeZoneIndex>("nTimeZoneIndex", 7, "newVal"),
  }};
  return table;
}

uint8_t* CServerTime::ByteOf(LONG startEnd, LONG valeType) {
  if (startEnd != kStartBlock && startEnd != kEndBlock) return nullptr;
  // ValeType 4 and 5 address bytes 2 and 1: the device's order.
  static constexpr int kByte[] = {0, 2, 1, 3, 4, 5};
  if (valeType < 3 || valeType > 8) return nullptr;
  return (startEnd == kStartBlock ? m_start : m_end) + kByte[valeType - 3];
}

HRESULT CServerTime::get_CustomDST(LONG startEnd, LONG valeType, LONG* p) {
  if (!p) return E_POINTER;
  const uint8_t* b = ByteOf(startEnd, valeType);
  *p = b ? LONG(*b) : -1;
  return b ? S_OK : S_FALSE;
}
HRESULT CServerTime::put_CustomDST(LONG startEnd, LONG valeType, LONG v) {
  uint8_t* b = ByteOf(startEnd, valeType);
  if (!b) return S_FALSE;
  *b = uint8_t(v);
  return S_OK;
}

}  // namespace vorn
