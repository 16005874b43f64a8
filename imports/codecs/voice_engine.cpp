// Voice engine stand-in. A frame is 4 header bytes (0x00, 0x01, the sample
// count n, 0x00) followed by n 16-bit little-endian samples.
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

VORN_CODEC_EXPORT int HI_VOICE_DecodeFrame(HiVoiceState* state, const uint8_t* source, uint32_t sourceLength,
                                           int16_t* destination, uint32_t count) {
  if (state == nullptr || source == nullptr || destination == nullptr || sourceLength < 4) return -1;
  if (count > source[2] || 4 + 2 * uint64_t(count) > sourceLength) return -1;
  for (uint32_t i = 0; i < count; ++i)
    destination[i] = plat::ReadLE16s(source + 4 + 2 * i);
  ++state->frames;
  return int(count);
}

VORN_CODEC_EXPORT int HI_VOICE_EncReset(HiVoiceState* state, int mode) { return HI_VOICE_DecReset(state, mode); }

// Writes one frame of at most 255 samples; the bytes written, or -1.
VORN_CODEC_EXPORT int HI_VOICE_EncodeFrame(HiVoiceState* state, const int16_t* samples, uint8_t* out, uint32_t count) {
  if (state == nullptr || samples == nullptr || out == nullptr || count > 255) return -1;
  out[0] = 0x00;
  out[1] = 0x01;
  out[2] = uint8_t(count);
  out[3] = 0x00;
  for (uint32_t i = 0; i < count; ++i) plat::WriteLE16(out + 4 + 2 * i, uint16_t(samples[i]));
  ++state->frames;
  return int(4 + 2 * count);
}
