// Talk-back end to end: the control by name through IDispatch, capture fed
// from a prepared file through SDL's file driver, the simulator on 127.0.0.1
// recording what reaches each talk channel, and FFmpeg decoding it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "audio/mic_ctrl.h"
#include "decode/audio_codecs.h"
#include "decode/optional_libraries.h"
#include "platform/sound/capture.h"
#include "platform/sound/direct_sound.h"
#include "platform/ui/message_loop.h"
#include "tests/audio/sound_file.h"
#include "tests/integration/host_fixture.h"

namespace {

using integration_test::HostTest;
using plat::com::Variant;
using Samples = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

// An unset or empty variable falls back to /tmp. The process id keeps test programs running side
// by side apart, while the same name gives the same path within one process; TearDown relies on
// that to find played.raw again.
std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("VORN_TEST_TMP");
  const std::string base = dir != nullptr && *dir ? dir : "/tmp";
  std::system(("mkdir -p '" + base + "'").c_str());
  return base + "/talk_" + std::to_string(getpid()) + "_" + name;
}

// True only when the command exits with status 0. Its error output is dropped, so a missing ffmpeg
// shows up just as a failed check.
bool Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()) == 0; }

// A file that cannot be opened reads as empty, which the size checks in the tests then catch.
Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), {}};
}

// Joins byte pairs low byte first, so 0x34 0x12 becomes 0x1234 and 0xFF 0xFF becomes -1. An odd
// last byte is dropped.
Samples AsSamples(const Bytes& b) {
  Samples s(b.size() / 2);
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(b[2 * i] | b[2 * i + 1] << 8);
  return s;
}

