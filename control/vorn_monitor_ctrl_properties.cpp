// Property bodies whose value the control itself keeps. Where a put also
// reaches panels or connections, that part arrives with them; with no panel
// and no connection it has nothing to do.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "control/connections/connection_record.h"
#include "control/property_access.h"
#include "control/services/console.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/byte_io.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"
#include "platform/com/text_conversions.h"

namespace {

// The caption switch of the hardware-decoding mark.
constexpr int kCaptionSwitchHardware = 8;
// The frame-rate divisor while the window shows the picture at its own size.
constexpr int32_t kUnstretchedRateDivisor = 10;
// RGBMode values, and the decoder's output formats they choose.
constexpr int kRgb24 = 1, kRgb32 = 2, kRgb16 = 5, kRgbDisplayDepth = 100;
constexpr int kDecoderRgb24 = 0, kDecoderRgb32 = 2;
// RcvAudioDataType: the received audio as it came.
constexpr SHORT kAudioDataRaw = 10;

}  // namespace

HRESULT CVORNMonitorCtrl::get_Division(SHORT* pVal) { return Read(pVal, m_Division); }

HRESULT CVORNMonitorCtrl::get_Stretch(LONG* pVal) { return Read(pVal, m_Stretch); }
HRESULT CVORNMonitorCtrl::put_Stretch(LONG newVal) {
  m_Stretch = newVal;
  if (newVal != 0 || !m_connections) return S_OK;
  // Off: the window takes the size of the head connection's picture.
  int32_t width = 0, height = 0;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = Connections().Head();
    if (!r) return S_OK;
    m_renderWords[1] = kUnstretchedRateDivisor;
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (!r->decoder || !r->decoder->LastPictureSize(&width, &height)) return S_OK;
  }
  if (const HWND hwnd = WindowHandle(); hwnd && width > 0 && height > 0)
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_ShowMenuButton(LONG* pVal) { return Read(pVal, m_ShowMenuButton); }

HRESULT CVORNMonitorCtrl::get_RGBMode(SHORT* pVal) { return Read(pVal, m_RGBMode); }
// Every connection's decoder makes its pictures so from its next frame. The
// 16-bit output is not built; other values keep the 24-bit one.
HRESULT CVORNMonitorCtrl::put_RGBMode(SHORT newVal) {
  const int format = DecoderOutputFormat(newVal, m_displayBitDepth);
  if (format < 0) return E_NOTIMPL;
  m_RGBMode = uint16_t(newVal);
  m_decoderOutputFormat.store(format);
  return S_OK;
}

int CVORNMonitorCtrl::DecoderOutputFormat(int rgbMode, int displayDepth) {
  // Before the window exists the depth is not known yet: 24 bits until then.
  if (rgbMode == kRgbDisplayDepth) rgbMode = displayDepth == 32 ? kRgb32 : displayDepth == 16 ? kRgb16 : kRgb24;
  if (rgbMode == kRgb16) return -1;
  return rgbMode == kRgb32 ? kDecoderRgb32 : kDecoderRgb24;
}

