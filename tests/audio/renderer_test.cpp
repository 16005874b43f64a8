#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "audio/audio_renderer.h"

using namespace plat::sound;

namespace {

HWND const kWindow = reinterpret_cast<HWND>(uintptr_t(0x1000));

WAVEFORMATEX Pcm(WORD bits, DWORD rate = 8000) {
  return {WAVE_FORMAT_PCM, 1, rate, rate * (bits / 8u), WORD(bits / 8), bits, 0};
}

template <typename Pred>
bool Eventually(Pred pred, int ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pred();
}

// A client that hands out `perCall` bytes of 0x11 per callback.
struct Source {
  std::atomic<unsigned> perCall{0};
  std::atomic<int> calls{0};
  static unsigned int Fill(void* context, void* destination, unsigned int size) {
    auto* s = static_cast<Source*>(context);
    ++s->calls;
    const unsigned n = std::min(size, s->perCall.load());
    std::memset(destination, 0x11, n);
    return n;
  }
};

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override { SetPlaybackBackend(PlaybackBackend::Manual); }
};

}  // namespace

TEST_F(RendererTest, SizesFollowTheFormat) {
  struct Case {
    WORD bits;
    uint32_t chunk, buffer, threshold, silence;
  };
  for (const Case& c : {Case{16, 8192, 32768, 1600, 0}, Case{8, 4096, 16384, 800, 128}}) {
    WAVEFORMATEX f = Pcm(c.bits);
    CAudioRenderer r;
    ASSERT_EQ(r.Open(kWindow, &f), 1);
    EXPECT_EQ(r.ChunkSize(), c.chunk);
    EXPECT_EQ(r.BufferSize(), c.buffer);
    EXPECT_EQ(r.Threshold(), c.threshold);
    EXPECT_EQ(r.SilenceByte(), c.silence);
  }
  WAVEFORMATEX unknown = {WAVE_FORMAT_PCM, 1, 8000, 0, 0, 0, 0};
  CAudioRenderer r;
  ASSERT_EQ(r.Open(kWindow, &unknown), 1);
  EXPECT_EQ(unknown.wBitsPerSample, 16);
  EXPECT_EQ(r.ChunkSize(), 8192u);
  // Refused: no window, no format; and a renderer without a buffer does nothing.
  CAudioRenderer closed;
  WAVEFORMATEX f = Pcm(16);
  EXPECT_EQ(closed.Open(nullptr, &f), 0);
  EXPECT_EQ(closed.Open(kWindow, nullptr), 0);
  EXPECT_EQ(closed.PlayAudio(), 0);
  EXPECT_EQ(closed.ResetAudio(), 0);
  EXPECT_EQ(closed.HandleNotifyEvent(), 0u);
}

TEST_F(RendererTest, VolumeToAttenuation) {
  EXPECT_EQ(CAudioRenderer::VolumeToAttenuation(100), -70);
  EXPECT_EQ(CAudioRenderer::VolumeToAttenuation(50), -700);
  EXPECT_EQ(CAudioRenderer::VolumeToAttenuation(0), -7000);
}

TEST_F(RendererTest, EmptyCallbackWritesAChunkOfSilence) {
  WAVEFORMATEX f = Pcm(8);
  Source src;
  CAudioRenderer r;
  ASSERT_EQ(r.Open(kWindow, &f), 1);
  r.SetCallback(&src, &Source::Fill);
  EXPECT_EQ(r.HandleNotifyEvent(), 4096u);
  EXPECT_EQ(r.WriteOffset(), 4096u);
  // Data that fills part of a chunk moves the offset by that much only.
  src.perCall = 1000;
  EXPECT_EQ(r.HandleNotifyEvent(), 1000u);
  EXPECT_EQ(r.WriteOffset(), 5096u);
}

TEST_F(RendererTest, UnderrunStopsAndPlayRestartsWithAPrefill) {
  WAVEFORMATEX f = Pcm(16);
  Source src;
  src.perCall = 1000;
  CAudioRenderer r;
  ASSERT_EQ(r.Open(kWindow, &f), 1);
  r.SetCallback(&src, &Source::Fill);
  ASSERT_EQ(r.PlayAudio(), 1);
  EXPECT_FALSE(r.IsStopped());
  EXPECT_GE(r.WriteOffset(), 1000u);  // prefilled on this thread
  ASSERT_EQ(r.PlayAudio(), 1);
  EXPECT_EQ(r.PlayThreadsStarted(), 1);
  // The thread keeps 100 ms (1,600 bytes) ahead of a cursor that stands.
  ASSERT_TRUE(Eventually([&] { return r.WriteOffset() >= 2000u; }));
  src.perCall = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The client ran dry: silence went in behind the data. The cursor passes
  // everything written, so the renderer stops at position 0.
  const uint32_t written = r.WriteOffset();
  AdvanceManualCursors(written + 8192 + 100 > r.BufferSize() ? r.BufferSize() - 1 : written + 8192 + 100);
  ASSERT_TRUE(Eventually([&] { return r.IsStopped(); }));
  EXPECT_EQ(r.WriteOffset(), 0u);
  EXPECT_EQ(r.PlayCursor(), 0);
  // Stopped, the thread writes nothing, so a new start prefills again.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(r.WriteOffset(), 0u);
  src.perCall = 500;
  ASSERT_EQ(r.PlayAudio(), 1);
  EXPECT_EQ(r.WriteOffset() % 500, 0u);
  EXPECT_GE(r.WriteOffset(), 500u);
  EXPECT_EQ(r.PlayThreadsStarted(), 1);
  // Close returns after the thread has ended: no callback afterwards.
  r.CloseAudio();
  const int calls = src.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(src.calls, calls);
  EXPECT_EQ(r.PlayAudio(), 0);
}
