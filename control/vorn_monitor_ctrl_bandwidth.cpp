// How much decoding the live connections cause, switching every connection
// to low-bandwidth (pulling) play past a limit, single connections into and
// out of pulling, and the frame rate of all connections at once.
#include <algorithm>
#include <utility>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"
#include "platform/base/sysinfo.h"

namespace {

// Weights are our own units: a stream's pixels class times frames a second.
constexpr int64_t kLoadLimit = 384000, kFewProcessorsLimit = 8640;
constexpr int64_t kNegativeLoad = 64000;
// The deferred messages of ClientPullingMode and LowBandwidthMode.
constexpr UINT kMsgPullingMode = 1253, kMsgLowBandwidth = 0x400 + 229;
// Low-bandwidth states: 1 and 4 pull, 2 plays normally.
constexpr int kLowBandwidthOn = 1, kLowBandwidthOff = 2;
// The control window's bandwidth messages (a recomputation runs under the
// control lock whatever its lock flag says: the handler takes it).
constexpr UINT kMsgLeavePulling = 0x400 + 237, kMsgRecomputeBandwidth = 0x400 + 703;
// The request's normal and alarm frame-rate words (rate << 24).
constexpr size_t kRateWord = 2, kAlarmRateWord = 4;
constexpr UINT kPauseMs = 500;

}  // namespace

int CVORNMonitorCtrl::GetStreamWeight(int encodingType, int resolution, bool useDirectShow, bool avcodec52) {
  int w;
  switch (resolution) {
    case 0: w = 1; break;
    case 1: case 5: w = 16; break;
    case 2: case 6: w = 32; break;
    case 3: case 7: w = 48; break;
    case 4: case 8: w = 64; break;
    case 9: case 10: w = 128; break;
    default: w = 256; break;
  }
  if (useDirectShow) return w >> 1;
  if (!avcodec52 && encodingType == 6) w += w / 3;
  return w;
}

int64_t CVORNMonitorCtrl::GetConnectionLoad(CConnectionRecord* r, bool pulling) {
  if (!r || !r->net) return 0;
  CConnectionCore& core = Connections();
  const bool ffmpeg = FfmpegPresent();
  const PanelStreams* streams = core.StreamsOf(r->monitor);
  // A panel that drew nothing yet counts the rate it asked for.
  double shown = core.Panels().CurrentFrameRate(r->monitor);
  const int64_t f = shown > 0 ? int64_t(shown) : r->frameRate;
  if (!streams) {
    const int64_t w = GetStreamWeight(r->encodingType, r->resolution, r->directShow != 0, ffmpeg);
    if (!pulling) return w * f;
    return f < 3 ? w * 13 : w * (f - 2);
  }
  for (size_t i = 0; i < streams->Count(); ++i) {
    const uint8_t* e = streams->entries.data() + i * kStreamListEntrySize;
    if (e[0] != streams->playing) continue;
    const int64_t w = GetStreamWeight(r->encodingType, e[8], r->directShow != 0, ffmpeg);
    if (pulling && r->net->GetClientPullingMode()) return f < 3 ? w * f : w * 2;
    return w * std::max<int64_t>(e[7], e[15]);
  }
  return 0;
}

void CVORNMonitorCtrl::UpdateBandwidthMode(bool lock) {
  if (!m_connections) return;
  if (m_VideoReceivingMode == 2 || m_VideoReceivingMode == 4 || m_VideoReceivingMode == 5) return;
  int64_t sum = 0;
  {
    if (lock) EnterCriticalSection(&m_controlLock);
    for (CConnectionRecord* r = Connections().Head(); r; r = r->next)
      if (r->state.load() == kStatePlaying) sum += GetConnectionLoad(r, false);
    if (lock) LeaveCriticalSection(&m_controlLock);
  }
  if (sum < 0) sum = kNegativeLoad;
  m_Weight = int32_t(sum);
  if (m_AutoPerformanceMode == 0 && m_lowBandwidthState != kLowBandwidthOff) return;
  const int64_t limit = plat::GetSystemFacts().processorCount < 3 ? kFewProcessorsLimit : kLoadLimit;
  ApplyBandwidthMode(sum <= limit ? kLowBandwidthOff : kLowBandwidthOn);
}

void CVORNMonitorCtrl::SwitchPulling(bool pull, bool lowBandwidth) {
  for (CConnectionRecord* r = Connections().Head(); r; r = r->next) {
    if (!r->net || r->state.load() < kStatePlayAsked) continue;
    if (r->net->GetClientPullingMode() == pull && r->net->GetLowBandWidth() == lowBandwidth) continue;
    r->net->PlayClientPullingMode(pull, lowBandwidth);
    SetPullingMode(r, pull ? 1 : 0);
  }
}

