#pragma once
// Finds the first H.265 sequence parameter set of a buffer and keeps its
// picture size. Reads only the bytes it is given.
#include <cstddef>
#include <cstdint>

namespace vorn::decode {

class HevcParameterSetParser {
 public:
  // Scans for 3- and 4-byte start codes and parses each NAL unit until a
  // sequence parameter set has been parsed. Returns the position reached.
  size_t ProcessStream(const uint8_t* data, size_t length);
  // 0 and the luma size of the parameter set with id 0; -1 when none was seen.
  int GetPictureSize(int32_t* width, int32_t* height) const;

 private:
  // True when the unit was a sequence parameter set that parsed.
  bool ParseNal(const uint8_t* nal, size_t length);

  bool haveSps0_ = false;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};

}  // namespace vorn::decode
