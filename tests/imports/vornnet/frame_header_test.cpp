// The frame header's byte layout and the rule that decides whether a received
// frame may be delivered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "imports/vornnet/frame_header.h"
#include "imports/vornnet/messages.h"

using namespace vornnet;

namespace {

FrameHeader Sample() {
  FrameHeader h;
  h.content = kFrameVideo;
  h.version = 5;
  h.channel = 3;
  h.status = 0x11001;
  h.eventMask = 0x0102030405060708ull;
  h.motionBits = 0x8000000000000001ull;
  h.encoding = kEncH265;
  h.verify = 0xA1A2A3A4;
  h.checkCode = 0xB1B2B3B4;
  h.seconds = 1767225600;
  h.micros = 999999;
  h.word52 = 1;
  h.word56 = uint16_t(-540);
  h.dataLength = 4096;
  h.pictureFlags = 4;
  h.timestamp = 0x1122334455667788ull;
  h.daylightB = 1;
  h.zoneB = -540;
  h.resolution = 11;
  h.gopId = 7;
  h.standard = 0;
  h.attribute = 0xC1;
  h.panelWord = 0xD1;
  h.noDraw = 1;
  h.keyFrame = 1;
  return h;
}

}  // namespace

TEST(FrameHeader, FieldsLandOnTheirOffsetsAndComeBack) {
  const FrameHeader h = Sample();
  uint8_t b[kFrameHeaderSize];
  std::memset(b, 0xEE, sizeof b);
  BuildFrameHeader(h, b);

  struct { size_t offset; uint64_t value; int width; } table[] = {
      {0, 0, 1},          {1, 5, 1},           {2, 3, 1},           {4, 0x11001, 4},
      {16, h.eventMask, 8}, {24, h.motionBits, 8}, {33, 7, 1},      {36, 0xA1A2A3A4, 4},
      {40, 0xB1B2B3B4, 4}, {44, 1767225600, 4}, {48, 999999, 4},    {52, 1, 4},
      {56, 0xFDE4, 4},     {60, 4096, 4},       {64, 4, 1},          {72, h.timestamp, 8},
      {84, 1, 4},          {88, 0xFDE4, 2},     {90, 11, 1},         {91, 7, 1},
      {92, 0, 4},          {96, 0xC1, 4},       {104, 0xD1, 4},      {108, 1, 4},
      {112, 1, 4},
  };
  for (const auto& row : table) {
    uint64_t got = row.width == 1 ? b[row.offset]
                   : row.width == 2 ? GetU16(b + row.offset)
                   : row.width == 4 ? GetU32(b + row.offset)
                                    : GetU64(b + row.offset);
    EXPECT_EQ(got, row.value) << "offset " << row.offset;
  }
  // Bytes the layout leaves free are zero, whatever the buffer held before.
  for (size_t free : {3, 8, 15, 32, 34, 35, 65, 71, 80, 83, 100, 116, 127}) EXPECT_EQ(b[free], 0) << free;

  FrameHeader back;
  ASSERT_TRUE(ParseFrameHeader(b, sizeof b, back));
  uint8_t again[kFrameHeaderSize];
  BuildFrameHeader(back, again);
  EXPECT_EQ(0, std::memcmp(b, again, sizeof b));
  EXPECT_FALSE(ParseFrameHeader(b, kFrameHeaderSize - 1, back));
}

