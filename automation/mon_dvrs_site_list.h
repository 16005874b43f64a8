#pragma once
// The recorder hub's site list (MonDVrSSiteListReceived): up to 512 site
// serial numbers, read 1-based.
#include "automation/data_object.h"

namespace vorn {

class CMonDVrSSiteList final : public CDataObject<CMonDVrSSiteList, IMonDVrSSiteListObject> {
 public:
  static constexpr int32_t kCapacity = 512;
  static const plat::com::DispatchTable<CMonDVrSSiteList>& Table();
  ~CMonDVrSSiteList() override;

  HRESULT get_Count(LONG* pVal);
  HRESULT put_Count(LONG newVal);
  // Out of 1..Count (or the capacity): a null text and S_FALSE; a put stores
  // nothing and answers S_FALSE.
  HRESULT get_SiteSerialNumber(LONG index, BSTR* pVal);
  HRESULT put_SiteSerialNumber(LONG index, BSTR newVal);

 private:
  bool InRange(LONG index) const { return index >= 1 && index <= m_count && index <= kCapacity; }

  int32_t m_count = 0;
  BSTR m_serials[kCapacity] = {};
};

}  // namespace vorn
