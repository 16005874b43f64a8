// viewer_grid_soak [--connections N] [--seconds S] [--width W] [--height H] [--fps F]
// Connects N channels of the simulator on 127.0.0.1 into a grid and runs the
// chain for S seconds (defaults: 16 connections of 1920x1080 at 25 for 60 s),
// then prints each panel's frame rate and bit rate and what was left over.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/viewer/integration/grid_harness.h"

using namespace vorn::viewer;

// Runs a grid of simulated connections for a set time and prints each panel's mean displayed rate
// and last bit rate. The harness lives in an inner block, so its teardown is over before the two
// leftover counters are printed. Bad options end the run with 2, and a failed start or play with
// 1.
int main(int argc, char** argv) {
  int connections = 16, seconds = 60, width = 1920, height = 1080, fps = 25;
  // Options are read as name and value pairs, so a last name without a value is ignored.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (k == "--connections") connections = v;
    else if (k == "--seconds") seconds = v;
    else if (k == "--width") width = v;
    else if (k == "--height") height = v;
    else if (k == "--fps") fps = v;
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (connections < 1 || connections > 144 || seconds < 1) {
    std::fprintf(stderr, "connections 1..144, seconds 1 or more\n");
    return 2;
  }
  // The baseline is taken before the harness exists, so the final figure holds only what this run
  // left.
  const long blocksBefore = VornOutstandingBlocks();
  {
    test::GridHarness h;
    // Finds the smallest square grid that holds the connections: 16 gives 4 x 4 = 16, 17 gives 5 x
    // 5 = 25.
    int division = 1;
    while (division * division < connections) ++division;
    division *= division;
    if (!h.Start(test::SimConfig(connections, width, height, fps), connections, division, 1600, 1200)) {
      std::fprintf(stderr, "simulator did not start\n");
      return 1;
    }
    for (int i = 0; i < connections; ++i)
      if (!h.Play(i + 1, i, i + 1)) {
        std::fprintf(stderr, "connection %d did not play\n", i + 1);
        return 1;
      }
    std::vector<double> fpsSum(size_t(connections), 0.0), kbps(size_t(connections), 0.0);
    int ticks = 0;
    // Rates are summed for the mean, while the bit rate is overwritten so that the last reading
    // remains.
    h.onTick = [&] {
      ++ticks;
      for (int i = 0; i < connections; ++i) {
        fpsSum[size_t(i)] += std::atof(h.manager.Panel(i)->FpsText().c_str());
        kbps[size_t(i)] = std::atof(h.manager.Panel(i)->KbpsText().c_str());
      }
    };
    h.Pump(seconds * 1000);
    std::printf("%d connections of %dx%d at %d fps for %d s\n", connections, width, height, fps, seconds);
    std::printf("panel  mean-fps  last-kbps\n");
    double all = 0;
    for (int i = 0; i < connections; ++i) {
      // Without a single tick the mean is 0 instead of a division by zero.
      const double mean = ticks ? fpsSum[size_t(i)] / ticks : 0.0;
      all += mean;
      std::printf("%5d  %8.1f  %9.0f\n", i, mean, kbps[size_t(i)]);
    }
    std::printf("pictures drawn per second, all panels: %.1f\n", all);
    std::printf("frames sent by the simulator: %llu\n", (unsigned long long)h.sim.FramesSent());
  }
  std::printf("frame blocks left after teardown: %ld\n", VornOutstandingBlocks() - blocksBefore);
  std::printf("library messages left after teardown: %ld\n", long(CNetCtrlBase::OutstandingMessages()));
  return 0;
}
