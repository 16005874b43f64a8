// Without any OpenGL driver the fisheye view reports its failure and nothing
// hangs or crashes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "render/gl/gl_view.h"

namespace {

using namespace vorn::render::gl;

// EGL's vendor list points at no file; set before the first EGL call.
TEST(FisheyeWithoutDriver, SetupProbeAndSavedImagesFailCleanly) {
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vorn-no-driver.json", 1);
  CglProbe probe;
  EXPECT_EQ(probe.Probe(), 0);
  EXPECT_EQ(probe.GetVersion(), 0.0f);

  CglView view;
  view.CreateContext();
  EXPECT_EQ(view.InitContext(64, 48), 0);
  // Every forwarded call does nothing without a set-up.
  view.CreateObjects(64, 48);
  EXPECT_EQ(view.Context()->Objects(), nullptr);
  view.InitObjects();
  std::vector<uint8_t> plane(64 * 48, 0);
  view.UploadPlanes(plane.data(), 64, plane.data(), 32, plane.data(), 32);
  GLOverlayInfo info;
  view.RenderOverlay(&info);
  std::vector<uint8_t> out(64 * 48 * 4);
  EXPECT_FALSE(view.ReadPixels(64, 48, 64 * 4, out.data(), false, true));

  CglBackupRenderer renderer;
  ASSERT_TRUE(renderer.Start(64, 48, true, nullptr, true));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(renderer.SubmitPlanes(48, plane.data(), 64, plane.data(), 32, plane.data(), 32));
  EXPECT_FALSE(renderer.TakeFrame("/nonexistent/never.png"));
  renderer.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2 * CglBackupRenderer::kDeadlineMs));
  EXPECT_EQ(CglContext::LiveCount(), 0);
}

}  // namespace
