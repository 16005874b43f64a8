// The fisheye view controller: its parameters and their text, sizes, the
// per-frame overlay, a lost surface, the off-screen renderer of saved images
// and the probe.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "fisheye_reference.h"
#include "gl_fixture.h"
#include "render/gl/gl_view.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace gltest {
namespace {

// ParseParams wants exactly five values, so four are refused. ParseParamsAt wants six:
// "1|0.5|0.5|0.1|0.5|0" is accepted and yields 0.5, 0.5, 0.1, 0.5, 0, so its first field is not
// one of the five that FormatParams prints.
TEST(GlViewParams, TextFormAndParsing) {
  CglView view;
  EXPECT_EQ(view.FormatParams(), "0.500000|0.500000|0.100000|0.500000|0.000000");
  EXPECT_FALSE(view.ParseParams(false, {"1", "2", "3", "4"}));
  EXPECT_TRUE(view.ParseParams(false, {"0.4", "0.6", "0.2", "0.45", "90"}));
  EXPECT_EQ(view.FormatParams(), "0.400000|0.600000|0.200000|0.450000|90.000000");
  // The text is saved so that the loop can show that a refused input changes nothing, not even the
  // fields that stand before the bad one.
  const std::string before = view.FormatParams();
  // The inputs cover a field too few, a word in place of a number, infinity, NaN, and a closing
  // bar that leaves the sixth field blank. The number parser may accept inf and nan as floats, so
  // they need a refusal of their own.
  for (const char* text : {"1|0.5|0.5|0.1|0.5", "1", "", "1|0.5|x|0.1|0.5|0", "1|0.5|0.5|inf|0.5|0",
                           "1|nan|0.5|0.1|0.5|0", "1|0.5|0.5|0.1|0.5|"}) {
    EXPECT_FALSE(view.ParseParamsAt(SplitParams(text))) << text;
    EXPECT_EQ(view.FormatParams(), before) << text;
  }
  EXPECT_TRUE(view.ParseParamsAt(SplitParams("1|0.5|0.5|0.1|0.5|0")));
  EXPECT_EQ(view.FormatParams(), "0.500000|0.500000|0.100000|0.500000|0.000000");

  // Both start at 7, so a call that wrote nothing would give 707 and fail. Packing the pair as w *
  // 100 + h checks both with one number: 64:9 becomes 6409 and 16:9 becomes 1609.
  int w = 7, h = 7;
  CglView::GetModeRatio(0, &w, &h);
  EXPECT_EQ(w * 100 + h, 6409);
  CglView::GetModeRatio(1, &w, &h);
  EXPECT_EQ(w * 100 + h, 1609);
  CglView::GetModeRatio(2, &w, &h);
  EXPECT_EQ(w * 100 + h, 1609);
  // The size agrees with the ratio of the same mode: 2560 * 9 = 360 * 64 = 23040.
  CglView::GetModeSize(0, &w, &h);
  EXPECT_EQ(w, 2560);
  EXPECT_EQ(h, 360);
}

class GlViewTest : public ::testing::Test {
 protected:
  // The view has to go before the count, because it holds a live context. The version text is
  // shared by the whole process, so it is put back here for the tests that set it.
  void TearDown() override {
    view_.reset();
    CglContext::SetVersionTextForTest(nullptr);
    EXPECT_EQ(CglContext::LiveCount(), 0);
  }
  // Brings a view to the point where it can take planes and draw. The context comes first, then
  // the objects made for the picture size, then the view size and parameters. w and h are the
  // view, pw and ph the picture.
  void Make(int w, int h, int pw, int ph) {
    view_ = std::make_unique<CglView>();
    view_->CreateContext();
    ASSERT_EQ(view_->InitContext(w, h), 1);
    view_->SetPictureSize(pw, ph);
    view_->CreateObjects(pw, ph);
    view_->InitObjects();
    view_->SetViewSize(w, h);
    view_->PushParams();
  }
  std::unique_ptr<CglView> view_;
};

TEST_F(GlViewTest, APictureSizeChangeKeepsTheContextAndResizesTheObjects) {
  Make(320, 240, 640, 480);
  CglContext* context = view_->Context();
  // Setting the size already in force returns 0 and a new one returns 1, as the call with 721 x
  // 481 below shows.
  EXPECT_EQ(view_->SetPictureSize(640, 480), 0);
  int w = 640, h = 480;
  // The result reads the other way round from the name: 1 while the caller's size still matches, 0
  // when it does not, and then w and h receive the current size.
  EXPECT_EQ(view_->GetPictureSizeChanged(&w, &h), 1);
  // Both numbers are odd, so chroma planes of half the size cannot be exact halves, and rounding
  // errors in the plane sizes would show in the comparison below.
  EXPECT_EQ(view_->SetPictureSize(721, 481), 1);
  EXPECT_EQ(view_->Initialised(), 1);
  EXPECT_EQ(view_->Context(), context);
  EXPECT_EQ(CglContext::LiveCount(), 1);
  EXPECT_EQ(view_->GetPictureSizeChanged(&w, &h), 0);
  EXPECT_EQ(w, 721);
  EXPECT_EQ(h, 481);
  // The next picture of the new size draws as the CPU model says.
  fisheye_ref::Planes p = fisheye_ref::Synthetic(721, 481);
  view_->UploadPlanes(p.y.data(), p.yPitch, p.u.data(), p.cPitch, p.v.data(), p.cPitch);
  const int area[4] = {0, 0, 320, 240};
  ASSERT_TRUE(view_->RenderAspect(area));
  std::vector<uint8_t> out(320 * 240 * 4);
  ASSERT_TRUE(view_->ReadPixels(320, 240, 320 * 4, out.data(), false, true));
  const auto expected = fisheye_ref::Dewarp(p, fisheye_ref::Params{}, 320, 240);
  // Holds the largest difference of one colour channel over the compared pixels. The drawn picture
  // has four bytes a pixel and the expected one three, hence the two strides; alpha is not
  // compared.
  int worst = 0;
  for (int row = 0; row < 240; ++row) {
    // Rows 119 and 120 meet at the middle of the 240 rows and are left out, so the limit of 3
    // speaks for the other 238.
    if (row == 119 || row == 120) continue;
    for (int col = 0; col < 320; ++col)
      for (int k = 0; k < 3; ++k)
        worst = std::max(worst, std::abs(int(out[(row * 320 + col) * 4 + k]) - expected[(row * 320 + col) * 3 + k]));
  }
  EXPECT_LE(worst, 3);
}

// One overlay structure is drawn three times with changes between, and each time the state of the
// drawn objects is read back by their number instead of by pixels.
TEST_F(GlViewTest, TheOverlayPlacesCaptionsIconsZoomAndLines) {
  Make(640, 480, 640, 480);
  GLOverlayInfo info;
  info.viewWidth = 640;
  info.viewHeight = 480;
  info.pictureLeft = 40;
  info.pictureTop = 0;
  info.pictureWidth = 560;
  info.pictureHeight = 480;
  info.fontSize = 24;
  info.textA = "CAM 1";
  info.textB = "12:00:00";
  info.textH = "FIRE";
  info.motion = info.sensor = info.flame = true;
  info.zoomMode = 1;
  info.zoomLeft = info.zoomTop = 0.25;
  info.zoomRight = info.zoomBottom = 0.75;
  view_->RenderOverlay(&info);
  CglObjectMgr& objects = *view_->Context()->Objects();
  // Captions and icons are placed from the picture's left edge at 40, not from the edge of the
  // view.
  const int left = 40 + CglView::kMargin;
  // Pairs of icon number and offset. The icons are 32 wide and stand side by side: 16, 16 + 32 =
  // 48, 48 + 32 = 80.
  const int iconX[3][2] = {{208, 16}, {207, 48}, {203, 80}};
  for (const auto& [id, offset] : iconX) {
    const IconItem* icon = objects.Icons()->Item(id);
    ASSERT_TRUE(icon) << id;
    EXPECT_EQ(icon->size, 32);
    EXPECT_EQ(icon->x, left + offset) << id;
    EXPECT_EQ(icon->y, 12 + 32);
    EXPECT_TRUE(icon->visible);
  }
  const auto* zoom = objects.Fisheye()->Zoom();
  ASSERT_TRUE(zoom);
  // The rectangle runs from 0.25 to 0.75, half of each side, so the factor is 1 / 0.5 = 2. It is
  // centred, so the last two entries are 0.
  EXPECT_DOUBLE_EQ((*zoom)[0], 2);
  EXPECT_DOUBLE_EQ((*zoom)[1], 2);
  EXPECT_DOUBLE_EQ((*zoom)[2], 0);
  EXPECT_DOUBLE_EQ((*zoom)[3], 0);
  EXPECT_TRUE(objects.Fisheye()->Flame());
  EXPECT_TRUE(objects.Lines()->Item(303)->visible);
  EXPECT_TRUE(objects.Lines()->Item(305)->visible);
  EXPECT_FALSE(objects.Lines()->Item(304)->visible);
  const TextItem* a = objects.Text()->Item(503);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->visible);
  EXPECT_EQ(a->x, left);
  EXPECT_EQ(a->y, CglView::kMargin);
  // The second caption stands below the first: 12 * 1.76 + 4 = 25.12, and the margin is added
  // before the fraction is dropped.
  EXPECT_EQ(objects.Text()->Item(504)->y, int(12 * 1.76 + 4 + CglView::kMargin));
  const TextItem* h = objects.Text()->Item(901);
  // The size is 480 / 12 = 40. The four letters of FIRE are counted as 40 wide each, so the text
  // starts at (640 - 160) / 2 = 240.
  EXPECT_EQ(h->size, 480 / 12);
  EXPECT_EQ(h->x, (640 - 4 * 40) / 2);
  EXPECT_TRUE(h->visible);
  // The picture spans 40 to 600 of a view 640 wide, so the scale is 560 / 640 = 0.875.
  EXPECT_NEAR(objects.Fisheye()->ScaleX(), float(600 - 40) / 640, 1e-6);

