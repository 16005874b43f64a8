#pragma once
// The 128-byte header that leads every video and audio frame a device sends.
// It is wire data: it is read and written field by field, little-endian, and
// never by laying a struct over received bytes. docs/protocol.md draws the
// layout with every offset.
#include <cstddef>
#include <cstdint>

namespace vornnet {

constexpr size_t kFrameHeaderSize = 128;
// Video frames of the coded types (JPEG, MPEG-4, H.264, H.265) carry this many
// bytes ahead of the coded payload; the wavelet types carry none.
constexpr size_t kVideoPrefixSize = 20;
// Header versions 3 and 4 end the data with a camera title of this size.
constexpr size_t kFixedTitleSize = 24;
// The most data one frame may carry; a header announcing more is malformed.
constexpr uint32_t kMaxFrameData = 8u * 1024u * 1024u;

// Content type at offset 0.
enum FrameContent : uint8_t { kFrameVideo = 0, kFrameAudio = 1 };

// Encoding types at offset 33 (low 7 bits).
enum FrameEncoding : uint8_t {
  kEncWavelet = 1,
  kEncDiffWavelet = 2,
  kEncJpeg = 3,
  kEncMpeg4 = 4,
  kEncMpeg4P = 5,
  kEncH264 = 6,
  kEncH265 = 7,
};

// Channel byte meaning "no particular channel".
constexpr uint8_t kNoChannel = 0xFF;

// Header offsets, for readers that touch one field of a received header.
namespace offs {
constexpr size_t kContent = 0, kVersion = 1, kChannel = 2, kStatus = 4, kEventMask = 16,
                 kMotionBits = 24, kEncoding = 33, kVerify = 36, kCheckCode = 40, kSeconds = 44,
                 kMicros = 48, kWord52 = 52, kWord56 = 56, kDataLength = 60, kPictureFlags = 64,
                 kTimestamp = 72, kDaylightB = 84, kZoneB = 88, kResolution = 90, kGopId = 91,
                 kStandard = 92, kAttribute = 96, kPanelWord = 104, kNoDraw = 108, kKeyFrame = 112;
}

// The header as a native value. Bytes the layout leaves free are written as
// zero and ignored on reading.
struct FrameHeader {
  uint8_t content = kFrameVideo;  // 0
  uint8_t version = 2;            // 1: 3-4 add a 24-byte title, 5+ a sized title
  uint8_t channel = kNoChannel;   // 2: 1-based channel or 0xFF
  uint32_t status = 0;            // 4: 0, or a device error code carried instead of a picture
  uint64_t eventMask = 0;         // 16: bit i belongs to event-map entry i
  uint64_t motionBits = 0;        // 24: 64 motion cells, cell 0 in the most significant bit
  uint8_t encoding = 0;           // 33: low 7 bits, FrameEncoding
  uint32_t verify = 0;            // 36: written by the decoder
  uint32_t checkCode = 0;         // 40
  uint32_t seconds = 0;           // 44: device time, UTC seconds
  uint32_t micros = 0;            // 48
  uint32_t word52 = 0;            // 52: video: daylight flag A; audio: second format word (u16)
  uint32_t word56 = 0;            // 56: video: zone offset A (i16 minutes); audio: sample rate (u16)
  uint32_t dataLength = 0;        // 60: bytes of data: prefix + payload + title trailer
  uint8_t pictureFlags = 0;       // 64: bit 0 field merge, bit 2 interlaced
  uint64_t timestamp = 0;         // 72: rises steadily, orders the frames
  uint32_t daylightB = 0;         // 84
  int16_t zoneB = 0;              // 88: minutes
  uint8_t resolution = 0;         // 90: picture-size code
  uint8_t gopId = 0;              // 91
  uint32_t standard = 0;          // 92: 0 for the 625-line sizes
  uint32_t attribute = 0;         // 96
  uint32_t panelWord = 0;         // 104
  uint32_t noDraw = 0;            // 108
  uint32_t keyFrame = 0;          // 112: 1 for a key frame
};

// Reads the header from exactly kFrameHeaderSize bytes. False when `size` is
// smaller; `out` is then untouched.
bool ParseFrameHeader(const uint8_t* bytes, size_t size, FrameHeader& out);

// Writes all kFrameHeaderSize bytes of `out`.
void BuildFrameHeader(const FrameHeader& header, uint8_t* out);

// Bytes ahead of the coded payload for this header: kVideoPrefixSize for
// video frames of encoding types 3 to 7, else 0.
size_t FramePrefixSize(const FrameHeader& header);

// Why a received frame is refused.
enum class FrameCheck {
  Ok,
  TooLarge,           // the length at 60 is above kMaxFrameData
  LengthMismatch,     // the length at 60 differs from the bytes received
  PrefixDoesNotFit,   // fewer data bytes than the prefix
  TrailerDoesNotFit,  // prefix and title together exceed the data
};

// The validation rule for a received frame: the length at 60 equals
// `dataSize`, is within kMaxFrameData, and prefix plus title trailer fit in
// it. Reads at most `dataSize` bytes of `data` (the last byte for version 5+).
FrameCheck CheckFrame(const FrameHeader& header, const uint8_t* data, size_t dataSize);

// The title trailer's size of a frame that passed CheckFrame: 0 before
// version 3, 24 for versions 3 and 4, last data byte + 1 from version 5.
size_t FrameTrailerSize(const FrameHeader& header, const uint8_t* data, size_t dataSize);

// Coded payload bytes of a frame that passed CheckFrame.
inline size_t FramePayloadSize(const FrameHeader& header, const uint8_t* data, size_t dataSize) {
  return dataSize - FramePrefixSize(header) - FrameTrailerSize(header, data, dataSize);
}

// The picture-size code (offset 90) of a width and height, and the video
// standard (offset 92) it belongs to; 0 and 0 for sizes outside the table.
uint8_t ResolutionCode(int width, int height, uint32_t& standard);

// Little-endian readers and writers with the bounds left to the caller.
inline uint16_t GetU16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetU32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t GetU64(const uint8_t* p) { return uint64_t(GetU32(p)) | (uint64_t(GetU32(p + 4)) << 32); }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, uint32_t(v));
  PutU32(p + 4, uint32_t(v >> 32));
}

}  // namespace vornnet
