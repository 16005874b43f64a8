/*
 * Finds the picture size of a key frame by walking header bits, without decoding a picture. Each
 * probe clears the caller's record, locates its header and leaves a size there only when both
 * sides pass the shared limits. The H.264 and MPEG-4 probes search for start codes and give the
 * bytes behind them to a bit reader, whose failure state is checked after runs of reads, not after
 * each one. JPEG segments are walked directly, and H.265 goes to the parameter set parser.
 */
#include "decode/size_probe.h"

#include <cstdlib>
#include <string>

#include "decode/bit_reader.h"
#include "decode/hevc_parameter_set_parser.h"
#include "platform/base/settings.h"

namespace vorn::decode {

namespace {

// Both bounds are inclusive. The 64-bit parameter takes unsigned and computed sides without
// wrapping, so an oversized value is refused instead of turning negative.
bool SideOk(int64_t side) { return side >= kMinPictureSide && side <= MaxPictureSide(); }

bool HasHighProfileFields(uint32_t profile) {
  switch (profile) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86: case 118: case 128:
    case 138: case 139: case 134: case 135:
      return true;
    default:
      return false;
  }
}

// Index of the next 00 00 01 at or after `from`, or `length`.
size_t FindStartCode(const uint8_t* d, size_t length, size_t from) {
  // Adding to i instead of subtracting from length keeps buffers under three bytes from wrapping
  // around.
  for (size_t i = from; i + 3 <= length; ++i) {
    if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) return i;
  }
  return length;
}

// Position of the 32-bit start code 00 00 01 xx with xx in [lo, hi].
size_t FindMpeg4Code(const uint8_t* d, size_t length, size_t from, uint8_t lo, uint8_t hi) {
  for (size_t i = FindStartCode(d, length, from); i + 4 <= length; i = FindStartCode(d, length, i + 1)) {
    if (d[i + 3] >= lo && d[i + 3] <= hi) return i;
  }
  return length;
}

int ParseH264Sps(const uint8_t* nal, size_t length, StreamInfo* info) {
  BitReader r(nal, length, BitReader::Mode::NalUnit);
  uint32_t profile = r.ReadBits(8);
  r.SkipBits(8);  // constraint flags and reserved bits
  r.SkipBits(8);  // level_idc
  r.ReadUe();     // seq_parameter_set_id
  uint32_t chroma = 1;
  bool separateColourPlanes = false;
  if (HasHighProfileFields(profile)) {
    chroma = r.ReadUe();
    // Besides refusing a broken set, this keeps chroma a valid index for the four-entry
    // subsampling tables below.
    if (chroma > 3) return -1;
    if (chroma == 3) separateColourPlanes = r.ReadBit();
    r.ReadUe();
    r.ReadUe();
    r.SkipBits(1);
    if (r.ReadBit()) {
      // Chroma format 3 carries twelve list flags instead of eight. The first six lists have 16
      // entries, the others 64; a wrong count would misalign every later field.
      for (int i = 0; i < (chroma != 3 ? 8 : 12) && !r.Failed(); ++i) {
        if (r.ReadBit()) r.SkipScalingList(i < 6 ? 16 : 64);
      }
    }
  }
  r.ReadUe();  // log2_max_frame_num_minus4
  uint32_t pocType = r.ReadUe();
  if (pocType == 0) {
    r.ReadUe();
  } else if (pocType == 1) {
    r.SkipBits(1);
    r.ReadSe();
    r.ReadSe();
    uint32_t cycle = r.ReadUe();
    if (cycle > 255) return -1;
    for (uint32_t i = 0; i < cycle && !r.Failed(); ++i) r.ReadSe();
  }
  r.ReadUe();     // max_num_ref_frames
  r.SkipBits(1);  // gaps_in_frame_num_value_allowed_flag
  // Widened before the addition, so that a huge coded value cannot wrap to a small size.
  uint64_t widthMbs = uint64_t(r.ReadUe()) + 1;
  uint64_t heightUnits = uint64_t(r.ReadUe()) + 1;
  uint32_t frameMbsOnly = r.ReadBit();
  if (!frameMbsOnly) r.SkipBits(1);
  r.SkipBits(1);  // direct_8x8_inference_flag
  uint64_t left = 0, right = 0, top = 0, bottom = 0;
  if (r.ReadBit()) {
    left = r.ReadUe();
    right = r.ReadUe();
    top = r.ReadUe();
    bottom = r.ReadUe();
  }
  if (r.Failed()) return -1;
  int64_t width = int64_t(widthMbs * 16);
  int64_t height = int64_t(heightUnits * 16 * (frameMbsOnly ? 1 : 2));
  // Crop offsets count in units, not pixels. Without subsampled chroma a unit is one pixel wide
  // and one row high, or two rows when the picture may be coded as fields.
  uint64_t cropX = 1, cropY = 2 - frameMbsOnly;
  if (chroma != 0 && !separateColourPlanes) {
    static constexpr int kSubWidth[4] = {1, 2, 2, 1}, kSubHeight[4] = {1, 2, 1, 1};
    cropX = kSubWidth[chroma];
    cropY = kSubHeight[chroma] * (2 - frameMbsOnly);
  }
  // Example: 68 height units with frameMbsOnly 1 give 1088 rows; a bottom offset of 4 in 4:2:0
  // removes 4 * 2 = 8, leaving 1080.
  int64_t cropW = int64_t((left + right) * cropX), cropH = int64_t((top + bottom) * cropY);
  // The upper limit applies before cropping: at 8192, a coded width of 8208 is refused even if its
  // crop would leave 8192.
  if (!SideOk(width) || !SideOk(height) || width - cropW < kMinPictureSide ||
      height - cropH < kMinPictureSide)
    return -1;
  info->width = int32_t(width - cropW);
  info->height = int32_t(height - cropH);
  return 0;
}

}  // namespace

