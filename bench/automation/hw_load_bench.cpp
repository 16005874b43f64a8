// Load shedding of hardware decoding under real load, in one process: the
// device simulator loops a 1080p25 H.264 clip (made once with ffmpeg) on
// N channels, a control in a headless 1920 x 1080 host window plays them
// into a grid with hardware decoding on. One run calls SetHardLoadProcessingHW
// once a second as a host would; the other plays the same load without it.
// Prints, per run, the connections still decoding in hardware each second,
// the overload marks seen, frames handed off and dropped, the hand-off time
// median and 99th percentile, and the ratio of the two 99th percentiles.
// Without a VAAPI render node the hardware path runs on its CPU stand-in
// (VORN_HW_DECODER=software), and the figures say so. No assertions.
//
//   hw_load_bench [--channels 16] [--seconds 10] [--clip FILE] [--stand-in-delay-ms MS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/automation/hw_load_run.h"
#include "platform/base/library.h"

namespace {

// The folder of this program.
std::string Folder() {
  const std::string self = plat::ModulePathOf(reinterpret_cast<const void*>(&Folder));
  return self.substr(0, self.rfind('/'));
}

void Print(const char* name, const hw_load::Result& r) {
  std::printf("%s: in hardware each second:", name);
  for (int n : r.hardwarePerSecond) std::printf(" %d", n);
  std::printf(
      "\n%s: overload marks seen %d, connections shed %d, handed off %llu, dropped %llu, "
      "hand-off median %.0f us, p99 %.0f us\n",
      name, r.overloadMarks, r.sheds, (unsigned long long)r.handedOff, (unsigned long long)r.dropped, r.medianUs,
      r.p99Us);
}

}  // namespace

int main(int argc, char** argv) {
  hw_load::Options options;
  std::string delay;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--channels") options.channels = std::atoi(argv[i + 1]);
    else if (a == "--seconds") options.seconds = std::atoi(argv[i + 1]);
    else if (a == "--clip") options.clip = argv[i + 1];
    else if (a == "--stand-in-delay-ms") delay = argv[i + 1];
  }
  if (options.channels < 1 || options.channels > 64 || options.seconds < 1) {
    std::fprintf(stderr, "hw_load_bench: --channels 1 to 64, --seconds 1 or more\n");
    return 2;
  }
  if (!delay.empty()) setenv("VORN_HW_STANDIN_DELAY_MS", delay.c_str(), 1);
  if (options.clip.empty()) {
    options.clip = Folder() + "/../d3d9_path_bench_1080p25.mp4";
    if (access(options.clip.c_str(), R_OK) != 0) {
      const std::string make =
          "ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -t 10 -c:v libx264 "
          "-g 25 -bf 0 -pix_fmt yuv420p '" +
          options.clip + "'";
      if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "hw_load_bench: ffmpeg made no clip\n");
        return 1;
      }
    }
  }
  const bool standIn = !hw_load::HasRenderNode();
  std::printf("hw_load_bench: %d channels of %s, %d s per run, %ld processors\n", options.channels,
              options.clip.c_str(), options.seconds, sysconf(_SC_NPROCESSORS_ONLN));
  std::printf("hardware path: %s\n",
              standIn ? "no VAAPI render node here: the CPU stand-in (VORN_HW_DECODER=software)" : "VAAPI");
  if (!delay.empty()) std::printf("the stand-in takes %s ms more per picture\n", delay.c_str());
  std::fflush(stdout);
  hw_load::Result shed, plain;
  std::string error;
  options.shedding = true;
  if (!hw_load::Run(options, &shed, &error)) {
    std::fprintf(stderr, "hw_load_bench: %s\n", error.c_str());
    return 1;
  }
  Print("with SetHardLoadProcessingHW", shed);
  std::fflush(stdout);
  options.shedding = false;
  if (!hw_load::Run(options, &plain, &error)) {
    std::fprintf(stderr, "hw_load_bench: %s\n", error.c_str());
    return 1;
  }
  Print("without", plain);
  std::printf("p99 ratio (with / without): %.2f\n", plain.p99Us > 0 ? shed.p99Us / plain.p99Us : 0.0);
  return 0;
}
