#include "control/events/monitor_ctrl_event_source.h"

#include <array>

CMonitorCtrlEventSource::CMonitorCtrlEventSource(IConnectionPointContainer* container)
    : CProxyIVORNMonitorCtrlEvents(container), CProxy_IVORNMonitorCtrlEvents(container) {}

HRESULT CMonitorCtrlEventSource::FindEventPoint(REFIID iid, IConnectionPoint** point) {
  const std::array<plat::com::ConnectionPoint*, 2> points{&DispatchEventPoint(), &DirectEventPoint()};
  return plat::com::FindConnectionPointIn(points, iid, point);
}

void CMonitorCtrlEventSource::UnadviseAllEvents() {
  DirectEventPoint().UnadviseAll();
  DispatchEventPoint().UnadviseAll();
}

LONG CMonitorCtrlEventSource::Fire_AckReceived(LONG ackCode, LONG param) {
  CProxyIVORNMonitorCtrlEvents::Fire_AckReceived(ackCode, param);
  return CProxy_IVORNMonitorCtrlEvents::Fire_AckReceived(ackCode, param);
}

LONG CMonitorCtrlEventSource::Fire_ErrorReceived(LONG errorCode, LONG param) {
  CProxyIVORNMonitorCtrlEvents::Fire_ErrorReceived(errorCode, param);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ErrorReceived(errorCode, param);
}

LONG CMonitorCtrlEventSource::Fire_VideoFrameReceived(IDispatch* pIVfi, uint64_t pFrameData) {
  CProxyIVORNMonitorCtrlEvents::Fire_VideoFrameReceived(pIVfi, pFrameData);
  return CProxy_IVORNMonitorCtrlEvents::Fire_VideoFrameReceived(pIVfi, pFrameData);
}

LONG CMonitorCtrlEventSource::Fire_ServerTimeReceived(IDispatch* pIST) {
  CProxyIVORNMonitorCtrlEvents::Fire_ServerTimeReceived(pIST);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ServerTimeReceived(pIST);
}

LONG CMonitorCtrlEventSource::Fire_AckReceived2(LONG lKey, LONG ackCode, LONG param) {
  CProxyIVORNMonitorCtrlEvents::Fire_AckReceived2(lKey, ackCode, param);
  return CProxy_IVORNMonitorCtrlEvents::Fire_AckReceived2(lKey, ackCode, param);
}

LONG CMonitorCtrlEventSource::Fire_ErrorReceived2(LONG lKey, LONG errorCode, LONG param) {
  CProxyIVORNMonitorCtrlEvents::Fire_ErrorReceived2(lKey, errorCode, param);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ErrorReceived2(lKey, errorCode, param);
}

LONG CMonitorCtrlEventSource::Fire_VideoFrameReceived2(LONG lKey, IDispatch* pIVfi, uint64_t pFrameData) {
  CProxyIVORNMonitorCtrlEvents::Fire_VideoFrameReceived2(lKey, pIVfi, pFrameData);
  return CProxy_IVORNMonitorCtrlEvents::Fire_VideoFrameReceived2(lKey, pIVfi, pFrameData);
}

LONG CMonitorCtrlEventSource::Fire_ServerTimeReceived2(LONG lKey, IDispatch* pIST) {
  CProxyIVORNMonitorCtrlEvents::Fire_ServerTimeReceived2(lKey, pIST);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ServerTimeReceived2(lKey, pIST);
}

LONG CMonitorCtrlEventSource::Fire_MonCleaned(LONG lKey) {
  CProxyIVORNMonitorCtrlEvents::Fire_MonCleaned(lKey);
  return CProxy_IVORNMonitorCtrlEvents::Fire_MonCleaned(lKey);
}

LONG CMonitorCtrlEventSource::Fire_ContentListReceived(LONG lKey, IDispatch* pIContentList) {
  CProxyIVORNMonitorCtrlEvents::Fire_ContentListReceived(lKey, pIContentList);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ContentListReceived(lKey, pIContentList);
}