void WriteAll(const std::string& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A voice-band signal with a moving pitch, made by FFmpeg.
constexpr const char* kSignal = "aevalsrc=0.25*sin(2*PI*(300+150*t)*t)+0.15*sin(2*PI*1200*t):s=8000:d=";

// FFmpeg decodes `input` (its demuxer options first) to 16-bit mono at 8,000.
Samples FfmpegDecode(const std::string& options, const Bytes& input, const std::string& name) {
  const std::string in = TempPath(name + ".in"), out = TempPath(name + ".s16");
  WriteAll(in, input);
  // FFmpeg applies options to the file that follows them, so the demuxer options must stand before
  // -i. If the command fails the result is empty, and the callers' size checks fail instead of a
  // comparison running on nothing.
  const bool ok = Shell("ffmpeg -v error -y " + options + " -i '" + in + "' -f s16le -ac 1 -ar 8000 '" + out + "'");
  Samples s = ok ? AsSamples(ReadAll(out)) : Samples{};
  std::remove(in.c_str());
  std::remove(out.c_str());
  return s;
}

// Signal-to-noise ratio in decibels over the first n samples, or fewer if either side is shorter.
// If every sample is 1000 and comes back as 900, the power ratio is 100 and the result 20 dB. The
// noise is held at 1 or more, so identical inputs do not divide by zero.
double SnrDb(const Samples& want, const Samples& got, size_t n) {
  double signal = 0, noise = 0;
  for (size_t i = 0; i < n && i < want.size() && i < got.size(); ++i) {
    signal += double(want[i]) * want[i];
    noise += (double(want[i]) - got[i]) * (double(want[i]) - got[i]);
  }
  return 10 * std::log10(signal / std::max(noise, 1.0));
}

// Puts mu-law codes in order of the level they stand for, so that a difference of 1 means
// neighbouring quantizer steps. The codes are stored inverted with the sign in the top bit: 0x80,
// the highest positive level, gives 0; the two zeros 0xFF and 0x7F give 127 and 128; 0x00, the
// lowest negative level, gives 255. Steps widen with level, so one tolerance in ranks suits quiet
// and loud samples alike.
int MuLawRank(uint8_t code) {
  const int u = ~code & 0xFF;
  return (u & 0x80) ? 128 + (u & 0x7F) : 127 - (u & 0x7F);
}

// Fixture for sound going from the control to the device. PrepareCapture writes the file that
// SDL's disk driver plays back as the microphone, the control encodes and sends it, and the
// simulator keeps the bytes and the Play and Stop events of each talk channel. The file must exist
// before PlayMic opens the capture.
class TalkBackTest : public HostTest {
 protected:
  void SetUp() override {
    // The base comes first because the code below already uses ctrl_.
    HostTest::SetUp();
    plat::sound::SetPlaybackBackend(plat::sound::PlaybackBackend::Manual);
    plat::sound::SetCaptureBackend(plat::sound::CaptureBackend::Sdl);
    captureFile_ = TempPath("capture.s16");
    // SDL reads these variables when it opens its audio driver and devices, so they must be in
    // place before a test starts to talk. The disk driver takes its recording from the IN file and
    // writes playback to the other one.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", captureFile_.c_str(), 1);
    setenv("SDL_DISKAUDIOFILE", TempPath("played.raw").c_str(), 1);
    ASSERT_NE(host_.Create(nullptr, RECT{0, 0, 320, 240}, 0), nullptr);
    auto window = std::make_unique<CControlWindow>(&ctrl_->MessageMap());
    ASSERT_NE(window->CreateIn(host_.m_hWnd, RECT{0, 0, 320, 240}), nullptr);
    ctrl_->AttachWindow(std::move(window));
  }
  void TearDown() override {
    HostTest::TearDown();
    std::remove(captureFile_.c_str());
    std::remove(TempPath("played.raw").c_str());
  }
  // The host's loop with the control in a window: messages and the drain.
  bool Pump(const std::function<bool()>& done, int ms = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested after each round of messages and before the deadline, so it is
    // evaluated at least once even with a short limit. A condition that stays false turns the loop
    // into a timed run, which tests use to let unwanted events show themselves.
    for (;;) {
      plat::PumpUntilIdle();
      ctrl_->DrainDeferredQueue();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Connects `key` and waits for the device's content table.
  void Open(devsim::DeviceSimulator& sim, int key) {
    ASSERT_EQ(ConnectEx2(key, sim.Port()), S_OK);
    ASSERT_TRUE(Pump([&] {
      // Logged in is not enough: the stream entries are filled separately, so the wait covers
      // both. The record may not be there yet, hence the null check.
      CConnectionRecord* r = ctrl_->Connections().FindByKey(key);
      return r && r->state.load() == kStateLoggedIn && !r->streamEntries.empty();
    }));
  }
  // Writes `seconds` of the signal as the capture input; its samples.
  Samples PrepareCapture(double seconds) {
    char d[32];
    // kSignal ends in "d=", so the number completes the filter text: 3 gives "d=3" and 0.5 gives
    // "d=0.5".
    std::snprintf(d, sizeof d, "%g", seconds);
    // EXPECT, not ASSERT, because a fatal assertion needs a function that returns void.
    EXPECT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i '" + std::string(kSignal) + d + "' -f s16le -ac 1 '" +
                      captureFile_ + "'"));
    return AsSamples(ReadAll(captureFile_));
  }
  // The codec set here is the one the device asks for on its microphone channels, and so picks the
  // encoder the control has to use.
  static devsim::SimConfig Config(uint8_t micCodec, int channels = 2) {
    devsim::SimConfig c = SimConfigWithAdmin();
    c.channels = channels;
    c.micCodec = micCodec;
    return c;
  }
  static int Kinds(const std::vector<devsim::TalkEvent>& events, devsim::TalkEvent::Kind kind) {
    int n = 0;
    for (auto& e : events) n += e.kind == kind;
    return n;
  }

  plat::Window host_;
  std::string captureFile_;
};

// The captured signal as the simulator received it, decoded by FFmpeg.
struct LiveCase {
  uint8_t codec;
  const char* name;
};

class LiveTalkBack : public TalkBackTest, public ::testing::WithParamInterface<LiveCase> {};

// One live talk from PlayMic to StopMic for each codec. The received bytes are decoded again and
// compared with the input at the line's gain, either in mu-law ranks or by signal-to-noise ratio,
// depending on how lossy the codec is.
TEST_P(LiveTalkBack, WhatTheUserSaysReachesTheDeviceAndStopsWithStopMic) {
  const LiveCase c = GetParam();
  // The voice engine's stand-in library, found as the control finds it.
  setenv("VORN_MODULE_FOLDER", VORN_CODECS_DIR, 1);
  const Samples input = PrepareCapture(3);
  // Three seconds at 8,000 samples. A failed ffmpeg run gives 0 and ends the test here.
  ASSERT_EQ(input.size(), 24000u);
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(c.codec)));
  Open(sim, 1);
  ASSERT_EQ(Call(u"PlayMic", {Variant(int32_t(1)), Variant(int32_t(1))}), S_OK);
  ASSERT_NE(ctrl_->LiveMic(), nullptr);
  // The whole input and some of the silence the file driver gives after it.
  const size_t perBlock = c.codec == vorn::audio::kCodecMuLaw         ? 960
                          : c.codec == vorn::audio::kCodecG723        ? 360
                          : c.codec == vorn::audio::kCodecVoiceEngine ? 3 * 324
                                                                      : 484;
  // perBlock is what 960 samples take once encoded: one byte each for mu-law, 3 bits each for 360
  // bytes, three voice frames of 320 samples in 324 bytes, or one IMA block of 484. The input is
  // 25 such blocks and three more are awaited, so mu-law needs 28 * 960 = 26,880 bytes, about 3.4
  // seconds of sound.
  ASSERT_TRUE(Pump([&] { return sim.TalkBytes(1).size() >= (input.size() / 960 + 3) * perBlock; }, 15000));
  // Another number does not stop it.
  EXPECT_EQ(Call(u"StopMic", {Variant(int32_t(1)), Variant(int32_t(2))}), S_FALSE);
  EXPECT_EQ(Call(u"StopMic", {Variant(int32_t(1)), Variant(int32_t(1))}), S_OK);
  EXPECT_EQ(ctrl_->LiveMic(), nullptr);
  // StopMic returns before the simulator has necessarily recorded the Stop, so that event is
  // waited for.
  ASSERT_TRUE(Pump([&] {
    auto e = sim.TalkAudio(1);
    return !e.empty() && e.back().kind == devsim::TalkEvent::Stop;
  }));
  const std::vector<devsim::TalkEvent> events = sim.TalkAudio(1);
  EXPECT_EQ(events.front().kind, devsim::TalkEvent::Play);
  EXPECT_EQ(Kinds(events, devsim::TalkEvent::Play), 1);
  EXPECT_EQ(Kinds(events, devsim::TalkEvent::Stop), 1);
  const size_t sent = sim.TalkBytes(1).size();
  // A block lasts 120 ms, so a capture still running would add several in this time. The pump
  // afterwards also brings out data still queued in the control.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Pump([] { return false; }, 100);
  EXPECT_EQ(sim.TalkBytes(1).size(), sent) << "audio after StopMic";

  // What was captured, at the microphone line's default gain (52,000).
  Samples want(input.size());
  // The gain is a fraction of 65,535, so 52,000 is about 0.79 and a sample of 10,000 becomes
  // 7,934, cut towards zero.
  for (size_t i = 0; i < input.size(); ++i) want[i] = int16_t(int64_t(input[i]) * 52000 / 65535);
  const Bytes talk = sim.TalkBytes(1);
  Samples got;
  switch (c.codec) {
    case vorn::audio::kCodecMuLaw: {
      got = FfmpegDecode("-f mulaw -ar 8000 -ac 1", talk, "mulaw");
      ASSERT_GE(got.size(), want.size());
      // Both sides go through the same encoder before their ranks are compared. One rank is
      // allowed, since a small rounding difference can push a value over a step's edge.
      for (size_t i = 0; i < want.size(); ++i)
        ASSERT_LE(std::abs(MuLawRank(vorn::audio::MuLawEncode(want[i])) - MuLawRank(vorn::audio::MuLawEncode(got[i]))),
                  1)
            << "sample " << i;
      break;
    }
    case vorn::audio::kCodecVoiceEngine: {
      // Frames of 2n + 4 bytes, decoded by the engine itself.
      const vorn::decode::VoiceTable voice = vorn::decode::Voice();
      // Without the library there is no decode function to call, so the test ends here rather than
      // in the loop.
      ASSERT_TRUE(voice.decodeFrame);
      // One state, zeroed at the start, is handed to every decode call, so the frames have to be
      // decoded in the order they arrived.
      HiVoiceState state{};
      for (size_t at = 0; at + 4 <= talk.size();) {
        // Byte 2 counts the 16-bit words after the 4-byte head: 160 gives 324 bytes. The loop
        // condition makes sure the head is there, and the check below that the rest is.
        const size_t length = 4 + 2 * size_t(talk[at + 2]);
        ASSERT_LE(at + length, talk.size());
        int16_t frame[512];
        const int n = voice.decodeFrame(&state, talk.data() + at, uint32_t(length), frame, 512);
        ASSERT_EQ(n, 320);
        got.insert(got.end(), frame, frame + n);
        at += length;
      }
      ASSERT_GE(got.size(), want.size());
      for (size_t i = 0; i < want.size(); ++i)
        ASSERT_LE(std::abs(MuLawRank(vorn::audio::MuLawEncode(want[i])) - MuLawRank(vorn::audio::MuLawEncode(got[i]))),
                  2)
            << "sample " << i;
      break;
    }
    case vorn::audio::kCodecG723:
      // Despite the constant's name the data is decoded as G.726 with 3 bits a sample, packed from
      // the low bits up. Such coding does not return exact samples, so the signal-to-noise ratio
      // is checked instead.
      got = FfmpegDecode("-f g726le -code_size 3 -sample_rate 8000", talk, "g726");
      ASSERT_GE(got.size(), want.size());
      EXPECT_GT(SnrDb(want, got, want.size()), 10.0);
      break;
    default: {
      // Each block as the IMA ADPCM wave files FFmpeg reads: 961 samples in
      // 484 bytes, of which the coder filled 960. The devices' blocks carry
      // their first sample high byte first; wave files low byte first.
      ASSERT_EQ(talk.size() % 484, 0u);
      uint8_t header[60];
      vorn::audio::BuildImaWaveHeader(961, uint32_t(talk.size()), header);
      Bytes file(header, header + 60);
      file.insert(file.end(), talk.begin(), talk.end());
      // Starts right behind the 60-byte header and steps a block at a time; only the first sample
      // of each block changes byte order.
      for (size_t at = 60; at + 484 <= file.size(); at += 484) std::swap(file[at], file[at + 1]);
      const Samples all = FfmpegDecode("", file, "ima");
      // Drops sample 960 of each decoded block, the one the coder did not fill. Left in, it would
      // shift everything after it by one more sample per block and spoil the comparison.
      for (size_t i = 0; i < all.size(); ++i)
        if (i % 961 != 960) got.push_back(all[i]);
      ASSERT_GE(got.size(), want.size());
      EXPECT_GT(SnrDb(want, got, want.size()), 15.0);
    }
  }
  // Nothing lost or repeated: after the input, only the driver's silence.
  int64_t tail = 0;
  // Skips one block after the input so that the decoder can settle, then takes the loudest
  // remaining sample. The three extra blocks awaited above leave about 1,920 samples to look at.
  for (size_t i = want.size() + 960; i < got.size(); ++i) tail = std::max<int64_t>(tail, std::abs(got[i]));
  EXPECT_LT(tail, 200);
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Codecs, LiveTalkBack,
                         ::testing::Values(LiveCase{vorn::audio::kCodecMuLaw, "MuLaw"},
                                           LiveCase{vorn::audio::kCodecG723, "G726"},
                                           LiveCase{vorn::audio::kCodecImaAdpcm, "ImaAdpcm"},
                                           LiveCase{vorn::audio::kCodecVoiceEngine, "VoiceEngine"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TalkBackTest, RefusalsChangeNothing) {
  PrepareCapture(1);
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(vorn::audio::kCodecMuLaw)));
  Open(sim, 1);
  // Out of range and unknown keys: 1, no event.
  EXPECT_EQ(Call(u"PlayMic", {Variant(int32_t(1)), Variant(int32_t(65))}), S_FALSE);
  EXPECT_EQ(Call(u"PlayMic", {Variant(int32_t(7)), Variant(int32_t(1))}), S_FALSE);
  EXPECT_EQ(Call(u"StopMic", {Variant(int32_t(1)), Variant(int32_t(1))}), S_FALSE);
  // Events reach the host through the pumped queue, so a count of zero means something only after
  // a timed run.
  Pump([] { return false; }, 50);
  EXPECT_EQ(Count("ErrorReceived2(1,0x10001,0)"), 0);
  // No microphone 0 nor 5 on a two-channel device: one error each.
  EXPECT_EQ(Call(u"PlayMic", {Variant(int32_t(1)), Variant(int32_t(0))}), S_FALSE);
  EXPECT_EQ(Call(u"PlayMic", {Variant(int32_t(1)), Variant(int32_t(5))}), S_FALSE);
  Pump([] { return false; }, 50);
  // Count covers the whole test; it was 0 above, so each of the two calls added one.
  EXPECT_EQ(Count("ErrorReceived2(1,0x10001,0)"), 2);
  EXPECT_EQ(ctrl_->LiveMic(), nullptr);
  EXPECT_TRUE(sim.TalkAudio(1).empty());
}

