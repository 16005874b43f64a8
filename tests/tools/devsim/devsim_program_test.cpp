// vorn-devsim as a program: options, users file, the listening line, SIGTERM,
// and the encoded stream it writes for ffprobe.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/imports/vornnet/collector.h"
#include "tests/tools/devsim/program.h"
#include "tools/devsim/device_sim.h"

using namespace devsim_test;

// One client logs in as the file's last user and plays video, a second is turned away, and only
// then is the program stopped, so both sessions run against the same process.
TEST(DevsimProgram, ServesUsersFromFileAndStopsOnSigterm) {
  const std::string users = Tmp("devsim-users.txt");
  // The comment line and the blank line have to be skipped, and a line splits at its first colon
  // only: bob's password is "second:pass", as his login below shows.
  std::ofstream(users) << "# operators\nalice:first-pass\n\nbob:second:pass\n";
  Program p({"--port", "0", "--channels", "2", "--size", "1280x720", "--fps", "10", "--codec", "mjpeg",
             "--users", users});
  // Port 0 leaves the choice of port to the system, so the listening line is the only place to
  // learn it. Reading that line also holds the test back until the program has printed it.
  const uint16_t port = PortOf(p.Line());
  ASSERT_NE(port, 0);
  {
    Collector col;
    CVornLiveNetCtl* net = nullptr;
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, "127.0.0.1", port, "bob", "second:pass", 1, 0));
    col.Attach(net);
    ASSERT_EQ(net->Login("bob", "second:pass", 1), 0);
    ASSERT_TRUE(col.WaitReply(ACK_CONTENT_INFO));
    EXPECT_EQ(net->GetChannelCount(), 2);
    ASSERT_EQ(net->Play(CONTENT_VIDEO, 2, 1), 0);
    ASSERT_TRUE(col.WaitFrames(3));
    for (const Seen& f : col.Of(VORNNET_MSG_FRAME)) {
      vornnet::FrameHeader h;
      ASSERT_TRUE(vornnet::ParseFrameHeader(f.header, sizeof f.header, h));
      EXPECT_EQ(h.channel, 2);
      EXPECT_EQ(h.encoding, vornnet::kEncJpeg);
      EXPECT_EQ(h.resolution, 9);
    }
    DestroyVornLiveNetCtl(&net);

    Collector bad;
    // The password is valid, but for bob: it must be checked against the named user, not against
    // the whole list.
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, "127.0.0.1", port, "alice", "second:pass", 1, 0));
    bad.Attach(net);
    // Login returns 0 here too, because it does not wait for the device's verdict; the refusal
    // arrives later as an error message.
    ASSERT_EQ(net->Login("alice", "second:pass", 1), 0);
    ASSERT_TRUE(bad.WaitError());
    EXPECT_EQ(bad.Of(VORNNET_MSG_ERROR)[0].error.code, uint32_t(MON_ERR_WRONG_PASSWORD));
    DestroyVornLiveNetCtl(&net);
  }
  // A program that left SIGTERM unhandled would give 128 + 15 = 143 here, so 0 shows that it
  // caught the signal and exited by itself.
  EXPECT_EQ(p.Terminate(), 0);
}

TEST(DevsimProgram, PrintsTheGeneratedAdminPassword) {
  // With neither --users nor --password given, the program makes up the password and prints it on
  // a line ahead of the listening line, so the two lines must be read in this order.
  Program p({"--port", "0"});
  const std::string first = p.Line();
  ASSERT_EQ(first.rfind("user admin password ", 0), 0u) << first;
  // "user admin password " is 20 characters long, and Line() has already dropped the newline, so
  // the rest is the exact password.
  const std::string password = first.substr(20);
  const uint16_t port = PortOf(p.Line());
  ASSERT_NE(port, 0);
  Collector col;
  CVornLiveNetCtl* net = nullptr;
  ASSERT_TRUE(CreateVornLiveNetCtl(&net, "127.0.0.1", port, "admin", password.c_str(), 1, 0));
  col.Attach(net);
  ASSERT_EQ(net->Login("admin", password.c_str(), 1), 0);
  EXPECT_TRUE(col.WaitReply(ACK_CONNECT));
  ASSERT_EQ(net->Play(CONTENT_VIDEO, 1, 1), 0);
  ASSERT_TRUE(col.WaitFrames(2));
  // SIGTERM with a client playing: the program ends its sessions and exits.
  EXPECT_EQ(p.Terminate(), 0);
  // The client never asked to disconnect, so this error comes from the device ending the session.
  // The control must stay alive until it has been reported.
  EXPECT_TRUE(col.WaitError());
  EXPECT_EQ(col.Of(VORNNET_MSG_ERROR)[0].error.code, uint32_t(MON_ERR_DISCONNECTED));
  DestroyVornLiveNetCtl(&net);
}

