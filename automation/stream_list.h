#pragma once
// The streams a device offers on a channel (StreamListReceived), read 1-based.
#include <vector>

#include "automation/data_object.h"

namespace vorn {

constexpr size_t kStreamListEntryBytes = 20;

class CStreamList final : public CDataObject<CStreamList, IStreamListObject> {
 public:
  static const plat::com::DispatchTable<CStreamList>& Table();
  ~CStreamList() override;

  HRESULT get_Count(LONG* p);
  HRESULT get_PlayStreamNo(SHORT* p);
  // E_POINTER without an out argument, E_INVALIDARG out of 1..Count; else a
  // VT_DISPATCH copy of the CStreamInfo.
  HRESULT get_StreamInfo(LONG index, VARIANT* p);

  // From a stream-list header's count and playing stream and its entries
  // (count x 20 bytes).
  void BuildStreamList(uint8_t count, uint8_t playing, const uint8_t* entries);

 private:
  void Clear();
  std::vector<VARIANT> m_items;
  int32_t m_count = 0;
  int16_t m_playStreamNo = 0;
};

}  // namespace vorn
