// The simulator's channel audio over loopback, through the network library,
// into a shared playback window and out of SDL's file driver.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "audio/connection_audio.h"
#include "decode/true_speech.h"
#include "imports/vornnet/vornnet.h"
#include "platform/ui/message_loop.h"
#include "tests/audio/sound_file.h"
#include "tools/devsim/device_sim.h"

using namespace vorn::audio;

namespace {

constexpr UINT kNotice = WM_USER + 701;
constexpr const char* kPassword = "audio-test";

class ControlWindow : public plat::Window {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> notices;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == kNotice) notices.emplace_back(w, l);
    return DefWindowProc(m, w, l);
  }
  template <typename Pred>
  bool PumpUntil(Pred pred, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    MSG msg;
    while (std::chrono::steady_clock::now() < end) {
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
  }
};

// The library thread hands each audio frame to the connection audio.
struct Feed {
  CConnectionAudio* audio = nullptr;
  int32_t key = 0;
  std::atomic<int> frames{0};
  std::atomic<bool> contentInfo{false};
  CVornLiveNetCtl* net = nullptr;
  static int Callback(void* arg, vornnet_msg_t* msg) {
    auto* f = static_cast<Feed*>(arg);
    if (msg->type == VORNNET_MSG_FRAME && msg->param == CONTENT_AUDIO && msg->payload != nullptr) {
      ++f->frames;
      f->audio->OnAudioFrame(f->key, *static_cast<FrameHandOff*>(msg->payload), 0);
    }
    if (msg->type == VORNNET_MSG_REPLY && msg->param == ACK_CONTENT_INFO) f->contentInfo = true;
    f->net->FreeMessage(msg);
    return 0;
  }
};

}  // namespace

TEST(AudioEndToEnd, SimulatorToneThroughTheDevice) {
  const std::string path = SoundFile("audio_e2e");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  plat::sound::SetPlaybackBackend(plat::sound::PlaybackBackend::Sdl);

  devsim::SimConfig config;
  config.users.push_back(devsim::MakeUser("admin", kPassword));
  config.headerVersion = 5;  // a sized camera title follows each frame's data
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(config));

  ControlWindow control;
  ASSERT_NE(control.Create(nullptr, RECT{0, 0, 64, 64}, 0), nullptr);
  CConnectionAudio audio(control.m_hWnd);
  Feed feed;
  feed.audio = &audio;
  feed.key = 42;
  ASSERT_TRUE(CreateVornLiveNetCtl(&feed.net, "127.0.0.1", sim.Port(), "admin", kPassword, UNIT_COMPANY_DEFAULT, 0));
  feed.net->RegisterMessageCallback(2, &Feed::Callback, &feed);
  feed.net->SetUserDefinedValue(uint32_t(feed.key));
  ASSERT_EQ(feed.net->Login("admin", kPassword, 1), 0);
  ASSERT_TRUE(control.PumpUntil([&] { return feed.contentInfo.load(); }, 5000));

  // The simulator's 20 ms frames need a prebuffer above the refill mark.
  const uint32_t maxQueued = MaxQueuedFor(1000);
  const uint16_t volume = 64;
  ASSERT_TRUE(audio.Start(feed.key, AudioSource{"127.0.0.1", sim.Port(), 1}, AudioDescription{}, maxQueued, volume));
  // A second connection to the same channel shares the window.
  ASSERT_TRUE(audio.Start(43, AudioSource{"127.0.0.1", sim.Port(), 1}, AudioDescription{}, maxQueued, volume));
  EXPECT_EQ(audio.WindowCount(), 1u);
  ASSERT_EQ(feed.net->Play(CONTENT_AUDIO, 1, 0), 0);

  auto told = [&](WPARAM id, LPARAM state) {
    for (auto& n : control.notices)
      if (n.first == id && n.second == state) return true;
    return false;
  };
  ASSERT_TRUE(control.PumpUntil([&] { return told(42, 1) && told(43, 1); }, 5000)) << feed.frames << " frames";
  control.PumpUntil([] { return false; }, 1200);
  // The simulator goes silent: the ring runs dry and every listener hears it.
  sim.Inject(devsim::Fault::Silence);
  EXPECT_TRUE(control.PumpUntil([&] { return told(42, 0) && told(43, 0); }, 3000));
  // One connection leaves: the other keeps the window; the last closes it.
  audio.Stop(43);
  EXPECT_EQ(audio.WindowCount(), 1u);
  audio.Stop(42);
  EXPECT_EQ(audio.WindowCount(), 0u);
  feed.net->Disconnect();
  DestroyVornLiveNetCtl(&feed.net);
  sim.Stop();

  const std::vector<int16_t> played = TakeSamples(path);
  // The tone's frequency from the spacing of its zero crossings (placed
  // between samples by interpolation), over the stretches that hold sound: a
  // late frame on a busy machine leaves a stretch of silence, by design, and a
  // spacing that spans one is left out. And its level.
  constexpr size_t kStretch = 160;
  size_t soundSamples = 0;
  int peak = 0;
  double spacingSum = 0.0;
  int spacings = 0;
  double lastCrossing = -1.0;
  for (size_t at = 0; at + kStretch <= played.size(); at += kStretch) {
    int stretchPeak = 0;
    for (size_t i = at; i < at + kStretch; ++i) stretchPeak = std::max(stretchPeak, std::abs(int(played[i])));
    if (stretchPeak < 1000) {
      lastCrossing = -1.0;
      continue;
    }
    soundSamples += kStretch;
    peak = std::max(peak, stretchPeak);
    for (size_t i = std::max<size_t>(at, 1); i < at + kStretch; ++i) {
      const double a = played[i - 1], b = played[i];
      if ((a < 0) == (b < 0) || a == b) continue;
      const double crossing = double(i - 1) + a / (a - b);
      // Half a period of 440 Hz is about 9 samples; anything far longer
      // spans a gap in the sound.
      if (lastCrossing >= 0.0 && crossing - lastCrossing < 14.0) {
        spacingSum += crossing - lastCrossing;
        ++spacings;
      }
      lastCrossing = crossing;
    }
  }
  ASSERT_GT(soundSamples, 4000u) << "less than half a second of sound";
  ASSERT_GT(spacings, 200);
  // 8,000 samples a second, two crossings a period; 8,000 at volume 64 of 128.
  const double hz = 8000.0 / (2.0 * spacingSum / spacings);
  EXPECT_NEAR(hz, 440, 15);
  EXPECT_NEAR(peak, 4000, 300);
}

