#pragma once
// The device protocol's framing and payload parsers, shared by the library
// and the device simulator. docs/protocol.md is the reference; every length
// read from the wire is checked against the bytes at hand and a bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imports/vornnet/messages.h"

namespace vornnet::wire {

constexpr uint32_t kMagic = 0x31504E56;  // "VNP1"
constexpr uint16_t kProtocolVersion = 1;
constexpr size_t kEnvelopeSize = 12;
constexpr size_t kNonceSize = 32;
constexpr size_t kSaltSize = 16;
constexpr size_t kDigestSize = 32;
constexpr size_t kNameField = 32;
constexpr uint32_t kKeyIterations = 4096;

enum MsgType : uint16_t {
  kHello = 0x0001,        // C->D
  kChallenge = 0x0002,    // D->C
  kLogin = 0x0003,        // C->D
  kLoginResult = 0x0004,  // D->C
  kRequest = 0x0010,      // C->D
  kReply = 0x0020,        // D->C
  kError = 0x0021,        // D->C
  kFrame = 0x0030,        // D->C
  kKeepAlive = 0x0040,    // both
};

// Object kinds announced in Hello.
enum ObjectKind : uint16_t { kObjectLive = 1, kObjectRemote = 2, kObjectConfig = 3 };

// Request codes (first u16 of a Request body).
enum RequestCode : uint16_t {
  kReqPlay = 0x0100,            // u8 content, u8 channel, u16 0, i32 flag, 40-byte video request
  kReqStop = 0x0101,            // u8 content, u8 channel
  kReqStreamInfo = 0x0102,      // i32 channel
  kReqPlayStream = 0x0103,      // u8 channel, 3 x 0, i32 stream
  kReqServerTime = 0x0105,      // -
  kReqDeviceName = 0x0106,      // i32 type
  kReqBookmarks = 0x0107,       // -
  kReqAddBookmark = 0x0108,     // 132-byte bookmarkInfo
  kReqFisheye = 0x0109,         // i32 channel
  kReqCamera = 0x010A,          // u16 command, u16 channel, 6 x i32
  kReqMouse = 0x010B,           // i32 code, i32 x, i32 y
  kReqTalkAudio = 0x010C,       // i32 a, i32 b, u32 n, n bytes
  kReqGetConfig = 0x010D,       // -
  kReqSetConfig = 0x010E,       // u32 count, u32 size1, u32 size2, bytes
  kReqClientAck = 0x010F,       // -
  kReqPullingMode = 0x0110,     // u8 on, u8 low bandwidth
  kReqUserStatus = 0x0111,      // -
  kReqOpenSite = 0x0112,        // 24-byte serial
  kReqSiteList = 0x0113,        // -
  kReqSiteInfo = 0x0114,        // 24-byte serial, i32 channel
  kReqNvsChannels = 0x0115,     // -
  kReqContentList = 0x0116,     // i32 which
  kReqAuxSetup = 0x0117,        // i32, i32
  kReqSetEncType = 0x0118,      // i32
  kReqServiceChannels = 0x0119, // u32 n, n channel bytes
  kReqLogout = 0x011A,          // -
  kReqPtz = 0x011B,             // the PTZ request (kPtzRequestSize bytes)
};

// Camera commands of kReqCamera.
enum CameraCommand : uint16_t { kCamPtz = 1, kCamOsd = 2, kCamVideoType = 3 };

// Bounds.
constexpr uint32_t kMaxTalkAudio = 64 * 1024;
constexpr uint32_t kMaxConfigFile = 4 * 1024 * 1024;
constexpr uint32_t kMaxStreamEntries = 256;
constexpr uint32_t kMaxSiteEntries = 1024;
constexpr uint32_t kMaxTitleEntries = 256;
constexpr uint32_t kMaxServiceChannels = 255;

// The largest body a message of `type` may have; 0 for an unknown type.
uint32_t MaxBody(uint16_t type);

struct Envelope {
  uint16_t type = 0;
  uint32_t length = 0;
};
enum class Parse { NeedMore, Ok, Malformed };
// Reads an envelope from the first `n` bytes: NeedMore below 12 bytes,
// Malformed for a wrong magic, an unknown type or a body above its bound.
Parse ParseEnvelope(const uint8_t* p, size_t n, Envelope& out);
// The whole message: envelope and body.
std::vector<uint8_t> Message(uint16_t type, const std::vector<uint8_t>& body);

// Little-endian appenders for building bodies.
void AppendU8(std::vector<uint8_t>& b, uint8_t v);
void AppendU16(std::vector<uint8_t>& b, uint16_t v);
void AppendU32(std::vector<uint8_t>& b, uint32_t v);
void AppendBytes(std::vector<uint8_t>& b, const void* p, size_t n);
// A fixed text field: NUL-padded, always terminated inside `width`.
void AppendText(std::vector<uint8_t>& b, const std::string& text, size_t width);
// Reads a fixed text field; false when it has no terminator.
bool ReadText(const uint8_t* p, size_t width, std::string& out);

// Login digests (libcrypto). The key is PBKDF2-HMAC-SHA256 of the password
// with the user's salt, which is also what a device stores; the proof is
// HMAC-SHA256 of the device's nonce under that key.
std::vector<uint8_t> DeriveKey(const std::string& password, const uint8_t* salt);
std::vector<uint8_t> LoginProof(const std::vector<uint8_t>& key, const uint8_t* nonce);
bool RandomBytes(uint8_t* out, size_t n);
// Compares without leaking where the first difference is.
bool SameDigest(const uint8_t* a, const uint8_t* b, size_t n);

// Reply payload parsing: `p`/`n` is the payload after kind and word. On
// success `out` is a VornAlloc'd payload of the kind's delivered form (null
// for kinds without one); false for a malformed payload or an unknown kind.
bool ParseReplyPayload(ObjectKind object, uint32_t kind, const uint8_t* p, size_t n, void*& out);

// Frame body: u8 content kind, 3 reserved, the 128-byte header, the data.
// On success `frame` is a VornAlloc'd record whose data passed CheckFrame.
bool ParseFrameBody(const uint8_t* p, size_t n, uint32_t& contentKind, FrameHandOff*& frame);

// Error body: the 140-byte record (optionally followed by the 132-byte block
// of kind 6 / 0xF0006), or a single u32 (the resumable notice). On success
// either `error` is a VornAlloc'd record or it is null and `word` is set.
bool ParseErrorBody(const uint8_t* p, size_t n, vornnet_error_t*& error, uint32_t& word);

// PTZ request and reply bodies (docs/protocol.md). Decoding fails on a wrong
// size or a name without its terminator.
std::vector<uint8_t> EncodePtzRequest(const vornnet_ptz_request& r);
bool DecodePtzRequest(const uint8_t* p, size_t n, vornnet_ptz_request& out);
std::vector<uint8_t> EncodePtzReply(const vornnet_ptz_reply_t& r);
bool DecodePtzReply(const uint8_t* p, size_t n, vornnet_ptz_reply_t& out);

}  // namespace vornnet::wire
