#pragma once
// Fires the control's events to the direct sinks: objects advised on the
// control's connection point of IVORNMonitorCtrlEvents
// (vorn::IID_IVORNMonitorCtrlEvents), called through that interface with the
// arguments as plain values (a BSTR as the caller's own text pointer).
//
// Only events whose row of the event table routes them to both kinds of sink
// reach a direct sink; for the others the Fire_ function calls nothing and
// returns 0. Otherwise it returns the HRESULT of the last sink called, 0 when
// none is advised. Sinks are called in the order of advising.
//
// Any thread may fire; the sink list is guarded by the point, and a sink
// unadvised during a fire (also by itself) is not called after its Unadvise
// and never after it is released.
#include <cstdint>

#include "automation/monitor_ctrl_tables.h"
#include "control/events/ivorn_monitor_ctrl_events.h"
#include "platform/com/connection_point.h"

class CProxyIVORNMonitorCtrlEvents {
 public:
  // `container` is the object that answers FindConnectionPoint; the point
  // counts its references there.
  explicit CProxyIVORNMonitorCtrlEvents(IConnectionPointContainer* container);
  CProxyIVORNMonitorCtrlEvents(const CProxyIVORNMonitorCtrlEvents&) = delete;
  CProxyIVORNMonitorCtrlEvents& operator=(const CProxyIVORNMonitorCtrlEvents&) = delete;

  plat::com::ConnectionPoint& DirectEventPoint() { return m_point; }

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
  LONG Fire_FisheyeSelected(LONG lKey, BSTR FishEye);
 private:
  template <class... A>
  static const vorn::EventInfo& Row(const char* firingFunction, A... args);
  template <class... P, class... A>
  LONG Fire(const vorn::EventInfo& event, HRESULT (IVORNMonitorCtrlEvents::*method)(P...), A... args);

  plat::com::ConnectionPoint m_point;
};
