#include "automation/content_info.h"

namespace vorn {

const plat::com::DispatchTable<CContentInfo>& CContentInfo::Table() {
  using T = plat::com::DispatchTable<CContentInfo>;
  static const T table{"IContentInfo", IContentInfoObject::kIid, {
      T::Get<&CContentInfo::get_Type>("Type", 1, "pVal"),
      T::Get<&CContentInfo::get_Enc>("Enc", 2, "pVal"),
      T::Get<&CContentInfo::get_Dep>("Dep", 3, "pVal"),
      T::Get<&CContentInfo::get_Channel>("Channel", 4, "pVal"),
      T::Get<&CContentInfo::get_param>("param", 5, "pVal"),
      T::Put<&CContentInfo::put_param>("param", 5, "newVal"),
  }};
  return table;
}

CContentInfo::~CContentInfo() { SysFreeString(m_param); }

namespace {
HRESULT Short(int16_t v, SHORT* out) {
  if (!out) return E_POINTER;
  *out = v;
  return S_OK;
}
}  // namespace

HRESULT CContentInfo::get_Type(SHORT* pVal) { return Short(m_type, pVal); }
HRESULT CContentInfo::get_Enc(SHORT* pVal) { return Short(m_enc, pVal); }
HRESULT CContentInfo::get_Dep(SHORT* pVal) { return Short(m_dep, pVal); }
HRESULT CContentInfo::get_Channel(SHORT* pVal) { return Short(m_channel, pVal); }
HRESULT CContentInfo::get_param(BSTR* pVal) { return CopyBstrOut(m_param, pVal); }
HRESULT CContentInfo::put_param(BSTR newVal) { return ReplaceBstr(m_param, newVal); }

}  // namespace vorn