void CVORNMonitorCtrl::SetPullingMode(CConnectionRecord* r, int v) {
  if (!r || !r->net) return;
  r->net->SetClientPullingMode(v == 1);
  std::lock_guard<std::mutex> frames(r->frameLock);
  if (r->decoder) r->decoder->SetPullingMode(v == 1);
}

void CVORNMonitorCtrl::ChangeFrameRateAll(int fps) {
  const HWND hwnd = WindowHandle();
  if (hwnd) KillTimer(hwnd, ctrltimer::DefaultFrameRate);
  if (m_VideoReceivingMode == 2 || m_VideoReceivingMode == 5 || !m_connections) return;
  CPanelLink& panels = Connections().Panels();
  const bool single = panels.IsSingleMode();
  const int shown = panels.SingleMonitor();
  for (CConnectionRecord* r = Connections().Head(); r; r = r->next) {
    if (!r->net) continue;
    video_req_param q = r->net->GetVideoServiceParam();
    uint32_t word;
    if (fps != kRestoreFrameRate) {
      if (r->frameRate <= fps) continue;
      word = uint32_t(fps) << 24;
    } else {
      // Only what a pause took is given back.
      if (q.words[kRateWord] != 0) continue;
      word = uint32_t(uint16_t(r->frameRate)) << 24;
    }
    if (single && r->monitor != shown) continue;
    const int32_t state = r->state.load();
    if (state < kStatePlayAsked || state > kStateStopped || word == q.words[kRateWord]) continue;
    if (r->unitCompany == UNIT_COMPANY_RTSP || r->unitCompany == UNIT_COMPANY_101) continue;
    q.words[kRateWord] = q.words[kAlarmRateWord] = word;
    r->net->SetVideoServiceParam(q);
    r->net->Play(CONTENT_VIDEO, uint8_t(r->channel), 1);
  }
  m_allPaused = fps == 0 ? 1 : 0;
  // A pause lasts half a second; timer 5 gives the rates back.
  if (fps == 0 && hwnd) SetTimer(hwnd, ctrltimer::DefaultFrameRate, kPauseMs, nullptr);
}

LRESULT CVORNMonitorCtrl::OnSendPullAck(UINT, WPARAM, LPARAM lParam, BOOL&) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByMonitor(int32_t(lParam));
  if (!r || !r->net) return 0;
  // Outside client pulling only a JPEG stream whose device asks for an
  // acknowledgement of every picture is answered.
  if (!r->net->GetClientPullingMode() && !(r->serviceLevel == 3 && r->net->GetJPEGAckOnly())) return 0;
  if (r->net->GetLoginState() == LOGIN_DONE) r->net->SendAck();
  return 0;
}

LRESULT CVORNMonitorCtrl::OnChangeFrameRate(UINT, WPARAM, LPARAM lParam, BOOL&) {
  CMyLock lock(&m_controlLock);
  ChangeFrameRateAll(int(int32_t(lParam)));
  return 0;
}

void CVORNMonitorCtrl::ApplyBandwidthMode(int state) {
  CMyLock lock(&m_controlLock);
  if (state == m_lowBandwidthState) return;
  m_lowBandwidthState = state;
  const bool pull = state == kLowBandwidthOn || state == 4;
  SwitchPulling(pull, pull);
}

void CVORNMonitorCtrl::ApplyPullingMode(int mode) {
  CMyLock lock(&m_controlLock);
  if (mode == m_ClientPullingMode) return;
  m_ClientPullingMode = uint16_t(mode);
  SwitchPulling(IsPullingMode(mode), false);
}