// Stages after the library read the typed fields and write them back: a
// header that leaves the process again must carry every byte the device sent,
// the unnamed ones included, with only the rewritten fields changed.
TEST(FrameHeader, WritingBackKeepsTheUnnamedBytesAndShowsTheRewrittenFields) {
  uint8_t received[kFrameHeaderSize];
  for (size_t i = 0; i < kFrameHeaderSize; ++i) received[i] = uint8_t(0xA0 + i);
  received[33] = 0x80 | kEncH264;  // a high bit the layout does not name
  FrameHeader h;
  ASSERT_TRUE(ParseFrameHeader(received, sizeof received, h));
  EXPECT_EQ(h.encoding, kEncH264);
  EXPECT_EQ(h.EncodingByte(), received[33]);
  uint8_t out[kFrameHeaderSize];
  BuildFrameHeader(h, out);
  EXPECT_EQ(std::memcmp(out, received, sizeof out), 0);

  h.verify = 1;
  h.resolution = 4;
  BuildFrameHeader(h, out);
  for (size_t i = 0; i < kFrameHeaderSize; ++i) {
    if (i >= 36 && i < 40) EXPECT_EQ(out[i], i == 36 ? 1 : 0) << i;
    else if (i == 90) EXPECT_EQ(out[i], 4) << i;
    else EXPECT_EQ(out[i], received[i]) << i;
  }
  // A header made here has zeros where the layout names nothing.
  BuildFrameHeader(FrameHeader{}, out);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[127], 0);
  BuildFrameHeader(ZeroFrameHeader(), out);
  EXPECT_EQ(std::count(out, out + kFrameHeaderSize, 0), long(kFrameHeaderSize));
}

TEST(FrameHeader, CheckFrameTable) {
  struct Case {
    const char* name;
    uint8_t content, version, encoding;
    uint32_t lengthAt60;
    size_t received;
    uint8_t lastByte;
    FrameCheck want;
  } cases[] = {
      {"h264 v2 exact", kFrameVideo, 2, kEncH264, 300, 300, 0, FrameCheck::Ok},
      {"length one above", kFrameVideo, 2, kEncH264, 301, 300, 0, FrameCheck::LengthMismatch},
      {"length one below", kFrameVideo, 2, kEncH264, 299, 300, 0, FrameCheck::LengthMismatch},
      {"over the maximum", kFrameVideo, 2, kEncH264, kMaxFrameData + 1, 300, 0, FrameCheck::TooLarge},
      {"type 6 shorter than prefix", kFrameVideo, 2, kEncH264, 10, 10, 0, FrameCheck::PrefixDoesNotFit},
      {"wavelet has no prefix", kFrameVideo, 2, kEncWavelet, 10, 10, 0, FrameCheck::Ok},
      {"audio has no prefix", kFrameAudio, 2, 0, 8, 8, 0, FrameCheck::Ok},
      {"v3 title fits", kFrameVideo, 3, kEncMpeg4, 44, 44, 0, FrameCheck::Ok},
      {"v3 title too big", kFrameVideo, 3, kEncMpeg4, 43, 43, 0, FrameCheck::TrailerDoesNotFit},
      {"v5 title of 10", kFrameVideo, 5, kEncJpeg, 40, 40, 10, FrameCheck::Ok},
      {"v5 last byte at length", kFrameVideo, 5, kEncWavelet, 40, 40, 40, FrameCheck::TrailerDoesNotFit},
      {"v5 last byte above prefix room", kFrameVideo, 5, kEncH264, 40, 40, 20, FrameCheck::TrailerDoesNotFit},
      {"v5 empty data", kFrameAudio, 5, 0, 0, 0, 0, FrameCheck::TrailerDoesNotFit},
  };
  for (const auto& c : cases) {
    FrameHeader h;
    h.content = c.content;
    h.version = c.version;
    h.encoding = c.encoding;
    h.dataLength = c.lengthAt60;
    std::vector<uint8_t> data(c.received, 0);
    if (!data.empty()) data.back() = c.lastByte;
    EXPECT_EQ(CheckFrame(h, data.data(), data.size()), c.want) << c.name;
  }
}