LONG CMonitorCtrlEventSource::Fire_MonDVrSSiteListReceived(LONG lKey, IDispatch* pIMonDVrSSiteList) {
  CProxyIVORNMonitorCtrlEvents::Fire_MonDVrSSiteListReceived(lKey, pIMonDVrSSiteList);
  return CProxy_IVORNMonitorCtrlEvents::Fire_MonDVrSSiteListReceived(lKey, pIMonDVrSSiteList);
}

LONG CMonitorCtrlEventSource::Fire_DVrSSiteInfoReceived(LONG lKey, IDispatch* pIMonDVrSSiteInfo) {
  CProxyIVORNMonitorCtrlEvents::Fire_DVrSSiteInfoReceived(lKey, pIMonDVrSSiteInfo);
  return CProxy_IVORNMonitorCtrlEvents::Fire_DVrSSiteInfoReceived(lKey, pIMonDVrSSiteInfo);
}

LONG CMonitorCtrlEventSource::Fire_MonSelected(SHORT monNo) {
  CProxyIVORNMonitorCtrlEvents::Fire_MonSelected(monNo);
  return CProxy_IVORNMonitorCtrlEvents::Fire_MonSelected(monNo);
}

LONG CMonitorCtrlEventSource::Fire_MonLooped() {
  CProxyIVORNMonitorCtrlEvents::Fire_MonLooped();
  return CProxy_IVORNMonitorCtrlEvents::Fire_MonLooped();
}

LONG CMonitorCtrlEventSource::Fire_MouseMoved(LONG x, LONG y) {
  CProxyIVORNMonitorCtrlEvents::Fire_MouseMoved(x, y);
  return CProxy_IVORNMonitorCtrlEvents::Fire_MouseMoved(x, y);
}

LONG CMonitorCtrlEventSource::Fire_MouseDropped(LONG lKey, LONG x, LONG y) {
  CProxyIVORNMonitorCtrlEvents::Fire_MouseDropped(lKey, x, y);
  return CProxy_IVORNMonitorCtrlEvents::Fire_MouseDropped(lKey, x, y);
}

LONG CMonitorCtrlEventSource::Fire_ResolutionChanged(SHORT resolution) {
  CProxyIVORNMonitorCtrlEvents::Fire_ResolutionChanged(resolution);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ResolutionChanged(resolution);
}

LONG CMonitorCtrlEventSource::Fire_ResolutionChanged2(LONG lKey, SHORT resolution) {
  CProxyIVORNMonitorCtrlEvents::Fire_ResolutionChanged2(lKey, resolution);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ResolutionChanged2(lKey, resolution);
}

LONG CMonitorCtrlEventSource::Fire_TryReconnect() {
  CProxyIVORNMonitorCtrlEvents::Fire_TryReconnect();
  return CProxy_IVORNMonitorCtrlEvents::Fire_TryReconnect();
}

LONG CMonitorCtrlEventSource::Fire_Reconnected() {
  CProxyIVORNMonitorCtrlEvents::Fire_Reconnected();
  return CProxy_IVORNMonitorCtrlEvents::Fire_Reconnected();
}

LONG CMonitorCtrlEventSource::Fire_TryReconnect2(LONG lKey) {
  CProxyIVORNMonitorCtrlEvents::Fire_TryReconnect2(lKey);
  return CProxy_IVORNMonitorCtrlEvents::Fire_TryReconnect2(lKey);
}

LONG CMonitorCtrlEventSource::Fire_Reconnected2(LONG lKey) {
  CProxyIVORNMonitorCtrlEvents::Fire_Reconnected2(lKey);
  return CProxy_IVORNMonitorCtrlEvents::Fire_Reconnected2(lKey);
}

LONG CMonitorCtrlEventSource::Fire_MonSwapped(SHORT fromMonNo, SHORT toMonNo) {
  CProxyIVORNMonitorCtrlEvents::Fire_MonSwapped(fromMonNo, toMonNo);
  return CProxy_IVORNMonitorCtrlEvents::Fire_MonSwapped(fromMonNo, toMonNo);
}