// The device asks for a codec that the control cannot encode. Live talk and a wave file must each
// be refused with one error event, and nothing may reach the talk channel.
TEST_F(TalkBackTest, ATrueSpeechMicrophoneIsRefusedForWantOfAnEncoder) {
  PrepareCapture(1);
  const std::string wave = TempPath("ts.wav");
  ASSERT_TRUE(
      Shell("ffmpeg -v error -y -f lavfi -i '" + std::string(kSignal) + "0.3' -ac 1 -c:a pcm_s16le '" + wave + "'"));
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(vorn::audio::kCodecTrueSpeech)));
  Open(sim, 1);
  // Widens the path byte by byte, which is right only while it is plain ASCII.
  const std::u16string path(wave.begin(), wave.end());
  EXPECT_EQ(Call(u"PlayMic", {Variant(int32_t(1)), Variant(int32_t(1))}), S_FALSE);
  EXPECT_EQ(Call(u"PlayMicWave", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(path)}), S_FALSE);
  Pump([] { return false; }, 50);
  EXPECT_EQ(Count("ErrorReceived2(1,0x10001,0)"), 2);
  EXPECT_EQ(ctrl_->LiveMic(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(sim.TalkAudio(1).empty());
  std::remove(wave.c_str());
}

TEST_F(TalkBackTest, VolumeChangesWhileTalkingReachTheDevice) {
  PrepareCapture(4);
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(vorn::audio::kCodecMuLaw)));
  Open(sim, 1);
  // Set before PlayMic so that the sound is at full gain from the first byte.
  ASSERT_EQ(ctrl_->put_MicVolume(65535), S_OK);
  ASSERT_EQ(Call(u"PlayMic", {Variant(int32_t(1)), Variant(int32_t(1))}), S_OK);
  // Mu-law is one byte a sample, so 8,000 bytes are one second of talk.
  ASSERT_TRUE(Pump([&] { return sim.TalkBytes(1).size() >= 8000; }, 8000));
  ASSERT_EQ(ctrl_->put_MicVolume(32768), S_OK);  // -6 dB
  LONG v = 0;
  EXPECT_EQ(ctrl_->get_MicVolume(&v), S_OK);
  EXPECT_EQ(v, 32768);
  ASSERT_TRUE(Pump([&] { return sim.TalkBytes(1).size() >= 30000; }, 8000));
  EXPECT_EQ(ctrl_->StopMic(1, 1), S_OK);
  const Bytes talk = sim.TalkBytes(1);
  // Level of the samples from `from` up to but not including `to`. Byte positions serve as sample
  // positions because the data is mu-law.
  auto rms = [&](size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += std::pow(double(vorn::audio::MuLawDecode(talk[i])), 2);
    return std::sqrt(sum / double(to - from));
  };
  // The first second at full line volume, the last at half (the signal's
  // level is steady).
  const double db = 20 * std::log10(rms(24000, 30000) / rms(0, 6000));
  EXPECT_NEAR(db, -6.02, 1.0);
}

