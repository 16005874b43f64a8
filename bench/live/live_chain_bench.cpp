// live_chain_bench [--quick] [--channels 1,4,...] [--rounds R] [--seconds S] [--clip FILE]
//
// The chain a user runs, measured from outside: vorn-viewer with its built-in
// simulator looping a 1080p25 H.264 clip (--clip) on N channels into an
// N-panel grid of a 1920x1080 headless window, against N processes of
//   ffmpeg -threads 1 -re -stream_loop -1 -i clip -vf scale=W:H:flags=fast_bilinear -pix_fmt bgra -f null -
// for the same panel size. Each side runs as child processes for the same
// window after a warm-up; their CPU (utime + stime) and memory come from
// /proc. Rounds alternate viewer, reference, viewer, reference; medians and
// spreads are printed. Per panel frame counts come from `vorn-viewer --stats`
// when the viewer has it. The last viewer round of the largest N is profiled
// with perf after its window. Targets are printed, never asserted.
//
// The viewer's CPU includes its simulator, which costs under a hundredth of
// a core per clip channel.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/ffmpeg_reference.h"

namespace {

using namespace vorn::bench;

constexpr int kWindowWidth = 1920;
constexpr int kWindowHeight = 1080;
constexpr double kStreamFps = 25.0;
constexpr double kRateTolerance = 0.05;  // a panel within 5% of the stream's rate holds it

// The main thread's own ticks: the user-interface thread of vorn-viewer.
std::optional<uint64_t> MainThreadCpuMs(pid_t pid) {
  const std::string p = std::to_string(pid);
  return plat::TaskCpuMs("/proc/" + p + "/task/" + p + "/stat");
}

// A "VmRSS:"-like line of /proc/PID/status in kB, 0 when absent.
uint64_t StatusKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
  return 0;
}

// The cell a panel gets in a k x k grid of the window (the control's layout:
// two-pixel frames around and between cells); the whole window for one.
struct Size {
  int width, height;
};
Size PanelSize(int channels) {
  int k = 1;
  while (k * k < channels) ++k;
  if (k == 1) return {kWindowWidth, kWindowHeight};
  return {(kWindowWidth - (2 * k + 2)) / k, (kWindowHeight - (2 * k + 2)) / k};
}

// --- the viewer's --stats lines ---

struct PanelCount {
  uint64_t drawn = 0, dropped = 0;
  double at = 0;  // seconds since the run began, when the line arrived
};

// Reads the viewer's standard output on a thread of its own (so the viewer
// never blocks on it) and keeps each panel's latest
// "stats PANEL received decoded drawn dropped ..." line.
class StatsReader {
 public:
  explicit StatsReader(int fd) : fd_(fd), start_(Clock::now()), thread_([this] { Run(); }) {}
  ~StatsReader() {
    thread_.join();
    close(fd_);
  }
  std::map<int, PanelCount> Snapshot() {
    std::lock_guard lock(mutex_);
    return latest_;
  }

 private:
  void Run() {
    std::string pending;
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;  // the viewer ended
      pending.append(buffer, size_t(n));
      size_t end;
      while ((end = pending.find('\n')) != std::string::npos) {
        Parse(pending.substr(0, end));
        pending.erase(0, end + 1);
      }
    }
  }
  void Parse(const std::string& line) {
    if (line.rfind("stats ", 0) != 0) return;
    std::istringstream in(line.substr(6));
    long long panel = 0;
    unsigned long long received = 0, decoded = 0, drawn = 0, dropped = 0;
    if (!(in >> panel >> received >> decoded >> drawn >> dropped)) return;  // the process line and the like
    std::lock_guard lock(mutex_);
    latest_[int(panel)] = {drawn, dropped, SecondsSince(start_)};
  }

  const int fd_;
  const Clock::time_point start_;
  std::mutex mutex_;  // guards latest_
  std::map<int, PanelCount> latest_;
  std::thread thread_;
};

// --- one round of each side ---

