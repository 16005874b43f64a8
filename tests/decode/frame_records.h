#pragma once
// Frame records as the network library hands them on, built with its own
// header builder around encoded packets.
#include <cstdint>
#include <memory>
#include <vector>

#include "imports/vornnet/messages.h"

namespace vorn::test {

struct RecordDeleter {
  void operator()(FrameHandOff* f) const { FreeFrameHandOff(f); }
};
using RecordPtr = std::unique_ptr<FrameHandOff, RecordDeleter>;

struct RecordFields {
  uint8_t encoding = 6;
  bool key = false;
  uint32_t seconds = 1000;
  uint32_t micros = 0;
  uint8_t resolution = 9;
  uint8_t version = 2;
  uint32_t standard = 1;  // non-zero: no de-interlacing
  uint32_t noDraw = 1;
  uint8_t channel = 1;
  uint32_t status = 0;
  uint8_t content = 0;
  uint8_t pictureFlags = 0;
  uint8_t gopId = 0;
};

// Data = 20-byte prefix (types 3 to 7), the payload, and a title trailer for
// versions 3 and up (24 bytes, or `titleLength` + 1 bytes from version 5).
RecordPtr MakeRecord(const std::vector<uint8_t>& payload, const RecordFields& fields, uint8_t titleLength = 10);

}  // namespace vorn::test
