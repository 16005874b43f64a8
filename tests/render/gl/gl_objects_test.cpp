// The fisheye view's drawing objects on a real OpenGL context (llvmpipe):
// shader programs, dewarping against the CPU model, colours, zoom, text,
// lines and icons, checked in the pixels read back.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fisheye_reference.h"
#include "gl_fixture.h"
#include "platform/base/debug.h"
#include "platform/gdi/gdi.h"
#include "render/gl/gl_sources.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace gltest {
namespace {

using fisheye_ref::Planes;

void Upload(CglContext& c, const Planes& p) {
  c.UploadPlanes(p.y.data(), p.yPitch, p.u.data(), p.cPitch, p.v.data(), p.cPitch);
}

void SetParams(CglContext& c, const fisheye_ref::Params& p) {
  const float f[5] = {p.centerX, p.centerY, p.inner, p.outer, p.startAngle};
  c.SetParams(0, f);
}

Planes Constant(int w, int h, uint8_t y, uint8_t u, uint8_t v) {
  Planes p;
  p.width = w;
  p.height = h;
  p.yPitch = w;
  p.cPitch = w / 2;
  p.y.assign(size_t(w) * h, y);
  p.u.assign(size_t(w / 2) * (h / 2), u);
  p.v.assign(size_t(w / 2) * (h / 2), v);
  return p;
}

using ShaderTest = GlFixture;

TEST_F(ShaderTest, ProgramsAreBuiltReusedAndReportTheirFailures) {
  Make(64, 48, 64, 48);
  {
    CglShader fresh;
    EXPECT_FALSE(fresh.ReleaseShaders());
    EXPECT_EQ(fresh.GetProgram(), CglShader::kNoProgram);
  }
  const GlApi& g = Gl();
  CGLLine_Impl& lines = Lines();
  GLint attached = 0;
  g.GetProgramiv(lines.Program(), GL_ATTACHED_SHADERS, &attached);
  EXPECT_EQ(attached, 2);  // no geometry stage in rectangle mode

  // Rebuilding after a release links into the same program name.
  plat::DebugCapture capture;
  const GLuint before = Fisheye().Program();
  Fisheye().SetViewerType(0);
  EXPECT_EQ(Fisheye().Program(), before);
  EXPECT_TRUE(capture.Contains(std::to_string(before) + "\r\n"));
  EXPECT_TRUE(capture.Contains("SetViewerType Start\r\n"));

  Fisheye().SetRatio(1920, 1080);
  EXPECT_EQ(Fisheye().RatioX(), 4.0f);
  EXPECT_EQ(Fisheye().RatioY(), 3.0f);

  // A broken source writes the driver's log, still gives a program and
  // draws nothing.
  CglShader broken;
  broken.Compile("#version 330 core\nvoid main() { gl_Position = vec4(0.0) }\n",
                 "#version 330 core\nout vec4 c; void main() { c = vec4(1.0); }\n", nullptr);
  EXPECT_NE(broken.GetProgram(), CglShader::kNoProgram);
  bool vertexError = false, linkError = false;
  for (const auto& t : capture.Texts()) {
    vertexError = vertexError || t.rfind("ERROR::SHADER::VERTEX::COMPILATION_FAILED\n", 0) == 0;
    linkError = linkError || t.rfind("ERROR::SHADER::PROGRAM::LINKING_FAILED\n", 0) == 0;
  }
  EXPECT_TRUE(vertexError);
  EXPECT_TRUE(linkError);
  g.BindFramebuffer(GL_FRAMEBUFFER, context_->Framebuffer());
  g.ClearColor(0, 0, 1, 1);
  g.Clear(GL_COLOR_BUFFER_BIT);
  broken.Use();
  g.BindVertexArray(0);
  g.DrawArrays(GL_TRIANGLES, 0, 3);
  g.UseProgram(0);
  Read();
  EXPECT_TRUE(Near(At(32, 24), 0, 0, 255, 0));
}

// Every source checked by the reference compiler as well as by the driver.
TEST(ShaderSources, PassTheReferenceCompiler) {
  if (std::system("glslangValidator --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no glslangValidator";
  const struct {
    const char* name;
    const char* source;
  } sources[] = {
      {"fisheye.vert", kFisheyeVertex}, {"plain.frag", kFisheyePlainFragment}, {"dewarp.frag", kFisheyeDewarpFragment},
      {"text.vert", kTextVertex},       {"text.frag", kTextFragment},          {"line.vert", kLineVertex},
      {"line.frag", kLineFragment},     {"line.geom", kLineGeometry},          {"icon.vert", kIconVertex},
      {"icon.frag", kIconFragment}};
  for (const auto& s : sources) {
    const std::string path = TempPath(s.name);
    {
      std::FILE* f = std::fopen(path.c_str(), "w");
      ASSERT_TRUE(f);
      std::fputs(s.source, f);
      std::fclose(f);
    }
    const std::string command = "glslangValidator " + path + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << s.name;
  }
}

using FisheyeTest = GlFixture;

// Every pixel of the dewarped output against the CPU model, except the two
// rows at the seam of the strips (w = 0.5 belongs to the lower one, which a
// half-pixel shift moves) .
void CompareWithReference(GlFixture& f, int pw, int ph, int pad) {
  Planes p = fisheye_ref::Synthetic(pw, ph, pad);
  const int w = 640, h = 480;
  f.Make(w, h, pw, ph);
  fisheye_ref::Params params;
  SetParams(*f.context_, params);
  Upload(*f.context_, p);
  ASSERT_TRUE(f.context_->Present());
  f.Read();
  const auto expected = fisheye_ref::Dewarp(p, params, w, h);
  int worst = 0, over = 0;
  for (int row = 0; row < h; ++row) {
    if (row == h / 2 - 1 || row == h / 2) continue;
    for (int col = 0; col < w; ++col) {
      const Pixel got = f.At(col, row);
      const uint8_t* e = &expected[(size_t(row) * w + col) * 3];
      const int d = std::max({std::abs(got.r - e[0]), std::abs(got.g - e[1]), std::abs(got.b - e[2])});
      worst = std::max(worst, d);
      if (d > 3) ++over;
    }
  }
  std::printf("dewarp %dx%d (pitch %d): largest difference %d levels, %d pixels above 3\n", pw, ph, p.yPitch, worst,
              over);
  EXPECT_EQ(over, 0);
}

TEST_F(FisheyeTest, DewarpMatchesTheCpuModelOnAStandardPicture) { CompareWithReference(*this, 1280, 960, 0); }

TEST_F(FisheyeTest, DewarpMatchesTheCpuModelWithOddSizesAndPackedPitches) { CompareWithReference(*this, 721, 481, 0); }

TEST_F(FisheyeTest, TheDocumentedSamplePointsAndTheStartAngleLandOnMarks) {
  // Marks at the three sample points; the output corners read them.
  Planes p = fisheye_ref::Synthetic(1280, 960);
  fisheye_ref::Mark(p, 0.425, 0.5, 6);
  fisheye_ref::Mark(p, 0.125, 0.5, 6);
  fisheye_ref::Mark(p, 0.5, 0.4, 6);
  Make(640, 480, 1280, 960);
  fisheye_ref::Params params;
  SetParams(*context_, params);
  Upload(*context_, p);
  ASSERT_TRUE(context_->Present());
  Read();
  EXPECT_TRUE(Near(At(0, 479), 255, 255, 255, 6));    // bottom-left: (0.425, 0.5)
  EXPECT_TRUE(Near(At(0, 241), 255, 255, 255, 6));    // top of the lower strip: (0.125, 0.5)
  EXPECT_TRUE(Near(At(320, 479), 255, 255, 255, 6));  // middle of its bottom edge: (0.5, 0.4)
  EXPECT_FALSE(Near(At(160, 479), 255, 255, 255, 6));

  // A quarter turn: the lower strip's left edge now reads above the centre.
  params.startAngle = 90;
  SetParams(*context_, params);
  ASSERT_TRUE(context_->Present());
  Read();
  EXPECT_TRUE(Near(At(0, 479), 255, 255, 255, 6));
  EXPECT_FALSE(Near(At(320, 479), 255, 255, 255, 6));
}

TEST_F(FisheyeTest, PlainColourFlameZoomAndLetterbox) {
  Make(400, 300, 64, 48, [](CglContext& c) { c.SetViewerType(0); });
  EXPECT_EQ(Fisheye().RadiusLocation(), -1);  // plain program, no dewarping uniforms

  // The colour formula on constant planes.
  for (auto [Y, U, V] : {std::tuple{180, 100, 150}, std::tuple{60, 140, 120}, std::tuple{235, 128, 128}}) {
    Upload(*context_, Constant(64, 48, uint8_t(Y), uint8_t(U), uint8_t(V)));
    ASSERT_TRUE(context_->Present());
    Read();
    uint8_t rgb[3];
    fisheye_ref::Sample(Constant(64, 48, uint8_t(Y), uint8_t(U), uint8_t(V)), 0.5, 0.5, false, rgb);
    EXPECT_TRUE(Near(At(200, 150), rgb[0], rgb[1], rgb[2], 1)) << Y << " " << U << " " << V;
  }
  // Flame over black is pure red.
  Upload(*context_, Constant(64, 48, 0, 128, 128));
  context_->SetFlame(true);
  ASSERT_TRUE(context_->Present());
  Read();
  EXPECT_TRUE(Near(At(200, 150), 255, 0, 0, 0));
  context_->SetFlame(false);

  // A horizontal ramp shows where each column reads the picture.
  Planes ramp = Constant(64, 48, 0, 128, 128);
  for (int r = 0; r < 48; ++r)
    for (int c = 0; c < 64; ++c) ramp.y[size_t(r) * 64 + c] = uint8_t(16 + c * 3);
  Upload(*context_, ramp);
  auto lumaAt = [&](double u) {
    uint8_t rgb[3];
    fisheye_ref::Sample(ramp, u, 0.5, false, rgb);
    return int(rgb[1]);
  };
  const double zoom[4] = {2, 2, 0, 0};
  context_->SetZoom(zoom);
  ASSERT_TRUE(context_->Present());
  Read();
  // Zoomed: NDC x reads u = 0.5 + x / 4.
  EXPECT_NEAR(AtNdc(-0.8, -0.5).g, lumaAt(0.5 - 0.2), 3);
  EXPECT_NEAR(AtNdc(0.4, -0.5).g, lumaAt(0.5 + 0.1), 3);
  // The inset shows the whole picture in 0.60 to 0.98.
  EXPECT_NEAR(AtNdc(0.62, 0.79).g, lumaAt((0.62 - 0.79) / 0.19 / 2 + 0.5), 4);
  EXPECT_NEAR(AtNdc(0.96, 0.79).g, lumaAt((0.96 - 0.79) / 0.19 / 2 + 0.5), 4);
  EXPECT_TRUE(Near(AtNdc(0.99, 0.99), 0, 0, 0, 0) || AtNdc(0.99, 0.99).g == lumaAt(0.5 + 0.99 / 4));
  const double off[4] = {0, 0, 0, 0};
  context_->SetZoom(off);

  // Letterbox: columns beyond three quarters keep the clear colour.
  Fisheye().SetAspectScale(1, 0.75f);
  ASSERT_TRUE(context_->Present());
  Read();
  EXPECT_TRUE(Near(AtNdc(0.8, 0), 0, 0, 0, 0));
  EXPECT_TRUE(Near(AtNdc(-0.8, 0), 0, 0, 0, 0));
  EXPECT_NEAR(AtNdc(0.7, 0).g, lumaAt(0.5 + 0.7 / 0.75 / 2), 3);

  // Back to dewarping in place: the uniforms are found again.
  Fisheye().SetViewerType(1);
  EXPECT_NE(Fisheye().RadiusLocation(), -1);
}

using TextTest = GlFixture;

TEST_F(TextTest, PositionRulesByCaptionId) {
  Make(640, 480, 640, 480);
  struct Case {
    int id, size, x, y, wantX, wantY;
  } cases[] = {
      {503, 12, 0, 20, 0, 444}, {802, 12, 100, 0, 540, 0}, {601, 12, 30, 40, 30, 40},
      {499, 12, 7, 20, 7, 20},  {500, 12, 7, 20, 7, 444},  {599, 12, 7, 20, 7, 444},
      {600, 12, 7, 20, 7, 20},  {799, 12, 100, 5, 100, 5}, {899, 12, 100, 5, 540, 5},
  };
  for (const auto& c : cases) {
    const auto [x, y] = Text().AdjustTextPosition(c.id, c.size, c.x, c.y);
    EXPECT_EQ(x, c.wantX) << c.id;
    EXPECT_EQ(y, c.wantY) << c.id;
  }
}

TEST_F(TextTest, AGlyphFillsFreeTypesBoxAtThePenWithADarkOutline) {
  Make(320, 240, 320, 240);
  const float white[3] = {1, 1, 1};
  context_->SetText(601, true, "H", white, 20, 50, 40);
  const GlApi& g = Gl();
  g.BindFramebuffer(GL_FRAMEBUFFER, context_->Framebuffer());
  g.ClearColor(0, 0, 1, 1);
  g.Clear(GL_COLOR_BUFFER_BIT);
  Text().Draw();
  g.Finish();
  Read();
  // FreeType's own bitmap of the same face and size.
  LOGFONTA lf;
  lf.lfHeight = -16;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = HANGEUL_CHARSET;
  HFONT font = CreateFontIndirectA(&lf);
  const plat::FontFile file = plat::GetFontFile(font);
  DeleteObject(reinterpret_cast<HGDIOBJ>(font));
  ASSERT_FALSE(file.path.empty());
  FT_Library lib;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  ASSERT_EQ(FT_New_Face(lib, file.path.c_str(), file.index, &face), 0);
  FT_Set_Char_Size(face, 0, 20 * 128, 0, 0);
  FT_Load_Char(face, 'H', FT_LOAD_RENDER);
  const int left = 50 + face->glyph->bitmap_left, top = 40 + face->glyph->bitmap_top;
  const int right = left + int(face->glyph->bitmap.width), bottom = top - int(face->glyph->bitmap.rows);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // Bounds of everything not blue, in GL rows (from the bottom).
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1, bright = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const Pixel p = At(x, 239 - y);
      if (Near(p, 0, 0, 255, 8)) continue;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      if (p.r > 200 && p.g > 200) ++bright;
    }
  EXPECT_NEAR(minX, left, 1);
  EXPECT_NEAR(maxX + 1, right, 1);
  EXPECT_NEAR(minY, bottom, 1);
  EXPECT_NEAR(maxY + 1, top, 1);
  EXPECT_GT(bright, 20);
  // The outline darkens the edge: some pixels are darker than the blue.
  int dark = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const Pixel p = At(x, y);
      if (p.b < 200 && p.r < 60) ++dark;
    }
  EXPECT_GT(dark, 0);
}

TEST_F(TextTest, CacheVisibilityLengthOrderAndAMissingFont) {
  Make(320, 240, 320, 240);
  const float red[3] = {1, 0, 0}, green[3] = {0, 1, 0};
  context_->SetText(601, true, "A", red, 10, 10, 100);
  context_->SetText(602, true, "A", red, 20, 10, 150);
  ASSERT_TRUE(context_->Present());
  EXPECT_EQ(Text().GlyphCount(), 2u);
  EXPECT_NE(Text().Glyph(10, 'A')->textureName, Text().Glyph(20, 'A')->textureName);

  context_->SetText(601, false, "", red, 10, 0, 0);
  EXPECT_FALSE(Text().Item(601)->visible);
  context_->SetText(601, true, "A", red, 10, 10, 100);
  EXPECT_EQ(Text().Item(601)->text, u"A");

  context_->SetText(603, true, std::string(200, 'x'), red, 10, 0, 0);
  EXPECT_EQ(Text().Item(603)->text.size(), 123u);
  // A surrogate pair is one character.
  context_->SetText(604, true, "\xF0\x9F\x98\x80", red, 10, 0, 0);
  ASSERT_TRUE(context_->Present());
  EXPECT_EQ(Text().Item(604)->text.size(), 2u);
  // The cut at 123 units never splits a pair.
  context_->SetText(605, true, std::string(122, 'x') + "\xF0\x9F\x98\x80", red, 10, 0, 0);
  EXPECT_EQ(Text().Item(605)->text.size(), 122u);
  context_->SetText(605, false, "", red, 10, 0, 0);
  context_->SetText(603, false, "", red, 10, 0, 0);
  context_->SetText(604, false, "", red, 10, 0, 0);

  // A higher id draws over a lower one.
  context_->SetText(601, true, "M", red, 20, 100, 100);
  context_->SetText(602, true, "M", green, 20, 100, 100);
  ASSERT_TRUE(context_->Present());
  Read();
  int greenPixels = 0, redPixels = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const Pixel p = At(x, y);
      if (p.g > 200 && p.r < 50) ++greenPixels;
      if (p.r > 200 && p.g < 50) ++redPixels;
    }
  EXPECT_GT(greenPixels, 20);
  EXPECT_EQ(redPixels, 0);

