#include "automation/video_frame_info.h"

namespace vorn {

const plat::com::DispatchTable<CVideoFrameInfo>& CVideoFrameInfo::Table() {
  using C = CVideoFrameInfo;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IVideoFrameInfo", IVideoFrameInfoObject::kIid, {
      T::Get<&C::get_biSize>("biSize", 1, "pVal"),
      T::Get<&C::get_biWidth>("biWidth", 2, "pVal"),
      T::Get<&C::get_biHeight>("biHeight", 3, "pVal"),
      T::Get<&C::get_biPlanes>("biPlanes", 4, "pVal"),
      T::Get<&C::get_biBitCount>("biBitCount", 5, "pVal"),
      T::Get<&C::get_biCompression>("biCompression", 6, "pVal"),
      T::Get<&C::get_biSizeImage>("biSizeImage", 7, "pVal"),
      T::Get<&C::get_biXPelsPerMeter>("biXPelsPerMeter", 8, "pVal"),
      T::Get<&C::get_biYPelsPerMeter>("biYPelsPerMeter", 9, "pVal"),
      T::Get<&C::get_biClrUsed>("biClrUsed", 10, "pVal"),
      T::Get<&C::get_biClrImportant>("biClrImportant", 11, "pVal"),
      T::Get<&C::get_fiIdentifier>("fiIdentifier", 12, "pVal"),
      T::Get<&C::get_fiImageSize>("fiImageSize", 13, "pVal"),
      T::Get<&C::get_fiTimeZone>("fiTimeZone", 14, "pVal"),
      T::Get<&C::get_fiDST>("fiDST", 15, "pVal"),
      T::Get<&C::get_fiCurrentTimeMiliSecond>("fiCurrentTimeMiliSecond", 16, "pVal"),
      T::Get<&C::get_fiCurrentTimeSecond>("fiCurrentTimeSecond", 17, "pVal"),
      T::Get<&C::get_fiAlarmNotifyLowField>("fiAlarmNotifyLowField", 18, "pVal"),
      T::Get<&C::get_fiAlarmNotifyHighField>("fiAlarmNotifyHighField", 19, "pVal"),
      T::Get<&C::get_fiImageQualityLevel>("fiImageQualityLevel", 20, "pVal"),
      T::Get<&C::get_fiChannelNumber>("fiChannelNumber", 21, "pVal"),
      T::Get<&C::get_fiImageResolution>("fiImageResolution", 22, "pVal"),
      T::Get<&C::get_fiMDArea>("fiMDArea", 23, "index,pVal"),
      T::Get<&C::get_fiCorrupted>("fiCorrupted", 24, "pVal"),
      T::Get<&C::get_fiMDLevel>("fiMDLevel", 25, "pVal"),
      T::Get<&C::get_fiPTZEnable>("fiPTZEnable", 26, "pVal"),
      T::Get<&C::get_fiEncodingType>("fiEncodingType", 27, "pVal"),
      T::Get<&C::get_fiErrorCode>("fiErrorCode", 28, "pVal"),
  }};
  return table;
}

HRESULT CVideoFrameInfo::get_fiMDArea(SHORT index, LONG* p) {
  if (!p) return E_POINTER;
  if (index < 1 || index > 64) return E_INVALIDARG;
  *p = m_f.mdArea[index - 1];
  return S_OK;
}

}  // namespace vorn
