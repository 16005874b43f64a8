// What counts as a drawable picture, for each format.
#include <gtest/gtest.h>

#include "decode/picture.h"

namespace vorn::decode {
namespace {

TEST(Picture, EveryPlaneOfTheFormatMustBeThereAndWideEnough) {
  // Exactly 8x8 luma samples and 4x4 for each chroma plane.
  uint8_t y[64] = {}, u[16] = {}, v[16] = {};
  Picture yuv;
  yuv.format = PixelFormat::Yuv420p;
  yuv.width = 8;
  yuv.height = 8;
  yuv.planes = {y, u, v};
  yuv.strides = {8, 4, 4};
  // Each variant changes one field of the valid picture, so a wrong verdict points at that field
  // alone.
  Picture noV = yuv;
  noV.planes[2] = nullptr;
  Picture narrowU = yuv;
  // A width of 8 needs 4 chroma bytes per row, one more than this.
  narrowU.strides[1] = 3;
  Picture oddWidth = yuv;
  oddWidth.width = 7;  // chroma rows round up: 4 bytes still fit
  struct Case {
    const char* what;
    Picture picture;
    bool valid;
  };
  // The packed cases share width 4 and stride 12. That is exactly one row at 3 bytes per pixel,
  // but short of the 16 bytes a row needs at 4 bytes per pixel. Picture{} covers the state before
  // a format is set.
  const Case cases[] = {
      {"planar", yuv, true},
      {"planar without V", noV, false},
      {"planar chroma stride too small", narrowU, false},
      {"planar odd width", oddWidth, true},
      {"packed 24-bit", Picture::Packed(PixelFormat::Bgr24, y, 4, 2, 12, RowOrder::BottomUp), true},
      {"packed stride below a row", Picture::Packed(PixelFormat::Bgrx32, y, 4, 2, 12, RowOrder::TopDown), false},
      {"packed without pixels", Picture::Packed(PixelFormat::Bgr24, nullptr, 4, 2, 12, RowOrder::TopDown), false},
      {"no rows", Picture::Packed(PixelFormat::Bgr24, y, 4, 0, 12, RowOrder::TopDown), false},
      {"no format", Picture{}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.picture.IsValid(), c.valid) << c.what;
  EXPECT_FALSE(yuv.IsPacked());
  EXPECT_EQ(Picture::PlaneCount(PixelFormat::Yuv420p), 3);
  EXPECT_EQ(Picture::BytesPerPixel(PixelFormat::Bgrx32), 4);
}

}  // namespace
}  // namespace vorn::decode
