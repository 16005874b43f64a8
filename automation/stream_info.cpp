#include "automation/stream_info.h"

#include "platform/base/byte_io.h"

namespace vorn {

const plat::com::DispatchTable<CStreamInfo>& CStreamInfo::Table() {
  using C = CStreamInfo;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IStreamInfo", IStreamInfoObject::kIid, {
      T::Get<&C::get_EncodingType>("EncodingType", 1, "pVal"),
      T::Get<&C::get_FrameRate>("FrameRate", 2, "pVal"),
      T::Get<&C::get_resolution>("resolution", 3, "pVal"),
      T::Get<&C::get_Number>("Number", 4, "pVal"),
      T::Get<&C::get_Quality>("Quality", 5, "pVal"),
      T::Get<&C::get_NTSC>("NTSC", 6, "pVal"),
  }};
  return table;
}

void CStreamInfo::SetFromEntry(const uint8_t* e) {
  m_number = e[0];
  m_encodingType = e[1];
  m_frameRate = int16_t(plat::ReadLE32(e + 4) >> 24);
  m_resolution = e[8];
  m_quality = e[9];
  m_ntsc = e[18];
}

}  // namespace vorn
