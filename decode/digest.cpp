/*
 * Computes MD4 and MD5 digests, converts base64 and moves integers to and from fixed byte orders.
 * MD4 takes a whole message in one call and pads it in a stack buffer, while MD5 works in a
 * stream: MD5Init, any number of MD5Update calls, then MD5Final, with all progress held in the
 * caller's context. Both cut their input into 64-byte blocks, read them as little-endian words and
 * add each block's result to four state words.
 */
#include "decode/digest.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vorn::decode {

namespace {

// The count must be 1 to 31, since 0 would shift by 32, which is undefined. The shift tables below
// hold 3 to 23.
constexpr uint32_t Rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

void Md4Block(uint32_t st[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = GetLe32(block + 4 * i);
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  auto f = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (~x & z); };
  auto g = [](uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (x & z) | (y & z); };
  auto h = [](uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; };
  static constexpr int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
  static constexpr int k2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
  static constexpr int k3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
  // Each step updates one of a, d, c, b in turn.
  uint32_t* r[4] = {&a, &d, &c, &b};
  for (int i = 0; i < 16; ++i) {
    uint32_t& t = *r[i % 4];
    // The roles rotate with the target. At i = 0 a is updated from b, c, d; at i = 1 d is updated
    // from a, b, c.
    uint32_t p = *r[(i + 3) % 4], q = *r[(i + 2) % 4], u = *r[(i + 1) % 4];
    t = Rotl(t + f(p, q, u) + x[i], s1[i % 4]);
  }
  for (int i = 0; i < 16; ++i) {
    uint32_t& t = *r[i % 4];
    uint32_t p = *r[(i + 3) % 4], q = *r[(i + 2) % 4], u = *r[(i + 1) % 4];
    t = Rotl(t + g(p, q, u) + x[k2[i]] + 0x5A827999u, s2[i % 4]);
  }
  for (int i = 0; i < 16; ++i) {
    uint32_t& t = *r[i % 4];
    uint32_t p = *r[(i + 3) % 4], q = *r[(i + 2) % 4], u = *r[(i + 1) % 4];
    t = Rotl(t + h(p, q, u) + x[k3[i]] + 0x6ED9EBA1u, s3[i % 4]);
  }
  // Adding to the old state, rather than replacing it, chains each block to those before it.
  st[0] += a; st[1] += b; st[2] += c; st[3] += d;
}

void Md4Hex8(const uint8_t digest[16], char out[17]) {
  std::snprintf(out, 17, "%02x%02x%02x%02x%02x%02x%02x%02x", digest[0], digest[1], digest[2],
                digest[3], digest[4], digest[5], digest[6], digest[7]);
}

struct Md5Tables {
  uint32_t t[64];
  Md5Tables() {
    // The sine takes radians, and i + 1 skips sin(0). For i = 0, 0.84147 * 2^32 rounds down to
    // 0xd76aa478.
    for (int i = 0; i < 64; ++i) t[i] = uint32_t(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
  }
};
const Md5Tables& Md5T() {
  // Built on first use; C++ makes other threads wait until the table is complete.
  static const Md5Tables tables;
  return tables;
}

void Md5Block(uint32_t st[4], const uint8_t* block) {
  static constexpr int s[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
  const uint32_t* t = Md5T().t;
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = GetLe32(block + 4 * i);
  uint32_t a = st[0], b = st[1], c = st[2], d = st[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    // k picks the message word, and each group of 16 steps visits all 16 words once. Steps 16, 17
    // and 18 read words 1, 6 and 11.
    int k;
    if (i < 16) { f = (b & c) | (~b & d); k = i; }
    else if (i < 32) { f = (d & b) | (~d & c); k = (5 * i + 1) % 16; }
    else if (i < 48) { f = b ^ c ^ d; k = (3 * i + 5) % 16; }
    else { f = c ^ (b | ~d); k = (7 * i) % 16; }
    uint32_t next = b + Rotl(a + f + t[i] + x[k], s[i]);
    // The order matters: each register takes its neighbour's old value before that neighbour is
    // overwritten.
    a = d; d = c; c = b; b = next;
  }
  st[0] += a; st[1] += b; st[2] += c; st[3] += d;
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

int Md4Digest(const uint8_t* message, size_t length, uint8_t out[16]) {
  if (length > kMd4MaxMessage) {
    std::fputs(" at md4's padding(),  error : out of memory \n", stdout);
    return 0;
  }
  // A buffer per call: digests on several decode threads share nothing.
  uint8_t buffer[1024];
  // The guard lets an empty message come with a null pointer, which memcpy does not allow.
  if (length != 0) std::memcpy(buffer, message, length);
  size_t padded = length + 1;
  // One 0x80 byte, then zeros up to 8 bytes short of a block, which the bit length fills. A
  // 55-byte message still fits one block and 56 bytes need two; 960 bytes pad to 1016 and end at
  // exactly 1024.
  buffer[length] = 0x80;
  while (padded % 64 != 56) buffer[padded++] = 0;
  PutLe64From32(buffer + padded, uint32_t(length * 8));
  padded += 8;
  uint32_t st[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  for (size_t off = 0; off < padded; off += 64) Md4Block(st, buffer + off);
  for (int i = 0; i < 4; ++i) PutLe32(out + 4 * i, st[i]);
  return 1;
}

int Md4DigestCompare16(const uint8_t message[16], const uint8_t given[16]) {
  uint8_t digest[16];
  Md4Digest(message, 16, digest);
  for (int i = 0; i < 16; ++i) {
    if (digest[i] != given[i]) return given[i] < digest[i] ? -1 : 1;
  }
  return 0;
}

int Md4HexCompare(const uint8_t message[12], const char* given) {
  uint8_t digest[16];
  Md4Digest(message, 12, digest);
  char hex[17];
  Md4Hex8(digest, hex);
  // `given` must be a valid string. One shorter than 16 characters ends early and so counts as a
  // mismatch.
  int result = std::strncmp(given, hex, 16);
  std::printf("CKM : %s\n", result == 0 ? "match" : "mismatch");
  return result;
}

void MD5Init(MD5_CTX* c) {
  c->count[0] = c->count[1] = 0;
  c->state[0] = 0x67452301u;
  c->state[1] = 0xefcdab89u;
  c->state[2] = 0x98badcfeu;
  c->state[3] = 0x10325476u;
}

void MD5Update(MD5_CTX* c, const uint8_t* input, size_t length) {
  // The bit count also tells how full the buffer is: bits / 8 modulo 64. It has to be read before
  // the count is advanced.
  size_t index = (c->count[0] >> 3) & 0x3F;
  uint64_t bits = (uint64_t(c->count[1]) << 32 | c->count[0]) + uint64_t(length) * 8;
  c->count[0] = uint32_t(bits);
  c->count[1] = uint32_t(bits >> 32);
  size_t i = 0;
  size_t part = 64 - index;
  // With 10 bytes waiting and 100 arriving, 54 complete the buffered block and the remaining 46
  // are stored at its start. Later whole blocks are hashed straight from the input without a copy.
  if (length >= part) {
    std::memcpy(c->buffer + index, input, part);
    Md5Block(c->state, c->buffer);
    for (i = part; i + 63 < length; i += 64) Md5Block(c->state, input + i);
    index = 0;
  }
  if (length > i) std::memcpy(c->buffer + index, input + i, length - i);
}

void MD5Final(uint8_t digest[16], MD5_CTX* c) {
  uint8_t bits[8];
  // The length is saved first because the padding goes through MD5Update too and would raise the
  // count.
  PutLe32(bits, c->count[0]);
  PutLe32(bits + 4, c->count[1]);
  static const uint8_t padding[64] = {0x80};
  size_t index = (c->count[0] >> 3) & 0x3F;
  // Pads to 56 modulo 64, always by at least one byte so that the 0x80 gets in. With 56 bytes
  // waiting a full 64 are added, the most that is ever needed.
  MD5Update(c, padding, index < 56 ? 56 - index : 120 - index);
  MD5Update(c, bits, 8);
  for (int i = 0; i < 4; ++i) PutLe32(digest + 4 * i, c->state[i]);
  std::memset(c, 0, sizeof *c);
}

size_t Base64Encode(const uint8_t* in, size_t length, char* out) {
  size_t n = 0;
  for (size_t i = 0; i < length; i += 3) {
    // Bytes absent from the last group count as zero bits. A lone 0x4D gives 19, 16 and two pads:
    // "TQ==".
    uint32_t v = uint32_t(in[i]) << 16;
    if (i + 1 < length) v |= uint32_t(in[i + 1]) << 8;
    if (i + 2 < length) v |= in[i + 2];
    out[n++] = kAlphabet[(v >> 18) & 63];
    out[n++] = kAlphabet[(v >> 12) & 63];
    out[n++] = i + 1 < length ? kAlphabet[(v >> 6) & 63] : '=';
    out[n++] = i + 2 < length ? kAlphabet[v & 63] : '=';
  }
  return n;
}

size_t Base64Decode(const char* in, size_t length, uint8_t* out, size_t capacity) {
  if (length < 4) return 0;
  size_t n = 0;
  // One to three characters left over after the last whole group are ignored.
  for (size_t g = 0; g + 4 <= length; g += 4) {
    uint32_t v = 0;
    int pads = 0;
    for (int k = 0; k < 4; ++k) {
      int d = Base64Value(in[g + k]);
      // The zero keeps the other characters' bits in place. "TQ==" becomes 0x4D0000 with two pads,
      // so only 0x4D is written.
      if (d < 0) { ++pads; d = 0; }
      v = (v << 6) | uint32_t(d);
    }
    const uint8_t bytes[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    size_t take = pads == 2 ? 1 : pads == 1 ? 2 : 3;
    for (size_t k = 0; k < take && n < capacity; ++k) out[n++] = bytes[k];
    if (n == capacity) break;
  }
  return n;
}

void PutBe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v >> 8); p[1] = uint8_t(v); }
void PutBe32(uint8_t* p, uint32_t v) { PutBe16(p, uint16_t(v >> 16)); PutBe16(p + 2, uint16_t(v)); }
void PutLe16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
void PutLe32(uint8_t* p, uint32_t v) { PutLe16(p, uint16_t(v)); PutLe16(p + 2, uint16_t(v >> 16)); }
uint16_t GetBe16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
// Widened before the shift: a 16-bit value promotes to int, and a set top bit would otherwise land
// in the sign.
uint32_t GetBe32(const uint8_t* p) { return uint32_t(GetBe16(p)) << 16 | GetBe16(p + 2); }
uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[1] << 8 | p[0]); }
uint32_t GetLe32(const uint8_t* p) { return uint32_t(GetLe16(p + 2)) << 16 | GetLe16(p); }
void PutLe64From32(uint8_t* p, uint32_t v) { PutLe32(p, v); PutLe32(p + 4, 0); }

void PutDoubleBe64(uint8_t* p, double v) {
  // Going through int64_t matters for the low word, as converting a double beyond 32 bits straight
  // to uint32_t is undefined. 4294967298.0 is stored as words 1 and 2.
  PutBe32(p, uint32_t(int64_t(v / 4294967296.0)));
  PutBe32(p + 4, uint32_t(int64_t(v)));
}
// A double holds whole numbers exactly up to 2^53; larger values may be rounded.
double GetDoubleBe64(const uint8_t* p) { return double(GetBe32(p)) * 4294967296.0 + GetBe32(p + 4); }
double GetDoubleLe64(const uint8_t* p) { return double(GetLe32(p + 4)) * 4294967296.0 + GetLe32(p); }
// Two's complement negation: 1 becomes 0xFFFF and 0 stays 0. The cast drops the upper bits left by
// promotion to int.
uint16_t Negate16(uint16_t v) { return uint16_t(~v + 1); }
uint32_t Negate32(uint32_t v) { return ~v + 1u; }

}  // namespace vorn::decode