  // Without the font file each frame that meets a new character says so,
  // and nothing is drawn for it.
  CGLFont_Impl::SetFontFile("/nonexistent/font.ttf");
  context_->SetText(601, false, "", red, 20, 0, 0);
  context_->SetText(602, false, "", green, 20, 0, 0);
  ASSERT_TRUE(context_->Present());
  Read();
  const std::vector<uint8_t> without = pixels_;
  context_->SetText(602, true, "Q", green, 20, 100, 100);
  for (int frame = 0; frame < 2; ++frame) {
    plat::DebugCapture capture;
    ASSERT_TRUE(context_->Present());
    EXPECT_TRUE(capture.Contains("ERROR::FREETYPE: Failed to load font\r\n"));
    EXPECT_TRUE(capture.Contains("ERROR::FREETYTPE: Failed to load Glyph\r\n"));
  }
  Read();
  EXPECT_EQ(pixels_, without);
  CGLFont_Impl::SetFontFile("");
}

using LineTest = GlFixture;

bool Red(Pixel p) { return p.r > 120 && p.g < 60 && p.b < 60; }

// Red within a pixel of the point (line smoothing softens the edges).
bool RedNear(GlFixture& f, double x, double y) {
  const int px = int((x + 1) / 2 * f.width_), py = int((1 - (y + 1) / 2) * f.height_);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      const int qx = std::clamp(px + dx, 0, f.width_ - 1), qy = std::clamp(py + dy, 0, f.height_ - 1);
      if (Red(f.At(qx, qy))) return true;
    }
  return false;
}