HRESULT CVORNMonitorCtrl::get_VideoReceivingMode(SHORT* pVal) { return Read(pVal, m_VideoReceivingMode); }
HRESULT CVORNMonitorCtrl::put_VideoReceivingMode(SHORT newVal) {
  if (newVal < kReceiveMode0 || newVal > kReceiveModeLast) return S_FALSE;
  m_VideoReceivingMode = uint16_t(newVal);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_bUseDirectX(LONG* pVal) { return Read(pVal, m_bUseDirectX); }
HRESULT CVORNMonitorCtrl::put_bUseDirectX(LONG newVal) {
  const HRESULT hr = Store(m_bUseDirectX, newVal);
  if (!m_tornDown) m_viewerManager->SetUseDirectX(m_bUseDirectX);
  RefreshHardwareState();
  return hr;
}

// The mode in force is the stored one (the property bag loads it). Changing
// it means switching every connection's pulling and pacing, which is not
// built yet, so the puts refuse rather than claim a change they did not make.


HRESULT CVORNMonitorCtrl::get_MicVolume(LONG* pVal) { return Read(pVal, m_MicVolume); }

// The view mode is the viewer manager's: it hands it to every panel.
HRESULT CVORNMonitorCtrl::get_ViewMode(SHORT* pVal) { return Read(pVal, m_viewerManager->ViewMode()); }
HRESULT CVORNMonitorCtrl::put_ViewMode(SHORT newVal) {
  return m_viewerManager->SetViewMode(uint16_t(newVal)) ? S_OK : E_NOTIMPL;
}

// The panels draw through the Direct3D path while hardware decoding and
// DirectX are both on.
void CVORNMonitorCtrl::RefreshHardwareState() {
  m_viewerManager->RefreshHardwareState(m_hwDecoding.load() != 0 && m_bUseDirectX != 0);
}

// The hardware-decoding mark: caption switch 8 of the grid's block (every
// panel) or of one connection's panel. A connection without a panel has no
// switches to read or write.
HRESULT CVORNMonitorCtrl::put_ShowSWHWCount(LONG newVal) {
  CMyLock lock(&m_controlLock);
  int32_t flags[12];
  if (!m_viewerManager->CopyCaptionFlags(flags)) return E_NOTIMPL;
  flags[kCaptionSwitchHardware] = int32_t(newVal);
  return m_viewerManager->SetCaptionFlags(flags) ? S_OK : E_NOTIMPL;
}

HRESULT CVORNMonitorCtrl::get_ShowCaptionMon_HW(LONG lKey, LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  int32_t flags[12];
  if (m_viewerManager->GetPanelCaptionFlags(r->monitor, flags)) *pVal = flags[kCaptionSwitchHardware];
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_ShowCaptionMon_HW(LONG lKey, LONG newVal) {
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  int32_t flags[12];
  if (!m_viewerManager->GetPanelCaptionFlags(r->monitor, flags)) return S_OK;
  flags[kCaptionSwitchHardware] = int32_t(newVal);
  m_viewerManager->SetPanelCaptionFlags(r->monitor, flags);
  return S_OK;
}

// Automatic switching of the decoding type stays off whatever the host asks.
HRESULT CVORNMonitorCtrl::get_DecodeingTypeAutoSwitching(LONG* pVal) {
  return Read(pVal, m_DecodeingTypeAutoSwitching);
}
HRESULT CVORNMonitorCtrl::put_DecodeingTypeAutoSwitching(LONG) {
  m_DecodeingTypeAutoSwitching = 0;
  OutputDebugStringA("put_SetAMDDecodingFlag\n");
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_Weight(LONG* pVal) { return Read(pVal, m_Weight); }

HRESULT CVORNMonitorCtrl::get_AutoPerformanceMode(SHORT* pVal) { return Read(pVal, m_AutoPerformanceMode); }
HRESULT CVORNMonitorCtrl::put_AutoPerformanceMode(SHORT newVal) { return Store(m_AutoPerformanceMode, newVal); }

HRESULT CVORNMonitorCtrl::get_Reconnect(LONG* pVal) { return Read(pVal, m_Reconnect); }
HRESULT CVORNMonitorCtrl::put_Reconnect(LONG newVal) { return Store(m_Reconnect, newVal); }

HRESULT CVORNMonitorCtrl::get_ReconnectTimeout(LONG* pVal) { return Read(pVal, m_ReconnectTimeout); }
HRESULT CVORNMonitorCtrl::put_ReconnectTimeout(LONG newVal) { return Store(m_ReconnectTimeout, newVal); }

// The video event fires only in the receiving modes that hand frames over
// undecoded, and carries the compressed data there: decoded pictures in it
// (type 0) are not built.
HRESULT CVORNMonitorCtrl::get_RcvVideoDataType(SHORT* pVal) { return Read(pVal, m_RcvVideoDataType); }
HRESULT CVORNMonitorCtrl::put_RcvVideoDataType(SHORT newVal) {
  if (newVal == 0) return E_NOTIMPL;
  return Store(m_RcvVideoDataType, newVal);
}

HRESULT CVORNMonitorCtrl::get_AudioReceivingMode(SHORT* pVal) { return Read(pVal, m_AudioReceivingMode); }
HRESULT CVORNMonitorCtrl::put_AudioReceivingMode(SHORT newVal) { return Store(m_AudioReceivingMode, newVal); }

// The audio event carries the received payload whatever the type: raw audio
// (10) is what it does; decoded PCM (11) is not built.
HRESULT CVORNMonitorCtrl::get_RcvAudioDataType(SHORT* pVal) { return Read(pVal, m_RcvAudioDataType); }
HRESULT CVORNMonitorCtrl::put_RcvAudioDataType(SHORT newVal) {
  if (newVal != kAudioDataRaw) return E_NOTIMPL;
  return Store(m_RcvAudioDataType, newVal);
}

HRESULT CVORNMonitorCtrl::get_BufferingTime(LONG* pVal) { return Read(pVal, m_BufferingTime); }
HRESULT CVORNMonitorCtrl::put_BufferingTime(LONG newVal) {
  CMyLock lock(&m_controlLock);
  m_BufferingTime = newVal;
  for (CConnectionRecord* r = Connections().Head(); r; r = r->next) {
    if (r->buffering) r->bufferSeconds = BufferSeconds();
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (r->decoder) r->decoder->SetBufferingTime(r->buffering ? r->bufferSeconds : 0.0);
  }
  return S_OK;
}

double CVORNMonitorCtrl::BufferSeconds() const { return m_BufferingTime > 0 ? m_BufferingTime / 1000.0 : 0.0; }

HRESULT CVORNMonitorCtrl::SwitchBuffering(CConnectionRecord* r, LONG on) {
  if (!r || r->unitCompany == UNIT_COMPANY_102) return S_FALSE;
  const bool buffering = on == 1;
  if (buffering == r->buffering) return S_OK;
  r->buffering = buffering;
  r->bufferSeconds = buffering ? BufferSeconds() : 0.0;
  std::lock_guard<std::mutex> frames(r->frameLock);
  if (r->decoder) r->decoder->SetBufferingTime(r->bufferSeconds);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_Buffering(LONG lKey, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CMyLock lock(&m_controlLock);
  const CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return S_FALSE;
  *pVal = r->buffering ? 1 : 0;
  return S_OK;
}
HRESULT CVORNMonitorCtrl::put_Buffering(LONG lKey, LONG newVal) {
  CMyLock lock(&m_controlLock);
  return SwitchBuffering(Connections().FindByKey(lKey), newVal);
}
HRESULT CVORNMonitorCtrl::SetPanelBuffering(LONG nMonitor, LONG bOn) {
  CMyLock lock(&m_controlLock);
  return SwitchBuffering(Connections().FindByMonitor(nMonitor), bOn);
}

// Both reach every connection's decoder before its next frame.
HRESULT CVORNMonitorCtrl::get_Deinterlace(SHORT* pVal) { return Read(pVal, m_Deinterlace.load()); }
HRESULT CVORNMonitorCtrl::put_Deinterlace(SHORT newVal) {
  m_Deinterlace.store(uint16_t(newVal));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_PrintLog(SHORT newVal) {
  if (Console().IsEnabled() != (newVal != 0)) Console().ToggleEnabled();
  return S_OK;
}

// A folder the log may not use (outside its base) is refused.
HRESULT CVORNMonitorCtrl::put_PrintLogPath(BSTR newVal) {
  if (SysStringLen(newVal) >= 260) return S_FALSE;
  char folder[260 * 4];
  if (FAILED(BstrToAnsi(newVal, folder, sizeof folder))) return E_INVALIDARG;
  return Console().SetFolder(folder) ? S_OK : E_INVALIDARG;
}

HRESULT CVORNMonitorCtrl::get_FieldOrder(SHORT* pVal) { return Read(pVal, m_FieldOrder.load()); }
HRESULT CVORNMonitorCtrl::put_FieldOrder(SHORT newVal) {
  m_FieldOrder.store(uint16_t(newVal));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_ColorSpace(SHORT* pVal) { return Read(pVal, m_ColorSpace); }
HRESULT CVORNMonitorCtrl::put_ColorSpace(SHORT newVal) {
  if (newVal == SHORT(m_ColorSpace)) return S_OK;
  m_ColorSpace = newVal == 1 ? 1 : 0;
  m_appliedColorSpace = m_ColorSpace;
  UpdateBandwidthMode(false);
  m_viewerManager->SetColorSpace(m_viewerManager->PanelCount() - 1, m_ColorSpace);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_UseDirectShow(LONG* pVal) { return Read(pVal, m_UseDirectShow); }
HRESULT CVORNMonitorCtrl::put_UseDirectShow(LONG newVal) {
  m_UseDirectShow = newVal != 0 ? 1 : 0;
  if (!m_connections) return S_OK;
  CMyLock lock(&m_controlLock);
  CConnectionCore& core = Connections();
  std::vector<std::pair<CConnectionRecord*, uint64_t>> all;
  for (CConnectionRecord* r = core.Head(); r; r = r->next) all.push_back({r, r->serial});
  for (auto& [r, serial] : all) {
    if (!core.IsLive(r, serial)) continue;
    r->directShow = m_UseDirectShow;
    // The decoder starts again from the next key frame of the replayed stream.
    {
      std::lock_guard<std::mutex> frames(r->frameLock);
      if (r->decoder) r->decoder->Reset();
    }
    if (r->net && r->state.load() >= kStatePlayAsked) {
      const video_req_param request = r->savedParams;
      core.PlayChannel(r, r->channel, request, false);
    }
  }
  UpdateBandwidthMode(false);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_NoClearMode(LONG* pVal) { return Read(pVal, m_NoClearMode); }
HRESULT CVORNMonitorCtrl::put_NoClearMode(LONG newVal) { return Store(m_NoClearMode, newVal); }

HRESULT CVORNMonitorCtrl::get_PTZTimeout(LONG* pVal) { return Read(pVal, m_PTZTimeout); }
HRESULT CVORNMonitorCtrl::put_PTZTimeout(LONG newVal) { return Store(m_PTZTimeout, newVal); }

HRESULT CVORNMonitorCtrl::put_AdminActivityLogin(SHORT newVal) { return Store(m_AdminActivityLogin, newVal); }

HRESULT CVORNMonitorCtrl::get_ShowMDArea(LONG* pVal) { return Read(pVal, m_ShowMDArea); }
HRESULT CVORNMonitorCtrl::put_ShowMDArea(LONG newVal) {
  m_ShowMDArea = newVal;
  m_viewerManager->SetShowMDArea(int(newVal));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_ShowCPWarning(SHORT* pVal) { return Read(pVal, m_ShowCPWarning); }
HRESULT CVORNMonitorCtrl::put_ShowCPWarning(SHORT newVal) { return Store(m_ShowCPWarning, newVal); }
