#pragma once
// GStreamer's RTSP server (from Debian) on 127.0.0.1, run as a child
// process by the RTSP tests: rtsp_server.py beside this file names the
// streams it can serve. Needs VORN_SOURCE_DIR defined by the test target.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace rtsp_test {

inline const char* kServerPython = "/usr/bin/python3";

// False, with the reason, when the server or its plug-ins are not installed.
inline bool ServerAvailable(std::string& why) {
  const std::string check = std::string(kServerPython) +
                            " -c \"import gi; gi.require_version('GstRtspServer','1.0'); "
                            "from gi.repository import GstRtspServer\" >/dev/null 2>&1";
  if (std::system(check.c_str()) != 0) {
    why = "GStreamer's RTSP server is missing: install gir1.2-gst-rtsp-server-1.0 and python3-gi";
    return false;
  }
  for (const char* element : {"x264enc", "rtph264pay", "jpegenc", "mulawenc"}) {
    if (std::system(("gst-inspect-1.0 " + std::string(element) + " >/dev/null 2>&1").c_str()) != 0) {
      why = "GStreamer plug-ins are missing: install gstreamer1.0-plugins-ugly, -good, -base and gstreamer1.0-tools";
      return false;
    }
  }
  return true;
}

struct ServerOptions {
  std::string stream = "h264";  // a name from rtsp_server.py
  bool udpOnly = false;         // the server refuses interleaved TCP with 461
  uint16_t port = 0;            // 0: any free port
};

// The server runs until its standard input closes (Stop or the destructor).
class RtspServer {
 public:
  bool Start(const std::string& user, const std::string& password, const ServerOptions& o = {}) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return false;
    const std::string script = std::string(VORN_SOURCE_DIR) + "/tests/imports/vornnet/rtsp_server.py";
    std::vector<std::string> args = {kServerPython, script, user, password, "--stream", o.stream,
                                     "--port", std::to_string(o.port)};
    if (o.udpOnly) args.push_back("--udp-only");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      // GStreamer's own warnings are not the test's output.
      if (FILE* null = std::fopen("/dev/null", "w")) dup2(fileno(null), 2);
      close(in[1]);
      close(out[0]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(kServerPython, argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    FILE* f = fdopen(out[0], "r");
    char line[128] = {};
    const bool got = f && fgets(line, sizeof line, f);
    if (f) fclose(f);
    unsigned p = 0;
    if (!got || std::sscanf(line, "ready %u", &p) != 1) return false;
    port_ = uint16_t(p);
    return true;
  }
  void Stop() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
    if (pid_ > 0) {
      for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
          pid_ = -1;
          return;
        }
        usleep(20000);
      }
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
  }
  ~RtspServer() { Stop(); }
  uint16_t Port() const { return port_; }
  std::string Url() const { return "rtsp://127.0.0.1:" + std::to_string(port_) + "/live"; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  uint16_t port_ = 0;
};

}  // namespace rtsp_test
