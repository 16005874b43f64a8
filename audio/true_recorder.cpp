/*
 * Captures 8000 Hz PCM and posts it to a window in blocks of kBlockBytes. The device hands samples
 * to OnCaptured, which collects them in the stream's byte buffer and cuts off a block whenever
 * enough have gathered. lock_ guards the buffer, the stop flag and the block count between the
 * capture callback and the callers of Start and Stop.
 */
#include "audio/true_recorder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/acm_drivers.h"
#include "platform/base/debug.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"

namespace vorn::audio {

namespace snd = plat::sound;

size_t CMyStreamBuf::Write(const uint8_t* data, size_t n) {
  // Unread bytes move to the front only when the tail is too short. In a 10-byte buffer with read_
  // 6 and write_ 9, adding 3 bytes first moves the 3 unread ones to 0, and write_ ends at 6.
  if (write_ + n > bytes_.size() && read_ > 0) {
    std::memmove(bytes_.data(), bytes_.data() + read_, Count());
    write_ -= read_;
    read_ = 0;
  }
  // What does not fit is left out, so the caller must look at the returned count.
  n = std::min(n, bytes_.size() - write_);
  if (n) std::memcpy(bytes_.data() + write_, data, n);
  write_ += n;
  return n;
}

size_t CMyStreamBuf::Peek(uint8_t* out, size_t n) const {
  n = std::min(n, Count());
  if (n) std::memcpy(out, bytes_.data() + read_, n);
  return n;
}

size_t CMyStreamBuf::Read(uint8_t* out, size_t n) {
  n = Peek(out, n);
  read_ += n;
  // Once drained, both positions return to 0 and the next write has the whole buffer without a
  // move.
  if (read_ == write_) read_ = write_ = 0;
  return n;
}

CTrueDataStream::CTrueDataStream() = default;

CTrueDataStream::~CTrueDataStream() {
  std::free(pcmFormat_);
  std::free(trueSpeechFormat_);
}

bool CTrueDataStream::Open(std::string* error) {
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  driver_ = FindAcmDriver(snd::WAVE_FORMAT_DSPGROUP_TRUESPEECH);
  if (driver_ == 0) return fail("Error finding true-speech driver.");
  // Frees the format of an earlier Open. If the fetch below fails the pointer becomes null, so the
  // destructor does not free it twice.
  std::free(trueSpeechFormat_);
  trueSpeechFormat_ = GetAcmFormat(driver_, snd::WAVE_FORMAT_DSPGROUP_TRUESPEECH);
  if (trueSpeechFormat_ == nullptr) return fail("Error getting Driver format info.");
  std::free(pcmFormat_);
  pcmFormat_ = GetAcmFormat(FindAcmDriver(snd::WAVE_FORMAT_PCM), snd::WAVE_FORMAT_PCM);
  if (pcmFormat_ == nullptr) return fail("Error getting PCM format info.");
  return true;
}

void CTrueRecorder::ReleaseBlock(LPARAM lParam) { delete reinterpret_cast<CapturedBlock*>(lParam); }

CTrueRecorder::CTrueRecorder(HWND window, const std::string& warningText) : window_(window) {
  device_ = snd::CaptureDevice::Open(8000, [this](const int16_t* s, size_t n) { OnCaptured(s, n); });
  if (!device_) {
    MessageBoxA(window, warningText.c_str(), "Warning", MB_OK | MB_ICONEXCLAMATION);
    // ready_ stays unset here, which makes Start do nothing.
    return;
  }
  // The TrueSpeech formats serve the slots that encode; capture itself is
  // PCM and goes on without them.
  std::string error;
  if (!stream_.Open(&error)) MessageBoxA(window, error.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
  ready_ = true;
}

CTrueRecorder::~CTrueRecorder() {
  Stop();
  // The device's callback holds this object's pointer, so the device goes before the lock and
  // buffer it uses.
  device_.reset();
}

void CTrueRecorder::Start() {
  if (!ready_) return;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Cleared before the device starts, or OnCaptured would drop the first samples.
    stopped_ = false;
  }
  device_->Start();
}

void CTrueRecorder::Stop() {
  ::OutputDebugStringA("CTrueRecorder::Stop\n");
  // Stopped without holding lock_, because a callback under way needs it to finish.
  if (device_) device_->Stop();
  std::lock_guard<std::mutex> hold(lock_);
  stopped_ = true;
  // Samples short of a full block are discarded, so they do not lead the next capture.
  stream_.Pcm().Reset();
}

uint64_t CTrueRecorder::BlocksPosted() const {
  std::lock_guard<std::mutex> hold(const_cast<std::mutex&>(lock_));
  return posted_;
}

void CTrueRecorder::OnCaptured(const int16_t* samples, size_t count) {
  std::lock_guard<std::mutex> hold(lock_);
  if (stopped_) return;
  const auto* bytes = reinterpret_cast<const uint8_t*>(samples);
  size_t left = count * 2;
  while (left > 0) {
    const size_t taken = stream_.Pcm().Write(bytes, left);
    bytes += taken;
    left -= taken;
    // Draining whole blocks makes room for input that Write could not take in one go; a remainder
    // waits for the next callback.
    while (stream_.Pcm().Count() >= kBlockBytes) {
      auto* block = new CapturedBlock;
      stream_.Pcm().Read(block->bytes, kBlockBytes);
      // Each post owns its block: the window frees it, or the queue does
      // when the window is gone.
      PostMessageWithPayload(window_, kBlockMessage, kBlockBytes, LPARAM(block), &CTrueRecorder::ReleaseBlock);
      ++posted_;
    }
    // With no room gained, another round would change nothing, so the rest of the input is
    // dropped.
    if (taken == 0) break;
  }
}

}  // namespace vorn::audio
