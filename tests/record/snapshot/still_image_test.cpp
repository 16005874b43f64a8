// The still-image reader: good files of every shape and a table of broken
// ones, none read out of bounds (the suite runs under AddressSanitizer).
#include <gtest/gtest.h>

#include "record/still_image.h"
#include "tests/record/snapshot/still_files.h"

namespace {

using namespace stilltest;
using vorn::record::ParseStillImage;

std::vector<uint8_t> Payload(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

TEST(StillImageReader, ReadsMainFrameCaptionBlockAndExtras) {
  FileSpec spec;
  spec.codec = 6;
  spec.main.payload = Payload(100, 0xAA);
  spec.count = 2;
  spec.extras = {FrameData(FrameSpec{Payload(30, 1), 5, 0, false, false}), {},
                 FrameData(FrameSpec{Payload(40, 2), 6, 0, false, false})};
  spec.count = 3;
  const auto bytes = BuildStill(spec);
  const auto image = ParseStillImage(bytes.data(), bytes.size());
  ASSERT_TRUE(image);
  EXPECT_EQ(image->encoding, 6);
  EXPECT_EQ(image->main.data.size(), 120u);
  EXPECT_EQ(image->main.header.seconds, 1367403630u);
  EXPECT_EQ(image->main.header.micros, 250000u);
  EXPECT_TRUE(image->main.header.IsKeyFrame());
  EXPECT_EQ(image->siteName, "S1");
  ASSERT_EQ(image->extras.size(), 2u);  // the empty one is skipped
  EXPECT_EQ(image->extras[1].header.seconds, 6u);
  EXPECT_FALSE(image->extras[0].header.IsKeyFrame());

  // A main frame that stands alone ignores what follows the caption block.
  spec.main.standsAlone = true;
  const auto alone = BuildStill(spec);
  const auto a = ParseStillImage(alone.data(), alone.size());
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->extras.empty());

  // Without a caption block the file ends after the main frame.
  FileSpec bare;
  bare.main.payload = Payload(10, 3);
  bare.captionBlock = false;
  const auto b = BuildStill(bare);
  ASSERT_TRUE(ParseStillImage(b.data(), b.size()));
}

TEST(StillImageReader, BrokenFilesAreRefused) {
  FileSpec spec;
  spec.codec = 6;
  spec.main.payload = Payload(100, 0xAA);
  spec.count = 1;
  spec.extras = {FrameData(FrameSpec{Payload(30, 1), 5, 0, false, false})};
  const auto good = BuildStill(spec);
  const size_t extraAt = 62 + 120 + 302;
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"shorter than 62", std::vector<uint8_t>(good.begin(), good.begin() + 61)});
  auto longMain = good;
  plat::WriteLE32(&longMain[34], 100000);
  cases.push_back({"main length past the end", longMain});
  auto shortMain = good;
  plat::WriteLE32(&shortMain[34], 19);
  cases.push_back({"main shorter than its prefix", shortMain});
  auto hugeCount = good;
  plat::WriteLE32(&hugeCount[38], 0x7FFFFFFF);
  cases.push_back({"huge count", hugeCount});
  auto longExtra = good;
  plat::WriteLE32(&longExtra[extraAt], 0xFFFFFFF0);
  cases.push_back({"extra length past the end", longExtra});
  auto twoExtras = good;
  plat::WriteLE32(&twoExtras[38], 2);
  cases.push_back({"second extra missing", twoExtras});
  auto shortExtra = good;
  plat::WriteLE32(&shortExtra[extraAt], 3);
  shortExtra.resize(extraAt + 4 + 3);
  plat::WriteLE32(&shortExtra[2], uint32_t(shortExtra.size()));
  cases.push_back({"extra shorter than its prefix", shortExtra});
  auto declaredShort = good;
  plat::WriteLE32(&declaredShort[2], 100);  // the file says it ends inside the main frame
  cases.push_back({"size field inside the main frame", declaredShort});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An exact-size heap copy: a read past it is caught by the sanitizer.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.bytes.size()]);
    std::memcpy(exact.get(), c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(ParseStillImage(exact.get(), c.bytes.size()));
  }
  EXPECT_TRUE(ParseStillImage(good.data(), good.size()));
}

}  // namespace
