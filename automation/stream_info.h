#pragma once
// One stream a device offers on a channel (an element of a stream list).
#include "automation/data_object.h"

namespace vorn {

class CStreamInfo final : public CDataObject<CStreamInfo, IStreamInfoObject> {
 public:
  static const plat::com::DispatchTable<CStreamInfo>& Table();

  HRESULT get_EncodingType(SHORT* p) { return Out(m_encodingType, p); }
  HRESULT get_FrameRate(SHORT* p) { return Out(m_frameRate, p); }
  HRESULT get_resolution(SHORT* p) { return Out(m_resolution, p); }
  HRESULT get_Number(SHORT* p) { return Out(m_number, p); }
  HRESULT get_Quality(SHORT* p) { return Out(m_quality, p); }
  HRESULT get_NTSC(LONG* p) { return Out(m_ntsc, p); }

  // From a 20-byte stream-list entry (docs/protocol.md).
  void SetFromEntry(const uint8_t* entry);

 private:
  template <class T, class U>
  static HRESULT Out(T v, U* p) {
    if (!p) return E_POINTER;
    *p = U(v);
    return S_OK;
  }
  int16_t m_encodingType = 0, m_frameRate = 0, m_resolution = 0, m_number = 0, m_quality = 0;
  int32_t m_ntsc = 0;
};

}  // namespace vorn