TEST(FrameHeader, PayloadSizeSubtractsPrefixAndTitle) {
  FrameHeader h;
  h.encoding = kEncH264;
  h.version = 5;
  std::vector<uint8_t> data(20 + 100 + 10 + 1, 0);
  data.back() = 10;
  h.dataLength = uint32_t(data.size());
  ASSERT_EQ(CheckFrame(h, data.data(), data.size()), FrameCheck::Ok);
  EXPECT_EQ(FramePayloadSize(h, data.data(), data.size()), 100u);
  h.version = 3;
  EXPECT_EQ(FramePayloadSize(h, data.data(), data.size()), data.size() - 20 - 24);
}

// A GPS block stands between the payload and the title: it must fit with
// them, it leaves the payload, and it reads back as written.
TEST(FrameHeader, GpsBlockFitsBeforeTheTitleAndReadsBack) {
  GpsBlock g;
  g.state = 'V';
  g.unitId = std::string(80, 'u');  // cut to 63
  g.driverId = "D1";
  g.speeds[2] = 55;
  g.latitude = 0x01020304;
  g.speedMilli = 999;
  FrameHeader h;
  h.encoding = kEncH264;
  h.version = 5;
  h.pictureFlags = kPictureFlagGps;
  std::vector<uint8_t> data(20 + 100, 0);
  data.resize(data.size() + kGpsBlockSize);
  WriteGpsBlock(g, data.data() + 120);
  EXPECT_EQ(data[120 + 144], 0x01) << "big-endian words";
  for (uint8_t c : {'G', 'a', 't', 'e'}) data.push_back(c);
  data.push_back(4);
  h.dataLength = uint32_t(data.size());
  ASSERT_EQ(CheckFrame(h, data.data(), data.size()), FrameCheck::Ok);
  EXPECT_EQ(FramePayloadSize(h, data.data(), data.size()), 100u);
  GpsBlock back;
  ASSERT_TRUE(ReadGpsBlock(h, data.data(), data.size(), back));
  EXPECT_EQ(back.state, 'V');
  EXPECT_EQ(back.unitId, std::string(63, 'u'));
  EXPECT_EQ(back.driverId, "D1");
  EXPECT_EQ(back.speeds[2], 55);
  EXPECT_EQ(back.latitude, 0x01020304u);
  EXPECT_EQ(back.speedMilli, 999u);

  std::vector<uint8_t> short_(20 + kGpsBlockSize - 1 + 1, 0);  // no room for the block and the length byte
  h.dataLength = uint32_t(short_.size());
  EXPECT_EQ(CheckFrame(h, short_.data(), short_.size()), FrameCheck::TrailerDoesNotFit);
  h.pictureFlags = 0;
  EXPECT_FALSE(ReadGpsBlock(h, data.data(), data.size(), back)) << "no flag, no block";
  h.content = kFrameAudio;
  h.pictureFlags = kPictureFlagGps;
  EXPECT_EQ(FrameGpsSize(h), 0u) << "audio frames carry none";
}

TEST(ErrorRecord, RedirectTextsAreTerminatedWithinTheirFields) {
  vornnet_error_t e;
  e.code = MON_ERR_REDIRECT;
  std::strcpy(e.address, "127.0.0.1");
  e.port = 40001;
  std::strcpy(e.user, "admin");
  std::memset(e.password, 'p', 23);  // the longest password that fits
  uint8_t b[kErrorRecordSize];
  BuildErrorRecord(e, b);
  EXPECT_EQ(GetU32(b + 4), 0x11004u);
  EXPECT_EQ(GetU16(b + 32), 40001);
  EXPECT_STREQ(reinterpret_cast<char*>(b + 8), "127.0.0.1");
  EXPECT_EQ(b[58 + 23], 0);
  vornnet_error_t back;
  ASSERT_TRUE(ParseErrorRecord(b, sizeof b, back));
  EXPECT_STREQ(back.password, e.password);
  EXPECT_EQ(back.port, 40001);

  std::memset(b + 34, 'x', 24);  // a user text that runs to the end of its field
  EXPECT_FALSE(ParseErrorRecord(b, sizeof b, back));
}
