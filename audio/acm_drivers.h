#pragma once
// The lookup of compression drivers by format tag. Any thread.
// Called by the TrueSpeech paths still to come: the decoder's ACM stream for
// audio codec 1 and the microphone talk-back's TrueSpeech encoder.
#include <cstdint>

#include "platform/sound/wave_format.h"

namespace vorn::audio {

// The first compression driver that lists a format of `formatTag`, or 0.
uintptr_t FindAcmDriver(uint16_t formatTag);
// A malloc'd format of `formatTag` from `driver` (at least 18 bytes, extra
// size = size - 18), or null. The caller frees it with free().
plat::sound::WAVEFORMATEX* GetAcmFormat(uintptr_t driver, uint16_t formatTag);

}  // namespace vorn::audio
