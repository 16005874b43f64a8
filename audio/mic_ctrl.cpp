/*
 * Encodes 16-bit talk audio for each slot in use and posts the results to the owner window. Blocks
 * come by two paths that meet in EncodeAndSend: recorder messages handled in WindowProc, and
 * SendLoop, which paces a converted wave file on its own thread. running_ covers both paths, so
 * PlayWave refuses while either is active, and StopCapture ends both. The send thread takes lock_
 * for each block, so it must not be joined by a caller that holds lock_.
 */
#include "audio/mic_ctrl.h"

#include <algorithm>
#include <cstring>

#include "audio/wave_file.h"
#include "decode/decoder.h"
#include "decode/optional_libraries.h"
#include "platform/base/clock.h"
#include "platform/sound/capture.h"
#include "platform/ui/message_loop.h"

namespace vorn::audio {

namespace {

constexpr size_t kVoiceFrameSamples = 320;
constexpr uint32_t kTalkRate = 8000;

// Every sample `k` times: the device's rate is a multiple of the capture's.
const int16_t* Repeated(const int16_t* s, size_t n, size_t k, std::vector<int16_t>& scratch) {
  // Without repetition the input itself is returned, so the result is valid only as long as both s
  // and scratch stay unchanged. With k = 2 the samples 5, 9 become 5, 5, 9, 9.
  if (k <= 1) return s;
  scratch.resize(n * k);
  for (size_t i = 0; i < n; ++i) std::fill_n(scratch.data() + i * k, k, s[i]);
  return scratch.data();
}

}  // namespace

void CMicCtrl::ReleaseBlock(LPARAM lParam) { delete reinterpret_cast<MicBlock*>(lParam); }

CMicCtrl::CMicCtrl(HWND owner) : owner_(owner) {}

CMicCtrl::~CMicCtrl() {
  // The send thread uses this object's members, so it is joined first; destroying a std::thread
  // that is still joinable would end the program.
  StopCapture();
  DestroyWindow();
}

HWND CMicCtrl::CreateHidden(HWND parent) {
  HWND made = Create(parent, RECT{0, 0, 0, 0}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
  if (made != nullptr) ShowWindow(made, SW_HIDE);
  if (owner_ == nullptr) owner_ = parent;
  return made;
}

HWND CMicCtrl::Target() const { return owner_; }

LRESULT CMicCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      std::lock_guard<std::mutex> hold(lock_);
      for (Coder& c : coders_) {
        ImaResetState(&c.ima);
        c.g726.Reset();
        c.carry.clear();
      }
      return 0;
    }
    case CTrueRecorder::kBlockMessage: {
      auto* block = reinterpret_cast<CTrueRecorder::CapturedBlock*>(lParam);
      if (block == nullptr) return 0;
      // The length from wParam is capped at the size of the block, so no read goes past its bytes.
      // EncodeAndSend works on a copy, which lets the block be freed right after.
      EncodeAndSend(std::min<size_t>(wParam, CTrueRecorder::kBlockBytes), block->bytes);
      CTrueRecorder::ReleaseBlock(lParam);
      return 0;
    }
    // The destructor may have stopped everything already; a second call finds no recorder and no
    // thread to join.
    case WM_DESTROY: StopCapture(); return 0;
    default: return DefWindowProc(message, wParam, lParam);
  }
}

bool CMicCtrl::CanEncode(uint32_t codec) {
  switch (codec & 0xFF) {
    case kCodecImaAdpcm:
    case kCodecG723:
    case kCodecMuLaw: return true;
    case kCodecVoiceEngine:
      // The function pointer is filled in only once the library is loaded, so loading is tried
      // before the test.
      decode::EnsureOptionalLibraries(decode::CDecoder::GetModuleFolder());
      return decode::Voice().encodeFrame != nullptr;
    default: return false;
  }
}

void CMicCtrl::AddSlot(const MicSlot& slot) {
  std::lock_guard<std::mutex> hold(lock_);
  // Slots stay in the table at zero references and slotCount_ does not go down. An equal target
  // finds its old entry, which keeps the key and channel it was first added with.
  for (int i = 0; i < slotCount_; ++i)
    if (slots_[i].SameTarget(slot)) {
      // A slot whose last reference went comes back with fresh coders.
      if (refs_[i] == 0) coders_[i] = Coder{};
      ++refs_[i];
      return;
    }
  if (slotCount_ >= kMaxSlots) return;
  slots_[slotCount_] = slot;
  refs_[slotCount_] = 1;
  coders_[slotCount_] = Coder{};
  ++slotCount_;
}

void CMicCtrl::RemoveSlot(const MicSlot& slot) {
  bool anyLeft = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (int i = 0; i < slotCount_; ++i) {
      if (slots_[i].SameTarget(slot) && refs_[i] > 0) --refs_[i];
      anyLeft = anyLeft || refs_[i] > 0;
    }
  }
  // Called after lock_ is released: StopCapture joins the send thread, which may itself be waiting
  // for lock_ in EncodeAndSend.
  if (!anyLeft) StopCapture();
}

