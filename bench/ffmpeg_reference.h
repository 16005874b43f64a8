#pragma once
// The reference both live benchmarks measure against, made by the same code:
// N processes of
//   ffmpeg -threads 1 -re -stream_loop -1 -i CLIP -vf scale=W:H:flags=fast_bilinear -pix_fmt bgra -f null -
// (one per stream, decoding and scaling to the panel size in real time),
// measured from /proc as CPU seconds per stream-second after a warm-up.
// With the process helpers the benchmarks share.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/sysinfo.h"

namespace vorn::bench {

using Clock = std::chrono::steady_clock;


inline void SleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

inline double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// User plus system CPU of a process so far, in milliseconds; nullopt once gone.
inline std::optional<uint64_t> ProcessCpuMs(pid_t pid) { return plat::TaskCpuMs("/proc/" + std::to_string(pid) + "/stat"); }

// Starts argv with stdout to `outFd` (or /dev/null when -1) and stderr to
// `errPath` (or /dev/null when empty); `headless` sets VORN_HEADLESS.
inline pid_t Spawn(const std::vector<std::string>& argv, int outFd, const std::string& errPath, bool headless) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  const int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(outFd >= 0 ? outFd : null, 1);
  const int err = errPath.empty() ? null : open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(err >= 0 ? err : null, 2);
  if (headless) setenv("VORN_HEADLESS", "1", 1);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Asks the process to end with SIGTERM; kills it after `graceSeconds`.
// Returns the seconds it took to end after SIGTERM, or nullopt when it had
// to be killed.
inline std::optional<double> Stop(pid_t pid, double graceSeconds) {
  kill(pid, SIGTERM);
  const Clock::time_point asked = Clock::now();
  int status = 0;
  while (SecondsSince(asked) < graceSeconds) {
    if (waitpid(pid, &status, WNOHANG) == pid) return SecondsSince(asked);
    SleepSeconds(0.02);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return std::nullopt;
}

inline bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

// The command line of one reference stream.
inline std::vector<std::string> FfmpegReferenceCommand(const std::string& clip, int width, int height) {
  const std::string scale = "scale=" + std::to_string(width) + ":" + std::to_string(height) + ":flags=fast_bilinear";
  return {"ffmpeg", "-nostdin", "-loglevel", "error", "-threads", "1", "-re", "-stream_loop", "-1",
          "-i", clip, "-vf", scale, "-pix_fmt", "bgra", "-f", "null", "-"};
}

// CPU seconds per stream-second of `streams` reference processes over
// `seconds` after `warmup`; nullopt when one of them ended early.
inline std::optional<double> FfmpegReferenceCoresPerStream(const std::string& clip, int streams, int width, int height,
                                                           double warmup, double seconds) {
  std::vector<pid_t> pids;
  for (int i = 0; i < streams; ++i) pids.push_back(Spawn(FfmpegReferenceCommand(clip, width, height), -1, "", false));
  SleepSeconds(warmup);
  uint64_t before = 0, after = 0;
  bool all = true;
  for (pid_t pid : pids) {
    const auto t = ProcessCpuMs(pid);
    all = all && t;
    before += t.value_or(0);
  }
  SleepSeconds(seconds);
  for (pid_t pid : pids) {
    const auto t = ProcessCpuMs(pid);
    all = all && t && !Exited(pid);
    after += t.value_or(0);
  }
  for (pid_t pid : pids) Stop(pid, 3.0);
  if (!all) return std::nullopt;
  return double(after - before) / 1000.0 / (seconds * streams);
}

}  // namespace vorn::bench
