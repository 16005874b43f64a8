#pragma once
// A recorder-hub site's information (DVrSSiteInfoReceived): its status, the
// payload size, the site name and the site's content list.
#include "automation/data_object.h"

namespace vorn {

class CMonDVrSSiteInfo final : public CDataObject<CMonDVrSSiteInfo, IMonDVrSSiteInfoObject> {
 public:
  static const plat::com::DispatchTable<CMonDVrSSiteInfo>& Table();
  CMonDVrSSiteInfo();
  ~CMonDVrSSiteInfo() override;

  HRESULT get_Status(SHORT* pVal);
  HRESULT put_Status(LONG newVal);  // keeps the low 16 bits
  HRESULT get_ParamSize(LONG* pVal);
  HRESULT put_ParamSize(LONG newVal);
  // Copies of the owned values; empty before the handler set them.
  HRESULT get_SiteInfo(VARIANT* pVal);
  HRESULT get_ContentList(VARIANT* pVal);
  // Accepted and ignored: the list is the device's.
  HRESULT put_ContentList(VARIANT newVal);

  // The handler's stores: the site name as text, the content list object.
  void SetSiteInfo(BSTR siteName);
  void SetContentList(IDispatch* list);

 private:
  int16_t m_status = 0;
  int32_t m_paramSize = 0;
  VARIANT m_siteInfo;
  VARIANT m_contentList;
};

}  // namespace vorn