TEST_F(TalkBackTest, DisconnectingStopsTalkBackAndWavePlayers) {
  // Ten seconds of capture and five of wave, so both are still running when they are cut off and a
  // Stop cannot come from sound that simply ran out.
  PrepareCapture(10);
  const std::string wave = TempPath("long.wav");
  ASSERT_TRUE(Shell("ffmpeg -v error -y -f lavfi -i '" + std::string(kSignal) + "5' -c:a pcm_s16le '" + wave + "'"));
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(vorn::audio::kCodecMuLaw, 3)));
  Open(sim, 1);
  ASSERT_EQ(Call(u"PlayMic", {Variant(int32_t(1)), Variant(int32_t(1))}), S_OK);
  ASSERT_TRUE(Pump([&] { return !sim.TalkBytes(1).empty(); }));
  std::u16string path(wave.begin(), wave.end());
  // A wave on microphone 3, whose talk channel is 2, ends the live talk.
  ASSERT_EQ(Call(u"PlayMicWave", {Variant(int32_t(1)), Variant(int32_t(3)), Variant(path)}), S_OK);
  EXPECT_EQ(ctrl_->LiveMic(), nullptr);
  // Microphone and talk channel numbers differ: 3 goes to channel 2 here, and in the repeat test
  // below 2 goes to channel 1.
  EXPECT_EQ(ctrl_->WaveTalkChannel(1, 3), 2);
  ASSERT_TRUE(Pump([&] { return !sim.TalkBytes(2).empty(); }));
  EXPECT_EQ(Call(u"DisconnectEx", {Variant(int32_t(1))}), S_OK);
  EXPECT_EQ(ctrl_->WavePlayer(1, 3), nullptr);
  // The player is gone when DisconnectEx returns, but its Stop may reach the simulator later.
  ASSERT_TRUE(Pump([&] {
    auto e = sim.TalkAudio(2);
    return !e.empty() && e.back().kind == devsim::TalkEvent::Stop;
  }));
  auto live = sim.TalkAudio(1);
  EXPECT_EQ(live.back().kind, devsim::TalkEvent::Stop);
  const size_t sent = sim.TalkBytes(2).size();
  // Wave blocks of 2,048 samples last 256 ms, so a player still alive would send at least two more
  // in this time.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  Pump([] { return false; }, 100);
  EXPECT_EQ(sim.TalkBytes(2).size(), sent);
  std::remove(wave.c_str());
}

