/*
 * Tests the bitmap class against FFmpeg and against damaged input. The first test loads files that
 * FFmpeg wrote, compares each pixel with FFmpeg's own decode, then saves the bitmap and has FFmpeg
 * decode that too. The second saves a built-in bitmap, alters or cuts its bytes one way per case,
 * and expects the reader to refuse each. The first test needs ffmpeg to be installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "render/dib_bitmap.h"

namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test runs at the same time apart. Calling it again is fine, as
// an existing directory is accepted; nothing here removes it.
fs::path Scratch() {
  const char* base = std::getenv("VORN_TEST_TMP");
  fs::path dir = fs::path(base ? base : "/tmp") / ("dib-" + std::to_string(getpid()));
  fs::create_directories(dir);
  return dir;
}

// A file that can't be opened gives an empty vector, not an error, so the caller has to check the
// size.
std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// FFmpeg writes the file from a test pattern and decodes the same file to
// raw RGB; our reader must agree pixel for pixel.
TEST(DibTest, ReadsFfmpegBitmapsPixelEqualToFfmpegsDecode) {
  const fs::path dir = Scratch();
  for (const char* format : {"bgr24", "bgra", "pal8"}) {
    SCOPED_TRACE(format);
    const fs::path bmp = dir / (std::string(format) + ".bmp");
    const fs::path raw = dir / (std::string(format) + ".rgb");
    // The crop to 91 is there for the row padding: BMP rows are filled up to 4 bytes, so a 24-bit
    // row of 273 bytes takes 276 and an 8-bit row of 91 takes 92. A wrong row step would shift the
    // pixels from the second row on.
    ASSERT_TRUE(Shell("ffmpeg -y -v error -f lavfi -i 'testsrc2=size=96x40:rate=1,format=rgb24,crop=91:37:0:0' -frames:v 1 -pix_fmt " +
                    std::string(format) + " " + bmp.string()));
    ASSERT_TRUE(Shell("ffmpeg -y -v error -i " + bmp.string() + " -f rawvideo -pix_fmt rgb24 " + raw.string()));
    CDIBitmap dib;
    ASSERT_TRUE(dib.Load(bmp.string())) << dib.LastError();
    ASSERT_EQ(dib.GetWidth(), 91);
    ASSERT_EQ(dib.GetHeight(), 37);
    const auto expected = ReadAll(raw);
    ASSERT_EQ(expected.size(), size_t(91 * 37 * 3));
    int wrong = 0;
    for (int y = 0; y < 37; ++y)
      for (int x = 0; x < 91; ++x) {
        // The raw file is packed from the top row down with no padding, so y 0 must be the top row
        // for PixelAt as well, and its result must have a zero top byte to match.
        const uint8_t* e = &expected[size_t(y * 91 + x) * 3];
        const uint32_t want = uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2];
        wrong += dib.PixelAt(x, y) != want;
      }
    EXPECT_EQ(wrong, 0);
    if (std::string(format) == "pal8") {
      EXPECT_GT(dib.GetColorCount(), 0);
    }

    // Our own writer's file reads back the same through FFmpeg.
    const fs::path again = dir / (std::string(format) + "-again.bmp");
    ASSERT_TRUE(dib.Save(again.string()));
    // Overwrites the raw file, which is fine because its first contents are already in expected.
    ASSERT_TRUE(Shell("ffmpeg -y -v error -i " + again.string() + " -f rawvideo -pix_fmt rgb24 " + raw.string()));
    EXPECT_EQ(ReadAll(raw), expected);
  }
}

TEST(DibTest, RefusesForeignTruncatedAndInconsistentFiles) {
  CDIBitmap good;
  ASSERT_TRUE(good.LoadResource(243));
  const fs::path path = Scratch() / "good.bmp";
  ASSERT_TRUE(good.Save(path.string()));
  const std::vector<uint8_t> file = ReadAll(path);

  // Writes a value in little-endian order, as BMP stores it: 12 becomes 0C 00 00 00. The four
  // bytes must lie inside the vector.
  auto put32 = [](std::vector<uint8_t>& f, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* error;  // null: any error
  };
  std::vector<Case> cases;
  auto wrongType = file;
  wrongType[0] = 'X';
  cases.push_back({"type", wrongType, "Error:Unexpected file type, not a DIB\n"});
  auto os2 = file;
  // Offset 14 is the size field of the info header, right after the 14-byte file header; 12 is the
  // size of the old OS/2 header.
  put32(os2, 14, 12);
  cases.push_back({"os2", os2, "Error:OS2 PM BMP Format not supported\n"});
  cases.push_back({"cut in the pixels", std::vector<uint8_t>(file.begin(), file.end() - 100), nullptr});
  // 30 bytes hold the file header but end inside the info header.
  cases.push_back({"cut in the header", std::vector<uint8_t>(file.begin(), file.begin() + 30), nullptr});
  auto offset = file;
  // Offset 10 says where the pixels start, here 10 bytes past the end.
  put32(offset, 10, uint32_t(file.size() + 10));
  cases.push_back({"offset past the end", offset, nullptr});
  auto huge = file;
  put32(huge, 18, 30000);  // wider than the file holds
  cases.push_back({"size past the end", huge, nullptr});
  auto negative = file;
  // Stored as 0xFFFFFFFB, which the signed width field reads as -5.
  put32(negative, 18, uint32_t(-5));
  cases.push_back({"negative width", negative, nullptr});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object per case, so an error text can't be left over from the case before.
    CDIBitmap dib;
    // An exact-size heap copy lets the address checker see any read past it.
    auto* copy = new uint8_t[c.bytes.size()];
    std::copy(c.bytes.begin(), c.bytes.end(), copy);
    EXPECT_FALSE(dib.Read(copy, c.bytes.size()));
    delete[] copy;
    // A refused file must leave no half-read bitmap behind.
    EXPECT_TRUE(dib.IsEmpty());
    if (c.error) {
      EXPECT_EQ(dib.LastError(), c.error);
    } else {
      EXPECT_FALSE(dib.LastError().empty());
    }
  }
}

}  // namespace
