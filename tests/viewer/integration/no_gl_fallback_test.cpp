// Without any OpenGL driver (the EGL loader pointed at none, before its
// first use in this process), switching hardware decoding and the Direct3D
// path on leaves every panel on DirectDraw and GDI, with pictures shown.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/gl/gl.h"
#include "tests/viewer/integration/grid_harness.h"

namespace vorn::viewer::test {
namespace {

const bool kNoDriver = [] {
  setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/vorn-no-driver.json", 1);
  setenv("VORN_HW_DECODER", "software", 1);
  return true;
}();

TEST(NoOpenGl, PanelsStayOnTheirOwnPathsWithPicturesShown) {
  ASSERT_TRUE(kNoDriver);
  // The precondition of the whole test: with a driver present, the checks below would say nothing
  // about the fallback.
  ASSERT_FALSE(plat::gl::Available());
  GridHarness h;
  h.hardwareDecoding = true;
  ASSERT_TRUE(h.Start(SimConfig(4, 176, 144, 10), 4, 4, 410, 310));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1));
  h.manager.RefreshHardwareState(true);
  int before[4];
  // Counted after the refresh, so the ten pictures awaited in each panel are drawn with the
  // hardware state already switched on.
  for (int i = 0; i < 4; ++i) before[i] = h.counting->drawn[size_t(i)].load();
  ASSERT_TRUE(h.PumpUntil([&] {
    for (int i = 0; i < 4; ++i)
      if (h.counting->drawn[size_t(i)].load() < before[i] + 10) return false;
    return true;
  }));
  for (int i = 0; i < 4; ++i) {
    CVORNViewerPanel* p = h.manager.Panel(i);
    EXPECT_FALSE(p->WantsSurface()) << "panel " << i;
    EXPECT_EQ(h.counting->surfaces[size_t(i)].load(), 0);
    EXPECT_GT(NearestChannel(p->FramebufferCopy(), 4), 0) << "panel " << i << " shows a picture";
  }
}

TEST(NoOpenGl, AFisheyePanelKeepsItsOwnPath) {
  ASSERT_TRUE(kNoDriver);
  GridHarness h;
  ASSERT_TRUE(h.Start(SimConfig(1, 176, 144, 10), 1, 1, 320, 240));
  ASSERT_TRUE(h.Play(1, 0, 1));
  CVORNViewerPanel* p = h.manager.Panel(0);
  const float values[5] = {0.5f, 0.5f, 0.1f, 0.5f, 0.0f};
  p->SetFisheyeParams(1, values);
  // Success here means only that the request was taken. The checks below show that the panel still
  // does not become active and goes on drawing its ordinary picture.
  ASSERT_TRUE(h.RequestFisheye(1, true));
  const int before = h.counting->drawn[0].load();
  ASSERT_TRUE(h.PumpUntil([&] { return h.counting->drawn[0].load() > before + 10; }));
  EXPECT_EQ(p->IsFisheyeActive(), 0);
  EXPECT_FALSE(p->Fisheye().Draws());
  EXPECT_GT(NearestChannel(p->FramebufferCopy(), 1), 0) << "the picture is still shown";
  ASSERT_TRUE(h.RequestFisheye(1, false));
  p->ResetFisheyeView(0);
}

}  // namespace
}  // namespace vorn::viewer::test
