// The fisheye context: set-up and its version check, object management,
// geometry of lines and letterbox, stored planes, read-back and snapshots.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "fisheye_reference.h"
#include "gl_fixture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace gltest {
namespace {

using ContextTest = GlFixture;

TEST_F(ContextTest, SetupChecksTheVersionAndLeavesNoContextBehind) {
  struct Case {
    const char* text;
    // The expected return of Setup, used again as the expected live count: an accepted set-up
    // counts as one context, a refused one as none.
    int result;
  } cases[] = {{"3.3 (Core Profile) Mesa 22.3.6", 1}, {"4.5 (Core Profile) Mesa 22.3.6", 1}, {"3.2 Mesa", 0}, {"", 0}};
  for (const auto& c : cases) {
    CglContext::SetVersionTextForTest(c.text);
    {
      CglContext context;
      EXPECT_EQ(context.Setup(64, 64), c.result) << c.text;
      EXPECT_EQ(CglContext::LiveCount(), c.result) << c.text;
    }
    EXPECT_EQ(CglContext::LiveCount(), 0);
  }
  // The text is static and outlives each context. Left at the last case's empty string, it would
  // make the set-up below fail; null brings back the driver's own version.
  CglContext::SetVersionTextForTest(nullptr);
  CglContext real;
  ASSERT_EQ(real.Setup(64, 64), 1);
  EXPECT_GE(real.Version(), 3.3f);
}

TEST_F(ContextTest, ObjectsOutputSizesAndGeometry) {
  Make(640, 480, 640, 480);
  CglCommon* before = context_->Objects()->Object(0);
  context_->CreateObjects(800, 600);
  EXPECT_EQ(context_->Objects()->Object(0), before);
  EXPECT_EQ(before->PictureWidth(), 800);

  int w = 0, h = 0;
  // Neither the 640 x 480 view nor the 800 x 600 picture decides this size: 1280 x 720 is expected
  // until a mode is chosen.
  context_->GetOutputSize(&w, &h);
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 720);
  context_->SetOutputSizeForMode(2);
  context_->GetOutputSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  // Expected values are scaleX, scaleY, offsetX, offsetY. Code 302 takes pixels: (480 - 160) / 640
  // = 0.5, centred, so offset 0. Code 303 takes fractions and lands in the inset of half-size 0.19
  // around 0.79: 0.5 * 0.19 = 0.095. For 304 a width of 1 shrinks scaleX to 0.0001.
  struct LineCase {
    int w, h;
    double r[4];
    int code;
    float want[4];
  } lines[] = {
      {640, 480, {160, 120, 480, 360}, 302, {0.5f, 0.5f, 0, 0}},
      {640, 480, {0.25, 0.25, 0.75, 0.75}, 303, {0.095f, 0.095f, 0.79f, 0.79f}},
      {1, 480, {0, 0, 0, 0}, 304, {0.0001f, 0.25f, 0, 0}},
      {640, 480, {0, 0, 0, 0}, 304, {0.25f, 0.25f, 0, 0}},
  };
  for (const auto& c : lines) {
    context_->SetLineRect(c.w, c.h, c.r, c.code);
    const LineItem* item = Lines().Item(c.code);
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->visible);
    EXPECT_NEAR(item->scaleX, c.want[0], 1e-5) << c.code;
    EXPECT_NEAR(item->scaleY, c.want[1], 1e-5) << c.code;
    EXPECT_NEAR(item->offsetX, c.want[2], 1e-5) << c.code;
    EXPECT_NEAR(item->offsetY, c.want[3], 1e-5) << c.code;
  }
  // No case passes code 305, yet its item must already sit at the inset's centre.
  EXPECT_NEAR(Lines().Item(305)->offsetX, 0.79f, 1e-6);
  // A zero-sized picture leaves the selection as it was.
  const double r[4] = {1, 2, 3, 4};
  context_->SetLineRect(0, 0, r, 302);
  // 0.5 is still the value from the first row of the table.
  EXPECT_NEAR(Lines().Item(302)->scaleX, 0.5f, 1e-6);

  // Areas are left, top, right, bottom. The expected scales equal the extent over the sum of its
  // two edges: (1120 - 160) / (1120 + 160) = 0.75 across, (420 - 60) / (420 + 60) = 0.75 down.
  struct AspectCase {
    int area[4];
    float x, y;
  } aspects[] = {{{0, 0, 1280, 720}, 1, 1}, {{160, 0, 1120, 720}, 0.75f, 1}, {{0, 60, 640, 420}, 1, 0.75f}};
  for (const auto& c : aspects) {
    context_->SetAspect(c.area);
    EXPECT_NEAR(Fisheye().ScaleX(), c.x, 1e-6);
    EXPECT_NEAR(Fisheye().ScaleY(), c.y, 1e-6);
  }
}