TEST_F(LineTest, TheFisheyeOutlineFollowsItsParameters) {
  Make(400, 300, 400, 300, [](CglContext& c) {
    const int mode = 1;
    c.SetOutlineMode(&mode);
  });
  GLint attached = 0;
  Gl().GetProgramiv(Lines().Program(), GL_ATTACHED_SHADERS, &attached);
  EXPECT_EQ(attached, 3);
  context_->SetRatio(1920, 1080);
  const float p[5] = {0.5f, 0.5f, 0.1f, 0.5f, 0.0f};
  context_->SetParams(3, p);
  ASSERT_TRUE(context_->Present());
  Read();
  for (double x : {0.2, 0.45, 0.7, -0.2, -0.45, -0.7}) EXPECT_TRUE(RedNear(*this, x, 0)) << x;
  EXPECT_FALSE(RedNear(*this, 0.05, 0));
  EXPECT_TRUE(RedNear(*this, 0, 0.2));  // inner ellipse, half-axes 0.15 and 0.2
  EXPECT_TRUE(RedNear(*this, 0.15, 0));
  EXPECT_TRUE(RedNear(*this, 0, -0.99));  // outer, half-axes 0.75 and 1.0
  EXPECT_FALSE(RedNear(*this, 0, 0.5));

  // A quarter turn: the first segment points down.
  const float turned[5] = {0.5f, 0.5f, 0.1f, 0.5f, 90.0f};
  context_->SetParams(3, turned);
  ASSERT_TRUE(context_->Present());
  Read();
  EXPECT_TRUE(RedNear(*this, 0, -0.5));
  EXPECT_TRUE(RedNear(*this, 0, 0.5));
  EXPECT_FALSE(RedNear(*this, 0.45, 0));

  // Centre y 0.25 is the lower half of the view.
  const float low[5] = {0.5f, 0.25f, 0.1f, 0.25f, 0.0f};
  context_->SetParams(3, low);
  ASSERT_TRUE(context_->Present());
  Read();
  EXPECT_TRUE(RedNear(*this, 0.25, -0.5));
  EXPECT_FALSE(RedNear(*this, 0.25, 0));

  // Mode 0 hides the outline and drops its block for good.
  const int off = 0;
  context_->SetOutlineMode(&off);
  EXPECT_FALSE(Lines().Item(306)->visible);
  context_->SetParams(3, p);
  EXPECT_EQ(Lines().Outline(), nullptr);
}

