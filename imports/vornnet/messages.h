#pragma once
// The records the network library hands to its callers. Records that never
// leave the process are native structs with real pointers; payload bytes that
// come off the wire keep their byte layout (docs/protocol.md, "Payloads").
//
// Ownership: every block reachable from a vornnet_msg_t was allocated with
// VornAlloc. CNetCtrlBase::FreeMessage frees the message and everything still
// attached to it. A caller that keeps a frame or a payload detaches it first
// (DetachFrame, DetachPayload) and later frees it with FreeFrameHandOff or
// FreePayload (or VornFree for a plain block).
#include <cstddef>
#include <cstdint>

#include "imports/vornnet/frame_header.h"

class CNetCtrlBase;

// Message types (vornnet_msg_t::type).
enum : uint32_t {
  VORNNET_MSG_ERROR = 0x1401,
  VORNNET_MSG_REPLY = 0x1402,
  VORNNET_MSG_FRAME = 0x1403,
};

// Reply kinds (vornnet_msg_t::param of a reply).
enum VornAckCode : uint32_t {
  ACK_CONNECT = 1,         // payload: 248-byte login end (msg_login_end)
  ACK_DISCONNECT = 2,      // payloadWord: 0
  ACK_LOGOUT = 3,          // payloadWord: 0
  ACK_CONTENT_INFO = 4,    // payload: vornnet_content_info_t
  ACK_DEVICE_INFO = 5,     // payload: 260 bytes
  ACK_PLAYVIDEO = 6,       // payload: 152 bytes (stream number at 132), or null
  ACK_STOPVIDEO = 7,       // payload: 132 bytes, or null
  ACK_SERVER_TIME = 8,     // payload: 16 bytes
  ACK_USER_STATUS = 9,     // payload: 4 bytes
  ACK_STREAM_LIST = 10,    // payload: vornnet_stream_list_t
  ACK_PLAY_AUDIO = 11,     // payload: 44 bytes
  ACK_RESOLUTION_MAP = 12, // payload: vornnet_resolution_map_t
  ACK_DEVICE_NAME = 0x101,     // payload: 4104 bytes
  ACK_BOOKMARK = 0x104,        // payload: vornnet_bookmark_list_t (12-byte wire header)
  ACK_FISHEYE_INFO = 0x107,    // payload: 64 bytes; the receiver frees it
  ACK_NVS_CHANNELS = 0x404,    // payload: 53250 bytes
  ACK_SITE_LIST = 0x1001,      // payload: 12290 bytes
  ACK_SITE_INFO = 0x1002,      // payload: vornnet_site_info_t
  ACK_OPENSITE = 0x1003,       // payloadWord: 0
  ACK_CHANNEL_TITLES = 0x8006, // payload: vornnet_channel_titles_t; the receiver frees it
  ACK_PTZ = 0x120,             // payload: vornnet_ptz_reply_t (kPtzReplySize bytes)
};

// Replies of the remote-control object (param of a reply).
enum : uint32_t {
  REMOTE_STATUS_STARTED = 1,
  REMOTE_STATUS_ENDED = 2,
  REMOTE_STATUS_STARTED_SITE = 4099,
};

// Replies of the configuration object (param of a reply).
enum : uint32_t {
  CONFIG_LOGGED_IN = 1,
  CONFIG_LOGGED_OUT = 2,
  CONFIG_APPLIED = 0xE103,
  CONFIG_FILES = 0xE10F,  // payload: configfileinfo
};

// Content kinds of Play/Stop and of frame messages.
enum content_t : int32_t {
  CONTENT_VIDEO = 0,
  CONTENT_AUDIO = 1,
  CONTENT_MIC = 4,
};

// Error codes the library itself reports (besides those the device sends).
enum : uint32_t {
  MON_ERR_CONNECT_FAIL = 0xF0000000,  // connect refused, unreachable, timed out; login timed out
  MON_ERR_DISCONNECTED = 0xF0000001,  // peer closed, keep-alive lost
  MON_ERR_SOCKET_ERROR = 0xF0000002,  // malformed data, socket failure
  MON_ERR_REDIRECT = 0x11004,         // the device sends the connection elsewhere
  MON_ERR_WRONG_PASSWORD = 0x2,
  MON_ERR_LOGIN_REFUSED = 0x3,
};

