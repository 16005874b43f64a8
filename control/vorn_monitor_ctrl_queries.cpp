// The control's device queries: names, content lists, channel and site
// lists, what a device supports or forbids, and device times as dates. The
// answers reach the host as events with data objects (connection_replies.cpp).
#include <cmath>

#include "control/host_text.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"

namespace {

// Site serial numbers are shorter than this, in characters and in bytes.
constexpr size_t kSerialLimit = 24;
// The OLE date of 1970-01-01 00:00 UTC: days since 1899-12-30.
constexpr double kUnixEpochDate = 25569.0;
// GetContentList's two answers: the table now, and every content.
constexpr int kCurrentContents = 255, kAllContents = 254;
// The channel GetDVrSSiteInfo asks for: all of them.
constexpr int kAllSiteChannels = 255;

}  // namespace

CConnectionRecord* CVORNMonitorCtrl::QueryRecord(LONG lKey) {
  CConnectionRecord* r = Connections().FindByKey(lKey);
  return r && r->net ? r : nullptr;
}

HRESULT CVORNMonitorCtrl::GetDeviceName(LONG lKey, LONG Type) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r || r->net->GetLoginState() != LOGIN_DONE) return S_FALSE;
  r->net->GetDeviceName(Type);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::AskContentList(LONG lKey, bool all) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r || r->state.load() < kStateLoggedIn) return S_FALSE;
  if (all && !r->net->GetSupportNewCT()) return S_FALSE;
  r->contentListPending = true;
  r->net->GetContentList(all ? kAllContents : kCurrentContents);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetCurrentContentList(LONG lKey) { return AskContentList(lKey, false); }
HRESULT CVORNMonitorCtrl::GetAllContentList(LONG lKey) { return AskContentList(lKey, true); }

HRESULT CVORNMonitorCtrl::GetContentList(LONG lKey) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r || r->state.load() < kStateLoggedIn) return S_FALSE;
  Connections().QueueContentList(r);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::NVS_GetChannelList(LONG lKey) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r || r->net->GetDeviceType() < 4) return S_FALSE;
  r->net->GetNVSChannelList();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetDVrSSiteList(LONG lKey) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r) return S_FALSE;
  r->net->GetDVrSSiteList();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetDVrSSiteInfo(LONG lKey, BSTR SerialNumber) {
  char serial[kSerialLimit];
  if (!ConvertText(SerialNumber, kSerialLimit, serial, sizeof serial)) return S_FALSE;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r) return S_FALSE;
  r->net->GetDVrSSiteInfo(serial, kAllSiteChannels);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::OpenDVrSSite(LONG lKey, BSTR SiteSerialNumber) {
  char serial[kSerialLimit];
  if (!ConvertText(SiteSerialNumber, kSerialLimit, serial, sizeof serial)) return S_FALSE;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r) return S_FALSE;
  r->net->GetDVrSSiteInfo(serial, kAllSiteChannels);
  CopyBounded(r->siteSerial, sizeof r->siteSerial, serial);
  r->net->OpenDvrsSite(serial);
  Connections().RefreshConnectionCaptions(r);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::DeviceFlag(LONG lKey, LONG* pVal, bool (CVornNetCtl::*flag)() const) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  if (!r) return S_FALSE;
  *pVal = (r->net->*flag)() ? 1 : 0;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_SupportPTZ(LONG lKey, LONG* pVal) { return DeviceFlag(lKey, pVal, &CVornNetCtl::IsSupportPTZ); }
HRESULT CVORNMonitorCtrl::get_SupportRelay(LONG lKey, LONG* pVal) {
  return DeviceFlag(lKey, pVal, &CVornNetCtl::IsSupportRelay);
}
HRESULT CVORNMonitorCtrl::get_SupportRemoteDVR(LONG lKey, LONG* pVal) {
  return DeviceFlag(lKey, pVal, &CVornNetCtl::IsSupportRemoteDVR);
}
HRESULT CVORNMonitorCtrl::get_SupportOSDCommand(LONG lKey, LONG* pVal) {
  return DeviceFlag(lKey, pVal, &CVornNetCtl::GetSupportOSDCamCommand);
}
HRESULT CVORNMonitorCtrl::get_ProhibitAudio(LONG lKey, LONG* pVal) {
  return DeviceFlag(lKey, pVal, &CVornNetCtl::GetProhibitAudio);
}
HRESULT CVORNMonitorCtrl::get_ProhibitMic(LONG lKey, LONG* pVal) {
  return DeviceFlag(lKey, pVal, &CVornNetCtl::GetProhibitMic);
}
HRESULT CVORNMonitorCtrl::get_SupportServiceChannel(LONG lKey, LONG* pVal) {
  return DeviceFlag(lKey, pVal, &CVornNetCtl::IsSupportServiceChannel);
}

HRESULT CVORNMonitorCtrl::get_SupportTTA(LONG lKey, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = QueryRecord(lKey);
  *pVal = r && r->net->GetSupportTTA() ? 1 : 0;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::TimeToDate(LONG secTime, LONG nTimeZone, LONG bDayLight, double* pVal) {
  if (!pVal) return E_POINTER;
  int64_t t = int64_t(secTime) + int64_t(nTimeZone) * 60;
  if (bDayLight) t += 3600;
  // Whole seconds after the epoch: an OLE date counts days and their
  // fraction from 1899-12-30, which every 32-bit time lies after.
  const int64_t days = t >= 0 ? t / 86400 : -((-t + 86399) / 86400);
  const int64_t rest = t - days * 86400;
  *pVal = kUnixEpochDate + double(days) + double(rest) / 86400.0;
  return S_OK;
}
