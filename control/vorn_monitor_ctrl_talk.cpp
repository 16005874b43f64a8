// Microphone talk-back and wave-file announcements: the live microphone
// window shared by the connections that talk, a voice network object per
// talking connection, and the wave players of each connection.
#include <array>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "audio/mic_ctrl.h"
#include "control/connections/connection_record.h"
#include "control/language/language.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/codepage.h"
#include "platform/base/hresult.h"
#include "platform/base/my_lock.h"

namespace {

using vorn::audio::CMicCtrl;
using vorn::audio::MicSlot;

// Microphone numbers with a wave player.
constexpr int kMicNumbers = 64;
// The host error for a microphone the device does not have or a file that
// does not play.
constexpr LONG kTalkError = 0x10001;
// Wave file paths are refused from this many characters on.
constexpr UINT kPathLimit = 260;
// Encoded blocks that wait for the voice object's login: about a second.
constexpr size_t kMaxPendingBlocks = 8;
constexpr UINT kWarningText = 61672;

MicSlot SlotFor(const uint8_t* entry, uint32_t source, int32_t lKey) {
  MicSlot s;
  s.source = source;
  s.lKey = lKey;
  s.channel = entry[3];
  s.codec = entry[1];
  const uint32_t bits = std::memcmp(entry + 4, "\0\0\0\0", 4) == 0 ? 16 : uint32_t(entry[4] | entry[5] << 8);
  const uint32_t rate = uint32_t(entry[8] | entry[9] << 8 | entry[10] << 16 | entry[11] << 24);
  s.sampleFormat = bits;
  s.sampleRate = rate == 0 ? 8000 : rate;
  return s;
}

int FreeVoiceMessage(void* net, vornnet_msg_t* msg) {
  static_cast<CVornLiveNetCtl*>(net)->FreeMessage(msg);
  return 0;
}

}  // namespace

// Talk-back state per connection, by key, with the record's serial so that a
// record made again for the same key starts afresh.
class CVORNMonitorCtrl::CTalkBack {
 public:
  struct Connection {
    uint64_t serial = 0;
    int micChannel = -1;  // the number PlayMic was given, -1 when not talking
    uint8_t entry[kStreamEntrySize] = {};
    CVornLiveNetCtl* voice = nullptr;
    bool asked = false;  // the talk stream was asked for
    std::deque<std::vector<uint8_t>> pending;
    std::array<std::unique_ptr<CMicCtrl>, kMicNumbers> wave;
    std::array<int, kMicNumbers> waveChannel{};  // the talk channel each player's Play named, -1 none
    Connection() { waveChannel.fill(-1); }
    ~Connection() { DropVoice(); }
    void DropVoice() {
      if (voice == nullptr) return;
      voice->Disconnect();
      DestroyVornLiveNetCtl(&voice);
      voice = nullptr;
      asked = false;
      pending.clear();
    }
  };
  std::unique_ptr<CMicCtrl> live;
  std::unordered_map<int32_t, std::unique_ptr<Connection>> byKey;

  Connection& Of(const CConnectionRecord* r) {
    auto& c = byKey[r->lKey];
    if (!c || c->serial != r->serial) {
      c = std::make_unique<Connection>();
      c->serial = r->serial;
    }
    return *c;
  }
  Connection* Find(const CConnectionRecord* r) {
    auto found = byKey.find(r->lKey);
    return found != byKey.end() && found->second->serial == r->serial ? found->second.get() : nullptr;
  }
  bool AnyTalking() const {
    for (auto& [key, c] : byKey)
      if (c->micChannel >= 0) return true;
    return false;
  }
};

void CVORNMonitorCtrl::InstallTalkBackHandlers() {
  m_talkBack = {new CTalkBack, [](CTalkBack* t) { delete t; }};
  m_messageMap.Add(CMicCtrl::kBlockMessage,
                   [this](UINT m, WPARAM w, LPARAM l, BOOL& h) { return OnMicBlock(m, w, l, h); });
  m_messageMap.Add(CMicCtrl::kStoppedMessage,
                   [this](UINT m, WPARAM w, LPARAM l, BOOL& h) { return OnMicStopped(m, w, l, h); });
  m_messageMap.Add(CMicCtrl::kWaveDoneMessage,
                   [this](UINT m, WPARAM w, LPARAM l, BOOL& h) { return OnMicWaveDone(m, w, l, h); });
}

