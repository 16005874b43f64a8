// The Direct3D path of a 2x2 grid against the simulator: hardware decoding
// through the CPU stand-in, each picture uploaded into a surface of the
// connection's device and drawn by the panel's drawing manager on OpenGL.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/d3d9/d3d9.h"
#include "tests/viewer/integration/grid_harness.h"

namespace vorn::viewer::test {
namespace {

using Path = CConnectionDecoder::DecodePath;

// Must be declared before the harness: locals are destroyed in reverse order, so the variable
// stays set until the connections have closed.
struct StandIn {
  StandIn() { setenv("VORN_HW_DECODER", "software", 1); }
  ~StandIn() { unsetenv("VORN_HW_DECODER"); }
};

// Key i + 1 plays channel i + 1 on panel i, the pairing the channel checks rely on. Start succeeds
// once all four decoders report the hardware path, within PumpUntil's default ten seconds.
struct Grid {
  GridHarness h;
  bool Start() {
    // Set before Play, because the workers fetch it through the harness's settings callback.
    h.hardwareDecoding = true;
    if (!h.Start(SimConfig(4, 176, 144, 10), 4, 4, 410, 310)) return false;
    for (int i = 0; i < 4; ++i)
      if (!h.Play(i + 1, i, i + 1)) return false;
    return h.PumpUntil([&] {
      for (int i = 0; i < 4; ++i)
        if (h.PathOf(i + 1) != Path::Hardware) return false;
      return true;
    });
  }
  // A surface the panel takes raises both counters, so this proves the Direct3D path while
  // PicturesKeepComing is met by either path.
  bool SurfacesKeepComing(int n) { return h.CountsGrow(h.counting->surfaces, n); }
  bool PicturesKeepComing(int n) { return h.CountsGrow(h.counting->drawn, n); }
};

TEST(Direct3DPath, PanelsDrawTheirChannelsThroughTheDeviceAndSwitchBack) {
  StandIn standIn;
  Grid g;
  ASSERT_TRUE(g.Start());
  ASSERT_TRUE(g.PicturesKeepComing(5));

  // The second round shows that the path can be taken up again after a switch back.
  for (int round = 0; round < 2; ++round) {
    const int presents = plat::d3d9::PresentCount();
    g.h.manager.RefreshHardwareState(true);
    ASSERT_TRUE(g.SurfacesKeepComing(5)) << "round " << round;
    // Redraws on this thread while the hardware-decode threads draw.
    for (int k = 0; k < 10; ++k) {
      for (int i = 0; i < 4; ++i) g.h.manager.Panel(i)->Drawing().Redraw();
      g.h.Pump(10);
    }
    // Five surfaces on each of four panels make 20 if each is presented; the 40 redraws above come
    // on top.
    EXPECT_GE(plat::d3d9::PresentCount(), presents + 20);
    for (int i = 0; i < 4; ++i) {
      CVORNViewerPanel* p = g.h.manager.Panel(i);
      EXPECT_TRUE(p->WantsSurface());
      // The average tint tells the channels apart: channel 1 has U 151 and V 111, channel 2 has U
      // 174 and V 94.
      EXPECT_EQ(NearestChannel(p->FramebufferCopy(), 4), i + 1) << "panel " << i;
      EXPECT_EQ(p->Drawing().Display(), nullptr) << "the display went with the switch";
    }
    g.h.manager.RefreshHardwareState(false);
    ASSERT_TRUE(g.PicturesKeepComing(5)) << "back on DirectDraw, round " << round;
    // Read after five further pictures per panel, so surfaces still under way at the switch are
    // not counted against it. The 300 ms that follow span about three frames at 10 fps.
    const int surfaces = g.h.counting->surfaces[0].load();
    g.h.Pump(300);
    EXPECT_EQ(g.h.counting->surfaces[0].load(), surfaces) << "no surface after the switch back";
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(NearestChannel(g.h.manager.Panel(i)->FramebufferCopy(), 4), i + 1) << "panel " << i;
  }
}

// The panels want surfaces but the connections cannot make a device: the
// pictures go as pixels and every panel still shows its channel.
TEST(Direct3DPath, WithoutADeviceThePicturesGoAsPixels) {
  StandIn standIn;
  plat::d3d9::SetFault(plat::d3d9::Fault::CreateDevice, true);
  {
    // The inner scope closes the connections before the fault is lifted and the live objects are
    // counted.
    Grid g;
    ASSERT_TRUE(g.Start());
    g.h.manager.RefreshHardwareState(true);
    ASSERT_TRUE(g.PicturesKeepComing(10));
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(g.h.counting->surfaces[size_t(i)].load(), 0);
      EXPECT_EQ(NearestChannel(g.h.manager.Panel(i)->FramebufferCopy(), 4), i + 1) << "panel " << i;
    }
  }
  plat::d3d9::SetFault(plat::d3d9::Fault::CreateDevice, false);
  EXPECT_EQ(plat::d3d9::LiveObjects(), 0);
}

// A still clip on every channel, so both paths show the same picture.
std::string StillClip() {
  // The almost motionless gradient lets frames taken at different times be compared, and the fixed
  // seed repeats the same picture on each run.
  return MakeClip("d3d_still.mp4", "gradients=s=352x288:speed=0.00001:rate=10:seed=7");
}

// Returns the mean difference per colour channel and puts the share of close pixels in within. A
// pixel off by 3, 0 and 9 adds 12 to the sum, a mean of 4, but is not close since its worst
// channel exceeds 8. Both images must be w wide and contain pic; an empty pic yields 1e9 and 0,
// which fails both limits.
double Compare(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int w, RECT pic, double* within) {
  double sum = 0;
  size_t close = 0, n = 0;
  for (int y = pic.top; y < pic.bottom; ++y)
    for (int x = pic.left; x < pic.right; ++x) {
      const uint32_t p = a[size_t(y * w + x)], q = b[size_t(y * w + x)];
      int worst = 0;
      for (int s = 0; s < 24; s += 8) {
        const int diff = std::abs(int((p >> s) & 0xFF) - int((q >> s) & 0xFF));
        sum += diff;
        worst = std::max(worst, diff);
      }
      close += worst <= 8;
      ++n;
    }
  *within = n ? double(close) / double(n) : 0;
  return n ? sum / double(3 * n) : 1e9;
}

TEST(Direct3DPath, TheSamePictureLooksTheSameThroughDirect3DAndGdi) {
  StandIn standIn;
  const std::string clip = StillClip();
  ASSERT_FALSE(clip.empty()) << "ffmpeg made no clip";
  GridHarness h;
  devsim::SimConfig config = SimConfig(4, 352, 288, 10);
  config.clipPath = clip;
  ASSERT_TRUE(h.Start(config, 4, 4, 410, 310));
  // Zero flags keep caption text out of the comparison.
  int32_t none[12] = {};
  h.manager.SetCaptionFlags(none);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1));
  // The baseline is taken at the call, so pictures counted earlier do not help to meet n.
  auto keepComing = [&](std::array<std::atomic<int>, 16>& counter, int n) {
    int before[4];
    for (int i = 0; i < 4; ++i) before[i] = counter[size_t(i)].load();
    return h.PumpUntil([&] {
      for (int i = 0; i < 4; ++i)
        if (counter[size_t(i)].load() < before[i] + n) return false;
      return true;
    });
  };
  ASSERT_TRUE(keepComing(h.counting->drawn, 8));
  std::vector<std::vector<uint32_t>> gdi;
  for (int i = 0; i < 4; ++i) gdi.push_back(h.manager.Panel(i)->FramebufferCopy());
  // The connections are already playing, so the switch has to reach each decoder as well as the
  // setting; the panels are then told to ask for surfaces.
  h.SwitchHardwareDecoding(true);
  h.manager.RefreshHardwareState(true);
  ASSERT_TRUE(keepComing(h.counting->surfaces, 8));
  for (int i = 0; i < 4; ++i) {
    CVORNViewerPanel* p = h.manager.Panel(i);
    const auto d3d = p->FramebufferCopy();
    // Compare indexes both copies with one width, so their sizes must agree first.
    ASSERT_EQ(d3d.size(), gdi[size_t(i)].size());
    double within = 0;
    const double mean = Compare(d3d, gdi[size_t(i)], p->Rect().width, p->Drawing().PictureRect(), &within);
    std::printf("panel %d: mean difference %.2f levels, %.2f%% of pixels within 8 levels\n", i, mean, 100 * within);
    // The mean catches a slight shift over the whole picture, the share of close pixels a small
    // area that is far off.
    EXPECT_LE(mean, 2.0) << "panel " << i;
    EXPECT_GE(within, 0.99) << "panel " << i;
  }
}

}  // namespace
}  // namespace vorn::viewer::test
