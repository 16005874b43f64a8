#pragma once
// A device's names of one type (DeviceNameReceived): up to 64 names of at
// most 63 bytes of ANSI text each, read 1-based.
#include "automation/data_object.h"

namespace vorn {

class CDeviceName final : public CDataObject<CDeviceName, IDeviceNameObject> {
 public:
  static constexpr int32_t kSlots = 64;
  static constexpr size_t kSlotSize = 64;
  static const plat::com::DispatchTable<CDeviceName>& Table();

  HRESULT get_Count(LONG* pVal);
  HRESULT put_Count(LONG newVal);
  HRESULT get_Type(LONG* pVal);
  HRESULT put_Type(LONG newVal);  // keeps the low byte
  // E_POINTER without an out argument; E_INVALIDARG out of 1..Count (or the
  // slots). A put longer than a slot is cut at a character boundary.
  HRESULT get_Name(LONG index, BSTR* pVal);
  HRESULT put_Name(LONG index, BSTR newVal);

  // The handler's store: slot `index` (1-based) takes at most 63 bytes of
  // `bytes`, which need no terminator.
  void SetNameBytes(LONG index, const uint8_t* bytes, size_t size);

 private:
  bool InRange(LONG index) const { return index >= 1 && index <= m_count && index <= kSlots; }

  uint8_t m_type = 0;
  int32_t m_count = 0;
  char m_names[kSlots][kSlotSize] = {};
};

}  // namespace vorn
