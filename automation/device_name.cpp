/*
 * Keeps a device's names as ANSI text in fixed 64-byte slots and converts to and from BSTR at the
 * property calls. SetNameBytes fills slots from raw bytes, while get_Name and put_Name serve the
 * host within the current Count. Each store rewrites the whole slot and leaves a terminating zero.
 */
#include "automation/device_name.h"

#include <cstring>

#include "platform/com/text_conversions.h"

namespace vorn {

const plat::com::DispatchTable<CDeviceName>& CDeviceName::Table() {
  using T = plat::com::DispatchTable<CDeviceName>;
  static const T table{"IDeviceName", IDeviceNameObject::kIid, {
      T::Get<&CDeviceName::get_Count>("Count", 1, "pVal"),
      T::Put<&CDeviceName::put_Count>("Count", 1, "newVal"),
      T::Get<&CDeviceName::get_Name>("Name", 2, "index,pVal"),
      T::Put<&CDeviceName::put_Name>("Name", 2, "index,newVal"),
      T::Get<&CDeviceName::get_Type>("Type", 3, "pVal"),
      T::Put<&CDeviceName::put_Type>("Type", 3, "newVal"),
  }};
  return table;
}

HRESULT CDeviceName::get_Count(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_count;
  return S_OK;
}
HRESULT CDeviceName::put_Count(LONG newVal) {
  m_count = newVal;
  return S_OK;
}
HRESULT CDeviceName::get_Type(LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_type;
  return S_OK;
}
HRESULT CDeviceName::put_Type(LONG newVal) {
  // Only the low byte survives: 257 reads back as 1, and -1 as 255.
  m_type = uint8_t(newVal);
  return S_OK;
}

HRESULT CDeviceName::get_Name(LONG index, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!InRange(index)) return E_INVALIDARG;
  *pVal = nullptr;
  const HRESULT hr = AnsiToBstr(m_names[index - 1], kSlotSize, pVal);
  // Only lack of memory is reported; after another conversion failure the get still succeeds.
  return hr == E_OUTOFMEMORY ? hr : S_OK;
}

HRESULT CDeviceName::put_Name(LONG index, BSTR newVal) {
  if (!InRange(index)) return E_INVALIDARG;
  // Converting into a local buffer leaves the stored name untouched if the conversion fails.
  char text[kSlotSize] = {};
  const HRESULT hr = BstrToAnsi(newVal, text, sizeof text);
  if (FAILED(hr) && hr != E_TEXT_DOES_NOT_FIT) return hr;
  // Copies all 64 bytes, so the zero padding wipes the tail of a longer earlier name.
  std::memcpy(m_names[index - 1], text, sizeof text);
  return S_OK;
}

void CDeviceName::SetNameBytes(LONG index, const uint8_t* bytes, size_t size) {
  // Checked against the slots but not m_count, so names may be stored before Count is set.
  if (index < 1 || index > kSlots) return;
  char* slot = m_names[index - 1];
  std::memset(slot, 0, kSlotSize);
  size_t n = 0;
  while (n < size && n < kSlotSize - 1 && bytes[n]) ++n;
  // n is at most 63, so the zeroed last byte remains as terminator.
  std::memcpy(slot, bytes, n);
}

}  // namespace vorn
