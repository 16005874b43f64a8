// Voice engine stand-in. A frame is 4 header bytes (0x00, the kind, the
// payload length n in 16-bit words, 0x00) and 2n payload bytes: kind 1 holds
// n 16-bit little-endian samples, kind 2 (frames of more than 255 samples)
// 2n mu-law bytes, one a sample. Either way a frame is 2n + 4 bytes long.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imports/codecs/codec_api.h"
#include "imports/codecs/export.h"
#include "platform/base/byte_io.h"

VORN_CODEC_EXPORT int HI_VOICE_DecReset(HiVoiceState* state, int mode) {
  if (state == nullptr) return -1;
  state->mode = mode;
  state->frames = 0;
  return 0;
}

namespace {

uint8_t MuLaw(int16_t sample) {
  const int sign = sample < 0 ? 0x80 : 0;
  int magnitude = std::min(sample < 0 ? -int(sample) : int(sample), 32635) + 0x84;
  int exponent = 7;
  for (int mask = 0x4000; (magnitude & mask) == 0 && exponent > 0; mask >>= 1) --exponent;
  return uint8_t(~(sign | exponent << 4 | ((magnitude >> (exponent + 3)) & 0x0F)));
}

int16_t FromMuLaw(uint8_t code) {
  const int u = ~code & 0xFF;
  const int magnitude = (((u & 0x0F) << 3) + 0x84) << ((u >> 4) & 7);
  return int16_t((u & 0x80) ? 0x84 - magnitude : magnitude - 0x84);
}

}  // namespace

// Writes the frame's samples, at most `count`; the samples written, or -1
// for a frame shorter than its header says.
VORN_CODEC_EXPORT int HI_VOICE_DecodeFrame(HiVoiceState* state, const uint8_t* source, uint32_t sourceLength,
                                           int16_t* destination, uint32_t count) {
  if (state == nullptr || source == nullptr || destination == nullptr || sourceLength < 4) return -1;
  const uint32_t words = source[2];
  if (4 + 2 * uint64_t(words) > sourceLength) return -1;
  const bool packed = source[1] == 2;
  const uint32_t n = std::min(count, packed ? 2 * words : words);
  for (uint32_t i = 0; i < n; ++i)
    destination[i] = packed ? FromMuLaw(source[4 + i]) : plat::ReadLE16s(source + 4 + 2 * i);
  ++state->frames;
  return int(n);
}

VORN_CODEC_EXPORT int HI_VOICE_EncReset(HiVoiceState* state, int mode) { return HI_VOICE_DecReset(state, mode); }

// Writes one frame of at most 510 samples (an even count above 255); the
// bytes written, or -1.
VORN_CODEC_EXPORT int HI_VOICE_EncodeFrame(HiVoiceState* state, const int16_t* samples, uint8_t* out, uint32_t count) {
  if (state == nullptr || samples == nullptr || out == nullptr || count > 510 || (count > 255 && count % 2)) return -1;
  const bool packed = count > 255;
  out[0] = 0x00;
  out[1] = packed ? 0x02 : 0x01;
  out[2] = uint8_t(packed ? count / 2 : count);
  out[3] = 0x00;
  for (uint32_t i = 0; i < count; ++i) {
    if (packed) out[4 + i] = MuLaw(samples[i]);
    else plat::WriteLE16(out + 4 + 2 * i, uint16_t(samples[i]));
  }
  ++state->frames;
  return int(4 + (packed ? count : 2 * count));
}
