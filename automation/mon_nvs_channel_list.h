#pragma once
// An NVS's channel list (MonNVSChannelListReceived): up to 1,024 channels
// with name, number, serial number, status and RTSP flag, read 1-based.
#include "automation/data_object.h"

namespace vorn {

class CMonNVSChannelList final : public CDataObject<CMonNVSChannelList, IMonNVSChannelListObject> {
 public:
  static constexpr uint32_t kCapacity = 1024;
  static const plat::com::DispatchTable<CMonNVSChannelList>& Table();
  ~CMonNVSChannelList() override;

  // Out of 1..Count (or the capacity) a get gives 0 or null and S_FALSE, a
  // put stores nothing and answers S_FALSE.
  HRESULT get_Count(ULONG* pVal);
  HRESULT put_Count(ULONG newVal);
  HRESULT get_ChannelName(ULONG index, BSTR* pVal);
  HRESULT put_ChannelName(ULONG index, BSTR newVal);
  HRESULT get_ChannelNumber(ULONG index, ULONG* pVal);
  HRESULT put_ChannelNumber(ULONG index, ULONG newVal);
  HRESULT get_ChannelSerialNumber(ULONG index, BSTR* pVal);
  HRESULT put_ChannelSerialNumber(ULONG index, BSTR newVal);
  HRESULT get_ChannelStatus(ULONG index, uint8_t* pVal);
  HRESULT put_ChannelStatus(ULONG index, uint8_t newVal);
  // Stored as its low byte.
  HRESULT get_bRTSPChannel(ULONG index, LONG* pVal);
  HRESULT put_bRTSPChannel(ULONG index, LONG newVal);

 private:
  bool InRange(ULONG index) const { return index >= 1 && index <= m_count && index <= kCapacity; }
  template <class Slots, class Out>
  HRESULT ReadAt(const Slots& slots, ULONG index, Out* pVal) const;
  template <class Slots, class In>
  HRESULT WriteAt(Slots& slots, ULONG index, In newVal);

  uint32_t m_count = 0;
  uint8_t m_rtsp[kCapacity] = {};
  uint32_t m_numbers[kCapacity] = {};
  uint8_t m_status[kCapacity] = {};
  BSTR m_names[kCapacity] = {};
  BSTR m_serials[kCapacity] = {};
};

}  // namespace vorn
