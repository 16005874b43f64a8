#pragma once
// Test media: coded video made by FFmpeg's encoders, PCM tones, and outside
// readers (ffprobe, ffmpeg) run on written files.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rectest {

struct CodedFrame {
  std::vector<uint8_t> data;
  bool key = false;
};

enum class Codec { H264, H265 };

// `count` frames of a moving picture, a key frame every `gop` frames, no
// B-frames (so the file order is the display order). Empty on failure.
std::vector<CodedFrame> EncodeVideo(Codec codec, int width, int height, int count, int gop = 25);

// 16-bit mono PCM of a tone, `samples` long.
std::vector<uint8_t> Tone(int samples, int rate);

struct CommandResult {
  int exitCode = -1;
  std::string out, err;
};
CommandResult Run(const std::string& command);

// ffprobe's view of one stream, "v" or "a", as key=value pairs
// (codec_name, width, r_frame_rate, nb_read_frames, sample_rate, ...).
std::map<std::string, std::string> ProbeStream(const std::string& path, const std::string& which);
// ffprobe's container duration in seconds, -1 when unreadable.
double ProbeDuration(const std::string& path);
// Decodes every frame with ffmpeg; the error text ("" when clean).
std::string DecodeErrors(const std::string& path);

// A fresh folder for one test, removed by the caller's fixture.
std::string MakeScratchFolder(const std::string& name);
void RemoveTree(const std::string& path);
std::vector<uint8_t> ReadFile(const std::string& path);

uint32_t U32At(const std::vector<uint8_t>& b, size_t at);

}  // namespace rectest

#include <gtest/gtest.h>

namespace rectest {
// A fixture with a fresh folder per test, named after the test.
class ScratchFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = MakeScratchFolder(std::string(info->test_suite_name()) + "_" + info->name());
  }
  void TearDown() override { RemoveTree(dir_); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};
}  // namespace rectest
