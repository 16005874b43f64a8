#pragma once
// The two ways a host hears the control's events.
//
// The dispatch interface _IVORNMonitorCtrlEvents
// (vorn::DIID__IVORNMonitorCtrlEvents): the host advises an IDispatch sink
// that answers that identifier and is called through Invoke with the event's DISPID (the event table in
// automation/monitor_ctrl_tables.h) and its arguments packed in reverse order.
//
// The direct sink IVORNMonitorCtrlEvents (vorn::IID_IVORNMonitorCtrlEvents):
// the host advises an object with this interface on the control's connection point
// of that identifier and is called through these methods with plain values.
// It receives every event whose route is "both"; ResolutionMapReceived,
// AudioFrameReceived, AudioFrameReceived2 and CloseFullScreen reach only the
// dispatch sinks, and ChannelOpenPrevented is never fired at all.
//
// Threads. VideoFrameReceived, VideoFrameReceived2, AudioFrameReceived and
// AudioFrameReceived2 arrive on a worker thread (the network library's or the
// connection's decode thread), possibly several at once for different
// connections. Every other event arrives on the host's user-interface thread.
// A sink may advise and unadvise from any thread, also from inside an event.
//
// Arguments. Interface pointers are borrowed for the call: AddRef to keep one.
// BSTR arguments are borrowed too; a dispatch sink gets its own copy, freed
// after its Invoke returns. A uint64 data argument is the address of the
// frame's bytes, valid only during the call.
#include <cstdint>

#include "automation/monitor_ctrl_tables.h"
#include "platform/com/dispatch.h"

// One method per event, in DISPID order (AckReceived is 0x1), all declared so
// the interface matches the event table; "never called here" marks the events
// only dispatch sinks receive. The control hands each HRESULT back to the
// firing site unread.
class IVORNMonitorCtrlEvents : public IDispatch {
 public:
  static constexpr IID kIid = vorn::IID_IVORNMonitorCtrlEvents;

  virtual HRESULT AckReceived(LONG ackCode, LONG param) = 0;
  virtual HRESULT ErrorReceived(LONG errorCode, LONG param) = 0;
  virtual HRESULT VideoFrameReceived(IDispatch* pIVfi, uint64_t pFrameData) = 0;  // worker thread
  virtual HRESULT ServerTimeReceived(IDispatch* pIST) = 0;
  virtual HRESULT AckReceived2(LONG lKey, LONG ackCode, LONG param) = 0;
  virtual HRESULT ErrorReceived2(LONG lKey, LONG errorCode, LONG param) = 0;
  virtual HRESULT VideoFrameReceived2(LONG lKey, IDispatch* pIVfi, uint64_t pFrameData) = 0;  // worker thread
  virtual HRESULT ServerTimeReceived2(LONG lKey, IDispatch* pIST) = 0;
  virtual HRESULT MonCleaned(LONG lKey) = 0;
  virtual HRESULT ContentListReceived(LONG lKey, IDispatch* pIContentList) = 0;
  virtual HRESULT MonDVrSSiteListReceived(LONG lKey, IDispatch* pIMonDVrSSiteList) = 0;
  virtual HRESULT DVrSSiteInfoReceived(LONG lKey, IDispatch* pIMonDVrSSiteInfo) = 0;
  virtual HRESULT MonSelected(SHORT monNo) = 0;
  virtual HRESULT MonLooped() = 0;
  virtual HRESULT MouseMoved(LONG x, LONG y) = 0;
  virtual HRESULT MouseDropped(LONG lKey, LONG x, LONG y) = 0;
  virtual HRESULT ResolutionChanged(SHORT resolution) = 0;
  virtual HRESULT ResolutionChanged2(LONG lKey, SHORT resolution) = 0;
  virtual HRESULT TryReconnect() = 0;
  virtual HRESULT Reconnected() = 0;
  virtual HRESULT TryReconnect2(LONG lKey) = 0;
  virtual HRESULT Reconnected2(LONG lKey) = 0;
  virtual HRESULT MonSwapped(SHORT fromMonNo, SHORT toMonNo) = 0;
  virtual HRESULT AckGetPtzPos(double Pan, double Tilt, double Zoom) = 0;
  virtual HRESULT AckGetPtzPos2(LONG lKey, double Pan, double Tilt, double Zoom) = 0;
  virtual HRESULT FrameRateChanged(SHORT fps) = 0;
  virtual HRESULT FrameRateChanged2(LONG lKey, SHORT fps) = 0;
  virtual HRESULT DeviceNameReceived(IDispatch* pIDN) = 0;
  virtual HRESULT DeviceNameReceived2(LONG lKey, IDispatch* pIDN) = 0;
  virtual HRESULT ShowCaptionChanged() = 0;
  virtual HRESULT ShowCaptionChanged2(LONG lKey) = 0;
  virtual HRESULT StreamListReceived(LONG lKey, IDispatch* pIStreamList) = 0;
  virtual HRESULT PlayStreamChanged(LONG lKey, LONG streamNo) = 0;
  virtual HRESULT PlayMicWaveCompleted(LONG lKey) = 0;
  virtual HRESULT ResolutionMapReceived(LONG lKey, IDispatch* pIResolutionMap) = 0;  // never called here
  virtual HRESULT MonNVSChannelListReceived(LONG lKey, IDispatch* pIMonNvsChannelList) = 0;
  virtual HRESULT RecordingFileMade(LONG lKey, SHORT Status, BSTR filename) = 0;
  virtual HRESULT AudioFrameReceived(IDispatch* pIAfi, uint64_t pAudioData) = 0;  // never called here
  virtual HRESULT AudioFrameReceived2(LONG lKey, IDispatch* pIAfi, uint64_t pAudioData) = 0;  // never called here
  virtual HRESULT CloseFullScreen() = 0;  // never called here
  virtual HRESULT AckPtzReceived(LONG ackCode, LONG param) = 0;
  virtual HRESULT AckPtzReceived2(LONG lKey, LONG ackCode, LONG param) = 0;
  virtual HRESULT InstantPlayerMenuSelected(LONG lKey, LONG lPlayTime) = 0;
  virtual HRESULT ServiceChannelGroupChanged(LONG lKey, SHORT Count, SHORT index) = 0;
  virtual HRESULT ChannelOpenPrevented() = 0;  // never called on either route
  virtual HRESULT MouseDblClicked() = 0;
  virtual HRESULT FisheyeSelected(LONG lKey, BSTR FishEye) = 0;
};

namespace vorn {

// The uint64 data argument of the frame events: the address itself,
// zero-extended, so any address a 64-bit process has reaches the host intact.
inline uint64_t DataArgument(const void* data) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data));
}

}  // namespace vorn
