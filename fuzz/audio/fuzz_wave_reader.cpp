// Feeds arbitrary bytes to the wave-file reader as a file's content: what it
// accepts must lie inside the input.
#include <cstddef>
#include <cstdint>

#include "audio/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorn::audio::WaveInfo info;
  if (!vorn::audio::ParseWave(data, size, &info)) return 0;
  if (info.dataOffset > size || info.dataSize > size - info.dataOffset) __builtin_trap();
  if (vorn::audio::IsSendableWave(info) && (info.blockAlign == 0 || info.dataCut)) __builtin_trap();
  return 0;
}
