// The cost of one dewarped 1080p frame through the fisheye view on OpenGL
// (plane upload, dewarp into a 1920 x 1080 surface, read-back) against the
// CPU model of the same mapping and colour, in one run, and their ratio. On
// llvmpipe the "GPU" is the CPU as well. No assertions.
//
//   fisheye_dewarp_bench [--frames 60]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/gl/gl_context.h"
#include "tests/render/gl/fisheye_reference.h"

using namespace vorn::render::gl;

int main(int argc, char** argv) {
  int frames = 60;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--frames") == 0) frames = std::max(1, std::atoi(argv[i + 1]));
  const int w = 1920, h = 1080;
  const fisheye_ref::Planes planes = fisheye_ref::Synthetic(w, h);
  CglContext context;
  if (!context.Setup(w, h)) {
    std::printf("no OpenGL 3.3 through EGL: nothing measured\n");
    return 1;
  }
  context.CreateObjects(w, h);
  context.InitObjects();
  context.SetViewSize(w, h);
  const fisheye_ref::Params p;
  const float params[5] = {p.centerX, p.centerY, p.inner, p.outer, p.startAngle};
  context.SetParams(0, params);
  std::vector<uint8_t> out(size_t(w) * h * 4);
  auto gpuFrame = [&] {
    context.UploadPlanes(planes.y.data(), planes.yPitch, planes.u.data(), planes.cPitch, planes.v.data(),
                         planes.cPitch);
    context.Present();
    context.ReadPixels(w, h, w * 4, out.data(), false, true);
  };
  gpuFrame();  // shaders compile on first use
  using Clock = std::chrono::steady_clock;
  auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) gpuFrame();
  const double gpuMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / frames;
  const int cpuFrames = std::max(1, frames / 10);
  t0 = Clock::now();
  size_t checksum = 0;
  for (int i = 0; i < cpuFrames; ++i) checksum += fisheye_ref::Dewarp(planes, p, w, h)[size_t(i) % 16];
  const double cpuMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / cpuFrames;
  std::printf("fisheye dewarp 1920x1080 on OpenGL %s\n", context.VersionText().c_str());
  std::printf("  OpenGL (upload, dewarp, read-back): %.2f ms per frame over %d frames\n", gpuMs, frames);
  std::printf("  CPU model (one thread):             %.2f ms per frame over %d frames (%zu)\n", cpuMs, cpuFrames,
              checksum % 10);
  std::printf("  CPU model / OpenGL: %.2f\n", cpuMs / gpuMs);
  return 0;
}
