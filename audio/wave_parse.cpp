// The RIFF walk of wave files; no dependency beyond byte order, so the fuzz
// target builds it alone.
#include <algorithm>
#include <cstring>

#include "audio/wave_file.h"
#include "platform/base/byte_io.h"

namespace vorn::audio {

namespace {

bool Tag(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

}  // namespace

bool ParseWave(const uint8_t* bytes, size_t size, WaveInfo* info) {
  if (bytes == nullptr || info == nullptr || size < 12 || !Tag(bytes, "RIFF") || !Tag(bytes + 8, "WAVE")) return false;
  *info = {};
  // The RIFF size may be wrong (streams written without seeking); the walk
  // is bounded by the file alone.
  bool haveFormat = false, haveData = false;
  size_t at = 12;
  while (at + 8 <= size && !(haveFormat && haveData)) {
    const uint8_t* chunk = bytes + at;
    const size_t length = plat::ReadLE32(chunk + 4);
    const size_t body = at + 8;
    if (Tag(chunk, "fmt ") && !haveFormat) {
      if ((length != 16 && length != 18 && length != 40) || length > size - body) return false;
      const uint8_t* f = bytes + body;
      info->formatTag = plat::ReadLE16(f);
      info->channels = plat::ReadLE16(f + 2);
      info->samplesPerSecond = plat::ReadLE32(f + 4);
      info->avgBytesPerSecond = plat::ReadLE32(f + 8);
      info->blockAlign = plat::ReadLE16(f + 12);
      info->bitsPerSample = plat::ReadLE16(f + 14);
      haveFormat = true;
    } else if (Tag(chunk, "data") && !haveData) {
      info->dataOffset = body;
      info->dataSize = std::min(length, size - body);
      info->dataCut = length > size - body;
      haveData = true;
    }
    if (length > size - body) break;
    at = body + length + (length & 1);  // chunks are padded to even sizes
  }
  return haveFormat && haveData;
}

bool IsSendableWave(const WaveInfo& w) {
  return w.formatTag == 1 && (w.bitsPerSample == 8 || w.bitsPerSample == 16) && w.channels >= 1 && w.channels <= 8 &&
         w.samplesPerSecond >= 1000 && w.samplesPerSecond <= 192000 &&
         w.blockAlign == w.channels * w.bitsPerSample / 8 && !w.dataCut;
}

}  // namespace vorn::audio
