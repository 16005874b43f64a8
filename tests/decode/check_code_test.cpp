#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md4.h>
#include <openssl/md5.h>

#include "decode/check_code.h"
#include "decode/digest.h"
#include "tests/decode/stream_maker.h"

using namespace vorn::decode;

namespace {

std::string Hex(const uint8_t* d, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    s += b;
  }
  return s;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Digest, Md4AndMd5MatchTheRfcVectors) {
  struct Case { std::string message, md4, md5; };
  const std::string digits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  const Case cases[] = {
      {"", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e"},
      {"abc", "a448017aaf21d8525fc10ae87aa6729d", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "d9130a8164549fe818874806e1c7014b", "f96b697d7cb7938d525a2f31aaf161d0"},
      {digits, "e33b4ddc9c38f2199c3e7b164fcc0536", "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    uint8_t d[16];
    ASSERT_EQ(Md4Digest(Bytes(c.message), c.message.size(), d), 1);
    EXPECT_EQ(Hex(d, 16), c.md4) << c.message;
    vorn::decode::MD5_CTX ctx;
    MD5Init(&ctx);
    // Fed in two pieces to cross the buffering.
    size_t half = c.message.size() / 3;
    MD5Update(&ctx, Bytes(c.message), half);
    MD5Update(&ctx, Bytes(c.message) + half, c.message.size() - half);
    MD5Final(d, &ctx);
    EXPECT_EQ(Hex(d, 16), c.md5) << c.message;
  }
}

TEST(Digest, Md4RefusesMessagesThatDoNotFitItsBuffer) {
  std::vector<uint8_t> message(961);
  for (size_t i = 0; i < message.size(); ++i) message[i] = uint8_t(i * 7);
  uint8_t ours[16], theirs[16];
  ASSERT_EQ(Md4Digest(message.data(), 960, ours), 1);
  MD4(message.data(), 960, theirs);
  EXPECT_EQ(Hex(ours, 16), Hex(theirs, 16));
  testing::internal::CaptureStdout();
  EXPECT_EQ(Md4Digest(message.data(), 961, ours), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " at md4's padding(),  error : out of memory \n");
}

TEST(Digest, HexCompareNeverPrintsTheExpectedText) {
  const uint8_t message[12] = {'s', 'e', 'c', 'r', 'e', 't', '0', '1', 0, 0, 0, 0};
  uint8_t d[16];
  MD4(message, 12, d);
  const std::string good = Hex(d, 8);
  testing::internal::CaptureStdout();
  EXPECT_EQ(Md4HexCompare(message, good.c_str()), 0);
  EXPECT_NE(Md4HexCompare(message, "0000000000000000"), 0);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed, "CKM : match\nCKM : mismatch\n");
  EXPECT_EQ(printed.find(good), std::string::npos);

  uint8_t m16[16] = {};
  std::memcpy(m16, message, 12);
  uint8_t given[16];
  MD4(m16, 16, given);
  EXPECT_EQ(Md4DigestCompare16(m16, given), 0);
  given[3] = uint8_t(given[3] - 1);
  EXPECT_EQ(Md4DigestCompare16(m16, given), -1);
  given[3] = uint8_t(given[3] + 2);
  EXPECT_EQ(Md4DigestCompare16(m16, given), 1);
}

TEST(Digest, Base64) {
  struct Case { std::string plain, coded; };
  for (const Case& c : {Case{"abc", "YWJj"}, Case{"ab", "YWI="}, Case{"a", "YQ=="}, Case{"admin:pw", "YWRtaW46cHc="}}) {
    char out[64] = {};
    size_t n = Base64Encode(Bytes(c.plain), c.plain.size(), out);
    EXPECT_EQ(std::string(out, n), c.coded);
    uint8_t back[64];
    size_t m = Base64Decode(c.coded.data(), c.coded.size(), back, sizeof back);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), m), c.plain);
  }
  char nothing[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(Base64Encode(Bytes("a"), 0, nothing), 0u);
  EXPECT_EQ(nothing[0], 'x');
  uint8_t out[8];
  EXPECT_EQ(Base64Decode("YWJ", 3, out, sizeof out), 0u);
  EXPECT_EQ(Base64Decode("YW!=", 4, out, sizeof out), 1u);  // "!" counts as padding
  EXPECT_EQ(Base64Decode("YWJjYWJj", 8, out, 4), 4u);        // never past the capacity
}

// Codes computed outside the verifiers: the seed text digested by libcrypto.
struct Reference {
  uint32_t addend;
  bool md4;
  std::vector<uint8_t> Code(const std::vector<uint8_t>& data, uint8_t channel, uint32_t sum) const {
    uint32_t seed = uint32_t(data[8]) | uint32_t(data[9]) << 8 | uint32_t(data[10]) << 16 | uint32_t(data[11]) << 24;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", seed + channel + addend + sum);
    uint8_t d[16];
    if (md4) {
      uint8_t message[16] = {};
      std::memcpy(message, text, 8);
      MD4(message, 16, d);
    } else {
      MD5(reinterpret_cast<const uint8_t*>(text), 8, d);
    }
    return {d[14], d[15]};
  }
};

