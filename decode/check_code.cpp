#include "decode/check_code.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "decode/digest.h"
#include "platform/base/settings.h"

namespace vorn::decode {

namespace {

uint32_t ParseAddend(const char* name) {
  std::string text = plat::Setting(name);
  return text.empty() ? 0u : uint32_t(std::strtoul(text.c_str(), nullptr, 0));
}

std::mutex& AddendLock() {
  static std::mutex lock;
  return lock;
}

CheckCodeAddends& Addends() {
  static CheckCodeAddends addends{ParseAddend("VORN_CHECK_ADDEND_MD4"), ParseAddend("VORN_CHECK_ADDEND_MD5")};
  return addends;
}

bool Seed(uint8_t channel, const uint8_t* data, size_t length, uint32_t addend, uint32_t* seed) {
  if (data == nullptr || length < 12) return false;
  *seed = GetLe32(data + 8) + channel + addend;
  return true;
}

void SeedText(uint32_t s, char text[9]) { std::snprintf(text, 9, "%08x", s); }

int Md5Matches(uint32_t s, const uint8_t code[2]) {
  char text[9];
  SeedText(s, text);
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, reinterpret_cast<const uint8_t*>(text), 8);
  uint8_t digest[16];
  MD5Final(digest, &ctx);
  return digest[14] == code[0] && digest[15] == code[1] ? 1 : 0;
}

uint32_t BigEndianWordSum(const uint8_t* data, size_t start, size_t length) {
  uint32_t sum = 0;
  for (size_t p = start; p + 4 < length; p += 4) sum += GetBe32(data + p);
  return sum;
}

}  // namespace

CheckCodeAddends GetCheckCodeAddends() {
  std::lock_guard<std::mutex> guard(AddendLock());
  return Addends();
}

void SetCheckCodeAddends(CheckCodeAddends addends) {
  std::lock_guard<std::mutex> guard(AddendLock());
  Addends() = addends;
}

int CheckCodeMd4(uint8_t channel, const uint8_t* data, size_t length, const uint8_t code[2]) {
  uint32_t s;
  if (!Seed(channel, data, length, GetCheckCodeAddends().md4, &s)) return 0;
  for (size_t i = 20; i < length; ++i) s += uint32_t(int32_t(int8_t(data[i])));
  uint8_t message[16] = {};
  char text[9];
  SeedText(s, text);
  for (int i = 0; i < 8; ++i) message[i] = uint8_t(text[i]);
  uint8_t digest[16];
  if (!Md4Digest(message, sizeof message, digest)) return 0;
  return digest[14] == code[0] && digest[15] == code[1] ? 1 : 0;
}

int CheckCodeMd5(uint8_t channel, const uint8_t* data, size_t length, const uint8_t code[2]) {
  uint32_t s;
  if (!Seed(channel, data, length, GetCheckCodeAddends().md5, &s)) return 0;
  static constexpr int kShift[4] = {16, 8, 0, 24};  // by index modulo 4
  for (size_t i = 51; i < length; ++i) s += uint32_t(data[i]) << kShift[i % 4];
  return Md5Matches(s, code);
}

int CheckCodeMd5Words(uint8_t channel, const uint8_t* data, size_t length, const uint8_t code[2],
                      bool keyFrame) {
  uint32_t s;
  if (!Seed(channel, data, length, GetCheckCodeAddends().md5, &s)) return 0;
  size_t start = (keyFrame || length < 119) ? 51 : length - 64;
  s += BigEndianWordSum(data, start, length);
  if (Md5Matches(s, code)) return 1;
  return keyFrame ? CheckCodeMd5(channel, data, length, code) : 0;
}

int CheckCodeMd5Tail(uint8_t channel, const uint8_t* data, size_t length, const uint8_t code[2],
                     bool keyFrame) {
  uint32_t s;
  if (!Seed(channel, data, length, GetCheckCodeAddends().md5, &s)) return 0;
  for (size_t i = length < 128 ? 0 : length - 128; i < length; ++i) s += data[i];
  if (Md5Matches(s, code)) return 1;
  return keyFrame ? CheckCodeMd5(channel, data, length, code) : 0;
}

int CheckFrameCode(uint8_t encoding, uint8_t version, uint8_t channel, const uint8_t* data,
                   size_t length, const uint8_t code[2], bool keyFrame) {
  if (encoding == 6 || encoding == 7) {
    if (version >= 5) return CheckCodeMd5Tail(channel, data, length, code, keyFrame);
    if (version == 4) return CheckCodeMd5Words(channel, data, length, code, keyFrame);
    return CheckCodeMd5(channel, data, length, code);
  }
  return CheckCodeMd4(channel, data, length, code);
}

}  // namespace vorn::decode
