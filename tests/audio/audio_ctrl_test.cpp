#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "decode/audio_codecs.h"
#include "audio/audio_ctrl.h"
#include "platform/ui/message_loop.h"
#include "tests/audio/sound_file.h"

using namespace plat::sound;
using vorn::audio::MuLawDecode;
using vorn::audio::MuLawEncode;

namespace {

constexpr UINT kNotice = WM_USER + 701;

// The control window stand-in: logs the notices it is posted.
class Owner : public plat::Window {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> notices;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == kNotice) notices.emplace_back(w, l);
    return DefWindowProc(m, w, l);
  }
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
  // Pumps until `n` notices arrived or the time is up.
  bool WaitFor(size_t n, int ms = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (notices.size() < n && std::chrono::steady_clock::now() < end) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Pump();
    return notices.size() >= n;
  }
};

std::vector<uint8_t> MuLawTone(size_t n, double hz, double amplitude, size_t start = 0) {
  std::vector<uint8_t> codes(n);
  for (size_t i = 0; i < n; ++i)
    codes[i] = MuLawEncode(int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(start + i) / 8000))));
  return codes;
}

class AudioCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPlaybackBackend(PlaybackBackend::Manual);
    ASSERT_NE(owner_.Create(nullptr, RECT{0, 0, 64, 64}, 0), nullptr);
  }
  std::unique_ptr<CAudioCtrl> MakeWindow(uint8_t codec, uint32_t expectedLength, uint32_t maxQueued = 2) {
    auto w = std::make_unique<CAudioCtrl>();
    EXPECT_NE(w->CreateHidden(owner_.m_hWnd), nullptr);
    w->InitFormat(codec, 16 | 1 << 16, expectedLength << 16 | 8000, 0, maxQueued);
    EXPECT_EQ(w->OpenRenderer(), 1);
    return w;
  }
  Owner owner_;
};

}  // namespace

TEST_F(AudioCtrlTest, WhichFramesAreTaken) {
  struct Case {
    uint8_t codec;
    uint32_t expected;
    int32_t length;
    bool taken;
  };
  const Case cases[] = {
      {6, 2144, 100, true},  {6, 320, 2148, true}, {6, 320, 320, true},
      {6, 320, 321, false},  {3, 999, 256, true},  {3, 999, 3, false},  // too short to decode
      {6, 320, 0, false},    {6, 16000, 16000, false},                  // output larger than a block
  };
  for (const Case& c : cases) {
    auto w = MakeWindow(c.codec, c.expected);
    std::vector<uint8_t> frame(size_t(std::max(c.length, 1)), 0x55);
    EXPECT_EQ(w->PushFrame(c.length, frame.data(), 0) != nullptr, c.taken)
        << "codec " << int(c.codec) << " expected " << c.expected << " length " << c.length;
  }
  // Blocks keep their own lengths: a short frame after a long one plays
  // exactly its own samples.
  auto w = MakeWindow(6, 2144, 5);
  const std::vector<uint8_t> longFrame(400, MuLawEncode(1000)), shortFrame(100, MuLawEncode(-1000));
  ASSERT_NE(w->PushFrame(400, longFrame.data(), 0), nullptr);
  ASSERT_NE(w->PushFrame(100, shortFrame.data(), 0), nullptr);
  w->SetVolume(128);
  std::vector<uint8_t> out(2000, 0xEE);
  w->Renderer().LockAudio();
  const unsigned n = CAudioCtrl::FillRenderBuffer(w.get(), out.data(), 2000);
  w->Renderer().UnlockAudio();
  ASSERT_EQ(n, 1000u);
  for (size_t i = 0; i < 500; ++i) {
    const int16_t s = int16_t(out[2 * i] | out[2 * i + 1] << 8);
    ASSERT_EQ(s, i < 400 ? MuLawDecode(MuLawEncode(1000)) : MuLawDecode(MuLawEncode(-1000))) << i;
  }
  // Closed: nothing more is taken.
  w->Close();
  EXPECT_EQ(w->PushFrame(400, longFrame.data(), 1), nullptr);
}

TEST_F(AudioCtrlTest, ListenersHearOfStartAndOfRunningDry) {
  auto w = MakeWindow(6, 320);
  w->AddListener(7);
  w->AddListener(8);
  w->AddListener(9);
  w->RemoveListener(8);
  w->RemoveListener(1234);  // not listed: nothing changes
  EXPECT_EQ(w->GetListenerCount(), 2u);
  EXPECT_EQ(w->GetFirstListener(), 7u);
  // The maximum of 2 stands for 400 ms: ten 40-ms frames wait, the eleventh
  // starts playback.
  const std::vector<uint8_t> frame = MuLawTone(320, 1000, 8000);
  for (int i = 0; i < 10; ++i) ASSERT_NE(w->PushFrame(320, frame.data(), 1), nullptr);
  EXPECT_TRUE(w->Renderer().IsStopped());  // still buffering
  ASSERT_NE(w->PushFrame(320, frame.data(), 1), nullptr);
  EXPECT_FALSE(w->Renderer().IsStopped());
  ASSERT_TRUE(owner_.WaitFor(2));
  EXPECT_EQ(owner_.notices, (std::vector<std::pair<WPARAM, LPARAM>>{{7, 1}, {9, 1}}));
  // The prefill took all eleven blocks (7,040 bytes). Once the cursor has
  // brought the lead down to the 1,600 of the threshold, the refill finds
  // the ring dry.
  owner_.notices.clear();
  w->RemoveListener(9);
  AdvanceManualCursors(7040 - 1600 + 1);
  ASSERT_TRUE(owner_.WaitFor(1));
  EXPECT_EQ(owner_.notices.front(), (std::pair<WPARAM, LPARAM>{7, 0}));
  for (auto& n : owner_.notices) EXPECT_NE(n.first, 9u) << "a removed listener was told";
}