uint32_t SignedSumFrom20(const std::vector<uint8_t>& d) {
  uint32_t s = 0;
  for (size_t i = 20; i < d.size(); ++i) s += uint32_t(int8_t(d[i]));
  return s;
}
uint32_t WordSum(const std::vector<uint8_t>& d, size_t start, bool partialLast) {
  uint32_t s = 0;
  for (size_t p = start; partialLast ? p < d.size() : p + 4 < d.size(); p += 4) {
    uint8_t w[4] = {};
    for (size_t k = 0; k < 4 && p + k < d.size(); ++k) w[k] = d[p + k];
    s += uint32_t(w[0]) << 24 | uint32_t(w[1]) << 16 | uint32_t(w[2]) << 8 | w[3];
  }
  return s;
}
uint32_t TailSum(const std::vector<uint8_t>& d) {
  uint32_t s = 0;
  for (size_t i = d.size() < 128 ? 0 : d.size() - 128; i < d.size(); ++i) s += d[i];
  return s;
}

class CheckCodes : public testing::Test {
 protected:
  void SetUp() override {
    SetCheckCodeAddends({0x1234567u, 0x89abcdefu});
    auto recipe = vorn::test::Recipe("libx264", 160, 120, 3);
    auto packets = vorn::test::EncodeStream(recipe);
    // The frame data: a 20-byte prefix, then the coded picture.
    key_.assign(20, 0x11);
    key_.insert(key_.end(), packets[0].data.begin(), packets[0].data.end());
    delta_.assign(20, 0x22);
    delta_.insert(delta_.end(), packets[1].data.begin(), packets[1].data.end());
  }
  void TearDown() override { SetCheckCodeAddends({}); }
  std::vector<uint8_t> key_, delta_;
  const Reference md4_{0x1234567u, true}, md5_{0x89abcdefu, false};
};

TEST_F(CheckCodes, EachVerifierMatchesCodesComputedOutsideAndRejectsAFlippedByte) {
  for (const std::vector<uint8_t>* frame : {&key_, &delta_}) {
    std::vector<uint8_t> d = *frame;
    const bool key = frame == &key_;
    auto md4 = md4_.Code(d, 3, SignedSumFrom20(d));
    auto md5 = md5_.Code(d, 3, WordSum(d, 51, true));
    auto words = md5_.Code(d, 3, WordSum(d, key || d.size() < 119 ? 51 : d.size() - 64, false));
    auto tail = md5_.Code(d, 3, TailSum(d));
    EXPECT_EQ(CheckCodeMd4(3, d.data(), d.size(), md4.data()), 1);
    EXPECT_EQ(CheckCodeMd5(3, d.data(), d.size(), md5.data()), 1);
    EXPECT_EQ(CheckCodeMd5Words(3, d.data(), d.size(), words.data(), key), 1);
    EXPECT_EQ(CheckCodeMd5Tail(3, d.data(), d.size(), tail.data(), key), 1);
    EXPECT_EQ(CheckCodeMd4(4, d.data(), d.size(), md4.data()), 0) << "another channel";
    d[d.size() - 10] ^= 0x40;
    EXPECT_EQ(CheckCodeMd4(3, d.data(), d.size(), md4.data()), 0);
    EXPECT_EQ(CheckCodeMd5(3, d.data(), d.size(), md5.data()), 0);
    EXPECT_EQ(CheckCodeMd5Words(3, d.data(), d.size(), words.data(), key), 0);
    EXPECT_EQ(CheckCodeMd5Tail(3, d.data(), d.size(), tail.data(), key), 0);
  }
}

TEST_F(CheckCodes, ShortFramesDigestTheSeedAloneOrNeverMatch) {
  std::vector<uint8_t> d(key_.begin(), key_.begin() + 20);
  auto md4 = md4_.Code(d, 1, 0);
  EXPECT_EQ(CheckCodeMd4(1, d.data(), d.size(), md4.data()), 1);
  auto md5 = md5_.Code(d, 1, 0);
  EXPECT_EQ(CheckCodeMd5(1, d.data(), d.size(), md5.data()), 1);
  // Too short for the seed word: no read past the data, no match.
  EXPECT_EQ(CheckCodeMd4(1, d.data(), 11, md4.data()), 0);
  EXPECT_EQ(CheckCodeMd5Tail(1, d.data(), 0, md5.data(), true), 0);
}

TEST_F(CheckCodes, TheChooserFallsBackToPlainMd5OnKeyFramesOnly) {
  auto plainKey = md5_.Code(key_, 2, WordSum(key_, 51, true));
  auto plainDelta = md5_.Code(delta_, 2, WordSum(delta_, 51, true));
  auto md4Key = md4_.Code(key_, 2, SignedSumFrom20(key_));
  struct Case { uint8_t type, version; bool key; const std::vector<uint8_t>* code; int expected; };
  const Case cases[] = {
      {6, 5, true, &plainKey, 1},   {6, 5, false, &plainDelta, 0}, {7, 4, true, &plainKey, 1},
      {7, 4, false, &plainDelta, 0}, {6, 3, false, &plainDelta, 1}, {6, 2, true, &plainKey, 1},
      {4, 5, true, &md4Key, 1},     {3, 2, true, &plainKey, 0},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t>& d = c.key ? key_ : delta_;
    EXPECT_EQ(CheckFrameCode(c.type, c.version, 2, d.data(), d.size(), c.code->data(), c.key), c.expected)
        << "type " << int(c.type) << " version " << int(c.version) << " key " << c.key;
  }
}

}  // namespace
