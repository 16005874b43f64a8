#pragma once
// Frame check codes: a device marks each video frame with two code bytes that
// the decoder recomputes from the channel, frame data and an addend. Each
// verifier returns 1 on a match and 0 otherwise; any thread.
#include <cstddef>
#include <cstdint>

namespace vorn::decode {

// The two addends the devices use. Read once from the settings
// VORN_CHECK_ADDEND_MD4 and VORN_CHECK_ADDEND_MD5 (decimal or 0x hex) and
// never logged; tests may set them directly.
struct CheckCodeAddends {
  uint32_t md4 = 0;
  uint32_t md5 = 0;
};
CheckCodeAddends GetCheckCodeAddends();
void SetCheckCodeAddends(CheckCodeAddends addends);

// `data` holds `length` bytes; `code` the two expected bytes. Frames shorter
// than 12 bytes carry no seed word and never match.
int CheckCodeMd4(uint8_t channel, const uint8_t* data, size_t length, const uint8_t code[2]);
int CheckCodeMd5(uint8_t channel, const uint8_t* data, size_t length, const uint8_t code[2]);
int CheckCodeMd5Words(uint8_t channel, const uint8_t* data, size_t length, const uint8_t code[2],
                      bool keyFrame);
int CheckCodeMd5Tail(uint8_t channel, const uint8_t* data, size_t length, const uint8_t code[2],
                     bool keyFrame);

// The verifier for a frame: encoding 6 or 7 (H.264, H.265) uses MD5 by header
// version (5 and up the tail variant, 4 the words variant, below plain MD5);
// every other encoding MD4.
int CheckFrameCode(uint8_t encoding, uint8_t version, uint8_t channel, const uint8_t* data,
                   size_t length, const uint8_t code[2], bool keyFrame);

}  // namespace vorn::decode