// An error message whose record pointer is null and whose payloadWord is this
// value tells that the connection was lost and can be resumed at once.
constexpr uint32_t kErrorResumable = 7;
// An error message with a record whose payloadWord is this value tells that
// the source answered but offers nothing that can be shown: trying again
// cannot help.
constexpr uint32_t kErrorFinal = 8;

// The 140-byte error record, as a native struct. The texts are NUL-padded
// and always terminated inside their field.
struct vornnet_error_t {
  uint16_t kind = 0;     // 0 connection, 6 channel
  uint32_t code = 0;     // EnumErrorCodeMonitor value
  uint8_t channel = 0;   // byte 8 of kind 6: non-zero hides the panel text
  // Code 0x11004 only:
  char address[24] = {};
  uint16_t port = 0;
  char user[24] = {};
  char password[24] = {};
  void* payload = nullptr;  // kind 6 with code 0xF0006: a 132-byte block
};
constexpr size_t kErrorRecordSize = 140;
// Writes / reads the 140-byte little-endian form (offsets 0, 4, 8, 32, 34, 58).
// Parse fails when a text has no terminator within its field.
void BuildErrorRecord(const vornnet_error_t& e, uint8_t* out140);
bool ParseErrorRecord(const uint8_t* in, size_t size, vornnet_error_t& out);

// The frame record of a frame message. The library parses the received
// header once, into `header`; every stage after it reads and writes the named
// fields, and bytes that leave the process again (the host's copy, the
// recordings) are made from it with BuildFrameHeader.
struct FrameHandOff {
  uint64_t arrivalMs = 0;   // local steady time when the frame was complete
  uint64_t secondTime = 0;  // the device time in milliseconds
  vornnet::FrameHeader header = vornnet::ZeroFrameHeader();
  uint8_t* data = nullptr;  // header.dataLength bytes, from VornAlloc
};

// The library's message record.
struct vornnet_msg_t {
  uint32_t type = 0;                 // VORNNET_MSG_*
  uint32_t param = 0;                // reply kind, or content kind of a frame; 0 for errors
  vornnet_error_t* error = nullptr;  // errors: the error record, or null (see kErrorResumable)
  void* payload = nullptr;           // the kind's payload, or the FrameHandOff of a frame
  uint32_t payloadWord = 0;          // the number a kind carries instead of a payload
  CNetCtrlBase* sender = nullptr;    // the library object that produced the message
  uint32_t userValue = 0;            // the sender's SetUserDefinedValue
};

// Payload headers of the table replies. `wireHeader` keeps the wire header
// bytes as the device sent them, to be handed on whole (the count stands at
// the offset named beside each table); `count` is checked against the bytes
// received, so it is always true.
constexpr size_t kStreamEntrySize = 132;
constexpr size_t kStreamListEntrySize = 20;
constexpr size_t kResolutionEntrySize = 24;
constexpr size_t kBookmarkEntrySize = 132;
constexpr size_t kTitleEntrySize = 64;

