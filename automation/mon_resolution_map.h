#pragma once
// A device's resolution map (ResolutionMapReceived): per resolution code its
// name, width, height, index and NTSC flag, read 1-based.
#include <vector>

#include "automation/data_object.h"

namespace vorn {

constexpr size_t kResolutionMapEntrySize = 24;

class CMonResolutionMap final : public CDataObject<CMonResolutionMap, IMonResolutionMapObject> {
 public:
  static const plat::com::DispatchTable<CMonResolutionMap>& Table();

  // S_FALSE while no map was set; the index ones also out of 1..Count.
  HRESULT get_Count(LONG* p);
  HRESULT get_ResolutionName(LONG nIdx, BSTR* p);
  HRESULT get_Width(LONG nIdx, LONG* p);
  HRESULT get_Height(LONG nIdx, LONG* p);
  HRESULT get_NTSC(LONG nIdx, LONG* p);
  HRESULT get_ResolutionIndex(LONG nIdx, LONG* p);

  // Takes the 8-byte header (byte 0 the entry count) and the entries that
  // came with it. The count is the header's byte, cut to the entries
  // received: allocation, Count and every index check use that one number.
  void SetMap(const uint8_t (&header)[8], const uint8_t* entries, size_t received);

 private:
  const uint8_t* Entry(LONG nIdx) const;

  uint8_t m_header[8] = {};
  uint32_t m_count = 0;
  std::vector<uint8_t> m_entries;
  bool m_valid = false;
};

}  // namespace vorn
