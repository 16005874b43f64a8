// De-interlacing through FFmpeg's yadif, the planar conversions and the
// H.264 re-encoder, against FFmpeg's own programs.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "decode/deinterlace_filter.h"
#include "tests/decode/decoder_fixture.h"

namespace vorn::test {
namespace {

using decode::CDecoder;
using decode::DecodeOptions;
using decode::kNewPicture;

// A file that can't be opened gives an empty vector, which the caller notices by checking the
// size.
std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// BGR24, bottom row first, as the decoder writes a 24-bit picture.
std::vector<uint8_t> ToBgrBottomUp(const uint8_t* yuv, int w, int h) {
  uint8_t* src[4];
  int srcStride[4];
  // Alignment 1 means planes without row padding, which is how ffmpeg writes raw video.
  av_image_fill_arrays(src, srcStride, yuv, AV_PIX_FMT_YUV420P, w, h, 1);
  SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  std::vector<uint8_t> out(size_t(w) * h * 3);
  // The pointer starts at the last row and the stride is negative, so the source's top row lands
  // at the end of the buffer. For 720x576 the first row is written at 2160 * 575 = 1242000.
  uint8_t* dst[4] = {out.data() + size_t(w) * 3 * (h - 1), nullptr, nullptr, nullptr};
  int dstStride[4] = {-w * 3, 0, 0, 0};
  sws_scale(sws, src, srcStride, 0, h, dst, dstStride);
  sws_freeContext(sws);
  return out;
}

TEST(Deinterlace, InterlacedFramesMatchFfmpegsYadifFieldByField) {
  StreamRecipe recipe = Recipe("libx264", 720, 576, 6);
  recipe.interlaced = true;
  recipe.options = {{"x264-params", "interlaced=1:tff=1"}};
  const auto packets = EncodeStream(recipe);
  const std::string dir = TempFolder("yadif");
  WriteStream(dir + "/in.264", packets);
  // Mode 1 gives one frame per field, parity -1 takes the field order from the stream, and the
  // final 0 filters all frames. Passthrough stops ffmpeg from dropping or repeating frames to hold
  // a rate, so 6 frames become exactly 12.
  const std::string command = "ffmpeg -v error -y -i '" + dir + "/in.264' -vf yadif=1:-1:0 -fps_mode passthrough " +
                              "-f rawvideo -pix_fmt yuv420p '" + dir + "/out.yuv'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<uint8_t> reference = ReadAll(dir + "/out.yuv");
  // Planar 4:2:0 takes one and a half bytes per pixel, here 622080 per frame.
  const size_t frameBytes = 720 * 576 * 3 / 2;
  ASSERT_EQ(reference.size(), frameBytes * 12);

  CDecoder decoder;
  RecordFields fields;
  fields.resolution = 4;
  fields.pictureFlags = 4;
  // The decoder runs one frame behind its input and isn't flushed, so the last input frame is
  // never shown de-interlaced and reference fields 10 and 11 are not compared.
  for (size_t i = 0; i < packets.size(); ++i) {
    fields.key = packets[i].key;
    RecordPtr record = MakeRecord(packets[i].data, fields);
    ASSERT_EQ(decoder.DecodeVideo(record.get(), DecodeOptions{.outputFormat = 1, .resolutionOverride = decode::kOwnResolution}),
              kNewPicture) << i;
    // yadif needs the following frame before it can put out the current one. The first call still
    // reports a new picture, but there is no second field yet.
    if (i == 0) {
      EXPECT_EQ(decoder.GetFieldCopy(), nullptr) << "the filter gives nothing for the first frame";
      continue;
    }
    // Frame i shows the two fields of frame i - 1.
    const uint8_t* picture = decoder.GetPicture() + decode::kPictureHeaderSize;
    const uint8_t* second = decoder.GetFieldCopy();
    ASSERT_NE(second, nullptr);
    // With i = 3 the picture shows frame 2, whose fields are reference frames 4 and 5.
    const auto first = ToBgrBottomUp(reference.data() + frameBytes * 2 * (i - 1), 720, 576);
    const auto next = ToBgrBottomUp(reference.data() + frameBytes * (2 * (i - 1) + 1), 720, 576);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), picture)) << "first field of frame " << i - 1;
    EXPECT_TRUE(std::equal(next.begin(), next.end(), second + decode::kPictureHeaderSize)) << "second field";
    // The second field's buffer starts with a header of its own, byte for byte the same as the
    // picture's, so it can be shown in the same way.
    EXPECT_EQ(std::memcmp(second, decoder.GetPictureHeader(), decode::kPictureHeaderSize), 0);
  }
  // One build for six frames: the graph keeps neighbouring frames inside it, so building it anew
  // for each frame would lose them.
  EXPECT_EQ(decoder.DeinterlaceGraphBuilds(), 1);

  // Another size builds the graph again before its first frame is filtered.
  StreamRecipe small = Recipe("libx264", 352, 288, 3);
  small.interlaced = true;
  DecodeRun run = DecodeAll(decoder, EncodeStream(small), fields, 1);
  EXPECT_EQ(decoder.DeinterlaceGraphBuilds(), 2);
  // All three frames give a picture, even the first one after the change, for which the new graph
  // has no output yet.
  ASSERT_EQ(run.pictures.size(), 3u);
  EXPECT_EQ(run.pictures.back().width, 352);
}