TEST_F(ContextTest, ReadPixelsGivesBothRowOrdersAndBothChannelOrders) {
  Make(8, 4, 8, 4);
  const GlApi& g = Gl();
  g.BindFramebuffer(GL_FRAMEBUFFER, context_->Framebuffer());
  g.ClearColor(10 / 255.f, 20 / 255.f, 30 / 255.f, 1);
  g.Clear(GL_COLOR_BUFFER_BIT);
  // The bottom row of the surface (GL row 0) in another colour.
  g.Enable(GL_SCISSOR_TEST);
  auto scissor = reinterpret_cast<PFNGLSCISSORPROC>(plat::gl::GetProcAddress("glScissor"));
  // Clears obey the scissor box, so only this one row of 8 pixels takes the second colour.
  scissor(0, 0, 8, 1);
  g.ClearColor(200 / 255.f, 100 / 255.f, 50 / 255.f, 1);
  g.Clear(GL_COLOR_BUFFER_BIT);
  g.Disable(GL_SCISSOR_TEST);
  // Four rows of 32 bytes, plus 16 bytes of padding for each.
  std::vector<uint8_t> out(8 * 4 * 4 + 64);
  for (bool keep : {false, true})
    for (bool rgba : {false, true}) {
      ASSERT_TRUE(context_->ReadPixels(8, 4, 8 * 4 + 16, out.data(), keep, rgba));
      // With keep the rows stay in GL order and the bottom one comes first; otherwise it is row 3,
      // at byte 3 * 48 = 144.
      const uint8_t* bottom = out.data() + (keep ? 0 : 3) * (8 * 4 + 16);
      const uint8_t* top = out.data() + (keep ? 3 : 0) * (8 * 4 + 16);
      const uint8_t wantBottom[4] = {uint8_t(rgba ? 200 : 50), 100, uint8_t(rgba ? 50 : 200), 255};
      const uint8_t wantTop[4] = {uint8_t(rgba ? 10 : 30), 20, uint8_t(rgba ? 30 : 10), 255};
      for (int i = 0; i < 4; ++i) {
        // The last pixel of the bottom row and the first of the top row are compared, so a wrong
        // pitch shows as well as a wrong order.
        EXPECT_EQ(bottom[4 * 7 + i], wantBottom[i]) << keep << rgba << i;
        EXPECT_EQ(top[i], wantTop[i]) << keep << rgba << i;
      }
    }
  // A pitch of 31 cannot hold a row of 32 bytes.
  EXPECT_FALSE(context_->ReadPixels(8, 4, 8 * 4 - 1, out.data(), false, true));
  // Here the pitch is ample for 9 * 4 = 36 bytes, so the width beyond the 8-pixel view must cause
  // the refusal.
  EXPECT_FALSE(context_->ReadPixels(9, 4, 64, out.data(), false, true));
}

TEST_F(ContextTest, StoredPlanesGrowWithLargerPitchesAndRedrawTheSamePicture) {
  Make(320, 240, 320, 240);
  fisheye_ref::Planes small = fisheye_ref::Synthetic(320, 240, 0);
  fisheye_ref::Planes padded = fisheye_ref::Synthetic(320, 240, 40);
  context_->StorePlanes(240, small.y.data(), small.yPitch, small.u.data(), small.cPitch, small.v.data(), small.cPitch);
  // A later picture with larger pitches must not overflow the copies (ASan).
  context_->StorePlanes(240, padded.y.data(), padded.yPitch, padded.u.data(), padded.cPitch, padded.v.data(),
                        padded.cPitch);
  context_->UploadStoredPlanes();
  ASSERT_TRUE(context_->Present());
  Read();
  // A copy, because the next Read overwrites pixels_.
  const std::vector<uint8_t> fromStored = pixels_;
  context_->UploadPlanes(small.y.data(), small.yPitch, small.u.data(), small.cPitch, small.v.data(), small.cPitch);
  ASSERT_TRUE(context_->Present());
  Read();
  EXPECT_EQ(fromStored, pixels_);
}

TEST_F(ContextTest, SnapshotsAreWrittenByExtensionWithoutRegardToCase) {
  const int w = 40, h = 30;
  std::vector<uint8_t> pixels(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(size_t(y) * w + x) * 4];
      // The largest values are 39 * 6 = 234 and 29 * 8 = 232, so nothing wraps and each pixel is
      // unique; a flip or a channel swap cannot go unnoticed.
      p[0] = uint8_t(x * 6), p[1] = uint8_t(y * 8), p[2] = 77, p[3] = 255;
    }
  auto magic = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char m[4] = {};
    in.read(m, 4);
    return std::string(m, 4);
  };
  struct Case {
    const char* name;
    const char* magic;
  } cases[] = {{"snap.bmp", "BM"},
               {"snap.BMP", "BM"},
               {"snap", "\x89PNG"},
               {"snap.png", "\x89PNG"},
               {"snap.JPG", "\xFF\xD8\xFF"}};
  for (const auto& c : cases) {
    const std::string path = TempPath(c.name);
    // A file left by an earlier run could otherwise pass the check.
    std::filesystem::remove(path);
    ASSERT_TRUE(CglContext::SaveImage(pixels.data(), w, h, path)) << c.name;
    EXPECT_EQ(magic(path).substr(0, std::strlen(c.magic)), c.magic) << c.name;
    // JPEG is lossy, so the bytes cannot be compared; the file only has to decode, which needs
    // djpeg installed.
    if (std::string(c.magic) == "\xFF\xD8\xFF") {
      const std::string command = "djpeg -ppm " + path + " > /dev/null";
      EXPECT_EQ(std::system(command.c_str()), 0);
      continue;
    }
    // Byte-equal after reading back, rows flipped on writing.
    int rw = 0, rh = 0, comp = 0;
    stbi_set_flip_vertically_on_load(1);
    unsigned char* back = stbi_load(path.c_str(), &rw, &rh, &comp, 4);
    // The flip setting persists between loads, so it is reset at once.
    stbi_set_flip_vertically_on_load(0);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(rw, w);
    EXPECT_EQ(rh, h);
    EXPECT_EQ(std::memcmp(back, pixels.data(), pixels.size()), 0) << c.name;
    stbi_image_free(back);
  }
  EXPECT_FALSE(CglContext::SaveImage(pixels.data(), w, h, "/nonexistent/dir/x.png"));
}

}  // namespace
}  // namespace gltest