  // An empty zoom rectangle is no zoom; hidden marks go away.
  info.zoomRight = info.zoomLeft;
  info.flame = info.motion = false;
  view_->RenderOverlay(&info);
  // Only the width is empty, 0.25 - 0.25 = 0, while the height is still 0.5. One empty side is
  // enough to give a factor of 0 in place of a division by zero.
  EXPECT_EQ((*objects.Fisheye()->Zoom())[0], 0);
  EXPECT_FALSE(objects.Icons()->Item(208)->visible);
  EXPECT_FALSE(objects.Text()->Item(901)->visible);
  info.hideCaptionA = true;
  view_->RenderOverlay(&info);
  EXPECT_FALSE(objects.Text()->Item(503)->visible);
  EXPECT_EQ(objects.Text()->Item(503)->text, u"CAM 1");  // kept while hidden
}

// The failing present makes RenderAspect return false and drop the context itself; the view object
// stays. The second setup leaves out SetPictureSize, SetViewSize and PushParams, and drawing
// succeeds without them.
TEST_F(GlViewTest, ALostSurfaceReleasesTheContextAndTheNextFrameSetsItUpAgain) {
  Make(64, 48, 64, 48);
  CglContext::FailNextPresentForTest();
  const int area[4] = {0, 0, 64, 48};
  EXPECT_FALSE(view_->RenderAspect(area));
  EXPECT_EQ(view_->Context(), nullptr);
  EXPECT_EQ(view_->Initialised(), 0);
  EXPECT_EQ(CglContext::LiveCount(), 0);
  view_->CreateContext();
  ASSERT_EQ(view_->InitContext(64, 48), 1);
  view_->CreateObjects(64, 48);
  view_->InitObjects();
  EXPECT_TRUE(view_->RenderAspect(area));
}

