#pragma once
// Digests and encoders beneath the frame check codes: MD4 (RFC 1320), MD5
// (RFC 1321), base64 (RFC 4648) and the byte-order helpers. All entries are
// safe to call from several decode threads at once.
#include <cstddef>
#include <cstdint>

namespace vorn::decode {

// Largest message Md4Digest accepts: it and its padding must fit 1024 bytes.
constexpr size_t kMd4MaxMessage = 960;

// MD4 of `length` bytes into out[16]. Returns 1, or 0 (and prints the
// out-of-memory line) when the message is longer than kMd4MaxMessage.
int Md4Digest(const uint8_t* message, size_t length, uint8_t out[16]);
// Digest of 16 message bytes against 16 given bytes: 0 when equal, else -1
// when the given byte is the smaller at the first difference, 1 otherwise.
int Md4DigestCompare16(const uint8_t message[16], const uint8_t given[16]);
// Digest of 12 message bytes, its first 8 bytes as 16 lowercase hex digits,
// compared with the first 16 characters of `given` (strncmp result). Only
// match or mismatch is printed: the expected text may be a key.
int Md4HexCompare(const uint8_t message[12], const char* given);

struct MD5_CTX {
  uint32_t state[4];
  uint32_t count[2];  // bits, low word first
  uint8_t buffer[64];
};
void MD5Init(MD5_CTX* context);
void MD5Update(MD5_CTX* context, const uint8_t* input, size_t length);
// Writes the digest and zeroes the context.
void MD5Final(uint8_t digest[16], MD5_CTX* context);

// Writes 4 characters per started group of 3 bytes, no terminator; nothing
// for an empty input. Returns the number of characters written.
size_t Base64Encode(const uint8_t* input, size_t length, char* output);
// Decodes whole groups of 4 characters; a character outside the alphabet
// ("=" included) counts as padding: two give 1 byte, one gives 2, else 3.
// 0 for a length below 4. Never writes more than `capacity` bytes.
size_t Base64Decode(const char* input, size_t length, uint8_t* output, size_t capacity);

// Byte order. The writers and readers take at least the named width.
void PutBe16(uint8_t* p, uint16_t v);
void PutBe32(uint8_t* p, uint32_t v);
void PutLe16(uint8_t* p, uint16_t v);
void PutLe32(uint8_t* p, uint32_t v);
uint16_t GetBe16(const uint8_t* p);
uint32_t GetBe32(const uint8_t* p);
uint16_t GetLe16(const uint8_t* p);
uint32_t GetLe32(const uint8_t* p);
// The value, then four zero bytes (MD4's bit length).
void PutLe64From32(uint8_t* p, uint32_t v);
// High word = value / 2^32 truncated, low word = value truncated, big-endian.
void PutDoubleBe64(uint8_t* p, double v);
double GetDoubleBe64(const uint8_t* p);
double GetDoubleLe64(const uint8_t* p);
uint16_t Negate16(uint16_t v);
uint32_t Negate32(uint32_t v);

}  // namespace vorn::decode
