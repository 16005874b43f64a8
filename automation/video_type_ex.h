#pragma once
// A video service setting a host fills and hands to PlayEx / PlayVideoEx;
// hosts create it through the class registry (CLSID_VideoTypeEx).
#include "automation/data_object.h"

namespace vorn {

class CVideoTypeEx final : public CDataObject<CVideoTypeEx, IVideoTypeExObject> {
 public:
  static const plat::com::DispatchTable<CVideoTypeEx>& Table();

  // Each put keeps the low part of its argument that the field holds.
  HRESULT get_nServiceStartTimeSec(LONG* p) { return Out(m_startSec, p); }
  HRESULT put_nServiceStartTimeSec(LONG v) { m_startSec = v; return S_OK; }
  HRESULT get_nServiceStartTimeMSec(SHORT* p) { return Out(m_startMSec, p); }
  HRESULT put_nServiceStartTimeMSec(LONG v) { m_startMSec = int16_t(uint16_t(v)); return S_OK; }
  HRESULT get_nFrameRate(LONG* p) { return Out(m_frameRate, p); }
  HRESULT put_nFrameRate(LONG v) { m_frameRate = v; return S_OK; }
  HRESULT get_byResolution(SHORT* p) { return Out(m_resolution, p); }
  HRESULT put_byResolution(LONG v) { m_resolution = int16_t(uint16_t(v)); return S_OK; }
  HRESULT get_nAlarmFrameRate(LONG* p) { return Out(m_alarmFrameRate, p); }
  HRESULT put_nAlarmFrameRate(LONG v) { m_alarmFrameRate = v; return S_OK; }
  HRESULT get_byAlarmResolution(SHORT* p) { return Out(m_alarmResolution, p); }
  HRESULT put_byAlarmResolution(LONG v) { m_alarmResolution = int16_t(uint16_t(v)); return S_OK; }
  // Index 1 to 8; any other is E_INVALIDARG and touches nothing.
  HRESULT get_baAlarmMask(SHORT index, SHORT* p);
  HRESULT put_baAlarmMask(SHORT index, LONG v);
  HRESULT get_nAlarmDuration(LONG* p) { return Out(m_alarmDuration, p); }
  HRESULT put_nAlarmDuration(LONG v) { m_alarmDuration = v; return S_OK; }
  HRESULT get_nChannelNumber(SHORT* p) { return Out(m_channel, p); }
  HRESULT put_nChannelNumber(LONG v) { m_channel = int16_t(uint16_t(v)); return S_OK; }

 private:
  template <class T, class U>
  static HRESULT Out(T v, U* p) {
    if (!p) return E_POINTER;
    *p = U(v);
    return S_OK;
  }
  int32_t m_startSec = 0;
  int16_t m_startMSec = 0;
  int32_t m_frameRate = 0;
  int16_t m_resolution = 0;
  int32_t m_alarmFrameRate = 0;
  int16_t m_alarmResolution = 0;
  uint8_t m_alarmMask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  int32_t m_alarmDuration = 0;
  int16_t m_channel = 0;
};

}  // namespace vorn