// A second probe object is used for the old version, so the version kept by the first cannot
// answer for it. Neither a passed nor a refused probe may leave a context alive.
TEST_F(GlViewTest, TheProbeKeepsTheVersionAndRefusesOlderThan33) {
  CglProbe probe;
  EXPECT_EQ(probe.Probe(), 1);
  EXPECT_GE(probe.GetVersion(), 3.3f);
  CglContext::SetVersionTextForTest("3.2 Mesa 22");
  CglProbe old;
  EXPECT_EQ(old.Probe(), 0);
  EXPECT_EQ(CglContext::LiveCount(), 0);
}

// Reads a binary PPM (P6) as written by djpeg.
bool ReadPpm(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> *w >> *h >> max;
  // Takes the one blank after the maximum value. The pixels start right behind it, and skipping
  // more could swallow pixel bytes that look like blanks.
  in.get();
  // max starts at 0, so a file that cannot be opened or breaks off in its header returns here,
  // before w and h are used for the size.
  if (magic != "P6" || max != 255) return false;
  rgb->resize(size_t(*w) * *h * 3);
  in.read(reinterpret_cast<char*>(rgb->data()), std::streamsize(rgb->size()));
  // A file with fewer pixel bytes than the header promises sets the stream's fail state and gives
  // false.
  return bool(in);
}

