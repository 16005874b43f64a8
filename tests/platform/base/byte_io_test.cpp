/*
 * Checks the fixed-order integer reads and writes against literal bytes, so a mistake shared by a
 * writer and its reader still shows.
 */
#include "platform/base/byte_io.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteIo, BothOrdersReadWhatTheyWrite) {
  uint8_t b[8] = {};
  plat::WriteLE32(b, 0x11223344u);
  EXPECT_EQ(b[0], 0x44);
  EXPECT_EQ(b[3], 0x11);
  EXPECT_EQ(plat::ReadLE32(b), 0x11223344u);
  EXPECT_EQ(plat::ReadBE32(b), 0x44332211u);
  plat::WriteBE64(b, 0x0102030405060708ull);
  EXPECT_EQ(b[0], 0x01);
  EXPECT_EQ(b[7], 0x08);
  EXPECT_EQ(plat::ReadBE64(b), 0x0102030405060708ull);
  EXPECT_EQ(plat::ReadLE64(b), 0x0807060504030201ull);
  // 0xFFFE is stored as FE FF: read little-endian with sign it gives -2, read big-endian it gives
  // 0xFEFF.
  plat::WriteLE16(b, 0xFFFE);
  EXPECT_EQ(plat::ReadLE16s(b), -2);
  EXPECT_EQ(plat::ReadBE16(b), 0xFEFF);
  plat::WriteLE32(b, 0x80000000u);
  EXPECT_EQ(plat::ReadLE32s(b), INT32_MIN);
}

TEST(ByteIo, AppendsGrowTheBufferInLittleEndianOrder) {
  // The 0xAA already present shows that appends go after existing content.
  std::vector<uint8_t> out = {0xAA};
  plat::AppendLE16(out, 0x0102);
  plat::AppendLE32(out, 0x03040506u);
  plat::AppendLE64(out, 0x0708090A0B0C0D0Eull);
  const std::vector<uint8_t> expected = {0xAA, 0x02, 0x01, 0x06, 0x05, 0x04, 0x03,
                                         0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08, 0x07};
  EXPECT_EQ(out, expected);
}

}  // namespace
