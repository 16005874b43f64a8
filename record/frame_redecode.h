#pragma once
// Decodes a panel's queued frames (the group since the last key frame) again,
// in order, with a decoder of its own, and keeps the picture the last one
// gives: what a still or a printout of "the frame shown" is made from when the
// panel's own picture is not at hand. User-interface thread; the decoder
// lives for the call.
#include <cstdint>
#include <vector>

#include "record/panel_recording.h"

namespace vorn::record {

struct RedecodedPicture {
  int width = 0, height = 0;
  std::vector<uint8_t> bits;  // bottom-up 24-bit rows, padded to four bytes
  vornnet::FrameHeader header = vornnet::ZeroFrameHeader();  // of the last frame
  std::vector<uint8_t> data;                                 // of the last frame
};

// False when there are no frames, a frame fails to decode, or no picture
// came out of them.
bool RedecodeQueuedFrames(const std::vector<QueuedRecordFrame>& frames, RedecodedPicture& out);

}  // namespace vorn::record
