// Per-connection stream properties (frame rate, resolution, automatic
// resolution, audio play and volume) and the connections' audio windows.
#include <cstring>

#include "audio/connection_audio.h"
#include "control/connections/connection_record.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/hresult.h"
#include "platform/base/my_lock.h"

namespace {

// The loudest volume a connection's audio takes (the playback gain's scale).
constexpr SHORT kMaxAudioVolume = 128;

// Byte `offset` of the 40-byte request, as the device reads it.
void SetRequestByte(video_req_param& q, size_t offset, uint8_t value) {
  uint32_t& word = q.words[offset / 4];
  const unsigned shift = unsigned(offset % 4) * 8;
  word = (word & ~(0xFFu << shift)) | uint32_t(value) << shift;
}

// The record's audio stream entry on its own channel, or null.
const uint8_t* AudioEntryOf(const CConnectionRecord* r) {
  const size_t count = r->streamEntries.size() / kStreamEntrySize;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* e = r->streamEntries.data() + i * kStreamEntrySize;
    if (e[0] == CONTENT_AUDIO && int32_t(e[3]) == r->channel) return e;
  }
  return nullptr;
}

void DeleteConnectionAudio(vorn::audio::CConnectionAudio* audio) { delete audio; }

}  // namespace

bool CVORNMonitorCtrl::AudioPlayFlagOf(const CConnectionRecord* r) const {
  auto found = m_audioPlay.find(r->lKey);
  return found != m_audioPlay.end() && found->second.serial == r->serial && found->second.on;
}

