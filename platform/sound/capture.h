#pragma once
// Sound capture with what the microphone code relies on: a device that
// delivers 16-bit mono PCM at a chosen rate, in pieces of whatever size the
// backend has, on a thread of its own; and the mixer's microphone line, whose
// volume is a software gain applied to every captured sample.
//
// Backends: SDL2 capture (the machine's microphone, or SDL's file driver
// when SDL_AUDIODRIVER=disk reads SDL_DISKAUDIOFILEIN), and a manual one for
// tests whose pieces are handed in by FeedManualCapture.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace plat::sound {

enum class CaptureBackend { Sdl, Manual };
// Backend for devices opened from now on (process-wide; SDL by default).
void SetCaptureBackend(CaptureBackend backend);
CaptureBackend GetCaptureBackend();

// The mixer's microphone line: 0 to 65535, the gain being value / 65535.
// The line starts at 65535 (no change). Any thread.
void SetMicrophoneLineVolume(uint32_t value);
uint32_t GetMicrophoneLineVolume();
// Scales `count` samples in place by the line's gain, with clipping.
void ApplyMicrophoneLineGain(int16_t* samples, size_t count);

class CaptureDevice {
 public:
  // Called with captured samples, gain applied, on the device's thread; never
  // after Stop or the destructor has returned.
  using Sink = std::function<void(const int16_t* samples, size_t count)>;
  // Null when no capture device opens (no driver, no input file).
  static std::unique_ptr<CaptureDevice> Open(uint32_t samplesPerSecond, Sink sink);
  virtual ~CaptureDevice() = default;
  virtual void Start() = 0;
  // Waits for a delivery under way.
  virtual void Stop() = 0;
};

// Manual backend: hands `count` samples to every started manual device, as
// one piece, on the calling thread. Returns the devices fed.
int FeedManualCapture(const int16_t* samples, size_t count);
// Manual backend: the next Open fails (a device that cannot be made).
void FailNextManualCapture();

}  // namespace plat::sound