const uint8_t* CVORNMonitorCtrl::FindTalkChannel(const CConnectionRecord* r, int contentType, int number) {
  return r ? CConnectionCore::NthContentEntry(*r, contentType, number) : nullptr;
}

void CVORNMonitorCtrl::FireTalkError(LONG lKey) {
  if (lKey >= 0) Fire_ErrorReceived2(lKey, kTalkError, 0);
  else Fire_ErrorReceived(kTalkError, 0);
}

HRESULT CVORNMonitorCtrl::put_MicVolume(LONG newVal) {
  m_MicVolume = newVal;
  if (m_talkBack->live) m_talkBack->live->SetMicVolume(uint32_t(std::clamp<LONG>(newVal, 0, 65535)));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::PlayMic(LONG lKey, LONG micNo) {
  if (micNo < 0 || micNo > kMicNumbers) return S_FALSE;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  return StartTalkBack(r, int(micNo));
}

HRESULT CVORNMonitorCtrl::StopMic(LONG lKey, LONG micNo) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  CTalkBack::Connection* c = m_talkBack->Find(r);
  if (c == nullptr || c->micChannel < 0 || c->micChannel != micNo) return S_FALSE;
  StopTalkBack(r);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::StartTalkBack(CConnectionRecord* r, int channel) {
  CTalkBack& t = *m_talkBack;
  CTalkBack::Connection& c = t.Of(r);
  if (channel == c.micChannel) return S_OK;
  StopTalkBack(r);
  // Devices number their microphones from 1: 0 names none.
  const uint8_t* entry = FindTalkChannel(r, CONTENT_MIC, channel);
  // A microphone whose codec cannot be encoded is as good as none.
  if (entry == nullptr || !CMicCtrl::CanEncode(entry[1]) || !m_window || m_window->m_hWnd == nullptr) {
    FireTalkError(r->lKey);
    return S_FALSE;
  }
  const bool made = !t.live;
  if (made) {
    t.live = std::make_unique<CMicCtrl>(m_window->m_hWnd);
    char text[512] = {};
    LoadResString(kWarningText, text, sizeof text);
    t.live->SetWarningText(text);
    if (t.live->CreateHidden(m_window->m_hWnd) == nullptr) {
      t.live.reset();
      return S_FALSE;
    }
    t.live->SetMicVolume(uint32_t(std::clamp<LONG>(m_MicVolume, 0, 65535)));
  }
  const MicSlot slot = SlotFor(entry, 0, r->lKey);
  t.live->AddSlot(slot);
  if (!t.live->StartCapture()) {
    t.live->RemoveSlot(slot);
    if (!t.AnyTalking()) t.live.reset();
    return S_FALSE;
  }
  c.micChannel = channel;
  std::memcpy(c.entry, entry, kStreamEntrySize);
  // The talk stream has a session of its own, logged in with the record's
  // credentials; it is asked for once the login is through.
  c.DropVoice();
  if (CreateVornLiveNetCtl(&c.voice, r->address, uint16_t(r->port), r->user, r->password, r->unitCompany,
                           short(r->securityType)) &&
      c.voice) {
    c.voice->RegisterMessageCallback(2, &FreeVoiceMessage, c.voice);
    c.voice->SetSecurityType(r->securityType);
    if (c.voice->Login(r->user, r->password, 1) < 0) c.DropVoice();
  } else {
    c.voice = nullptr;
  }
  return S_OK;
}

int CVORNMonitorCtrl::StopTalkBack(CConnectionRecord* r) {
  CTalkBack& t = *m_talkBack;
  CTalkBack::Connection* c = t.Find(r);
  if (c == nullptr || c->micChannel < 0) return 1;
  if (t.live) t.live->RemoveSlot(SlotFor(c->entry, 0, r->lKey));
  c->micChannel = -1;
  if (c->voice && c->asked) c->voice->Stop(CONTENT_MIC, c->entry[3]);
  c->DropVoice();
  if (!t.AnyTalking()) t.live.reset();
  return 0;
}

HRESULT CVORNMonitorCtrl::PlayMicWave(LONG lKey, LONG micNo, BSTR FilePath) {
  return PlayWaveOn(lKey, micNo, FilePath, 0, 0);
}

HRESULT CVORNMonitorCtrl::PlayMicWaveEx(LONG lKey, LONG micNo, BSTR FilePath, LONG repeat, LONG duration) {
  return PlayWaveOn(lKey, micNo, FilePath, repeat, duration);
}

HRESULT CVORNMonitorCtrl::PlayWaveOn(LONG lKey, LONG micNo, BSTR FilePath, LONG repeat, LONG duration) {
  const UINT length = SysStringLen(FilePath);
  if (length >= kPathLimit || length == 0) return S_FALSE;
  const std::optional<std::string> path = plat::EncodeText(plat::AnsiCodePage(), std::u16string_view(FilePath, length));
  if (!path) return S_FALSE;
  if (micNo < 1 || micNo > kMicNumbers) return S_FALSE;
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  StopTalkBack(r);
  CTalkBack::Connection& c = m_talkBack->Of(r);
  std::unique_ptr<CMicCtrl>& player = c.wave[size_t(micNo - 1)];
  if (player && player->m_hWnd != nullptr) {
    if (player->IsRunning() && player->WavePath() == *path) return S_OK;
    StopMicWaveSlot(r, int(micNo));
  }
  const uint8_t* entry = FindTalkChannel(r, CONTENT_MIC, int(micNo));
  bool playing = false;
  if (entry != nullptr && CMicCtrl::CanEncode(entry[1]) && r->net != nullptr && m_window &&
      m_window->m_hWnd != nullptr) {
    if (!player) player = std::make_unique<CMicCtrl>(m_window->m_hWnd);
    else player->DestroyWindow();
    if (player->CreateHidden(m_window->m_hWnd) != nullptr) {
      player->SetMicVolume(uint32_t(std::clamp<LONG>(m_MicVolume, 0, 65535)));
      const MicSlot slot = SlotFor(entry, 1, r->lKey);
      player->AddSlot(slot);
      if (player->PlayWave(*path, uint16_t(std::clamp<LONG>(repeat, 0, 0xFFFF)),
                           uint16_t(std::clamp<LONG>(duration, 0, 0xFFFF)))) {
        // The talk channel is the player's own; the connection's video
        // channel stays as it is.
        c.waveChannel[size_t(micNo - 1)] = entry[3];
        r->net->Play(CONTENT_MIC, entry[3], 1);
        playing = true;
      } else {
        player->RemoveSlot(slot);
      }
    }
  }
  if (playing) return S_OK;
  FireTalkError(lKey);
  return S_FALSE;
}

HRESULT CVORNMonitorCtrl::StopMicWave(LONG lKey, LONG micNo) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (r == nullptr) return S_FALSE;
  return StopMicWaveSlot(r, int(micNo));
}

