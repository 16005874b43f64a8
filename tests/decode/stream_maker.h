#pragma once
// Test streams made with FFmpeg's own encoders, and FFmpeg's own decode of
// them as the reference the decoder object is compared with.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace vorn::test {

struct EncodedPacket {
  std::vector<uint8_t> data;
  bool key = false;
};

struct StreamRecipe {
  std::string encoder;  // "libx264", "libx265", "mpeg4", "mjpeg"
  int width = 320;
  int height = 240;
  AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
  int frames = 10;
  int gop = 25;
  int bFrames = 0;
  bool interlaced = false;
  std::vector<std::pair<std::string, std::string>> options;  // encoder private options
  std::string bitstreamFilter;                                // e.g. "h264_metadata=aud=insert"
  std::optional<std::array<uint8_t, 3>> flat;                 // Y, U, V of every pixel instead of the pattern
};

inline StreamRecipe Recipe(std::string encoder, int width, int height, int frames = 10) {
  StreamRecipe s;
  s.encoder = std::move(encoder);
  s.width = width;
  s.height = height;
  s.frames = frames;
  return s;
}

// Packets in decode order; aborts the test program when the encoder is missing.
std::vector<EncodedPacket> EncodeStream(const StreamRecipe& recipe);

// Pixels as the decoder object lays them out: rows of `bytesPerPixel` (3 BGR,
// 4 BGRA), no gaps, bottom row first unless `topDown`, a 1088 height cut to 1080.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;
};
// One picture per packet that produced one (the decoder is not drained).
std::vector<Picture> ReferenceDecode(AVCodecID codec, const std::vector<EncodedPacket>& packets,
                                     int bytesPerPixel, bool topDown = false);

// Writes the packets as one elementary stream file.
void WriteStream(const std::string& path, const std::vector<EncodedPacket>& packets);
// ffprobe's "width,height,coded_width,coded_height" of the file's first video stream.
std::vector<int> ProbeWithFfprobe(const std::string& path);
// A fresh folder under VORN_TEST_TMP (or /tmp).
std::string TempFolder(const std::string& name);

}  // namespace vorn::test
