#pragma once
// The device protocol's messages as docs/protocol.md draws them, written out
// by hand byte for byte (the tokens are explained in golden_bytes.h). The
// library's tests send and expect them through the client; the simulator's
// tests send the client's half to the simulator and expect the device's half
// back. All integers are little-endian; every message opens with the magic
// 56 4E 50 31, a u16 type, u16 0 and the u32 body length.
#include <functional>
#include <vector>

#include "imports/vornnet/vornnet.h"
#include "tests/imports/vornnet/golden_bytes.h"

namespace golden {

using Pieces = std::vector<const char*>;

inline std::vector<uint8_t> Bytes(const Pieces& p) {
  std::vector<uint8_t> out;
  for (const char* piece : p) {
    const std::vector<uint8_t> b = Bytes({piece});
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}
inline Pattern Parse(const Pieces& p) {
  Pattern out;
  for (const char* piece : p) {
    const Pattern q = Parse({piece});
    std::vector<int>& to = out.open ? out.tail : out.head;
    to.insert(to.end(), q.head.begin(), q.head.end());
    if (q.open) {
      if (out.open) throw std::invalid_argument("two '...' in one golden");
      out.open = true;
      out.tail = q.tail;
    }
  }
  return out;
}
inline ::testing::AssertionResult Matches(const Pieces& p, const std::vector<uint8_t>& got) {
  return Matches(Parse(p), got);
}

// ---- login: user "admin", password kPassword, salt and nonce below

inline constexpr const char* kPassword = "Golden-Pass-1";
inline constexpr const char* kSalt = "10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F";
inline constexpr const char* kNonce =
    "A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3 B4 B5 B6 B7 B8 B9 BA BB BC BD BE BF";
// K = PBKDF2-HMAC-SHA256(kPassword, kSalt, 4096, 32) and HMAC-SHA256(K,
// kNonce), worked out with Python's hashlib and hmac.
inline constexpr const char* kKey =
    "F5 16 1A 14 70 89 A4 89 B9 94 D9 95 A4 CC F9 24 33 54 CC 97 CE 8C 40 11 C3 89 B3 9B C1 A4 BF 71";
inline constexpr const char* kProof =
    "F7 F6 69 A1 C9 0D AD 13 FA ED 76 DF 30 F6 8E E5 89 F0 1E B6 B9 26 EF 07 02 E9 95 B8 2A CD B1 AB";

// Hello: version 1, object kind, user text[32].
inline const Pieces kHelloLive = {"56 4E 50 31 01 00 00 00 24 00 00 00", "01 00 01 00 'admin' 00*27"};
inline const Pieces kHelloRemote = {"56 4E 50 31 01 00 00 00 24 00 00 00", "01 00 02 00 'admin' 00*27"};
inline const Pieces kHelloConfig = {"56 4E 50 31 01 00 00 00 24 00 00 00", "01 00 03 00 'admin' 00*27"};
// Challenge: version 1, 0, salt[16], nonce[32].
inline const Pieces kChallenge = {"56 4E 50 31 02 00 00 00 34 00 00 00", "01 00 00 00", kSalt, kNonce};
// Login: u16 security type, u8 RADIUS flag, 0, user[32], proof[32], code[32].
inline const Pieces kLoginLive = {"56 4E 50 31 03 00 00 00 64 00 00 00", "03 00 00 00 'admin' 00*27", kProof,
                                  "00*32"};
inline const Pieces kLoginRadius = {"56 4E 50 31 03 00 00 00 64 00 00 00", "03 00 01 00 'admin' 00*27", kProof,
                                    "'otp-4242' 00*24"};
inline const Pieces kLoginPlain = {"56 4E 50 31 03 00 00 00 64 00 00 00", "00 00 00 00 'admin' 00*27", kProof,
                                   "00*32"};
inline const Pieces kLoginWrongPassword = {"56 4E 50 31 04 00 00 00 04 00 00 00", "02 00 00 00"};
inline const Pieces kLoginRefused = {"56 4E 50 31 04 00 00 00 04 00 00 00", "03 00 00 00"};
inline constexpr const char* kLoginAccepted = "56 4E 50 31 04 00 00 00 FC 00 00 00 00 00 00 00";
inline constexpr const char* kReplyLoginEnd = "56 4E 50 31 20 00 00 00 00 01 00 00 01 00 00 00 00 00 00 00";

// A login end with every documented field set: device type 3, 16 channels,
// 5 users, one user only; permissions bits 0, 3, 5, 7; protocol level 7; hub
// value 0x01020304; capabilities bits 0, 5, 6; 4 service channels; model,
// name; the type-3 words at 176 and 204 and the text at 208.
inline constexpr const char* kLoginEnd =
    "03 00 00 00  10 00  05  01  A9 00 00 00  07 00 00 00  04 03 02 01  61 00 00 00  04 00 00 00"
    " 'NVR-16' 00*26  'Lobby recorder' 00*50  00*52  44 33 22 11  00*24  88 77 66 55  'fw 2.1' 00*34";

inline constexpr const char* kKeepAlive = "56 4E 50 31 40 00 00 00 00 00 00 00";

// ---- what a device with two channels of 352 x 288 H.264 at 25 frames a
// second answers (its defaults otherwise: device type 1, level 6, 4 users,
// permissions 0x38, capability 1)

inline constexpr const char* kDeviceLoginEnd =
    "01 00 00 00  02 00  04  00  38 00 00 00  06 00 00 00  00 00 00 00  01 00 00 00  02 00 00 00"
    " 'devsim' 00*26  'Simulated recorder' 00*46  00*52  00 00 00 00  00*24  00 00 00 00  'devsim' 00*34";
// Device information: name[64], model[32], firmware[32], the rest 0.
inline const Pieces kDeviceInfo = {"56 4E 50 31 20 00 00 00 0C 01 00 00 05 00 00 00 00 00 00 00",
                                   "'Simulated recorder' 00*46 'devsim' 00*26 '1.0' 00*29 00*132"};
// Content table: a video, an audio and a microphone entry per channel.
inline const Pieces kDeviceContentTable = {
    "56 4E 50 31 20 00 00 00 AC 03 00 00 04 00 00 00 00 00 00 00",
    "06 00 00*138",
    "00 06 00 01 60 01 20 01 00 19 00 00 'CH1' 00*61 00*56",
    "01 06 00 01 00*128",
    "04 06 00 01 10 00 00 00 40 1F 00 00 00*120",
    "00 06 00 02 60 01 20 01 00 19 00 00 'CH2' 00*61 00*56",
    "01 06 00 02 00*128",
    "04 06 01 01 10 00 00 00 40 1F 00 00 00*120",
};
inline const Pieces kDeviceTitles = {"56 4E 50 31 20 00 00 00 8C 00 00 00 06 80 00 00 00 00 00 00",
                                     "02 00 00 00 'Camera 1' 00*56 'Camera 2' 00*56"};
inline const Pieces kPlayAck1 = {"56 4E 50 31 20 00 00 00 A0 00 00 00 06 00 00 00 00 00 00 00", "00*132 01 00*19"};
inline const Pieces kPlayAck2 = {"56 4E 50 31 20 00 00 00 A0 00 00 00 06 00 00 00 00 00 00 00", "00*132 02 00*19"};
inline const Pieces kResolutionMap = {"56 4E 50 31 20 00 00 00 40 00 00 00 0C 00 00 00 00 00 00 00",
                                      "02 00*7", "'352x288' 00*9 60 01 20 01 06 00 00 00",
                                      "'352x288' 00*9 60 01 20 01 06 00 00 00"};
inline const Pieces kChannelError = {"56 4E 50 31 21 00 00 00 8C 00 00 00", "06 00 00 00 02 10 01 00 00*132"};
inline const Pieces kAudioAck = {"56 4E 50 31 20 00 00 00 34 00 00 00 0B 00 00 00 00 00 00 00", "00*44"};
inline const Pieces kStopAck = {"56 4E 50 31 20 00 00 00 8C 00 00 00 07 00 00 00 00 00 00 00", "00*132"};
// Stream list while stream 2 plays: two entries, frame rates in the top byte.
inline const Pieces kStreamList = {
    "56 4E 50 31 20 00 00 00 40 00 00 00 0A 00 00 00 00 00 00 00",
    "00 02 00 02 00*12",
    "01 06 00 00 00 00 00 19 06 05 00 00 00 00 00 19 00 00 00 00",
    "02 06 00 00 00 00 00 19 06 05 00 00 00 00 00 19 00 00 00 00",
};
inline const Pieces kServerTime = {"56 4E 50 31 20 00 00 00 18 00 00 00 08 00 00 00 00 00 00 00", "??*8 00*8"};
inline const Pieces kDeviceNames = {"56 4E 50 31 20 00 00 00 10 10 00 00 01 01 00 00 00 00 00 00",
                                    "07 00 00 00 02 00 00 00 'Camera 1' 00*56 'Camera 2' 00*56 00*3968"};
inline constexpr const char* kBookmarkEntry = "'Front door' 00*122";
inline const Pieces kBookmarks = {"56 4E 50 31 20 00 00 00 98 00 00 00 04 01 00 00 00 00 00 00",
                                  "00 00 00 00 01 00 00 00 00 00 00 00", kBookmarkEntry};
// Channel 2 of the golden device: lens off (mode 0, flag 0, view mode 0), the
// default values 50, 50, 10, 90 and 0.
inline const Pieces kFisheye = {"56 4E 50 31 20 00 00 00 48 00 00 00 07 01 00 00 00 00 00 00",
                                "00 00 00 00 00 00 48 42 00 00 48 42 00 00 20 41 00 00 B4 42 00*44"};
inline const Pieces kUserStatus = {"56 4E 50 31 20 00 00 00 0C 00 00 00 09 00 00 00 00 00 00 00", "01 00 00 00"};
inline const Pieces kSiteOpened = {"56 4E 50 31 20 00 00 00 08 00 00 00 03 10 00 00 00 00 00 00"};
inline const Pieces kSiteList = {"56 4E 50 31 20 00 00 00 0A 30 00 00 01 10 00 00 00 00 00 00", "00*12290"};
inline const Pieces kSiteInfo = {"56 4E 50 31 20 00 00 00 E8 02 00 00 02 10 00 00 00 00 00 00",
                                 "00*36 'SN-0042' 00*17 00*160 'devsim' 00*238 01 00 00 00 00*136",
                                 "00 06 00 01 00*128"};
inline const Pieces kNvsChannels = {"56 4E 50 31 20 00 00 00 0A D0 00 00 04 04 00 00 00 00 00 00", "00*53250"};
inline const Pieces kLoggedOut = {"56 4E 50 31 20 00 00 00 08 00 00 00 03 00 00 00 00 00 00 00"};
// Configuration and remote-control objects: kind 1 empty (logged in, started).
inline const Pieces kStarted = {"56 4E 50 31 20 00 00 00 08 00 00 00 01 00 00 00 00 00 00 00"};
inline const Pieces kConfigApplied = {"56 4E 50 31 20 00 00 00 08 00 00 00 03 E1 00 00 00 00 00 00"};
inline const Pieces kConfigFiles = {"56 4E 50 31 20 00 00 00 19 00 00 00 0F E1 00 00 00 00 00 00",
                                    "02 00 00 00 02 00 00 00 03 00 00 00 'ab' 'xyz'"};
inline const Pieces kRemoteRefused = {"56 4E 50 31 21 00 00 00 8C 00 00 00", "00 00 00 00 05 00 00 00 00*132"};

// ---- requests

// The play request's 40 bytes as SetVideoServiceParam takes them.
inline video_req_param RequestParam() {
  video_req_param p;
  const uint32_t words[10] = {1, 2, 0x100, 0x10000, 0x01020304, 0, 0, 0xFFFFFFFF, 25, 0x80000000};
  for (int i = 0; i < 10; ++i) p.words[i] = words[i];
  return p;
}
inline constexpr const char* kRequestParam =
    "01 00 00 00 02 00 00 00 00 01 00 00 00 00 01 00 04 03 02 01"
    " 00 00 00 00 00 00 00 00 FF FF FF FF 19 00 00 00 00 00 00 80";

enum Object : uint16_t { kLive = 1, kRemote = 2, kConfig = 3 };

struct RequestCase {
  const char* name;
  Object object;
  std::function<int(CNetCtrlBase&)> call;  // the library call that sends it
  Pieces request;                          // what crosses the wire
  std::vector<Pieces> answers;             // what the device above sends back, in order
};

inline CVornLiveNetCtl& Live(CNetCtrlBase& o) { return static_cast<CVornLiveNetCtl&>(o); }

// In session order: the device's answers depend on what came before
// (the stream switched to 2, the bookmark added, the files set).
inline std::vector<RequestCase> Requests() {
  static char talk[] = {'\x7F', '\xFF', '\x00', '\x80'};
  static const uint8_t serviceChannels[] = {1, 2, 4};
  return {
      {"Play video 1", kLive,
       [](CNetCtrlBase& o) {
         Live(o).SetVideoServiceParam(RequestParam());
         return Live(o).Play(CONTENT_VIDEO, 1, 1);
       },
       {"56 4E 50 31 10 00 00 00 34 00 00 00", "00 01 00 00", "00 01 00 00 01 00 00 00", kRequestParam},
       {kPlayAck1, kResolutionMap}},
      {"Play video on a channel the device lacks", kLive,
       [](CNetCtrlBase& o) { return Live(o).Play(CONTENT_VIDEO, 9, 1); },
       {"56 4E 50 31 10 00 00 00 34 00 00 00", "00 01 00 00", "00 09 00 00 01 00 00 00", kRequestParam},
       {kChannelError}},
      {"Play audio 2", kLive, [](CNetCtrlBase& o) { return Live(o).Play(CONTENT_AUDIO, 2, 0); },
       {"56 4E 50 31 10 00 00 00 34 00 00 00", "00 01 00 00", "01 02 00 00 00 00 00 00", kRequestParam},
       {kAudioAck}},
      {"Stop audio 2", kLive, [](CNetCtrlBase& o) { return Live(o).Stop(CONTENT_AUDIO, 2); },
       {"56 4E 50 31 10 00 00 00 06 00 00 00", "01 01 00 00 01 02"}, {kStopAck}},
      {"Stop video 1", kLive, [](CNetCtrlBase& o) { return Live(o).Stop(CONTENT_VIDEO, 1); },
       {"56 4E 50 31 10 00 00 00 06 00 00 00", "01 01 00 00 00 01"}, {kStopAck}},
      {"PlayStream 1, stream 2", kLive, [](CNetCtrlBase& o) { return Live(o).PlayStream(1, 2); },
       {"56 4E 50 31 10 00 00 00 0C 00 00 00", "03 01 00 00 01 00 00 00 02 00 00 00"}, {kPlayAck2}},
      {"GetStreamInfo 1", kLive, [](CNetCtrlBase& o) { return Live(o).GetStreamInfo(1); },
       {"56 4E 50 31 10 00 00 00 08 00 00 00", "02 01 00 00 01 00 00 00"}, {kStreamList}},
      {"GetCurrentServerTime", kLive, [](CNetCtrlBase& o) { return Live(o).GetCurrentServerTime(); },
       {"56 4E 50 31 10 00 00 00 04 00 00 00", "05 01 00 00"}, {kServerTime}},
      {"GetDeviceName 7", kLive, [](CNetCtrlBase& o) { return Live(o).GetDeviceName(7); },
       {"56 4E 50 31 10 00 00 00 08 00 00 00", "06 01 00 00 07 00 00 00"}, {kDeviceNames}},
      {"AddBookmark", kLive,
       [](CNetCtrlBase& o) {
         bookmarkInfo b;
         const std::vector<uint8_t> entry = Bytes({kBookmarkEntry});
         std::copy(entry.begin(), entry.end(), b.bytes);
         return Live(o).AddBookmark(&b);
       },
       {"56 4E 50 31 10 00 00 00 88 00 00 00", "08 01 00 00", kBookmarkEntry}, {}},
      {"GetBookmark", kLive, [](CNetCtrlBase& o) { return Live(o).GetBookmark(); },
       {"56 4E 50 31 10 00 00 00 04 00 00 00", "07 01 00 00"}, {kBookmarks}},
      {"GetFishEyeInfo 2", kLive, [](CNetCtrlBase& o) { return Live(o).GetFishEyeInfo(2); },
       {"56 4E 50 31 10 00 00 00 08 00 00 00", "09 01 00 00 02 00 00 00"}, {kFisheye}},
      {"SendPTZCommand", kLive, [](CNetCtrlBase& o) { return Live(o).SendPTZCommand(1, 0x21, 5, -1); },
       {"56 4E 50 31 10 00 00 00 20 00 00 00", "0A 01 00 00 01 00 01 00 21 00 00 00 05 00 00 00 FF FF FF FF 00*12"},
       {}},
      {"STWOSDCommand", kLive, [](CNetCtrlBase& o) { return Live(o).STWOSDCommand(2, 0x100); },
       {"56 4E 50 31 10 00 00 00 20 00 00 00", "0A 01 00 00 02 00 02 00 00 01 00 00 00*20"}, {}},
      {"STWChangeVideoType", kLive, [](CNetCtrlBase& o) { return Live(o).STWChangeVideoType(3, 1, 2, 3, 4, 5, 6); },
       {"56 4E 50 31 10 00 00 00 20 00 00 00",
        "0A 01 00 00 03 00 03 00 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00 06 00 00 00"},
       {}},
      {"SendAudioFrame", kLive, [](CNetCtrlBase& o) { return Live(o).SendAudioFrame(2, 4, talk); },
       {"56 4E 50 31 10 00 00 00 14 00 00 00", "0C 01 00 00 02 00 00 00 00 00 00 00 04 00 00 00 7F FF 00 80"}, {}},
      {"SendAck", kLive, [](CNetCtrlBase& o) { return Live(o).SendAck(); },
       {"56 4E 50 31 10 00 00 00 04 00 00 00", "0F 01 00 00"}, {}},
      {"PlayClientPullingMode", kLive, [](CNetCtrlBase& o) { return Live(o).PlayClientPullingMode(true, false); },
       {"56 4E 50 31 10 00 00 00 06 00 00 00", "10 01 00 00 01 00"}, {}},
      {"GetUserStatus", kLive, [](CNetCtrlBase& o) { return Live(o).GetUserStatus(); },
       {"56 4E 50 31 10 00 00 00 04 00 00 00", "11 01 00 00"}, {kUserStatus}},
      {"OpenDvrsSite", kLive, [](CNetCtrlBase& o) { return Live(o).OpenDvrsSite("SN-0042"); },
       {"56 4E 50 31 10 00 00 00 1C 00 00 00", "12 01 00 00 'SN-0042' 00*17"}, {kSiteOpened}},
      {"GetDVrSSiteList", kLive, [](CNetCtrlBase& o) { return Live(o).GetDVrSSiteList(); },
       {"56 4E 50 31 10 00 00 00 04 00 00 00", "13 01 00 00"}, {kSiteList}},
      {"GetDVrSSiteInfo", kLive, [](CNetCtrlBase& o) { return Live(o).GetDVrSSiteInfo("SN-0042", 3); },
       {"56 4E 50 31 10 00 00 00 20 00 00 00", "14 01 00 00 'SN-0042' 00*17 03 00 00 00"}, {kSiteInfo}},
      {"GetNVSChannelList", kLive, [](CNetCtrlBase& o) { return Live(o).GetNVSChannelList(); },
       {"56 4E 50 31 10 00 00 00 04 00 00 00", "15 01 00 00"}, {kNvsChannels}},
      {"GetContentList 255", kLive, [](CNetCtrlBase& o) { return Live(o).GetContentList(255); },
       {"56 4E 50 31 10 00 00 00 08 00 00 00", "16 01 00 00 FF 00 00 00"}, {kDeviceContentTable}},
      {"SetAuxSetup", kLive, [](CNetCtrlBase& o) { return Live(o).SetAuxSetup(1, -2); },
       {"56 4E 50 31 10 00 00 00 0C 00 00 00", "17 01 00 00 01 00 00 00 FE FF FF FF"}, {}},
      {"SetEncType", kLive, [](CNetCtrlBase& o) { return Live(o).SetEncType(6); },
       {"56 4E 50 31 10 00 00 00 08 00 00 00", "18 01 00 00 06 00 00 00"}, {}},
      {"PlayServiceChannel", kLive, [](CNetCtrlBase& o) { return Live(o).PlayServiceChannel(3, serviceChannels); },
       {"56 4E 50 31 10 00 00 00 0B 00 00 00", "19 01 00 00 03 00 00 00 01 02 04"}, {kPlayAck1}},
      {"Logout", kLive, [](CNetCtrlBase& o) { return Live(o).Logout(); },
       {"56 4E 50 31 10 00 00 00 04 00 00 00", "1A 01 00 00"}, {kLoggedOut}},
      {"SendMouseEvent", kRemote,
       [](CNetCtrlBase& o) { return static_cast<CVornControlNetCtrl&>(o).SendMouseEvent(0x201, 1920, 1080); },
       {"56 4E 50 31 10 00 00 00 10 00 00 00", "0B 01 00 00 01 02 00 00 80 07 00 00 38 04 00 00"}, {}},
      {"SetConfigFile", kConfig,
       [](CNetCtrlBase& o) {
         static uint8_t a[] = {'a', 'b'}, b[] = {'x', 'y', 'z'};
         configfileinfo files;
         files.count = 2;
         files.size1 = 2;
         files.size2 = 3;
         files.file1 = a;
         files.file2 = b;
         return static_cast<CVornConfigNetCtrl&>(o).SetConfigFile(&files);
       },
       {"56 4E 50 31 10 00 00 00 15 00 00 00", "0E 01 00 00 02 00 00 00 02 00 00 00 03 00 00 00 'ab' 'xyz'"},
       {kConfigApplied}},
      {"GetConfigFile", kConfig, [](CNetCtrlBase& o) { return static_cast<CVornConfigNetCtrl&>(o).GetConfigFile(); },
       {"56 4E 50 31 10 00 00 00 04 00 00 00", "0D 01 00 00"}, {kConfigFiles}},
  };
}

// ---- frames: envelope, content kind and 3 zeros, the 128-byte header, data

// Video, version 2, channel 1, H.264 key frame of 1280 x 720: events 0 and 2,
// motion cells 0 and 63, check code 0x01020304, 2026-01-01 00:00:00.25 UTC,
// daylight, zone -540 minutes in both places, interlaced, time stamp 1000,
// attribute 0x20; 20-byte prefix and 8 payload bytes, no title.
inline const Pieces kFrameV2 = {
    "56 4E 50 31 30 00 00 00 A0 00 00 00", "00 00 00 00",
    "00 02 01 00  00 00 00 00  00*8"                      // 0: content, version, channel; 4: status
    " 05 00 00 00 00 00 00 00  01 00 00 00 00 00 00 80"   // 16: event mask; 24: motion cells
    " 00 06 00 00  00 00 00 00  04 03 02 01"              // 33: encoding; 36: verify; 40: check code
    " 00 B9 55 69  90 D0 03 00  01 00 00 00  E4 FD 00 00" // 44: seconds; 48: micros; 52, 56
    " 1C 00 00 00  04 00*7  E8 03 00 00 00 00 00 00"      // 60: data length; 64: flags; 72: time stamp
    " 00*4  01 00 00 00  E4 FD  09 00  00 00 00 00"       // 84: daylight B; 88: zone B; 90, 91; 92
    " 20 00 00 00  00*4  00*4  00*4  01 00 00 00  00*12", // 96: attribute; 104; 108; 112: key frame
    "00*20 00 00 00 01 65 88 84 00"};
// Video, version 3, channel 2, MPEG-4 of the 525-line 352 x 240, not drawn,
// time stamp 1040; prefix, 4 payload bytes and the 24-byte title "Gate".
inline const Pieces kFrameV3 = {
    "56 4E 50 31 30 00 00 00 B4 00 00 00", "00 00 00 00",
    "00 03 02 00  00 00 00 00  00*8"
    " 00*8  00*8"
    " 00 04 00 00  00 00 00 00  00 00 00 00"
    " 01 B9 55 69  00 00 00 00  00 00 00 00  00 00 00 00"
    " 30 00 00 00  00 00*7  10 04 00 00 00 00 00 00"
    " 00*4  00 00 00 00  00 00  06 00  01 00 00 00"
    " 00*4  00*4  00*4  01 00 00 00  00 00 00 00  00*12",
    "00*20 00 00 01 B6 'Gate' 00*20"};
// Video, version 5, channel 3, JPEG key frame of 1920 x 1080, event 63, field
// merge, GOP 2; prefix, 4 payload bytes and the sized title "Lobby".
inline const Pieces kFrameV5 = {
    "56 4E 50 31 30 00 00 00 A2 00 00 00", "00 00 00 00",
    "00 05 03 00  00 00 00 00  00*8"
    " 00 00 00 00 00 00 00 80  00*8"
    " 00 03 00 00  00 00 00 00  00 00 00 00"
    " 02 B9 55 69  00 00 00 00  00 00 00 00  00 00 00 00"
    " 1E 00 00 00  01 00*7  11 04 00 00 00 00 00 00"
    " 00*4  00 00 00 00  00 00  0B 02  00 00 00 00"
    " 00*4  00*4  00*4  00*4  01 00 00 00  00*12",
    "00*20 FF D8 FF D9 'Lobby' 05"};
// Audio, version 2, channel 1: mu-law (format word 1) at 8000 samples a
// second, time stamp 1001, 8 samples.
inline const Pieces kFrameAudio = {
    "56 4E 50 31 30 00 00 00 8C 00 00 00", "01 00 00 00",
    "01 02 01 00  00 00 00 00  00*8"
    " 00*8  00*8"
    " 00 00 00 00  00 00 00 00  00 00 00 00"
    " 00 B9 55 69  00 00 00 00  01 00 00 00  40 1F 00 00"
    " 08 00 00 00  00 00*7  E9 03 00 00 00 00 00 00"
    " 00*4  00 00 00 00  00 00  00 00  00 00 00 00"
    " 00*4  00*4  00*4  00*4  00 00 00 00  00*12",
    "FF 7F 00 80 FF 7F 00 80"};

// ---- errors

// Redirect to 127.0.0.1:40001 as "guest" / "secret".
inline const Pieces kRedirect = {"56 4E 50 31 21 00 00 00 8C 00 00 00",
                                 "00 00 00 00 04 10 01 00 '127.0.0.1' 00*15 41 9C 'guest' 00*19 'secret' 00*18 00*58"};
// Channel error 0x11001 with the panel text hidden.
inline const Pieces kNoVideo = {"56 4E 50 31 21 00 00 00 8C 00 00 00", "06 00 00 00 01 10 01 00 01 00*131"};
// Kind 6 code 0xF0006 and its 132-byte block.
inline const Pieces kErrorWithBlock = {"56 4E 50 31 21 00 00 00 10 01 00 00", "06 00 00 00 06 00 0F 00 00*132",
                                       "00 06 00 03 00*128"};
inline const Pieces kResumable = {"56 4E 50 31 21 00 00 00 04 00 00 00", "07 00 00 00"};

}  // namespace golden
