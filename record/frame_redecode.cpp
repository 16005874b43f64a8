#include "record/frame_redecode.h"

#include <cstring>

#include "decode/decoder.h"
#include "imports/vornnet/messages.h"

namespace vorn::record {
namespace {

constexpr size_t kSpareBytes = 1024;

// The decoder's packed picture as bottom-up rows padded to four bytes.
bool TakePicture(decode::CDecoder& decoder, RedecodedPicture& out) {
  const decode::Picture p = decoder.CurrentPicture();
  if (p.format != decode::PixelFormat::Bgr24 && p.format != decode::PixelFormat::Bgrx32) return false;
  if (p.width <= 0 || p.height <= 0 || !p.planes[0]) return false;
  const int bpp = p.format == decode::PixelFormat::Bgr24 ? 3 : 4;
  const size_t row = (size_t(p.width) * 3 + 3) & ~size_t(3);
  out.bits.assign(row * size_t(p.height), 0);
  for (int y = 0; y < p.height; ++y) {
    // Stored row y of a top-down picture is row (height - 1 - y) bottom-up.
    const int stored = p.order == decode::RowOrder::BottomUp ? y : p.height - 1 - y;
    const uint8_t* in = p.planes[0] + ptrdiff_t(stored) * p.strides[0];
    for (int x = 0; x < p.width; ++x) std::memcpy(&out.bits[row * size_t(y) + size_t(x) * 3], in + x * bpp, 3);
  }
  out.width = p.width;
  out.height = p.height;
  return true;
}

}  // namespace

bool RedecodeQueuedFrames(const std::vector<QueuedRecordFrame>& frames, RedecodedPicture& out) {
  if (frames.empty()) return false;
  decode::CDecoder decoder;
  bool picture = false;
  for (const QueuedRecordFrame& f : frames) {
    std::vector<uint8_t> data(f.data.size() + kSpareBytes, 0);
    std::memcpy(data.data(), f.data.data(), f.data.size());
    FrameHandOff record;
    record.header = f.header;
    record.header.dataLength = uint32_t(f.data.size());
    record.data = data.data();
    const int r = decoder.DecodeVideo(&record, decode::DecodeOptions{.outputFormat = 0,
                                                                     .resolutionOverride = decode::kOwnResolution});
    if (r == decode::kDecoderError) return false;
    if (r == decode::kNewPicture) picture = true;
  }
  if (!picture || !TakePicture(decoder, out)) return false;
  out.header = frames.back().header;
  out.data = frames.back().data;
  return true;
}

}  // namespace vorn::record
