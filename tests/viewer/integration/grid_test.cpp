// Four channels of the simulator in a 2x2 grid, a silent simulator, and a
// short run of sixteen connections.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "imports/vornnet/vornnet.h"
#include "platform/ui/presenter.h"
#include "tests/viewer/integration/grid_harness.h"

namespace vorn::viewer::test {
namespace {

int Leading(const std::string& text) { return text.empty() ? -1 : std::atoi(text.c_str()); }

TEST(ViewerGrid, FourChannelsShowInTheirPanelsWithTheirRates) {
  GridHarness h;
  devsim::SimConfig c = SimConfig(4, 176, 144, 10);
  const std::string tee = std::string(std::getenv("VORN_TEST_TMP") ? std::getenv("VORN_TEST_TMP") : "/tmp") +
                          "/viewer_grid_" + std::to_string(getpid()) + ".h264";
  std::filesystem::create_directories(std::filesystem::path(tee).parent_path());
  c.teePath = tee;
  ASSERT_TRUE(h.Start(c, 4, 4, 410, 310));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1)) << "panel " << i;
  h.Pump(7600);
  for (int i = 0; i < 4; ++i) {
    CVORNViewerPanel* p = h.manager.Panel(i);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetState(), 6) << "panel " << i;
    EXPECT_EQ(p->Rect().width, 202);
    EXPECT_EQ(NearestChannel(p->FramebufferCopy(), 4), i + 1) << "panel " << i << " shows another channel";
    const int fps = Leading(p->FpsText());
    EXPECT_GE(fps, 9) << p->FpsText();
    EXPECT_LE(fps, 11) << p->FpsText();
  }
  // The panel's five-second average against ffprobe's packet sizes of the
  // same stream, read after the simulator stops (each frame also carries a
  // 20-byte prefix, which the panel counts).
  const double shownKbps = Leading(h.manager.Panel(0)->KbpsText());
  h.sim.Stop();
  std::vector<double> sizes;
  if (FILE* probe = popen(("ffprobe -v error -show_entries packet=size -of csv=p=0 " + tee).c_str(), "r")) {
    char line[64];
    while (std::fgets(line, sizeof line, probe)) sizes.push_back(std::atof(line) + 20);
    pclose(probe);
  }
  ASSERT_GT(sizes.size(), 40u) << "ffprobe read too few packets from " << tee;
  double sum = 0;
  for (size_t i = 10; i < sizes.size(); ++i) sum += sizes[i];  // past the first second
  const double sentKbps = sum / double(sizes.size() - 10) * 10 * 8 / 1000;
  EXPECT_NEAR(shownKbps, sentKbps, sentKbps * 0.1) << h.manager.Panel(0)->KbpsText();
  std::filesystem::remove(tee);
}

TEST(ViewerGrid, PanelWindowsPaintTheirChannelsIntoTheFramebuffer) {
  GridHarness h(true);
  ASSERT_TRUE(h.Start(SimConfig(4, 176, 144, 10), 4, 4, 410, 310));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1)) << "panel " << i;
  h.Pump(2500);
  std::shared_ptr<plat::Surface> fb = plat::GetFramebuffer(h.host);
  ASSERT_TRUE(fb);
  for (int i = 0; i < 4; ++i) {
    const PanelRect r = h.manager.Panel(i)->Rect();
    std::vector<uint32_t> region;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) region.push_back(fb->Pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(NearestChannel(region, 4), i + 1) << "panel " << i;
  }
  EXPECT_EQ(fb->Pixel(205, 60) & 0xFFFFFF, 0x939393u) << "the separator between the columns";
  if (const char* dir = std::getenv("VORN_TEST_TMP")) {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(plat::WriteWindowPng(h.host, std::string(dir) + "/viewer_grid.png"));
  }
}

TEST(ViewerGrid, SilentSimulatorMakesThePanelAskForReconnectionOnce) {
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  GridHarness h;
  h.virtualClock = &clock;
  ASSERT_TRUE(h.Start(SimConfig(1, 176, 144, 10), 1, 1, 200, 150));
  ASSERT_TRUE(h.Play(1, 0, 1));
  CVORNViewerPanel* p = h.manager.Panel(0);
  ASSERT_TRUE(h.PumpUntil([&] { return p->GetState() == 6 && p->ByteCounter(0) + p->ByteCounter(1) > 0; }));
  h.Pump(1500);
  h.sim.Inject(devsim::Fault::Silence);
  h.Pump(2500);  // the rate text settles at "0 fps"
  EXPECT_EQ(h.control.Count(h.control.sent, msg::kReconnect), 0);
  clock.Advance(31000);
  h.Pump(100);
  EXPECT_EQ(h.control.Count(h.control.sent, msg::kReconnect), 1);
  h.Pump(2200);
  EXPECT_EQ(h.control.Count(h.control.sent, msg::kReconnect), 1);
}

TEST(ViewerGrid, SixteenConnectionsShortRunEndsClean) {
  const long blocks = VornOutstandingBlocks();
  {
    GridHarness h;
    ASSERT_TRUE(h.Start(SimConfig(16, 176, 144, 10), 16, 16, 800, 600));
    for (int i = 0; i < 16; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1)) << i;
    h.Pump(2500);
    int drawing = 0;
    for (int i = 0; i < 16; ++i) drawing += h.manager.Panel(i)->FpsText() != "" ? 1 : 0;
    EXPECT_EQ(drawing, 16);
  }
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
  EXPECT_EQ(VornOutstandingBlocks(), blocks);
}

}  // namespace
}  // namespace vorn::viewer::test
