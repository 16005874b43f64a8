// Company 100 against a real RTSP server (GStreamer's, from Debian) on
// 127.0.0.1: login with credentials, play, and frames that decode.
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>

#include "imports/vornnet/rtsp_live_net_ctl.h"
#include "tests/imports/vornnet/collector.h"
#include "tests/imports/vornnet/rtsp_server.h"

using namespace vornnet;

using rtsp_test::RtspServer;
using rtsp_test::ServerAvailable;

namespace {

// FFmpeg's own H.264 decoder, one thread, to check what the library hands on.
struct H264Decoder {
  AVCodecContext* ctx = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool Open() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    return avcodec_open2(ctx, codec, nullptr) == 0;
  }
  ~H264Decoder() {
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
  }
};

}  // namespace

TEST(Rtsp, RealServerStreamPlaysAndDecodes) {
  std::string why;
  if (!ServerAvailable(why)) GTEST_SKIP() << why;
  RtspServer server;
  ASSERT_TRUE(server.Start("viewer", "s3cret:/@"));
  const std::string url = server.Url();
  {
    Collector col;
    CVornLiveNetCtl* net = nullptr;
    // The address alone selects RTSP, whatever company the caller passed.
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, url.c_str(), 0, "viewer", "s3cret:/@", UNIT_COMPANY_DEFAULT, 0));
    ASSERT_NE(dynamic_cast<CRTSPLiveNetCtl*>(net), nullptr);
    col.Attach(net);
    net->SetUserDefinedValue(42);
    ASSERT_EQ(net->Login("viewer", "s3cret:/@", 1), 0);
    ASSERT_TRUE(col.WaitReply(ACK_CONTENT_INFO, 15000));
    auto info = col.Of(VORNNET_MSG_REPLY, ACK_CONTENT_INFO);
    ASSERT_EQ(info[0].count, 1u);
    EXPECT_EQ(info[0].payload[1], kEncH264);
    ASSERT_EQ(net->Play(CONTENT_VIDEO, 1, 1), 0);
    ASSERT_TRUE(col.WaitReply(ACK_PLAYVIDEO));
    ASSERT_TRUE(col.WaitFrames(60, 15000));
    net->Stop(CONTENT_VIDEO, 1);
    net->Disconnect();
    DestroyVornLiveNetCtl(&net);

    H264Decoder d;
    ASSERT_TRUE(d.Open());
    AVCodecContext* ctx = d.ctx;
    AVPacket* pkt = d.pkt;
    AVFrame* frame = d.frame;
    int decoded = 0, afterKey = 0;
    uint64_t last = 0;
    bool sawKey = false, sawDrawn = false;
    const auto frames = col.Of(VORNNET_MSG_FRAME);
    ASSERT_FALSE(frames.empty());
    for (const Seen& s : frames) {
      EXPECT_EQ(s.userValue, 42u);
      FrameHeader h;
      ParseFrameHeader(s.header, kFrameHeaderSize, h);
      EXPECT_EQ(h.encoding, kEncH264);
      EXPECT_EQ(h.resolution, 6);
      EXPECT_EQ(h.channel, 1);
      EXPECT_GT(h.timestamp, last);
      last = h.timestamp;
      EXPECT_EQ(h.dataLength, s.data.size());
      // The group that began before Play comes first, from its key frame,
      // all of it but its last picture marked not to be drawn.
      if (&s == &frames.front()) {
        EXPECT_EQ(h.keyFrame, 1u) << "play starts on a key frame";
      }
      if (sawDrawn) {
        EXPECT_EQ(h.noDraw, 0u);
      }
      sawDrawn |= h.noDraw == 0;
      sawKey |= h.keyFrame == 1;
      if (sawKey) ++afterKey;
      pkt->data = const_cast<uint8_t*>(s.data.data()) + kVideoPrefixSize;
      pkt->size = int(s.data.size() - kVideoPrefixSize);
      if (avcodec_send_packet(ctx, pkt) == 0)
        while (avcodec_receive_frame(ctx, frame) == 0) {
          EXPECT_EQ(frame->width, 352);
          EXPECT_EQ(frame->height, 288);
          ++decoded;
        }
    }
    avcodec_send_packet(ctx, nullptr);
    while (avcodec_receive_frame(ctx, frame) == 0) ++decoded;
    EXPECT_TRUE(sawKey);
    EXPECT_GE(decoded, afterKey) << "every frame from the first key frame on decodes";
    EXPECT_GE(afterKey, 10);
  }
  {
    Collector col;
    CVornLiveNetCtl* net = nullptr;
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, url.c_str(), 0, "viewer", "wrong", UNIT_COMPANY_RTSP, 0));
    col.Attach(net);
    ASSERT_EQ(net->Login("viewer", "wrong", 1), 0);
    ASSERT_TRUE(col.WaitError(15000));
    EXPECT_EQ(col.Of(VORNNET_MSG_ERROR)[0].error.code, uint32_t(MON_ERR_WRONG_PASSWORD));
    DestroyVornLiveNetCtl(&net);
  }
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
  EXPECT_EQ(VornOutstandingBlocks(), 0);
}

TEST(Rtsp, CredentialsArePercentEncodedIntoTheUrl) {
  EXPECT_EQ(CRTSPLiveNetCtl::UrlWithCredentials("rtsp://cam:554/s", "u@x", "p:/w"),
            "rtsp://u%40x:p%3A%2Fw@cam:554/s");
  EXPECT_EQ(CRTSPLiveNetCtl::UrlWithCredentials("rtsp://a:b@cam/s", "u", "p"), "rtsp://a:b@cam/s");
  EXPECT_EQ(CRTSPLiveNetCtl::UrlWithCredentials("rtsp://cam/s", "", "p"), "rtsp://cam/s");
}

