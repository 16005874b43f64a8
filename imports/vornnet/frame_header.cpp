#include "imports/vornnet/frame_header.h"

#include <algorithm>
#include <cstring>

namespace vornnet {

namespace {

// Where each field stands (docs/protocol.md, "Frames").
namespace offs {
constexpr size_t kContent = 0, kVersion = 1, kChannel = 2, kStatus = 4, kEventMask = 16,
                 kMotionBits = 24, kEncoding = 33, kVerify = 36, kCheckCode = 40, kSeconds = 44,
                 kMicros = 48, kWord52 = 52, kWord56 = 56, kDataLength = 60, kPictureFlags = 64,
                 kTimestamp = 72, kDaylightB = 84, kZoneB = 88, kResolution = 90, kGopId = 91,
                 kStandard = 92, kAttribute = 96, kPanelWord = 104, kNoDraw = 108, kKeyFrame = 112;
}  // namespace offs

// The bytes the named fields cover, as (offset, width); the encoding byte's
// high bit is kept apart.
constexpr struct {
  size_t offset, width;
} kNamedFields[] = {
    {offs::kContent, 1},    {offs::kVersion, 1},     {offs::kChannel, 1},    {offs::kStatus, 4},
    {offs::kEventMask, 8},  {offs::kMotionBits, 8},  {offs::kEncoding, 1},   {offs::kVerify, 4},
    {offs::kCheckCode, 4},  {offs::kSeconds, 4},     {offs::kMicros, 4},     {offs::kWord52, 4},
    {offs::kWord56, 4},     {offs::kDataLength, 4},  {offs::kPictureFlags, 1}, {offs::kTimestamp, 8},
    {offs::kDaylightB, 4},  {offs::kZoneB, 2},       {offs::kResolution, 1}, {offs::kGopId, 1},
    {offs::kStandard, 4},   {offs::kAttribute, 4},   {offs::kPanelWord, 4},  {offs::kNoDraw, 4},
    {offs::kKeyFrame, 4},
};
constexpr uint8_t kEncodingMask = 0x7F;

}  // namespace

bool ParseFrameHeader(const uint8_t* b, size_t size, FrameHeader& h) {
  if (b == nullptr || size < kFrameHeaderSize) return false;
  using namespace offs;
  std::memcpy(h.unnamedBytes.data(), b, kFrameHeaderSize);
  for (const auto& f : kNamedFields) std::memset(h.unnamedBytes.data() + f.offset, 0, f.width);
  h.encodingHighBit = (b[kEncoding] & ~kEncodingMask) ? 1 : 0;
  h.content = b[kContent];
  h.version = b[kVersion];
  h.channel = b[kChannel];
  h.status = GetU32(b + kStatus);
  h.eventMask = GetU64(b + kEventMask);
  h.motionBits = GetU64(b + kMotionBits);
  h.encoding = b[kEncoding] & kEncodingMask;
  h.verify = GetU32(b + kVerify);
  h.checkCode = GetU32(b + kCheckCode);
  h.seconds = GetU32(b + kSeconds);
  h.micros = GetU32(b + kMicros);
  h.word52 = GetU32(b + kWord52);
  h.word56 = GetU32(b + kWord56);
  h.dataLength = GetU32(b + kDataLength);
  h.pictureFlags = b[kPictureFlags];
  h.timestamp = GetU64(b + kTimestamp);
  h.daylightB = GetU32(b + kDaylightB);
  h.zoneB = int16_t(GetU16(b + kZoneB));
  h.resolution = b[kResolution];
  h.gopId = b[kGopId];
  h.standard = GetU32(b + kStandard);
  h.attribute = GetU32(b + kAttribute);
  h.panelWord = GetU32(b + kPanelWord);
  h.noDraw = GetU32(b + kNoDraw);
  h.keyFrame = GetU32(b + kKeyFrame);
  return true;
}

void BuildFrameHeader(const FrameHeader& h, uint8_t* b) {
  using namespace offs;
  std::memcpy(b, h.unnamedBytes.data(), kFrameHeaderSize);
  b[kContent] = h.content;
  b[kVersion] = h.version;
  b[kChannel] = h.channel;
  PutU32(b + kStatus, h.status);
  PutU64(b + kEventMask, h.eventMask);
  PutU64(b + kMotionBits, h.motionBits);
  b[kEncoding] = h.EncodingByte();
  PutU32(b + kVerify, h.verify);
  PutU32(b + kCheckCode, h.checkCode);
  PutU32(b + kSeconds, h.seconds);
  PutU32(b + kMicros, h.micros);
  PutU32(b + kWord52, h.word52);
  PutU32(b + kWord56, h.word56);
  PutU32(b + kDataLength, h.dataLength);
  b[kPictureFlags] = h.pictureFlags;
  PutU64(b + kTimestamp, h.timestamp);
  PutU32(b + kDaylightB, h.daylightB);
  PutU16(b + kZoneB, uint16_t(h.zoneB));
  b[kResolution] = h.resolution;
  b[kGopId] = h.gopId;
  PutU32(b + kStandard, h.standard);
  PutU32(b + kAttribute, h.attribute);
  PutU32(b + kPanelWord, h.panelWord);
  PutU32(b + kNoDraw, h.noDraw);
  PutU32(b + kKeyFrame, h.keyFrame);
}

void SubCellBytes(const FrameHeader& h, uint8_t (&out)[kSubCellBytes]) {
  uint8_t bytes[kFrameHeaderSize];
  BuildFrameHeader(h, bytes);
  std::memcpy(out, bytes + offs::kMotionBits + 1, kSubCellBytes);
}

size_t FramePrefixSize(const FrameHeader& h) {
  if (h.content != kFrameVideo) return 0;
  return (h.encoding >= kEncJpeg && h.encoding <= kEncH265) ? kVideoPrefixSize : 0;
}

size_t FrameTrailerSize(const FrameHeader& h, const uint8_t* data, size_t size) {
  if (h.version < 3) return 0;
  if (h.version < 5) return kFixedTitleSize;
  return size == 0 ? 1 : size_t(data[size - 1]) + 1;
}

FrameCheck CheckFrame(const FrameHeader& h, const uint8_t* data, size_t size) {
  if (h.dataLength > kMaxFrameData) return FrameCheck::TooLarge;
  if (h.dataLength != size) return FrameCheck::LengthMismatch;
  const size_t prefix = FramePrefixSize(h);
  if (size < prefix) return FrameCheck::PrefixDoesNotFit;
  if (h.version >= 3) {
    // A sized title needs its length byte; an empty data block has none.
    if (h.version >= 5 && size == 0) return FrameCheck::TrailerDoesNotFit;
    if (prefix + FrameTrailerSize(h, data, size) > size) return FrameCheck::TrailerDoesNotFit;
  }
  if (FrameGpsSize(h) != 0) {
    const size_t title = h.version >= 3 ? FrameTrailerSize(h, data, size) : 0;
    if (prefix + kGpsBlockSize + title > size) return FrameCheck::TrailerDoesNotFit;
  }
  return FrameCheck::Ok;
}

size_t FrameGpsSize(const FrameHeader& h) {
  return h.content == kFrameVideo && (h.pictureFlags & kPictureFlagGps) ? kGpsBlockSize : 0;
}

namespace {
// GPS block offsets; its 32-bit words are big-endian.
namespace gps {
constexpr size_t kState = 0, kVolts = 8, kTemperature = 9, kUnitId = 12, kDriverId = 76, kTextSize = 64,
                 kSpeeds = 140, kLatitude = 144, kLongitude = 148, kSpeedMilli = 152;
}  // namespace gps

std::string BoundedText(const uint8_t* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
}  // namespace

bool ReadGpsBlock(const FrameHeader& h, const uint8_t* data, size_t size, GpsBlock& out) {
  if (FrameGpsSize(h) == 0 || data == nullptr) return false;
  const size_t title = FrameTrailerSize(h, data, size);
  if (kGpsBlockSize + title > size) return false;
  const uint8_t* b = data + size - title - kGpsBlockSize;
  out.state = char(b[gps::kState]);
  out.voltsTenths = b[gps::kVolts];
  out.temperature = b[gps::kTemperature];
  out.unitId = BoundedText(b + gps::kUnitId, gps::kTextSize);
  out.driverId = BoundedText(b + gps::kDriverId, gps::kTextSize);
  for (size_t i = 0; i < 3; ++i) out.speeds[i] = b[gps::kSpeeds + i];
  out.latitude = plat::ReadBE32(b + gps::kLatitude);
  out.longitude = plat::ReadBE32(b + gps::kLongitude);
  out.speedMilli = plat::ReadBE32(b + gps::kSpeedMilli);
  return true;
}

void WriteGpsBlock(const GpsBlock& g, uint8_t* b) {
  std::memset(b, 0, kGpsBlockSize);
  b[gps::kState] = uint8_t(g.state);
  b[gps::kVolts] = g.voltsTenths;
  b[gps::kTemperature] = g.temperature;
  std::memcpy(b + gps::kUnitId, g.unitId.data(), std::min(g.unitId.size(), gps::kTextSize - 1));
  std::memcpy(b + gps::kDriverId, g.driverId.data(), std::min(g.driverId.size(), gps::kTextSize - 1));
  for (size_t i = 0; i < 3; ++i) b[gps::kSpeeds + i] = g.speeds[i];
  plat::WriteBE32(b + gps::kLatitude, g.latitude);
  plat::WriteBE32(b + gps::kLongitude, g.longitude);
  plat::WriteBE32(b + gps::kSpeedMilli, g.speedMilli);
}

uint8_t ResolutionCode(int width, int height, uint32_t& standard) {
  // (code, 625-line size, 525-line size); the progressive code wins where two
  // codes share a size.
  static const struct { uint8_t code; int w0, h0, w1, h1; } table[] = {
      {11, 1920, 1080, 1920, 1080}, {10, 1280, 960, 1280, 960}, {9, 1280, 720, 1280, 720},
      {3, 720, 576, 720, 486},      {7, 720, 288, 720, 240},    {6, 352, 288, 352, 240},
      {2, 360, 288, 360, 243},      {5, 176, 144, 176, 120},    {1, 180, 144, 180, 121},
      {0, 90, 72, 90, 60},
  };
  for (const auto& e : table)
    if (e.w0 == width && e.h0 == height) {
      standard = 0;
      return e.code;
    }
  for (const auto& e : table)
    if (e.w1 == width && e.h1 == height) {
      standard = 1;
      return e.code;
    }
  standard = 0;
  return 0;
}

}  // namespace vornnet