struct vornnet_content_info_t {  // kind 4
  static constexpr size_t kCountAt = 0;  // u16
  uint8_t wireHeader[140] = {};
  uint16_t count = 0;
  uint8_t* entries = nullptr;    // count x 132 bytes
};
struct vornnet_stream_list_t {   // kind 10
  static constexpr size_t kCountAt = 1, kPlayingAt = 3;  // u8 each: the stream now playing
  uint8_t wireHeader[16] = {};
  uint8_t count = 0;
  uint8_t* entries = nullptr;    // count x 20 bytes
};
struct vornnet_resolution_map_t {  // kind 12
  static constexpr size_t kCountAt = 0;  // u8
  uint8_t wireHeader[8] = {};
  uint8_t count = 0;
  uint8_t* entries = nullptr;      // count x 24 bytes, u16 code at 20
};
struct vornnet_bookmark_list_t {  // kind 0x104
  static constexpr size_t kCountAt = 4;  // u8
  uint8_t wireHeader[12] = {};
  uint8_t count = 0;
  uint8_t* entries = nullptr;     // count x 132 bytes (bookmarkInfo)
};
struct vornnet_site_info_t {  // kind 0x1002
  static constexpr size_t kCountAt = 464;  // u32
  uint8_t wireHeader[604] = {};
  uint32_t count = 0;
  uint8_t* entries = nullptr; // count x 132 bytes
};
struct vornnet_channel_titles_t {  // kind 0x8006
  uint32_t count = 0;
  uint8_t* entries = nullptr;      // count x 64 bytes, NUL-padded titles
};

// Fixed payload sizes of the plain-block kinds.
constexpr size_t kLoginEndSize = 248;
constexpr size_t kDeviceInfoSize = 260;
constexpr size_t kPlayAckSize = 152;
constexpr size_t kStopAckSize = 132;
constexpr size_t kServerTimeSize = 16;
constexpr size_t kUserStatusSize = 4;
constexpr size_t kAudioAckSize = 44;
constexpr size_t kDeviceNameSize = 4104;
constexpr size_t kFisheyeInfoSize = 64;
constexpr size_t kNvsChannelsSize = 53250;
constexpr size_t kSiteListSize = 12290;

// The counted blocks (docs/protocol.md): a count, then fixed slots.
constexpr size_t kDeviceNameCountAt = 4, kDeviceNamesAt = 8, kDeviceNameLength = 64;
constexpr uint32_t kMaxDeviceNames = 64;
constexpr size_t kNvsChannelsAt = 2, kNvsChannelEntrySize = 52;
constexpr uint32_t kMaxNvsChannels = 1024;
constexpr size_t kSitesAt = 2, kSiteSerialLength = 24;
constexpr uint32_t kMaxSites = 512;
// An NVS channel entry: u32 number, u8 status, u8 RTSP flag, 2 x 0,
// name text[24] at 8, serial text[20] at 32.
constexpr size_t kNvsNumberAt = 0, kNvsStatusAt = 4, kNvsRtspAt = 5, kNvsNameAt = 8, kNvsNameLength = 24,
                 kNvsSerialAt = 32, kNvsSerialLength = 20;
// Server time: u32 seconds, u32 microseconds, i32 zone minutes, u32 daylight.
// Device information (kind 5): device name text[64] at 0, model text[32] at
// 64, firmware text[32] at 96, the rest 0.
constexpr size_t kDeviceInfoNameAt = 0, kDeviceInfoModelAt = 64, kDeviceInfoFirmwareAt = 96;