TEST(Deinterlace, AnNv12SourceConfiguresThroughAScaler) {
  CDecoder decoder;
  // The decoder is only here to get FFmpeg ready; this has to come before CurrentFfmpeg() is
  // passed to the graph.
  decoder.EnsureFfmpeg();
  decode::CDeinterlaceGraph graph;
  ASSERT_TRUE(graph.Ensure(decode::CurrentFfmpeg(), AV_PIX_FMT_NV12, 64, 32));
  int got = 0;
  for (int i = 0; i < 3; ++i) {
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_NV12;
    frame->width = 64;
    frame->height = 32;
    // Rising timestamps keep the three frames in order for the filter.
    frame->pts = i;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    std::memset(frame->data[0], 100, size_t(frame->linesize[0]) * 32);
    // NV12 keeps U and V interleaved in one plane of half the height, so 16 rows; 128 is neutral
    // grey.
    std::memset(frame->data[1], 128, size_t(frame->linesize[1]) * 16);
    got += graph.Filter(frame, [&](const AVFrame* out) {
      // Both formats pass, because a scaler in the graph may hand the filter planar frames in
      // place of NV12.
      EXPECT_TRUE(out->format == AV_PIX_FMT_NV12 || out->format == AV_PIX_FMT_YUV420P);
      EXPECT_EQ(out->width, 64);
    });
    // The test still owns the frame after Filter returns and frees it itself.
    av_frame_free(&frame);
  }
  // The first frame gives nothing and the other two give two fields each, so four outputs.
  EXPECT_EQ(got, 4);
  EXPECT_EQ(graph.Builds(), 1);
}

TEST(PlanarConversions, RedKeepsItsChromaOrder) {
  // Video-range red: Y 81, U 90, V 240.
  AVFrame* frame = av_frame_alloc();
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = 16;
  frame->height = 8;
  ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
  // Filled row by row, since linesize may be larger than the 16 visible bytes.
  for (int y = 0; y < 8; ++y) std::memset(frame->data[0] + y * frame->linesize[0], 81, 16);
  for (int y = 0; y < 4; ++y) {
    std::memset(frame->data[1] + y * frame->linesize[1], 90, 8);
    std::memset(frame->data[2] + y * frame->linesize[2], 240, 8);
  }
  // 192 bytes: 128 of Y, then two chroma planes of 32 bytes each, at offsets 128 and 160.
  std::vector<uint8_t> planes(16 * 8 * 3 / 2);
  CDecoder::CopyPlanes(planes.data(), frame);
  EXPECT_EQ(planes[0], 81);
  EXPECT_EQ(planes[16 * 8], 240) << "V first";
  EXPECT_EQ(planes[16 * 8 + 32], 90) << "then U";
  av_frame_free(&frame);

  // Y, U, V in that order in, RGBA out.
  std::vector<uint8_t> yuv(16 * 8 * 3 / 2);
  // U comes before V here, the reverse of what CopyPlanes writes. Passing its output straight to
  // YuvToRgb32 would swap the two colours.
  std::fill_n(yuv.begin(), 128, 81);
  std::fill_n(yuv.begin() + 128, 32, 90);
  std::fill_n(yuv.begin() + 160, 32, 240);
  CDecoder decoder;
  std::vector<uint8_t> rgba(16 * 8 * 4);
  ASSERT_TRUE(decoder.YuvToRgb32(rgba.data(), yuv.data(), 16, 8));
  // Red works out as 1.164 * (81 - 16) + 1.596 * (240 - 128), about 254, while green and blue fall
  // to about zero. Swapped chroma would turn the result blue.
  EXPECT_GT(rgba[0], 240);
  EXPECT_LT(rgba[1], 16);
  EXPECT_LT(rgba[2], 16);
}

