#pragma once
// Helpers for tests that run vorn-devsim (DEVSIM_PROGRAM) as a child process
// and hand its output to outside readers.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace devsim_test {

// A path in this test process's own folder under VORN_TEST_TMP.
inline std::string Tmp(const std::string& name) {
  const char* d = std::getenv("VORN_TEST_TMP");
  std::string dir = d && *d ? d : "/tmp";
  dir += "/devsim-" + std::to_string(getpid());
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0) return "/tmp/" + name;
  return dir + "/" + name;
}

// The standard output of a shell command.
inline std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  char buf[4096];
  size_t n;
  while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  if (p) pclose(p);
  return out;
}

// The program with its standard output on a pipe; killed when still running
// at destruction.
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
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t Pid() const { return pid_; }
  // The next line of standard output; empty at its end.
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

// The port of a "listening on 127.0.0.1:PORT" line; 0 for any other line.
inline uint16_t PortOf(const std::string& line) {
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) return 0;
  return uint16_t(std::stoi(line.substr(prefix.size())));
}

}  // namespace devsim_test
