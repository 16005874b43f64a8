/*
 * Stores site serial numbers as BSTRs in a fixed array, each slot owning its string. Count is a
 * plain number that only limits which slots can be reached; changing it neither frees nor clears
 * them. Puts answer S_FALSE beyond Count, so it has to be raised before serials are stored.
 */
#include "automation/mon_dvrs_site_list.h"

namespace vorn {

const plat::com::DispatchTable<CMonDVrSSiteList>& CMonDVrSSiteList::Table() {
  using T = plat::com::DispatchTable<CMonDVrSSiteList>;
  static const T table{"IMonDVrSSiteList", IMonDVrSSiteListObject::kIid, {
      T::Get<&CMonDVrSSiteList::get_Count>("Count", 1, "pVal"),
      T::Put<&CMonDVrSSiteList::put_Count>("Count", 1, "newVal"),
      T::Get<&CMonDVrSSiteList::get_SiteSerialNumber>("SiteSerialNumber", 2, "index,pVal"),
      T::Put<&CMonDVrSSiteList::put_SiteSerialNumber>("SiteSerialNumber", 2, "index,newVal"),
  }};
  return table;
}

CMonDVrSSiteList::~CMonDVrSSiteList() {
  // Walks the whole array rather than Count, which may have been lowered since slots were filled;
  // SysFreeString ignores null.
  for (BSTR& s : m_serials) SysFreeString(s);
}

HRESULT CMonDVrSSiteList::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_count;
  return S_OK;
}
HRESULT CMonDVrSSiteList::put_Count(LONG newVal) {
  m_count = newVal;
  return S_OK;
}
HRESULT CMonDVrSSiteList::get_SiteSerialNumber(LONG index, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!InRange(index)) {
    *pVal = nullptr;
    return S_FALSE;
  }
  return CopyBstrOut(m_serials[index - 1], pVal);
}
HRESULT CMonDVrSSiteList::put_SiteSerialNumber(LONG index, BSTR newVal) {
  // With Count put to 600, index 512 is still accepted and 513 refused, which keeps the access
  // inside the array.
  if (!InRange(index)) return S_FALSE;
  return ReplaceBstr(m_serials[index - 1], newVal);
}

}  // namespace vorn
