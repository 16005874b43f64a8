// What the control does with its panels' command messages: the host's panel
// events and the play parameters the panel's menu changes.
#include "control/vorn_monitor_ctrl.h"

#include "platform/base/my_lock.h"

#include <array>
#include <memory>

namespace {

constexpr UINT kFrameRateChanged = 0x4D2, kClosePanelVideo = 0x4D4, kResolutionChanged = 0x4D5, kListen = 0x4D7,
               kListenVolume = 0x4D8, kCaptionsChanged = 0x4E0, kStreamChosen = 0x4E1, kInstantPlayback = 0x4F0,
               kPtzStatus = 0x52C, kPtzReadings = 0x52E, kAddPreset = 0x4F6, kMicrophone = 0x4FD;

}  // namespace

void CVORNMonitorCtrl::InstallPanelEventHandlers() {
  for (UINT m : {kFrameRateChanged, kClosePanelVideo, kResolutionChanged, kListen, kListenVolume, kCaptionsChanged,
                 kStreamChosen, kInstantPlayback, kPtzStatus, kPtzReadings, kAddPreset, kMicrophone})
    m_messageMap.Add(m, [this](UINT msg, WPARAM w, LPARAM l, BOOL& handled) {
      return OnPanelCommand(msg, w, l, handled);
    });
}

LONG CVORNMonitorCtrl::KeyOfMonitor(WPARAM monitor) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByMonitor(int32_t(monitor));
  return r ? r->lKey : -1;
}

void CVORNMonitorCtrl::PlayMenuStream(LONG key, int position) {
  LONG channel = 0, stream = 0;
  {
    CMyLock lock(&m_controlLock);
    CConnectionCore& core = Connections();
    CConnectionRecord* r = core.FindByKey(key);
    const PanelStreams* streams = r ? core.StreamsOf(r->monitor) : nullptr;
    if (!streams || position < 0 || size_t(position) > streams->Count()) return;
    if (position > 0) stream = streams->entries[size_t(position - 1) * kStreamListEntrySize];
    channel = r->channel;
  }
  PlayStream(key, channel, stream);
}

LRESULT CVORNMonitorCtrl::OnPanelCommand(UINT message, WPARAM wParam, LPARAM lParam, BOOL&) {
  const LONG key = KeyOfMonitor(wParam);
  switch (message) {
    case kCaptionsChanged:
      if (key < 0) Fire_ShowCaptionChanged();
      else Fire_ShowCaptionChanged2(key);
      break;
    case kFrameRateChanged:
      if (key >= 0) put_FrameRate(key, LONG(lParam));
      if (key < 0) Fire_FrameRateChanged(SHORT(lParam));
      else Fire_FrameRateChanged2(key, SHORT(lParam));
      break;
    case kResolutionChanged:
      if (key < 0) Fire_ResolutionChanged(SHORT(lParam));
      else Fire_ResolutionChanged2(key, SHORT(lParam));
      break;
    case kInstantPlayback: Fire_InstantPlayerMenuSelected(key, LONG(lParam)); break;
    case kStreamChosen:
      // The device's answer to the play tells the host (PlayStreamChanged).
      if (key >= 0) PlayMenuStream(key, int(lParam));
      break;
    case kClosePanelVideo:
      if (key >= 0) {
        CMyLock lock(&m_controlLock);
        CConnectionCore& core = Connections();
        if (CConnectionRecord* r = core.FindByKey(key); r && r->state.load() >= kStatePlaying) core.StopChannel(r);
      }
      break;
    case kListen:
      if (key >= 0) put_AudioPlay(key, LONG(lParam));
      break;
    case kListenVolume:
      if (key >= 0) put_AudioVolume(key, SHORT(lParam));
      break;
    case kAddPreset: m_viewerManager->ShowAddPresetDialog(int(wParam)); break;
    case kMicrophone: {
      // The panel talks through the microphone of its own channel.
      CMyLock lock(&m_controlLock);
      CConnectionRecord* r = key >= 0 ? Connections().FindByKey(key) : nullptr;
      if (r == nullptr) break;
      if (lParam) StartTalkBack(r, r->channel);
      else StopTalkBack(r);
      break;
    }
    case kPtzStatus:
      if (key < 0) Fire_AckPtzReceived(LONG(lParam), 0);
      else Fire_AckPtzReceived2(key, LONG(lParam), 0);
      break;
    case kPtzReadings: {
      // A block of three doubles from the panel, freed here after the fire.
      std::unique_ptr<std::array<double, 3>> readings(reinterpret_cast<std::array<double, 3>*>(lParam));
      if (!readings) break;
      if (key < 0) Fire_AckGetPtzPos((*readings)[0], (*readings)[1], (*readings)[2]);
      else Fire_AckGetPtzPos2(key, (*readings)[0], (*readings)[1], (*readings)[2]);
      break;
    }
    default: break;
  }
  return 0;
}