LONG CMonitorCtrlEventSource::Fire_AckGetPtzPos(double Pan, double Tilt, double Zoom) {
  CProxyIVORNMonitorCtrlEvents::Fire_AckGetPtzPos(Pan, Tilt, Zoom);
  return CProxy_IVORNMonitorCtrlEvents::Fire_AckGetPtzPos(Pan, Tilt, Zoom);
}

LONG CMonitorCtrlEventSource::Fire_AckGetPtzPos2(LONG lKey, double Pan, double Tilt, double Zoom) {
  CProxyIVORNMonitorCtrlEvents::Fire_AckGetPtzPos2(lKey, Pan, Tilt, Zoom);
  return CProxy_IVORNMonitorCtrlEvents::Fire_AckGetPtzPos2(lKey, Pan, Tilt, Zoom);
}

LONG CMonitorCtrlEventSource::Fire_FrameRateChanged(SHORT fps) {
  CProxyIVORNMonitorCtrlEvents::Fire_FrameRateChanged(fps);
  return CProxy_IVORNMonitorCtrlEvents::Fire_FrameRateChanged(fps);
}

LONG CMonitorCtrlEventSource::Fire_FrameRateChanged2(LONG lKey, SHORT fps) {
  CProxyIVORNMonitorCtrlEvents::Fire_FrameRateChanged2(lKey, fps);
  return CProxy_IVORNMonitorCtrlEvents::Fire_FrameRateChanged2(lKey, fps);
}

LONG CMonitorCtrlEventSource::Fire_DeviceNameReceived(IDispatch* pIDN) {
  CProxyIVORNMonitorCtrlEvents::Fire_DeviceNameReceived(pIDN);
  return CProxy_IVORNMonitorCtrlEvents::Fire_DeviceNameReceived(pIDN);
}

LONG CMonitorCtrlEventSource::Fire_DeviceNameReceived2(LONG lKey, IDispatch* pIDN) {
  CProxyIVORNMonitorCtrlEvents::Fire_DeviceNameReceived2(lKey, pIDN);
  return CProxy_IVORNMonitorCtrlEvents::Fire_DeviceNameReceived2(lKey, pIDN);
}

LONG CMonitorCtrlEventSource::Fire_ShowCaptionChanged() {
  CProxyIVORNMonitorCtrlEvents::Fire_ShowCaptionChanged();
  return CProxy_IVORNMonitorCtrlEvents::Fire_ShowCaptionChanged();
}

LONG CMonitorCtrlEventSource::Fire_ShowCaptionChanged2(LONG lKey) {
  CProxyIVORNMonitorCtrlEvents::Fire_ShowCaptionChanged2(lKey);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ShowCaptionChanged2(lKey);
}

LONG CMonitorCtrlEventSource::Fire_StreamListReceived(LONG lKey, IDispatch* pIStreamList) {
  CProxyIVORNMonitorCtrlEvents::Fire_StreamListReceived(lKey, pIStreamList);
  return CProxy_IVORNMonitorCtrlEvents::Fire_StreamListReceived(lKey, pIStreamList);
}

LONG CMonitorCtrlEventSource::Fire_PlayStreamChanged(LONG lKey, LONG streamNo) {
  CProxyIVORNMonitorCtrlEvents::Fire_PlayStreamChanged(lKey, streamNo);
  return CProxy_IVORNMonitorCtrlEvents::Fire_PlayStreamChanged(lKey, streamNo);
}

LONG CMonitorCtrlEventSource::Fire_PlayMicWaveCompleted(LONG lKey) {
  CProxyIVORNMonitorCtrlEvents::Fire_PlayMicWaveCompleted(lKey);
  return CProxy_IVORNMonitorCtrlEvents::Fire_PlayMicWaveCompleted(lKey);
}

LONG CMonitorCtrlEventSource::Fire_ResolutionMapReceived(LONG lKey, IDispatch* pIResolutionMap) {
  CProxyIVORNMonitorCtrlEvents::Fire_ResolutionMapReceived(lKey, pIResolutionMap);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ResolutionMapReceived(lKey, pIResolutionMap);
}

