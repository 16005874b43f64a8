/*
 * Encodes small streams on the spot, decodes them with the decoder under test, and compares result
 * codes and pixels with a reference decode made by FFmpeg. A recipe goes through EncodeStream to
 * become packets, and the packets become frame records that are fed one by one to a CDecoder,
 * either by DecodeAll or by a loop that needs to look at the state between frames. The decoder
 * carries state from record to record, so packet order, the key flag and the starting index decide
 * which results are expected. The last tests check static helpers and the picture flip.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "decode/check_code.h"
#include "platform/base/library.h"
#include "tests/decode/decoder_fixture.h"

using namespace vorn::decode;
using namespace vorn::test;

namespace {

// Nothing ties encoding to codec: the first goes into the record's header for the decoder, the
// second opens the reference decoder, so both must name the same format in a new row.
struct StreamCase {
  const char* name;
  StreamRecipe fields;
  uint8_t encoding;
  AVCodecID codec;
  int outputFormat;
};

std::vector<StreamCase> Cases() {
  auto bframes = Recipe("libx264", 320, 240, 30);
  bframes.bFrames = 2;
  auto interlaced = Recipe("libx264", 720, 576, 6);
  interlaced.interlaced = true;
  auto mjpeg = Recipe("mjpeg", 320, 240, 4);
  mjpeg.pixelFormat = AV_PIX_FMT_YUVJ420P;
  return {
      {"h264", Recipe("libx264", 320, 240, 30), 6, AV_CODEC_ID_H264, 1},
      {"h264 32-bit", Recipe("libx264", 320, 240, 8), 6, AV_CODEC_ID_H264, 2},
      {"h264 b-frames", bframes, 6, AV_CODEC_ID_H264, 1},
      {"h264 interlaced", interlaced, 6, AV_CODEC_ID_H264, 1},
      {"h264 1088 high", Recipe("libx264", 1920, 1088, 2), 6, AV_CODEC_ID_H264, 1},
      {"h264 1080 cropped", Recipe("libx264", 1920, 1080, 2), 6, AV_CODEC_ID_H264, 2},
      {"h265 odd size", Recipe("libx265", 322, 242, 6), 7, AV_CODEC_ID_HEVC, 1},
      {"mpeg4", Recipe("mpeg4", 352, 288, 12), 4, AV_CODEC_ID_MPEG4, 1},
      {"mjpeg", mjpeg, 3, AV_CODEC_ID_MJPEG, 2},
  };
}

TEST(DecodeVideo, RealStreamsMatchFfmpegsOwnDecode) {
  for (const StreamCase& c : Cases()) {
    auto packets = EncodeStream(c.fields);
    // The last argument is bytes per pixel and has to follow the output format: format 2 gives
    // 32-bit pictures, so 4, and format 1 gives 24-bit ones, so 3.
    auto reference = ReferenceDecode(c.codec, packets, c.outputFormat == 2 ? 4 : 3);
    CDecoder decoder;
    RecordFields fields;
    fields.encoding = c.encoding;
    DecodeRun run = DecodeAll(decoder, packets, fields, c.outputFormat);
    ExpectSamePictures(run.pictures, reference, c.name);
    // Calling back() on an empty vector is undefined, so the test stops here when nothing was
    // decoded.
    ASSERT_FALSE(run.pictures.empty()) << c.name;
    // A stream coded 1088 rows high is expected to come out as 1080; the other cases keep their
    // own height, for example 242 for the odd-sized one.
    EXPECT_EQ(run.pictures.back().height, c.fields.height == 1088 ? 1080 : c.fields.height) << c.name;
    // Offset 14 is where a Windows bitmap info header keeps its bits per pixel, as a 16-bit value.
    EXPECT_EQ(vornnet::GetU16(decoder.GetPicture() + 14), c.outputFormat == 2 ? 32 : 24) << c.name;
  }
}

TEST(DecodeVideo, DeltaFramesBeforeTheFirstKeyFrameAreSkipped) {
  auto packets = EncodeStream(Recipe("libx264", 160, 120, 30));
  // The expected counts below rest on the second key frame being packet 25, so check that first.
  ASSERT_TRUE(packets[25].key);
  CDecoder decoder;
  RecordFields fields;
  // Decoding starts at packet 10, so result i belongs to packet i + 10. The key frame at 25 is
  // therefore result 15, and packets 25 to 29 give the five pictures.
  DecodeRun run = DecodeAll(decoder, packets, fields, 1, 10);
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(run.results[i], kSkipped) << i;
  EXPECT_EQ(run.results[15], kNewPicture);
  EXPECT_EQ(run.pictures.size(), 5u);
  // Nothing was written before the key frame.
  CDecoder untouched;
  // Packets 10 to 19 hold no key frame, so this decoder is never given anything it can start on
  // and its picture pointer stays null.
  DecodeAll(untouched, std::vector<EncodedPacket>(packets.begin() + 10, packets.begin() + 20), fields);
  EXPECT_EQ(untouched.GetPicture(), nullptr);
}

TEST(DecodeVideo, DelimitedStreamsShowEveryPictureAndDropOnlyBAnnouncingDeltas) {
  auto s = Recipe("libx264", 320, 240, 12);
  s.bitstreamFilter = "h264_metadata=aud=insert";
  auto packets = EncodeStream(s);
  // Bytes 0 to 3 are the start code. Byte 4 is the NAL header, where 0x09 means an access unit
  // delimiter, and the top three bits of byte 5 announce which slice types the picture may hold.
  ASSERT_EQ(packets[0].data[4], 0x09);
  ASSERT_EQ(packets[0].data[5], 0x10);  // I-only delimiter on the key frame
  auto reference = ReferenceDecode(AV_CODEC_ID_H264, packets, 3);
  CDecoder decoder;
  ExpectSamePictures(DecodeAll(decoder, packets, RecordFields{}).pictures, reference, "delimited");

  // 0x50 is 010 1 0000 in binary: picture type 2, which allows I, P and B slices, where 0x10 was
  // type 0. The slices themselves are untouched, so the skips below come from the announcement
  // alone. Key frames keep their own delimiter and must still decode.
  auto patched = packets;
  for (auto& p : patched)
    if (!p.key) p.data[5] = 0x50;
  CDecoder other;
  DecodeRun run = DecodeAll(other, patched, RecordFields{});
  EXPECT_EQ(run.results[0], kNewPicture);
  for (size_t i = 1; i < run.results.size(); ++i) EXPECT_EQ(run.results[i], kSkipped) << i;
}

TEST(DecodeVideo, ASizeChangeReopensOnAKeyFrameAndWaitsOnADeltaFrame) {
  auto small = EncodeStream(Recipe("libx264", 640, 480, 4));
  auto large = EncodeStream(Recipe("libx264", 1280, 720, 4));
  CDecoder decoder;
  RecordFields fields;
  fields.resolution = 8;
  DecodeRun first = DecodeAll(decoder, small, fields);
  ASSERT_EQ(first.pictures.back().width, 640);
  // Read before the larger stream is decoded, because the comparison at the end needs the capacity
  // that 640x480 asked for.
  const uint32_t smallCapacity = decoder.GetPictureCapacity();
  fields.resolution = 9;
  // The larger stream's delta frames arrive first: nothing until its key frame.
  DecodeRun waiting = DecodeAll(decoder, large, fields, 1, 1);
  // DecodeAll began at packet 1, past the key frame at 0, so the results here belong to packets 1
  // to 3.
  for (int r : waiting.results) EXPECT_EQ(r, kSkipped);
  // The same decoder now gets the whole large stream. It must leave the waiting state by itself
  // and match a reference decoder that never saw the small stream.
  DecodeRun second = DecodeAll(decoder, large, fields);
  EXPECT_EQ(second.results[0], kNewPicture);
  ExpectSamePictures(second.pictures, ReferenceDecode(AV_CODEC_ID_H264, large, 3), "after the change");
  EXPECT_GT(decoder.GetPictureCapacity(), smallCapacity);
}

TEST(DecodeVideo, ABrokenFrameInTheMiddleDecodesOnFromTheNextKeyFrame) {
  auto s = Recipe("libx264", 320, 240, 30);
  // Key frames fall at 0, 10 and 20, which leaves frames 6 to 9 depending on the damaged frame 5.
  s.gop = 10;
  auto packets = EncodeStream(s);
  ASSERT_TRUE(packets[10].key && packets[20].key);
  auto reference = ReferenceDecode(AV_CODEC_ID_H264, packets, 3);
  struct Damage { const char* name; std::vector<uint8_t> bytes; };
  std::vector<uint8_t> garbage(700);
  // A fixed pattern of 11, 48, 85 and so on, the same on each run. Neighbouring bytes differ by 37
  // modulo 256, so two zeros never stand side by side and no Annex B start code can appear by
  // chance.
  for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = uint8_t(i * 37 + 11);
  std::vector<uint8_t> truncated(packets[5].data.begin(), packets[5].data.begin() + packets[5].data.size() / 3);
  for (const Damage& damage : {Damage{"truncated", truncated}, Damage{"garbage", garbage}, Damage{"empty", {}}}) {
    auto broken = packets;
    broken[5].data = damage.bytes;
    // A new decoder for each kind of damage, so that one case can't inherit the state left by
    // another.
    CDecoder decoder;
    DecodeRun run;
    RecordFields fields;
    for (size_t i = 0; i < broken.size(); ++i) {
      fields.key = broken[i].key;
      fields.seconds = 1000;
      RecordPtr record = MakeRecord(broken[i].data, fields);
      int r = decoder.DecodeVideo(record.get(), DecodeOptions{.outputFormat = 1, .resolutionOverride = kOwnResolution});
      // Frames before 10 are not judged, since what is shown after a broken reference isn't fixed.
      // From the key frame at 10 on, each record must give a picture at once, equal to the
      // reference with the same index.
      if (i >= 10) {
        ASSERT_EQ(r, kNewPicture) << damage.name << " frame " << i;
        EXPECT_EQ(MaxDifference(CurrentPicture(decoder), reference[i]), 0) << damage.name << " frame " << i;
      }
    }
  }
}

TEST(DecodeVideo, RequestedHardwareFailsOnceThenSoftwareDecodes) {
  auto s = Recipe("libx264", 320, 240, 12);
  s.gop = 6;  // a second key frame to resume on
  auto packets = EncodeStream(s);
  ASSERT_TRUE(packets[6].key);
  auto reference = ReferenceDecode(AV_CODEC_ID_H264, packets, 3);
  CDecoder decoder;
  int failures = 0;
  bool connectionWantsHardware = true;
  // The lambda holds references to locals, so failures and the flag have to outlive the decoder's
  // use of the callback. Code 0 is the value the test expects to be reported.
  decoder.SetHwFailureCallback([&](int code) {
    EXPECT_EQ(code, 0);
    ++failures;
    connectionWantsHardware = false;  // the control's callback only clears its own flag
  });
  decoder.SetHardwareDecode(true);
  RecordFields fields;
  std::vector<int> results;
  // The first pass still asks for hardware. Once the callback has cleared the flag, later passes
  // ask for software, and so the failure is counted once and not once per frame.
  for (size_t i = 0; i < packets.size(); ++i) {
    // The decode thread follows the connection's flag before each frame.
    decoder.SetHardwareDecode(connectionWantsHardware);
    fields.key = packets[i].key;
    RecordPtr record = MakeRecord(packets[i].data, fields);
    results.push_back(decoder.DecodeVideo(record.get(), DecodeOptions{.outputFormat = 1, .resolutionOverride = kOwnResolution}));
    if (results.back() == kNewPicture) {
      EXPECT_EQ(MaxDifference(CurrentPicture(decoder), reference[i]), 0) << i;
    }
  }
  EXPECT_EQ(failures, 1);
  // Taking the failure also clears it: the first call reports true and the second false.
  EXPECT_TRUE(decoder.TakeHwFailed());
  EXPECT_FALSE(decoder.TakeHwFailed());
  // The hardware attempt costs the first frame. Nothing is demanded of frames 1 to 5; the key
  // frame at 6 is where pictures must be back.
  EXPECT_NE(results[0], kNewPicture);
  for (size_t i = 6; i < results.size(); ++i) EXPECT_EQ(results[i], kNewPicture) << i;
  EXPECT_EQ(decoder.GetDecodeState(), kStateSwPicture);
}

TEST(DecodeVideo, PayloadLengthRefusesFramesTooShortForTheirTrailer) {
  // The expected value is signed because a refused record is reported as -1. Zero is a valid
  // answer of its own, as the last row shows.
  struct Case { uint8_t type, version; size_t payload; uint8_t title; int64_t expected; };
  const Case cases[] = {
      {6, 5, 100, 10, 100},  // L - 20 - 11
      {3, 3, 100, 0, 100},   // L - 20 - 24
      {1, 4, 100, 0, 100},   // no prefix: L - 24
      {6, 2, 100, 0, 100},   // L - 20
      {6, 5, 0, 10, 0},
  };
  for (const Case& c : cases) {
    RecordFields fields;
    fields.encoding = c.type;
    fields.version = c.version;
    // MakeRecord adds the same parts that the decoder must take off again. Type 6, version 5 and a
    // title of 10 make 20 + 100 + 11 = 131 bytes, and 131 - 20 - 11 is 100. Below version 5 the
    // title argument has no effect.
    RecordPtr r = MakeRecord(std::vector<uint8_t>(c.payload, 7), fields, c.title);
    EXPECT_EQ(CDecoder::GetPayloadLength(r.get()), c.expected) << int(c.type) << "/" << int(c.version);
  }
  // Data length 25 with a last byte of 10: prefix and title do not fit.
  RecordFields fields;
  fields.version = 5;
  // The record is really 20 + 5 + 11 = 36 bytes long. Only the length in the header is cut to 25,
  // so byte 24 becomes the last one and is read as the title length: 25 - 20 - 11 is -6, which
  // must come back as -1.
  RecordPtr r = MakeRecord(std::vector<uint8_t>(5, 7), fields, 10);
  r->header.dataLength = 25;
  r->data[24] = 10;
  EXPECT_EQ(CDecoder::GetPayloadLength(r.get()), -1);
  CDecoder decoder;
  EXPECT_EQ(decoder.DecodeVideo(r.get(), DecodeOptions{.outputFormat = 1, .resolutionOverride = kOwnResolution}), kSkipped);
}

TEST(DecodeVideo, ResolutionCodesAreRewrittenFromTheDecodedWidth) {
  struct Case { int width, height; uint8_t code, expected; };
  // 704x576 sent as 2 comes back as 4, and 720x288 sent as 1 comes back as 3. 352x288 already
  // carries its code, and 1280x720 comes back with the 2 it was sent with.
  const Case cases[] = {{704, 576, 2, 4}, {352, 288, 2, 2}, {176, 144, 4, 1}, {640, 360, 3, 4}, {720, 288, 1, 3}, {1280, 720, 2, 2}};
  for (const Case& c : cases) {
    auto packets = EncodeStream(Recipe("libx264", c.width, c.height, 1));
    CDecoder decoder;
    RecordFields fields;
    fields.resolution = c.code;
    fields.key = true;
    RecordPtr record = MakeRecord(packets[0].data, fields);
    ASSERT_EQ(decoder.DecodeVideo(record.get(), DecodeOptions{.outputFormat = 1, .resolutionOverride = kOwnResolution}), kNewPicture);
    // DecodeVideo rewrites the code inside the caller's record, while LastResolution keeps the one
    // that arrived. Code that needs the original value can't read it from the header afterwards.
    EXPECT_EQ(record->header.resolution, c.expected) << c.width << "x" << c.height;
    EXPECT_EQ(decoder.LastResolution(), c.code);
  }
}

TEST(DecodeVideo, WeaveNeedsTwoPicturesAndSurvivesASizeChange) {
  auto d1 = EncodeStream(Recipe("libx264", 720, 576, 4));
  auto larger = EncodeStream(Recipe("libx264", 1280, 720, 2));
  CDecoder decoder;
  decoder.SetDeinterlace(1, 1);
  RecordFields fields;
  fields.resolution = 4;
  // The default of 1 turns de-interlacing off, so the weave is only reached with zero here.
  fields.standard = 0;
  DecodeRun run = DecodeAll(decoder, d1, fields);
  ASSERT_EQ(run.results.size(), 4u);
  // The first picture has no earlier one to be woven with, so it is decoded but not shown.
  EXPECT_EQ(run.results[0], kNoPicture);
  EXPECT_EQ(run.results[1], kNewPicture);
  EXPECT_EQ(run.results[3], kNewPicture);
  auto reference = ReferenceDecode(AV_CODEC_ID_H264, d1, 3);
  // Rows alternate between the previous and the newest picture.
  const size_t row = 720 * 3;
  const vorn::test::Picture& woven = run.pictures.back();
  // After four packets the newest picture is reference 3 and the previous one reference 2. Buffer
  // row 0 must come from the older and row 1 from the newer.
  EXPECT_TRUE(std::equal(woven.pixels.begin(), woven.pixels.begin() + row, reference[2].pixels.begin()));
  EXPECT_TRUE(std::equal(woven.pixels.begin() + row, woven.pixels.begin() + 2 * row, reference[3].pixels.begin() + row));
  // A new capacity makes all three buffers again and restarts the weave.
  DecodeRun after = DecodeAll(decoder, larger, fields);
  EXPECT_EQ(after.results[0], kNoPicture);
  EXPECT_EQ(after.results[1], kNewPicture);
  decoder.SetDeinterlace(0, 0);
}

TEST(DecodeVideo, PlanarOutputQueuesEachPictureOnce) {
  auto packets = EncodeStream(Recipe("libx264", 320, 240, 10));
  CDecoder decoder;
  decoder.SetPlanarOutput(true);
  decoder.EnableQueue(true);
  RecordFields fields;
  fields.noDraw = 0;
  DecodeRun run = DecodeAll(decoder, packets, fields);
  for (int r : run.results) EXPECT_EQ(r, kNewPicture);
  EXPECT_EQ(decoder.GetPicture(), nullptr);  // no RGB buffer in planar output
  size_t popped = 0;
  // Starting from zero, the check below asks for sequence numbers that begin at 1 or more and rise
  // strictly, so a picture queued twice would fail it.
  uint64_t last = 0;
  while (auto picture = decoder.PopQueuedPicture()) {
    EXPECT_GT(picture->sequence, last);
    last = picture->sequence;
    EXPECT_EQ(picture->width, 320);
    // At least, not exactly, because rows may be padded beyond the picture's width.
    EXPECT_GE(picture->y.size(), size_t(320 * 240));
    ++popped;
  }
  EXPECT_EQ(popped, CPictureQueue::kDefaultBound);  // the oldest were dropped
}

}  // namespace

namespace {

TEST(DecodeVideo, AFailedCheckMarksTheRestOfItsGroup) {
  // The addends are set through a free function and not through a decoder, so they are put back at
  // the end to keep them from reaching other tests.
  vorn::decode::SetCheckCodeAddends({0x11u, 0x22u});
  auto s = Recipe("libx264", 160, 120, 6);
  s.gop = 3;
  auto packets = EncodeStream(s);
  CDecoder decoder;
  RecordFields fields;
  std::vector<RecordPtr> records;
  for (const EncodedPacket& p : packets) {
    fields.key = p.key;
    records.push_back(MakeRecord(p.data, fields));
  }
  // Finds a code by trial: it walks through the 16-bit values until CheckFrameCode answers 1 for a
  // match or 0 for a mismatch, as asked. The low byte goes first, so 0x1234 is tried as 34 12. The
  // search reads the record's final data and length, so the record must be complete before this
  // runs.
  auto setCode = [](FrameHandOff* r, bool matching) {
    const uint32_t length = r->header.dataLength;
    for (uint32_t c = 1; c < 0x10000; ++c) {
      const uint8_t code[2] = {uint8_t(c), uint8_t(c >> 8)};
      if (vorn::decode::CheckFrameCode(6, 2, 1, r->data, length, code, true) == (matching ? 1 : 0)) {
        r->header.checkCode = uint32_t(code[0]) | uint32_t(code[1]) << 8;
        return;
      }
    }
  };
  // With a group length of 3, records 0 and 3 are the key frames. The first gets a wrong code and
  // the second a right one; the delta frames are given none.
  setCode(records[0].get(), false);
  setCode(records[3].get(), true);
  std::vector<uint32_t> marks;
  for (auto& r : records) {
    decoder.DecodeVideo(r.get(), DecodeOptions{.outputFormat = 1, .resolutionOverride = kOwnResolution, .verify = 1});
    marks.push_back(r->header.verify);
  }
  // The failure at record 0 also marks records 1 and 2, and the good key frame at record 3 ends
  // the marking.
  EXPECT_EQ(marks, (std::vector<uint32_t>{1, 1, 1, 0, 0, 0}));
  EXPECT_FALSE(decoder.LastCheckFailed());
  vorn::decode::SetCheckCodeAddends({});
}

}  // namespace

namespace {

TEST(DecoderHelpers, TimesNalUnitsAndTheModuleFolder) {
  char text[96];
  EXPECT_EQ(CDecoder::FormatTime(0, text, sizeof text), 19);
  EXPECT_STREQ(text, "1970.01.01 00:00:00");
  // 3661 seconds are one hour, one minute and one second, so each field of the clock shows 01. The
  // text is in UTC, whatever the local time zone.
  CDecoder::FormatTime(1767225600 + 3661, text, sizeof text);
  EXPECT_STREQ(text, "2026.01.01 01:01:01");
  EXPECT_EQ(CDecoder::FormatTime(-1, text, sizeof text), -1);

  // The length runs from behind the first four-byte start code to the next one or to the end: 67 1
  // 2 is 3 bytes, and 65 1 2 3 is 4, with the leading 9 passed over. A three-byte start code does
  // not count, hence -1.
  const std::vector<uint8_t> two = {0, 0, 0, 1, 0x67, 1, 2, 0, 0, 0, 1, 0x68, 9};
  const std::vector<uint8_t> one = {9, 0, 0, 0, 1, 0x65, 1, 2, 3};
  const std::vector<uint8_t> none = {0, 0, 1, 0x65, 1};
  EXPECT_EQ(CDecoder::FirstNalLength(two.data(), two.size()), 3);
  EXPECT_EQ(CDecoder::FirstNalLength(one.data(), one.size()), 4);
  EXPECT_EQ(CDecoder::FirstNalLength(none.data(), none.size()), -1);

  // The expectation below is worked out from the module's own path, so a folder set in the
  // environment must not take part.
  unsetenv("VORN_MODULE_FOLDER");
  std::string exe = plat::ModulePathOf(reinterpret_cast<const void*>(&CDecoder::FormatTime));
  EXPECT_EQ(CDecoder::GetModuleFolder(), exe.substr(0, exe.rfind('/') + 1));
}

TEST(DecoderHelpers, FlipMirrorTurnsThePictureHalfRound) {
  auto packets = EncodeStream(Recipe("libx264", 64, 32, 1));
  auto reference = ReferenceDecode(AV_CODEC_ID_H264, packets, 3);
  CDecoder decoder;
  RecordFields fields;
  fields.key = true;
  RecordPtr record = MakeRecord(packets[0].data, fields);
  ASSERT_EQ(decoder.DecodeVideo(record.get(), DecodeOptions{.outputFormat = 1, .resolutionOverride = kOwnResolution}), kNewPicture);
  decoder.FlipMirror();
  vorn::test::Picture turned = CurrentPicture(decoder);
  // Pixel (0, 0) must hold the source's pixel (63, 31), but the colour index c is the same on both
  // sides. Reversing the whole buffer byte by byte would swap the colours and fail here.
  const std::vector<uint8_t>& src = reference[0].pixels;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < 3; ++c)
        ASSERT_EQ(turned.pixels[size_t((y * 64 + x) * 3 + c)], src[size_t(((31 - y) * 64 + (63 - x)) * 3 + c)]);
}

}  // namespace