// PTZ requests and their answers (docs/protocol.md, "PTZ"). One request
// shape carries every operation; the device answers each with one reply of
// kind ACK_PTZ, and sends readings as the same reply unasked.
enum PtzOperation : uint16_t {
  PTZ_OPEN = 1,            // start PTZ on the channel
  PTZ_PRESET_COUNT = 2,    // -> value
  PTZ_PRESET_INFO = 3,     // a number -> value 1 and name when it exists
  PTZ_GOTO_PRESET = 4,     // a number
  PTZ_SET_PRESET = 5,      // a number
  PTZ_CLEAR_PRESET = 6,    // a number
  PTZ_ADD_PRESET = 7,      // name -> value the number given
  PTZ_AUX_COUNT = 8,       // -> value
  PTZ_AUX_INFO = 9,        // a number -> value 1, name, extra the state
  PTZ_AUX_SWITCH = 10,     // a number, b 1 on / 0 off
  PTZ_GROUP_COUNT = 11,    // -> value
  PTZ_GROUP_INFO = 12,     // a index -> value 1, name, extra the id
  PTZ_GROUP_SELECT = 13,   // a id
  PTZ_GROUP_CURRENT = 14,  // -> value the id
  PTZ_CAMERA_KEY = 15,     // a key
  PTZ_COMMAND = 16,        // a command, b, c, d
  PTZ_MOVE = 17,           // a action, b x, c y (drag positions)
  PTZ_RELATIVE_MOVE = 18,  // a, b pan, c tilt
  PTZ_ZOOM = 19,           // a action, b speed
  PTZ_ZOOM_STEP = 20,      // a, b zoom
  PTZ_FOCUS = 21,          // a action, b speed
  PTZ_STOP = 22,
  PTZ_AREA_ZOOM = 23,      // a left, b top, c right, d bottom
  PTZ_ABSOLUTE = 24,       // x pan, y tilt, z zoom
  PTZ_SENSOR_STATUS = 25,  // -> x, y, z the readings
  PTZ_MODEL_TEXT = 26,     // -> name
  PTZ_CAMERA_NAME = 27,    // -> name
  PTZ_CAPABILITY = 28,     // -> value a, extra b
  PTZ_READINGS = 29,       // device -> client, unasked: x, y, z
  PTZ_CLOSE = 30,
};
// Status of an answer: 0 done; otherwise the device's refusal.
enum : uint32_t {
  PTZ_STATUS_OK = 0,
  PTZ_STATUS_UNAUTHORIZED = 2,
  PTZ_STATUS_NO_DEVICE = 0x50001,
  PTZ_STATUS_NO_PERMISSION = 0x50002,
  PTZ_STATUS_BUSY = 0x50003,  // value: seconds until free
};
constexpr size_t kPtzNameSize = 64;
// Request: u16 operation, u16 channel, 4 x i32, 3 x f64, name text[64].
constexpr size_t kPtzRequestSize = 4 + 16 + 24 + kPtzNameSize;
// Reply: u16 operation, u16 channel, u32 status, i32 value, i32 extra,
// 3 x f64, name text[64].
constexpr size_t kPtzReplySize = 4 + 12 + 24 + kPtzNameSize;
struct vornnet_ptz_request {
  uint16_t operation = 0, channel = 0;
  int32_t a = 0, b = 0, c = 0, d = 0;
  double x = 0, y = 0, z = 0;
  char name[kPtzNameSize] = {};
};
struct vornnet_ptz_reply_t {  // the decoded reply; name always terminated
  uint16_t operation = 0, channel = 0;
  uint32_t status = 0;
  int32_t value = 0, extra = 0;
  double x = 0, y = 0, z = 0;
  char name[kPtzNameSize] = {};
};

// The login-end payload (kind 1) and GetLoginEndMsg's copy of it.
struct msg_login_end {
  uint8_t bytes[kLoginEndSize] = {};
};

// The 40-byte play request: ten words, byte layout as the caller fills it.
struct video_req_param {
  uint32_t words[10] = {};
};

// Configuration files, both directions. At most two files.
struct configfileinfo {
  uint32_t count = 0;
  uint32_t size1 = 0, size2 = 0;
  uint8_t* file1 = nullptr;
  uint8_t* file2 = nullptr;
};

// The bookmark entry AddBookmark takes: 132 bytes as the device keeps them.
struct bookmarkInfo {
  uint8_t bytes[kBookmarkEntrySize] = {};
};

// The one allocator pair for every block the library hands out. Both are
// safe on any thread; VornFree(nullptr) does nothing.
void* VornAlloc(size_t size);
void VornFree(void* block);
// Blocks allocated with VornAlloc and not yet freed (tests read it).
long VornOutstandingBlocks();

// Moves the frame record (a frame message's payload) or a reply's payload out
// of the message, so FreeMessage no longer frees it. Null when none.
FrameHandOff* DetachFrame(vornnet_msg_t* msg);
void* DetachPayload(vornnet_msg_t* msg);
// Frees a detached frame record and its data.
void FreeFrameHandOff(FrameHandOff* frame);
// Frees a detached payload of reply kind `kind` with its entry block.
void FreePayload(uint32_t kind, void* payload);