int CMicCtrl::SlotCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return slotCount_;
}

int CMicCtrl::References(int slot) const {
  std::lock_guard<std::mutex> hold(lock_);
  return slot >= 0 && slot < kMaxSlots ? refs_[size_t(slot)] : 0;
}

int CMicCtrl::StartCapture() {
  if (running_.load()) return 1;
  auto recorder = std::make_unique<CTrueRecorder>(m_hWnd, warningText_);
  // A recorder that is not ready is dropped here, before any state has changed.
  if (!recorder->IsReady()) return 0;
  recorder_ = std::move(recorder);
  waveMode_ = false;
  toldStopped_ = false;
  // Set before the recorder starts, because EncodeAndSend discards blocks while running_ is false.
  running_ = true;
  recorder_->Start();
  return 1;
}

int CMicCtrl::StopCapture() {
  if (recorder_) {
    recorder_->Stop();
    recorder_.reset();
  }
  // Captured blocks still in the message queue now reach EncodeAndSend with running_ false and are
  // dropped there.
  running_ = false;
  StopSending();
  return 1;
}

void CMicCtrl::StopSending() {
  {
    std::lock_guard<std::mutex> hold(sendLock_);
    // The flag changes under the lock so that the sender cannot miss it between testing it and
    // going to sleep. The join comes after the unlock, since the sender needs the lock to wake.
    stopSend_ = true;
  }
  sendWake_.notify_all();
  if (sender_.joinable()) sender_.join();
}

int CMicCtrl::PlayWave(const std::string& path, uint16_t loops, uint16_t seconds) {
  if (running_.load()) return 0;
  WaveInfo info;
  std::vector<uint8_t> bytes;
  if (!LoadSendableWave(path, &info, &bytes)) return 0;
  std::vector<int16_t> samples;
  if (!ConvertToTalkPcm(info, bytes.data() + info.dataOffset, info.dataSize, &samples) || samples.empty()) return 0;
  // Assigning to a std::thread that is still joinable ends the program, so the old one is joined
  // even when its loop has long returned. It also sets stopSend_, which is why that is cleared
  // afterwards.
  StopSending();  // a finished send's thread
  loopLimit_ = loops;
  // A loop count outranks the time limit: loops 3 with seconds 10 plays three passes, however long
  // they take.
  timeLimit_ = loops == 0 ? seconds : 0;
  passes_ = 0;
  wavePath_ = path;
  waveMode_ = true;
  stopSend_ = false;
  running_ = true;
  sender_ = std::thread(&CMicCtrl::SendLoop, this, std::move(samples));
  return 1;
}

void CMicCtrl::SendLoop(std::vector<int16_t> samples) {
  constexpr size_t kBlockSamples = kWaveBlockBytes / 2;
  plat::Clock& clock = plat::ActiveClock();
  const uint64_t start = clock.SteadyMs();
  std::vector<int16_t> block(kBlockSamples);
  size_t at = 0;
  uint64_t sent = 0;
  bool finished = false;
  for (;;) {
    // The last block of a pass is padded with silence.
    const size_t n = std::min(kBlockSamples, samples.size() - at);
    std::fill(block.begin(), block.end(), int16_t(0));
    std::copy_n(samples.data() + at, n, block.data());
    EncodeAndSend(kWaveBlockBytes, reinterpret_cast<const uint8_t*>(block.data()));
    at += n;
    sent += kBlockSamples;
    if (at >= samples.size()) {
      at = 0;
      ++passes_;
      if (loopLimit_ != 0 && passes_ >= loopLimit_) {
        finished = true;
        break;
      }
    }
    // The next block is due when this one has played.
    const uint64_t due = start + sent * 1000 / kTalkRate;
    bool stop = false;
    {
      std::unique_lock<std::mutex> hold(sendLock_);
      // The clock is read again after each wait, so one that returns early is followed by another
      // for the rest.
      for (uint64_t now = clock.SteadyMs(); now < due && !stop; now = clock.SteadyMs())
        stop = plat::WaitOn(hold, sendWake_, uint32_t(due - now), [&] { return stopSend_; });
      // Catches a stop that came when the block was already overdue and the loop above never
      // waited.
      stop = stop || stopSend_;
    }
    if (stop) break;
    // Tested only between blocks: with a limit of 1 second, four blocks go out and the send ends
    // at about 1024 ms.
    if (timeLimit_ != 0 && clock.SteadyMs() - start > uint64_t(timeLimit_) * 1000) {
      finished = true;
      break;
    }
  }
  // Cleared before the notices are posted, so an owner that handles one can call PlayWave at once.
  running_ = false;
  if (!finished) return;
  std::lock_guard<std::mutex> hold(lock_);
  for (int i = 0; i < slotCount_; ++i)
    if (refs_[i] > 0)
      PostMessage(Target(), kWaveDoneMessage, WPARAM(uint32_t(slots_[i].lKey)), LPARAM(slots_[i].channel));
}

