#pragma once
// A recorder's content list (ContentListReceived, and the ContentList of a
// site information): CContentInfo elements read 1-based.
#include <cstddef>
#include <vector>

#include "automation/data_object.h"

namespace vorn {

// The content record a list is filled from: u8 type, u8 encoding, u8 depth,
// u8 channel at 0-3 (the stream entry of docs/protocol.md), and its name text.
constexpr size_t kContentRecordSize = 132;
constexpr size_t kContentTextAt = 12;
constexpr size_t kContentTextSize = 64;

class CContentList final : public CDataObject<CContentList, IContentListObject> {
 public:
  static const plat::com::DispatchTable<CContentList>& Table();
  ~CContentList() override;

  // The put does not resize the elements; ContentInfo reads only those made.
  HRESULT get_Count(LONG* pVal);
  HRESULT put_Count(LONG newVal);
  // E_POINTER without an out argument, E_INVALIDARG out of 1..Count;
  // else a VT_DISPATCH copy of the element.
  HRESULT get_ContentInfo(LONG index, VARIANT* pVal);

  // Makes one element per record of `records` (count x 132 bytes). Zero
  // records leave Count 0 and any elements of an earlier fill unused.
  void FillContentList(const uint8_t* records, size_t count);

 private:
  void ClearElements();

  std::vector<VARIANT> m_elements;
  int32_t m_count = 0;
};

}  // namespace vorn
