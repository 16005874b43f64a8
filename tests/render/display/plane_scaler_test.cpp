// libswscale writes packed rows in blocks of 8 pixels. A picture scaled into
// part of a bigger surface (a panel in the window's framebuffer, the minimap
// in the composition) must not touch the pixels beside it, nor run past the
// end of the buffer.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/plane_scaler.h"

namespace vorn::render {
namespace {

constexpr uint32_t kCanary = 0xA5C3E1F7;

struct Picture {
  std::vector<uint8_t> y, u, v;
  FramePlanes planes;
  Picture(int w, int h) : y(size_t(w) * size_t(h)), u(size_t(w / 2) * size_t(h / 2)), v(u.size()) {
    for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(60 + i % 140);
    std::fill(u.begin(), u.end(), uint8_t(100));
    std::fill(v.begin(), v.end(), uint8_t(150));
    planes.data[0] = y.data(), planes.data[1] = u.data(), planes.data[2] = v.data();
    planes.linesize[0] = w, planes.linesize[1] = planes.linesize[2] = w / 2;
    planes.width = w, planes.height = h;
  }
};

TEST(PlaneScaler, WritesOnlyItsTargetWhateverTheWidth) {
  const Picture picture(704, 576);
  struct Case {
    int width;
    int right;  // pixels of the row after the target
  };
  // Widths on and off the blocks of 8, odd ones (scaled one narrower), with
  // room after the rows, without (the target ends the row, so an overrun
  // would reach the next row or the end of the buffer).
  for (const Case c : {Case{58, 16}, Case{58, 0}, Case{100, 3}, Case{102, 0}, Case{293, 16}, Case{293, 0},
                       Case{294, 1}, Case{296, 0}, Case{479, 0}, Case{1918, 16}}) {
    SCOPED_TRACE(testing::Message() << c.width << " wide, " << c.right << " after");
    const int left = 5, height = 37, rowPixels = left + c.width + c.right;
    std::vector<uint32_t> buffer(size_t(rowPixels) * size_t(height) + 16, kCanary);  // 16: after the last row
    ScaleTarget t;
    t.bits = reinterpret_cast<uint8_t*>(&buffer[size_t(left)]);
    t.pitch = long(rowPixels) * 4;
    t.width = c.width;
    t.height = height;
    t.spare = c.right;
    CPlaneScaler scaler;
    ASSERT_TRUE(scaler.Scale(picture.planes, RECT{0, 0, 704, 576}, t, false, false));
    int outside = 0, unwritten = 0;
    for (size_t i = 0; i < buffer.size(); ++i) {
      const int x = int(i % size_t(rowPixels)), y = int(i / size_t(rowPixels));
      const bool inside = y < height && x >= left && x < left + c.width;
      if (!inside && buffer[i] != kCanary) ++outside;
      if (inside && buffer[i] == kCanary) ++unwritten;
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(unwritten, 0);
  }
}

}  // namespace
}  // namespace vorn::render
