// The talk-back window and its capture, without a network: captured pieces
// become 1,920-byte blocks, each block is encoded once per target slot, and
// the slots keep their references and coder states apart.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "audio/mic_ctrl.h"
#include "audio/true_recorder.h"
#include "audio/wave_file.h"
#include "decode/optional_libraries.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/sound/capture.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"

using namespace vorn::audio;
namespace snd = plat::sound;

namespace {

// The control's side: keeps what the talk-back window posts.
class Owner : public plat::Window {
 public:
  // Each entry is a copy made while the message is handled, so it stays readable after the
  // recorder's block has been released.
  std::vector<std::vector<uint8_t>> captured;  // blocks of a recorder aimed here
  // slots and encoded grow together, one entry per posted block, so slots[i] describes the bytes
  // in encoded[i].
  std::vector<MicSlot> slots;
  std::vector<std::vector<uint8_t>> encoded;
  int stopped = 0, waveDone = 0;
  // Both block messages carry a pointer to a block that the receiver has to give back: the bytes
  // are copied out first, then the matching ReleaseBlock is called. The two counted notices carry
  // no block and go on to DefWindowProc.
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == CTrueRecorder::kBlockMessage && w == CTrueRecorder::kBlockBytes) {
      auto* b = reinterpret_cast<CTrueRecorder::CapturedBlock*>(l);
      captured.emplace_back(b->bytes, b->bytes + w);
      CTrueRecorder::ReleaseBlock(l);
      return 0;
    }
    if (m == CMicCtrl::kBlockMessage) {
      auto* b = reinterpret_cast<MicBlock*>(l);
      // wParam points at the slot inside the block itself, so it must not be used once the block
      // is released.
      EXPECT_EQ(reinterpret_cast<MicSlot*>(w), &b->slot);
      slots.push_back(b->slot);
      encoded.emplace_back(b->bytes, b->bytes + b->slot.length);
      CMicCtrl::ReleaseBlock(l);
      return 0;
    }
    if (m == CMicCtrl::kStoppedMessage) ++stopped;
    if (m == CMicCtrl::kWaveDoneMessage) ++waveDone;
    return DefWindowProc(m, w, l);
  }
};

// Fields not set here keep MicSlot's defaults. Tests that care about the key, channel or source
// fill them in afterwards.
MicSlot Slot(uint32_t codec, uint32_t bits = 16, uint32_t rate = 8000) {
  MicSlot s;
  s.codec = codec;
  s.sampleFormat = bits;
  s.sampleRate = rate;
  return s;
}

// The samples are spaced for 8,000 a second whatever rate a slot names, and the peak of 9,000
// stays well inside 16 bits.
std::vector<int16_t> Tone(size_t n, double hz = 440) {
  std::vector<int16_t> s(n);
  for (size_t i = 0; i < n; ++i) s[i] = int16_t(9000 * std::sin(2 * M_PI * hz * double(i) / 8000));
  return s;
}

// A RIFF file from its chunks (id, body), padded as the format asks.
std::vector<uint8_t> Riff(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks) {
  // The RIFF size field stays zero, so the cases that parse also show that the reader does not
  // depend on it.
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (auto& [id, body] : chunks) {
    b.insert(b.end(), id.begin(), id.end());
    // The length goes low byte first and leaves out the pad byte: a body of 101 bytes is written
    // as 101, 0, 0, 0 and then takes 102 bytes in the file.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(body.size() >> (8 * i)));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
  }
  return b;
}

// size is the length of the chunk body and must be at least 16, because the bits field is written
// at bytes 14 and 15. Anything beyond that stays zero.
std::vector<uint8_t> Fmt(size_t size, uint16_t tag = 1, uint16_t channels = 1, uint32_t rate = 8000,
                         uint16_t bits = 16) {
  std::vector<uint8_t> f(size, 0);
  // Whole bytes per sample frame: 2 for 16-bit mono, 3 for 24-bit mono. The 4-bit ADPCM case comes
  // to 4 / 8 = 0, which makes its average byte rate 0 too.
  const uint16_t align = uint16_t(channels * bits / 8);
  const uint32_t avg = rate * align;
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  put(0, tag, 2);
  put(2, channels, 2);
  put(4, rate, 4);
  put(8, avg, 4);
  put(12, align, 2);
  put(14, bits, 2);
  return f;
}