TEST(AudioEndToEnd, ATrueSpeechChannelIsHeard) {
  const std::string path = SoundFile("audio_ts");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  plat::sound::SetPlaybackBackend(plat::sound::PlaybackBackend::Sdl);

  // A second of frames; their sound is what FFmpeg's decoder makes of them.
  std::vector<uint8_t> frames(32 * 33);
  srand(11);
  for (auto& b : frames) b = uint8_t(rand());
  std::vector<int16_t> reference;
  vorn::decode::TrueSpeechDecoder decoder;
  ASSERT_TRUE(decoder.Decode(frames.data(), frames.size(), reference));
  ASSERT_EQ(reference.size(), 33u * 240);
  double refEnergy = 0;
  for (int16_t s : reference) refEnergy += double(s) * s;

  devsim::SimConfig config;
  config.users.push_back(devsim::MakeUser("admin", kPassword));
  config.audioCodec = 1;
  config.trueSpeech = frames;
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(config));
  ControlWindow control;
  ASSERT_NE(control.Create(nullptr, RECT{0, 0, 64, 64}, 0), nullptr);
  CConnectionAudio audio(control.m_hWnd);
  Feed feed;
  feed.audio = &audio;
  feed.key = 7;
  ASSERT_TRUE(CreateVornLiveNetCtl(&feed.net, "127.0.0.1", sim.Port(), "admin", kPassword, UNIT_COMPANY_DEFAULT, 0));
  feed.net->RegisterMessageCallback(2, &Feed::Callback, &feed);
  feed.net->SetUserDefinedValue(uint32_t(feed.key));
  ASSERT_EQ(feed.net->Login("admin", kPassword, 1), 0);
  ASSERT_TRUE(control.PumpUntil([&] { return feed.contentInfo.load(); }, 5000));
  AudioDescription d;
  d.codec = 1;  // as the content table's audio entry says
  ASSERT_TRUE(audio.Start(feed.key, AudioSource{"127.0.0.1", sim.Port(), 1}, d, MaxQueuedFor(400), 128));
  ASSERT_EQ(feed.net->Play(CONTENT_AUDIO, 1, 0), 0);
  auto playing = [&] {
    for (auto& n : control.notices)
      if (n.first == 7 && n.second == 1) return true;
    return false;
  };
  ASSERT_TRUE(control.PumpUntil(playing, 5000)) << feed.frames << " frames";
  control.PumpUntil([] { return false; }, 2500);
  audio.Stop(7);
  feed.net->Disconnect();
  DestroyVornLiveNetCtl(&feed.net);
  sim.Stop();

  // The loop's sound at full volume: the energy of its stretches that hold
  // sound, a second of them at least.
  const std::vector<int16_t> played = TakeSamples(path);
  double energy = 0;
  size_t sound = 0;
  for (size_t at = 0; at + 240 <= played.size(); at += 240) {
    double e = 0;
    for (size_t i = at; i < at + 240; ++i) e += double(played[i]) * played[i];
    if (e == 0) continue;
    energy += e;
    sound += 240;
  }
  ASSERT_GE(sound, reference.size());
  const double db = 10 * std::log10((energy / double(sound)) / (refEnergy / double(reference.size())));
  EXPECT_NEAR(db, 0.0, 1.5);
}
