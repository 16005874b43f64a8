#pragma once
// The still-image file that LoadImage and LoadImageEx show: a main coded
// frame, the frames decoded before it and a caption block
// (docs/still-image-format.md). The file is outside input: every length is
// checked against the bytes left, and a file that does not hold together is
// refused as a whole.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "imports/vornnet/frame_header.h"

namespace vorn::record {

constexpr size_t kStillHeaderSize = 62;
constexpr size_t kStillCaptionBlockSize = 302;

struct StillFrame {
  vornnet::FrameHeader header = vornnet::ZeroFrameHeader();  // built from the frame's time block
  std::vector<uint8_t> data;
};

struct StillImage {
  uint8_t encoding = 0;
  StillFrame main;
  bool standsAlone = false;  // the main frame says "no extra frames"
  std::vector<StillFrame> extras;
  bool hasCaptionBlock = false;
  std::string siteName;
  uint32_t channelTable[64] = {};
  uint64_t eventField = 0;
};

std::optional<StillImage> ParseStillImage(const uint8_t* data, size_t size);

}  // namespace vorn::record