namespace {

// Logs in and plays; true when n frames arrive. The object is destroyed.
bool PlaysFrames(const std::string& url, size_t n, Collector& col) {
  CVornLiveNetCtl* net = nullptr;
  if (!CreateVornLiveNetCtl(&net, url.c_str(), 0, "viewer", "pw", UNIT_COMPANY_RTSP, 0)) return false;
  col.Attach(net);
  bool ok = net->Login("viewer", "pw", 1) == 0 && col.WaitReply(ACK_CONTENT_INFO, 15000) &&
            net->Play(CONTENT_VIDEO, 1, 1) == 0 && col.WaitFrames(n, 15000);
  net->Disconnect();
  DestroyVornLiveNetCtl(&net);
  return ok;
}

}  // namespace

// A camera that refuses interleaved TCP (461) is played over UDP.
TEST(Rtsp, UdpOnlyServerPlays) {
  std::string why;
  if (!ServerAvailable(why)) GTEST_SKIP() << why;
  RtspServer server;
  ASSERT_TRUE(server.Start("viewer", "pw", {.udpOnly = true}));
  Collector col;
  EXPECT_TRUE(PlaysFrames(server.Url(), 25, col));
  EXPECT_TRUE(col.Of(VORNNET_MSG_ERROR).empty());
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
  EXPECT_EQ(VornOutstandingBlocks(), 0);
}

// Sources with no picture to show fail the login once, with the connect
// failure marked final, before any acknowledgement.
TEST(Rtsp, SourcesWithoutAPictureFailTheLogin) {
  std::string why;
  if (!ServerAvailable(why)) GTEST_SKIP() << why;
  for (const char* stream : {"audio-only", "garbage"}) {
    RtspServer server;
    ASSERT_TRUE(server.Start("viewer", "pw", {.stream = stream})) << stream;
    Collector col;
    CVornLiveNetCtl* net = nullptr;
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, server.Url().c_str(), 0, "viewer", "pw", UNIT_COMPANY_RTSP, 0));
    col.Attach(net);
    ASSERT_EQ(net->Login("viewer", "pw", 1), 0);
    ASSERT_TRUE(col.WaitError(20000)) << stream;
    const auto errors = col.Of(VORNNET_MSG_ERROR);
    ASSERT_EQ(errors.size(), 1u) << stream;
    EXPECT_EQ(errors[0].error.code, uint32_t(MON_ERR_CONNECT_FAIL)) << stream;
    EXPECT_EQ(errors[0].word, kErrorFinal) << stream << ": trying again cannot help";
    EXPECT_TRUE(col.Of(VORNNET_MSG_REPLY).empty()) << stream;
    EXPECT_EQ(net->GetLastErrorNo(), uint32_t(MON_ERR_CONNECT_FAIL)) << stream;
    DestroyVornLiveNetCtl(&net);
  }
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
  EXPECT_EQ(VornOutstandingBlocks(), 0);
}

namespace {

std::atomic<int> g_concealed{0};

void CountConcealment(void*, int, const char* format, va_list) {
  if (format && std::strstr(format, "concealing")) g_concealed.fetch_add(1);
}

}  // namespace

// A camera that repeats its parameter sets before every slice of a key
// frame: each frame still holds one whole picture, which decodes without
// errors to conceal.
TEST(Rtsp, ParameterSetsBeforeEveryKeyFrameDecodeWhole) {
  std::string why;
  if (!ServerAvailable(why)) GTEST_SKIP() << why;
  RtspServer server;
  ASSERT_TRUE(server.Start("viewer", "pw", {.stream = "config-every"}));
  Collector col;
  ASSERT_TRUE(PlaysFrames(server.Url(), 40, col));

  H264Decoder d;
  ASSERT_TRUE(d.Open());
  AVCodecContext* ctx = d.ctx;
  AVPacket* pkt = d.pkt;
  AVFrame* frame = d.frame;
  av_log_set_callback(&CountConcealment);
  int keys = 0, afterKey = 0, pictures = 0, damaged = 0;
  uint64_t lastTimestamp = 0;
  for (const Seen& s : col.Of(VORNNET_MSG_FRAME)) {
    FrameHeader h;
    ParseFrameHeader(s.header, kFrameHeaderSize, h);
    // Pictures kept from before Play go out one millisecond apart.
    if (lastTimestamp && h.noDraw == 0) {
      EXPECT_GT(h.timestamp, lastTimestamp + 20) << "one frame per picture of a 25 fps stream";
    }
    lastTimestamp = h.noDraw == 0 ? h.timestamp : 0;
    keys += h.keyFrame;
    if (keys == 0) continue;
    ++afterKey;
    pkt->data = const_cast<uint8_t*>(s.data.data()) + kVideoPrefixSize;
    pkt->size = int(s.data.size() - kVideoPrefixSize);
    if (avcodec_send_packet(ctx, pkt) == 0)
      while (avcodec_receive_frame(ctx, frame) == 0) {
        ++pictures;
        damaged += frame->decode_error_flags != 0;
      }
  }
  avcodec_send_packet(ctx, nullptr);
  while (avcodec_receive_frame(ctx, frame) == 0) ++pictures;
  av_log_set_callback(&av_log_default_callback);
  EXPECT_GE(keys, 2);
  EXPECT_EQ(pictures, afterKey);
  EXPECT_EQ(damaged, 0);
  EXPECT_EQ(g_concealed.load(), 0);
}
