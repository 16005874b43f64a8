#pragma once
// The 128-byte header that leads every video and audio frame a device sends.
// It is wire data: it is read and written field by field, little-endian, and
// never by laying a struct over received bytes. docs/protocol.md draws the
// layout with every offset. ParseFrameHeader and BuildFrameHeader are the
// only code that knows the offsets: the library parses the header once, when
// it builds a frame record, and every later reader takes the named fields.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/byte_io.h"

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

// What ends a frame's data after the coded payload. It is not header bytes:
// the library measures it from the data when it builds the frame record.
struct FrameTrailer {
  // Versions 3 and 4: 24; from version 5: the last data byte + 1; else 0.
  uint32_t titleSize = 0;
  // kGpsBlockSize when the picture flags announce a GPS block, else 0. The
  // block stands between the payload and the title.
  uint32_t gpsSize = 0;
};

// Bit 1 of the picture flags (offset 64) of a video frame: a GPS block ends
// the payload.
constexpr uint8_t kPictureFlagGps = 0x02;
constexpr size_t kGpsBlockSize = 160;

// The GPS block as a native value (docs/protocol.md draws its bytes).
struct GpsBlock {
  char state = 'X';        // 'A' fix, 'V' no fix, anything else: the receiver is off
  uint8_t voltsTenths = 0;
  uint8_t temperature = 0;  // half degrees Celsius
  std::string unitId, driverId;  // up to 63 bytes each
  uint8_t speeds[3] = {};   // miles per hour
  // Degrees x 10,000,000 plus the minutes x 600 below them, as the device sends them.
  uint32_t latitude = 0, longitude = 0;
  uint32_t speedMilli = 0;  // speed x 1000
};

// The header as a native value.
struct FrameHeader {
  uint8_t content = kFrameVideo;  // FrameContent
  uint8_t version = 2;            // 3-4 add a 24-byte title, 5+ a sized title
  uint8_t channel = kNoChannel;   // 1-based channel or kNoChannel
  uint32_t status = 0;            // 0, or a device error code carried instead of a picture
  uint64_t eventMask = 0;         // bit i belongs to event-map entry i
  uint64_t motionBits = 0;        // 64 motion cells, cell 0 in the most significant bit
  uint8_t encoding = 0;           // FrameEncoding (the low 7 bits of its byte)
  // The high bit of the encoding byte, which the layout leaves unnamed; kept
  // so that a header written back shows it as received.
  uint8_t encodingHighBit = 0;
  uint32_t verify = 0;            // written by the decoder; its low byte is the tamper mark
  uint32_t checkCode = 0;
  uint32_t seconds = 0;           // device time, UTC seconds
  uint32_t micros = 0;
  uint32_t word52 = 0;            // video: daylight flag A; audio: second format word (u16)
  uint32_t word56 = 0;            // video: zone offset A (i16 minutes); audio: sample rate (u16)
  uint32_t dataLength = 0;        // bytes of data: prefix + payload + trailer
  uint8_t pictureFlags = 0;       // bit 0 field merge, bit 2 interlaced
  uint64_t timestamp = 0;         // rises steadily, orders the frames
  uint32_t daylightB = 0;
  int16_t zoneB = 0;              // minutes
  uint8_t resolution = 0;         // picture-size code
  uint8_t gopId = 0;
  uint32_t standard = 0;          // 0 for the 625-line sizes
  uint32_t attribute = 0;         // picture attribute; the panel reads PTZ availability from it
  uint32_t panelWord = 0;         // kept by the panel for the drawing
  uint32_t noDraw = 0;            // non-zero: not drawn
  uint32_t keyFrame = 0;          // 1 for a key frame (any non-zero starts a group)
  FrameTrailer trailer{};
  // Bytes the layout leaves free, as received (named fields zero here).
  // BuildFrameHeader writes them back, so a header handed on or recorded
  // carries what the device sent in them.
  std::array<uint8_t, kFrameHeaderSize> unnamedBytes{};

