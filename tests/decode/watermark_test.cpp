#include "decode/wm_encrypt_manager.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "decode/decoder.h"

namespace {

using vorn::decode::CDecoder;
using vorn::decode::CWmEncryptManager;

constexpr uint32_t kTaps = 0x80200003, kSeed = 0x12345678;

// A flat grey picture with +k where the register's sign is +1 and -k where it
// is -1, in the order the test visits its pixels (what a device embeds).
std::vector<uint8_t> Marked(int width, int height, int k) {
  std::vector<uint8_t> luma(size_t(width) * height, 128);
  CWmEncryptManager reg;
  reg.SetTaps(kTaps);
  reg.SetState(kSeed);
  for (int gy = 0; gy + 16 <= height; gy += 16)
    for (int gx = 0; gx + 64 <= width; gx += 64)
      for (int mb = 0; mb < 4; ++mb) {
        for (int block = 0; block < 4; ++block)
          for (int row = 0; row < 8; ++row)
            for (int col = 0; col < 8; ++col) {
              const int x = gx + mb * 16 + (block & 1) * 8 + col, y = gy + (block >> 1) * 8 + row;
              luma[size_t(y) * width + x] = uint8_t(reg.Step(1) & 1 ? 128 - k : 128 + k);
            }
        for (int i = 0; i < 128; ++i) reg.Step(1);
      }
  return luma;
}

TEST(Watermark, MarkedPicturesPassAndFlatOrDamagedGroupsAreFlagged) {
  const int k = 20;
  std::vector<uint8_t> luma = Marked(704, 576, k);
  EXPECT_EQ(CDecoder::TestWatermark(kTaps, kSeed, 704, 576, luma.data(), k), 0);
  EXPECT_EQ(CDecoder::TestWatermark(kTaps, kSeed + 1, 704, 576, luma.data(), k), 1) << "another seed";
  const std::vector<uint8_t> flat(704 * 576, 128);
  EXPECT_EQ(CDecoder::TestWatermark(kTaps, kSeed, 704, 576, flat.data(), k), 1);

  // Group 13 (row 1, column 2) overwritten: only its flag is set.
  for (int y = 16; y < 32; ++y)
    for (int x = 128; x < 192; ++x) luma[size_t(y) * 704 + x] = 128;
  CWmEncryptManager manager;
  manager.SetTaps(kTaps);
  manager.SetState(kSeed);
  manager.Detect(704, 576, luma.data(), k);
  ASSERT_EQ(manager.GroupFlags().size(), 396u);
  for (size_t i = 0; i < 396; ++i) EXPECT_EQ(manager.GroupFlags()[i], i == 13 ? 1 : 0) << i;
}

TEST(Watermark, GroupsCoverWholeGroupsOfAnySize) {
  struct Case {
    int width, height;
    size_t groups;
  } cases[] = {{63, 480, 0}, {720, 15, 0}, {720, 480, 330}, {1920, 1080, 2010}, {64, 16, 1}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> flat(size_t(c.width) * c.height, 90);
    CWmEncryptManager manager;
    manager.Detect(c.width, c.height, flat.data(), 10);
    EXPECT_EQ(manager.GroupFlags().size(), c.groups) << c.width << "x" << c.height;
    if (c.groups == 0) {
      EXPECT_EQ(CDecoder::TestWatermark(kTaps, kSeed, c.width, c.height, flat.data(), 10), 0);
    }
  }
  // The 16 columns right of 704 are not read: a 720-wide marked picture with
  // garbage there still passes.
  std::vector<uint8_t> marked = Marked(720, 480, 20);
  for (int y = 0; y < 480; ++y)
    for (int x = 704; x < 720; ++x) marked[size_t(y) * 720 + x] = uint8_t(x * 7 + y);
  EXPECT_EQ(CDecoder::TestWatermark(kTaps, kSeed, 720, 480, marked.data(), 20), 0);
}

TEST(Watermark, TapsZeroGiveAllPlusSignsAfter32Steps) {
  CWmEncryptManager reg;
  reg.SetState(0xFFFFFFFF);
  for (int i = 0; i < 32; ++i) reg.Step(1);
  EXPECT_EQ(reg.Step(0), 0u);
  EXPECT_EQ(reg.Step(1), 0u);
  // With every sign +1, corr equals sum and balance is 1024: v = sum - sum - t x 1024.
  CWmEncryptManager manager;
  std::vector<uint8_t> luma(64 * 16);
  std::iota(luma.begin(), luma.end(), 0);
  manager.Detect(64, 16, luma.data(), 0);
  EXPECT_EQ(manager.GroupFlags(), std::vector<uint8_t>{0});
}

TEST(Watermark, XorStreamRestoresAndStaysInsideItsBuffer) {
  std::vector<uint8_t> data(33 + 1);
  std::iota(data.begin(), data.end(), 1);
  data.back() = 0xEE;  // guard byte past the 33 scrambled ones
  const std::vector<uint8_t> original = data;
  CWmEncryptManager a;
  a.SetStreamTaps(0xB4BCD35C);
  a.SetStreamState(0xACE1);
  a.XorStream(data.data(), 33);
  EXPECT_NE(data, original);
  EXPECT_EQ(data.back(), 0xEE);
  CWmEncryptManager b;
  b.SetStreamTaps(0xB4BCD35C);
  b.SetStreamState(0xACE1);
  b.XorStream(data.data(), 33);
  EXPECT_EQ(data, original);
}

}  // namespace
