#pragma once
// One element of a content list: the recorded content's type, encoding,
// depth, channel and parameter text.
#include "automation/data_object.h"

namespace vorn {

class CContentInfo final : public CDataObject<CContentInfo, IContentInfoObject> {
 public:
  static const plat::com::DispatchTable<CContentInfo>& Table();
  ~CContentInfo() override;

  HRESULT get_Type(SHORT* pVal);
  HRESULT get_Enc(SHORT* pVal);
  HRESULT get_Dep(SHORT* pVal);
  HRESULT get_Channel(SHORT* pVal);
  HRESULT get_param(BSTR* pVal);
  HRESULT put_param(BSTR newVal);

  // The filler's own stores (the host reads them only).
  void SetFields(uint8_t type, uint8_t enc, uint8_t dep, uint8_t channel) {
    m_type = type;
    m_enc = enc;
    m_dep = dep;
    m_channel = channel;
  }

 private:
  BSTR m_param = nullptr;
  int16_t m_enc = 0, m_type = 0, m_channel = 0, m_dep = 0;
};

}  // namespace vorn
