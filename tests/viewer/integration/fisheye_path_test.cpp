// The fisheye view of a panel in a 2x2 grid against the simulator: the
// connection's second thread takes the decoder's pictures and draws them
// dewarped into the panel's window on OpenGL, in place of the panel's own
// path; the other panels keep theirs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "imports/image/image.h"

#include "render/gl/gl_context.h"
#include "render/gl/gl_view.h"
#include "tests/viewer/integration/grid_harness.h"
#include "viewer/panel/fisheye_glue.h"

namespace vorn::viewer::test {
namespace {

using render::gl::CglContext;
using render::gl::CglView;

const float kParams[5] = {0.5f, 0.5f, 0.1f, 0.5f, 90.0f};

// The same picture and values drawn by a view of its own, off screen:
// 0x00RRGGBB, top row first.
std::vector<uint32_t> DirectRender(const decode::PictureRecord& p, int w, int h) {
  CglView view;
  view.CreateContext();
  if (!view.InitContext(w, h)) return {};
  view.SetPictureSize(p.width, p.height);
  view.CreateObjects(p.width, p.height);
  view.InitObjects();
  view.SetViewSize(w, h);
  view.SetParams(0, kParams);
  view.SetRatio(float(w), float(h));
  view.UploadPlanes(p.y.data(), p.lineY, p.u.data(), p.lineU, p.v.data(), p.lineV);
  render::gl::GLOverlayInfo info;
  info.viewWidth = w, info.viewHeight = h;
  info.pictureWidth = w, info.pictureHeight = h;
  view.RenderOverlay(&info);
  std::vector<uint8_t> bgra(size_t(w) * h * 4);
  if (!view.ReadPixels(w, h, 4 * w, bgra.data(), false, false)) return {};
  std::vector<uint32_t> out(size_t(w) * h);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = uint32_t(bgra[i * 4]) | uint32_t(bgra[i * 4 + 1]) << 8 | uint32_t(bgra[i * 4 + 2]) << 16;
  view.Release();
  return out;
}

TEST(FisheyePath, APanelShowsItsChannelDewarpedWhileTheOthersKeepTheirPath) {
  GridHarness h;
  ASSERT_TRUE(h.Start(SimConfig(4, 176, 144, 10), 4, 4, 410, 310));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1));
  CVORNViewerPanel* panel = h.manager.Panel(1);
  ASSERT_TRUE(h.PumpUntil([&] { return h.counting->drawn[1].load() > 3; }));
  EXPECT_EQ(panel->IsFisheyeActive(), 0);

