#pragma once
// The watermark test: a linear feedback shift register gives one sign per
// pixel; the signs are correlated with the luminance group by group (64 x 16
// pixels), and a group whose mean-corrected correlation lies too far from the
// expected strength is flagged. A second register scrambles byte buffers.
//
// The taps and seeds agree with the devices that embed the pattern; callers
// supply them (the settings of WatermarkKeysFromSettings). One thread per
// object; the decoder's check runs on the connection's decode thread.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn::decode {

class CWmEncryptManager {
 public:
  CWmEncryptManager() = default;
  virtual ~CWmEncryptManager() = default;

  void SetTaps(uint32_t value) { taps = value; }
  void SetState(uint32_t value) { state = value; }
  void SetStreamTaps(uint32_t value) { streamTaps = value; }
  void SetStreamState(uint32_t value) { streamState = value; }

  // The state before the step; the register shifts once when `advance` is 1.
  uint32_t Step(int advance);
  uint32_t StreamStep(int advance);

  // Tests every group that lies wholly inside the width x height luminance
  // plane (row stride = width), rows of groups from the top, left to right.
  // The flags cover exactly those groups, whatever the picture's size.
  void Detect(int32_t width, int32_t height, const uint8_t* luma, int32_t threshold);
  const std::vector<uint8_t>& GroupFlags() const { return groupFlags; }

  // Scrambles `length` bytes in place; the same taps and starting state
  // restore them. Touches no byte at or past `length`.
  void XorStream(uint8_t* buffer, size_t length);

 private:
  uint32_t taps = 0;
  uint32_t state = 0;
  std::vector<uint8_t> groupFlags;  // 1 = flagged, one per tested group
  uint32_t streamTaps = 0;
  uint32_t streamState = 0;
};

// The detection register's taps and seed from the settings VORN_WATERMARK_TAPS
// and VORN_WATERMARK_SEED (decimal or 0x hexadecimal); 0 when unset.
struct WatermarkKeys {
  uint32_t taps = 0, seed = 0;
};
WatermarkKeys WatermarkKeysFromSettings();

}  // namespace vorn::decode
