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
  // Decode threads keep drawing into it: read it as its writers do.
  std::unique_lock<std::mutex> pixels = fb->Lock();
  for (int i = 0; i < 4; ++i) {
    const PanelRect r = h.manager.Panel(i)->Rect();
    std::vector<uint32_t> region;
    for (int y = r.y; y < r.y + r.height; ++y)
      for (int x = r.x; x < r.x + r.width; ++x) region.push_back(fb->Pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(NearestChannel(region, 4), i + 1) << "panel " << i;
  }
  EXPECT_EQ(fb->Pixel(205, 60) & 0xFFFFFF, 0x939393u) << "the separator between the columns";
  pixels.unlock();
  if (const char* dir = std::getenv("VORN_TEST_TMP")) {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(plat::WriteWindowPng(h.host, std::string(dir) + "/viewer_grid.png"));
  }
}

// The camera title as the caption code draws it over black at `x`, `y`: the
// reference for where and what the panel shows.
std::vector<uint32_t> ReferenceCaption(CVORNViewerPanel& panel, int width, int height, int x, int y, const char* text,
                                       int fontHeight) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  panel.Drawing().DrawCaptionText(dc, x, y, text, RGB(255, 255, 255), fontHeight, true);
  SelectObject(dc, old);
  std::vector<uint32_t> pixels;
  if (auto surface = plat::GetBitmapSurface(bitmap))
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) pixels.push_back(surface->Pixel(col, row) & 0xFFFFFF);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

TEST(ViewerGrid, PanelsShowTheCameraTitleAtTheTopLeftOfTheirPictures) {
  GridHarness h(true);
  devsim::SimConfig c = SimConfig(4, 176, 144, 10);
  c.headerVersion = 5;  // frames carry the camera title
  ASSERT_TRUE(h.Start(c, 4, 4, 410, 310));
  h.manager.Panel(0)->SetUseDirectX(0);  // panel 0 through GDI, panel 1 through the renderer
  ASSERT_TRUE(h.Play(1, 0, 1));
  ASSERT_TRUE(h.Play(2, 1, 2));
  for (int i = 0; i < 2; ++i) {
    CVORNViewerPanel* p = h.manager.Panel(i);
    ASSERT_TRUE(h.PumpUntil([&] { return p->GetState() == 6 && p->CameraTitle() == "Camera"; })) << i;
  }
  h.Pump(800);
  if (const char* dir = std::getenv("VORN_TEST_TMP")) {
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(plat::WriteWindowPng(h.host, std::string(dir) + "/viewer_captions.png"));
  }
  // GDI: the title line at the picture's left + 5 and top + 2 in the
  // 12-pixel caption font. Text blended over anything is at least as bright
  // as over black; where the reference leaves black beside a fully covered
  // pixel, the outline pass covered it and the panel shows black too.
  CVORNViewerPanel* p = h.manager.Panel(0);
  const std::vector<uint32_t> shown = p->FramebufferCopy();
  const int w = p->Rect().width, hgt = p->Rect().height;
  ASSERT_EQ(shown.size(), size_t(w) * size_t(hgt));
  const RECT pic = p->Drawing().PictureRect();
  struct Match {
    int text = 0, dimmer = 0, outline = 0, outlineLit = 0;
  };
  const auto compare = [&](int x, int y) {
    const std::vector<uint32_t> want = ReferenceCaption(*p, w, hgt, x, y, "Camera", 12);
    Match m;
    for (int row = 0; row < hgt; ++row)
      for (int col = 0; col < w; ++col) {
        const size_t i = size_t(row) * size_t(w) + size_t(col);
        const uint32_t ref = want[i];
        if ((ref & 0xFF) >= 64) {
          ++m.text;
          for (int shift : {0, 8, 16})
            if (int((shown[i] >> shift) & 0xFF) < int((ref >> shift) & 0xFF) - 2) {
              ++m.dimmer;
              break;
            }
        } else if (ref == 0) {
          bool besideFull = false;
          for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            const int cx = col + dx, cy = row + dy;
            if (cx >= 0 && cy >= 0 && cx < w && cy < hgt && want[size_t(cy) * size_t(w) + size_t(cx)] == 0xFFFFFF)
              besideFull = true;
          }
          if (besideFull) {
            ++m.outline;
            m.outlineLit += (shown[i] & 0xFFFFFF) != 0;
          }
        }
      }
    return m;
  };
  const Match at = compare(pic.left + 5, pic.top + 2);
  ASSERT_GT(at.text, 40) << "the reference drew no text";
  ASSERT_GT(at.outline, 5);
  EXPECT_EQ(at.dimmer, 0) << "of " << at.text << " text pixels";
  EXPECT_EQ(at.outlineLit, 0) << "of " << at.outline << " outline pixels";
  // Two pixels off, the same text does not fit: the place is checked too.
  const Match off = compare(pic.left + 7, pic.top + 4);
  EXPECT_GT(off.dimmer + off.outlineLit, (off.text + off.outline) / 4);

  // The renderer's path draws the same line on its top-left caption surface
  // at (2, 2): bright text pixels there, within the reference text's box.
  CVORNViewerPanel* q = h.manager.Panel(1);
  const std::vector<uint32_t> want = ReferenceCaption(*q, w, hgt, 2, 2, "Camera", 12);
  int text = 0, bright = 0, brightOutside = 0;
  const auto measure = [&] {
    const std::vector<uint32_t> drawn = q->FramebufferCopy();
    text = bright = brightOutside = 0;
    if (drawn.size() != size_t(w) * size_t(hgt)) return false;
    for (int row = 0; row < hgt; ++row)
      for (int col = 0; col < 60 && col < w; ++col) {
        const size_t i = size_t(row) * size_t(w) + size_t(col);
        const bool lit = (drawn[i] & 0xFF) > 140 && ((drawn[i] >> 8) & 0xFF) > 140 && ((drawn[i] >> 16) & 0xFF) > 140;
        if ((want[i] & 0xFF) >= 160) text += 1, bright += lit;
        else if (row >= 25 && row < 45) brightOutside += lit;
      }
    return text > 20 && bright > text / 3 && brightOutside < bright / 4;
  };
  // The renderer redraws its caption surface with the next picture, which a
  // slow (sanitized, loaded) run may not have drawn yet.
  h.PumpUntil(measure);
  ASSERT_GT(text, 20);
  EXPECT_GT(bright, text / 3) << "of " << text;
  EXPECT_LT(brightOutside, bright / 4);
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

