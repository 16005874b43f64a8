/*
 * Exercises the OpenGL helpers on a headless context: which context is current, shader error
 * reporting, texture upload and read-back, and YUV to RGB conversion. The fixture makes a context
 * current for each test and releases it afterwards, so GL objects have to be deleted inside the
 * test body. The conversion test draws the same picture from planar and from interleaved chroma,
 * and compares both results with what libswscale computes on the processor.
 */
#include "platform/gl/gl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/gl/quad.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

using plat::gl::Context;
using plat::gl::CurrentGuard;
using plat::gl::TextureFormat;

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    context_ = Context::Create(&error);
    ASSERT_TRUE(context_) << error;
    // The guard keeps the context current for as long as it lives, so GL calls in a test body
    // depend on it.
    guard_ = std::make_unique<CurrentGuard>(*context_);
    ASSERT_TRUE(guard_->ok());
  }
  void TearDown() override {
    // The guard refers to the context, so it must go first.
    guard_.reset();
    context_.reset();
  }
  const plat::gl::Api& gl() { return context_->gl(); }
  std::unique_ptr<Context> context_;
  std::unique_ptr<CurrentGuard> guard_;
};

TEST_F(GlTest, HeadlessContextNamesItsVersionAndIsCurrentOnlyInsideItsGuard) {
  EXPECT_FALSE(context_->Version().empty());
  EXPECT_FALSE(context_->Renderer().empty());
  EXPECT_EQ(Context::Current(), context_.get());
  guard_.reset();
  EXPECT_EQ(Context::Current(), nullptr);
  // Nested guards put the outer context back.
  auto other = Context::Create();
  ASSERT_TRUE(other);
  {
    CurrentGuard outer(*context_);
    {
      CurrentGuard inner(*other);
      EXPECT_EQ(Context::Current(), other.get());
    }
    EXPECT_EQ(Context::Current(), context_.get());
  }
  EXPECT_EQ(Context::Current(), nullptr);
  // The guard dropped earlier is replaced, so the fixture is back in its usual state with a
  // current context.
  guard_ = std::make_unique<CurrentGuard>(*context_);
  std::printf("GL_VERSION %s, GL_RENDERER %s\n", context_->Version().c_str(), context_->Renderer().c_str());
}

// The vertex shader is valid and only the fragment shader names something undeclared, so the log
// must carry that identifier and the returned program must be 0.
TEST_F(GlTest, ShaderWithAnErrorReturnsTheDriverLog) {
  std::string log;
  const GLuint p = plat::gl::BuildProgram(gl(), "#version 330 core\nvoid main() { gl_Position = vec4(0); }\n",
                                          "#version 330 core\nout vec4 c;\nvoid main() { c = undefinedThing; }\n",
                                          &log);
  EXPECT_EQ(p, 0u);
  EXPECT_NE(log.find("undefinedThing"), std::string::npos) << log;
}

TEST_F(GlTest, ReadBackHonoursAPitchLargerThanTheWidth) {
  const int w = 7, h = 5, pitch = 48;  // 28 bytes of pixels, 20 of padding a row
  const GLuint tex = plat::gl::CreateTexture(gl(), TextureFormat::Rgba8, w, h, false);
  ASSERT_NE(tex, 0u);
  std::vector<uint32_t> pixels(size_t(w * h));
  // Every pixel gets its own value, so a shifted row or column is noticed. The largest, 34 *
  // 0x010203 = 0x224466, stays clear of the alpha byte.
  for (int i = 0; i < w * h; ++i) pixels[size_t(i)] = 0xFF000000u | uint32_t(i * 0x010203);
  plat::gl::UploadTexture(gl(), tex, TextureFormat::Rgba8, 0, 0, w, h, pixels.data(), 0);
  const GLuint fbo = plat::gl::CreateFramebuffer(gl(), tex);
  ASSERT_NE(fbo, 0u);
  // The 0xAB filling makes any write into the padding at the end of a row visible.
  std::vector<uint8_t> out(size_t(pitch * h), 0xAB);
  ASSERT_TRUE(plat::gl::ReadBack(gl(), fbo, 0, 0, w, h, out.data(), pitch));
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(out.data() + y * pitch);
    for (int x = 0; x < w; ++x) ASSERT_EQ(row[x], pixels[size_t(y * w + x)]) << x << "," << y;
    for (int b = w * 4; b < pitch; ++b) ASSERT_EQ(out[size_t(y * pitch + b)], 0xAB) << "padding written";
  }
  // A pitch of 27 bytes cannot hold a 28-byte row, so the call must refuse it.
  EXPECT_FALSE(plat::gl::ReadBack(gl(), fbo, 0, 0, w, h, out.data(), w * 4 - 1));
  gl().DeleteFramebuffers(1, &fbo);
  gl().DeleteTextures(1, &tex);
}

