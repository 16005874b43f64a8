#pragma once
// The PCM format record that sound buffers and compression drivers describe
// audio with. Its 18-byte layout is kept: drivers hand out formats with extra
// bytes that follow it directly.
#include "platform/base/types.h"

namespace plat::sound {

#pragma pack(push, 2)
struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;  // extra bytes after the record
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr WORD WAVE_FORMAT_IMA_ADPCM = 17;
constexpr WORD WAVE_FORMAT_DSPGROUP_TRUESPEECH = 34;

}  // namespace plat::sound