struct Round {
  bool ok = false;
  std::string problem;
  double coresPerStream = 0;  // CPU seconds per stream-second
  // The viewer only.
  double uiCores = 0;
  double rssMbPerChannel = 0, hwmMbPerChannel = 0;
  bool hasStats = false;
  int panelsSeen = 0;
  double minFps = 0, medianFps = 0;
  uint64_t dropped = 0;
  std::optional<double> stopSeconds;  // SIGTERM to exit
  std::string profile;                // after the window, in the last round of the largest N
};

struct Settings {
  std::string viewer, clip, logPath;
  double warmup = 4, seconds = 8;
  bool stats = false;
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Warm-up grows with N: the viewer connects and plays each channel in turn.
double WarmupFor(const Settings& s, int channels) { return s.warmup + channels / 8.0; }

// Where the viewer spends its time: `perf` samples it for two seconds and
// the heaviest libraries and functions by their own time are returned as
// text, empty without perf.
std::string Profile(pid_t pid, const std::string& dataPath) {
  const std::string record = "perf record -q -F 199 -p " + std::to_string(pid) + " -o '" + dataPath +
                             "' -- sleep 2 >/dev/null 2>&1";
  if (std::system(record.c_str()) != 0) return {};
  std::string text;
  for (const char* key : {"dso", "symbol"}) {
    const std::string report = "perf report -i '" + dataPath + "' --stdio --no-children --sort " + key +
                               " 2>/dev/null | grep -v '^#' | grep -v '^$' | head -5";
    FILE* out = popen(report.c_str(), "r");
    if (!out) continue;
    text += std::string("  profile by ") + key + ":\n";
    char line[512];
    while (std::fgets(line, sizeof line, out)) {
      std::string l = line;
      while (!l.empty() && (l.back() == '\n' || l.back() == ' ' || l.back() == '-')) l.pop_back();
      text += "   " + l + "\n";
    }
    pclose(out);
  }
  return text;
}

Round RunViewer(const Settings& s, int channels, bool profile) {
  Round r;
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return r.problem = "no pipe", r;
  std::vector<std::string> argv = {s.viewer, "--clip", s.clip, "--channels", std::to_string(channels), "--size",
                                   std::to_string(kWindowWidth) + "x" + std::to_string(kWindowHeight)};
  if (s.stats) argv.push_back("--stats");
  const pid_t pid = Spawn(argv, pipeFds[1], s.logPath, true);
  close(pipeFds[1]);
  {
    StatsReader stats(pipeFds[0]);
    SleepSeconds(WarmupFor(s, channels));
    const auto cpu0 = ProcessCpuMs(pid), ui0 = MainThreadCpuMs(pid);
    const auto panels0 = stats.Snapshot();
    SleepSeconds(s.seconds);
    const auto cpu1 = ProcessCpuMs(pid), ui1 = MainThreadCpuMs(pid);
    const auto panels1 = stats.Snapshot();
    const uint64_t rss = StatusKb(pid, "VmRSS:"), hwm = StatusKb(pid, "VmHWM:");
    const bool died = Exited(pid);
    if (!died && profile) r.profile = Profile(pid, s.logPath + ".perf");
    if (!died) r.stopSeconds = Stop(pid, 5.0);
    if (died || !cpu0 || !cpu1 || !ui0 || !ui1) {
      r.problem = "the viewer ended early (see " + s.logPath + ")";
      return r;
    }
    const double streamSeconds = s.seconds * channels;
    r.coresPerStream = double(*cpu1 - *cpu0) / 1000.0 / streamSeconds;
    r.uiCores = double(*ui1 - *ui0) / 1000.0 / s.seconds;
    r.rssMbPerChannel = rss / 1024.0 / channels;
    r.hwmMbPerChannel = hwm / 1024.0 / channels;
    // Panels that did not report in both snapshots count as 0 frames a second.
    r.hasStats = !panels1.empty();
    std::vector<double> fps;
    for (const auto& [panel, end] : panels1) {
      const auto begin = panels0.find(panel);
      if (begin == panels0.end() || end.at <= begin->second.at) {
        fps.push_back(0);
        continue;
      }
      fps.push_back(double(end.drawn - begin->second.drawn) / (end.at - begin->second.at));
      r.dropped += end.dropped - begin->second.dropped;
    }
    r.panelsSeen = int(fps.size());
    while (r.hasStats && int(fps.size()) < channels) fps.push_back(0);  // a panel that never reported
    if (!fps.empty()) {
      r.minFps = *std::min_element(fps.begin(), fps.end());
      r.medianFps = Median(fps);
    }
  }
  r.ok = true;
  return r;
}

Round RunReference(const Settings& s, int channels) {
  Round r;
  const Size panel = PanelSize(channels);
  // ffmpeg starts at once; half the viewer's warm-up.
  const auto cores =
      FfmpegReferenceCoresPerStream(s.clip, channels, panel.width, panel.height, WarmupFor(s, channels) / 2, s.seconds);
  if (!cores) return r.problem = "an ffmpeg process ended early", r;
  r.coresPerStream = *cores;
  r.ok = true;
  return r;
}

// --- the table ---

struct Result {
  int channels = 0;
  std::vector<Round> viewer, reference;
};

// Median and spread (smallest to largest) of one figure over rounds.
struct Spread {
  double median = 0, low = 0, high = 0;
};
template <typename F>
Spread Over(const std::vector<Round>& rounds, F figure) {
  std::vector<double> v;
  for (const Round& r : rounds)
    if (r.ok) v.push_back(figure(r));
  if (v.empty()) return {};
  return {Median(v), *std::min_element(v.begin(), v.end()), *std::max_element(v.begin(), v.end())};
}

std::string Show(const Spread& s, const char* format) {
  char a[32], b[32], c[32];
  std::snprintf(a, sizeof a, format, s.median);
  std::snprintf(b, sizeof b, format, s.low);
  std::snprintf(c, sizeof c, format, s.high);
  return std::string(a) + " [" + b + ".." + c + "]";
}

// The rate holds: no drop and every panel within 5% of 25 a second, in
// every round.
bool Holds(const Result& r) {
  bool any = false;
  for (const Round& v : r.viewer) {
    if (!v.ok || !v.hasStats) return false;
    any = true;
    if (v.dropped != 0 || v.panelsSeen < r.channels) return false;
    if (v.minFps < kStreamFps * (1 - kRateTolerance)) return false;
  }
  return any;
}

bool HaveStats(const Result& r) {
  return std::any_of(r.viewer.begin(), r.viewer.end(), [](const Round& v) { return v.ok && v.hasStats; });
}

const Result* Find(const std::vector<Result>& results, int channels) {
  for (const Result& r : results)
    if (r.channels == channels) return &r;
  return nullptr;
}

double Ratio(const Result& r) {
  const double ref = Over(r.reference, [](const Round& x) { return x.coresPerStream; }).median;
  return ref > 0 ? Over(r.viewer, [](const Round& x) { return x.coresPerStream; }).median / ref : 0;
}

// A figure's verdict counts only while the panels drew every frame: a viewer
// that stops drawing is cheap too.
const char* Verdict(const Result& r, bool figureMet) {
  if (!figureMet) return "NOT MET";
  if (!HaveStats(r)) return "met by the figure, frame rate unknown (no --stats lines)";
  return Holds(r) ? "MET" : "NOT MET (the panels did not hold 25 fps)";
}

void PrintTargets(const std::vector<Result>& results) {
  std::printf("\ntargets (printed, not asserted):\n");
  auto ratioTarget = [&](int n, double most, const char* what) {
    const Result* r = Find(results, n);
    if (!r) return (void)std::printf("  N=%-2d %s: viewer/ffmpeg <= %.2f: not measured\n", n, what, most);
    const double q = Ratio(*r);
    std::printf("  N=%-2d %s: viewer/ffmpeg <= %.2f: %.2f  %s\n", n, what, most, q, Verdict(*r, q > 0 && q <= most));
  };
  const Size p16 = PanelSize(16);
  char what16[64];
  std::snprintf(what16, sizeof what16, "(%dx%d panels)", p16.width, p16.height);
  ratioTarget(16, 1.05, what16);
  ratioTarget(1, 1.10, "(full-screen panel)");

  int largest = 0;
  bool statsKnown = false;
  for (const Result& r : results) {
    statsKnown = statsKnown || HaveStats(r);
    if (Holds(r)) largest = std::max(largest, r.channels);
  }
  if (const Result* r = Find(results, 64); r && HaveStats(*r))
    std::printf("  N=64 no drop, every panel within 5%% of 25 fps: %s\n", Holds(*r) ? "MET" : "NOT MET");
  else
    std::printf("  N=64 no drop, every panel within 5%% of 25 fps: %s\n", r ? "n/a (no --stats lines)" : "not measured");
  if (statsKnown)
    std::printf("  largest N measured that holds 25 fps with no drop: %s\n",
                largest ? std::to_string(largest).c_str() : "none");
  else
    std::printf("  largest N that holds 25 fps with no drop: n/a (no --stats lines)\n");

  if (const Result* r = Find(results, 64)) {
    const double ui = Over(r->viewer, [](const Round& x) { return x.uiCores; }).median;
    std::printf("  N=64 user-interface thread < 0.25 core: %.3f  %s\n", ui, Verdict(*r, ui < 0.25));
  } else {
    std::printf("  N=64 user-interface thread < 0.25 core: not measured\n");
  }
  const Result& widest = results.back();
  const double hwm = Over(widest.viewer, [](const Round& x) { return x.hwmMbPerChannel; }).median;
  std::printf("  RSS < 20 MB per 1080p channel (peak, N=%d): %.1f MB  %s\n", widest.channels, hwm,
              Verdict(widest, hwm > 0 && hwm < 20));
}

std::filesystem::path BuildDir() { return VORN_BUILD_DIR; }

// The clip, made once with ffmpeg and kept in the build folder. Like the
// cameras' streams (and the simulator's own encoder) it has no B-frames,
// which would hold two more pictures per channel in the decoder.
bool EnsureClip(const std::string& path) {
  if (std::filesystem::exists(path)) return true;
  std::printf("making %s with ffmpeg\n", path.c_str());
  std::fflush(stdout);
  const std::string partial = path + ".part.mp4";
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 10 -c:v libx264 "
      "-preset veryfast -bf 0 -g 50 '" + partial + "'";
  if (std::system(command.c_str()) != 0) return false;
  std::filesystem::rename(partial, path);
  return true;
}

// Whether this vorn-viewer knows --stats: an unknown option ends it with 2.
bool ViewerHasStats(const std::string& viewer) {
  const pid_t pid = Spawn({viewer, "--stats", "--idle", "--after", "0"}, -1, "", true);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The machine's one-minute load average, from /proc/loadavg; the figures of
// a loaded machine are printed beside it.
double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double one = 0;
  in >> one;
  return one;
}

int Usage() {
  std::fprintf(stderr,
               "usage: live_chain_bench [--quick] [--channels 1,4,16,36,64] [--rounds R] [--seconds S] [--clip FILE]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Settings s;
  s.viewer = VORN_VIEWER_PATH;
  s.clip = (BuildDir() / "live_chain_clip_p.mp4").string();
  s.logPath = (BuildDir() / "live_chain_viewer.log").string();
  std::vector<int> counts = {1, 4, 16, 36, 64};
  int rounds = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--quick") {
      counts = {1, 4};
      rounds = 2;
      s.warmup = 3;
      s.seconds = 4;
    } else if (a == "--channels" && v) {
      counts.clear();
      std::istringstream list(v);
      std::string item;
      while (std::getline(list, item, ',')) counts.push_back(std::atoi(item.c_str()));
      ++i;
    } else if (a == "--rounds" && v) {
      rounds = std::atoi(v), ++i;
    } else if (a == "--seconds" && v) {
      s.seconds = std::atof(v), ++i;
    } else if (a == "--clip" && v) {
      s.clip = v, ++i;
    } else {
      return Usage();
    }
  }
  if (rounds < 1 || s.seconds <= 0 || counts.empty() ||
      std::any_of(counts.begin(), counts.end(), [](int n) { return n < 1 || n > 64; }))
    return Usage();
  std::sort(counts.begin(), counts.end());
  if (!EnsureClip(s.clip)) {
    std::fprintf(stderr, "live_chain_bench: ffmpeg could not make %s\n", s.clip.c_str());
    return 1;
  }
  s.stats = ViewerHasStats(s.viewer);
  std::printf("live chain: vorn-viewer --clip, N channels of 1080p25 H.264 into a %dx%d headless window,\n"
              "against N x ffmpeg -threads 1 -re decode + fast_bilinear scale to the panel size\n"
              "%d rounds of %.0f s per side, interleaved; %u cores; viewer --stats: %s\n"
              "figures: median [lowest..highest] over rounds; CPU in cores per stream (CPU s per stream-s)\n\n",
              kWindowWidth, kWindowHeight, rounds, s.seconds, std::thread::hardware_concurrency(),
              s.stats ? "yes" : "no (frame figures n/a)");
  std::fflush(stdout);