LONG CMonitorCtrlEventSource::Fire_MonNVSChannelListReceived(LONG lKey, IDispatch* pIMonNvsChannelList) {
  CProxyIVORNMonitorCtrlEvents::Fire_MonNVSChannelListReceived(lKey, pIMonNvsChannelList);
  return CProxy_IVORNMonitorCtrlEvents::Fire_MonNVSChannelListReceived(lKey, pIMonNvsChannelList);
}

LONG CMonitorCtrlEventSource::Fire_RecordingFileMade(LONG lKey, SHORT Status, BSTR filename) {
  CProxyIVORNMonitorCtrlEvents::Fire_RecordingFileMade(lKey, Status, filename);
  return CProxy_IVORNMonitorCtrlEvents::Fire_RecordingFileMade(lKey, Status, filename);
}

LONG CMonitorCtrlEventSource::Fire_AudioFrameReceived(IDispatch* pIAfi, uint64_t pAudioData) {
  CProxyIVORNMonitorCtrlEvents::Fire_AudioFrameReceived(pIAfi, pAudioData);
  return CProxy_IVORNMonitorCtrlEvents::Fire_AudioFrameReceived(pIAfi, pAudioData);
}

LONG CMonitorCtrlEventSource::Fire_AudioFrameReceived2(LONG lKey, IDispatch* pIAfi, uint64_t pAudioData) {
  CProxyIVORNMonitorCtrlEvents::Fire_AudioFrameReceived2(lKey, pIAfi, pAudioData);
  return CProxy_IVORNMonitorCtrlEvents::Fire_AudioFrameReceived2(lKey, pIAfi, pAudioData);
}

LONG CMonitorCtrlEventSource::Fire_CloseFullScreen() {
  CProxyIVORNMonitorCtrlEvents::Fire_CloseFullScreen();
  return CProxy_IVORNMonitorCtrlEvents::Fire_CloseFullScreen();
}

LONG CMonitorCtrlEventSource::Fire_AckPtzReceived(LONG ackCode, LONG param) {
  CProxyIVORNMonitorCtrlEvents::Fire_AckPtzReceived(ackCode, param);
  return CProxy_IVORNMonitorCtrlEvents::Fire_AckPtzReceived(ackCode, param);
}

LONG CMonitorCtrlEventSource::Fire_AckPtzReceived2(LONG lKey, LONG ackCode, LONG param) {
  CProxyIVORNMonitorCtrlEvents::Fire_AckPtzReceived2(lKey, ackCode, param);
  return CProxy_IVORNMonitorCtrlEvents::Fire_AckPtzReceived2(lKey, ackCode, param);
}

LONG CMonitorCtrlEventSource::Fire_InstantPlayerMenuSelected(LONG lKey, LONG lPlayTime) {
  CProxyIVORNMonitorCtrlEvents::Fire_InstantPlayerMenuSelected(lKey, lPlayTime);
  return CProxy_IVORNMonitorCtrlEvents::Fire_InstantPlayerMenuSelected(lKey, lPlayTime);
}

LONG CMonitorCtrlEventSource::Fire_ServiceChannelGroupChanged(LONG lKey, SHORT Count, SHORT index) {
  CProxyIVORNMonitorCtrlEvents::Fire_ServiceChannelGroupChanged(lKey, Count, index);
  return CProxy_IVORNMonitorCtrlEvents::Fire_ServiceChannelGroupChanged(lKey, Count, index);
}

LONG CMonitorCtrlEventSource::Fire_ChannelOpenPrevented() {
  CProxyIVORNMonitorCtrlEvents::Fire_ChannelOpenPrevented();
  return CProxy_IVORNMonitorCtrlEvents::Fire_ChannelOpenPrevented();
}

LONG CMonitorCtrlEventSource::Fire_MouseDblClicked() {
  CProxyIVORNMonitorCtrlEvents::Fire_MouseDblClicked();
  return CProxy_IVORNMonitorCtrlEvents::Fire_MouseDblClicked();
}

LONG CMonitorCtrlEventSource::Fire_FisheyeSelected(LONG lKey, BSTR FishEye) {
  CProxyIVORNMonitorCtrlEvents::Fire_FisheyeSelected(lKey, FishEye);
  return CProxy_IVORNMonitorCtrlEvents::Fire_FisheyeSelected(lKey, FishEye);
}
