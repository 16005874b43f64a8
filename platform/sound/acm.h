#pragma once
// Compression drivers, found by the format tags they list. The stand-in knows
// three: PCM (tag 1), IMA ADPCM (tag 17) and TrueSpeech (tag 34), the last one
// only where FFmpeg's decoder for it can be loaded, and for decoding only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound/wave_format.h"

namespace plat::sound {

using AcmDriverId = uintptr_t;  // 0 names no driver

// The installed drivers, in a fixed order. Any thread.
std::vector<AcmDriverId> EnumerateAcmDrivers();

class AcmDriver {
 public:
  // Null for an unknown id.
  static std::unique_ptr<AcmDriver> Open(AcmDriverId id);

  const std::string& Name() const { return name_; }
  // The largest format record the driver hands out, extra bytes included.
  size_t MaxFormatSize() const;
  // Calls `fn` for each format of `formatTag` until it returns false. The
  // record passed is backed by `bufferSize` bytes (at least 18), so its extra
  // bytes can be copied with it. Returns the number of formats passed.
  size_t EnumerateFormats(WORD formatTag, size_t bufferSize,
                          const std::function<bool(const WAVEFORMATEX&)>& fn) const;
  // Whether the driver turns its format into PCM, and PCM into its format.
  bool CanDecode() const { return canDecode_; }
  bool CanEncode() const { return canEncode_; }

 private:
  AcmDriver(AcmDriverId id, std::string name, bool decode, bool encode)
      : id_(id), name_(std::move(name)), canDecode_(decode), canEncode_(encode) {}
  AcmDriverId id_;
  std::string name_;
  bool canDecode_, canEncode_;
};

}  // namespace plat::sound
