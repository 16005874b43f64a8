// The live path's picture against FFmpeg's own scale of the same frame: the
// simulator on 127.0.0.1, the connection, the decode thread and a panel that
// draws the decoder's planes through its renderer.
#include <gtest/gtest.h>

#include <cmath>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "tests/viewer/integration/grid_harness.h"

namespace vorn::viewer::test {
namespace {

// PSNR over the middle of the picture (the captions sit at its edges).
double CentrePsnr(const std::vector<uint32_t>& shown, int shownWidth, int x0, int y0, const std::vector<uint32_t>& want,
                  int w, int h) {
  double error = 0;
  long samples = 0;
  for (int y = h / 4; y < 3 * h / 4; ++y)
    for (int x = w / 5; x < 4 * w / 5; ++x) {
      const uint32_t a = shown[size_t(y0 + y) * size_t(shownWidth) + size_t(x0 + x)];
      const uint32_t b = want[size_t(y) * size_t(w) + size_t(x)];
      for (int shift : {0, 8, 16}) {
        const double d = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
        error += d * d;
        ++samples;
      }
    }
  if (samples == 0) return 0;
  const double mse = error / double(samples);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// FFmpeg's bicubic scale of the planes to w x h, as 0x00RRGGBB.
std::vector<uint32_t> Reference(const FramePlanes& p, int w, int h) {
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  SwsContext* sws = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
  if (!sws) return {};
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
  const int dstStride[4] = {w * 4, 0, 0, 0};
  sws_scale(sws, p.data, p.linesize, 0, p.height, dst, dstStride);
  sws_freeContext(sws);
  for (uint32_t& v : out) v &= 0xFFFFFF;
  return out;
}

TEST(PictureQuality, PanelsShowTheDecodedFrameAsFfmpegScalesIt) {
  GridHarness h(true);
  ASSERT_TRUE(h.Start(SimConfig(2, 640, 360, 10), 2, 4, 600, 400));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1)) << i;
  for (int i = 0; i < 2; ++i) {
    CVORNViewerPanel* p = h.manager.Panel(i);
    ASSERT_TRUE(h.PumpUntil([&] { return p->GetState() == 6 && p->Drawing().HasPicture(); })) << i;
  }
  h.Pump(600);
  for (int i = 0; i < 2; ++i) {
    CVORNViewerPanel* p = h.manager.Panel(i);
    render::CPanelDrawing& drawing = p->Drawing();
    // Held, no draw replaces the picture between reading it and its pixels.
    EnterCriticalSection(drawing.Lock());
    const FramePlanes planes = drawing.LastPlanes();
    // The renderer's composition lands at its picture rectangle on the
    // screen; the host window sits at the screen's origin.
    const bool rendered = drawing.Display() != nullptr;
    const RECT where = rendered ? OffsetRect(drawing.Display()->PictureRect(), -p->Rect().x, -p->Rect().y) : RECT{};
    const std::vector<uint32_t> shown = p->FramebufferCopy();
    LeaveCriticalSection(drawing.Lock());
    ASSERT_TRUE(rendered) << "panel " << i;
    std::printf("panel %d: ", i);
    ASSERT_TRUE(planes.owner) << "panel " << i << " keeps the decoder's frame, not a copy";
    ASSERT_EQ(planes.width, 640);
    const int w = RectWidth(where), hgt = RectHeight(where), shownWidth = p->Rect().width;
    ASSERT_GT(w, 100);
    ASSERT_GE(where.left, -1);  // the renderer places its picture one column left, cut by the window
    ASSERT_LE(where.top + hgt, p->Rect().height);
    const std::vector<uint32_t> want = Reference(planes, w, hgt);
    ASSERT_EQ(want.size(), size_t(w) * size_t(hgt));
    const double psnr = CentrePsnr(shown, shownWidth, where.left, where.top, want, w, hgt);
    std::printf("%.2f dB\n", psnr);
    EXPECT_GT(psnr, 35.0) << "panel " << i << " (" << w << "x" << hgt << ")";
    // A picture one column off is a different picture at this threshold.
    EXPECT_LT(CentrePsnr(shown, shownWidth, where.left + 3, where.top + 2, want, w, hgt), psnr) << "panel " << i;
  }
}

}  // namespace
}  // namespace vorn::viewer::test