  panel->SetFisheyeParams(1, kParams);
  EXPECT_EQ(panel->Fisheye().SettingsChanged(), 1);
  ASSERT_TRUE(h.RequestFisheye(2, true));
  ASSERT_TRUE(h.PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= 5; })) << "no fisheye frame drawn";
  EXPECT_EQ(panel->IsFisheyeActive(), 1);
  EXPECT_EQ(panel->GetFisheyeView(), 1);
  EXPECT_EQ(CglContext::LiveCount(), 1);
  const int otherBefore = h.counting->drawn[0].load();
  ASSERT_TRUE(h.PumpUntil([&] { return h.counting->drawn[0].load() > otherBefore + 3; }));

  // With the thread let go, its view's context goes with it and the window
  // keeps the last picture drawn.
  ASSERT_TRUE(h.RequestFisheye(2, false));
  EXPECT_EQ(panel->IsFisheyeActive(), 0);
  EXPECT_EQ(CglContext::LiveCount(), 0);
  const decode::PictureRecord last = h.counting->LastFisheye();
  ASSERT_GT(last.width, 0);
  const std::vector<uint32_t> shown = panel->FramebufferCopy();
  const PanelRect rect = panel->Rect();
  const int w = rect.width, hh = rect.height;
  ASSERT_EQ(shown.size(), size_t(w) * hh);
  const std::vector<uint32_t> expected = DirectRender(last, w, hh);
  ASSERT_EQ(expected.size(), shown.size());
  // The picture between the caption lines, away from the strip seam.
  int worst = 0, lit = 0;
  for (int y = hh / 4; y < hh * 3 / 4; ++y) {
    if (std::abs(y - hh / 2) <= 1) continue;
    for (int x = w / 4; x < w * 3 / 4; ++x) {
      const uint32_t a = shown[size_t(y) * w + x], b = expected[size_t(y) * w + x];
      for (int k = 0; k < 24; k += 8) worst = std::max(worst, std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)));
      lit += (a & 0xFFFFFF) != 0;
    }
  }
  std::printf("fisheye panel: largest difference against a direct render %d\n", worst);
  EXPECT_LE(worst, 3);
  EXPECT_GT(lit, 0);
  // The stream line (with " GL") is red at the top right, over the picture.
  int red = 0;
  for (int y = 0; y < hh / 5; ++y)
    for (int x = w / 3; x < w; ++x) {
      const uint32_t a = shown[size_t(y) * w + x];
      red += ((a >> 16) & 0xFF) > 200 && ((a >> 8) & 0xFF) < 60 && (a & 0xFF) < 60;
    }
  EXPECT_GT(red, 20);

  // Off again: the view is torn down between draws and its context goes.
  panel->ResetFisheyeView(0);
  EXPECT_EQ(panel->IsFisheyeActive(), 0);
  EXPECT_EQ(CglContext::LiveCount(), 0);
  const int before = h.counting->drawn[1].load();
  ASSERT_TRUE(h.PumpUntil([&] { return h.counting->drawn[1].load() > before + 3; }));
}

// One channel at 25 fps in a 1x1 grid, its panel drawing the fisheye view.
bool DrawOnePanel(GridHarness& h, CVORNViewerPanel** panel) {
  if (!h.Start(SimConfig(1, 176, 144, 25), 1, 1, 320, 240) || !h.Play(1, 0, 1)) return false;
  *panel = h.manager.Panel(0);
  (*panel)->SetFisheyeParams(1, kParams);
  return h.RequestFisheye(1, true) && h.PumpUntil([&] { return (*panel)->Fisheye().FramesDrawn() >= 2; });
}

TEST(FisheyePath, ResetWhileTheThreadDrawsAndTheModeTheRecordingKeeps) {
  GridHarness h;
  CVORNViewerPanel* panel = nullptr;
  ASSERT_TRUE(DrawOnePanel(h, &panel));
  // The drawing thread keeps going; each reset waits for its draw and the
  // next frame sets the view up again.
  for (int i = 0; i < 5; ++i) {
    panel->ResetFisheyeView(1);
    const uint64_t drawn = panel->Fisheye().FramesDrawn();
    ASSERT_TRUE(h.PumpUntil([&] { return panel->Fisheye().FramesDrawn() > drawn; }));
  }
  ASSERT_TRUE(h.RequestFisheye(1, false));
  panel->ResetFisheyeView(3);
  EXPECT_EQ(CglContext::LiveCount(), 0);
  EXPECT_EQ(panel->FisheyeMode(), 3);
  const auto record = panel->Fisheye().FillFisheyeInfo();
  EXPECT_EQ(record[0], 3);
  EXPECT_EQ(record[1], 0);
  float values[5];
  std::memcpy(values, record.data() + 4, sizeof values);
  EXPECT_FLOAT_EQ(values[4], 90.0f);
}

// A context that no longer binds to the drawing thread (as a lost one) is
// dropped: the next frame sets the view up on a new one and drawing goes on.
TEST(FisheyePath, AContextThatWillNotBindIsReplaced) {
  GridHarness h;
  CVORNViewerPanel* panel = nullptr;
  ASSERT_TRUE(DrawOnePanel(h, &panel));
  CglContext::BreakContextsForTest();
  const uint64_t drawn = panel->Fisheye().FramesDrawn();
  ASSERT_TRUE(h.PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= drawn + 3; })) << "drawing stopped";
  EXPECT_EQ(panel->IsFisheyeActive(), 1);
  EXPECT_EQ(CglContext::LiveCount(), 1);
  ASSERT_TRUE(h.RequestFisheye(1, false));
  panel->ResetFisheyeView(0);
  EXPECT_EQ(CglContext::LiveCount(), 0);
}

