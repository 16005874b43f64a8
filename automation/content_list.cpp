/*
 * Builds and serves a 1-based list of content objects. FillContentList turns each raw record into
 * a CContentInfo held as a VT_DISPATCH variant, and get_ContentInfo hands out copies. The host can
 * change m_count without touching m_elements, so reads are checked against both.
 */
#include "automation/content_list.h"

#include "automation/content_info.h"

namespace vorn {

const plat::com::DispatchTable<CContentList>& CContentList::Table() {
  using T = plat::com::DispatchTable<CContentList>;
  static const T table{"IContentList", IContentListObject::kIid, {
      T::Get<&CContentList::get_Count>("Count", 1, "pVal"),
      T::Put<&CContentList::put_Count>("Count", 1, "newVal"),
      T::Get<&CContentList::get_ContentInfo>("ContentInfo", 2, "index,pVal"),
  }};
  return table;
}

CContentList::~CContentList() { ClearElements(); }

void CContentList::ClearElements() {
  // VariantClear releases the reference each element owns; clearing the vector alone would leak
  // the objects.
  for (VARIANT& v : m_elements) VariantClear(&v);
  m_elements.clear();
}

HRESULT CContentList::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_count;
  return S_OK;
}
HRESULT CContentList::put_Count(LONG newVal) {
  m_count = newVal;
  return S_OK;
}

HRESULT CContentList::get_ContentInfo(LONG index, VARIANT* pVal) {
  if (!pVal) return E_POINTER;
  // With three elements and Count put to 10, index 4 passes the Count test and is stopped by the
  // size test.
  if (index < 1 || index > m_count || size_t(index) > m_elements.size()) return E_INVALIDARG;
  // VariantCopy clears its destination first, so the host's possibly uninitialised variant must be
  // made valid before it.
  VariantInit(pVal);
  pVal->vt = VT_UNKNOWN;
  pVal->punkVal = nullptr;
  VariantCopy(pVal, &m_elements[size_t(index) - 1]);
  return S_OK;
}

void CContentList::FillContentList(const uint8_t* records, size_t count) {
  m_count = 0;
  if (count == 0 || !records) return;
  ClearElements();
  m_elements.resize(count);
  for (VARIANT& v : m_elements) VariantInit(&v);
  m_count = int32_t(count);
  for (size_t i = 0; i < count; ++i) {
    // Record i starts at i * 132: the second is at byte 132 and its text at 144.
    const uint8_t* r = records + i * kContentRecordSize;
    auto info = plat::com::MakeObject<CContentInfo>();
    info->SetFields(r[0], r[1], r[2], r[3]);
    BSTR text = AnsiField(r + kContentTextAt, kContentTextSize);
    info->put_param(text);
    SysFreeString(text);
    m_elements[i].vt = VT_DISPATCH;
    m_elements[i].pdispVal = info->Dispatch();
    info->AddRef();  // the element's own reference
  }
}

}  // namespace vorn
