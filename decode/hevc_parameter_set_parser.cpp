/*
 * Walks an H.265 byte stream from start code to start code until one unit parses as a sequence
 * parameter set. Parsing stops once the height is read; the cropping window after it is ignored,
 * so the size is the coded one. The result lives in the object, so ProcessStream has to run before
 * GetPictureSize has anything to report.
 */
#include "decode/hevc_parameter_set_parser.h"

#include "decode/bit_reader.h"

namespace vorn::decode {

namespace {

// Index of the next 00 00 01 at or after `from`, or `length` when none.
size_t FindStartCode(const uint8_t* d, size_t length, size_t from) {
  // Adding to `i` instead of subtracting from `length` keeps buffers under three bytes from
  // wrapping the unsigned bound.
  for (size_t i = from; i + 3 <= length; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
  }
  return length;
}

void SkipProfileTierLevel(BitReader& r, uint32_t maxSubLayersMinus1) {
  r.SkipBits(88);  // general profile space .. general constraint flags
  r.SkipBits(8);   // general_level_idc
  bool profilePresent[8] = {}, levelPresent[8] = {};
  for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
    profilePresent[i] = r.ReadBit();
    levelPresent[i] = r.ReadBit();
  }
  // Once there are sub-layers, the flag pairs are padded to eight: with 2, two pairs are read and
  // six skipped, 16 bits in all.
  if (maxSubLayersMinus1 > 0) {
    for (uint32_t i = maxSubLayersMinus1; i < 8; ++i) r.SkipBits(2);
  }
  for (uint32_t i = 0; i < maxSubLayersMinus1; ++i) {
    if (profilePresent[i]) r.SkipBits(88);
    if (levelPresent[i]) r.SkipBits(8);
  }
}

}  // namespace

bool HevcParameterSetParser::ParseNal(const uint8_t* nal, size_t length) {
  if (length < 3) return false;
  // The type sits in bits 1 to 6 of the first byte: 0x42 gives 33.
  uint32_t type = (nal[0] >> 1) & 0x3F;
  if (type != 33) return false;
  BitReader r(nal + 2, length - 2, BitReader::Mode::NalUnit);
  r.SkipBits(4);  // sps_video_parameter_set_id
  uint32_t maxSubLayersMinus1 = r.ReadBits(3);
  if (maxSubLayersMinus1 > 6) return false;
  r.SkipBits(1);
  SkipProfileTierLevel(r, maxSubLayersMinus1);
  uint32_t id = r.ReadUe();
  uint32_t chroma = r.ReadUe();
  if (chroma == 3) r.SkipBits(1);
  uint32_t width = r.ReadUe();
  uint32_t height = r.ReadUe();
  // One check after all the reads covers a unit that ended early, before anything is stored.
  if (r.Failed() || id > 15 || chroma > 3) return false;
  if (id == 0) {
    haveSps0_ = true;
    width_ = width;
    height_ = height;
  }
  return true;
}

size_t HevcParameterSetParser::ProcessStream(const uint8_t* data, size_t length) {
  if (data == nullptr) return 0;
  size_t code = FindStartCode(data, length, 0);
  while (code < length) {
    size_t start = code + 3;
    code = FindStartCode(data, length, start);
    size_t end = code;
    // A 4-byte start code leaves its leading zero on the unit before.
    while (end > start && data[end - 1] == 0) --end;
    if (ParseNal(data + start, end - start)) return code;
  }
  return length;
}

int HevcParameterSetParser::GetPictureSize(int32_t* width, int32_t* height) const {
  if (!haveSps0_) return -1;
  *width = int32_t(width_ > 0x7FFFFFFF ? 0 : width_);
  *height = int32_t(height_ > 0x7FFFFFFF ? 0 : height_);
  return 0;
}

}  // namespace vorn::decode
