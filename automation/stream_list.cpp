#include "automation/stream_list.h"

#include "automation/stream_info.h"

namespace vorn {

const plat::com::DispatchTable<CStreamList>& CStreamList::Table() {
  using C = CStreamList;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IStreamList", IStreamListObject::kIid, {
      T::Get<&C::get_Count>("Count", 1, "pVal"),
      T::Get<&C::get_PlayStreamNo>("PlayStreamNo", 2, "pVal"),
      T::Get<&C::get_StreamInfo>("StreamInfo", 3, "index,pVal"),
  }};
  return table;
}

CStreamList::~CStreamList() { Clear(); }

void CStreamList::Clear() {
  for (VARIANT& v : m_items) VariantClear(&v);
  m_items.clear();
}

HRESULT CStreamList::get_Count(LONG* p) {
  if (!p) return E_POINTER;
  *p = m_count;
  return S_OK;
}
HRESULT CStreamList::get_PlayStreamNo(SHORT* p) {
  if (!p) return E_POINTER;
  *p = m_playStreamNo;
  return S_OK;
}
HRESULT CStreamList::get_StreamInfo(LONG index, VARIANT* p) {
  if (!p) return E_POINTER;
  if (index < 1 || index > m_count || size_t(index) > m_items.size()) return E_INVALIDARG;
  VariantInit(p);
  return VariantCopy(p, &m_items[size_t(index) - 1]);
}

void CStreamList::BuildStreamList(uint8_t count, uint8_t playing, const uint8_t* entries) {
  m_count = 0;
  if (count == 0 || !entries) return;
  Clear();
  m_items.resize(count);
  for (VARIANT& v : m_items) VariantInit(&v);
  m_count = count;
  m_playStreamNo = playing;
  for (size_t i = 0; i < count; ++i) {
    auto info = plat::com::MakeObject<CStreamInfo>();
    info->SetFromEntry(entries + i * kStreamListEntryBytes);
    m_items[i].vt = VT_DISPATCH;
    m_items[i].pdispVal = info->Dispatch();
    info->AddRef();
  }
}

}  // namespace vorn
