#include "audio/audio_ctrl.h"

#include <algorithm>
#include <cstring>

#include "decode/audio_codecs.h"
#include "platform/ui/message_loop.h"

namespace {

// An expected frame length of this accepts frames of any length, and a frame
// of kAlwaysAcceptedLength is taken whatever length is expected.
constexpr uint32_t kAnyFrameLength = 2144;
constexpr int kAlwaysAcceptedLength = 2148;
// The queue depths that TrueSpeech, and G.723 and the voice engine, take
// once their first frame is in; other codecs keep the depth they opened with.
constexpr uint32_t kTrueSpeechQueueDepth = 5, kLongFrameQueueDepth = 2;

}  // namespace

CAudioCtrl::CAudioCtrl(HWND owner)
    : owner_(owner), filled_(kBlockCount, 0), blockLength_(kBlockCount, 0), blocks_(kBlockCount) {
  InitializeCriticalSection(&controlLock_);
  listeners_.fill(kNoListener);
}

CAudioCtrl::~CAudioCtrl() {
  Close();
  if (m_hWnd != nullptr) DestroyWindow();
  FreeBlocks();
  DeleteCriticalSection(&controlLock_);
}

HWND CAudioCtrl::CreateHidden(HWND parent) {
  return Create(parent, RECT{0, 0, 0, 0}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

LRESULT CAudioCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      // The slots are ready; a block is allocated when a slot is first
      // written and reused once drained, so a few blocks serve the ring.
      renderer_.LockAudio();
      std::fill(filled_.begin(), filled_.end(), 0);
      renderer_.UnlockAudio();
      windowReady_ = true;
      return 0;
    case WM_DESTROY: {
      EnterCriticalSection(&controlLock_);
      windowReady_ = false;
      LeaveCriticalSection(&controlLock_);
      renderer_.CloseAudio();
      FreeBlocks();
      return 0;
    }
    default:
      return DefWindowProc(message, wParam, lParam);
  }
}

void CAudioCtrl::InitFormat(uint8_t codec, uint32_t formatWord, uint32_t rateWord, uint32_t headerLittleEndian,
                            uint32_t maxQueued) {
  uint16_t bits = uint16_t(formatWord & 0xFFFF);
  if (bits == 0 || codec == vorn::audio::kCodecMuLaw) bits = 16;
  uint16_t channels = uint16_t(formatWord >> 16);
  if (channels == 0) channels = 1;
  format_.wFormatTag = plat::sound::WAVE_FORMAT_PCM;
  format_.nChannels = channels;
  format_.nSamplesPerSec = rateWord & 0xFFFF;
  format_.wBitsPerSample = bits;
  format_.nBlockAlign = uint16_t(bits / 8 * channels);
  format_.nAvgBytesPerSec = format_.nBlockAlign * format_.nSamplesPerSec;
  format_.cbSize = 0;
  codec_ = codec;
  maxQueued_ = maxQueued;
  formatWord_ = formatWord;
  rateWord_ = rateWord;
  headerLittleEndian_ = headerLittleEndian;
  expectedFrameLength_ = rateWord >> 16;
  // The decoder takes the rate itself; the expected length stays here.
  decoder_.SetAudioFormat(codec, headerLittleEndian, uint32_t(bits) | uint32_t(channels) << 16, rateWord & 0xFFFF);
  decoderCodec_ = codec;
}

int CAudioCtrl::OpenRenderer() {
  renderer_.SetCallback(this, &CAudioCtrl::FillRenderBuffer);
  opened_ = m_hWnd != nullptr && renderer_.Open(m_hWnd, &format_) == 1;
  return opened_ ? 1 : 0;
}

uint32_t CAudioCtrl::QueuedBlocks() const {
  const uint32_t w = writeIndex_, r = readIndex_;
  return w >= r ? w - r : w + kBlockCount - r;
}

uint32_t CAudioCtrl::QueuedLimitBytes() const {
  return uint32_t(uint64_t(maxQueued_) * kQueuedBlockMs * format_.nAvgBytesPerSec / 1000);
}

size_t CAudioCtrl::ExpectedOutput(int32_t length) const {
  const size_t n = size_t(length);
  switch (codec_) {
    case vorn::audio::kCodecMuLaw: return n * 2;
    case vorn::audio::kCodecG723: return n * 8 / 3 * 2;
    case vorn::audio::kCodecImaAdpcm: return n >= 4 ? (n * 2 - 8) * 2 : 0;
    // At most one frame's bytes wait in the decoder for the next payload.
    case vorn::audio::kCodecTrueSpeech: return (n + 31) / 32 * 240 * 2;
    case 7: return n;
    default: return 0;
  }
}

