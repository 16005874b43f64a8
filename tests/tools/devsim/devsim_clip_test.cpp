// The simulator looping an encoded clip made by the real ffmpeg: the network
// library receives it on 127.0.0.1 with the device's frame headers, the
// frames decode across the loop point, a clip that cannot be read stops the
// start, and the simulator's CPU for 1080p clip channels is printed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/sysinfo.h"
#include "tests/imports/vornnet/collector.h"
#include "tests/tools/devsim/program.h"
#include "tools/devsim/device_sim.h"

using namespace devsim_test;
using namespace vornnet;

namespace {

constexpr const char* kPassword = "clip-pass";

// Encodes `seconds` of ffmpeg's test picture into `path`; `options` picks the
// size, rate, encoder and format.
bool MakeClip(const std::string& path, const std::string& source, const std::string& options) {
  const std::string cmd = "ffmpeg -v error -y -f lavfi -i " + source + " " + options + " '" + path + "'";
  return std::system(cmd.c_str()) == 0;
}

// The key flag of every video packet of the file, in decoding order, as
// ffprobe reads it.
std::vector<bool> ProbeKeys(const std::string& path) {
  std::vector<bool> keys;
  std::istringstream lines(Capture("ffprobe -v error -select_streams v:0 -show_entries packet=flags -of csv=p=0 '" +
                                   path + "'"));
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) keys.push_back(line[0] == 'K');
  return keys;
}

struct Client {
  Collector collector;
  CVornLiveNetCtl* net = nullptr;

  bool Open(uint16_t port) {
    if (!CreateVornLiveNetCtl(&net, "127.0.0.1", port, "admin", kPassword, UNIT_COMPANY_DEFAULT, 0)) return false;
    collector.Attach(net);
    return net->Login("admin", kPassword, 1) == 0;
  }
  ~Client() {
    if (net) {
      net->Disconnect();
      DestroyVornLiveNetCtl(&net);
    }
  }
};

// User and system CPU of a process so far, in milliseconds.
double CpuMs(pid_t pid) { return double(plat::TaskCpuMs("/proc/" + std::to_string(pid) + "/stat").value_or(0)); }

}  // namespace

