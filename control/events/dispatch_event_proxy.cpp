#include "control/events/dispatch_event_proxy.h"

#include <array>
#include <type_traits>

#include "control/events/firing_event.h"
#include "platform/com/dispatch_table.h"

using vorn::EventInfo;
using vorn::EventRoutes;

namespace {

// The result of a sink's Invoke as the firing site sees it.
LONG ResultValue(const VARIANT& result) {
  switch (result.vt) {
    case VT_I4:
    case VT_UI4:
    case VT_ERROR:
      return result.lVal;
    default: {
      VARIANT converted;
      VariantInit(&converted);
      if (FAILED(VariantChangeType(&converted, &result, 0, VT_I4))) return 0;
      return converted.lVal;
    }
  }
}

}  // namespace

CProxy_IVORNMonitorCtrlEvents::CProxy_IVORNMonitorCtrlEvents(IConnectionPointContainer* container)
    : m_point(container, vorn::DIID__IVORNMonitorCtrlEvents) {}

BSTR CProxy_IVORNMonitorCtrlEvents::CopyText(const OLECHAR* text) { return SysAllocString(text); }

template <class... A>
const EventInfo& CProxy_IVORNMonitorCtrlEvents::Row(const char* firingFunction, A...) {
  return vorn::events::FiringEvent(firingFunction, {plat::com::AutomationType<A>::vt...});
}

template <class A>
bool CProxy_IVORNMonitorCtrlEvents::Pack(VARIANT& slot, A value) {
  if constexpr (std::is_same_v<A, LONG>) {
    slot.vt = VT_I4;
    slot.lVal = value;
  } else if constexpr (std::is_same_v<A, SHORT>) {
    slot.vt = VT_I2;
    slot.iVal = value;
  } else if constexpr (std::is_same_v<A, double>) {
    slot.vt = VT_R8;
    slot.dblVal = value;
  } else if constexpr (std::is_same_v<A, uint64_t>) {
    slot.vt = VT_UI8;
    slot.ullVal = value;
  } else if constexpr (std::is_same_v<A, IDispatch*>) {
    if (value) value->AddRef();
    slot.vt = VT_DISPATCH;
    slot.pdispVal = value;
  } else {
    static_assert(std::is_same_v<A, BSTR>);
    BSTR copy = nullptr;
    if (value && !(copy = CopyText(value))) return false;
    slot.vt = VT_BSTR;
    slot.bstrVal = copy;
  }
  return true;
}