// A still of a dewarping panel is its picture unrolled, drawn off screen from
// the view's last planes: the saved JPEG matches a direct render of them.
TEST(FisheyePath, AStillOfADewarpingPanelIsTheDewarpedPicture) {
  GridHarness h;
  CVORNViewerPanel* panel = nullptr;
  ASSERT_TRUE(DrawOnePanel(h, &panel));
  h.counting->holdFisheye = true;
  h.Pump(100);  // a draw under way ends
  const decode::PictureRecord last = h.counting->LastFisheye();
  ASSERT_GT(last.width, 0);
  const char* tmp = std::getenv("VORN_TEST_TMP");
  const std::string dir = std::string(tmp ? tmp : "/tmp") + "/fisheye_still";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/still.jpg";
  ASSERT_TRUE(panel->Snapshot().SaveCaptioned(path, "", false, false, false));
  EXPECT_EQ(CglContext::LiveCount(), 1);  // the off-screen renderer's context went with it
  h.counting->holdFisheye = false;

  vornimage::CImage still;
  ASSERT_TRUE(still.Load(path, vornimage::ImageFormat::Jpeg));
  ASSERT_EQ(still.Width(), last.width);
  ASSERT_EQ(still.Height(), last.height);
  const std::vector<uint32_t> expected = DirectRender(last, last.width, last.height);
  ASSERT_EQ(expected.size(), size_t(last.width) * last.height);
  double squares = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    for (int k = 0; k < 3; ++k) {
      const double d = double(still.Pixels()[i * 3 + size_t(k)]) - double((expected[i] >> (8 * k)) & 0xFF);
      squares += d * d;
    }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (squares / double(expected.size() * 3) + 1e-9));
  std::printf("fisheye still: PSNR against a direct render %.1f dB\n", psnr);
  EXPECT_GT(psnr, 35.0);
}

// With the picture's aspect kept, the view stands where the panel places the
// picture: the columns beside it keep the clear colour.
TEST(FisheyePath, TheViewKeepsThePicturesAspectInThePanel) {
  GridHarness h;
  ASSERT_TRUE(h.Start(SimConfig(1, 176, 144, 10), 1, 1, 420, 200));
  ASSERT_TRUE(h.manager.SetViewMode(2));
  ASSERT_TRUE(h.Play(1, 0, 1));
  CVORNViewerPanel* panel = h.manager.Panel(0);
  panel->SetFisheyeParams(1, kParams);
  ASSERT_TRUE(h.RequestFisheye(1, true));
  ASSERT_TRUE(h.PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= 3; }));
  ASSERT_TRUE(h.RequestFisheye(1, false));
  const std::vector<uint32_t> shown = panel->FramebufferCopy();
  const PanelRect rect = panel->Rect();
  const int w = rect.width, hh = rect.height;
  ASSERT_EQ(shown.size(), size_t(w) * hh);
  // 176 x 144 is shown at 704 : 576.
  const int pw = int(hh * 704.0 / 576), left = (w - pw) / 2;
  ASSERT_GT(left, 20);
  int barLit = 0, inside = 0, insideLit = 0;
  for (int y = hh / 3; y < hh * 2 / 3; ++y)
    for (int x = 0; x < w; ++x) {
      const bool lit = (shown[size_t(y) * w + x] & 0xFFFFFF) != 0;
      if (x < left - 2 || x > left + pw + 2) barLit += lit;
      else if (x > left + 2 && x < left + pw - 2) ++inside, insideLit += lit;
    }
  EXPECT_EQ(barLit, 0);
  EXPECT_GT(insideLit, inside * 9 / 10);
}

