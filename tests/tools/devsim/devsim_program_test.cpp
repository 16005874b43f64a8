// vorn-devsim as a program: options, users file, the listening line, SIGTERM,
// and the encoded stream it writes for ffprobe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/imports/vornnet/collector.h"
#include "tools/devsim/device_sim.h"

namespace {

std::string Tmp(const std::string& name) {
  const char* d = std::getenv("VORN_TEST_TMP");
  std::string dir = d && *d ? d : "/tmp";
  dir += "/devsim-" + std::to_string(getpid());
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return "/tmp/" + name;
  return dir + "/" + name;
}

std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

// The program with its standard output on a pipe.
class Program {
 public:
  explicit Program(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      std::vector<char*> argv{const_cast<char*>(DEVSIM_PROGRAM)};
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(DEVSIM_PROGRAM, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = fdopen(out[0], "r");
  }
  ~Program() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_) fclose(out_);
  }
  std::string Line() {
    char buf[256] = {};
    if (!out_ || !fgets(buf, sizeof buf, out_)) return {};
    std::string s = buf;
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Exit status after SIGTERM, or -1 when it did not stop within 20 s: ending
  // its sessions joins encoder threads, slow on a loaded machine.
  int Terminate() {
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  bool reaped_ = false;
};

uint16_t PortOf(const std::string& line) {
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return 0;
  return uint16_t(std::stoi(line.substr(prefix.size())));
}

}  // namespace

TEST(DevsimProgram, ServesUsersFromFileAndStopsOnSigterm) {
  const std::string users = Tmp("devsim-users.txt");
  std::ofstream(users) << "# operators\nalice:first-pass\n\nbob:second:pass\n";
  Program p({"--port", "0", "--channels", "2", "--size", "1280x720", "--fps", "10", "--codec", "mjpeg",
             "--users", users});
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
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, "127.0.0.1", port, "alice", "second:pass", 1, 0));
    bad.Attach(net);
    ASSERT_EQ(net->Login("alice", "second:pass", 1), 0);
    ASSERT_TRUE(bad.WaitError());
    EXPECT_EQ(bad.Of(VORNNET_MSG_ERROR)[0].error.code, uint32_t(MON_ERR_WRONG_PASSWORD));
    DestroyVornLiveNetCtl(&net);
  }
  EXPECT_EQ(p.Terminate(), 0);
}

TEST(DevsimProgram, PrintsTheGeneratedAdminPassword) {
  Program p({"--port", "0"});
  const std::string first = p.Line();
  ASSERT_EQ(first.rfind("user admin password ", 0), 0u) << first;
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
  EXPECT_TRUE(col.WaitError());
  EXPECT_EQ(col.Of(VORNNET_MSG_ERROR)[0].error.code, uint32_t(MON_ERR_DISCONNECTED));
  DestroyVornLiveNetCtl(&net);
}

TEST(DevsimProgram, WritesAStreamFfprobeReads) {
  struct Case {
    const char* codec;
    const char* probeName;
  } cases[] = {{"h264", "h264"}, {"h265", "hevc"}, {"mpeg4", "mpeg4"}, {"mjpeg", "mjpeg"}};
  for (const Case& c : cases) {
    const std::string path = Tmp(std::string("devsim-write.") + c.codec);
    std::remove(path.c_str());
    const std::string cmd = std::string(DEVSIM_PROGRAM) + " --codec " + c.codec +
                            " --size 352x288 --fps 25 --frames 30 --write '" + path + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << c.codec;
    const std::string probe = Capture("ffprobe -v error -count_frames -show_entries "
                                      "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" + path + "'");
    EXPECT_EQ(probe, std::string(c.probeName) + ",352,288,30\n") << c.codec;
  }
}

TEST(DevsimProgram, RefusesBadOptionsAndBadUserFiles) {
  for (const char* args : {"--codec vp9", "--size 100", "--fps 0", "--port 70000", "--bogus 1"})
    EXPECT_NE(std::system((std::string(DEVSIM_PROGRAM) + " " + args + " 2>/dev/null").c_str()), 0) << args;
  const std::string users = Tmp("devsim-bad-users.txt");
  std::ofstream(users) << "alice\n";
  std::vector<devsim::User> list;
  std::string error;
  EXPECT_FALSE(devsim::LoadUsers(users, list, error));
  EXPECT_NE(error.find(":1:"), std::string::npos);
}