template <class... A>
LONG CProxy_IVORNMonitorCtrlEvents::Fire(const EventInfo& event, A... args) {
  if (event.routes == EventRoutes::DeclaredOnly) return 0;
  constexpr size_t kCount = sizeof...(A);
  LONG value = 0;
  bool outOfMemory = false;
  m_point.ForEachSink<IDispatch>([&](IDispatch* sink) {
    if (outOfMemory) return;
    // One more slot than needed so an event without arguments has an array too.
    std::array<VARIANT, kCount + 1> packed;
    for (VARIANT& v : packed) VariantInit(&v);
    auto clear = [&] { for (VARIANT& v : packed) VariantClear(&v); };
    // Element 0 holds the last argument.
    [[maybe_unused]] size_t slot = kCount;
    const bool ok = (Pack(packed[--slot], args) && ...);
    if (!ok) {
      clear();
      outOfMemory = true;
      return;
    }
    DISPPARAMS params;
    params.rgvarg = kCount ? packed.data() : nullptr;
    params.cArgs = UINT(kCount);
    VARIANT result;
    VariantInit(&result);
    sink->Invoke(event.dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    value = ResultValue(result);
    VariantClear(&result);
    clear();
  });
  return outOfMemory ? E_OUTOFMEMORY : value;
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_AckReceived(LONG ackCode, LONG param) {
  static const EventInfo& event = Row(__func__, ackCode, param);
  return Fire(event, ackCode, param);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ErrorReceived(LONG errorCode, LONG param) {
  static const EventInfo& event = Row(__func__, errorCode, param);
  return Fire(event, errorCode, param);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_VideoFrameReceived(IDispatch* pIVfi, uint64_t pFrameData) {
  static const EventInfo& event = Row(__func__, pIVfi, pFrameData);
  return Fire(event, pIVfi, pFrameData);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ServerTimeReceived(IDispatch* pIST) {
  static const EventInfo& event = Row(__func__, pIST);
  return Fire(event, pIST);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_AckReceived2(LONG lKey, LONG ackCode, LONG param) {
  static const EventInfo& event = Row(__func__, lKey, ackCode, param);
  return Fire(event, lKey, ackCode, param);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ErrorReceived2(LONG lKey, LONG errorCode, LONG param) {
  static const EventInfo& event = Row(__func__, lKey, errorCode, param);
  return Fire(event, lKey, errorCode, param);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_VideoFrameReceived2(LONG lKey, IDispatch* pIVfi, uint64_t pFrameData) {
  static const EventInfo& event = Row(__func__, lKey, pIVfi, pFrameData);
  return Fire(event, lKey, pIVfi, pFrameData);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ServerTimeReceived2(LONG lKey, IDispatch* pIST) {
  static const EventInfo& event = Row(__func__, lKey, pIST);
  return Fire(event, lKey, pIST);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MonCleaned(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, lKey);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ContentListReceived(LONG lKey, IDispatch* pIContentList) {
  static const EventInfo& event = Row(__func__, lKey, pIContentList);
  return Fire(event, lKey, pIContentList);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MonDVrSSiteListReceived(LONG lKey, IDispatch* pIMonDVrSSiteList) {
  static const EventInfo& event = Row(__func__, lKey, pIMonDVrSSiteList);
  return Fire(event, lKey, pIMonDVrSSiteList);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_DVrSSiteInfoReceived(LONG lKey, IDispatch* pIMonDVrSSiteInfo) {
  static const EventInfo& event = Row(__func__, lKey, pIMonDVrSSiteInfo);
  return Fire(event, lKey, pIMonDVrSSiteInfo);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MonSelected(SHORT monNo) {
  static const EventInfo& event = Row(__func__, monNo);
  return Fire(event, monNo);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MonLooped() {
  static const EventInfo& event = Row(__func__);
  return Fire(event);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MouseMoved(LONG x, LONG y) {
  static const EventInfo& event = Row(__func__, x, y);
  return Fire(event, x, y);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MouseDropped(LONG lKey, LONG x, LONG y) {
  static const EventInfo& event = Row(__func__, lKey, x, y);
  return Fire(event, lKey, x, y);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ResolutionChanged(SHORT resolution) {
  static const EventInfo& event = Row(__func__, resolution);
  return Fire(event, resolution);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ResolutionChanged2(LONG lKey, SHORT resolution) {
  static const EventInfo& event = Row(__func__, lKey, resolution);
  return Fire(event, lKey, resolution);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_TryReconnect() {
  static const EventInfo& event = Row(__func__);
  return Fire(event);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_Reconnected() {
  static const EventInfo& event = Row(__func__);
  return Fire(event);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_TryReconnect2(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, lKey);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_Reconnected2(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, lKey);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MonSwapped(SHORT fromMonNo, SHORT toMonNo) {
  static const EventInfo& event = Row(__func__, fromMonNo, toMonNo);
  return Fire(event, fromMonNo, toMonNo);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_AckGetPtzPos(double Pan, double Tilt, double Zoom) {
  static const EventInfo& event = Row(__func__, Pan, Tilt, Zoom);
  return Fire(event, Pan, Tilt, Zoom);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_AckGetPtzPos2(LONG lKey, double Pan, double Tilt, double Zoom) {
  static const EventInfo& event = Row(__func__, lKey, Pan, Tilt, Zoom);
  return Fire(event, lKey, Pan, Tilt, Zoom);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_FrameRateChanged(SHORT fps) {
  static const EventInfo& event = Row(__func__, fps);
  return Fire(event, fps);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_FrameRateChanged2(LONG lKey, SHORT fps) {
  static const EventInfo& event = Row(__func__, lKey, fps);
  return Fire(event, lKey, fps);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_DeviceNameReceived(IDispatch* pIDN) {
  static const EventInfo& event = Row(__func__, pIDN);
  return Fire(event, pIDN);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_DeviceNameReceived2(LONG lKey, IDispatch* pIDN) {
  static const EventInfo& event = Row(__func__, lKey, pIDN);
  return Fire(event, lKey, pIDN);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ShowCaptionChanged() {
  static const EventInfo& event = Row(__func__);
  return Fire(event);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ShowCaptionChanged2(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, lKey);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_StreamListReceived(LONG lKey, IDispatch* pIStreamList) {
  static const EventInfo& event = Row(__func__, lKey, pIStreamList);
  return Fire(event, lKey, pIStreamList);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_PlayStreamChanged(LONG lKey, LONG streamNo) {
  static const EventInfo& event = Row(__func__, lKey, streamNo);
  return Fire(event, lKey, streamNo);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_PlayMicWaveCompleted(LONG lKey) {
  static const EventInfo& event = Row(__func__, lKey);
  return Fire(event, lKey);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ResolutionMapReceived(LONG lKey, IDispatch* pIResolutionMap) {
  static const EventInfo& event = Row(__func__, lKey, pIResolutionMap);
  return Fire(event, lKey, pIResolutionMap);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MonNVSChannelListReceived(LONG lKey, IDispatch* pIMonNvsChannelList) {
  static const EventInfo& event = Row(__func__, lKey, pIMonNvsChannelList);
  return Fire(event, lKey, pIMonNvsChannelList);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_RecordingFileMade(LONG lKey, SHORT Status, BSTR filename) {
  static const EventInfo& event = Row(__func__, lKey, Status, filename);
  return Fire(event, lKey, Status, filename);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_AudioFrameReceived(IDispatch* pIAfi, uint64_t pAudioData) {
  static const EventInfo& event = Row(__func__, pIAfi, pAudioData);
  return Fire(event, pIAfi, pAudioData);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_AudioFrameReceived2(LONG lKey, IDispatch* pIAfi, uint64_t pAudioData) {
  static const EventInfo& event = Row(__func__, lKey, pIAfi, pAudioData);
  return Fire(event, lKey, pIAfi, pAudioData);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_CloseFullScreen() {
  static const EventInfo& event = Row(__func__);
  return Fire(event);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_AckPtzReceived(LONG ackCode, LONG param) {
  static const EventInfo& event = Row(__func__, ackCode, param);
  return Fire(event, ackCode, param);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_AckPtzReceived2(LONG lKey, LONG ackCode, LONG param) {
  static const EventInfo& event = Row(__func__, lKey, ackCode, param);
  return Fire(event, lKey, ackCode, param);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_InstantPlayerMenuSelected(LONG lKey, LONG lPlayTime) {
  static const EventInfo& event = Row(__func__, lKey, lPlayTime);
  return Fire(event, lKey, lPlayTime);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ServiceChannelGroupChanged(LONG lKey, SHORT Count, SHORT index) {
  static const EventInfo& event = Row(__func__, lKey, Count, index);
  return Fire(event, lKey, Count, index);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_ChannelOpenPrevented() {
  static const EventInfo& event = Row(__func__);
  return Fire(event);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_MouseDblClicked() {
  static const EventInfo& event = Row(__func__);
  return Fire(event);
}

LONG CProxy_IVORNMonitorCtrlEvents::Fire_FisheyeSelected(LONG lKey, BSTR FishEye) {
  static const EventInfo& event = Row(__func__, lKey, FishEye);
  return Fire(event, lKey, FishEye);
}