int32_t MaxPictureSide() {
  static const int32_t side = [] {
    // Text that is no number becomes 0 in strtol and so falls back to 8192, as does a value out of
    // range. The static keeps the first result for the life of the process.
    long v = std::strtol(plat::Setting("VORN_MAX_PICTURE_SIDE", "8192").c_str(), nullptr, 10);
    return int32_t(v >= kMinPictureSide && v <= 65536 ? v : 8192);
  }();
  return side;
}

int ProbeH264(const uint8_t* payload, size_t length, StreamInfo* info, int /*flags*/) {
  *info = StreamInfo{};
  if (payload == nullptr || length < 5 || payload[0] != 0 || payload[1] != 0 || payload[2] != 0 ||
      payload[3] != 1)
    return -1;
  size_t nal = 4;
  // A delimiter and supplemental information (an encoder's version text, a
  // recovery point) may come ahead of the set; their bits are no NAL types.
  while ((payload[nal] & 0x1F) == 9 || (payload[nal] & 0x1F) == 6) {
    // FindStartCode points at 00 00 01, so the next type byte is three further on and must exist.
    // In 00 00 00 01 09 10 00 00 00 01 67, nal moves from 4 to 10.
    const size_t code = FindStartCode(payload, length, nal + 1);
    if (code + 3 >= length) return -1;
    nal = code + 3;
  }
  if ((payload[nal] & 0x1F) != 7) return -1;
  size_t end = FindStartCode(payload, length, nal + 1);
  return ParseH264Sps(payload + nal + 1, end - nal - 1, info);
}