TEST_F(LineTest, RectanglesByCode) {
  Make(400, 400, 400, 400);
  const double none[4] = {};
  context_->SetLineRect(1, 1, none, 304);  // a cross
  ASSERT_TRUE(context_->Present());
  Read();
  auto grey = [&](double x, double y) {
    const Pixel p = AtNdc(x, y);
    return p.r > 100 && std::abs(p.r - p.g) < 10 && std::abs(p.r - p.b) < 10;
  };
  EXPECT_TRUE(grey(0, 0.2));
  EXPECT_TRUE(grey(0.2, 0));
  EXPECT_FALSE(grey(0.2, 0.2));

  const double zoom[4] = {0.25, 0.25, 0.75, 0.75};
  context_->HideLine(304);
  context_->SetLineRect(400, 400, zoom, 303);
  ASSERT_TRUE(context_->Present());
  Read();
  EXPECT_TRUE(grey(0.60, 0.79));  // the inset frame, 0.60 to 0.98
  EXPECT_TRUE(grey(0.98 - 0.004, 0.79));
  const Pixel blue = AtNdc(0.79 + 0.095, 0.79);
  EXPECT_GT(blue.b, 150);
  EXPECT_LT(blue.r, 60);
}

using IconTest = GlFixture;

TEST_F(IconTest, IconsLoadBesideTheControlDrawCentredAndKeepBlackTransparent) {
  const std::string folder = std::string(std::getenv("VORN_TEST_TMP") ? std::getenv("VORN_TEST_TMP") : "/tmp") +
                             "/gl_icons";
  std::filesystem::create_directories(folder);
  // A 32-bit 10 x 10 picture: a black border around green (width not a
  // multiple of 4 in RGB).
  std::vector<uint8_t> rgba(10 * 10 * 4, 0);
  for (int y = 2; y < 8; ++y)
    for (int x = 2; x < 8; ++x) {
      rgba[(y * 10 + x) * 4 + 1] = 255;
      rgba[(y * 10 + x) * 4 + 3] = 255;
    }
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) rgba[(y * 10 + x) * 4 + 3] = 255;
  ASSERT_TRUE(stbi_write_bmp((folder + "/sensor_on.bmp").c_str(), 10, 10, 4, rgba.data()));
  setenv("VORN_ICON_FOLDER", folder.c_str(), 1);
  Make(320, 240, 320, 240);
  const GlApi& g = Gl();
  g.BindFramebuffer(GL_FRAMEBUFFER, context_->Framebuffer());
  g.ClearColor(0, 0, 1, 1);
  context_->SetIcon(206, true, 40, 100, 120);
  context_->SetIcon(207, true, 40, 200, 120);
  context_->SetIcon(208, true, 40, 250, 60);  // no file: nothing
  EXPECT_NE(Icons().Item(206)->texture, Icons().Item(207)->texture);
  g.Clear(GL_COLOR_BUFFER_BIT);
  Icons().Draw();
  g.Finish();
  Read();
  unsetenv("VORN_ICON_FOLDER");
  // Green in the middle 24 x 24 of the 40 x 40 box, blue (black dropped)
  // at its border and outside.
  auto at = [&](int x, int y) { return At(x, 239 - y); };
  EXPECT_TRUE(Near(at(100, 120), 0, 255, 0, 10));
  EXPECT_TRUE(Near(at(100 - 8, 120 + 8), 0, 255, 0, 10));
  EXPECT_TRUE(Near(at(100 + 8, 120 - 8), 0, 255, 0, 10));
  EXPECT_TRUE(Near(at(100 - 18, 120), 0, 0, 255, 10));
  EXPECT_TRUE(Near(at(100 + 25, 120), 0, 0, 255, 0));
  EXPECT_TRUE(Near(at(200, 120), 0, 255, 0, 10));
  EXPECT_TRUE(Near(at(250, 60), 0, 0, 255, 0));
}

TEST_F(IconTest, TheIconsInstalledBesideTheControlShowTheStatusMarks) {
  setenv("VORN_ICON_FOLDER", VORN_INSTALLED_ICONS, 1);
  Make(160, 120, 160, 120);
  const GlApi& g = Gl();
  g.BindFramebuffer(GL_FRAMEBUFFER, context_->Framebuffer());
  g.ClearColor(0, 0, 1, 1);
  for (int id : {203, 207, 208}) {
    context_->SetIcon(id, true, 32, 80, 60);
    g.Clear(GL_COLOR_BUFFER_BIT);
    Icons().Draw();
    context_->SetIcon(id, false, 32, 80, 60);
    Read();
    int coloured = 0;
    for (int y = 44; y < 76; ++y)
      for (int x = 64; x < 96; ++x) coloured += !Near(At(x, y), 0, 0, 255, 40);
    EXPECT_GT(coloured, 30) << id;
    EXPECT_TRUE(Near(At(40, 60), 0, 0, 255, 0)) << id;
  }
  unsetenv("VORN_ICON_FOLDER");
}

}  // namespace
}  // namespace gltest