// A picture whose chroma changes in steps across the frame and whose luma
// covers the whole range, as I420 (Y, U, V planes).
struct Yuv {
  int w = 96, h = 64;
  std::vector<uint8_t> y, u, v;
  Yuv() {
    y.resize(size_t(w * h));
    u.resize(size_t(w * h / 4));
    v.resize(size_t(w * h / 4));
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) y[size_t(r * w + c)] = uint8_t(16 + (c * 3 + r * 5) % 220);
    for (int r = 0; r < h / 2; ++r)
      for (int c = 0; c < w / 2; ++c) {
        u[size_t(r * w / 2 + c)] = uint8_t(40 + (c * 7) % 180);
        v[size_t(r * w / 2 + c)] = uint8_t(30 + (r * 9 + c) % 200);
      }
  }
};

// Serves as the reference picture. SWS_POINT picks chroma without blending neighbours, and the
// result is one 32-bit value per pixel with tightly packed rows, the layout that the read-back
// also uses.
std::vector<uint32_t> SwscaleBgra(const Yuv& p) {
  SwsContext* s = sws_getContext(p.w, p.h, AV_PIX_FMT_YUV420P, p.w, p.h, AV_PIX_FMT_BGRA,
                                 SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  std::vector<uint32_t> out(size_t(p.w * p.h));
  const uint8_t* src[4] = {p.y.data(), p.u.data(), p.v.data(), nullptr};
  const int srcStride[4] = {p.w, p.w / 2, p.w / 2, 0};
  uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(out.data()), nullptr, nullptr, nullptr};
  const int dstStride[4] = {p.w * 4, 0, 0, 0};
  sws_scale(s, src, srcStride, 0, p.h, dst, dstStride);
  sws_freeContext(s);
  return out;
}

// Returns the largest gap in a single colour channel, not a sum: 0xFF102030 against 0xFF112033
// gives 3. Alpha is left out, and both vectors must have the same length.
int MaxDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  return worst;
}