// Wave announcements: one table of files FFmpeg writes.
struct WaveCase {
  const char* name;
  const char* options;  // FFmpeg output options
  double minSnr;        // against FFmpeg's own conversion to 8,000 mono; 0: within one mu-law code
};

class WaveTalkBack : public TalkBackTest, public ::testing::WithParamInterface<WaveCase> {};

// Plays one file to a mu-law device and compares what arrives with FFmpeg's own conversion of that
// file to 8,000 mono, which covers the reading of the file, the mixing down and the resampling
// together.
TEST_P(WaveTalkBack, PlaysToTheDeviceAsTheSameSound) {
  const WaveCase c = GetParam();
  const std::string wave = TempPath(std::string(c.name) + ".wav");
  ASSERT_TRUE(
      Shell("ffmpeg -v error -y -f lavfi -i '" + std::string(kSignal) + "1.2' " + c.options + " '" + wave + "'"));
  const Samples reference = FfmpegDecode("", ReadAll(wave), std::string(c.name) + "_ref");
  // 1.2 seconds make about 9,600 samples. The check also catches a failed conversion, whose empty
  // result would wrap the unsigned `- 64` below.
  ASSERT_GT(reference.size(), 9000u);
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(vorn::audio::kCodecMuLaw)));
  Open(sim, 1);
  const std::u16string path(wave.begin(), wave.end());
  ASSERT_EQ(Call(u"PlayMicWaveEx",
                 {Variant(int32_t(1)), Variant(int32_t(1)), Variant(path), Variant(int32_t(1)), Variant(int32_t(0))}),
            S_OK);
  // The same file again keeps the playback.
  EXPECT_EQ(Call(u"PlayMicWave", {Variant(int32_t(1)), Variant(int32_t(1)), Variant(path)}), S_OK);
  // Exactly one completion. A restart by the second call would also show as a second Play event,
  // which is counted further down.
  ASSERT_TRUE(Pump([&] { return Count("PlayMicWaveCompleted(1)") == 1; }, 8000));
  const Bytes talk = sim.TalkBytes(1);
  const Samples got = FfmpegDecode("-f mulaw -ar 8000 -ac 1", talk, std::string(c.name) + "_got");
  // One pass, padded to whole 2,048-sample blocks with silence.
  const size_t blocks = (reference.size() + 2047) / 2048;
  EXPECT_NEAR(double(got.size()), double(blocks * 2048), 2048.0);
  // Leaves out the last 64 samples, where two separate conversions need not end alike.
  const size_t n = std::min(reference.size(), got.size()) - 64;
  // Files already at 8,000 mono are not resampled and must match within one mu-law rank. The
  // others pass through two different resamplers, so only their signal-to-noise ratio is compared.
  if (c.minSnr == 0) {
    for (size_t i = 0; i < n; ++i)
      ASSERT_LE(std::abs(MuLawRank(vorn::audio::MuLawEncode(reference[i])) -
                         MuLawRank(vorn::audio::MuLawEncode(got[i]))),
                1)
          << "sample " << i;
  } else {
    EXPECT_GT(SnrDb(reference, got, n), c.minSnr);
  }
  auto events = sim.TalkAudio(1);
  EXPECT_EQ(Kinds(events, devsim::TalkEvent::Play), 1);
  // The finished player stays until stopped; stopping it stops its channel.
  EXPECT_EQ(Call(u"StopMicWave", {Variant(int32_t(1)), Variant(int32_t(1))}), S_OK);
  ASSERT_TRUE(Pump([&] { return Kinds(sim.TalkAudio(1), devsim::TalkEvent::Stop) == 1; }));
  std::remove(wave.c_str());
}

