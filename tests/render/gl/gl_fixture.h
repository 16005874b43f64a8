#pragma once
// A fisheye context set up off screen with its objects, current on the
// test's thread, and read-back of what it drew.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "render/gl/gl_api.h"
#include "render/gl/gl_context.h"
#include "render/gl/gl_fisheye.h"
#include "render/gl/gl_font.h"
#include "render/gl/gl_icon.h"
#include "render/gl/gl_line.h"

namespace gltest {

using namespace vorn::render::gl;

// A file in the tests' scratch folder.
inline std::string TempPath(const std::string& name) {
  const char* dir = std::getenv("VORN_TEST_TMP");
  std::filesystem::create_directories(dir ? dir : "/tmp");
  return std::string(dir ? dir : "/tmp") + "/" + name;
}

struct Pixel {
  int r, g, b;
};

class GlFixture : public ::testing::Test {
 public:
  void TearDown() override {
    context_.reset();
    EXPECT_EQ(CglContext::LiveCount(), 0);
  }
  // A view of w x h showing pictures of pw x ph; `before` runs before Init.
  template <typename Before>
  void Make(int w, int h, int pw, int ph, Before before) {
    context_ = std::make_unique<CglContext>();
    ASSERT_EQ(context_->Setup(w, h), 1) << "no OpenGL 3.3 through EGL";
    context_->CreateObjects(pw, ph);
    before(*context_);
    context_->InitObjects();
    context_->SetViewSize(w, h);
    width_ = w;
    height_ = h;
  }
  void Make(int w, int h, int pw, int ph) {
    Make(w, h, pw, ph, [](CglContext&) {});
  }
  // The frame, top row first.
  void Read() {
    pixels_.assign(size_t(width_) * height_ * 4, 0);
    ASSERT_TRUE(context_->ReadPixels(width_, height_, width_ * 4, pixels_.data(), false, true));
  }
  // (x, y) with y from the top.
  Pixel At(int x, int y) const {
    const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
    return {p[0], p[1], p[2]};
  }
  // Normalised device coordinates to the pixel there.
  Pixel AtNdc(double x, double y) const {
    int px = int((x + 1) / 2 * width_), py = int((1 - (y + 1) / 2) * height_);
    px = std::clamp(px, 0, width_ - 1);
    py = std::clamp(py, 0, height_ - 1);
    return At(px, py);
  }
  CGLFisheye_Impl& Fisheye() { return *context_->Objects()->Fisheye(); }
  CGLFont_Impl& Text() { return *context_->Objects()->Text(); }
  CGLIcon_Impl& Icons() { return *context_->Objects()->Icons(); }
  CGLLine_Impl& Lines() { return *context_->Objects()->Lines(); }

  std::unique_ptr<CglContext> context_;
  std::vector<uint8_t> pixels_;
  int width_ = 0, height_ = 0;
};

inline bool Near(Pixel p, int r, int g, int b, int tolerance) {
  return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

}  // namespace gltest
