#pragma once
// Wave files for talk-back announcements: a RIFF reader that walks the
// chunks with bounds and pad bytes, and the conversion of an accepted file
// to what the talk-back encoders take (16-bit mono at 8,000 samples a
// second) with libswresample. Any thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::audio {

struct WaveInfo {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSecond = 0;
  uint32_t avgBytesPerSecond = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  size_t dataOffset = 0;  // from the start of the file
  size_t dataSize = 0;    // clamped to the file
  bool dataCut = false;   // the chunk claimed more than the file holds
};

// A RIFF "WAVE" form with a "fmt " chunk of 16, 18 or 40 bytes and a "data"
// chunk wherever it lies. False for anything else.
bool ParseWave(const uint8_t* bytes, size_t size, WaveInfo* info);
// Whether talk-back can send it: PCM of 8 or 16 bits, 1 to 8 channels, a
// rate of 1,000 to 192,000 and a consistent block alignment, all of its data
// present.
bool IsSendableWave(const WaveInfo& info);
// Reads and checks the file; false when it is unreadable, not a wave file or
// not sendable.
bool LoadSendableWave(const std::string& path, WaveInfo* info, std::vector<uint8_t>* bytes);
// The data of an accepted file as 16-bit mono at 8,000 samples a second.
// False when FFmpeg's resampler is not available or refuses.
bool ConvertToTalkPcm(const WaveInfo& info, const uint8_t* data, size_t size, std::vector<int16_t>* out);

}  // namespace vorn::audio