TEST(FisheyeCaptions, TheStreamLineNamesThePathAndTheLensModelDropsTheCentreMark) {
  struct Case {
    const char* line;
    const char* model;
    uint8_t centre;
    const char* stream;
    int inset;
  } cases[] = {
      {"25 fps 176x144 H4", "ORVA-X", 1, "25 fps 176x144 H4 GL", 1},
      {"25 fps 176x144 H5 R HW", "ORVA-X", 1, "25 fps 176x144 H5 R GL HW", 1},
      {"25 fps", "ORVA-K360", 1, "25 fps GL", 0},
      {"", "", 0, " GL", 0},
  };
  for (const Case& c : cases) {
    PanelDrawRecord r;
    std::snprintf(r.bottomRightLine1, sizeof r.bottomRightLine1, "%s", c.line);
    r.marks.centreMarkMode = c.centre;
    const auto info = FisheyeOverlay(r, c.model, 640, 480, RECT{0, 0, 640, 480});
    EXPECT_EQ(info.textF, c.stream) << c.line;
    EXPECT_EQ(info.insetLineMode, c.inset) << c.model;
  }
}

// A resized panel's view follows it: frames keep coming at the new size and
// show what a direct render of the same picture at that size shows.
TEST(FisheyePath, TheViewFollowsAResizedPanel) {
  GridHarness h;
  CVORNViewerPanel* panel = nullptr;
  ASSERT_TRUE(DrawOnePanel(h, &panel));
  const PanelRect before = panel->Rect();
  h.manager.SetClientSize(480, 360);
  ASSERT_TRUE(h.PumpUntil([&] { return panel->Rect().width != before.width; }));
  const uint64_t n = panel->Fisheye().FramesDrawn();
  ASSERT_TRUE(h.PumpUntil([&] { return panel->Fisheye().FramesDrawn() >= n + 10; }));
  ASSERT_TRUE(h.RequestFisheye(1, false));
  const decode::PictureRecord last = h.counting->LastFisheye();
  const std::vector<uint32_t> shown = panel->FramebufferCopy();
  const PanelRect rect = panel->Rect();
  const int w = rect.width, hh = rect.height;
  ASSERT_EQ(shown.size(), size_t(w) * size_t(hh));
  const std::vector<uint32_t> expected = DirectRender(last, w, hh);
  ASSERT_EQ(expected.size(), shown.size());
  int worst = 0;
  for (int y = hh / 4; y < hh * 3 / 4; ++y) {
    if (std::abs(y - hh / 2) <= 1) continue;  // the seam between the two strips
    for (int x = w / 4; x < w * 3 / 4; ++x) {
      const uint32_t a = shown[size_t(y) * size_t(w) + size_t(x)], b = expected[size_t(y) * size_t(w) + size_t(x)];
      for (int k = 0; k < 24; k += 8) worst = std::max(worst, std::abs(int((a >> k) & 0xFF) - int((b >> k) & 0xFF)));
    }
  }
  EXPECT_LE(worst, 3);
}

TEST(FisheyeGlue, BeforeTheViewHasASurface) {
  CVORNViewerPanel panel(0);
  EXPECT_EQ(panel.ResizeFisheyeView(), 0);
  EXPECT_EQ(panel.IsFisheyeActive(), 0);
  float p[5] = {0.4f, 0.6f, 0.2f, 0.45f, 0.0f};
  panel.SetFisheyeParams(0, p);
  EXPECT_EQ(panel.FisheyeMode(), 0);
  EXPECT_EQ(panel.Fisheye().SettingsChanged(), 1);
  EXPECT_EQ(panel.Fisheye().FisheyeParamText(), "0.400000|0.600000|0.200000|0.450000|0.000000");
  // A first init makes the view; a second changes nothing.
  EXPECT_EQ(panel.InitFisheyeView(RECT{0, 0, 64, 48}), 1);
  EXPECT_EQ(panel.IsFisheyeActive(), 1);
  EXPECT_EQ(panel.InitFisheyeView(RECT{0, 0, 128, 96}), 1);
  EXPECT_EQ(CglContext::LiveCount(), 1);
  panel.ResetFisheyeView(0);
  EXPECT_EQ(CglContext::LiveCount(), 0);
}

}  // namespace
}  // namespace vorn::viewer::test