INSTANTIATE_TEST_SUITE_P(Files, WaveTalkBack,
                         ::testing::Values(WaveCase{"S16Mono8k", "-ac 1 -c:a pcm_s16le", 0},
                                           WaveCase{"U8", "-ac 1 -c:a pcm_u8", 0},
                                           WaveCase{"Stereo16k", "-ac 2 -ar 16000 -c:a pcm_s16le", 25},
                                           WaveCase{"Mono44k", "-ac 1 -ar 44100 -c:a pcm_s16le", 25}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each bad file must be refused with exactly one error event. Wrong numbers and unknown keys must
// be refused without one, and at the end neither talk channel may have seen an event.
TEST_F(TalkBackTest, FilesThatCannotBeSentAreRefusedAndNothingIsSent) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(vorn::audio::kCodecMuLaw)));
  Open(sim, 1);
  const std::string good = TempPath("good.wav");
  ASSERT_TRUE(
      Shell("ffmpeg -v error -y -f lavfi -i '" + std::string(kSignal) + "0.5' -ac 1 -c:a pcm_s16le '" + good + "'"));
  const Bytes wave = ReadAll(good);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // Both are well-formed wave files; it is the sample format that is refused.
  for (const char* codec : {"pcm_s24le", "adpcm_ima_wav"}) {
    const std::string path = TempPath(std::string(codec) + ".wav");
    ASSERT_TRUE(Shell("ffmpeg -v error -y -i '" + good + "' -c:a " + codec + " '" + path + "'"));
    cases.push_back({codec, ReadAll(path)});
    std::remove(path.c_str());
  }
  // The RIFF head takes 12 bytes and the chunk head 8, so 24 bytes leave only the first 4 of the
  // format's fields.
  cases.push_back({"cut inside fmt", Bytes(wave.begin(), wave.begin() + 24)});
  Bytes longData = wave;
  // Walks the chunks from behind the RIFF head, 8 bytes of chunk head plus the size each time.
  // Only the low two size bytes are read, which is enough for the small chunks that come before
  // the data.
  for (size_t at = 12; at + 8 < longData.size(); at += 8 + (longData[at + 4] | longData[at + 5] << 8)) {
    if (std::memcmp(&longData[at], "data", 4) == 0) {
      // Byte 6 is the third byte of the size, worth 65,536 a unit. Half a second is 8,000 bytes,
      // so the chunk now claims 1,056,576.
      longData[at + 6] = 0x10;  // a size a megabyte past the file
      break;
    }
  }
  cases.push_back({"data beyond the file", longData});
  cases.push_back({"not RIFF", Bytes(2000, 0x41)});
  int errors = 0;
  for (const Case& c : cases) {
    const std::string path = TempPath("bad.wav");
    WriteAll(path, c.bytes);
    const std::u16string p(path.begin(), path.end());
    EXPECT_EQ(Call(u"PlayMicWave", {Variant(int32_t(1)), Variant(int32_t(2)), Variant(p)}), S_FALSE) << c.name;
    Pump([] { return false; }, 20);
    // The expected count grows by one per file, so both a missing and a doubled event fail at the
    // file that caused it.
    EXPECT_EQ(Count("ErrorReceived2(1,0x10001,0)"), ++errors) << c.name;
    std::remove(path.c_str());
  }
  // Microphone numbers 0 and 65 and unknown keys: refused, no event.
  const std::u16string p(good.begin(), good.end());
  for (int mic : {0, 65})
    EXPECT_EQ(Call(u"PlayMicWave", {Variant(int32_t(1)), Variant(int32_t(mic)), Variant(p)}), S_FALSE);
  EXPECT_EQ(Call(u"PlayMicWave", {Variant(int32_t(9)), Variant(int32_t(1)), Variant(p)}), S_FALSE);
  // A negative key reports without one.
  Pump([] { return false; }, 50);
  EXPECT_EQ(Count("ErrorReceived2(1,0x10001,0)"), errors);
  // Stopping an empty player: S_OK and no Stop.
  EXPECT_EQ(Call(u"StopMicWave", {Variant(int32_t(1)), Variant(int32_t(4))}), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (int ch = 1; ch <= 2; ++ch) EXPECT_TRUE(sim.TalkAudio(ch).empty()) << ch;
  std::remove(good.c_str());
}