int ProbeMpeg4(const uint8_t* p, size_t length, StreamInfo* info) {
  *info = StreamInfo{};
  if (p == nullptr) return 1;
  size_t at = FindMpeg4Code(p, length, 0, 0xB0, 0xB0);
  if (at >= length) return 1;
  if (at + 5 > length) return 2;  // profile_and_level_indication
  // The search order follows the nesting of the headers: each one is sought only behind the one
  // before it, and the return code tells where the chain broke.
  at = FindMpeg4Code(p, length, at + 5, 0xB5, 0xB5);
  if (at >= length) return 3;
  {
    BitReader r(p + at + 4, length - at - 4);
    if (r.ReadBit()) r.SkipBits(7);  // verid, priority
    uint32_t type = r.ReadBits(4);
    if (r.Failed()) return 4;
    if (type != 1) return 5;
  }
  at = FindMpeg4Code(p, length, at + 4, 0x00, 0x1F);
  if (at >= length) return 6;
  at = FindMpeg4Code(p, length, at + 4, 0x20, 0x2F);
  if (at >= length) return 7;
  BitReader r(p + at + 4, length - at - 4);
  r.SkipBits(1);  // random_accessible_vol
  r.SkipBits(8);  // video_object_type_indication
  uint32_t verid = 1;
  if (r.ReadBit()) {
    verid = r.ReadBits(4);
    r.SkipBits(3);
  }
  if (r.ReadBits(4) == 15) r.SkipBits(16);  // extended pixel aspect ratio
  if (r.ReadBit()) {                        // vol_control_parameters
    r.SkipBits(3);
    // The skipped fields are 15 + 15 + 15 + 3 + 11 + 15 bits plus five markers, 79 in all.
    if (r.ReadBit()) r.SkipBits(79);  // vbv parameters with their markers
  }
  if (r.Failed()) return 8;
  uint32_t shape = r.ReadBits(2);
  if (shape == 3 && verid != 1) r.SkipBits(4);
  if (shape != 0) return 9;
  if (!r.ReadBit()) return 10;
  uint32_t resolution = r.ReadBits(16);
  if (resolution == 0) return 11;
  if (!r.ReadBit()) return 12;
  // The fixed time increment has just enough bits for values below the resolution: 25 needs 5,
  // since 16 < 25 <= 32. A wrong width here would shift the picture size that follows.
  if (r.ReadBit()) {
    int bits = 1;
    while (bits < 16 && (1u << bits) < resolution) ++bits;
    r.SkipBits(bits);
  }
  if (!r.ReadBit()) return 13;
  uint32_t width = r.ReadBits(13);
  if (!r.ReadBit()) return 14;
  uint32_t height = r.ReadBits(13);
  if (r.Failed() || !r.ReadBit()) return 15;
  info->width = int32_t(width);
  info->height = int32_t(height);
  if (!SideOk(width) || !SideOk(height)) {
    *info = StreamInfo{};
    return 16;
  }
  return 0;
}

void ProbeJpeg(const uint8_t* p, size_t length, StreamInfo* info) {
  *info = StreamInfo{};
  if (p == nullptr) return;
  size_t at = 0;
  while (at + 1 < length && !(p[at] == 0xFF && p[at + 1] == 0xD8)) ++at;
  // If no FF D8 was found, this puts the position past the end and the segment loop does not run.
  at += 2;
  while (at + 4 <= length && p[at] == 0xFF) {
    uint8_t marker = p[at + 1];
    // Only the baseline frame marker is read; a progressive one (0xC2) is stepped over like other
    // segments.
    if (marker == 0xC0) {
      if (at + 9 > length) return;
      uint32_t height = uint32_t(p[at + 5]) << 8 | p[at + 6];
      uint32_t width = uint32_t(p[at + 7]) << 8 | p[at + 8];
      if (SideOk(width) && SideOk(height)) {
        info->width = int32_t(width);
        info->height = int32_t(height);
      }
      return;
    }
    // The stored length includes its own two bytes but not the marker: 00 10 advances by 18. Even
    // a length of 0 advances by 2, so the walk ends.
    at += 2 + (size_t(p[at + 2]) << 8 | p[at + 3]);
  }
}

int ProbeH265(const uint8_t* payload, size_t length, StreamInfo* info, int /*flags*/) {
  *info = StreamInfo{};
  HevcParameterSetParser parser;
  parser.ProcessStream(payload, length);
  int32_t w = 0, h = 0;
  // The return value is 0 in either case, so a caller learns of failure only from a size of 0 x 0.
  if (parser.GetPictureSize(&w, &h) == 0 && SideOk(w) && SideOk(h)) {
    info->width = w;
    info->height = h;
  }
  return 0;
}

}  // namespace vorn::decode