uint8_t* CAudioCtrl::PushFrame(int32_t length, const uint8_t* data, uint32_t play, uint32_t) {
  if (length <= 0 || data == nullptr) return nullptr;
  EnterCriticalSection(&controlLock_);
  struct Leave {
    CRITICAL_SECTION* cs;
    ~Leave() { LeaveCriticalSection(cs); }
  } leave{&controlLock_};
  if (closed_ || !windowReady_) return nullptr;
  // 1. Bounded: sound queued over the maximum drops the frame.
  renderer_.LockAudio();
  const bool overMaximum = queuedBytes_ > QueuedLimitBytes();
  renderer_.UnlockAudio();
  if (overMaximum) return nullptr;
  // 2. Frame length.
  if (codec_ != vorn::audio::kCodecImaAdpcm && expectedFrameLength_ != kAnyFrameLength &&
      length != kAlwaysAcceptedLength &&
      uint32_t(length) != expectedFrameLength_)
    return nullptr;
  // 3. The write slot must be free.
  const uint32_t w = writeIndex_;
  Block block;
  renderer_.LockAudio();
  const bool busy = filled_[w] != 0;
  if (!busy && !pool_.empty()) {
    block = std::move(pool_.back());
    pool_.pop_back();
  }
  renderer_.UnlockAudio();
  if (busy) return nullptr;
  if (!block) {
    block.reset(new uint8_t[kBlockSize]());
    ++allocated_;
  }
  // 4. Decode; a frame whose output would not fit a block is dropped whole.
  uint32_t produced = 0;
  if (codec_ == vorn::audio::kCodecVoiceEngine) {
    size_t at = 0;
    while (at + 3 <= size_t(length) && produced < kBlockSize) {
      const size_t sub = 2 * size_t(data[at + 2]) + 4;
      if (sub > size_t(length) - at) break;  // a sub-frame must lie inside the frame
      const int n = decoder_.DecodeAudio(uint32_t(sub), data + at, block.get() + produced, kBlockSize - produced);
      if (n > 0) produced += uint32_t(n);
      at += sub;
    }
  } else {
    const size_t expected = ExpectedOutput(length);
    if (expected <= kBlockSize) {
      const int n = decoder_.DecodeAudio(uint32_t(length), data, block.get(), kBlockSize);
      if (n > 0) produced = uint32_t(std::min<int>(n, int(kBlockSize)));
    }
  }
  if (produced == 0) {
    renderer_.LockAudio();
    pool_.push_back(std::move(block));
    renderer_.UnlockAudio();
    return nullptr;
  }
  // 5. Commit.
  uint8_t* result = block.get();
  renderer_.LockAudio();
  blocks_[w] = std::move(block);
  blockLength_[w] = produced;
  writeIndex_ = (w + 1) % kBlockCount;
  filled_[w] = 1;
  queuedBytes_ += produced;
  lastFrameBytes_ = produced;
  const uint32_t queued = queuedBytes_;
  renderer_.UnlockAudio();
  renderer_.NotifyDataQueued();
  // 6. Codecs with their own depth.
  if (codec_ == vorn::audio::kCodecTrueSpeech) maxQueued_ = kTrueSpeechQueueDepth;
  else if (codec_ == vorn::audio::kCodecG723 || codec_ == vorn::audio::kCodecVoiceEngine)
    maxQueued_ = kLongFrameQueueDepth;
  // 7. Start once more than the maximum waits.
  if (play != 0 && renderer_.IsStopped() && opened_) {
    if (prebuffer_ && queued <= QueuedLimitBytes()) return result;
    renderer_.LockAudio();
    startLead_ = 0;  // measured again at the first refill
    renderer_.UnlockAudio();
    renderer_.PlayAudio();
    NotifyListeners(1);
  }
  return result;
}

unsigned int CAudioCtrl::FillRenderBuffer(void* context, void* destination, unsigned int size) {
  return static_cast<CAudioCtrl*>(context)->Fill(static_cast<uint8_t*>(destination), size);
}