  // The whole encoding byte as received.
  uint8_t EncodingByte() const { return uint8_t((encoding & 0x7F) | (encodingHighBit ? 0x80 : 0)); }
  // Video: daylight flag A and zone offset A. Audio: the format and rate words.
  bool DaylightA() const { return word52 != 0; }
  int16_t ZoneA() const { return int16_t(uint16_t(word56)); }
  uint16_t AudioFormatWord() const { return uint16_t(word52); }
  uint16_t AudioSampleRate() const { return uint16_t(word56); }
  bool IsKeyFrame() const { return keyFrame != 0; }
  // Device time in milliseconds.
  uint64_t TimeMs() const { return uint64_t(seconds) * 1000 + micros / 1000; }
  // The interlaced picture sizes.
  bool IsInterlacedSize() const { return resolution == 4 || resolution == 8; }
};

// A header whose bytes are all zero, as a cleared frame record holds.
inline FrameHeader ZeroFrameHeader() {
  FrameHeader h;
  h.version = 0;
  h.channel = 0;
  return h;
}

// The 16 header bytes from the second byte of the motion bits on, which the
// drawing's sub-cell grid is drawn from.
constexpr size_t kSubCellBytes = 16;
void SubCellBytes(const FrameHeader& header, uint8_t (&out)[kSubCellBytes]);

// Reads the header from exactly kFrameHeaderSize bytes. False when `size` is
// smaller; `out` is then untouched. The trailer is left as it was: it needs
// the data (SetFrameTrailer).
bool ParseFrameHeader(const uint8_t* bytes, size_t size, FrameHeader& out);

// Writes all kFrameHeaderSize bytes of `out`: the named fields over the
// unnamed bytes the header was parsed with (zeros for a header made here).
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

// The GPS block's size: kGpsBlockSize for a video frame whose picture flags
// announce one, else 0.
size_t FrameGpsSize(const FrameHeader& header);

// Fills the trailer of a header that passed CheckFrame with `data`.
inline void SetFrameTrailer(FrameHeader& header, const uint8_t* data, size_t dataSize) {
  header.trailer.titleSize = uint32_t(FrameTrailerSize(header, data, dataSize));
  header.trailer.gpsSize = uint32_t(FrameGpsSize(header));
}

// Coded payload bytes of a frame that passed CheckFrame.
inline size_t FramePayloadSize(const FrameHeader& header, const uint8_t* data, size_t dataSize) {
  return dataSize - FramePrefixSize(header) - FrameGpsSize(header) - FrameTrailerSize(header, data, dataSize);
}

// The GPS block of a frame that passed CheckFrame; false when it has none.
bool ReadGpsBlock(const FrameHeader& header, const uint8_t* data, size_t dataSize, GpsBlock& out);
// Writes kGpsBlockSize bytes (texts cut to 63 bytes).
void WriteGpsBlock(const GpsBlock& block, uint8_t* out);

// The picture-size code (offset 90) of a width and height, and the video
// standard (offset 92) it belongs to; 0 and 0 for sizes outside the table.
uint8_t ResolutionCode(int width, int height, uint32_t& standard);

// The little-endian family of platform/base under the protocol's names; the
// bounds are left to the caller.
inline uint16_t GetU16(const uint8_t* p) { return plat::ReadLE16(p); }
inline uint32_t GetU32(const uint8_t* p) { return plat::ReadLE32(p); }
inline uint64_t GetU64(const uint8_t* p) { return plat::ReadLE64(p); }
inline void PutU16(uint8_t* p, uint16_t v) { plat::WriteLE16(p, v); }
inline void PutU32(uint8_t* p, uint32_t v) { plat::WriteLE32(p, v); }
inline void PutU64(uint8_t* p, uint64_t v) { plat::WriteLE64(p, v); }

}  // namespace vornnet
