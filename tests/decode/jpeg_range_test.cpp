// Motion JPEG keeps its full range through the decoder's conversions, and
// FFmpeg's messages go to the debugger output, never straight to standard
// error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "imports/vornnet/rtsp_live_net_ctl.h"
#include "platform/base/debug.h"
#include "tests/decode/decoder_fixture.h"
#include "tests/imports/vornnet/collector.h"
#include "tests/imports/vornnet/rtsp_server.h"

using namespace vorn::decode;
using namespace vorn::test;

namespace {

// Everything written to file descriptor 2 while alive.
class StderrCapture {
 public:
  // Flushing first sends text that is already buffered to the real standard error. The switch is
  // made on the descriptor and not on the stream, so output that bypasses stdio is caught too.
  StderrCapture() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(2);
    dup2(fileno(file_), 2);
  }
  ~StderrCapture() { Release(); }
  // May be called more than once: saved_ is -1 after the first call, and later ones, including the
  // destructor's, just return the stored text.
  std::string Release() {
    if (saved_ < 0) return text_;
    // Text still buffered belongs to the capture, so it must be flushed while descriptor 2 still
    // points at the file.
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
    // Writing left the file position at the end, so reading has to start over from the front.
    std::rewind(file_);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text_.append(buffer, n);
    std::fclose(file_);
    return text_;
  }

 private:
  FILE* file_ = nullptr;
  int saved_ = -1;
  std::string text_;
};

// Full-range BT.601, as JPEG defines it: B, G, R.
std::array<double, 3> JpegToBgr(double y, double u, double v) {
  // For 200, 110, 150 this gives about 168 for B, 190 for G and 231 for R.
  return {y + 1.772 * (u - 128), y - 0.344136 * (u - 128) - 0.714136 * (v - 128), y + 1.402 * (v - 128)};
}

constexpr std::array<uint8_t, 3> kFlat = {200, 110, 150};  // read as video range, R would be 19 brighter

TEST(JpegRange, FullRangePicturesKeepTheirColoursAndFfmpegStaysQuiet) {
  // Unset, empty or starting with 0 counts as off and lets the test run.
  if (const char* debug = std::getenv("VORN_DEBUG"); debug != nullptr && *debug != '\0' && *debug != '0')
    GTEST_SKIP() << "VORN_DEBUG sends the debugger output to standard error";
  auto flat = Recipe("mjpeg", 64, 48, 6);
  flat.pixelFormat = AV_PIX_FMT_YUVJ420P;
  flat.flat = kFlat;
  auto patterned = Recipe("mjpeg", 96, 64, 4);
  patterned.pixelFormat = AV_PIX_FMT_YUVJ420P;
  auto packets = EncodeStream(flat);
  auto patternPackets = EncodeStream(patterned);
  // Made before the capture starts, so whatever the reference decoder prints isn't counted against
  // the decoder under test.
  const auto reference = ReferenceDecode(AV_CODEC_ID_MJPEG, patternPackets, 4);
  // The encoders lower the level; warnings are what this test listens for.
  av_log_set_level(AV_LOG_INFO);
  // A picture cut short makes the JPEG decoder complain.
  EncodedPacket cut = packets.back();
  cut.data.resize(cut.data.size() / 3);

  plat::DebugCapture debug;
  StderrCapture err;
  CDecoder decoder;
  RecordFields fields;
  fields.encoding = 3;
  const DecodeRun run = DecodeAll(decoder, packets, fields, 2);
  // The panel picture and the fetched copy are taken before the cut packet goes in, while the
  // decoder still holds a complete flat picture.
  const vorn::decode::Picture panel = decoder.PanelPicture();
  std::vector<uint8_t> fetched;
  const bool fetchedOk = decoder.FetchPicture(fetched);
  DecodeAll(decoder, {cut}, fields, 2);
  CDecoder patternDecoder;
  const DecodeRun patternRun = DecodeAll(patternDecoder, patternPackets, fields, 2);
  // Ends the capture before the expectations run, so standard error is back in place for whatever
  // follows.
  const std::string printed = err.Release();

  EXPECT_EQ(printed, "") << "nothing reaches standard error without VORN_DEBUG";
  EXPECT_FALSE(debug.Contains("deprecated pixel format"));
  EXPECT_TRUE(debug.Contains("[mjpeg @")) << "FFmpeg's messages reach the debugger output";

  // The planes a panel draws say their range.
  EXPECT_EQ(panel.format, PixelFormat::Yuv420p);
  EXPECT_TRUE(panel.fullRange);
  ASSERT_TRUE(panel.keepAlive);
  // Luma of column 30 in row 20. The offset uses the stride, as rows may be padded, and the value
  // must be the untouched 200.
  EXPECT_EQ(panel.planes[0][panel.strides[0] * 20 + 30], kFlat[0]);

  // Every conversion of the flat picture gives JPEG's colour.
  const auto want = JpegToBgr(kFlat[0], kFlat[1], kFlat[2]);
  ASSERT_GE(run.pictures.size(), 6u);
  auto expectColour = [&](const uint8_t* bgr, const std::string& what) {
    // The margin of 3 covers JPEG's losses and rounding, yet is far below the error of about 19 in
    // red that a wrong range would cause.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(bgr[c], want[size_t(c)], 3.0) << what << " channel " << c;
  };
  for (size_t i = 0; i < run.pictures.size(); ++i) {
    const vorn::test::Picture& p = run.pictures[i];
    // The mask rounds the middle offset down to a multiple of 4, so reading starts at a pixel's
    // blue byte.
    expectColour(p.pixels.data() + (p.pixels.size() / 2 & ~size_t(3)), "picture " + std::to_string(i));
  }
  ASSERT_TRUE(fetchedOk);
  // The pixels start after 40 bytes of header. Dividing and multiplying by 4 again keeps the
  // offset on a whole pixel.
  expectColour(fetched.data() + 40 + (fetched.size() - 40) / 2 / 4 * 4, "FetchPicture");

  // A picture with detail matches FFmpeg's own conversion of the JPEG format.
  ExpectSamePictures(patternRun.pictures, reference, "patterned mjpeg");
}