HRESULT CVORNMonitorCtrl::StopMicWaveSlot(CConnectionRecord* r, int micNo) {
  if (micNo < 1 || micNo > kMicNumbers) return S_FALSE;
  CTalkBack::Connection* c = m_talkBack->Find(r);
  if (c == nullptr) return S_OK;
  std::unique_ptr<CMicCtrl>& player = c->wave[size_t(micNo - 1)];
  if (!player) return S_OK;
  player->StopCapture();
  player.reset();
  int& channel = c->waveChannel[size_t(micNo - 1)];
  if (channel >= 0 && r->net != nullptr) r->net->Stop(CONTENT_MIC, uint8_t(channel));
  channel = -1;
  return S_OK;
}

void CVORNMonitorCtrl::ReleaseTalkBack(CConnectionRecord* r) {
  if (!m_talkBack) return;
  StopTalkBack(r);
  for (int mic = 1; mic <= kMicNumbers; ++mic) StopMicWaveSlot(r, mic);
  m_talkBack->byKey.erase(r->lKey);
}

void CVORNMonitorCtrl::StopAllTalkBack() {
  if (!m_talkBack) return;
  CMyLock lock(&m_controlLock);
  if (m_connections)
    for (CConnectionRecord* r = m_connections->Head(); r; r = r->next) ReleaseTalkBack(r);
  m_talkBack->byKey.clear();
  m_talkBack->live.reset();
}

