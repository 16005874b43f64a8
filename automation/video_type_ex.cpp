#include "automation/video_type_ex.h"

namespace vorn {

const plat::com::DispatchTable<CVideoTypeEx>& CVideoTypeEx::Table() {
  using C = CVideoTypeEx;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IVideoTypeEx", IVideoTypeExObject::kIid, {
      T::Get<&C::get_nServiceStartTimeSec>("nServiceStartTimeSec", 1, "pVal"),
      T::Put<&C::put_nServiceStartTimeSec>("nServiceStartTimeSec", 1, "newVal"),
      T::Get<&C::get_nServiceStartTimeMSec>("nServiceStartTimeMSec", 2, "pVal"),
      T::Put<&C::put_nServiceStartTimeMSec>("nServiceStartTimeMSec", 2, "newVal"),
      T::Get<&C::get_nFrameRate>("nFrameRate", 3, "pVal"),
      T::Put<&C::put_nFrameRate>("nFrameRate", 3, "newVal"),
      T::Get<&C::get_byResolution>("byResolution", 4, "pVal"),
      T::Put<&C::put_byResolution>("byResolution", 4, "newVal"),
      T::Get<&C::get_nAlarmFrameRate>("nAlarmFrameRate", 5, "pVal"),
      T::Put<&C::put_nAlarmFrameRate>("nAlarmFrameRate", 5, "newVal"),
      T::Get<&C::get_byAlarmResolution>("byAlarmResolution", 6, "pVal"),
      T::Put<&C::put_byAlarmResolution>("byAlarmResolution", 6, "newVal"),
      T::Get<&C::get_baAlarmMask>("baAlarmMask", 7, "index,pVal"),
      T::Put<&C::put_baAlarmMask>("baAlarmMask", 7, "index,newVal"),
      T::Get<&C::get_nAlarmDuration>("nAlarmDuration", 8, "pVal"),
      T::Put<&C::put_nAlarmDuration>("nAlarmDuration", 8, "newVal"),
      T::Get<&C::get_nChannelNumber>("nChannelNumber", 9, "pVal"),
      T::Put<&C::put_nChannelNumber>("nChannelNumber", 9, "newVal"),
  }};
  return table;
}

HRESULT CVideoTypeEx::get_baAlarmMask(SHORT index, SHORT* p) {
  if (!p) return E_POINTER;
  if (index < 1 || index > 8) return E_INVALIDARG;
  *p = m_alarmMask[index - 1];
  return S_OK;
}
HRESULT CVideoTypeEx::put_baAlarmMask(SHORT index, LONG v) {
  if (index < 1 || index > 8) return E_INVALIDARG;
  m_alarmMask[index - 1] = uint8_t(v);
  return S_OK;
}

}  // namespace vorn