TEST_F(GlViewTest, TheBackupRendererSavesStoredPlanesLikeADirectRender) {
  const int w = 640, h = 480;
  fisheye_ref::Planes p = fisheye_ref::Synthetic(w, h, 3);
  const float params[5] = {0.5f, 0.5f, 0.1f, 0.45f, 30.0f};
  // The direct render on this thread.
  Make(w, h, w, h);
  view_->SetParams(0, params);
  view_->UploadPlanes(p.y.data(), p.yPitch, p.u.data(), p.cPitch, p.v.data(), p.cPitch);
  view_->SetRatio(float(w), float(h));
  const int area[4] = {0, 0, w, h};
  ASSERT_TRUE(view_->RenderAspect(area));
  // The same frame is read in both row orders. direct starts with the bottom row, to match the
  // files loaded flipped below; directTop starts with the top row, as the decoded JPEG does.
  std::vector<uint8_t> direct(size_t(w) * h * 4), directTop(size_t(w) * h * 4);
  ASSERT_TRUE(view_->ReadPixels(w, h, w * 4, direct.data(), true, true));
  ASSERT_TRUE(view_->ReadPixels(w, h, w * 4, directTop.data(), false, true));
  // Detaches the context from this thread before the backup renderers start. The view keeps it
  // until TearDown.
  CglContext::ReleaseCurrent();

  // The name given to TakeFrame decides how the result is compared: the JPEG is lossy and gets a
  // tolerance, while the BMP and the name without an extension must return the exact pixels.
  for (const char* name : {"backup.jpg", "backup.bmp", "backup"}) {
    CglBackupRenderer renderer;
    renderer.SetParamsSource(params);
    ASSERT_TRUE(renderer.Start(w, h, true, nullptr, true));
    ASSERT_TRUE(renderer.SubmitPlanes(h, p.y.data(), p.yPitch, p.u.data(), p.cPitch, p.v.data(), p.cPitch));
    const std::string path = TempPath(name);
    // A file left by an earlier run could otherwise pass for the new one.
    std::filesystem::remove(path);
    ASSERT_TRUE(renderer.TakeFrame(path)) << name;
    renderer.Stop();
    if (std::string(name) == "backup.jpg") {
      const std::string ppm = TempPath("backup.ppm");
      // Needs the djpeg program on the path; any exit status but 0 stops the test.
      ASSERT_EQ(std::system(("djpeg -ppm -outfile " + ppm + " " + path).c_str()), 0);
      int rw = 0, rh = 0;
      std::vector<uint8_t> rgb;
      ASSERT_TRUE(ReadPpm(ppm, &rw, &rh, &rgb));
      ASSERT_EQ(rw, w);
      ASSERT_EQ(rh, h);
      double sum = 0;
      for (size_t i = 0; i < size_t(w) * h; ++i)
        for (int k = 0; k < 3; ++k) {
          const double d = double(rgb[i * 3 + k]) - directTop[i * 4 + k];
          sum += d * d;
        }
      // The peak is 255, so 40 dB corresponds to a mean squared error of 65025 / 10000 = 6.5, or
      // about 2.5 levels. Identical pictures give infinity, which also passes.
      const double psnr = 10 * std::log10(255.0 * 255.0 / (sum / (double(w) * h * 3)));
      std::printf("backup JPEG against the direct render: PSNR %.1f dB\n", psnr);
      EXPECT_GT(psnr, 40);
      continue;
    }
    int rw = 0, rh = 0, comp = 0;
    // The flip setting is global to this copy of the library, so it is cleared right after the
    // load.
    stbi_set_flip_vertically_on_load(1);
    // Asking for four channels gives the w * h * 4 layout of direct whatever the file stores, so
    // alpha takes part in the memcmp too.
    unsigned char* back = stbi_load(path.c_str(), &rw, &rh, &comp, 4);
    stbi_set_flip_vertically_on_load(0);
    ASSERT_TRUE(back) << name;
    ASSERT_EQ(rw, w);
    ASSERT_EQ(rh, h);
    EXPECT_EQ(std::memcmp(back, direct.data(), direct.size()), 0) << name;
    stbi_image_free(back);
  }
}

