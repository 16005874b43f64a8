#pragma once
// The lookup of compression drivers by format tag. Any thread.
#include <cstdint>

#include "platform/sound/wave_format.h"

namespace vorn::audio {

// The first compression driver that lists a format of `formatTag`, or 0.
uintptr_t FindAcmDriver(uint16_t formatTag);
// A malloc'd format of `formatTag` from `driver` (at least 18 bytes, extra
// size = size - 18), or null. The caller frees it with free().
plat::sound::WAVEFORMATEX* GetAcmFormat(uintptr_t driver, uint16_t formatTag);

}  // namespace vorn::audio
