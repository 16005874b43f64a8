// Received audio from arrival to the play cursor, on the path a connection's
// audio takes: frames with the device's 128-byte header go through the
// connection audio into its playback window and renderer, at the device's
// cadence, with the queue the control gives the configured delay
// (VORN_AUDIO_DELAY, 400 ms unless set). Each frame is G.711 of one code, so
// what leaves the cursor tells which frame it was. Printed for 40- and 20-ms
// frames: frames sent and played in order, and the delay from a frame's
// arrival to the moment its first sample leaves the cursor (median, p95,
// spread, and how far the delay moved from the first second to the last).
// The device's own buffer comes on top (printed apart). Plays on the
// sound layer's null device unless SDL_AUDIODRIVER names an SDL driver.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/connection_audio.h"
#include "decode/audio_codecs.h"
#include "imports/vornnet/frame_header.h"
#include "platform/sound/direct_sound.h"
#include "platform/ui/message_loop.h"

using Clock = std::chrono::steady_clock;

namespace {

// Codes whose samples are distinct and far from silence.
constexpr size_t kMarkers = 96;
uint8_t MarkerCode(size_t frame) { return uint8_t(frame % kMarkers); }
// A frame counts as played with every sample but those the playback leaves
// out to hold its delay on a slow device (one in a hundred at most).
size_t TrimmedAtMost(size_t samples) { return samples / 100 + 1; }

// Follows the frames as they leave the cursor. A frame counts as played when
// all its samples left, right after the one before it.
struct Probe {
  std::mutex lock;
  size_t samplesPerFrame = 0;
  std::vector<Clock::time_point> pushed, first;  // guarded by lock
  std::vector<size_t> samples;                   // guarded by lock
  std::vector<int16_t> value;                    // of each marker code
  size_t current = 0;                            // the frame being played; guarded by lock
  bool started = false;                          // guarded by lock

  static void Observe(void* context, const uint8_t* data, size_t bytes) {
    auto* p = static_cast<Probe*>(context);
    const auto now = Clock::now();
    std::lock_guard<std::mutex> hold(p->lock);
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      const int16_t s = int16_t(data[i] | data[i + 1] << 8);
      if (p->started && s == p->value[MarkerCode(p->current)] && p->samples[p->current] < p->samplesPerFrame) {
        ++p->samples[p->current];
        continue;
      }
      // The next frame, or one further on when some never came.
      const size_t from = p->started ? p->current + 1 : 0;
      for (size_t k = from; k < from + kMarkers / 2 && k < p->pushed.size(); ++k) {
        if (s != p->value[MarkerCode(k)]) continue;
        p->current = k;
        p->started = true;
        p->first[k] = now;
        p->samples[k] = 1;
        break;
      }
    }
  }
};

void Run(int frameMs, uint32_t delayMs, int seconds) {
  plat::Window parent;
  parent.Create(nullptr, RECT{0, 0, 16, 16}, 0);
  vorn::audio::CConnectionAudio audio(parent.m_hWnd);
  const int32_t key = 7;
  vorn::audio::AudioDescription mulaw;  // G.711 mu-law, 8 kHz, frames of any length
  if (!audio.Start(key, vorn::audio::AudioSource{"127.0.0.1", 9000, 1}, mulaw, vorn::audio::MaxQueuedFor(delayMs),
                   128)) {
    std::printf("%d ms frames: no playback device\n", frameMs);
    return;
  }
  const size_t frameBytes = size_t(frameMs) * 8;
  const size_t frames = size_t(seconds) * 1000 / size_t(frameMs);
  Probe probe;
  probe.samplesPerFrame = frameBytes;
  probe.pushed.resize(frames);
  probe.first.resize(frames);
  probe.samples.resize(frames);
  for (size_t c = 0; c < kMarkers; ++c) probe.value.push_back(vorn::audio::MuLawDecode(uint8_t(c)));
  plat::sound::SetConsumeObserver(&Probe::Observe, &probe);

  size_t taken = 0;
  std::thread device([&] {
    vornnet::FrameHeader h;
    h.content = vornnet::kFrameAudio;
    h.channel = 1;
    h.dataLength = uint32_t(frameBytes);
    std::vector<uint8_t> data(frameBytes);
    FrameHandOff frame;
    frame.header = h;
    frame.data = data.data();
    const auto start = Clock::now();
    for (size_t k = 0; k < frames; ++k) {
      std::this_thread::sleep_until(start + std::chrono::milliseconds(int64_t(k) * frameMs));
      std::fill(data.begin(), data.end(), MarkerCode(k));
      {
        std::lock_guard<std::mutex> hold(probe.lock);
        probe.pushed[k] = Clock::now();
      }
      taken += audio.OnAudioFrame(key, frame, 0) ? 1 : 0;
    }
  });
  device.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs + 2 * uint32_t(frameMs) + 300));
  plat::sound::SetConsumeObserver(nullptr, nullptr);
  audio.Stop(key);

  std::vector<double> delays, firstSecond, lastSecond;
  size_t whole = 0;
  const size_t perSecond = 1000 / size_t(frameMs);
  {
    std::lock_guard<std::mutex> hold(probe.lock);
    for (size_t k = 0; k < frames; ++k) {
      if (probe.samples[k] + TrimmedAtMost(frameBytes) >= frameBytes) ++whole;
      if (probe.first[k] == Clock::time_point{}) continue;
      const double d = std::chrono::duration<double, std::milli>(probe.first[k] - probe.pushed[k]).count();
      delays.push_back(d);
      if (k < perSecond) firstSecond.push_back(d);
      if (k + perSecond >= frames) lastSecond.push_back(d);
    }
  }
  auto median = [](std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  const double deviceMs = plat::sound::LastDeviceBufferBytes() / 16.0;  // 16 bytes a millisecond at 8 kHz
  if (delays.empty()) {
    std::printf("%2d ms frames: sent %zu taken %zu, none reached the cursor\n", frameMs, frames, taken);
    return;
  }
  std::sort(delays.begin(), delays.end());
  auto at = [&](double q) { return delays[std::min(delays.size() - 1, size_t(q * double(delays.size())))]; };
  std::printf("%2d ms frames, delay %u ms: sent %4zu taken %4zu played %4zu | arrival to cursor ms: median %6.1f"
              " p95 %6.1f spread %5.1f (%.1f to %.1f), drift first to last second %+.1f | bound %u |"
              " + device buffer %.0f ms\n",
              frameMs, delayMs, frames, taken, whole, at(0.5), at(0.95), delays.back() - delays.front(),
              delays.front(), delays.back(), median(lastSecond) - median(firstSecond), delayMs + uint32_t(frameMs),
              deviceMs);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(2, std::atoi(argv[1])) : 6;
  const bool sdl = std::getenv("SDL_AUDIODRIVER") != nullptr;
  plat::sound::SetPlaybackBackend(sdl ? plat::sound::PlaybackBackend::Sdl : plat::sound::PlaybackBackend::Null);
  std::printf("output: %s, %d s a run\n", sdl ? std::getenv("SDL_AUDIODRIVER") : "null device", seconds);
  const uint32_t delayMs = vorn::audio::AudioDelayMs();
  for (int frameMs : {40, 20}) Run(frameMs, delayMs, seconds);
  return 0;
}
