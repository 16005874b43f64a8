// The live path's picture against FFmpeg's own scale of the same frame: the
// simulator on 127.0.0.1, the connection, the decode thread and panels that
// draw the decoder's planes through the renderer and through GDI.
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

// FFmpeg's bicubic scale of the planes (at their range) to w x h, as 0x00RRGGBB.
std::vector<uint32_t> Reference(const FramePlanes& p, int w, int h) {
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  SwsContext* sws = sws_getContext(p.width, p.height, AV_PIX_FMT_YUV420P, w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                   nullptr, nullptr);
  if (!sws) return {};
  const int* table = sws_getCoefficients(SWS_CS_DEFAULT);
  sws_setColorspaceDetails(sws, table, p.fullRange ? 1 : 0, table, 1, 0, 1 << 16, 1 << 16);
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
  const int dstStride[4] = {w * 4, 0, 0, 0};
  sws_scale(sws, p.data, p.linesize, 0, p.height, dst, dstStride);
  sws_freeContext(sws);
  for (uint32_t& v : out) v &= 0xFFFFFF;
  return out;
}

// Panels 0 and 1 draw through the renderer, panel 2 through GDI into its
// back buffer, which the paint copies to the window at the client origin.
struct Layout {
  int panels, division, width, height;
  int gdiPanel;  // -1: every panel through the renderer
  int streamWidth, streamHeight;
};

void ExpectPanelsShowFfmpegsScale(devsim::Codec codec, const Layout& layout) {
  const bool jpeg = codec == devsim::Codec::Mjpeg;
  const int kPanels = layout.panels, kGdiPanel = layout.gdiPanel;
  GridHarness h(true);
  devsim::SimConfig config = SimConfig(kPanels, layout.streamWidth, layout.streamHeight, 10);
  config.codec = codec;
  ASSERT_TRUE(h.Start(config, kPanels, layout.division, layout.width, layout.height));
  if (kGdiPanel >= 0) h.manager.Panel(kGdiPanel)->SetUseDirectX(0);
  for (int i = 0; i < kPanels; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1)) << i;
  for (int i = 0; i < kPanels; ++i) {
    CVORNViewerPanel* p = h.manager.Panel(i);
    ASSERT_TRUE(h.PumpUntil([&] { return p->GetState() == 6 && p->Drawing().HasPicture(); })) << i;
  }
  h.Pump(600);
  for (int i = 0; i < kPanels; ++i) {
    CVORNViewerPanel* p = h.manager.Panel(i);
    render::CPanelDrawing& drawing = p->Drawing();
    const bool gdi = i == kGdiPanel;
    // Held, no draw replaces the picture between reading it and its pixels.
    EnterCriticalSection(drawing.Lock());
    const FramePlanes planes = drawing.LastPlanes();
    // The renderer's composition lands at its picture rectangle on the
    // screen; the host window sits at the screen's origin.
    const bool rendered = drawing.Display() != nullptr;
    const RECT where = gdi        ? drawing.PictureRect()
                       : rendered ? OffsetRect(drawing.Display()->PictureRect(), -p->Rect().x, -p->Rect().y)
                                  : RECT{};
    const std::vector<uint32_t> shown = p->FramebufferCopy();
    LeaveCriticalSection(drawing.Lock());
    ASSERT_TRUE(gdi || rendered) << "panel " << i;
    std::printf("%s panel %d (%s): ", jpeg ? "mjpeg" : "h264", i, gdi ? "GDI" : "renderer");
    ASSERT_TRUE(planes.owner) << "panel " << i << " keeps the decoder's frame, not a copy";
    ASSERT_EQ(planes.width, layout.streamWidth);
    EXPECT_EQ(planes.fullRange, jpeg);
    int w = RectWidth(where), hgt = RectHeight(where), shownWidth = p->Rect().width;
    ASSERT_GT(w, 100);
    ASSERT_GE(where.left, gdi ? 0 : -1);  // the renderer places its picture one column left, cut by the window
    ASSERT_LE(where.top + hgt, p->Rect().height);
    // A place one column wider than the picture shows it at its own size in
    // the columns after the first.
    RECT place = where;
    if (!gdi && w == planes.width + 1 && hgt == planes.height) place.left += 1, w -= 1;
    const std::vector<uint32_t> want = Reference(planes, w, hgt);
    ASSERT_EQ(want.size(), size_t(w) * size_t(hgt));
    const double psnr = CentrePsnr(shown, shownWidth, place.left, place.top, want, w, hgt);
    std::printf("%.2f dB\n", psnr);
    EXPECT_GT(psnr, 35.0) << "panel " << i << " (" << w << "x" << hgt << ")";
    // A picture a pixel or two off is a different picture at this threshold:
    // no nearby place matches better than the expected one.
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        if (dx == 0 && dy == 0) continue;
        EXPECT_LT(CentrePsnr(shown, shownWidth, place.left + dx, place.top + dy, want, w, hgt), psnr)
            << "panel " << i << " at (" << dx << ", " << dy << ")";
      }
    EXPECT_LT(CentrePsnr(shown, shownWidth, place.left + 3, place.top + 2, want, w, hgt), psnr) << "panel " << i;
  }
}

TEST(PictureQuality, PanelsShowTheDecodedFrameAsFfmpegScalesIt) {
  // JPEG pictures are full range: drawn as video range they lose contrast.
  // Small panels go through the renderer's composition; one big panel is
  // drawn straight into the window, here at the picture's own size.
  for (const Layout layout : {Layout{3, 4, 600, 400, 2, 640, 360}, Layout{1, 1, 960, 540, -1, 960, 540}})
    for (const auto codec : {devsim::Codec::H264, devsim::Codec::Mjpeg}) {
      SCOPED_TRACE(testing::Message() << (codec == devsim::Codec::Mjpeg ? "mjpeg " : "h264 ") << layout.width << "x"
                                      << layout.height);
      ExpectPanelsShowFfmpegsScale(codec, layout);
    }
}

}  // namespace
}  // namespace vorn::viewer::test