unsigned int CAudioCtrl::Fill(uint8_t* destination, unsigned int size) {
  // The renderer holds the audio lock.
  if (queuedBytes_ == 0) {
    NotifyListeners(0);
    return 0;
  }
  const uint16_t sampleFormat = format_.wBitsPerSample == 8 ? vorn::audio::kPcmUnsigned8 : vorn::audio::kPcmSigned16;
  const uint16_t volume = volume_;
  // A device that plays slower than the recorder sends makes the sound
  // between arrival and the cursor grow. Measured at the first refill, right
  // after the frame that started playback, it is as high as it gets on time;
  // past that, one sample in kTrimEvery is left out until it is back, so the
  // delay holds and every frame still plays.
  const uint32_t sample = std::max<uint32_t>(1, format_.nBlockAlign);
  const uint32_t lead = queuedBytes_ + renderer_.BytesAhead();
  if (startLead_ == 0) startLead_ = lead;
  const bool trim = lead > startLead_;
  unsigned int copied = 0;
  while (size != 0 && QueuedBlocks() != 0) {
    const uint32_t r = readIndex_;
    const uint32_t length = blockLength_[r];
    if (length == 0 || !blocks_[r]) break;
    uint32_t n = std::min<uint32_t>(size, length - readOffset_);
    if (trim) n = std::min<uint32_t>(n, std::max<uint32_t>(sample, (kTrimEvery - sinceTrim_) * sample));
    vorn::audio::ApplyPcmGain(destination + copied, blocks_[r].get() + readOffset_, n, sampleFormat, volume);
    copied += n;
    size -= n;
    queuedBytes_ = queuedBytes_ > n ? queuedBytes_ - n : 0;
    readOffset_ += n;
    if (trim && (sinceTrim_ += n / sample) >= kTrimEvery) {
      sinceTrim_ = 0;
      if (readOffset_ + sample <= length) {
        readOffset_ += sample;
        queuedBytes_ = queuedBytes_ > sample ? queuedBytes_ - sample : 0;
      }
    }
    if (readOffset_ >= length) {
      filled_[r] = 0;
      blockLength_[r] = 0;
      pool_.push_back(std::move(blocks_[r]));
      readIndex_ = (r + 1) % kBlockCount;
      readOffset_ = 0;
    }
  }
  if (copied == 0) {
    // The renderer resets once this refill is over.
    ResetQueue();
    renderer_.RequestReset();
  }
  return copied;
}

void CAudioCtrl::NotifyListeners(LPARAM state) {
  std::lock_guard<std::mutex> hold(listenerLock_);
  HWND target = owner_ != nullptr ? owner_ : (m_hWnd != nullptr ? GetParent(m_hWnd) : nullptr);
  if (target == nullptr) return;
  for (uint32_t i = 0; i < listenerCount_; ++i) PostMessage(target, kAudioStateMessage, WPARAM(listeners_[i]), state);
}

void CAudioCtrl::AddListener(uint32_t id) {
  std::lock_guard<std::mutex> hold(listenerLock_);
  if (listenerCount_ >= kMaxListeners) return;
  listeners_[listenerCount_++] = id;
}

void CAudioCtrl::RemoveListener(uint32_t id) {
  std::lock_guard<std::mutex> hold(listenerLock_);
  for (uint32_t i = 0; i < listenerCount_; ++i) {
    if (listeners_[i] != id) continue;
    std::copy(listeners_.begin() + i + 1, listeners_.begin() + listenerCount_, listeners_.begin() + i);
    listeners_[--listenerCount_] = kNoListener;
    return;
  }
}

uint32_t CAudioCtrl::GetListenerCount() const {
  std::lock_guard<std::mutex> hold(listenerLock_);
  return listenerCount_;
}

uint32_t CAudioCtrl::GetFirstListener() const {
  std::lock_guard<std::mutex> hold(listenerLock_);
  for (uint32_t id : listeners_)
    if (id != kNoListener) return id;
  return kNoListener;
}

void CAudioCtrl::SetVolume(uint16_t volume) { volume_ = volume; }

void CAudioCtrl::Close() {
  EnterCriticalSection(&controlLock_);
  closed_ = true;
  renderer_.CloseAudio();
  FreeBlocks();
  decoder_.CloseAudio();
  opened_ = false;
  LeaveCriticalSection(&controlLock_);
}

void CAudioCtrl::Reset() {
  renderer_.ResetAudio();
  ResetQueue();
}

void CAudioCtrl::Pause() {
  renderer_.PauseAudio(1);
  ResetQueue();
}

void CAudioCtrl::SetAdpcmByteOrder(uint32_t littleEndian) {
  EnterCriticalSection(&controlLock_);
  headerLittleEndian_ = littleEndian;
  if (decoderCodec_ == vorn::audio::kCodecImaAdpcm)
    decoder_.SetAudioFormat(codec_, littleEndian, uint32_t(format_.wBitsPerSample) | uint32_t(format_.nChannels) << 16,
                            format_.nSamplesPerSec);
  LeaveCriticalSection(&controlLock_);
}

void CAudioCtrl::ResetQueue() {
  renderer_.LockAudio();
  std::fill(filled_.begin(), filled_.end(), 0);
  std::fill(blockLength_.begin(), blockLength_.end(), 0);
  for (Block& b : blocks_)
    if (b) pool_.push_back(std::move(b));
  writeIndex_ = 0;
  readIndex_ = 0;
  readOffset_ = 0;
  queuedBytes_ = 0;
  startLead_ = 0;
  sinceTrim_ = 0;
  renderer_.UnlockAudio();
}

void CAudioCtrl::FreeBlocks() {
  renderer_.LockAudio();
  for (Block& b : blocks_) b.reset();
  pool_.clear();
  std::fill(filled_.begin(), filled_.end(), 0);
  std::fill(blockLength_.begin(), blockLength_.end(), 0);
  queuedBytes_ = 0;
  writeIndex_ = 0;
  readIndex_ = 0;
  readOffset_ = 0;
  renderer_.UnlockAudio();
}
