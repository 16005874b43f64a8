#pragma once
// Microphone capture for talk-back. CTrueRecorder owns the capture device
// (16-bit mono PCM at 8,000 samples a second) and hands what it captures to
// the talk-back window in blocks of exactly 1,920 bytes, as WM_USER + 600
// (wParam 1920, lParam a CapturedBlock the receiver owns). CTrueDataStream
// holds the captured PCM in a CMyStreamBuf and the TrueSpeech formats of the
// compression driver; CMyStreamBuf is a fixed byte buffer read from the front.
//
// Threads: construction, Start and Stop on the window's thread; captured
// pieces arrive on the capture device's thread, and no block is posted once
// Stop has returned.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/capture.h"
#include "platform/sound/wave_format.h"
#include "platform/ui/window.h"

namespace vorn::audio {

class CMyStreamBuf {
 public:
  explicit CMyStreamBuf(size_t size) : bytes_(size) {}
  // Appends what fits; returns the bytes taken.
  size_t Write(const uint8_t* data, size_t n);
  // Takes up to `n` bytes from the front; the rest moves down.
  size_t Read(uint8_t* out, size_t n);
  size_t Peek(uint8_t* out, size_t n) const;
  size_t Count() const { return write_ - read_; }
  void Reset() { read_ = write_ = 0; }
  size_t Size() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
  size_t read_ = 0, write_ = 0;
};

class CTrueDataStream {
 public:
  static constexpr size_t kPcmBufferBytes = 32768;
  static constexpr size_t kTrueSpeechBufferBytes = 0x40000;
  static constexpr uint32_t kBytesPerSecond = 16000;

  CTrueDataStream();
  ~CTrueDataStream();
  // Finds the TrueSpeech driver and its PCM and TrueSpeech formats. False
  // with the reason in `error` ("Error finding true-speech driver." and its
  // siblings).
  bool Open(std::string* error);
  CMyStreamBuf& Pcm() { return pcm_; }
  CMyStreamBuf& TrueSpeech() { return trueSpeech_; }
  const plat::sound::WAVEFORMATEX* PcmFormat() const { return pcmFormat_; }
  const plat::sound::WAVEFORMATEX* TrueSpeechFormat() const { return trueSpeechFormat_; }

 private:
  uintptr_t driver_ = 0;
  plat::sound::WAVEFORMATEX* pcmFormat_ = nullptr;         // malloc'd
  plat::sound::WAVEFORMATEX* trueSpeechFormat_ = nullptr;  // malloc'd
  CMyStreamBuf pcm_{kPcmBufferBytes};
  CMyStreamBuf trueSpeech_{kTrueSpeechBufferBytes};
};

class CTrueRecorder {
 public:
  static constexpr UINT kBlockMessage = WM_USER + 600;
  static constexpr size_t kBlockBytes = 1920;
  struct CapturedBlock {
    uint8_t bytes[kBlockBytes];
  };
  static void ReleaseBlock(LPARAM lParam);

  // Opens the capture device for `window`. When it cannot be opened, asks
  // the "Warning" box with `warningText` and stays not ready.
  CTrueRecorder(HWND window, const std::string& warningText);
  ~CTrueRecorder();
  bool IsReady() const { return ready_; }
  void Start();
  void Stop();
  // Blocks posted so far.
  uint64_t BlocksPosted() const;

 private:
  void OnCaptured(const int16_t* samples, size_t count);

  bool ready_ = false;
  HWND window_;
  std::mutex lock_;  // the stream buffer and the posting
  CTrueDataStream stream_;
  bool stopped_ = true;  // guarded by lock_
  uint64_t posted_ = 0;  // guarded by lock_
  std::unique_ptr<plat::sound::CaptureDevice> device_;
};

}  // namespace vorn::audio
