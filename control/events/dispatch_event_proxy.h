#pragma once
// Fires the control's events to the dispatch sinks advised on its connection
// point of _IVORNMonitorCtrlEvents (vorn::DIID__IVORNMonitorCtrlEvents).
//
// Each Fire_ function takes the event's arguments in the event's order and
// calls Invoke(DISPID, DISPATCH_METHOD) on every sink in the order of
// advising. Every sink gets a freshly packed argument array, last argument in
// element 0: long VT_I4, short VT_I2, double VT_R8, uint64 VT_UI8, an
// interface VT_DISPATCH with a reference held for the call, a BSTR VT_BSTR
// holding a copy (a null text stays a null BSTR). The array and the sink's
// result are cleared after each Invoke, so a fire leaves every reference
// count and allocation as it found them.
//
// Returns the 32-bit value of the last sink's result (0 when that result is
// empty or has no 32-bit form; 0 when no sink is advised, and then nothing is
// allocated). When a text cannot be copied the fire stops before the next
// sink, frees what was packed and returns E_OUTOFMEMORY. An event whose row
// says it is declared only reaches no sink.
//
// Any thread may fire; the sink list is guarded by the point. A sink advised
// or unadvised during a fire (also by itself, from another thread) is called
// by that fire at most up to its Unadvise, and never after it is released.
#include <cstdint>

#include "automation/monitor_ctrl_tables.h"
#include "control/events/ivorn_monitor_ctrl_events.h"
#include "platform/com/connection_point.h"

class CProxy_IVORNMonitorCtrlEvents {
 public:
  // `container` is the object that answers FindConnectionPoint; the point
  // counts its references there.
  explicit CProxy_IVORNMonitorCtrlEvents(IConnectionPointContainer* container);
  virtual ~CProxy_IVORNMonitorCtrlEvents() = default;
  CProxy_IVORNMonitorCtrlEvents(const CProxy_IVORNMonitorCtrlEvents&) = delete;
  CProxy_IVORNMonitorCtrlEvents& operator=(const CProxy_IVORNMonitorCtrlEvents&) = delete;

  plat::com::ConnectionPoint& DispatchEventPoint() { return m_point; }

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
 protected:
  // Copies a text argument for one sink; null when out of memory. Virtual so
  // the failure path can be driven.
  virtual BSTR CopyText(const OLECHAR* text);

 private:
  template <class... A>
  static const vorn::EventInfo& Row(const char* firingFunction, A... args);
  template <class... A>
  LONG Fire(const vorn::EventInfo& event, A... args);
  template <class A>
  bool Pack(VARIANT& slot, A value);

  plat::com::ConnectionPoint m_point;
};
