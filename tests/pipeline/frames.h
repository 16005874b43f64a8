#pragma once
// Frame records allocated as the network library allocates them, so the
// code under test frees them the same way.
#include <cstring>
#include <new>
#include <vector>

#include "imports/vornnet/frame_header.h"
#include "imports/vornnet/messages.h"

namespace vorn::pipeline::test {

inline FrameHandOff* NewFrame(vornnet::FrameHeader h, size_t length, uint8_t fill = 0) {
  auto* f = new (VornAlloc(sizeof(FrameHandOff))) FrameHandOff;
  h.dataLength = uint32_t(length);
  f->header = h;
  if (length) {
    f->data = static_cast<uint8_t*>(VornAlloc(length));
    std::memset(f->data, fill, length);
  }
  return f;
}

inline vornnet::FrameHeader VideoHeader(bool key, uint64_t stamp, uint32_t status = 0) {
  vornnet::FrameHeader h;
  h.encoding = 6;
  h.keyFrame = key ? 1 : 0;
  h.timestamp = stamp;
  h.status = status;
  h.channel = 1;
  return h;
}

}  // namespace vorn::pipeline::test
