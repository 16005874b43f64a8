/*
 * Drives the put and get functions through cursors laid over plain byte buffers. A cursor carries
 * its position and a failed state from call to call, so the order of calls decides both where
 * bytes land and whether later calls still work. Encodings are checked against literal bytes, then
 * a mixed record is written and read back in the same order. The last test runs cursors out of
 * room and checks that neither the buffer nor the output variables change.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/byte_order.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Expected bytes are Python's struct.pack('>...') of the same values.
TEST(ByteOrder, PutsNetworkOrderWhateverWasProbed) {
  struct Case {
    const char* name;
    bool (*put)(WriteCursor&);
    Bytes expected;
  };
  // The lambdas capture nothing, so they convert to the plain function pointer in Case.
  const Case cases[] = {
      {"u8", [](WriteCursor& c) { return PutUInt8(c, 0xAB); }, {0xAB}},
      {"u16", [](WriteCursor& c) { return PutUInt16(c, 0x0102); }, {0x01, 0x02}},
      {"u32", [](WriteCursor& c) { return PutUInt32(c, 0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
      {"u64", [](WriteCursor& c) { return PutUInt64(c, 0x0102030405060708ull); }, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"float", [](WriteCursor& c) { return PutFloat(c, 1.0f); }, {0x3F, 0x80, 0x00, 0x00}},
      {"float-", [](WriteCursor& c) { return PutFloat(c, -2.5f); }, {0xC0, 0x20, 0x00, 0x00}},
      {"double", [](WriteCursor& c) { return PutDouble(c, 1.0); }, {0x3F, 0xF0, 0, 0, 0, 0, 0, 0}},
      {"double pi", [](WriteCursor& c) { return PutDouble(c, 3.141592653589793); },
       {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}},
      {"zeros", [](WriteCursor& c) { return PutZeros(c, 3); }, {0, 0, 0}},
      {"bytes", [](WriteCursor& c) { return PutBytes(c, "\x04\x03", 2); }, {0x04, 0x03}},
  };
  // Asking before or after makes no difference: the order is fixed.
  for (int probe = 0; probe < 2; ++probe) {
    if (probe == 1) {
      EXPECT_FALSE(IsHostBigEndian());
    }
    for (const Case& k : cases) {
      Bytes buf(k.expected.size() + 2, 0xEE);
      // The cursor starts at 1 in a buffer two bytes longer than the expected output, which leaves
      // a 0xEE guard at each end. Position counts from the start of the buffer, so u32 ends at 5,
      // not 4.
      WriteCursor c(buf.data(), buf.size(), 1);
      ASSERT_TRUE(k.put(c)) << k.name;
      EXPECT_EQ(c.Position(), 1 + k.expected.size()) << k.name;
      EXPECT_EQ(Bytes(buf.begin() + 1, buf.end() - 1), k.expected) << k.name;
      EXPECT_EQ(buf.front(), 0xEE);
      EXPECT_EQ(buf.back(), 0xEE);
    }
  }
  EXPECT_EQ(SwapUInt16(0x0102), 0x0201);
  EXPECT_EQ(SwapUInt32(0x01020304u), 0x04030201u);
  EXPECT_EQ(SwapUInt64(0x0102030405060708ull), 0x0807060504030201ull);
  // 1.0 has the bits 0x3FF0000000000000. Reversed, F0 3F become the two lowest bytes, and the
  // result is compared as an integer because it is no longer a meaningful double.
  EXPECT_EQ(SwapDouble(1.0), 0x000000000000F03Full);
}

TEST(ByteOrder, GetsBackWhatWasPut) {
  uint8_t buf[64] = {};
  WriteCursor w(buf, sizeof buf);
  std::tm t{};
  t.tm_year = 126; t.tm_mon = 11; t.tm_mday = 26; t.tm_hour = 9; t.tm_min = 25;
  // The -1 in tm_isdst checks that a negative field keeps its sign.
  t.tm_sec = 7; t.tm_wday = 6; t.tm_yday = 359; t.tm_isdst = -1;
  ASSERT_TRUE(PutUInt16(w, 0xBEEF) && PutTimeFields(w, t) && PutDouble(w, -0.125) && PutFloat(w, 0.5f) &&
              SkipBytes(w, 2) && PutUInt64(w, 0xFFFFFFFF00000001ull));
  // The time takes 36 bytes, four for each of nine fields, and the total of 60 fits the 64-byte
  // buffer.
  EXPECT_EQ(w.Position(), 2u + 36 + 8 + 4 + 2 + 8);

  ReadCursor r(buf, w.Position());
  uint16_t u16 = 0;
  std::tm back{};
  double d = 0;
  float f = 0;
  uint64_t u64 = 0;
  ASSERT_TRUE(GetUInt16(r, &u16));
  EXPECT_EQ(r.Position(), 2u);
  ASSERT_TRUE(GetTimeFields(r, &back));
  EXPECT_EQ(r.Position(), 38u);
  ASSERT_TRUE(GetDouble(r, &d) && GetFloat(r, &f) && SkipBytes(r, 2) && GetUInt64(r, &u64));
  EXPECT_FALSE(r.Failed());
  EXPECT_EQ(r.Remaining(), 0u);
  EXPECT_EQ(u16, 0xBEEF);
  EXPECT_EQ(d, -0.125);
  EXPECT_EQ(f, 0.5f);
  EXPECT_EQ(u64, 0xFFFFFFFF00000001ull);
  const int want[9] = {126, 11, 26, 9, 25, 7, 6, 359, -1};
  const int got[9] = {back.tm_year, back.tm_mon, back.tm_mday, back.tm_hour, back.tm_min,
                      back.tm_sec, back.tm_wday, back.tm_yday, back.tm_isdst};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(got[i], want[i]) << "field " << i;
}

TEST(ByteOrder, PastTheEndFailsWithoutTouchingMemory) {
  uint8_t buf[6] = {1, 2, 3, 4, 5, 6};
  ReadCursor r(buf, 5);  // the sixth byte is not ours
  uint32_t u32 = 0;
  ASSERT_TRUE(GetUInt32(r, &u32));
  EXPECT_EQ(u32, 0x01020304u);
  uint16_t u16 = 0x7777;
  // One byte is left after the first four, too few for a uint16_t. The output keeps its old value,
  // and the failure also blocks the one-byte read below that would have fitted.
  EXPECT_FALSE(GetUInt16(r, &u16));
  EXPECT_EQ(u16, 0x7777);
  EXPECT_TRUE(r.Failed());
  uint8_t u8 = 0x77;
  EXPECT_FALSE(GetUInt8(r, &u8)) << "a failed cursor stays failed";
  EXPECT_EQ(u8, 0x77);
  std::tm t{};
  t.tm_year = 99;
  ReadCursor shortTime(buf, sizeof buf);
  // Six bytes would hold one field but not all nine, so nothing is filled in and tm_year stays 99.
  EXPECT_FALSE(GetTimeFields(shortTime, &t));
  EXPECT_EQ(t.tm_year, 99);

  uint8_t out[8];
  std::memset(out, 0xEE, sizeof out);
  WriteCursor w(out, 7);
  EXPECT_TRUE(PutUInt32(w, 1));
  // Three of the seven bytes are free here. A put that does not fit writes none of its bytes and
  // leaves the position at 4.
  EXPECT_FALSE(PutUInt32(w, 0x01020304));
  EXPECT_FALSE(PutZeros(w, 4));
  EXPECT_FALSE(PutBytes(w, "abcd", 4));
  EXPECT_EQ(w.Position(), 4u);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(out[i], 0xEE) << i;
  WriteCursor huge(out, 7);
  EXPECT_FALSE(SkipBytes(huge, SIZE_MAX));  // no wrap-around of the cursor
  EXPECT_FALSE(PutUInt8(huge, 1));
  EXPECT_TRUE(ReadCursor(buf, 5, 6).Failed()) << "a start past the end";
  ReadCursor nullOut(buf, 5);
  EXPECT_FALSE(GetUInt32(nullOut, nullptr));
  EXPECT_TRUE(nullOut.Failed());
}

}  // namespace
