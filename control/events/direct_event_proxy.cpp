#include "control/events/direct_event_proxy.h"

#include "control/events/firing_event.h"
#include "platform/com/dispatch_table.h"

using vorn::EventInfo;
using vorn::EventRoutes;

CProxyIVORNMonitorCtrlEvents::CProxyIVORNMonitorCtrlEvents(IConnectionPointContainer* container)
    : m_point(container, vorn::IID_IVORNMonitorCtrlEvents) {}

template <class... A>
const EventInfo& CProxyIVORNMonitorCtrlEvents::Row(const char* firingFunction, A...) {
  return vorn::events::FiringEvent(firingFunction, {plat::com::AutomationType<A>::vt...});
}

template <class... P, class... A>
LONG CProxyIVORNMonitorCtrlEvents::Fire(const EventInfo& event, HRESULT (IVORNMonitorCtrlEvents::*method)(P...),
                                        A... args) {
  if (event.routes != EventRoutes::Both) return 0;
  HRESULT last = S_OK;
  m_point.ForEachSink<IVORNMonitorCtrlEvents>([&](IVORNMonitorCtrlEvents* sink) { last = (sink->*method)(args...); });
  return last;
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_AckReceived(LONG ackCode, LONG param) {
  static const EventInfo& event = Row(__func__, ackCode, param);
  return Fire(event, &IVORNMonitorCtrlEvents::AckReceived, ackCode, param);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ErrorReceived(LONG errorCode, LONG param) {
  static const EventInfo& event = Row(__func__, errorCode, param);
  return Fire(event, &IVORNMonitorCtrlEvents::ErrorReceived, errorCode, param);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_VideoFrameReceived(IDispatch* pIVfi, uint64_t pFrameData) {
  static const EventInfo& event = Row(__func__, pIVfi, pFrameData);
  return Fire(event, &IVORNMonitorCtrlEvents::VideoFrameReceived, pIVfi, pFrameData);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ServerTimeReceived(IDispatch* pIST) {
  static const EventInfo& event = Row(__func__, pIST);
  return Fire(event, &IVORNMonitorCtrlEvents::ServerTimeReceived, pIST);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_AckReceived2(LONG lKey, LONG ackCode, LONG param) {
  static const EventInfo& event = Row(__func__, lKey, ackCode, param);
  return Fire(event, &IVORNMonitorCtrlEvents::AckReceived2, lKey, ackCode, param);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ErrorReceived2(LONG lKey, LONG errorCode, LONG param) {
  static const EventInfo& event = Row(__func__, lKey, errorCode, param);
  return Fire(event, &IVORNMonitorCtrlEvents::ErrorReceived2, lKey, errorCode, param);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_VideoFrameReceived2(LONG lKey, IDispatch* pIVfi, uint64_t pFrameData) {
  static const EventInfo& event = Row(__func__, lKey, pIVfi, pFrameData);
  return Fire(event, &IVORNMonitorCtrlEvents::VideoFrameReceived2, lKey, pIVfi, pFrameData);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ServerTimeReceived2(LONG lKey, IDispatch* pIST) {
  static const EventInfo& event = Row(__func__, lKey, pIST);
  return Fire(event, &IVORNMonitorCtrlEvents::ServerTimeReceived2, lKey, pIST);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MonCleaned(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, &IVORNMonitorCtrlEvents::MonCleaned, lKey);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ContentListReceived(LONG lKey, IDispatch* pIContentList) {
  static const EventInfo& event = Row(__func__, lKey, pIContentList);
  return Fire(event, &IVORNMonitorCtrlEvents::ContentListReceived, lKey, pIContentList);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MonDVrSSiteListReceived(LONG lKey, IDispatch* pIMonDVrSSiteList) {
  static const EventInfo& event = Row(__func__, lKey, pIMonDVrSSiteList);
  return Fire(event, &IVORNMonitorCtrlEvents::MonDVrSSiteListReceived, lKey, pIMonDVrSSiteList);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_DVrSSiteInfoReceived(LONG lKey, IDispatch* pIMonDVrSSiteInfo) {
  static const EventInfo& event = Row(__func__, lKey, pIMonDVrSSiteInfo);
  return Fire(event, &IVORNMonitorCtrlEvents::DVrSSiteInfoReceived, lKey, pIMonDVrSSiteInfo);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MonSelected(SHORT monNo) {
  static const EventInfo& event = Row(__func__, monNo);
  return Fire(event, &IVORNMonitorCtrlEvents::MonSelected, monNo);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MonLooped() {
  static const EventInfo& event = Row(__func__);
  return Fire(event, &IVORNMonitorCtrlEvents::MonLooped);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MouseMoved(LONG x, LONG y) {
  static const EventInfo& event = Row(__func__, x, y);
  return Fire(event, &IVORNMonitorCtrlEvents::MouseMoved, x, y);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MouseDropped(LONG lKey, LONG x, LONG y) {
  static const EventInfo& event = Row(__func__, lKey, x, y);
  return Fire(event, &IVORNMonitorCtrlEvents::MouseDropped, lKey, x, y);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ResolutionChanged(SHORT resolution) {
  static const EventInfo& event = Row(__func__, resolution);
  return Fire(event, &IVORNMonitorCtrlEvents::ResolutionChanged, resolution);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ResolutionChanged2(LONG lKey, SHORT resolution) {
  static const EventInfo& event = Row(__func__, lKey, resolution);
  return Fire(event, &IVORNMonitorCtrlEvents::ResolutionChanged2, lKey, resolution);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_TryReconnect() {
  static const EventInfo& event = Row(__func__);
  return Fire(event, &IVORNMonitorCtrlEvents::TryReconnect);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_Reconnected() {
  static const EventInfo& event = Row(__func__);
  return Fire(event, &IVORNMonitorCtrlEvents::Reconnected);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_TryReconnect2(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, &IVORNMonitorCtrlEvents::TryReconnect2, lKey);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_Reconnected2(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, &IVORNMonitorCtrlEvents::Reconnected2, lKey);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MonSwapped(SHORT fromMonNo, SHORT toMonNo) {
  static const EventInfo& event = Row(__func__, fromMonNo, toMonNo);
  return Fire(event, &IVORNMonitorCtrlEvents::MonSwapped, fromMonNo, toMonNo);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_AckGetPtzPos(double Pan, double Tilt, double Zoom) {
  static const EventInfo& event = Row(__func__, Pan, Tilt, Zoom);
  return Fire(event, &IVORNMonitorCtrlEvents::AckGetPtzPos, Pan, Tilt, Zoom);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_AckGetPtzPos2(LONG lKey, double Pan, double Tilt, double Zoom) {
  static const EventInfo& event = Row(__func__, lKey, Pan, Tilt, Zoom);
  return Fire(event, &IVORNMonitorCtrlEvents::AckGetPtzPos2, lKey, Pan, Tilt, Zoom);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_FrameRateChanged(SHORT fps) {
  static const EventInfo& event = Row(__func__, fps);
  return Fire(event, &IVORNMonitorCtrlEvents::FrameRateChanged, fps);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_FrameRateChanged2(LONG lKey, SHORT fps) {
  static const EventInfo& event = Row(__func__, lKey, fps);
  return Fire(event, &IVORNMonitorCtrlEvents::FrameRateChanged2, lKey, fps);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_DeviceNameReceived(IDispatch* pIDN) {
  static const EventInfo& event = Row(__func__, pIDN);
  return Fire(event, &IVORNMonitorCtrlEvents::DeviceNameReceived, pIDN);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_DeviceNameReceived2(LONG lKey, IDispatch* pIDN) {
  static const EventInfo& event = Row(__func__, lKey, pIDN);
  return Fire(event, &IVORNMonitorCtrlEvents::DeviceNameReceived2, lKey, pIDN);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ShowCaptionChanged() {
  static const EventInfo& event = Row(__func__);
  return Fire(event, &IVORNMonitorCtrlEvents::ShowCaptionChanged);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ShowCaptionChanged2(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, &IVORNMonitorCtrlEvents::ShowCaptionChanged2, lKey);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_StreamListReceived(LONG lKey, IDispatch* pIStreamList) {
  static const EventInfo& event = Row(__func__, lKey, pIStreamList);
  return Fire(event, &IVORNMonitorCtrlEvents::StreamListReceived, lKey, pIStreamList);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_PlayStreamChanged(LONG lKey, LONG streamNo) {
  static const EventInfo& event = Row(__func__, lKey, streamNo);
  return Fire(event, &IVORNMonitorCtrlEvents::PlayStreamChanged, lKey, streamNo);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_PlayMicWaveCompleted(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, &IVORNMonitorCtrlEvents::PlayMicWaveCompleted, lKey);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ResolutionMapReceived(LONG lKey, IDispatch* pIResolutionMap) {
  static const EventInfo& event = Row(__func__, lKey, pIResolutionMap);
  return Fire(event, &IVORNMonitorCtrlEvents::ResolutionMapReceived, lKey, pIResolutionMap);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MonNVSChannelListReceived(LONG lKey, IDispatch* pIMonNvsChannelList) {
  static const EventInfo& event = Row(__func__, lKey, pIMonNvsChannelList);
  return Fire(event, &IVORNMonitorCtrlEvents::MonNVSChannelListReceived, lKey, pIMonNvsChannelList);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_RecordingFileMade(LONG lKey, SHORT Status, BSTR filename) {
  static const EventInfo& event = Row(__func__, lKey, Status, filename);
  return Fire(event, &IVORNMonitorCtrlEvents::RecordingFileMade, lKey, Status, filename);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_AudioFrameReceived(IDispatch* pIAfi, uint64_t pAudioData) {
  static const EventInfo& event = Row(__func__, pIAfi, pAudioData);
  return Fire(event, &IVORNMonitorCtrlEvents::AudioFrameReceived, pIAfi, pAudioData);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_AudioFrameReceived2(LONG lKey, IDispatch* pIAfi, uint64_t pAudioData) {
  static const EventInfo& event = Row(__func__, lKey, pIAfi, pAudioData);
  return Fire(event, &IVORNMonitorCtrlEvents::AudioFrameReceived2, lKey, pIAfi, pAudioData);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_CloseFullScreen() {
  static const EventInfo& event = Row(__func__);
  return Fire(event, &IVORNMonitorCtrlEvents::CloseFullScreen);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_AckPtzReceived(LONG ackCode, LONG param) {
  static const EventInfo& event = Row(__func__, ackCode, param);
  return Fire(event, &IVORNMonitorCtrlEvents::AckPtzReceived, ackCode, param);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_AckPtzReceived2(LONG lKey, LONG ackCode, LONG param) {
  static const EventInfo& event = Row(__func__, lKey, ackCode, param);
  return Fire(event, &IVORNMonitorCtrlEvents::AckPtzReceived2, lKey, ackCode, param);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_InstantPlayerMenuSelected(LONG lKey, LONG lPlayTime) {
  static const EventInfo& event = Row(__func__, lKey, lPlayTime);
  return Fire(event, &IVORNMonitorCtrlEvents::InstantPlayerMenuSelected, lKey, lPlayTime);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ServiceChannelGroupChanged(LONG lKey, SHORT Count, SHORT index) {
  static const EventInfo& event = Row(__func__, lKey, Count, index);
  return Fire(event, &IVORNMonitorCtrlEvents::ServiceChannelGroupChanged, lKey, Count, index);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_ChannelOpenPrevented() {
  static const EventInfo& event = Row(__func__);
  return Fire(event, &IVORNMonitorCtrlEvents::ChannelOpenPrevented);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_MouseDblClicked() {
  static const EventInfo& event = Row(__func__);
  return Fire(event, &IVORNMonitorCtrlEvents::MouseDblClicked);
}

LONG CProxyIVORNMonitorCtrlEvents::Fire_FisheyeSelected(LONG lKey, BSTR FishEye) {
  static const EventInfo& event = Row(__func__, lKey, FishEye);
  return Fire(event, &IVORNMonitorCtrlEvents::FisheyeSelected, lKey, FishEye);
}
