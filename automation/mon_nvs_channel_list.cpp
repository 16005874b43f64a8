#include "automation/mon_nvs_channel_list.h"

namespace vorn {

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
  for (BSTR& s : m_serials) SysFreeString(s);
  for (BSTR& s : m_names) SysFreeString(s);
}

HRESULT CMonNVSChannelList::get_Count(ULONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_count;
  return S_OK;
}
HRESULT CMonNVSChannelList::put_Count(ULONG newVal) {
  m_count = newVal;
  return S_OK;
}

HRESULT CMonNVSChannelList::get_ChannelName(ULONG index, BSTR* pVal) {
  if (!pVal) return E_POINTER;
  if (!InRange(index)) {
    *pVal = nullptr;
    return S_FALSE;
  }
  return CopyBstrOut(m_names[index - 1], pVal);
}
HRESULT CMonNVSChannelList::put_ChannelName(ULONG index, BSTR newVal) {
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

HRESULT CMonNVSChannelList::get_ChannelNumber(ULONG index, ULONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = InRange(index) ? m_numbers[index - 1] : 0;
  return InRange(index) ? S_OK : S_FALSE;
}
HRESULT CMonNVSChannelList::put_ChannelNumber(ULONG index, ULONG newVal) {
  if (!InRange(index)) return S_FALSE;
  m_numbers[index - 1] = newVal;
  return S_OK;
}
HRESULT CMonNVSChannelList::get_ChannelStatus(ULONG index, uint8_t* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = InRange(index) ? m_status[index - 1] : 0;
  return InRange(index) ? S_OK : S_FALSE;
}
HRESULT CMonNVSChannelList::put_ChannelStatus(ULONG index, uint8_t newVal) {
  if (!InRange(index)) return S_FALSE;
  m_status[index - 1] = newVal;
  return S_OK;
}
HRESULT CMonNVSChannelList::get_bRTSPChannel(ULONG index, LONG* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = InRange(index) ? LONG(m_rtsp[index - 1]) : 0;
  return InRange(index) ? S_OK : S_FALSE;
}
HRESULT CMonNVSChannelList::put_bRTSPChannel(ULONG index, LONG newVal) {
  if (!InRange(index)) return S_FALSE;
  m_rtsp[index - 1] = uint8_t(newVal);
  return S_OK;
}

}  // namespace vorn
