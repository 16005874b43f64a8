// A stream of received frames through the playback window and renderer onto
// the manual device, whose clock is the test's: every frame must leave the
// play cursor whole, in order, with no silence between, the configured
// delay after it arrived.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "audio/audio_ctrl.h"
#include "audio/connection_audio.h"
#include "decode/audio_codecs.h"
#include "platform/sound/direct_sound.h"

using namespace plat::sound;

namespace {

constexpr uint32_t kDelayMs = 400;
constexpr uint32_t kBytesPerMs = 16;  // 16-bit mono at 8 kHz

// What left the cursor, each sample with the device time it left at. The
// manual device consumes on the thread that advances it, the test's.
struct Device {
  uint64_t nowBytes = 0;  // the device clock, in bytes of sound
  std::vector<int16_t> samples;
  std::vector<uint64_t> leftAt;
  static void Observe(void* context, const uint8_t* data, size_t bytes) {
    auto* d = static_cast<Device*>(context);
    for (size_t i = 0; i + 1 < bytes; i += 2) {
      d->samples.push_back(int16_t(data[i] | data[i + 1] << 8));
      d->leftAt.push_back(d->nowBytes + i);
    }
  }
};

uint32_t Lead(CAudioRenderer& renderer) {
  const uint32_t cursor = uint32_t(renderer.PlayCursor());
  return (renderer.WriteOffset() + renderer.BufferSize() - cursor) % renderer.BufferSize();
}

// Runs the manual device for `bytes` of sound, then lets the play thread
// catch up with the cursor.
void Play(Device& device, CAudioRenderer& renderer, const CAudioCtrl& window, DWORD bytes) {
  AdvanceManualCursors(bytes);
  device.nowBytes += bytes;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < end) {
    if (renderer.IsStopped() || Lead(renderer) > renderer.Threshold() || window.QueuedBlocks() == 0) return;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace

TEST(PlaybackContinuity, EveryFrameLeavesTheCursorInOrderAfterTheDelay) {
  SetPlaybackBackend(PlaybackBackend::Manual);
  plat::Window parent;
  ASSERT_NE(parent.Create(nullptr, RECT{0, 0, 16, 16}, 0), nullptr);
  struct Case {
    uint32_t frameMs;
    size_t lateFrame;  // arrives lateMs behind its time, and the rest with it
    uint32_t lateMs;
  };
  // Late by less than the delay: the refill waits for the frame, and the
  // sound goes on without a gap (sooner, since the frame was late).
  for (const Case& c : {Case{20, 0, 0}, Case{40, 0, 0}, Case{20, 30, 350}}) {
    const uint32_t frameMs = c.frameMs;
    SCOPED_TRACE(testing::Message() << frameMs << "-ms frames, late by " << c.lateMs);
    const size_t codesPerFrame = frameMs * 8, pcmBytes = frameMs * kBytesPerMs;
    constexpr size_t kFrames = 60;
    CAudioCtrl window;
    ASSERT_NE(window.CreateHidden(parent.m_hWnd), nullptr);
    window.InitFormat(vorn::audio::kCodecMuLaw, 16 | 1 << 16, 2144u << 16 | 8000, 0,
                      vorn::audio::MaxQueuedFor(kDelayMs));
    window.SetVolume(128);
    ASSERT_EQ(window.OpenRenderer(), 1);
    Device device;
    SetConsumeObserver(&Device::Observe, &device);
    // Frame k is all code k: distinct, loud samples, so each is known by ear.
    std::vector<uint64_t> arrivedAt;
    for (size_t k = 0; k < kFrames; ++k) {
      const std::vector<uint8_t> frame(codesPerFrame, uint8_t(k));
      if (c.lateMs != 0 && k == c.lateFrame)
        for (uint32_t ms = 0; ms < c.lateMs; ms += frameMs) Play(device, window.Renderer(), window, DWORD(pcmBytes));
      arrivedAt.push_back(device.nowBytes - (c.lateMs != 0 && k >= c.lateFrame ? c.lateMs * kBytesPerMs : 0));
      ASSERT_NE(window.PushFrame(int32_t(frame.size()), frame.data(), 1), nullptr) << "frame " << k;
      Play(device, window.Renderer(), window, DWORD(pcmBytes));
    }
    // Then up to the end of what was written, and no further: the cursor
    // stops where the sound does.
    while (!window.Renderer().IsStopped() && Lead(window.Renderer()) > 0)
      Play(device, window.Renderer(), window, std::min<DWORD>(DWORD(pcmBytes), Lead(window.Renderer())));
    SetConsumeObserver(nullptr, nullptr);
    window.Close();

    // Sound runs from the first frame to the last without a gap, frame after
    // frame, each whole.
    std::vector<int16_t> heard;
    std::vector<uint64_t> firstLeft(kFrames, 0);
    size_t at = 0;
    while (at < device.samples.size() && device.samples[at] == 0) ++at;
    for (size_t k = 0; k < kFrames; ++k) {
      firstLeft[k] = at < device.leftAt.size() ? device.leftAt[at] : 0;
      for (size_t i = 0; i < codesPerFrame && at < device.samples.size(); ++i, ++at) heard.push_back(device.samples[at]);
    }
    std::vector<int16_t> sent;
    for (size_t k = 0; k < kFrames; ++k) sent.insert(sent.end(), codesPerFrame, vorn::audio::MuLawDecode(uint8_t(k)));
    EXPECT_EQ(heard, sent);
    for (; at < device.samples.size(); ++at) ASSERT_EQ(device.samples[at], 0) << "sound after the last frame";
    // Each frame's first sample leaves the cursor the delay after its time,
    // within one frame.
    std::vector<size_t> late, early;
    for (size_t k = 0; k < kFrames; ++k) {
      const int64_t delayMs = int64_t(firstLeft[k] - arrivedAt[k]) / int64_t(kBytesPerMs);
      if (delayMs > int64_t(kDelayMs + frameMs)) late.push_back(k);
      if (delayMs < int64_t(kDelayMs - frameMs)) early.push_back(k);
    }
    EXPECT_TRUE(late.empty()) << late.size() << " frames later than the delay, the first " << late.front();
    EXPECT_TRUE(early.empty()) << early.size() << " frames earlier than the delay, the first " << early.front()
                               << " after " << int64_t(firstLeft[early.front()] - arrivedAt[early.front()]) / int64_t(kBytesPerMs)
                               << " ms";
  }
}

// A device that plays 0.6% slower than the frames come: over 48 s the delay
// would grow by 300 ms; playback leaves out samples instead, so the last
// frame still leaves the cursor within a frame of the delay, and every frame
// is heard, in order.
TEST(PlaybackContinuity, ASlowDeviceKeepsTheDelayAndEveryFrame) {
  SetPlaybackBackend(PlaybackBackend::Manual);
  plat::Window parent;
  ASSERT_NE(parent.Create(nullptr, RECT{0, 0, 16, 16}, 0), nullptr);
  constexpr uint32_t frameMs = 40;
  constexpr size_t codesPerFrame = frameMs * 8, pcmBytes = frameMs * kBytesPerMs, kFrames = 1200;
  CAudioCtrl window;
  ASSERT_NE(window.CreateHidden(parent.m_hWnd), nullptr);
  window.InitFormat(vorn::audio::kCodecMuLaw, 16 | 1 << 16, 2144u << 16 | 8000, 0, vorn::audio::MaxQueuedFor(kDelayMs));
  window.SetVolume(128);
  ASSERT_EQ(window.OpenRenderer(), 1);
  Device device;
  SetConsumeObserver(&Device::Observe, &device);
  auto code = [](size_t k) { return uint8_t(1 + k % 100); };
  uint64_t lastArrival = 0;
  for (size_t k = 0; k < kFrames; ++k) {
    const std::vector<uint8_t> frame(codesPerFrame, code(k));
    lastArrival = device.nowBytes;
    ASSERT_NE(window.PushFrame(int32_t(frame.size()), frame.data(), 1), nullptr) << "frame " << k;
    Play(device, window.Renderer(), window, DWORD(pcmBytes - 4));
  }
  while (!window.Renderer().IsStopped() && Lead(window.Renderer()) > 0)
    Play(device, window.Renderer(), window, std::min<DWORD>(DWORD(pcmBytes), Lead(window.Renderer())));
  SetConsumeObserver(nullptr, nullptr);
  window.Close();

  std::vector<int16_t> runs;
  size_t firstStart = 0, lastStart = 0;
  for (size_t i = 0; i < device.samples.size(); ++i) {
    if (device.samples[i] == 0 || (!runs.empty() && runs.back() == device.samples[i])) continue;
    if (runs.empty()) firstStart = i;
    runs.push_back(device.samples[i]);
    lastStart = i;
  }
  std::vector<int16_t> sent;
  for (size_t k = 0; k < kFrames; ++k) sent.push_back(vorn::audio::MuLawDecode(code(k)));
  EXPECT_EQ(runs, sent);
  ASSERT_FALSE(runs.empty());
  const int64_t firstDelayMs = int64_t(device.leftAt[firstStart]) / int64_t(kBytesPerMs);
  const int64_t lastDelayMs = int64_t(device.leftAt[lastStart] - lastArrival) / int64_t(kBytesPerMs);
  EXPECT_LE(lastDelayMs, int64_t(kDelayMs + frameMs)) << "the first frame's delay: " << firstDelayMs << " ms";
  EXPECT_GE(lastDelayMs, int64_t(kDelayMs - frameMs));
}
