/*
 * Checks that the probes read a picture's size out of a key frame's headers without decoding it.
 * Real encoder output is compared with ffprobe's answer, then cut at each length up to a limit to
 * catch reads past the end. BitWriter, H264Sps and H265Sps build parameter sets by hand for limits
 * and layouts that an encoder would not readily produce. Probe hides the different probe functions
 * behind one call, so the tests can be tables.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode/size_probe.h"
#include "tests/decode/stream_maker.h"

using namespace vorn::decode;
using vorn::test::EncodedPacket;

namespace {

enum class Kind { H264, H265, Mpeg4, Jpeg };

// The JPEG probe's outcome is seen only through info: rc stays 0 for that kind, and a refusal
// shows as an empty StreamInfo.
StreamInfo Probe(Kind kind, const uint8_t* p, size_t n, int* result = nullptr) {
  StreamInfo info;
  int rc = 0;
  switch (kind) {
    case Kind::H264: rc = ProbeH264(p, n, &info); break;
    case Kind::H265: rc = ProbeH265(p, n, &info); break;
    case Kind::Mpeg4: rc = ProbeMpeg4(p, n, &info); break;
    case Kind::Jpeg: ProbeJpeg(p, n, &info); break;
  }
  if (result != nullptr) *result = rc;
  return info;
}

struct RealCase {
  const char* name;
  Kind kind;
  vorn::test::StreamRecipe fields;
  bool coded;  // compare with ffprobe's coded size (H.265 keeps the padding)
};

std::vector<RealCase> RealCases() {
  using vorn::test::Recipe;
  auto interlaced = Recipe("libx264", 720, 576, 1);
  interlaced.interlaced = true;
  auto yuv444 = Recipe("libx264", 320, 240, 1);
  yuv444.pixelFormat = AV_PIX_FMT_YUV444P;
  auto delimited = Recipe("libx264", 640, 360, 1);
  delimited.bitstreamFilter = "h264_metadata=aud=insert";
  auto mjpeg = Recipe("mjpeg", 704, 480, 1);
  mjpeg.pixelFormat = AV_PIX_FMT_YUVJ420P;
  return {
      {"h264_1080", Kind::H264, Recipe("libx264", 1920, 1080, 1), false},
      {"h264_interlaced", Kind::H264, interlaced, false},
      {"h264_yuv444", Kind::H264, yuv444, false},
      {"h264_delimited", Kind::H264, delimited, false},
      {"h265_1080", Kind::H265, Recipe("libx265", 1920, 1080, 1), true},
      {"h265_odd", Kind::H265, Recipe("libx265", 1918, 1078, 1), true},
      {"mpeg4", Kind::Mpeg4, Recipe("mpeg4", 704, 576, 1), false},
      {"mjpeg", Kind::Jpeg, mjpeg, false},
  };
}

TEST(SizeProbes, KeyFramesOfRealEncodersGiveFfprobesSize) {
  const std::string dir = vorn::test::TempFolder("probe");
  for (const RealCase& c : RealCases()) {
    auto packets = vorn::test::EncodeStream(c.fields);
    ASSERT_FALSE(packets.empty()) << c.name;
    // A raw stream has no container to name its codec, so the extension helps ffprobe pick the
    // right demuxer.
    const std::string path = dir + "/" + c.name + (c.kind == Kind::Jpeg ? ".mjpeg" : c.kind == Kind::Mpeg4 ? ".m4v" : c.kind == Kind::H265 ? ".hevc" : ".h264");
    vorn::test::WriteStream(path, packets);
    std::vector<int> probe = vorn::test::ProbeWithFfprobe(path);
    ASSERT_EQ(probe.size(), 4u) << c.name;
    int rc = -9;
    StreamInfo info = Probe(c.kind, packets[0].data.data(), packets[0].data.size(), &rc);
    EXPECT_EQ(rc, 0) << c.name;
    // Entries 0 and 1 are the displayed size, 2 and 3 the coded one. For H.265 the two can differ,
    // since the probe leaves the cropping unapplied.
    EXPECT_EQ(info.width, c.coded ? probe[2] : probe[0]) << c.name;
    EXPECT_EQ(info.height, c.coded ? probe[3] : probe[1]) << c.name;
  }
}

// A progressive file keeps its size in an SOF2 segment instead of the baseline SOF0, so the probe
// must leave info at its defaults.
TEST(SizeProbes, AProgressiveJpegHasNoBaselineFrameMarker) {
  const std::string dir = vorn::test::TempFolder("progressive");
  {
    // The block closes the stream, and so flushes it, before cjpeg opens the file.
    std::ofstream ppm(dir + "/in.ppm", std::ios::binary);
    ppm << "P6\n64 48\n255\n";
    for (int i = 0; i < 64 * 48 * 3; ++i) ppm.put(char(i * 13));
  }
  std::string cmd = "cjpeg -progressive -outfile '" + dir + "/out.jpg' '" + dir + "/in.ppm'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream in(dir + "/out.jpg", std::ios::binary);
  std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(jpeg.size(), 100u);
  StreamInfo info = Probe(Kind::Jpeg, jpeg.data(), jpeg.size());
  EXPECT_EQ(info, StreamInfo{});
}

TEST(SizeProbes, EveryPrefixOfARealKeyFrameStaysInsideIt) {
  struct Source { Kind kind; vorn::test::StreamRecipe fields; };
  auto mjpeg = vorn::test::Recipe("mjpeg", 64, 48, 1);
  mjpeg.pixelFormat = AV_PIX_FMT_YUVJ420P;
  const Source sources[] = {{Kind::H264, vorn::test::Recipe("libx264", 64, 48, 1)},
                            {Kind::H265, vorn::test::Recipe("libx265", 64, 48, 1)},
                            {Kind::Mpeg4, vorn::test::Recipe("mpeg4", 64, 48, 1)},
                            {Kind::Jpeg, mjpeg}};
  for (const Source& s : sources) {
    auto packets = vorn::test::EncodeStream(s.fields);
    const std::vector<uint8_t>& key = packets[0].data;
    // Headers come first; the rest of the frame adds nothing new to read.
    size_t upTo = std::min<size_t>(key.size(), 1200);
    for (size_t n = 0; n <= upTo; ++n) {
      std::vector<uint8_t> prefix(key.begin(), key.begin() + n);  // exact size: ASan sees any overread
      // Length 0 goes in as a null pointer, so the probes must check the length before they read.
      StreamInfo info = Probe(s.kind, prefix.empty() ? nullptr : prefix.data(), n);
      // A cut header may give no size or the right one, but never a number made from half-read
      // bits.
      EXPECT_TRUE(info.width == 0 || info.width == 64) << n;
    }
  }
}

// Writes hand-made parameter sets bit by bit.
class BitWriter {
 public:
  void Bits(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) Bit((v >> i) & 1);
  }
  // Fills each byte from its top bit down; a new byte is added only when the previous one is full.
  void Bit(uint32_t b) {
    if (bit_ == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= uint8_t(0x80 >> bit_);
    bit_ = (bit_ + 1) % 8;
  }
  // Unsigned Exp-Golomb: v + 1 in binary, preceded by one zero fewer than it has digits. For v =
  // 4, x is 101 and len is 2, so 00101 is written.
  void Ue(uint32_t v) {
    uint64_t x = uint64_t(v) + 1;
    int len = 0;
    while ((x >> len) > 1) ++len;
    Bits(0, len);
    Bits(uint32_t(x), len + 1);
  }
  // Signed values alternate around zero: 0, 1, -1, 2, -2 become 0, 1, 2, 3, 4.
  void Se(int32_t v) { Ue(v > 0 ? uint32_t(2 * v - 1) : uint32_t(-2 * v)); }
  // Ends the payload with a 1 bit and zero padding, then inserts a 3 wherever two zero bytes would
  // be followed by a byte of 3 or less. So 00 00 01 becomes 00 00 03 01, and no start code can
  // appear inside the payload.
  std::vector<uint8_t> Finish() {
    Bit(1);
    while (bit_ != 0) Bit(0);
    // Emulation prevention, as an encoder writes it.
    std::vector<uint8_t> out;
    int zeros = 0;
    for (uint8_t b : bytes_) {
      if (zeros >= 2 && b <= 3) { out.push_back(3); zeros = 0; }
      out.push_back(b);
      zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
  }

 private:
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
};

// Builds a start code, a NAL header and a baseline SPS. Sizes count 16-pixel macroblocks, and a
// crop unit is two lines because the stream is 4:2:0 with frame macroblocks only: 120 x 68 with
// cropBottom 4 is 1920 x 1088 less 8 lines, or 1080.
std::vector<uint8_t> H264Sps(uint32_t pocType, uint32_t cycle, uint32_t widthMbs, uint32_t heightUnits,
                             uint32_t cropBottom = 0) {
  BitWriter w;
  w.Bits(66, 8);  // baseline
  w.Bits(0, 8);
  w.Bits(30, 8);
  w.Ue(0);
  w.Ue(0);
  w.Ue(pocType);
  if (pocType == 0) w.Ue(0);
  // Type 1 carries a list whose length is in the stream. The probe has to step over all of its
  // entries to reach the size, since the codes vary in length.
  if (pocType == 1) {
    w.Bit(0);
    w.Se(0);
    w.Se(0);
    w.Ue(cycle);
    for (uint32_t i = 0; i < cycle; ++i) w.Se(1);
  }
  w.Ue(1);
  w.Bit(0);
  w.Ue(widthMbs - 1);
  w.Ue(heightUnits - 1);
  w.Bit(1);  // frame_mbs_only
  w.Bit(1);
  w.Bit(cropBottom != 0);
  if (cropBottom != 0) {
    w.Ue(0); w.Ue(0); w.Ue(0); w.Ue(cropBottom);
  }
  w.Bit(0);
  // The start code and header are added after Finish, which would otherwise put an escape byte
  // into the start code.
  std::vector<uint8_t> out = {0, 0, 0, 1, 0x67};
  auto body = w.Finish();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// Writes the SPS only as far as the height, so the probe has to manage without the cropping fields
// that would follow. The profile and level part must come to 96 bits, or the id and size would be
// read from the wrong place.
std::vector<uint8_t> H265Sps(uint32_t id, uint32_t width, uint32_t height) {
  BitWriter w;
  w.Bits(0, 4);
  w.Bits(0, 3);  // one sub-layer
  w.Bit(1);
  w.Bits(0x01600000, 32);  // profile space, tier, Main, compatibility flags (high part)
  w.Bits(0, 32);
  w.Bits(0, 24);
  w.Bits(93, 8);  // level
  w.Ue(id);
  w.Ue(1);
  w.Ue(width);
  w.Ue(height);
  std::vector<uint8_t> out = {0, 0, 0, 1, 0x42, 0x01};
  auto body = w.Finish();
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(SizeProbes, HandMadeParameterSets) {
  struct Case { const char* name; std::vector<uint8_t> bytes; Kind kind; int result; StreamInfo info; };
  auto threeByteCode = H264Sps(0, 0, 120, 68, 4);
  // Dropping one zero turns the four-byte start code into a three-byte one, which the H.264 probe
  // refuses.
  threeByteCode.erase(threeByteCode.begin());
  auto delimited = H264Sps(0, 0, 45, 36);
  delimited.insert(delimited.begin(), {0, 0, 0, 1, 0x09, 0x10});
  auto afterSei = H264Sps(0, 0, 120, 68, 4);
  afterSei.insert(afterSei.begin(), {0, 0, 0, 1, 0x06, 0x05, 0x02, 0x00, 0x00, 0x80});  // an encoder's SEI first
  auto afterSlice = H264Sps(0, 0, 120, 68, 4);
  // Type 5 is a slice. The probe skips a delimiter or an SEI on its way to the SPS, but gives up
  // at picture data.
  afterSlice.insert(afterSlice.begin(), {0, 0, 0, 1, 0x65, 0x88, 0x84});
  // Limits are tested from both sides where it matters: a cycle of 255 passes and 256 fails.
  // Refused H.264 returns -1, while the H.265 cases return 0 even when no size is accepted, so
  // there only the empty StreamInfo tells. The wide case asks for 1024 x 16 = 16384 pixels.
  const Case cases[] = {
      {"1088 cropped to 1080", H264Sps(0, 0, 120, 68, 4), Kind::H264, 0, {1920, 1080}},
      {"3-byte start code", threeByteCode, Kind::H264, -1, {}},
      {"after a delimiter", delimited, Kind::H264, 0, {720, 576}},
      {"after an SEI", afterSei, Kind::H264, 0, {1920, 1080}},
      {"after a slice", afterSlice, Kind::H264, -1, {}},
      {"poc cycle 255", H264Sps(1, 255, 22, 18), Kind::H264, 0, {352, 288}},
      {"poc cycle 256", H264Sps(1, 256, 22, 18), Kind::H264, -1, {}},
      {"too wide", H264Sps(0, 0, 1024, 18), Kind::H264, -1, {}},
      {"crop eats the picture", H264Sps(0, 0, 2, 2, 12), Kind::H264, -1, {}},
      {"h265 id 0", H265Sps(0, 1280, 720), Kind::H265, 0, {1280, 720}},
      {"h265 id 1", H265Sps(1, 1280, 720), Kind::H265, 0, {}},
      {"h265 absurd size", H265Sps(0, 1u << 30, 720), Kind::H265, 0, {}},
  };
  for (const Case& c : cases) {
    int rc = -9;
    StreamInfo info = Probe(c.kind, c.bytes.data(), c.bytes.size(), &rc);
    EXPECT_EQ(rc, c.result) << c.name;
    EXPECT_EQ(info, c.info) << c.name << ": " << info.width << "x" << info.height;
  }
  // An Exp-Golomb code with 32 leading zeros is refused, not wrapped.
  std::vector<uint8_t> longCode = {0, 0, 0, 1, 0x67, 66, 0, 30, 0, 0, 0, 0, 0, 0x80};
  StreamInfo info;
  EXPECT_EQ(ProbeH264(longCode.data(), longCode.size(), &info), -1);
}

}  // namespace
