// The delay of received audio behind its arrival: a frame source at the
// device's cadence pushes G.711 frames into a playback window; each frame
// carries its own sample value, and the delay is the time from its push to
// the moment its first sample leaves the play cursor for SDL's device. SDL's
// own device buffer adds its length on top (printed apart). Runs on SDL's
// file driver into /dev/null unless SDL_AUDIODRIVER is set.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "decode/audio_codecs.h"
#include "audio/audio_ctrl.h"
#include "audio/connection_audio.h"
#include "platform/sound/direct_sound.h"
#include "platform/ui/message_loop.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kMarkers = 96;
uint8_t MarkerCode(size_t frame) { return uint8_t(frame % kMarkers); }

struct Probe {
  std::mutex lock;
  std::vector<Clock::time_point> pushed, played;
  std::vector<int16_t> value;  // the sample value of each marker code
  size_t next = 0;

  static void Observe(void* context, const uint8_t* data, size_t bytes) {
    auto* p = static_cast<Probe*>(context);
    const auto now = Clock::now();
    std::lock_guard<std::mutex> hold(p->lock);
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      const int16_t s = int16_t(data[i] | data[i + 1] << 8);
      // The next frame, or one a few frames on when some were dropped.
      for (size_t ahead = 0; ahead < kMarkers / 2 && p->next + ahead < p->pushed.size(); ++ahead) {
        const size_t frame = p->next + ahead;
        if (s != p->value[MarkerCode(frame)]) continue;
        p->played[frame] = now;
        p->next = frame + 1;
        break;
      }
    }
  }
};

void Run(const char* label, int frameMs, uint32_t maxQueued, int seconds) {
  plat::Window parent;
  parent.Create(nullptr, RECT{0, 0, 16, 16}, 0);
  CAudioCtrl window;
  window.CreateHidden(parent.m_hWnd);
  window.InitFormat(vorn::audio::kCodecMuLaw, 16 | 1 << 16, 2144u << 16 | 8000, 0, maxQueued);
  window.SetVolume(128);
  if (window.OpenRenderer() != 1) {
    std::printf("%s: no playback device\n", label);
    return;
  }
  const size_t frameBytes = size_t(frameMs) * 8;
  const size_t frames = size_t(seconds) * 1000 / size_t(frameMs);
  Probe probe;
  probe.pushed.resize(frames);
  probe.played.resize(frames);
  probe.value.resize(kMarkers);
  for (int c = 0; c < kMarkers; ++c) probe.value[size_t(c)] = vorn::audio::MuLawDecode(uint8_t(c));
  plat::sound::SetConsumeObserver(&Probe::Observe, &probe);

  size_t taken = 0;
  std::thread source([&] {
    const auto start = Clock::now();
    std::vector<uint8_t> frame(frameBytes);
    for (size_t k = 0; k < frames; ++k) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(int64_t(k) * frameMs));
      std::fill(frame.begin(), frame.end(), MarkerCode(k));
      {
        std::lock_guard<std::mutex> hold(probe.lock);
        probe.pushed[k] = Clock::now();
      }
      taken += window.PushFrame(int32_t(frame.size()), frame.data(), 1) != nullptr;
    }
  });
  source.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  plat::sound::SetConsumeObserver(nullptr, nullptr);
  window.Close();

  std::vector<double> delays;
  {
    std::lock_guard<std::mutex> hold(probe.lock);
    // The first second is the start-up; the steady state is what is heard.
    for (size_t k = 1000 / size_t(frameMs); k < frames; ++k)
      if (probe.played[k] != Clock::time_point{})
        delays.push_back(std::chrono::duration<double, std::milli>(probe.played[k] - probe.pushed[k]).count());
  }
  std::sort(delays.begin(), delays.end());
  const double deviceMs = plat::sound::LastDeviceBufferBytes() / 16.0;  // 16 bytes a millisecond at 8 kHz
  if (delays.empty()) {
    std::printf("%-34s frames %zu taken %zu: none reached the cursor\n", label, frames, taken);
    return;
  }
  auto at = [&](double q) { return delays[std::min(delays.size() - 1, size_t(q * double(delays.size())))]; };
  std::printf("%-34s frames %4zu taken %4zu played %4zu | arrival to cursor ms: median %6.1f p95 %6.1f max %6.1f"
              " | + device buffer %.0f ms | target < 150\n",
              label, frames, taken, delays.size(), at(0.5), at(0.95), delays.back(), deviceMs);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  }
  Run("40 ms frames, 2 queued (400 ms)", 40, 2, seconds);
  Run("20 ms frames, 2 queued (400 ms)", 20, 2, seconds);
  Run("20 ms frames, 5 queued (1000 ms)", 20, vorn::audio::MaxQueuedFor(1000), seconds);
  return 0;
}