CMicCtrl* CVORNMonitorCtrl::LiveMic() { return m_talkBack->live.get(); }

CMicCtrl* CVORNMonitorCtrl::WavePlayer(int32_t lKey, int micNo) {
  CMyLock lock(&m_controlLock);
  auto found = m_talkBack->byKey.find(lKey);
  if (found == m_talkBack->byKey.end() || micNo < 1 || micNo > kMicNumbers) return nullptr;
  return found->second->wave[size_t(micNo - 1)].get();
}

int CVORNMonitorCtrl::WaveTalkChannel(int32_t lKey, int micNo) {
  CMyLock lock(&m_controlLock);
  auto found = m_talkBack->byKey.find(lKey);
  if (found == m_talkBack->byKey.end() || micNo < 1 || micNo > kMicNumbers) return -1;
  return found->second->waveChannel[size_t(micNo - 1)];
}

LRESULT CVORNMonitorCtrl::OnMicBlock(UINT, WPARAM, LPARAM lParam, BOOL&) {
  std::unique_ptr<vorn::audio::MicBlock> block(reinterpret_cast<vorn::audio::MicBlock*>(lParam));
  if (!block) return 0;
  const MicSlot& slot = block->slot;
  const size_t length = std::min<size_t>(slot.length, vorn::audio::MicBlock::kBytes);
  CMyLock lock(&m_controlLock);
  CConnectionCore& core = Connections();
  if ((slot.source & 0xFF) == 1) {
    CConnectionRecord* r = core.FindByKey(slot.lKey);
    if (r != nullptr && r->net != nullptr)
      r->net->SendAudioFrame(int(slot.channel), int(length), reinterpret_cast<char*>(block->bytes));
    return 0;
  }
  for (CConnectionRecord* r = core.Head(); r; r = r->next) {
    CTalkBack::Connection* c = m_talkBack->Find(r);
    if (c == nullptr || c->micChannel < 0 || c->voice == nullptr) continue;
    if (!SlotFor(c->entry, 0, r->lKey).SameTarget(slot)) continue;
    if (c->voice->GetLoginState() != LOGIN_DONE) {
      // Before the login only the latest second waits.
      c->pending.emplace_back(block->bytes, block->bytes + length);
      if (c->pending.size() > kMaxPendingBlocks) c->pending.pop_front();
      continue;
    }
    if (!c->asked) {
      c->asked = c->voice->Play(CONTENT_MIC, c->entry[3], 1) == 0;
      if (!c->asked) continue;
    }
    for (auto& waiting : c->pending)
      c->voice->SendAudioFrame(c->entry[3], int(waiting.size()), reinterpret_cast<char*>(waiting.data()));
    c->pending.clear();
    c->voice->SendAudioFrame(c->entry[3], int(length), reinterpret_cast<char*>(block->bytes));
  }
  return 0;
}

LRESULT CVORNMonitorCtrl::OnMicStopped(UINT, WPARAM, LPARAM, BOOL&) {
  CMyLock lock(&m_controlLock);
  if (m_talkBack->live && !m_talkBack->live->IsRunning() && !m_talkBack->AnyTalking()) m_talkBack->live.reset();
  return 0;
}

LRESULT CVORNMonitorCtrl::OnMicWaveDone(UINT, WPARAM wParam, LPARAM, BOOL&) {
  Fire_PlayMicWaveCompleted(LONG(int32_t(uint32_t(wParam))));
  return 0;
}