TEST(DevsimProgram, WritesAStreamFfprobeReads) {
  struct Case {
    const char* codec;
    // ffprobe's own name for the codec, which differs from the option's only for h265.
    const char* probeName;
  } cases[] = {{"h264", "h264"}, {"h265", "hevc"}, {"mpeg4", "mpeg4"}, {"mjpeg", "mjpeg"}};
  for (const Case& c : cases) {
    const std::string path = Tmp(std::string("devsim-write.") + c.codec);
    // A file left at this path earlier must not be probed in place of this run's output.
    std::remove(path.c_str());
    const std::string cmd = std::string(DEVSIM_PROGRAM) + " --codec " + c.codec +
                            " --size 352x288 --fps 25 --frames 30 --write '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << c.codec;
    // With -count_frames ffprobe reads the whole stream and counts its frames, so the 30 comes
    // from the data and not from a header.
    const std::string probe = Capture("ffprobe -v error -count_frames -show_entries "
                                      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" + path + "'");
    EXPECT_EQ(probe, std::string(c.probeName) + ",352,288,30\n") << c.codec;
  }
}

TEST(DevsimProgram, PresetAndModelOptionsReachThePtzAnswers) {
  // Presets are given as number:name pairs. Asking for 3 must find "Gate", although it is second
  // in the list.
  Program p({"--port", "0", "--channels", "2", "--password", "pw", "--ptz-presets", "1:Door,3:Gate", "--model",
             "ORVA-K240"});
  const uint16_t port = PortOf(p.Line());
  ASSERT_NE(port, 0);
  {
    Collector col;
    CVornLiveNetCtl* net = nullptr;
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, "127.0.0.1", port, "admin", "pw", 1, 0));
    col.Attach(net);
    ASSERT_EQ(net->Login("admin", "pw", 1), 0);
    ASSERT_TRUE(col.WaitReply(ACK_CONTENT_INFO));
    vornnet_ptz_request r;
    r.channel = 2;
    r.operation = PTZ_PRESET_INFO;
    r.a = 3;
    ASSERT_EQ(net->SendPtzRequest(r), 0);
    // Only the operation changes; the channel and the preset number stay set from the first
    // request.
    r.operation = PTZ_MODEL_TEXT;
    ASSERT_EQ(net->SendPtzRequest(r), 0);
    // Waiting for the second answer is enough: the comparison below also requires the preset's
    // answer to have come before it.
    ASSERT_TRUE(col.WaitFor([](const Seen& s) {
      return s.param == ACK_PTZ && reinterpret_cast<const vornnet_ptz_reply_t*>(s.payload.data())->operation ==
                                       PTZ_MODEL_TEXT;
    }));
    std::vector<std::string> names;
    for (const Seen& s : col.Of(VORNNET_MSG_REPLY, ACK_PTZ))
      names.push_back(reinterpret_cast<const vornnet_ptz_reply_t*>(s.payload.data())->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Gate", "ORVA-K240"}));
    DestroyVornLiveNetCtl(&net);
  }
  EXPECT_EQ(p.Terminate(), 0);
}

TEST(DevsimProgram, RefusesBadOptionsAndBadUserFiles) {
  // std::system returns only when the program exits, so an entry added here must be one that is
  // refused at start; accepted options would leave it serving and hold up the test.
  for (const char* args :
       {"--ptz-presets Door", "--model 0123456789012345678901234567890123", "--codec vp9", "--size 100", "--fps 0", "--port 70000", "--bogus 1", "--clip c.mp4 --fps 30"})
    EXPECT_NE(std::system((std::string(DEVSIM_PROGRAM) + " " + args + " 2>/dev/null").c_str()), 0) << args;
  const std::string users = Tmp("devsim-bad-users.txt");
  std::ofstream(users) << "alice\n";
  std::vector<devsim::User> list;
  std::string error;
  EXPECT_FALSE(devsim::LoadUsers(users, list, error));
  EXPECT_NE(error.find(":1:"), std::string::npos);
}