class MicCtrlTest : public ::testing::Test {
 protected:
  // The backend and the line volume are shared by the whole process, so each test sets them again.
  // Full volume matters to the test that compares captured bytes with its input: a lower gain
  // would change the samples.
  void SetUp() override {
    snd::SetCaptureBackend(snd::CaptureBackend::Manual);
    snd::SetMicrophoneLineVolume(65535);
    ASSERT_NE(owner_.Create(nullptr, RECT{0, 0, 64, 64}, 0), nullptr);
  }
  void TearDown() override { snd::SetCaptureBackend(snd::CaptureBackend::Sdl); }
  Owner owner_;
};

}  // namespace

// A wave file's path in the test's temporary folder, made when missing (a
// case may run before any other has made it).
std::string TempWave(const std::string& name) {
  // An unset and an empty variable both fall back to /tmp. The process id in the name keeps test
  // processes running side by side off each other's files.
  const char* dir = std::getenv("VORN_TEST_TMP");
  const std::string base = dir != nullptr && *dir ? dir : "/tmp";
  std::filesystem::create_directories(base);
  return base + "/" + name + "_" + std::to_string(getpid()) + ".wav";
}

TEST_F(MicCtrlTest, CapturedPiecesOfAnySizeBecomeWholeBlocksInOrder) {
  CTrueRecorder recorder(owner_.m_hWnd, "no capture");
  ASSERT_TRUE(recorder.IsReady());
  recorder.Start();
  std::vector<int16_t> input(8000);
  // The values climb from -4000 to 3999 without repeating, so a lost, doubled or swapped sample
  // shows in the comparison.
  std::iota(input.begin(), input.end(), int16_t(-4000));
  // Odd pieces: 1, 7, 333, ... samples.
  size_t at = 0;
  // These pieces add up to 4,301 samples, and the feed after the loop brings the other 3,699. The
  // sizes fall below, on and above the 960 samples of one block.
  for (size_t piece : {1u, 7u, 333u, 960u, 1u, 2000u, 999u}) {
    ASSERT_EQ(snd::FeedManualCapture(input.data() + at, piece), 1);
    at += piece;
  }
  snd::FeedManualCapture(input.data() + at, input.size() - at);
  // Blocks arrive as posted messages, so the owner has none of them until the queue is pumped.
  plat::PumpUntilIdle();
  // 16,000 bytes: eight whole blocks, the rest waits.
  ASSERT_EQ(owner_.captured.size(), 8u);
  // Eight blocks are 15,360 bytes. The last 640 bytes of input never reached the owner and stay
  // out of the comparison.
  std::vector<uint8_t> joined;
  for (auto& b : owner_.captured) joined.insert(joined.end(), b.begin(), b.end());
  EXPECT_EQ(std::memcmp(joined.data(), input.data(), joined.size()), 0);
  plat::DebugCapture debug;
  recorder.Stop();
  EXPECT_TRUE(debug.Contains("CTrueRecorder::Stop\n"));
  // This is again more than eight blocks' worth, so a recorder still listening after Stop would
  // raise the count.
  snd::FeedManualCapture(input.data(), input.size());
  plat::PumpUntilIdle();
  EXPECT_EQ(owner_.captured.size(), 8u);
}

TEST_F(MicCtrlTest, ACaptureDeviceThatDoesNotOpenWarnsOnceAndLeavesTheRecorderNotReady) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  // The failure has to be armed before StartCapture, which is where the device is opened.
  snd::FailNextManualCapture();
  CMicCtrl mic(owner_.m_hWnd);
  ASSERT_NE(mic.CreateHidden(owner_.m_hWnd), nullptr);
  mic.SetWarningText("The microphone cannot be used.");
  mic.AddSlot(Slot(kCodecMuLaw));
  EXPECT_EQ(mic.StartCapture(), 0);
  EXPECT_FALSE(mic.IsRunning());
  const auto asked = prompter.Requests();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].caption, "Warning");
  EXPECT_EQ(asked[0].text, "The microphone cannot be used.");
}

