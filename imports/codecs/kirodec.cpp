// Wavelet decoder stand-in. Its coded picture is 8-bit luma of the input
// header's size; the output is that picture scaled to the output header's
// size as grey 24- or 32-bit pixels.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "imports/codecs/codec_api.h"
#include "imports/codecs/export.h"
#include "platform/base/byte_io.h"

namespace {

struct Decoder {
  uint32_t frames = 0;
};

}  // namespace

VORN_CODEC_EXPORT void* decompress601_open() { return new Decoder(); }

VORN_CODEC_EXPORT void decompress601_close(void* handle) { delete static_cast<Decoder*>(handle); }

VORN_CODEC_EXPORT int decompress601_ex(void* handle, const ZideParams* p) {
  if (handle == nullptr || p == nullptr || p->inputHeader == nullptr || p->pictureHeader == nullptr ||
      p->pixels == nullptr || p->data == nullptr)
    return 3;
  const int32_t inW = plat::ReadLE32s(p->inputHeader + 4), inH = std::abs(plat::ReadLE32s(p->inputHeader + 8));
  const int32_t outW = plat::ReadLE32s(p->pictureHeader + 4), outH = std::abs(plat::ReadLE32s(p->pictureHeader + 8));
  if (inW <= 0 || inH <= 0 || outW <= 0 || outH <= 0) return 3;
  if (p->dataLength < uint64_t(inW) * uint64_t(inH)) return 2;
  const int bpp = p->outputFormat == 2 ? 4 : 3;
  for (int32_t y = 0; y < outH; ++y) {
    const uint8_t* src = p->data + size_t(y * int64_t(inH) / outH) * size_t(inW);
    uint8_t* dst = p->pixels + size_t(y) * size_t(outW) * bpp;
    for (int32_t x = 0; x < outW; ++x) {
      const uint8_t v = src[x * int64_t(inW) / outW];
      std::memset(dst + size_t(x) * bpp, v, 3);
      if (bpp == 4) dst[size_t(x) * 4 + 3] = 0xFF;
    }
  }
  ++static_cast<Decoder*>(handle)->frames;
  return 0;
}
