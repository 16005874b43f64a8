// Company 100 against a real RTSP server (GStreamer's, from Debian) on
// 127.0.0.1: login with credentials, play, and frames that decode.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstdio>
#include <string>

#include "imports/vornnet/rtsp_live_net_ctl.h"
#include "tests/imports/vornnet/collector.h"

using namespace vornnet;

namespace {

const char* kServerPython = "/usr/bin/python3";

bool ServerAvailable(std::string& why) {
  const std::string check = std::string(kServerPython) +
                            " -c \"import gi; gi.require_version('GstRtspServer','1.0'); "
                            "from gi.repository import GstRtspServer\" >/dev/null 2>&1";
  if (std::system(check.c_str()) != 0) {
    why = "GStreamer's RTSP server is missing: install gir1.2-gst-rtsp-server-1.0 and python3-gi";
    return false;
  }
  if (std::system("gst-inspect-1.0 x264enc >/dev/null 2>&1") != 0 ||
      std::system("gst-inspect-1.0 rtph264pay >/dev/null 2>&1") != 0) {
    why = "GStreamer plug-ins are missing: install gstreamer1.0-plugins-ugly, -good, -base and gstreamer1.0-tools";
    return false;
  }
  return true;
}

// The server runs until its standard input closes.
class RtspServer {
 public:
  bool Start(const std::string& user, const std::string& password) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      const std::string script = std::string(VORN_SOURCE_DIR) + "/tests/imports/vornnet/rtsp_server.py";
      execl(kServerPython, kServerPython, script.c_str(), user.c_str(), password.c_str(), nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    FILE* f = fdopen(out[0], "r");
    char line[128] = {};
    if (!f || !fgets(line, sizeof line, f)) return false;
    fclose(f);
    unsigned p = 0;
    if (std::sscanf(line, "ready %u", &p) != 1) return false;
    port_ = uint16_t(p);
    return true;
  }
  ~RtspServer() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        usleep(20000);
      }
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  uint16_t Port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  uint16_t port_ = 0;
};

}  // namespace

TEST(Rtsp, RealServerStreamPlaysAndDecodes) {
  std::string why;
  if (!ServerAvailable(why)) GTEST_SKIP() << why;
  RtspServer server;
  ASSERT_TRUE(server.Start("viewer", "s3cret:/@"));
  const std::string url = "rtsp://127.0.0.1:" + std::to_string(server.Port()) + "/live";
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

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    ctx->thread_count = 1;
    ASSERT_EQ(avcodec_open2(ctx, codec, nullptr), 0);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int decoded = 0, afterKey = 0;
    uint64_t last = 0;
    bool sawKey = false;
    for (const Seen& s : col.Of(VORNNET_MSG_FRAME)) {
      EXPECT_EQ(s.userValue, 42u);
      FrameHeader h;
      ParseFrameHeader(s.header, kFrameHeaderSize, h);
      EXPECT_EQ(h.encoding, kEncH264);
      EXPECT_EQ(h.resolution, 6);
      EXPECT_EQ(h.channel, 1);
      EXPECT_GT(h.timestamp, last);
      last = h.timestamp;
      EXPECT_EQ(h.dataLength, s.data.size());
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
    av_frame_free(&frame);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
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