// The connection's last picture as a bitmap (info header, then bottom-up
// 32-bit pixels) in a byte string. S_FALSE for an unknown key or before the
// first picture.
HRESULT CVORNMonitorCtrl::FetchPicture(LONG lKey, VARIANT* pPicture) {
  if (pPicture == nullptr) return E_POINTER;
  VariantInit(pPicture);
  std::vector<uint8_t> bitmap;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = Connections().FindByKey(lKey);
    if (r == nullptr) return S_FALSE;
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (!r->decoder || !r->decoder->FetchPicture(bitmap)) return S_FALSE;
  }
  BSTR bytes = SysAllocStringByteLen(reinterpret_cast<const char*>(bitmap.data()), UINT(bitmap.size()));
  if (bytes == nullptr) return E_OUTOFMEMORY;
  pPicture->vt = VT_BSTR;
  pPicture->bstrVal = bytes;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_FrameRate(LONG lKey, LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  *pVal = LONG(r->frameRate);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_FrameRate(LONG lKey, LONG newVal) {
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = core.FindByKey(lKey);
  if (r == nullptr || r->state.load() < kStateLoggedIn) return S_FALSE;
  // The rate travels in the top byte of two request words: anything that
  // does not fit a byte is refused rather than cut.
  if (newVal < 0 || newVal > 255) return S_FALSE;
  if (newVal == r->frameRate) return S_OK;
  video_req_param q = r->savedParams;
  q.words[2] = uint32_t(newVal) << 24;
  q.words[4] = uint32_t(newVal) << 24;
  r->frameRate = int16_t(newVal);
  core.PlayChannel(r, r->channel, q, false);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_resolution(LONG lKey, SHORT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  *pVal = r->resolution;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_resolution(LONG lKey, SHORT newVal) {
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = core.FindByKey(lKey);
  if (r == nullptr || r->state.load() < kStateLoggedIn || r->net == nullptr) return S_FALSE;
  core.Panels().SetResolution(r->monitor, newVal + 1);
  video_req_param q = r->savedParams;
  SetRequestByte(q, 12, uint8_t(newVal));
  SetRequestByte(q, 20, uint8_t(newVal));
  SetRequestByte(q, 6, r->encodingType);
  SetRequestByte(q, 14, r->encodingType);
  r->resolution = newVal;
  // The stored request stays as it was; the device gets the new one.
  r->net->SetVideoServiceParam(q);
  // Replay on the same session: the play request carries the new block.
  if (r->channel != kAllChannels) r->net->Play(CONTENT_VIDEO, uint8_t(r->channel), 1);
  const ConnectionState state = r->unitCompany == UNIT_COMPANY_RTSP ? kStatePlaying : kStatePlayAsked;
  r->SetState(state);
  core.Panels().SetPanelState(r->monitor, state);
  // A new resolution may no longer fit the hardware path's capacity.
  if (m_hwDecoding.load() != 0) SetHWDecoding(r, true);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_AutoResolution(LONG lKey, LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  *pVal = r->autoResolution ? 1 : 0;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_AutoResolution(LONG lKey, LONG newVal) {
  CConnectionCore& core = Connections();
  int code = 0;
  bool replayed = false;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* r = core.FindByKey(lKey);
    if (r == nullptr) return S_FALSE;
    core.Panels().SetResolution(r->monitor, newVal == 1 ? 0 : r->resolution + 1);
    r->autoResolution = newVal == 1 ? 1 : 0;
    r->applyAutoLevel = newVal == 1 ? 1 : 0;
    if (r->state.load() < kStatePlaying) return S_FALSE;
    code = core.Panels().PanelExists(r->monitor) ? core.Panels().ResolutionCode(r->monitor) : 2;
    if (r->autoResolution && code != r->resolution && r->channel >= 1) {
      video_req_param q = r->savedParams;
      SetRequestByte(q, 12, uint8_t(code));
      SetRequestByte(q, 20, uint8_t(code));
      r->resolution = int16_t(code);
      core.PlayChannel(r, r->channel, q, false);
      replayed = true;
    }
  }
  if (replayed) {
    if (lKey >= 0) Fire_ResolutionChanged2(lKey, SHORT(code));
    else Fire_ResolutionChanged(SHORT(code));
  }
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_AudioPlay(LONG lKey, LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  if (r->net != nullptr && r->net->GetProhibitAudio()) {
    *pVal = 0;
    return S_FALSE;
  }
  *pVal = AudioPlayFlagOf(r) ? 1 : 0;
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_AudioPlay(LONG lKey, LONG newVal) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  const uint8_t* entry = AudioEntryOf(r);
  if (entry == nullptr) return S_FALSE;
  const bool on = newVal == 1;
  if (on == AudioPlayFlagOf(r)) return S_OK;
  m_audioPlay[r->lKey] = AudioPlayFlag{r->serial, on};
  if (on) StartConnectionAudio(r, entry);
  else StopConnectionAudio(r);
  r->audioPlay.store(on);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::get_AudioVolume(LONG lKey, SHORT* pVal) {
  if (pVal == nullptr) return E_POINTER;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  *pVal = SHORT(r->audioLevel);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_AudioVolume(LONG lKey, SHORT newVal) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr || newVal < 0 || newVal > kMaxAudioVolume) return S_FALSE;
  r->audioLevel = uint16_t(newVal);
  if (!m_connectionAudio || !m_connectionAudio->SetVolume(lKey, uint16_t(newVal))) return S_FALSE;
  return S_OK;
}

void CVORNMonitorCtrl::StartConnectionAudio(CConnectionRecord* r, const uint8_t* entry) {
  if (!m_window || m_window->m_hWnd == nullptr) {
    // Nothing to play it on here; a host that takes frames still hears it.
    if (r->net != nullptr) r->net->Play(CONTENT_AUDIO, uint8_t(r->channel), 0);
    return;
  }
  if (!m_connectionAudio) {
    m_connectionAudio = {new vorn::audio::CConnectionAudio(m_window->m_hWnd), &DeleteConnectionAudio};
    m_audioForFrames = m_connectionAudio.get();
  }
  vorn::audio::AudioSource source{r->address, r->port, r->channel};
  m_connectionAudio->Start(r->lKey, source, vorn::audio::DescriptionFromEntry(entry),
                           vorn::audio::MaxQueuedFor(vorn::audio::AudioDelayMs()), r->audioLevel);
  // The device streams a channel's audio only when asked for it.
  if (r->net != nullptr) r->net->Play(CONTENT_AUDIO, uint8_t(r->channel), 0);
}

void CVORNMonitorCtrl::StopConnectionAudio(CConnectionRecord* r) {
  if (!m_connectionAudio) {
    if (r->audioPlay.load() && r->net != nullptr) r->net->Stop(CONTENT_AUDIO, uint8_t(r->channel));
    return;
  }
  const bool wasPlaying = m_connectionAudio->IsPlaying(r->lKey);
  m_connectionAudio->Stop(r->lKey);
  if (wasPlaying && r->net != nullptr) r->net->Stop(CONTENT_AUDIO, uint8_t(r->channel));
}

bool CVORNMonitorCtrl::OnAudioFrame(int32_t lKey, const FrameHandOff& frame, int payloadMode) {
  vorn::audio::CConnectionAudio* audio = m_audioForFrames.load();
  return audio != nullptr && audio->OnAudioFrame(lKey, frame, payloadMode);
}
