/*
 * Parses a still-image file held in memory into a main frame, an optional caption block and
 * optional extra frames. ParseStillImage walks forward with one offset, checking each length
 * against the bytes left before it moves on, and MakeFrame turns each stretch of frame bytes into
 * a header and an owned copy. The result therefore keeps no pointer into the input.
 */
#include "record/still_image.h"

#include <cstring>

#include "platform/base/byte_io.h"

namespace vorn::record {
namespace {

constexpr size_t kTimeBlock = 8;
constexpr size_t kFramePrefix = vornnet::kVideoPrefixSize;

// A frame's header from its time block; false when the data is too short.
bool MakeFrame(const uint8_t* d, size_t length, uint8_t encoding, StillFrame& out, bool* standsAlone) {
  // Must come before the time block is read, which reaches byte 16 of the frame.
  if (length < kFramePrefix) return false;
  const uint8_t* t = d + kTimeBlock;
  vornnet::FrameHeader& h = out.header;
  h = vornnet::FrameHeader{};
  h.content = (t[6] & 0x80) ? vornnet::kFrameAudio : vornnet::kFrameVideo;
  h.encoding = encoding;
  h.seconds = plat::ReadLE32(t);
  // Only the remainder below 1000 counts, as milliseconds: a stored 2345 gives 345, so 345000
  // microseconds.
  h.micros = uint32_t(plat::ReadLE16(t + 4)) % 1000 * 1000;
  // The bit is inverted: set means the frame is not a key frame.
  h.keyFrame = (t[6] & 0x08) ? 0 : 1;
  h.pictureFlags = (t[6] & 0x40) ? 0x04 : 0;
  h.resolution = uint8_t(t[8] & 0x1F);
  h.dataLength = uint32_t(length);
  if (standsAlone) *standsAlone = (t[7] & 0x03) == 2;
  out.data.assign(d, d + length);
  return true;
}

}  // namespace

std::optional<StillImage> ParseStillImage(const uint8_t* d, size_t size) {
  if (!d || size < kStillHeaderSize) return std::nullopt;
  // The file's own length field may only shorten what is read.
  const size_t declared = plat::ReadLE32(d + 2);
  const size_t end = declared < size ? declared : size;
  if (end < kStillHeaderSize) return std::nullopt;
  StillImage image;
  const uint16_t hint = plat::ReadLE16(d + 28);
  const uint32_t id = plat::ReadLE32(d + 30);
  // An id outside 1 to 255 cannot fit the byte, so 0 or 300 falls back to the low byte of the
  // hint.
  image.encoding = uint8_t(id >= 1 && id <= 255 ? id : hint & 0xFF);
  const size_t mainLength = plat::ReadLE32(d + 34);
  const uint32_t count = plat::ReadLE32(d + 38);
  // Subtracting is sound because end is at least the header size; adding to an untested length
  // could wrap.
  if (mainLength > end - kStillHeaderSize) return std::nullopt;
  if (!MakeFrame(d + kStillHeaderSize, mainLength, image.encoding, image.main, &image.standsAlone))
    return std::nullopt;
  size_t at = kStillHeaderSize + mainLength;
  // A file may end after its main frame; a tail too short for a caption block is ignored, not
  // refused.
  if (end - at < kStillCaptionBlockSize) return image;
  const uint8_t* c = d + at;
  image.hasCaptionBlock = true;
  // The 25th byte stays zero, so a name filling all 24 bytes still ends.
  char name[25] = {};
  std::memcpy(name, c + 6, 24);
  image.siteName = name;
  for (int i = 0; i < 64; ++i) image.channelTable[i] = plat::ReadLE32(c + 34 + 4 * i);
  image.eventField = plat::ReadLE64(c + 294);
  at += kStillCaptionBlockSize;
  if (image.standsAlone || at >= end) return image;
  // A count of 0 is read as 1, since bytes are known to follow here.
  const uint32_t frames = count < 1 ? 1 : count;
  // Each frame takes at least its length word: a count the bytes left cannot
  // hold is a broken file, not a long loop.
  if (frames > (end - at) / 4) return std::nullopt;
  for (uint32_t i = 0; i < frames; ++i) {
    if (end - at < 4) return std::nullopt;
    const size_t length = plat::ReadLE32(d + at);
    at += 4;
    if (length > end - at) return std::nullopt;
    // An empty entry uses up one of the count but adds no extra frame.
    if (length != 0) {
      StillFrame frame;
      if (!MakeFrame(d + at, length, image.encoding, frame, nullptr)) return std::nullopt;
      image.extras.push_back(std::move(frame));
    }
    at += length;
  }
  return image;
}

}  // namespace vorn::record