HRESULT CVORNMonitorCtrl::get_ClientPullingMode(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  *pVal = SHORT(m_ClientPullingMode);
  for (CConnectionRecord* r = Connections().Head(); r; r = r->next)
    if (r->net && r->state.load() == kStatePlaying && r->net->GetClientPullingMode()) *pVal = 0x12;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_ClientPullingMode(SHORT newVal) {
  m_deferredQueue.Post(kMsgPullingMode, WPARAM(uint16_t(newVal)), 1);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_LowBandwidthMode(SHORT* pVal) {
  if (!pVal) return E_POINTER;
  *pVal = m_lowBandwidthState == kLowBandwidthOn || m_lowBandwidthState == 4 ? 1 : 0;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_LowBandwidthMode(SHORT newVal) {
  m_deferredQueue.Post(kMsgLowBandwidth, newVal ? kLowBandwidthOn : kLowBandwidthOff, 1);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::SetClientPullingValue(LONG nAction, LONG nValue) {
  CMyLock lock(&m_controlLock);
  if (m_lowBandwidthState == kLowBandwidthOn) return S_FALSE;
  if (nAction == 1) {
    for (CConnectionRecord* r = Connections().Head(); r; r = r->next) {
      if (r->state.load() != kStatePlaying || !r->net || r->net->GetClientPullingMode()) continue;
      if (nValue >= 1) {
        r->net->PlayClientPullingMode(true, false);
        SetPullingMode(r, 1);
        nValue = 0;
      }
      break;
    }
  } else if (nAction == 2) {
    for (CConnectionRecord* r = Connections().Head(); r && nValue > 0; r = r->next) {
      if (r->state.load() != kStatePlaying || !r->net || !r->net->GetClientPullingMode()) continue;
      r->net->PlayClientPullingMode(false, false);
      SetPullingMode(r, 0);
      nValue = 0;
    }
  }
  UpdateBandwidthMode(false);
  // The value itself when nothing was switched: hosts read it.
  return nValue < 1 ? S_OK : HRESULT(nValue);
}

LRESULT CVORNMonitorCtrl::OnBandwidthMessage(UINT message, WPARAM, LPARAM lParam, BOOL& handled) {
  CMyLock lock(&m_controlLock);
  switch (message) {
    case kMsgLeavePulling: {
      if (m_lowBandwidthState != kLowBandwidthOff) break;
      CConnectionRecord* r = Connections().FindByMonitor(int32_t(lParam));
      if (r && r->net && r->net->GetClientPullingMode() && !r->net->GetLowBandWidth()) {
        r->net->PlayClientPullingMode(false, false);
        SetPullingMode(r, 0);
      }
      break;
    }
    case kMsgRecomputeBandwidth:
      UpdateBandwidthMode(false);
      // The same number asks the connections for a layout redraw (a stream
      // change, a first no-video mark): that entry comes next.
      handled = FALSE;
      break;
    default: break;
  }
  return 0;
}

void CVORNMonitorCtrl::InstallBandwidthHandlers() {
  for (UINT message : {kMsgLeavePulling, kMsgRecomputeBandwidth})
    m_messageMap.Add(message, [this](UINT m, WPARAM w, LPARAM l, BOOL& handled) {
      return OnBandwidthMessage(m, w, l, handled);
    });
  auto apply = [this](UINT message, WPARAM wParam, LPARAM, BOOL&) -> LRESULT {
    if (message == kMsgPullingMode) ApplyPullingMode(int(wParam));
    else ApplyBandwidthMode(int(wParam));
    return 0;
  };
  m_messageMap.Add(kMsgPullingMode, apply);
  m_messageMap.Add(kMsgLowBandwidth, apply);
  // WM_USER+42 and +43, from the window or the deferred queue, before the
  // connection layer's own entries for the same ids.
  m_messageMap.Add(kMsgFrameAck, [this](UINT m, WPARAM w, LPARAM l, BOOL& h) { return OnSendPullAck(m, w, l, h); });
  m_messageMap.Add(kMsgFrameRateLevel,
                   [this](UINT m, WPARAM w, LPARAM l, BOOL& h) { return OnChangeFrameRate(m, w, l, h); });
  m_messageMap.Add(WM_TIMER, [this](UINT, WPARAM wParam, LPARAM, BOOL& handled) -> LRESULT {
    if (wParam != ctrltimer::DefaultFrameRate) {
      handled = FALSE;
      return 0;
    }
    CMyLock lock(&m_controlLock);
    ChangeFrameRateAll(kRestoreFrameRate);
    return 0;
  });
}

// --- Connection behaviour ---

HRESULT CVORNMonitorCtrl::get_SecurityType(LONG lKey, SHORT* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  *pVal = SHORT(Connections().SecurityTypeOf(lKey));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_SecurityType(LONG lKey, SHORT newVal) {
  CMyLock lock(&m_controlLock);
  Connections().SetSecurityType(lKey, uint16_t(newVal));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_UACMode(LONG newVal) {
  m_UACMode = newVal;  // kept; there is no protected mode to act on
  return S_OK;
}

HRESULT CVORNMonitorCtrl::ReconnectAll() {
  CMyLock lock(&m_controlLock);
  CConnectionCore& core = Connections();
  std::vector<std::pair<CConnectionRecord*, uint64_t>> due;
  for (CConnectionRecord* r = core.Head(); r; r = r->next) {
    const int32_t state = r->state.load();
    if (state < kStateLoggedIn || state == kStateClosed) due.push_back({r, r->serial});
  }
  for (auto& [r, serial] : due) {
    if (!core.IsLive(r, serial)) continue;
    r->reconnect.reconnecting = true;
    r->reconnect.attempt = false;
    core.Reconnect(r, true);
  }
  return S_OK;
}

HRESULT CVORNMonitorCtrl::Freeze() {
  CMyLock lock(&m_controlLock);
  m_freeze = m_freeze ? 0 : 1;
  Connections().SetFrozen(m_freeze != 0);
  if (m_freeze)
    for (CConnectionRecord* r = Connections().Head(); r; r = r->next) {
      std::lock_guard<std::mutex> frames(r->frameLock);
      if (r->decoder) r->decoder->Reset();
    }
  return S_OK;
}