// The key -1 connects like any other, but errors for it come as ErrorReceived, which carries no
// key. One wave file and one live call are refused, to cover both ways of talking.
TEST_F(TalkBackTest, AConnectionWithANegativeKeyIsToldWithoutTheKey) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(vorn::audio::kCodecMuLaw)));
  Open(sim, -1);
  const std::string path = TempPath("notriff.wav");
  WriteAll(path, Bytes(100, 0x41));
  const std::u16string p(path.begin(), path.end());
  EXPECT_EQ(Call(u"PlayMicWave", {Variant(int32_t(-1)), Variant(int32_t(1)), Variant(p)}), S_FALSE);
  // Microphone 9 does not exist on the two-channel device.
  EXPECT_EQ(Call(u"PlayMic", {Variant(int32_t(-1)), Variant(int32_t(9))}), S_FALSE);
  Pump([] { return false; }, 50);
  EXPECT_EQ(Count("ErrorReceived(0x10001,0)"), 2);
  std::remove(path.c_str());
}

TEST_F(TalkBackTest, RepeatTwoSendsExactlyTwoPassesThenOneCompletion) {
  const std::string wave = TempPath("twice.wav");
  ASSERT_TRUE(
      Shell("ffmpeg -v error -y -f lavfi -i '" + std::string(kSignal) + "0.6' -ac 1 -c:a pcm_s16le '" + wave + "'"));
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config(vorn::audio::kCodecMuLaw)));
  Open(sim, 1);
  const std::u16string path(wave.begin(), wave.end());
  ASSERT_EQ(Call(u"PlayMicWaveEx",
                 {Variant(int32_t(1)), Variant(int32_t(2)), Variant(path), Variant(int32_t(2)), Variant(int32_t(0))}),
            S_OK);
  ASSERT_TRUE(Pump([&] { return Count("PlayMicWaveCompleted(1)") == 1; }, 8000));
  // Runs on for more than two blocks' time, so that a third pass or a second completion would be
  // seen.
  Pump([] { return false; }, 600);
  EXPECT_EQ(Count("PlayMicWaveCompleted(1)"), 1);
  // 4,800 samples: three blocks a pass, on microphone 2's talk channel 1.
  EXPECT_EQ(sim.TalkBytes(1).size(), 2u * 3 * 2048);
  std::remove(wave.c_str());
}

}  // namespace