// Every frame the panel was given is counted once: as decoded, lost to the
// full pacer while the panel was stuck, or lost to a corrupt frame; every
// decoded picture as drawn or dropped late.
TEST(ViewerGrid, PanelCountersAddUpThroughACorruptFrameAndAStuckPanel) {
  GridHarness h;
  ASSERT_TRUE(h.Start(SimConfig(1, 176, 144, 25), 1, 1, 200, 150));
  ASSERT_TRUE(h.Play(1, 0, 1));
  ASSERT_TRUE(h.PumpUntil([&] { return h.counting->drawn[0].load() > 10; }));
  h.sim.Inject(devsim::Fault::CorruptFrame);
  h.Pump(1500);
  h.counting->blocked.store(true);
  h.Pump(3000);  // 75 frames: the queue holds 45, or 1.5 s
  h.counting->blocked.store(false);
  h.Pump(1500);
  EnterCriticalSection(&h.controlLock);
  h.core->CloseAllConnections();
  LeaveCriticalSection(&h.controlLock);
  h.Pump(200);
  const std::vector<PanelCountersRow> rows = ReadPanelCounters();
  ASSERT_EQ(rows.size(), 1u);
  const PanelCountersRow& r = rows[0];
  const uint64_t full = r.dropped[size_t(DropReason::QueueFull)], late = r.dropped[size_t(DropReason::Late)],
                 error = r.dropped[size_t(DropReason::DecodeError)];
  SCOPED_TRACE(testing::Message() << "received " << r.received << " decoded " << r.decoded << " drawn " << r.drawn
                                  << " queue-full " << full << " late " << late << " decode-error " << error);
  EXPECT_GE(full, 30u);
  EXPECT_GE(error, 1u);
  EXPECT_GT(r.drawn, 30u);
  EXPECT_EQ(r.received, r.decoded + full + error);
  EXPECT_EQ(r.decoded, r.drawn + late);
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