TEST_F(AudioCtrlTest, AtMostSixtyFourListeners) {
  CAudioCtrl w;
  for (uint32_t i = 0; i < 65; ++i) w.AddListener(100 + i);
  EXPECT_EQ(w.GetListenerCount(), 64u);
  EXPECT_EQ(w.GetFirstListener(), 100u);
  for (uint32_t i = 0; i < 64; ++i) w.RemoveListener(100 + i);
  EXPECT_EQ(w.GetFirstListener(), CAudioCtrl::kNoListener);
}

TEST_F(AudioCtrlTest, FullRingDropsAndFewBlocksServeIt) {
  // The depth counts sound, not frames: a maximum of 2 holds 400 ms
  // whatever the frames' length, and a frame arriving past it is dropped.
  struct Case {
    size_t frameBytes;
    int queued;
  };
  for (const Case& c : {Case{320, 11}, Case{160, 21}}) {
    auto w = MakeWindow(6, 2144, 2);
    const std::vector<uint8_t> frame = MuLawTone(c.frameBytes, 1000, 8000);
    int taken = 0;
    for (int i = 0; i < c.queued + 3; ++i) taken += w->PushFrame(int32_t(c.frameBytes), frame.data(), 0) != nullptr;
    EXPECT_EQ(taken, c.queued) << c.frameBytes << "-byte frames";
    // Drained blocks are reused: many frames, few allocations.
    for (int round = 0; round < 20; ++round) {
      std::vector<uint8_t> sink(2 * c.frameBytes * size_t(c.queued));
      w->Renderer().LockAudio();
      CAudioCtrl::FillRenderBuffer(w.get(), sink.data(), unsigned(sink.size()));
      w->Renderer().UnlockAudio();
      for (int i = 0; i < c.queued; ++i) ASSERT_NE(w->PushFrame(int32_t(c.frameBytes), frame.data(), 0), nullptr);
    }
    EXPECT_LE(w->AllocatedBlocks(), size_t(c.queued) + 1);
  }
}

namespace {

// Plays `frames` mu-law frames at `volume` through SDL's file driver and
// returns the 16-bit samples it wrote.
std::vector<int16_t> PlayThroughDisk(Owner& owner, const std::vector<std::vector<uint8_t>>& frames, uint16_t volume,
                                     const char* name) {
  const std::string path = SoundFile(name);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  SetPlaybackBackend(PlaybackBackend::Sdl);
  {
    CAudioCtrl w;
    EXPECT_NE(w.CreateHidden(owner.m_hWnd), nullptr);
    w.InitFormat(6, 16 | 1 << 16, 2144u << 16 | 8000, 0, 1);  // 200 ms: the sixth frame starts
    EXPECT_EQ(w.OpenRenderer(), 1);
    w.SetVolume(volume);
    for (const auto& f : frames) w.PushFrame(int32_t(f.size()), f.data(), 1);
    // Played in real time: the frames, then the dry ring's silence.
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + 40 * frames.size()));
    w.Close();
  }
  return TakeSamples(path);
}

}  // namespace

TEST_F(AudioCtrlTest, VolumeShapesWhatTheDeviceWrites) {
  std::vector<std::vector<uint8_t>> frames;
  for (size_t i = 0; i < 6; ++i) frames.push_back(MuLawTone(320, 1000, 8000, 1 + i * 320));  // no leading zero
  std::vector<int16_t> want;
  for (const auto& f : frames)
    for (uint8_t c : f) want.push_back(MuLawDecode(c));

  const std::vector<int16_t> full = PlayThroughDisk(owner_, frames, 128, "audio_full");
  size_t start = 0;
  while (start < full.size() && full[start] == 0) ++start;
  ASSERT_GE(full.size(), start + want.size()) << "too little was played";
  EXPECT_EQ(std::vector<int16_t>(full.begin() + long(start), full.begin() + long(start + want.size())), want);

  const std::vector<int16_t> muted = PlayThroughDisk(owner_, frames, 0, "audio_muted");
  ASSERT_GT(muted.size(), want.size());
  for (int16_t s : muted) ASSERT_EQ(s, 0);
}

TEST_F(AudioCtrlTest, VoiceFramesAreWalkedWithinTheirLength) {
  setenv("VORN_MODULE_FOLDER", VORN_CODECS_DIR, 1);
  auto w = MakeWindow(9, 2144, 5);
  unsetenv("VORN_MODULE_FOLDER");
  // Sub-frames of 2 x b + 4 bytes: b = 10 and 20 make 24 and 44 bytes; a
  // third that claims 200 samples runs past the frame and is not read.
  std::vector<uint8_t> frame;
  int16_t next = 1;
  for (uint8_t count : {uint8_t(10), uint8_t(20)}) {
    frame.insert(frame.end(), {0x00, 0x01, count, 0x00});
    for (int i = 0; i < count; ++i, ++next) frame.insert(frame.end(), {uint8_t(next), uint8_t(next >> 8)});
  }
  ASSERT_EQ(frame.size(), 24u + 44u);
  frame.insert(frame.end(), {0x00, 0x01, 200, 0x00, 0x55, 0x55});
  ASSERT_NE(w->PushFrame(int32_t(frame.size()), frame.data(), 0), nullptr);
  w->SetVolume(128);
  std::vector<uint8_t> out(1000);
  w->Renderer().LockAudio();
  const unsigned n = CAudioCtrl::FillRenderBuffer(w.get(), out.data(), unsigned(out.size()));
  w->Renderer().UnlockAudio();
  ASSERT_EQ(n, 60u);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(int16_t(out[2 * i] | out[2 * i + 1] << 8), i + 1);
}