void CMicCtrl::SetMicVolume(uint32_t value) { plat::sound::SetMicrophoneLineVolume(value); }

uint32_t CMicCtrl::GetMicVolume() const { return plat::sound::GetMicrophoneLineVolume(); }

bool CMicCtrl::Encode(const MicSlot& slot, Coder& c, const int16_t* s, size_t n, std::vector<uint8_t>& out) {
  const uint32_t rate = slot.sampleRate & 0xFFFF;
  std::vector<int16_t> scratch;
  out.clear();
  switch (slot.codec & 0xFF) {
    case kCodecImaAdpcm: {
      // Only whole multiples of 8000 are reached by repetition: 16000 gives 2, while 11025 gives 1
      // and leaves the samples as they are.
      const size_t k = rate >= kTalkRate && rate % kTalkRate == 0 ? rate / kTalkRate : 1;
      const int16_t* src = Repeated(s, n, k, scratch);
      out.resize(ImaBlockBytes(n * k));
      // The buffer is first sized for the block, then cut to the bytes the encoder reports.
      out.resize(ImaEncode(src, out.data(), out.size(), n * k, &c.ima));
      return !out.empty();
    }
    case kCodecG723: {
      const size_t k = rate == 16000 ? 2 : 1;
      const int16_t* src = Repeated(s, n, k, scratch);
      // Three bits a sample: 2048 samples doubled to 4096 make 1536 bytes.
      out.resize(n * k * 3 / 8);
      const int made = c.g726.Encode(src, n * k, out.data(), out.size());
      if (made <= 0) return false;
      out.resize(size_t(made));
      return true;
    }
    case kCodecMuLaw:
      out.resize(n);
      for (size_t i = 0; i < n; ++i) out[i] = MuLawEncode(s[i]);
      return true;
    case kCodecVoiceEngine: {
      const decode::VoiceTable voice = decode::Voice();
      if (!voice.encodeFrame) return false;
      // Runs once for each fresh Coder; the encoder state then carries over from block to block.
      if (!c.voiceReset && voice.encReset) voice.encReset(&c.voice, 3);
      c.voiceReset = true;
      const size_t k = rate == 32000 ? 4 : 1;
      const int16_t* src = Repeated(s, n, k, scratch);
      c.carry.insert(c.carry.end(), src, src + n * k);
      size_t used = 0;
      uint8_t frame[4 + 2 * 2 * kVoiceFrameSamples];
      // Only whole frames are encoded. A 2048-sample block with k = 1 gives six frames and leaves
      // 128 samples in carry for the next block; when not one frame is complete, nothing is sent
      // this time.
      while (c.carry.size() - used >= kVoiceFrameSamples) {
        const int made = voice.encodeFrame(&c.voice, c.carry.data() + used, frame, kVoiceFrameSamples);
        used += kVoiceFrameSamples;
        if (made < 4) continue;
        // Byte 2 counts two-byte units after the first four bytes: a value of 20 keeps at most 44
        // bytes.
        const size_t length = std::min<size_t>(size_t(made), 4 + 2 * size_t(frame[2]));
        out.insert(out.end(), frame, frame + length);
      }
      c.carry.erase(c.carry.begin(), c.carry.begin() + long(used));
      return !out.empty();
    }
    default:
      // TrueSpeech (code 1) needs an encoder this system does not have.
      return false;
  }
}

void CMicCtrl::EncodeAndSend(size_t length, const uint8_t* pcm) {
  if (pcm == nullptr) return;
  if (!waveMode_ && !running_.load()) {
    // Capture has stopped: what was still queued is not sent.
    if (!toldStopped_) {
      // The owner is told once for each capture, however many blocks were still queued;
      // StartCapture rearms it.
      toldStopped_ = true;
      PostMessage(Target(), kStoppedMessage, 0, 0);
    }
    return;
  }
  const size_t n = length / 2;
  std::vector<int16_t> samples(n);
  std::memcpy(samples.data(), pcm, n * 2);
  std::vector<uint8_t> encoded;
  std::lock_guard<std::mutex> hold(lock_);
  for (int i = 0; i < slotCount_; ++i) {
    if (refs_[i] <= 0) continue;
    // A failed or oversized result skips this slot only; the others still get the block.
    if (!Encode(slots_[i], coders_[i], samples.data(), n, encoded) || encoded.size() > MicBlock::kBytes) continue;
    auto* block = new MicBlock;
    block->slot = slots_[i];
    block->slot.length = uint32_t(encoded.size());
    std::memcpy(block->bytes, encoded.data(), encoded.size());
    // wParam points into the block that lParam owns, so the slot record must be read before the
    // block is released.
    PostMessageWithPayload(Target(), kBlockMessage, WPARAM(&block->slot), LPARAM(block), &CMicCtrl::ReleaseBlock);
  }
}

}  // namespace vorn::audio