TEST(PlanarConversions, NormalizeFrameGivesFourTwoZero) {
  CDecoder decoder;
  struct Case {
    // The full-range J formats must stay J formats: only the chroma is reduced, and the range
    // isn't changed on the way.
    AVPixelFormat from, to;
  } cases[] = {{AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ420P}, {AV_PIX_FMT_YUVJ444P, AV_PIX_FMT_YUVJ420P},
               {AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P}};
  for (const Case& c : cases) {
    AVFrame* frame = av_frame_alloc();
    frame->format = c.from;
    frame->width = 32;
    frame->height = 16;
    ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
    // Both 4:2:2 and 4:4:4 keep chroma at full height, so all three planes have 16 rows to fill.
    std::memset(frame->data[0], 70, size_t(frame->linesize[0]) * 16);
    std::memset(frame->data[1], 60, size_t(frame->linesize[1]) * 16);
    std::memset(frame->data[2], 50, size_t(frame->linesize[2]) * 16);
    // A shallow copy of the struct that remembers the plane pointers and strides. NormalizeFrame
    // may point the frame at other memory, so they are put back before the frame is freed.
    AVFrame keep = *frame;
    ASSERT_TRUE(decoder.NormalizeFrame(frame));
    EXPECT_EQ(frame->format, c.to);
    // The two chroma values differ, so this also shows that the planes haven't changed places. The
    // tolerance of 1 leaves room for rounding in the scaler.
    EXPECT_NEAR(frame->data[1][0], 60, 1);
    EXPECT_NEAR(frame->data[2][0], 50, 1);
    for (int i = 0; i < 4; ++i) {
      frame->data[i] = keep.data[i];
      frame->linesize[i] = keep.linesize[i];
    }
    av_frame_free(&frame);
  }
}

TEST(Reencode, EncodeSizes) {
  struct Case {
    // Both inputs count: height 2160 with a line of 3840 stays 3840x2160, but with 4096 it becomes
    // 1920x1080. A line of 1280 gives 1920 wide at height 720 and 2560 wide at 1440 or 1944.
    int height, line, width, outHeight;
  } cases[] = {{1080, 960, 1920, 1080}, {720, 1280, 1920, 1080}, {2160, 3840, 3840, 2160},
               {1440, 1280, 2560, 1440}, {1944, 1280, 2560, 1944}, {1080, 1920, 1920, 1080}, {2160, 4096, 1920, 1080}};
  for (const Case& c : cases)
    EXPECT_EQ(CDecoder::ChooseEncodeSize(c.height, c.line), (CDecoder::EncodeSize{c.width, c.outHeight}))
        << c.height << "/" << c.line;
}

TEST(Reencode, AMotionJpegFrameBecomesAnH264PacketFfmpegReads) {
  // 960x1080 is one of the sizes that ChooseEncodeSize widens, so the packets must come out as
  // 1920x1080.
  StreamRecipe recipe = Recipe("mjpeg", 960, 1080, 2);
  recipe.pixelFormat = AV_PIX_FMT_YUVJ420P;
  const auto packets = EncodeStream(recipe);
  CDecoder decoder;
  RecordFields fields;
  fields.encoding = 3;
  fields.key = true;
  std::vector<EncodedPacket> encoded;
  for (const auto& p : packets) {
    RecordPtr record = MakeRecord(p.data, fields);
    // The H.264 packet replaces the JPEG inside the record, with dataLength updated to match, so
    // the bytes are copied out before the record goes away.
    ASSERT_EQ(decoder.ReencodeFrame(record.get()), kNewPicture);
    ASSERT_GT(record->header.dataLength, 4u);
    EncodedPacket out;
    out.data.assign(record->data, record->data + record->header.dataLength);
    out.key = true;
    // Joined with OR, the three bytes give zero only if each of them is zero.
    EXPECT_EQ(out.data[0] | out.data[1] | out.data[2], 0) << "an Annex B start code";
    encoded.push_back(out);
  }
  EXPECT_TRUE(decoder.EncoderOpen());
  const auto pictures = ReferenceDecode(AV_CODEC_ID_H264, encoded, 3);
  ASSERT_FALSE(pictures.empty());
  EXPECT_EQ(pictures[0].width, 1920);
  EXPECT_EQ(pictures[0].height, 1080);
  const std::string dir = TempFolder("reencode");
  WriteStream(dir + "/out.264", encoded);
  EXPECT_EQ(ProbeWithFfprobe(dir + "/out.264"), (std::vector<int>{1920, 1080, 1920, 1080}));

  // Through the 32-bit picture: the picture's own size.
  CDecoder rgb;
  // Built again from the JPEG packet, because the records used above now hold H.264.
  RecordPtr record = MakeRecord(packets[0].data, fields);
  ASSERT_EQ(rgb.ReencodeFromRgb(record.get()), kNewPicture);
  EncodedPacket fromRgb;
  fromRgb.data.assign(record->data, record->data + record->header.dataLength);
  const auto rgbPictures = ReferenceDecode(AV_CODEC_ID_H264, {fromRgb}, 3);
  ASSERT_FALSE(rgbPictures.empty());
  EXPECT_EQ(rgbPictures[0].width, 960);
  rgb.FreeEncoder();
  EXPECT_FALSE(rgb.EncoderOpen());

  // Nothing decoded: the record stays as it was.
  RecordPtr broken = MakeRecord({1, 2, 3}, fields);
  const uint32_t length = broken->header.dataLength;
  EXPECT_NE(decoder.ReencodeFrame(broken.get()), kNewPicture);
  EXPECT_EQ(broken->header.dataLength, length);
}

}  // namespace
}  // namespace vorn::test
