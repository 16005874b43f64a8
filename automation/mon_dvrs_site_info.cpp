/*
 * Implements a site's information object, whose name and content list are kept as owned variants.
 * SetSiteInfo and SetContentList replace those variants, and the matching gets return copies the
 * host must clear itself. Both variants stay valid from constructor to destructor, which every
 * VariantClear and VariantCopy here relies on.
 */
#include "automation/mon_dvrs_site_info.h"

namespace vorn {

const plat::com::DispatchTable<CMonDVrSSiteInfo>& CMonDVrSSiteInfo::Table() {
  using T = plat::com::DispatchTable<CMonDVrSSiteInfo>;
  static const T table{"IMonDVrSSiteInfo", IMonDVrSSiteInfoObject::kIid, {
      T::Get<&CMonDVrSSiteInfo::get_Status>("Status", 1, "pVal"),
      T::Put<&CMonDVrSSiteInfo::put_Status>("Status", 1, "newVal"),
      T::Get<&CMonDVrSSiteInfo::get_ParamSize>("ParamSize", 2, "pVal"),
      T::Put<&CMonDVrSSiteInfo::put_ParamSize>("ParamSize", 2, "newVal"),
      T::Get<&CMonDVrSSiteInfo::get_SiteInfo>("SiteInfo", 3, "pVal"),
      T::Get<&CMonDVrSSiteInfo::get_ContentList>("ContentList", 4, "pVal"),
      T::Put<&CMonDVrSSiteInfo::put_ContentList>("ContentList", 4, "newVal"),
  }};
  return table;
}

CMonDVrSSiteInfo::CMonDVrSSiteInfo() {
  // VARIANT has no constructor, so without this the first VariantClear would act on a random type
  // tag.
  VariantInit(&m_siteInfo);
  VariantInit(&m_contentList);
}
CMonDVrSSiteInfo::~CMonDVrSSiteInfo() {
  VariantClear(&m_siteInfo);
  VariantClear(&m_contentList);
}

HRESULT CMonDVrSSiteInfo::get_Status(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_status;
  return S_OK;
}
HRESULT CMonDVrSSiteInfo::put_Status(LONG newVal) {
  // Keeps the low 16 bits as a signed value: 65535 reads back as -1, and 65536 as 0.
  m_status = int16_t(uint16_t(newVal));
  return S_OK;
}
HRESULT CMonDVrSSiteInfo::get_ParamSize(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_paramSize;
  return S_OK;
}
HRESULT CMonDVrSSiteInfo::put_ParamSize(LONG newVal) {
  m_paramSize = newVal;
  return S_OK;
}
HRESULT CMonDVrSSiteInfo::get_SiteInfo(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  // The out argument may be uninitialised, and VariantCopy clears its destination before copying.
  VariantInit(pVal);
  return VariantCopy(pVal, &m_siteInfo);
}
HRESULT CMonDVrSSiteInfo::get_ContentList(VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  VariantInit(pVal);
  // For a list object the copy is a new reference to the same object, not a second list.
  return VariantCopy(pVal, &m_contentList);
}
HRESULT CMonDVrSSiteInfo::put_ContentList(VARIANT) { return S_OK; }

void CMonDVrSSiteInfo::SetSiteInfo(BSTR siteName) {
  // Frees the earlier name; overwriting bstrVal directly would leak it.
  VariantClear(&m_siteInfo);
  m_siteInfo.vt = VT_BSTR;
  m_siteInfo.bstrVal = SysAllocString(siteName ? siteName : u"");
}
void CMonDVrSSiteInfo::SetContentList(IDispatch* list) {
  VariantClear(&m_contentList);
  // A null list leaves the variant at VT_EMPTY, which the get then returns.
  if (!list) return;
  // Takes the reference that VariantClear later releases, so the caller keeps its own.
  list->AddRef();
  m_contentList.vt = VT_DISPATCH;
  m_contentList.pdispVal = list;
}

}  // namespace vorn
