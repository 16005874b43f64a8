#include "platform/sound/capture.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "platform/sound/sdl_audio_lock.h"

namespace plat::sound {

namespace {

std::atomic<CaptureBackend> g_backend{CaptureBackend::Sdl};
std::atomic<uint32_t> g_lineVolume{65535};
std::atomic<bool> g_failNext{false};

void Deliver(const CaptureDevice::Sink& sink, const int16_t* samples, size_t count, std::vector<int16_t>& scratch) {
  scratch.assign(samples, samples + count);
  ApplyMicrophoneLineGain(scratch.data(), scratch.size());
  sink(scratch.data(), scratch.size());
}

class SdlCapture final : public CaptureDevice {
 public:
  static std::unique_ptr<CaptureDevice> Open(uint32_t rate, Sink sink) {
    std::unique_ptr<SdlCapture> c(new SdlCapture(std::move(sink)));
    std::lock_guard<std::mutex> hold(SdlAudioLock());
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return nullptr;
    SDL_AudioSpec want{}, have{};
    want.freq = int(rate);
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 320;  // 40 ms at 8 kHz
    want.callback = &SdlCapture::Callback;
    want.userdata = c.get();
    c->device_ = SDL_OpenAudioDevice(nullptr, 1, &want, &have, 0);
    if (c->device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return nullptr;
    }
    return c;
  }
  ~SdlCapture() override {
    if (device_ == 0) return;
    std::lock_guard<std::mutex> hold(SdlAudioLock());
    SDL_CloseAudioDevice(device_);  // waits for a running callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  void Start() override { SDL_PauseAudioDevice(device_, 0); }
  void Stop() override {
    // Pausing takes the device lock, so a callback under way has ended.
    SDL_PauseAudioDevice(device_, 1);
    SDL_LockAudioDevice(device_);
    SDL_UnlockAudioDevice(device_);
  }

 private:
  explicit SdlCapture(Sink sink) : sink_(std::move(sink)) {}
  static void Callback(void* userdata, Uint8* stream, int len) {
    auto* self = static_cast<SdlCapture*>(userdata);
    Deliver(self->sink_, reinterpret_cast<const int16_t*>(stream), size_t(len) / 2, self->scratch_);
  }
  Sink sink_;
  std::vector<int16_t> scratch_;  // the callback's thread only
  SDL_AudioDeviceID device_ = 0;
};

class ManualCapture;
std::mutex g_manualLock;
std::set<ManualCapture*> g_manual;  // started devices; guarded by g_manualLock

class ManualCapture final : public CaptureDevice {
 public:
  explicit ManualCapture(Sink sink) : sink_(std::move(sink)) {}
  ~ManualCapture() override { Stop(); }
  void Start() override {
    std::lock_guard<std::mutex> hold(g_manualLock);
    g_manual.insert(this);
  }
  void Stop() override {
    std::lock_guard<std::mutex> hold(g_manualLock);
    g_manual.erase(this);
  }
  void Feed(const int16_t* samples, size_t count) { Deliver(sink_, samples, count, scratch_); }

 private:
  Sink sink_;
  std::vector<int16_t> scratch_;  // under g_manualLock
};

}  // namespace

void SetCaptureBackend(CaptureBackend backend) { g_backend.store(backend); }
CaptureBackend GetCaptureBackend() { return g_backend.load(); }

void SetMicrophoneLineVolume(uint32_t value) { g_lineVolume.store(std::min<uint32_t>(value, 65535)); }
uint32_t GetMicrophoneLineVolume() { return g_lineVolume.load(); }

void ApplyMicrophoneLineGain(int16_t* samples, size_t count) {
  const int64_t volume = g_lineVolume.load();
  if (volume >= 65535) return;
  for (size_t i = 0; i < count; ++i) {
    const int64_t v = int64_t(samples[i]) * volume / 65535;
    samples[i] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
  }
}

std::unique_ptr<CaptureDevice> CaptureDevice::Open(uint32_t samplesPerSecond, Sink sink) {
  if (samplesPerSecond < 1000 || samplesPerSecond > 192000 || !sink) return nullptr;
  if (g_backend.load() == CaptureBackend::Manual) {
    if (g_failNext.exchange(false)) return nullptr;
    return std::make_unique<ManualCapture>(std::move(sink));
  }
  return SdlCapture::Open(samplesPerSecond, std::move(sink));
}

int FeedManualCapture(const int16_t* samples, size_t count) {
  std::lock_guard<std::mutex> hold(g_manualLock);
  for (ManualCapture* c : g_manual) c->Feed(samples, count);
  return int(g_manual.size());
}

void FailNextManualCapture() { g_failNext.store(true); }

}  // namespace plat::sound