TEST_F(MicCtrlTest, SlotsShareEqualTargetsAndTheLastRemovalStopsCapture) {
  CMicCtrl mic(owner_.m_hWnd);
  ASSERT_NE(mic.CreateHidden(owner_.m_hWnd), nullptr);
  MicSlot a = Slot(kCodecMuLaw);
  MicSlot b = a;
  b.lKey = 9;  // another target of the same format
  b.channel = 4;
  mic.AddSlot(a);
  mic.AddSlot(b);
  EXPECT_EQ(mic.SlotCount(), 1);
  EXPECT_EQ(mic.References(0), 2);
  // Slot 0 is taken, so the rates 8001, 8002 and so on fill the rest. The loop ends only because
  // each new rate counts as a new target.
  for (uint32_t rate = 1; mic.SlotCount() < CMicCtrl::kMaxSlots; ++rate) mic.AddSlot(Slot(kCodecG723, 16, 8000 + rate));
  mic.AddSlot(Slot(kCodecImaAdpcm, 16, 16000));  // a 17th distinct target
  EXPECT_EQ(mic.SlotCount(), CMicCtrl::kMaxSlots);
  for (int i = 0; i < CMicCtrl::kMaxSlots; ++i) EXPECT_NE(mic.References(i), 0) << i;

  // This takes away the same rates that were added, leaving slot 0 with its two references as the
  // only thing that keeps capture alive.
  for (uint32_t rate = 1; rate < CMicCtrl::kMaxSlots; ++rate) mic.RemoveSlot(Slot(kCodecG723, 16, 8000 + rate));
  ASSERT_EQ(mic.StartCapture(), 1);
  // While capture runs no wave file is started.
  const std::string wave = TempWave("mic");
  {
    // A well-formed file, so the refusal below can only come from the running capture. The same
    // file is accepted once capture has stopped.
    const auto file = Riff({{"fmt ", Fmt(16)}, {"data", std::vector<uint8_t>(800, 1)}});
    FILE* f = std::fopen(wave.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(mic.PlayWave(wave, 1, 0), 0);
  mic.RemoveSlot(a);
  EXPECT_EQ(mic.References(0), 1);
  EXPECT_TRUE(mic.IsRunning());
  mic.RemoveSlot(b);
  EXPECT_FALSE(mic.IsRunning());
  // A block still queued from the capture is not sent; the owner hears once
  // that capture has stopped.
  std::vector<int16_t> block = Tone(960);
  // Two late blocks, one notice: the second call must not report the stop again.
  mic.EncodeAndSend(1920, reinterpret_cast<const uint8_t*>(block.data()));
  mic.EncodeAndSend(1920, reinterpret_cast<const uint8_t*>(block.data()));
  plat::PumpUntilIdle();
  EXPECT_TRUE(owner_.encoded.empty());
  EXPECT_EQ(owner_.stopped, 1);
  // Stopped, the same window sends the file.
  EXPECT_EQ(mic.PlayWave(wave, 1, 0), 1);
  mic.StopCapture();
  std::remove(wave.c_str());
}

TEST_F(MicCtrlTest, EachCodecEncodesABlockToItsSize) {
  // The variable is set only around the library lookup, so tests that run later in this process do
  // not inherit it.
  setenv("VORN_MODULE_FOLDER", VORN_CODECS_DIR, 1);
  vorn::decode::EnsureOptionalLibraries(std::string(VORN_CODECS_DIR) + "/");
  unsetenv("VORN_MODULE_FOLDER");
  ASSERT_TRUE(vorn::decode::Voice().encodeFrame);
  struct Case {
    uint32_t codec;
    size_t bytes;    // PCM in
    size_t encoded;  // bytes out
  };
  // The sizes follow from bytes / 2 samples. For 1,920 bytes, or 960 samples: IMA ADPCM takes 4
  // bits each plus a 4-byte header, 480 + 4 = 484; the 3-bit codec 960 x 3 / 8 = 360; mu-law a
  // byte each, 960; the voice engine three 320-sample frames of 324 bytes.
  const Case cases[] = {
      {kCodecImaAdpcm, 4096, 1028},       {kCodecG723, 4096, 768}, {kCodecMuLaw, 4096, 2048},
      {kCodecImaAdpcm, 1920, 484},        {kCodecG723, 1920, 360}, {kCodecMuLaw, 1920, 960},
      {kCodecVoiceEngine, 1920, 3 * 324},
  };
  for (const Case& c : cases) {
    // The owner outlives each case, so its lists are emptied to make index 0 this case's block.
    // The new CMicCtrl starts with no slots and fresh coder states.
    owner_.encoded.clear();
    owner_.slots.clear();
    CMicCtrl mic(owner_.m_hWnd);
    ASSERT_NE(mic.CreateHidden(owner_.m_hWnd), nullptr);
    mic.AddSlot(Slot(c.codec));
    ASSERT_EQ(mic.StartCapture(), 1);
    const std::vector<int16_t> pcm = Tone(c.bytes / 2);
    mic.EncodeAndSend(c.bytes, reinterpret_cast<const uint8_t*>(pcm.data()));
    plat::PumpUntilIdle();
    ASSERT_EQ(owner_.encoded.size(), 1u) << c.codec << " " << c.bytes;
    EXPECT_EQ(owner_.encoded[0].size(), c.encoded) << c.codec << " " << c.bytes;
    EXPECT_EQ(owner_.slots[0].length, c.encoded);
  }
}

TEST_F(MicCtrlTest, VoiceFramesCarryTheirRemainderAndSlotsKeepTheirOwnCoders) {
  setenv("VORN_MODULE_FOLDER", VORN_CODECS_DIR, 1);
  vorn::decode::EnsureOptionalLibraries(std::string(VORN_CODECS_DIR) + "/");
  unsetenv("VORN_MODULE_FOLDER");
  CMicCtrl mic(owner_.m_hWnd);
  ASSERT_NE(mic.CreateHidden(owner_.m_hWnd), nullptr);
  // Two G.726 targets at different rates and a voice-engine one.
  mic.AddSlot(Slot(kCodecG723, 16, 8000));
  mic.AddSlot(Slot(kCodecG723, 16, 16000));
  mic.AddSlot(Slot(kCodecVoiceEngine));
  ASSERT_EQ(mic.StartCapture(), 1);
  // A block of 2,048 samples is 6.4 voice frames, so a remainder has to cross the block
  // boundaries. Dropping it each time would give 5 x 6 = 30 frames instead of 32.
  const std::vector<int16_t> input = Tone(2048 * 5, 300);
  for (size_t at = 0; at < input.size(); at += 2048)
    mic.EncodeAndSend(4096, reinterpret_cast<const uint8_t*>(input.data() + at));
  plat::PumpUntilIdle();
  std::vector<uint8_t> slow, fast, voice;
  for (size_t i = 0; i < owner_.slots.size(); ++i) {
    // The codec is tested before the rate because the voice slot is also at 8,000 and would
    // otherwise land in slow.
    auto& into = owner_.slots[i].codec == kCodecVoiceEngine ? voice : owner_.slots[i].sampleRate == 8000 ? slow : fast;
    into.insert(into.end(), owner_.encoded[i].begin(), owner_.encoded[i].end());
  }
  // 10,240 samples: 32 whole voice frames, nothing lost across blocks.
  EXPECT_EQ(voice.size(), 32u * 324);
  // Each G.726 stream decodes on its own coder as if it had been alone.
  auto decodes = [&input](const std::vector<uint8_t>& coded, size_t k) {
    CG723Coder alone;
    // Three bits a code: 3,840 coded bytes give 10,240 samples.
    std::vector<int16_t> out(coded.size() * 8 / 3);
    alone.Decode(coded.data(), coded.size(), out.data(), out.size());
    double err = 0, sig = 0;
    for (size_t i = 0; i < out.size() / k; ++i) {
      sig += double(input[i]) * input[i];
      err += std::pow(double(input[i]) - out[i * k], 2);
    }
    return 10 * std::log10(sig / err);
  };
  // 10 dB means the error holds less than a tenth of the signal's energy. Coder state mixed
  // between the two slots would leave the fresh decoder out of step with the stream.
  EXPECT_GT(decodes(slow, 1), 10.0);
  EXPECT_GT(decodes(fast, 2), 10.0);
}

TEST_F(MicCtrlTest, AWaveBlockIsDueWhenTheOneBeforeHasPlayed) {
  // The clock is put in place before the window exists and is declared before the scope that
  // installs it, so it is destroyed after that scope has ended.
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  const std::string wave = TempWave("pace");
  {
    // 16-bit mono at 8,000: 5,000 samples, three blocks with the last padded.
    std::vector<uint8_t> pcm(10000);
    // Setting only the high byte makes every sample 0x1000, which is easy to tell from the zero
    // padding after encoding.
    for (size_t i = 0; i < pcm.size(); i += 2) pcm[i + 1] = 0x10;
    const auto file = Riff({{"fmt ", Fmt(16)}, {"data", pcm}});
    FILE* f = std::fopen(wave.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
  CMicCtrl mic(owner_.m_hWnd);
  ASSERT_NE(mic.CreateHidden(owner_.m_hWnd), nullptr);
  MicSlot slot = Slot(kCodecMuLaw);
  slot.source = 1;
  slot.lKey = 5;
  slot.channel = 2;
  mic.AddSlot(slot);
  ASSERT_EQ(mic.PlayWave(wave, 1, 0), 1);
  // Waits up to two seconds of real time for n blocks, while the virtual clock stands still. With
  // n = 0 it does not wait, it only handles what is already posted and returns the count.
  auto blocks = [&](size_t n) {
    for (int i = 0; i < 400 && owner_.encoded.size() < n; ++i) {
      plat::PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    plat::PumpUntilIdle();
    return owner_.encoded.size();
  };
  ASSERT_EQ(blocks(1), 1u);
  for (size_t next = 2; next <= 3; ++next) {
    // A block of 2,048 samples lasts 256 ms at 8,000 a second, so 255 ms is one short and the next
    // millisecond makes the block due.
    clock.Advance(255);
    // Real time for a block sent too early to show up; without the pause the check could pass
    // merely by looking too soon.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(blocks(0), next - 1) << "block " << next << " before its time";
    clock.Advance(1);
    EXPECT_EQ(blocks(next), next);
  }
  // The pass is done: one notice with the slot's key and channel; the tail
  // of the last block is silence.
  for (int i = 0; i < 400 && owner_.waveDone == 0; ++i) {
    plat::PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(owner_.waveDone, 1);
  EXPECT_FALSE(mic.IsRunning());
  ASSERT_EQ(owner_.encoded[2].size(), 2048u);
  // Two full blocks hold 4,096 of the 5,000 samples, so the third has 904 real ones at indexes 0
  // to 903 and padding from 904 on. Mu-law gives one byte per sample, so these indexes are sample
  // positions.
  EXPECT_EQ(owner_.encoded[2][5000 - 4096 - 1], MuLawEncode(0x1000));
  EXPECT_EQ(owner_.encoded[2][5000 - 4096], MuLawEncode(0));
  EXPECT_EQ(owner_.encoded[2].back(), MuLawEncode(0));
  std::remove(wave.c_str());
}

TEST(WaveReader, ChunksAreWalkedWithTheirBoundsAndPadBytes) {
  const std::vector<uint8_t> data(101, 7);  // odd: a pad byte follows
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    bool parses, sendable;
    size_t dataSize;
  };
  // Parsing and being sendable are separate answers: 24-bit, ADPCM and rate 0 files are read
  // correctly and then turned down by IsSendableWave.
  std::vector<Case> cases = {
      {"plain", Riff({{"fmt ", Fmt(16)}, {"data", data}}), true, true, 101},
      {"fmt of 18 and a list first", Riff({{"LIST", std::vector<uint8_t>(27, 'x')}, {"fmt ", Fmt(18)}, {"data", data}}),
       true, true, 101},
      {"fmt of 40, data before it", Riff({{"data", data}, {"fmt ", Fmt(40)}}), true, true, 101},
      {"fmt of 20", Riff({{"fmt ", Fmt(20)}, {"data", data}}), false, false, 0},
      {"no data", Riff({{"fmt ", Fmt(16)}}), false, false, 0},
      {"24 bits", Riff({{"fmt ", Fmt(16, 1, 1, 8000, 24)}, {"data", data}}), true, false, 101},
      {"ADPCM", Riff({{"fmt ", Fmt(16, 17, 1, 8000, 4)}, {"data", data}}), true, false, 101},
      {"rate 0", Riff({{"fmt ", Fmt(16, 1, 1, 0)}, {"data", data}}), true, false, 101},
      {"stereo 8 bits", Riff({{"fmt ", Fmt(16, 1, 2, 22050, 8)}, {"data", data}}), true, true, 101},
  };
  Case cut = cases[0];
  cut.name = "cut inside fmt";
  // The fmt body starts at byte 20 and needs 16 bytes, so a file of 30 bytes holds only 10 of
  // them.
  cut.file.resize(30);
  cut.parses = cut.sendable = false;
  cut.dataSize = 0;
  cases.push_back(cut);
  Case beyond = cases[0];
  beyond.name = "data beyond the file";
  // The whole file is 146 bytes with its data at 44. Cut to 106 it has 62 data bytes left, and the
  // reader reports those rather than the 101 the chunk claims.
  beyond.file.resize(beyond.file.size() - 40);
  beyond.parses = true;
  beyond.sendable = false;
  beyond.dataSize = 101 - 40 + 1;  // the pad byte went first
  cases.push_back(beyond);
  Case notRiff = cases[0];
  notRiff.name = "not RIFF";
  notRiff.file[0] = 'X';
  notRiff.parses = notRiff.sendable = false;
  notRiff.dataSize = 0;
  cases.push_back(notRiff);
  for (const Case& c : cases) {
    WaveInfo info;
    const bool parsed = ParseWave(c.file.data(), c.file.size(), &info);
    EXPECT_EQ(parsed, c.parses) << c.name;
    if (!parsed) continue;
    EXPECT_EQ(IsSendableWave(info), c.sendable) << c.name;
    EXPECT_EQ(info.dataSize, c.dataSize) << c.name;
    // This one is fatal because the next check indexes the file at dataOffset.
    ASSERT_LE(info.dataOffset + info.dataSize, c.file.size()) << c.name;
    // The data is filled with 7, so this shows that the offset points past the chunk header to the
    // first data byte.
    EXPECT_EQ(c.file[info.dataOffset], 7) << c.name;
  }
}

TEST(MicrophoneLine, GainScalesCapturedSamples) {
  snd::SetMicrophoneLineVolume(32768);
  int16_t s[] = {32767, -32768, 1000, 0};
  snd::ApplyMicrophoneLineGain(s, 4);
  EXPECT_EQ(s[0], 16383);  // 32767 x 32768 / 65535, cut toward zero
  EXPECT_EQ(s[1], -16384);
  EXPECT_EQ(s[2], 500);
  EXPECT_EQ(s[3], 0);
  // Values above 65,535 are held to that limit, which also leaves the shared line volume at full
  // for whatever runs next.
  snd::SetMicrophoneLineVolume(70000);
  EXPECT_EQ(snd::GetMicrophoneLineVolume(), 65535u);
}
