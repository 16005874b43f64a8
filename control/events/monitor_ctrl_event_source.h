#pragma once
// The control's two event routes together, in the order every firing site
// uses: the direct sinks first, then the dispatch sinks, with the same
// arguments. Each Fire_ function returns what the dispatch route returns (see
// dispatch_event_proxy.h); a site that needs one route's value alone calls
// that base's Fire_ function.
//
// The control derives from this class (or holds one), constructs it with
// itself as the container, answers FindConnectionPoint through
// FindEventPoint, and calls UnadviseAllEvents when it is torn down.
#include "control/events/direct_event_proxy.h"
#include "control/events/dispatch_event_proxy.h"

class CMonitorCtrlEventSource : public CProxyIVORNMonitorCtrlEvents, public CProxy_IVORNMonitorCtrlEvents {
 public:
  explicit CMonitorCtrlEventSource(IConnectionPointContainer* container);

  // The point of vorn::DIID__IVORNMonitorCtrlEvents or
  // vorn::IID_IVORNMonitorCtrlEvents, with a reference for the caller;
  // CONNECT_E_NOCONNECTION for any other IID.
  HRESULT FindEventPoint(REFIID iid, IConnectionPoint** point);
  // Releases every advised sink of both points.
  void UnadviseAllEvents();

  LONG Fire_AckReceived(LONG ackCode, LONG param);
  LONG Fire_ErrorReceived(LONG errorCode, LONG param);
  LONG Fire_VideoFrameReceived(IDispatch* pIVfi, uint64_t pFrameData);
  LONG Fire_ServerTimeReceived(IDispatch* pIST);
  LONG Fire_AckReceived2(LONG lKey, LONG ackCode, LONG param);
  LONG Fire_ErrorReceived2(LONG lKey, LONG errorCode, LONG param);
  LONG Fire_VideoFrameReceived2(LONG lKey, IDispatch* pIVfi, uint64_t pFrameData);
  LONG Fire_ServerTimeReceived2(LONG lKey, IDispatch* pIST);
  LONG Fire_MonCleaned(LONG lKey);
  LONG Fire_ContentListReceived(LONG lKey, IDispatch* pIContentList);
  LONG Fire_MonDVrSSiteListReceived(LONG lKey, IDispatch* pIMonDVrSSiteList);
  LONG Fire_DVrSSiteInfoReceived(LONG lKey, IDispatch* pIMonDVrSSiteInfo);
  LONG Fire_MonSelected(SHORT monNo);
  LONG Fire_MonLooped();
  LONG Fire_MouseMoved(LONG x, LONG y);
  LONG Fire_MouseDropped(LONG lKey, LONG x, LONG y);
  LONG Fire_ResolutionChanged(SHORT resolution);
  LONG Fire_ResolutionChanged2(LONG lKey, SHORT resolution);
  LONG Fire_TryReconnect();
  LONG Fire_Reconnected();
  LONG Fire_TryReconnect2(LONG lKey);
  LONG Fire_Reconnected2(LONG lKey);
  LONG Fire_MonSwapped(SHORT fromMonNo, SHORT toMonNo);
  LONG Fire_AckGetPtzPos(double Pan, double Tilt, double Zoom);
  LONG Fire_AckGetPtzPos2(LONG lKey, double Pan, double Tilt, double Zoom);
  LONG Fire_FrameRateChanged(SHORT fps);
  LONG Fire_FrameRateChanged2(LONG lKey, SHORT fps);
  LONG Fire_DeviceNameReceived(IDispatch* pIDN);
  LONG Fire_DeviceNameReceived2(LONG lKey, IDispatch* pIDN);
  LONG Fire_ShowCaptionChanged();
  LONG Fire_ShowCaptionChanged2(LONG lKey);
  LONG Fire_StreamListReceived(LONG lKey, IDispatch* pIStreamList);
  LONG Fire_PlayStreamChanged(LONG lKey, LONG streamNo);
  LONG Fire_PlayMicWaveCompleted(LONG lKey);
  LONG Fire_ResolutionMapReceived(LONG lKey, IDispatch* pIResolutionMap);
  LONG Fire_MonNVSChannelListReceived(LONG lKey, IDispatch* pIMonNvsChannelList);
  LONG Fire_RecordingFileMade(LONG lKey, SHORT Status, BSTR filename);
  LONG Fire_AudioFrameReceived(IDispatch* pIAfi, uint64_t pAudioData);
  LONG Fire_AudioFrameReceived2(LONG lKey, IDispatch* pIAfi, uint64_t pAudioData);
  LONG Fire_CloseFullScreen();
  LONG Fire_AckPtzReceived(LONG ackCode, LONG param);
  LONG Fire_AckPtzReceived2(LONG lKey, LONG ackCode, LONG param);
  LONG Fire_InstantPlayerMenuSelected(LONG lKey, LONG lPlayTime);
  LONG Fire_ServiceChannelGroupChanged(LONG lKey, SHORT Count, SHORT index);
  LONG Fire_ChannelOpenPrevented();
  LONG Fire_MouseDblClicked();
  LONG Fire_FisheyeSelected(LONG lKey, BSTR FishEye);};
