// The Direct3D drawing path against the GDI path, in one run.
//
// The device simulator (vorn-devsim) loops a 1080p25 H.264 clip (made here
// once with ffmpeg) on 16 channels; vorn-viewer, headless in a 1920 x 1080
// window, connects all 16 into a 4 x 4 grid by script, once with hardware
// decoding off (software decode, DirectDraw/GDI drawing) and once with it on
// through the CPU stand-in (VORN_HW_DECODER=software), whose pictures go
// through the Direct3D path on OpenGL. Prints the CPU time of the viewer per
// drawn frame for both, their ratio, and the GL renderer: on llvmpipe the
// "GPU" work is CPU time too, so the figure only means something beside it.
// No assertions.
//
//   d3d9_path_bench [--channels 16] [--seconds 8] [--clip FILE]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gl/gl.h"

extern char** environ;

namespace {

std::string Folder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, size_t(n));
  return p.substr(0, p.rfind('/'));
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const char* out) {
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

struct Run {
  double cpuSeconds = 0;
  unsigned long long drawn = 0;
};

Run RunViewer(const std::string& folder, int port, int channels, int seconds, bool hardware) {
  const std::string script = "/tmp/d3d9_path_bench_" + std::to_string(getpid()) + (hardware ? "_hw" : "_sw");
  {
    std::ofstream s(script);
    s << "put_Division " << channels << "\n";
    s << "put_SetHWDecodingFlag " << (hardware ? 1 : 0) << "\n";
    for (int i = 0; i < channels; ++i)
      s << "ConnectEx2 " << i + 1 << " " << i << " \"127.0.0.1\" " << port << " \"admin\" \"pw\" 1\n";
    s << "wait 1500\n";
    for (int i = 0; i < channels; ++i) s << "Play " << i + 1 << " " << i + 1 << " 5 25\n";
    s << "wait " << seconds * 1000 << "\n";
  }
  const std::string out = script + ".out";
  std::vector<std::string> env = {"VORN_HEADLESS=1"};
  if (hardware) env.push_back("VORN_HW_DECODER=software");
  const pid_t pid = Spawn({folder + "/vorn-viewer", "--channels", std::to_string(channels), "--size", "1920x1080",
                           "--stats", "--script", script},
                          env, out.c_str());
  Run run;
  if (pid < 0) return run;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  run.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // The last "stats PANEL received decoded drawn ..." line of each panel.
  std::map<int, unsigned long long> drawn;
  std::ifstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag, panel;
    unsigned long long received = 0, decoded = 0, d = 0;
    if (words >> tag >> panel && tag == "stats" && panel != "process" && words >> received >> decoded >> d)
      drawn[std::atoi(panel.c_str())] = d;
  }
  for (const auto& [panel, d] : drawn) run.drawn += d;
  std::remove(script.c_str());
  std::remove(out.c_str());
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  int channels = 16, seconds = 8;
  std::string clip;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--channels") channels = std::atoi(argv[i + 1]);
    else if (a == "--seconds") seconds = std::atoi(argv[i + 1]);
    else if (a == "--clip") clip = argv[i + 1];
  }
  const std::string folder = Folder();
  if (clip.empty()) {
    clip = folder + "/../d3d9_path_bench_1080p25.mp4";
    if (access(clip.c_str(), R_OK) != 0) {
      const std::string make =
          "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 10 -c:v libx264 "
          "-g 25 -bf 0 -pix_fmt yuv420p '" +
          clip + "'";
      if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "d3d9_path_bench: ffmpeg made no clip\n");
        return 1;
      }
    }
  }
  std::string renderer = "none";
  if (auto context = plat::gl::Context::Create(&renderer)) renderer = context->Renderer();
  const int port = 47000 + int(getpid() % 2000);
  const std::string password = "pw";
  const pid_t sim = Spawn({folder + "/vorn-devsim", "--port", std::to_string(port), "--channels",
                           std::to_string(channels), "--clip", clip, "--password", password},
                          {}, "/dev/null");
  if (sim < 0) {
    std::fprintf(stderr, "d3d9_path_bench: vorn-devsim did not start\n");
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const Run gdi = RunViewer(folder, port, channels, seconds, false);
  const Run d3d = RunViewer(folder, port, channels, seconds, true);
  kill(sim, SIGTERM);
  waitpid(sim, nullptr, 0);
  auto perFrame = [](const Run& r) { return r.drawn ? r.cpuSeconds * 1000.0 / double(r.drawn) : 0.0; };
  std::printf("d3d9_path_bench: %d x 1080p25 streams into a 1920 x 1080 grid, %d s each\n", channels, seconds);
  std::printf("GL renderer: %s\n", renderer.c_str());
  std::printf("GDI path:      %8.2f CPU s, %7llu frames drawn, %.3f CPU ms per frame\n", gdi.cpuSeconds, gdi.drawn,
              perFrame(gdi));
  std::printf("Direct3D path: %8.2f CPU s, %7llu frames drawn, %.3f CPU ms per frame\n", d3d.cpuSeconds, d3d.drawn,
              perFrame(d3d));
  std::printf("ratio Direct3D / GDI per frame: %.2f\n", perFrame(gdi) > 0 ? perFrame(d3d) / perFrame(gdi) : 0.0);
  return 0;
}
