/*
 * Holds a channel list as parallel arrays, where index - 1 selects the same channel in each.
 * Numeric properties go through the ReadAt and WriteAt templates, while the two text properties
 * use CopyBstrOut and ReplaceBstr because their slots own strings. Every indexed access first
 * passes InRange, which depends on Count, so Count must be set before channels are filled in.
 */
#include "automation/mon_nvs_channel_list.h"

namespace vorn {

// Numbered entries (1-based) of the slot arrays: out of range reads 0 and
// answers S_FALSE, and a write there changes nothing.
template <class Slots, class Out>
HRESULT CMonNVSChannelList::ReadAt(const Slots& slots, ULONG index, Out* pVal) const {
  // A missing out argument is reported ahead of a bad index, since even the out-of-range answer
  // writes through pVal.
  if (!pVal) return E_POINTER;
  *pVal = InRange(index) ? Out(slots[index - 1]) : Out(0);
  return InRange(index) ? S_OK : S_FALSE;
}
template <class Slots, class In>
HRESULT CMonNVSChannelList::WriteAt(Slots& slots, ULONG index, In newVal) {
  // Must precede the subscript: the index is unsigned, so 0 - 1 would wrap to 4294967295.
  if (!InRange(index)) return S_FALSE;
  slots[index - 1] = newVal;
  return S_OK;
}

const plat::com::DispatchTable<CMonNVSChannelList>& CMonNVSChannelList::Table() {
  using T = plat::com::DispatchTable<CMonNVSChannelList>;
  static const T table{"IMonNVSChannelList", IMonNVSChannelListObject::kIid, {
      T::Get<&CMonNVSChannelList::get_Count>("Count", 1, "pVal"),
      T::Put<&CMonNVSChannelList::put_Count>("Count", 1, "newVal"),
      T::Get<&CMonNVSChannelList::get_ChannelName>("ChannelName", 2, "index,pVal"),
      T::Put<&CMonNVSChannelList::put_ChannelName>("ChannelName", 2, "index,newVal"),
      T::Get<&CMonNVSChannelList::get_ChannelNumber>("ChannelNumber", 3, "index,pVal"),
      T::Put<&CMonNVSChannelList::put_ChannelNumber>("ChannelNumber", 3, "index,newVal"),
      T::Get<&CMonNVSChannelList::get_ChannelSerialNumber>("ChannelSerialNumber", 4, "index,pVal"),
      T::Put<&CMonNVSChannelList::put_ChannelSerialNumber>("ChannelSerialNumber", 4, "index,newVal"),
      T::Get<&CMonNVSChannelList::get_ChannelStatus>("ChannelStatus", 5, "index,pVal"),
      T::Put<&CMonNVSChannelList::put_ChannelStatus>("ChannelStatus", 5, "index,newVal"),
      T::Get<&CMonNVSChannelList::get_bRTSPChannel>("bRTSPChannel", 6, "index,pVal"),
      T::Put<&CMonNVSChannelList::put_bRTSPChannel>("bRTSPChannel", 6, "index,newVal"),
  }};
  return table;
}

CMonNVSChannelList::~CMonNVSChannelList() {
  // Frees every slot up to the capacity, because strings stored under a larger Count remain after
  // it is lowered.
  for (BSTR& s : m_serials) SysFreeString(s);
  for (BSTR& s : m_names) SysFreeString(s);
}

HRESULT CMonNVSChannelList::get_Count(ULONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_count;
  return S_OK;
}
HRESULT CMonNVSChannelList::put_Count(ULONG newVal) {
  // Accepts values above the capacity unchanged; InRange applies the 1024 limit separately, so
  // Count 2000 still refuses index 1025.
  m_count = newVal;
  return S_OK;
}

HRESULT CMonNVSChannelList::get_ChannelName(ULONG index, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!InRange(index)) {
    *pVal = nullptr;
    return S_FALSE;
  }
  // The host receives its own copy and frees it; a slot that was never set gives null with S_OK,
  // unlike the S_FALSE of a bad index.
  return CopyBstrOut(m_names[index - 1], pVal);
}
HRESULT CMonNVSChannelList::put_ChannelName(ULONG index, BSTR newVal) {
  // ReplaceBstr frees the earlier name, so repeated puts to one channel do not leak.
  return InRange(index) ? ReplaceBstr(m_names[index - 1], newVal) : S_FALSE;
}
HRESULT CMonNVSChannelList::get_ChannelSerialNumber(ULONG index, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!InRange(index)) {
    *pVal = nullptr;
    return S_FALSE;
  }
  return CopyBstrOut(m_serials[index - 1], pVal);
}
HRESULT CMonNVSChannelList::put_ChannelSerialNumber(ULONG index, BSTR newVal) {
  return InRange(index) ? ReplaceBstr(m_serials[index - 1], newVal) : S_FALSE;
}

HRESULT CMonNVSChannelList::get_ChannelNumber(ULONG index, ULONG* pVal) { return ReadAt(m_numbers, index, pVal); }
HRESULT CMonNVSChannelList::put_ChannelNumber(ULONG index, ULONG newVal) { return WriteAt(m_numbers, index, newVal); }
// Status is a single byte in both the slot and the property, so no value is narrowed on the way.
HRESULT CMonNVSChannelList::get_ChannelStatus(ULONG index, uint8_t* pVal) { return ReadAt(m_status, index, pVal); }
HRESULT CMonNVSChannelList::put_ChannelStatus(ULONG index, uint8_t newVal) { return WriteAt(m_status, index, newVal); }
// The stored byte is widened to LONG without sign, so reads lie between 0 and 255.
HRESULT CMonNVSChannelList::get_bRTSPChannel(ULONG index, LONG* pVal) { return ReadAt(m_rtsp, index, pVal); }
HRESULT CMonNVSChannelList::put_bRTSPChannel(ULONG index, LONG newVal) {
  // The cast drops the higher bits: -1 reads back as 255 and 256 as 0.
  return WriteAt(m_rtsp, index, uint8_t(newVal));
}

}  // namespace vorn