// Each clip is played past its end: every frame carries the device's header
// for the clip (encoding, key flag, size code, clock, title trailer), the
// stream wraps to a key frame with the time stamps still rising, frames come
// no faster than the clip's rate, and the payloads ffmpeg decodes as one
// Annex B stream.
TEST(DevsimClip, LoopsTheClipWithDeviceHeadersAndDecodesAcrossTheLoop) {
  struct Case {
    const char* file;
    const char* source;
    const char* options;
    const char* rawFormat;  // ffmpeg's name for the elementary stream
    uint8_t encoding;
    int width, height, fps;
    uint32_t standard;
    uint8_t version;
  } cases[] = {
      // MP4 holds length-prefixed H.264 with B-frames; a sized title trailer.
      {"clip.mp4", "testsrc2=size=352x288:rate=25", "-t 1.2 -c:v libx264 -g 10", "h264", kEncH264, 352, 288, 25, 0,
       5},
      // A raw H.265 stream at a 525-line size and 30 a second; a fixed title.
      {"clip.h265", "testsrc2=size=352x240:rate=30", "-t 1 -c:v libx265 -x265-params log-level=none:keyint=10",
       "hevc", kEncH265, 352, 240, 30, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Tmp(c.file);
    ASSERT_TRUE(MakeClip(path, c.source, c.options));
    const std::vector<bool> keys = ProbeKeys(path);
    ASSERT_FALSE(keys.empty());
    ASSERT_TRUE(keys[0]);
    const size_t n = keys.size();

    devsim::SimConfig cfg;
    cfg.clipPath = path;
    cfg.channels = 2;
    cfg.headerVersion = c.version;
    cfg.title = "Gate";
    cfg.record = false;
    cfg.users.push_back(devsim::MakeUser("admin", kPassword));
    devsim::DeviceSimulator sim;
    std::string error;
    ASSERT_TRUE(sim.Start(cfg, &error)) << error;
    std::vector<Seen> frames, tables;
    {
      Client cl;
      ASSERT_TRUE(cl.Open(sim.Port()));
      ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
      ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, 2, 1), 0);
      ASSERT_TRUE(cl.collector.WaitFrames(n + 12, 15000));
      ASSERT_EQ(cl.net->Stop(CONTENT_VIDEO, 2), 0);
      ASSERT_TRUE(cl.collector.WaitReply(ACK_STOPVIDEO));
      frames = cl.collector.Of(VORNNET_MSG_FRAME);
      tables = cl.collector.Of(VORNNET_MSG_REPLY, ACK_CONTENT_INFO);
    }
    sim.Stop();

    // The content table describes the clip, not the configured encoder.
    ASSERT_FALSE(tables.empty());
    const std::vector<uint8_t>& video = tables[0].payload;
    ASSERT_GE(video.size(), kStreamEntrySize);
    EXPECT_EQ(video[1], c.encoding);
    EXPECT_EQ(GetU16(&video[4]), c.width);
    EXPECT_EQ(GetU16(&video[6]), c.height);
    EXPECT_EQ(video[9], c.fps);

    ASSERT_GE(frames.size(), n + 12);
    const std::string stream = Tmp(std::string(c.file) + ".received");
    std::ofstream out(stream, std::ios::binary);
    std::vector<std::vector<uint8_t>> payloads;
    uint64_t lastStamp = 0, firstDeviceUs = 0, lastDeviceUs = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      FrameHeader h;
      ASSERT_TRUE(ParseFrameHeader(frames[i].header, kFrameHeaderSize, h));
      EXPECT_EQ(h.content, kFrameVideo);
      EXPECT_EQ(h.version, c.version);
      EXPECT_EQ(h.channel, 2);
      EXPECT_EQ(h.encoding, c.encoding);
      EXPECT_EQ(h.resolution, 6);
      EXPECT_EQ(h.standard, c.standard);
      EXPECT_EQ(h.keyFrame == 1, keys[i % n]);
      EXPECT_GT(h.timestamp, lastStamp);
      lastStamp = h.timestamp;
      const uint64_t deviceUs = uint64_t(h.seconds) * 1000000 + h.micros;
      EXPECT_GE(deviceUs, lastDeviceUs);
      lastDeviceUs = deviceUs;
      if (i == 0) firstDeviceUs = deviceUs;

      const std::vector<uint8_t>& d = frames[i].data;
      ASSERT_EQ(h.dataLength, d.size());
      ASSERT_EQ(CheckFrame(h, d.data(), d.size()), FrameCheck::Ok);
      const size_t trailer = FrameTrailerSize(h, d.data(), d.size());
      if (c.version >= 5) {
        ASSERT_EQ(trailer, 5u);
        EXPECT_EQ(std::string(d.end() - 5, d.end() - 1), "Gate");
      } else {
        ASSERT_EQ(trailer, kFixedTitleSize);
        EXPECT_STREQ(reinterpret_cast<const char*>(&d[d.size() - kFixedTitleSize]), "Gate");
      }
      payloads.emplace_back(d.begin() + long(kVideoPrefixSize), d.end() - long(trailer));
      const std::vector<uint8_t>& p = payloads.back();
      ASSERT_GE(p.size(), 4u);
      EXPECT_TRUE(p[0] == 0 && p[1] == 0 && (p[2] == 1 || (p[2] == 0 && p[3] == 1))) << "Annex B start code";
      if (i >= n) {
        EXPECT_EQ(p, payloads[i - n]) << "the clip repeats";
      }
      out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
    }
    out.close();
    FrameHeader wrapped;
    ASSERT_TRUE(ParseFrameHeader(frames[n].header, kFrameHeaderSize, wrapped));
    EXPECT_EQ(wrapped.keyFrame, 1u) << "the loop starts again on a key frame";
    // Frame k is due k periods after frame 0; allow a period of lateness at 0.
    EXPECT_GE(lastDeviceUs - firstDeviceUs, (frames.size() - 2) * 1000000 / uint64_t(c.fps));

    EXPECT_EQ(Capture("ffmpeg -v error -f " + std::string(c.rawFormat) + " -i '" + stream + "' -f null - 2>&1"), "")
        << "decoding across the loop";
    EXPECT_EQ(Capture("ffprobe -v error -f " + std::string(c.rawFormat) +
                      " -count_frames -show_entries stream=width,height,nb_read_frames -of csv=p=0 '" + stream + "'"),
              std::to_string(c.width) + "," + std::to_string(c.height) + "," + std::to_string(frames.size()) + "\n");
  }
}