// A camera's MJPEG over RTSP (GStreamer's server on 127.0.0.1), decoded as
// the live path decodes it.
TEST(JpegRange, RtspMjpegCameraDecodesWithoutAWordOnStandardError) {
  if (const char* debug = std::getenv("VORN_DEBUG"); debug != nullptr && *debug != '\0' && *debug != '0')
    GTEST_SKIP() << "VORN_DEBUG sends the debugger output to standard error";
  using namespace vornnet;
  std::string why;
  if (!rtsp_test::ServerAvailable(why)) GTEST_SKIP() << why;
  rtsp_test::RtspServer server;
  ASSERT_TRUE(server.Start("viewer", "pw", {.stream = "mjpeg"}));
  av_log_set_level(AV_LOG_INFO);
  plat::DebugCapture debug;
  StderrCapture err;
  CDecoder decoder;
  int pictures = 0;
  bool planarFullRange = false;
  {
    Collector col;
    CVornLiveNetCtl* net = nullptr;
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, server.Url().c_str(), 0, "viewer", "pw", UNIT_COMPANY_RTSP, 0));
    col.Attach(net);
    ASSERT_EQ(net->Login("viewer", "pw", 1), 0);
    // Play is only called once the content reply has arrived after the login.
    ASSERT_TRUE(col.WaitReply(ACK_CONTENT_INFO, 15000));
    ASSERT_EQ(net->Play(CONTENT_VIDEO, 1, 1), 0);
    ASSERT_TRUE(col.WaitFrames(10, 15000));
    // The connection is stopped and destroyed before the collected frames are read, so decoding
    // works on a finished list.
    net->Stop(CONTENT_VIDEO, 1);
    net->Disconnect();
    DestroyVornLiveNetCtl(&net);
    for (const Seen& s : col.Of(VORNNET_MSG_FRAME)) {
      FrameHeader h;
      ParseFrameHeader(s.header, kFrameHeaderSize, h);
      RecordFields fields;
      fields.encoding = h.encoding;
      fields.key = h.keyFrame != 0;
      fields.resolution = h.resolution;
      // The received data starts with a prefix already, and MakeRecord puts its own in front for
      // these types, so the old one is cut off. The version stays at the default of 2, which adds
      // no trailer.
      RecordPtr record =
          MakeRecord(std::vector<uint8_t>(s.data.begin() + kVideoPrefixSize, s.data.end()), fields);
      if (decoder.DecodeVideo(record.get(), DecodeOptions{.outputFormat = 2, .resolutionOverride = kOwnResolution}) ==
          kNewPicture) {
        ++pictures;
        const vorn::decode::Picture p = decoder.PanelPicture();
        // Overwritten with each picture, so the last decoded one decides.
        planarFullRange = p.format == PixelFormat::Yuv420p && p.fullRange;
      }
    }
  }
  const std::string printed = err.Release();
  // Ten frames were waited for, but five pictures are enough, which leaves room for frames that
  // give none.
  EXPECT_GE(pictures, 5);
  EXPECT_TRUE(planarFullRange) << "the panel draws the JPEG planes at their range";
  EXPECT_EQ(printed, "");
  EXPECT_FALSE(debug.Contains("deprecated pixel format"));
}

}  // namespace