TEST_F(GlViewTest, TheBackupRendererFailsInTimeWhenOpenGlDoesNotSetUp) {
  CglContext::SetVersionTextForTest("3.2");
  CglBackupRenderer renderer;
  // Start still returns true with a version that is too old. The failure shows only in the two
  // calls that follow.
  ASSERT_TRUE(renderer.Start(64, 48, true, nullptr, true));
  // One buffer serves all three planes: luma needs 64 * 48 bytes, and chroma with a pitch of 32
  // needs less.
  std::vector<uint8_t> plane(64 * 48, 16);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(renderer.SubmitPlanes(48, plane.data(), 64, plane.data(), 32, plane.data(), 32));
  EXPECT_FALSE(renderer.TakeFrame(TempPath("never.png")));
  renderer.Stop();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  // Leaves room for one full deadline in each of the two calls, plus a second for Stop and a slow
  // machine.
  EXPECT_LT(ms, 2 * CglBackupRenderer::kDeadlineMs + 1000);
  EXPECT_FALSE(std::filesystem::exists(TempPath("never.png")));
}

}  // namespace
// The settings dialog's lens preview: the plain picture with the outline,
// set before the objects are, in a view of another size than the picture.
TEST_F(GlViewTest, APlainViewWithTheOutlineCentresItOnTheLensCentre) {
  const int w = 206, h = 147;
  view_ = std::make_unique<CglView>();
  view_->CreateContext();
  ASSERT_EQ(view_->InitContext(w, h), 1);
  view_->SetPictureSize(176, 144);
  view_->CreateObjects(176, 144);
  // Comes before InitObjects on purpose: the choice has to survive the setup of the objects.
  view_->SetViewerTypeAndOutline(1, 0);
  view_->InitObjects();
  // With these lines hidden, they cannot widen the bounding box measured below.
  for (int code : {302, 303, 304, 305}) view_->Context()->HideLine(code);
  view_->SetViewSize(w, h);
  // Luma 16 with neutral chroma 128 is a dark grey or black picture, so red pixels can come only
  // from what is drawn over it.
  std::vector<uint8_t> y(176 * 144, 16), u(88 * 72, 128), v(88 * 72, 128);
  view_->UploadPlanes(y.data(), 176, u.data(), 88, v.data(), 88);
  const int area[4] = {0, 0, w, h};
  view_->SetRatio(float(w), float(h));
  ASSERT_TRUE(view_->RenderAspect(area));
  const float p[5] = {0.5f, 0.5f, 0.1f, 0.5f, 90.0f};
  view_->SetParams(3, p);
  // The ratio changes from that of the view to 200:150 between the two frames, and the outline
  // must still be centred afterwards.
  view_->SetRatio(200, 150);
  view_->UploadPlanes(y.data(), 176, u.data(), 88, v.data(), 88);
  ASSERT_TRUE(view_->RenderAspect(area));
  std::vector<uint8_t> px(size_t(w) * h * 4);
  ASSERT_TRUE(view_->ReadPixels(w, h, 4 * w, px.data(), false, true));
  // Red pixels' bounding box: the outer ellipse, centred on the view.
  int x0 = w, x1 = -1, y0 = h, y1 = -1;
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const uint8_t* q = &px[(size_t(r) * w + c) * 4];
      if (q[0] > 200 && q[1] < 60 && q[2] < 60) x0 = std::min(x0, c), x1 = std::max(x1, c), y0 = std::min(y0, r), y1 = std::max(y1, r);
    }
  // Without this check an empty result would pass: the start values give (206 - 1) / 2 = 102.5 and
  // (147 - 1) / 2 = 73, both within 3 of the expected centre.
  ASSERT_GE(x1, 0);
  EXPECT_NEAR((x0 + x1) / 2.0, w / 2.0, 3);
  EXPECT_NEAR((y0 + y1) / 2.0, h / 2.0, 3);
}

}  // namespace gltest