  std::vector<Result> results;
  for (int n : counts) {
    Result result;
    result.channels = n;
    const double loadBefore = LoadAverage();
    for (int round = 0; round < rounds; ++round) {
      result.viewer.push_back(RunViewer(s, n, n == counts.back() && round + 1 == rounds));
      if (!result.viewer.back().ok)
        std::fprintf(stderr, "N=%d round %d: %s\n", n, round + 1, result.viewer.back().problem.c_str());
      result.reference.push_back(RunReference(s, n));
      if (!result.reference.back().ok)
        std::fprintf(stderr, "N=%d round %d: %s\n", n, round + 1, result.reference.back().problem.c_str());
    }
    results.push_back(std::move(result));
    const Result& r = results.back();
    const Size panel = PanelSize(n);
    const auto cpu = [](const Round& x) { return x.coresPerStream; };
    std::printf("N=%d (panels %dx%d), load average %.1f before, %.1f after\n", n, panel.width, panel.height,
                loadBefore, LoadAverage());
    std::printf("  CPU per stream: viewer %s, ffmpeg %s, ratio %.2f\n", Show(Over(r.viewer, cpu), "%.3f").c_str(),
                Show(Over(r.reference, cpu), "%.3f").c_str(), Ratio(r));
    if (const Result* one = Find(results, 1); one && n > 1) {
      const double v1 = Over(one->viewer, cpu).median, f1 = Over(one->reference, cpu).median;
      std::printf("  cost(N) / (N x cost(1)): viewer %.2f, ffmpeg %.2f (panel sizes differ from N=1)\n",
                  v1 > 0 ? Over(r.viewer, cpu).median / v1 : 0, f1 > 0 ? Over(r.reference, cpu).median / f1 : 0);
    }
    if (HaveStats(r)) {
      std::printf("  drawn fps per panel: min %s, median %s; dropped in the window %s\n",
                  Show(Over(r.viewer, [](const Round& x) { return x.minFps; }), "%.1f").c_str(),
                  Show(Over(r.viewer, [](const Round& x) { return x.medianFps; }), "%.1f").c_str(),
                  Show(Over(r.viewer, [](const Round& x) { return double(x.dropped); }), "%.0f").c_str());
    } else {
      std::printf("  drawn fps per panel: n/a; dropped: n/a (no --stats lines)\n");
    }
    std::printf("  user-interface thread: %s of a core\n",
                Show(Over(r.viewer, [](const Round& x) { return x.uiCores; }), "%.3f").c_str());
    std::printf("  RSS per channel: now %s MB, peak %s MB\n",
                Show(Over(r.viewer, [](const Round& x) { return x.rssMbPerChannel; }), "%.1f").c_str(),
                Show(Over(r.viewer, [](const Round& x) { return x.hwmMbPerChannel; }), "%.1f").c_str());
    int killed = 0;
    std::vector<double> stops;
    for (const Round& v : r.viewer) {
      if (v.stopSeconds) stops.push_back(*v.stopSeconds);
      else if (v.ok) ++killed;
    }
    std::printf("  SIGTERM to exit: %s%s\n",
                stops.empty() ? "-" : (std::to_string(int(Median(stops) * 1000)) + " ms median").c_str(),
                killed ? (", " + std::to_string(killed) + " round(s) ignored it for 5 s and were killed").c_str() : "");
    for (const Round& v : r.viewer) std::printf("%s", v.profile.c_str());
    std::fflush(stdout);
  }
  PrintTargets(results);
  return 0;
}