// Nothing listens when the clip is missing, is no video, or holds a codec
// the device does not send: the library call fails and the program exits
// with the reason, both at once.
TEST(DevsimClip, AClipThatCannotBeReadFailsTheStart) {
  const std::string text = Tmp("not-a-clip.mp4");
  std::ofstream(text) << "not a video\n";
  const std::string audio = Tmp("tone.wav");
  ASSERT_TRUE(MakeClip(audio, "sine=frequency=440", "-t 0.2"));
  const std::string mjpeg = Tmp("clip-mjpeg.avi");
  ASSERT_TRUE(MakeClip(mjpeg, "testsrc2=size=176x144:rate=25", "-t 0.2 -c:v mjpeg"));
  struct Case {
    std::string path, reason;
  } cases[] = {
      {Tmp("no-such-clip.mp4"), "cannot open"},
      {text, "cannot open"},
      {audio, "holds no video"},
      {mjpeg, "not H.264 or H.265"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    devsim::SimConfig cfg;
    cfg.clipPath = c.path;
    cfg.users.push_back(devsim::MakeUser("admin", kPassword));
    devsim::DeviceSimulator sim;
    std::string error;
    EXPECT_FALSE(sim.Start(cfg, &error));
    EXPECT_EQ(sim.Port(), 0);
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;

    const std::string said = Capture("timeout 30 " + std::string(DEVSIM_PROGRAM) + " --clip '" + c.path +
                                     "' --password p 2>&1; echo status $?");
    EXPECT_NE(said.find(c.path), std::string::npos) << said;
    EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    EXPECT_NE(said.find("status 1\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("listening"), std::string::npos) << said;
  }
}

// Four 1080p channels of a clip played to four clients: the program's CPU
// over three seconds is printed per channel (the figure a load test relies
// on), never asserted.
TEST(DevsimClip, PrintsTheProgramsCpuFor1080pClipChannels) {
  const std::string path = Tmp("clip-1080p.mp4");
  ASSERT_TRUE(MakeClip(path, "testsrc2=size=1920x1080:rate=25", "-t 2 -c:v libx264 -preset veryfast -g 25"));
  constexpr int kChannels = 4;
  Program p({"--port", "0", "--channels", std::to_string(kChannels), "--clip", path, "--password", kPassword});
  const uint16_t port = PortOf(p.Line());
  ASSERT_NE(port, 0);
  std::vector<std::unique_ptr<Client>> clients;
  std::atomic<size_t> received{0};
  for (int ch = 1; ch <= kChannels; ++ch) {
    clients.push_back(std::make_unique<Client>());
    Client& cl = *clients.back();
    cl.collector.hook = [&](const Seen& s) {
      if (s.type == VORNNET_MSG_FRAME) received.fetch_add(1);
    };
    ASSERT_TRUE(cl.Open(port));
    ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
    ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, uint8_t(ch), 1), 0);
  }
  for (auto& cl : clients) ASSERT_TRUE(cl->collector.WaitFrames(5));

  const double cpu0 = CpuMs(p.Pid());
  const size_t frames0 = received.load();
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double cpu = CpuMs(p.Pid()) - cpu0;
  const size_t frames = received.load() - frames0;
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("vorn-devsim --clip 1920x1080 H.264, %d channels: %.0f ms CPU in %.0f ms, %.4f of a core per channel, "
              "%zu frames received (%.1f a second per channel)\n",
              kChannels, cpu, wallMs, cpu / wallMs / kChannels, frames, frames * 1000.0 / wallMs / kChannels);
  EXPECT_GT(frames, 0u);
  clients.clear();
  EXPECT_EQ(p.Terminate(), 0);
}
