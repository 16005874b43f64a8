// The imaging kit against outside readers (identify, djpeg) and broken input.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imports/image/image.h"
#include "tests/record/support/media_fixtures.h"

using vornimage::CImage;
using vornimage::ImageFormat;

namespace {

class ImageKitTest : public rectest::ScratchFolderTest {};

// A picture whose every pixel tells where it is.
CImage Gradient(int w, int h) {
  std::vector<uint8_t> bgr(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &bgr[(size_t(y) * w + x) * 3];
      p[0] = uint8_t(x * 255 / (w > 1 ? w - 1 : 1));
      p[1] = uint8_t(y * 255 / (h > 1 ? h - 1 : 1));
      p[2] = 128;
    }
  CImage image;
  EXPECT_TRUE(image.SetPixels(bgr.data(), w, h, size_t(w) * 3));
  return image;
}

TEST_F(ImageKitTest, BmpIsWrittenInTheStandardLayoutAndReadBack) {
  struct Case {
    int w, h;
    uint32_t row, size;
  } cases[] = {{640, 480, 1920, 921654}, {92, 10, 276, 2814}, {1, 1, 4, 58}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    CImage image = Gradient(c.w, c.h);
    const std::string path = Path("g.bmp");
    ASSERT_TRUE(image.Save(path, ImageFormat::Bmp));
    const auto bytes = rectest::ReadFile(path);
    ASSERT_EQ(bytes.size(), c.size);
    EXPECT_EQ(rectest::U32At(bytes, 2), c.size);
    EXPECT_EQ(rectest::U32At(bytes, 10), 54u);
    EXPECT_EQ(rectest::U32At(bytes, 18), uint32_t(c.w));
    EXPECT_EQ(rectest::U32At(bytes, 22), uint32_t(c.h));
    EXPECT_EQ(vornimage::BmpRowBytes(c.w), c.row);
    // Bottom-up: the first stored row is the picture's last.
    EXPECT_EQ(bytes[54 + 1], image.Pixels()[size_t(c.h - 1) * c.w * 3 + 1]);
    const auto id = rectest::Run("identify -format '%w %h' " + path);
    EXPECT_EQ(id.out, std::to_string(c.w) + " " + std::to_string(c.h)) << id.err;
    CImage back;
    ASSERT_TRUE(back.Load(path, ImageFormat::Bmp)) << back.LastError();
    EXPECT_EQ(back.Pixels(), image.Pixels());
  }
}

TEST_F(ImageKitTest, JpegIsReadByDjpegAtItsQuality) {
  CImage image = Gradient(320, 240);
  const std::string low = Path("low.jpg"), high = Path("high.jpg");
  image.SetJpegQuality(20);
  ASSERT_TRUE(image.Save(low, ImageFormat::Jpeg));
  image.SetJpegQuality(100);
  ASSERT_TRUE(image.Save(high, ImageFormat::Jpeg));
  EXPECT_LT(rectest::ReadFile(low).size(), rectest::ReadFile(high).size());
  const auto djpeg = rectest::Run("djpeg -bmp -outfile " + Path("d.bmp") + " " + high);
  ASSERT_EQ(djpeg.exitCode, 0) << djpeg.err;
  CImage decoded;
  ASSERT_TRUE(decoded.Load(Path("d.bmp"), ImageFormat::Bmp));
  CImage back;
  ASSERT_TRUE(back.Load(high, ImageFormat::Jpeg));
  ASSERT_EQ(back.Width(), 320);
  ASSERT_EQ(back.Height(), 240);
  int worst = 0;
  for (size_t i = 0; i < back.Pixels().size(); ++i) {
    worst = std::max(worst, std::abs(int(back.Pixels()[i]) - int(image.Pixels()[i])));
    ASSERT_LE(std::abs(int(back.Pixels()[i]) - int(decoded.Pixels()[i])), 2);
  }
  EXPECT_LE(worst, 12);
}

TEST(ImageResample, ShrinksByBoxAndGrowsBilinearly) {
  // Two rows of 4: shrinking to 2 x 1 averages each 2 x 2 block.
  const uint8_t px[] = {0, 0, 0, 100, 100, 100, 10, 10, 10, 30, 30, 30,
                        200, 200, 200, 100, 100, 100, 50, 50, 50, 70, 70, 70};
  CImage image;
  ASSERT_TRUE(image.SetPixels(px, 4, 2, 12));
  ASSERT_TRUE(image.Resample(2, 1));
  ASSERT_EQ(image.Pixels().size(), 6u);
  EXPECT_NEAR(image.Pixels()[0], 100, 1);
  EXPECT_NEAR(image.Pixels()[3], 40, 1);
  // Growing 2 x 1 to 4 x 1 puts values between the two.
  ASSERT_TRUE(image.Resample(4, 1));
  const auto& g = image.Pixels();
  EXPECT_NEAR(g[0], 100, 1);
  EXPECT_GT(g[3], 40);
  EXPECT_LT(g[3], 100);
  EXPECT_GT(g[6], 40);
  EXPECT_LT(g[6], g[3]);
  EXPECT_NEAR(g[9], 40, 1);
  EXPECT_FALSE(image.Resample(0, 1));
  EXPECT_FALSE(image.Resample(4, 1, 2));
}

TEST_F(ImageKitTest, BrokenFilesFailWithoutEndingTheProcess) {
  CImage good = Gradient(64, 48);
  std::vector<uint8_t> jpeg = good.Encode(ImageFormat::Jpeg);
  std::vector<uint8_t> bmp = good.Encode(ImageFormat::Bmp);
  ASSERT_FALSE(jpeg.empty());
  std::vector<uint8_t> corrupt = jpeg;
  for (size_t i = 200; i < corrupt.size() && i < 260; ++i) corrupt[i] = 0xFF;
  std::vector<uint8_t> tallBmp = bmp;
  tallBmp[22] = 0xFF;  // height far past the data
  std::vector<uint8_t> deepBmp = bmp;
  deepBmp[28] = 32;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    ImageFormat format;
  } cases[] = {
      {"truncated jpeg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 100), ImageFormat::Jpeg},
      {"no jpeg", std::vector<uint8_t>(300, 0x11), ImageFormat::Jpeg},
      {"jpeg header only", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 2), ImageFormat::Jpeg},
      {"short bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 53), ImageFormat::Bmp},
      {"tall bmp", tallBmp, ImageFormat::Bmp},
      {"32-bit bmp", deepBmp, ImageFormat::Bmp},
      {"bmp as jpeg", bmp, ImageFormat::Jpeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CImage image;
    EXPECT_FALSE(image.Decode(c.bytes.data(), c.bytes.size(), c.format));
    EXPECT_FALSE(image.IsValid());
  }
  // A corrupt stream inside a good frame still ends in a picture or a
  // failure, both without ending the process.
  CImage image;
  (void)image.Decode(corrupt.data(), corrupt.size(), ImageFormat::Jpeg);
  EXPECT_FALSE(CImage().Load(Path("missing.jpg"), ImageFormat::Jpeg));
  EXPECT_FALSE(good.Save(Path("no/such/folder/x.jpg"), ImageFormat::Jpeg));
}

}  // namespace