TEST_F(GlTest, Yv12AndNv12ConvertedByTheShaderMatchSwscale) {
  const Yuv p;
  const std::vector<uint32_t> reference = SwscaleBgra(p);
  plat::gl::QuadDrawer quads;
  std::string error;
  ASSERT_TRUE(quads.Init(gl(), &error)) << error;
  const GLuint target = plat::gl::CreateTexture(gl(), TextureFormat::Rgba8, p.w, p.h, false);
  const GLuint fbo = plat::gl::CreateFramebuffer(gl(), target);
  ASSERT_NE(fbo, 0u);
  const float white[4] = {1, 1, 1, 1};
  const plat::gl::PixelRect whole{0, 0, float(p.w), float(p.h)};

  // Chroma is sampled nearest, as the reference takes one chroma sample per 2 x 2 block.
  const GLuint ty = plat::gl::CreateTexture(gl(), TextureFormat::R8, p.w, p.h, false);
  const GLuint tu = plat::gl::CreateTexture(gl(), TextureFormat::R8, p.w / 2, p.h / 2, false);
  const GLuint tv = plat::gl::CreateTexture(gl(), TextureFormat::R8, p.w / 2, p.h / 2, false);
  // Y rows given with a longer row length than the picture, as decoders pad them.
  std::vector<uint8_t> padded(size_t((p.w + 32) * p.h));
  // Each 96-byte row is placed 128 bytes after the last. If the row length were ignored on upload,
  // the rows would slide sideways and the comparison would fail.
  for (int r = 0; r < p.h; ++r) std::copy_n(&p.y[size_t(r * p.w)], p.w, &padded[size_t(r * (p.w + 32))]);
  plat::gl::UploadTexture(gl(), ty, TextureFormat::R8, 0, 0, p.w, p.h, padded.data(), p.w + 32);
  plat::gl::UploadTexture(gl(), tu, TextureFormat::R8, 0, 0, p.w / 2, p.h / 2, p.u.data(), 0);
  plat::gl::UploadTexture(gl(), tv, TextureFormat::R8, 0, 0, p.w / 2, p.h / 2, p.v.data(), 0);
  gl().BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl().ActiveTexture(GL_TEXTURE0), gl().BindTexture(GL_TEXTURE_2D, ty);
  gl().ActiveTexture(GL_TEXTURE1), gl().BindTexture(GL_TEXTURE_2D, tu);
  gl().ActiveTexture(GL_TEXTURE2), gl().BindTexture(GL_TEXTURE_2D, tv);
  gl().ActiveTexture(GL_TEXTURE0);
  // Source and target rectangles are both the whole picture, so each texel meets exactly one pixel
  // and scaling adds no error.
  quads.Draw(plat::gl::Program::Yv12, whole, p.w, p.h, whole, p.w, p.h, white);
  std::vector<uint32_t> yv12(size_t(p.w * p.h));
  ASSERT_TRUE(plat::gl::ReadBack(gl(), fbo, 0, 0, p.w, p.h, yv12.data(), p.w * 4));
  const int yv12Worst = MaxDifference(yv12, reference);

  std::vector<uint8_t> uv(size_t(p.w * p.h / 2));
  // NV12 keeps chroma in one half-size plane of U, V pairs, with U first, so sample i goes to
  // bytes 2i and 2i + 1.
  for (size_t i = 0; i < p.u.size(); ++i) uv[2 * i] = p.u[i], uv[2 * i + 1] = p.v[i];
  const GLuint tuv = plat::gl::CreateTexture(gl(), TextureFormat::Rg8, p.w / 2, p.h / 2, false);
  plat::gl::UploadTexture(gl(), tuv, TextureFormat::Rg8, 0, 0, p.w / 2, p.h / 2, uv.data(), 0);
  // Making and filling a texture binds it to the active unit: put Y back.
  gl().ActiveTexture(GL_TEXTURE1), gl().BindTexture(GL_TEXTURE_2D, tuv);
  gl().ActiveTexture(GL_TEXTURE0), gl().BindTexture(GL_TEXTURE_2D, ty);
  gl().BindFramebuffer(GL_FRAMEBUFFER, fbo);
  quads.Draw(plat::gl::Program::Nv12, whole, p.w, p.h, whole, p.w, p.h, white);
  std::vector<uint32_t> nv12(size_t(p.w * p.h));
  ASSERT_TRUE(plat::gl::ReadBack(gl(), fbo, 0, 0, p.w, p.h, nv12.data(), p.w * 4));
  const int nv12Worst = MaxDifference(nv12, reference);
  std::printf("largest difference to swscale: YV12 %d, NV12 %d levels\n", yv12Worst, nv12Worst);
  // One level in 255 leaves room for rounding differences between the shader and swscale, but not
  // for a wrong matrix or range.
  EXPECT_LE(yv12Worst, 1);
  EXPECT_LE(nv12Worst, 1);
  const GLuint textures[] = {ty, tu, tv, tuv, target};
  gl().DeleteTextures(5, textures);
  gl().DeleteFramebuffers(1, &fbo);
  // The drawer's GL objects are released here, while the fixture's guard still keeps the context
  // current.
  quads.Destroy();
}

}  // namespace
