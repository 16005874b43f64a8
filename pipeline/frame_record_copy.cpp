/*
 * Allocates the record first and the data second, so a failure after the first step still yields a
 * record with its times and header.
 */
#include "pipeline/frame_record_copy.h"

#include <cstring>
#include <new>

#include "imports/vornnet/frame_header.h"

namespace {
// Room after the frame that the decoders may read ahead into.
constexpr size_t kTailPadding = 1024;
}  // namespace

namespace vorn::pipeline {

FrameHandOff* CopyFrameRecord(const FrameHandOff& source) {
  void* block = VornAlloc(sizeof(FrameHandOff));
  if (block == nullptr) return nullptr;
  auto* copy = new (block) FrameHandOff();
  copy->arrivalMs = source.arrivalMs;
  copy->secondTime = source.secondTime;
  copy->header = source.header;

  const size_t length = source.header.dataLength;
  if (length > vornnet::kMaxFrameData || (length > 0 && source.data == nullptr)) return copy;
  auto* data = static_cast<uint8_t*>(VornAlloc(length + kTailPadding));
  if (data == nullptr) return copy;
  // Clears the tail as well, so a decoder reading past the frame sees zeros; an empty frame still
  // gets a block of 1024 zeros.
  std::memset(data, 0, length + kTailPadding);
  if (length > 0) std::memcpy(data, source.data, length);
  copy->data = data;
  return copy;
}

}  // namespace vorn::pipeline
