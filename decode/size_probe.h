#pragma once
// Picture-size probes: the coded picture size of a key frame read from its
// stream headers without decoding. Every probe takes the payload length and
// reads nothing past it; a probe that fails leaves width and height 0 (or,
// for MPEG-4, what it had filled before the failing step).
#include <cstddef>
#include <cstdint>

namespace vorn::decode {

// The part of the stream-information record the probes fill.
struct StreamInfo {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const StreamInfo&) const = default;
};

// Sides outside [kMinPictureSide, MaxPictureSide()] are refused.
constexpr int32_t kMinPictureSide = 16;
// The setting VORN_MAX_PICTURE_SIDE, 8192 when unset.
int32_t MaxPictureSide();

// 0 with the cropped size from the sequence parameter set, or -1.
int ProbeH264(const uint8_t* payload, size_t length, StreamInfo* info, int flags = 0);
// 0, or the number (1-16) of the header check that failed.
int ProbeMpeg4(const uint8_t* payload, size_t length, StreamInfo* info);
// Size from the baseline start-of-frame marker; 0 x 0 when none.
void ProbeJpeg(const uint8_t* payload, size_t length, StreamInfo* info);
// Luma size of the first sequence parameter set (without the conformance
// window); 0 x 0 unless that set has id 0. Returns 0.
int ProbeH265(const uint8_t* payload, size_t length, StreamInfo* info, int flags = 0);

}  // namespace vorn::decode
