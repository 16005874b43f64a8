#include "automation/audio_frame_info.h"

namespace vorn {

const plat::com::DispatchTable<CAudioFrameInfo>& CAudioFrameInfo::Table() {
  using C = CAudioFrameInfo;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IAudioFrameInfo", IAudioFrameInfoObject::kIid, {
      T::Get<&C::get_fiDataSize>("fiDataSize", 1, "pVal"),
      T::Get<&C::get_fiTimeZone>("fiTimeZone", 2, "pVal"),
      T::Get<&C::get_fiDST>("fiDST", 3, "pVal"),
      T::Get<&C::get_fiCurrentTimeMiliSecond>("fiCurrentTimeMiliSecond", 4, "pVal"),
      T::Get<&C::get_fiCurrentTimeSecond>("fiCurrentTimeSecond", 5, "pVal"),
      T::Get<&C::get_fiChannelNumber>("fiChannelNumber", 6, "pVal"),
      T::Get<&C::get_waveChannels>("waveChannels", 7, "pVal"),
      T::Get<&C::get_waveSamplesPerSec>("waveSamplesPerSec", 8, "pVal"),
      T::Get<&C::get_waveBitsPerSample>("waveBitsPerSample", 9, "pVal"),
      T::Get<&C::get_fiEncodingType>("fiEncodingType", 10, "pVal"),
  }};
  return table;
}

}  // namespace vorn
