#pragma once
// A device's current time (ServerTimeReceived): seconds, milliseconds, zone
// minutes, daylight flag, and the custom daylight-saving rule (a type and a
// start and an end block of six bytes) with the zone index.
#include "automation/data_object.h"

namespace vorn {

class CServerTime final : public CDataObject<CServerTime, IServerTimeObject> {
 public:
  static constexpr LONG kStartBlock = 9, kEndBlock = 10;
  static const plat::com::DispatchTable<CServerTime>& Table();

  HRESULT get_nTimeMSec(SHORT* p) { return Out(m_msec, p); }
  HRESULT put_nTimeMSec(LONG v) { m_msec = int16_t(uint16_t(v)); return S_OK; }
  HRESULT get_bDST(LONG* p) { return Out(m_dst, p); }
  HRESULT put_bDST(LONG v) { m_dst = v; return S_OK; }
  HRESULT get_nTimeZoneMin(SHORT* p) { return Out(m_zoneMin, p); }
  HRESULT put_nTimeZoneMin(LONG v) { m_zoneMin = int16_t(uint16_t(v)); return S_OK; }
  HRESULT get_nTimeSec(LONG* p) { return Out(m_sec, p); }
  HRESULT put_nTimeSec(LONG v) { m_sec = v; return S_OK; }
  HRESULT get_CustomDSTType(SHORT* p) { return Out(m_customType, p); }
  HRESULT put_CustomDSTType(LONG v) { m_customType = uint8_t(v); return S_OK; }
  // StartEnd 9 (start) or 10 (end), ValeType 3 to 8; otherwise -1 and S_FALSE
  // (a put stores nothing).
  HRESULT get_CustomDST(LONG startEnd, LONG valeType, LONG* p);
  HRESULT put_CustomDST(LONG startEnd, LONG valeType, LONG v);
  HRESULT get_nTimeZoneIndex(SHORT* p) { return Out(m_zoneIndex, p); }
  HRESULT put_nTimeZoneIndex(LONG v) { m_zoneIndex = int16_t(uint16_t(v)); return S_OK; }

  // The block's bytes (tests).
  const uint8_t* Block(LONG startEnd) const { return startEnd == kStartBlock ? m_start : m_end; }

 private:
  template <class T, class U>
  static HRESULT Out(T v, U* p) {
    if (!p) return E_POINTER;
    *p = U(v);
    return S_OK;
  }
  uint8_t* ByteOf(LONG startEnd, LONG valeType);

  int16_t m_msec = 0;
  int32_t m_dst = 0;
  int16_t m_zoneMin = 0;
  int32_t m_sec = 0;
  uint8_t m_customType = 0;
  uint8_t m_start[6] = {};
  uint8_t m_end[6] = {};
  int16_t m_zoneIndex = 0;
};

}  // namespace vorn
