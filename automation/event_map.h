#pragma once
// An event map: a count and a mask area the device protocol does not fill
// yet. Mask reads and writes nothing.
#include "automation/data_object.h"

namespace vorn {

class CEventMap final : public CDataObject<CEventMap, IEventMapObject> {
 public:
  static const plat::com::DispatchTable<CEventMap>& Table();

  HRESULT get_Count(LONG* p) {
    if (!p) return E_POINTER;
    *p = m_count;
    return S_OK;
  }
  HRESULT put_Count(LONG v) {
    m_count = v;
    return S_OK;
  }
  HRESULT get_Mask(LONG, LONG*) { return S_OK; }
  HRESULT put_Mask(LONG, LONG) { return S_OK; }

 private:
  int32_t m_count = 0;
  uint8_t m_mask[256] = {};
};

}  // namespace vorn
