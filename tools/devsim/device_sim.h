#pragma once
// A simulated recorder that speaks the device protocol on 127.0.0.1: users
// with salted key hashes, N channels of live encoded video (or one encoded
// file looped on every channel), mu-law audio,
// every reply the network library expects, a byte-exact record of what
// clients sent, and faults injected on request.
//
// Threads: one accept thread, one thread per session and one per stream a
// session plays. All public calls may be made from any thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "imports/vornnet/frame_header.h"
#include "imports/vornnet/messages.h"
#include "tools/devsim/clip.h"
#include "tools/devsim/encoder.h"

namespace devsim {

struct User {
  std::string name;
  std::vector<uint8_t> salt;  // kSaltSize bytes
  std::vector<uint8_t> key;   // the derived key; the password itself is not kept
  bool remoteControl = true;
};
// A user whose password is hashed now.
User MakeUser(const std::string& name, const std::string& password);
// Reads "name:password" lines (blank lines and '#' comments skipped).
// False with `error` set for an unreadable file or a malformed line.
bool LoadUsers(const std::string& path, std::vector<User>& users, std::string& error);

// What the device answers its queries with (docs/devsim.md).
struct NvsChannel {
  uint32_t number = 0;
  std::string name, serial;
  uint8_t status = 0;
  bool rtsp = false;
};
struct ContentEntry {  // a 132-byte stream entry of docs/protocol.md
  uint8_t type = 0, streamType = 0, subType = 0, channel = 0;
  std::string name;
};
struct StreamOffer {  // a 20-byte stream-list entry
  uint8_t number = 1, encoding = 6, fps = 25, resolution = 6, quality = 5;
  bool ntsc = false;
};
struct ResolutionOffer {  // a 24-byte resolution-map entry
  std::string name;
  uint16_t width = 0, height = 0, code = 0;
  bool ntsc = false;
};

// A channel's PTZ camera as the device keeps it (docs/devsim.md, "PTZ").
struct PtzGroup {
  int id = 0;
  std::string name;
};
struct PtzChannel {
  bool present = true;                 // false: every request answers "no PTZ device"
  std::map<int, std::string> presets;  // number -> name
  std::vector<std::string> outputs;    // auxiliary outputs 1..n
  std::vector<PtzGroup> groups;
  int currentGroup = 0;
  std::string cameraName = "PTZ camera";
  int capabilityA = 1, capabilityB = 0;  // area zoom supported, zoom-in mode
  double pan = 0, tilt = 0, zoom = 0;    // last absolute position set
};

// "1:Door,3:Gate" (numbers 1 to 65535, names under 64 bytes without a
// comma). False for anything else.
bool ParsePtzPresets(const std::string& text, std::map<int, std::string>& out);

// One PTZ request as received, with its arguments.
struct PtzRecord {
  int session = 0;
  vornnet_ptz_request request;
  // Plain words: "go to preset 3", "output 1 off", "select group 5", ...
  std::string Describe() const;
};

constexpr int kRemoteScreenChannel = 254;

struct SimConfig {
  uint16_t port = 0;  // 0 picks a free port
  int channels = 1;
  int width = 352, height = 288;
  int fps = 25;
  // 720x576 and 720x288 pictures then carry the interlaced size codes (4 and
  // 8) in their frame headers.
  bool interlaced = false;
  Codec codec = Codec::H264;
  // When set, every video channel loops this H.264 or H.265 file (Clip)
  // instead of encoding: the file's size, frame rate and codec replace
  // width, height, fps and codec, and Start fails when it cannot be read.
  std::string clipPath;
  std::vector<User> users;
  // What the device reports at login (docs/protocol.md, login end).
  uint32_t deviceType = 1;
  uint32_t protocolLevel = 6;
  uint8_t oneUserOnly = 0;
  uint8_t userCount = 4;
  uint32_t permissions = 0x38;   // PTZ, OSD and bookmarks supported
  uint32_t capabilities = 1;     // several streams
  uint32_t hubValue = 0;
  uint32_t valueA = 0, valueB = 0;  // device type 3 only
  uint32_t remoteStatus = 1;        // 1 or 4099
  // Channel 254 plays the device's own screen (what remote control drives),
  // encoded like a camera channel.
  bool remoteScreen = true;
  // Query answers. Empty lists and negative numbers mean the defaults
  // derived from the channels and the picture size.
  std::vector<std::string> siteSerials;      // reply 0x1001 (at most 512)
  std::string siteName;                      // reply 0x1002 at 36; empty: the serial asked for
  uint16_t siteStatus = 0;                   // reply 0x1002 at 8
  std::vector<ContentEntry> siteContents;    // reply 0x1002 entries; empty: one video entry
  std::vector<NvsChannel> nvsChannels;       // reply 0x404 (at most 1,024)
  std::vector<std::string> deviceNames;      // reply 0x101 (at most 64); empty: "Camera N"
  uint32_t serverTimeSeconds = 0;            // reply 8; 0: the wall clock
  int32_t timeZoneMinutes = 0;
  uint32_t daylight = 0;
  std::vector<StreamOffer> streams;          // reply 10; empty: two streams
  std::vector<ResolutionOffer> resolutions;  // reply 12; empty: two sizes
  // The model text of the login end and of the PTZ model request; "ORVA-K240"
  // or "K360" make the device one of those recorders to the PTZ control.
  std::string modelText = "devsim";
  uint32_t modelCode = 0;  // login end u32 at 124
  // PTZ cameras by channel (1-based); channels not named have a camera with
  // no presets, outputs or groups.
  std::map<int, PtzChannel> ptz;
  std::string deviceInfoName = "Simulated recorder", deviceInfoModel = "devsim", deviceInfoFirmware = "1.0";
  int32_t connectedUsers = -1;               // reply 9; negative: the sessions logged in
  std::vector<std::string> titles;           // reply 0x8006; empty: "Camera N"
  std::vector<ContentEntry> contents;        // reply 4; empty: video, audio and microphone per channel
  int serviceChannels = -1;                  // login end byte 24; negative: the channels
  // Frames: header version (2: no title; 3-4: 24-byte title; 5+: sized title).
  uint8_t headerVersion = 2;
  std::string title = "Camera";
  // When set, every video frame carries this GPS block.
  std::optional<vornnet::GpsBlock> gps;
  bool sendKeepAlives = true;
  // When set, every video packet of the first stream played is also written
  // here as a raw elementary stream, so a test can hand it to ffprobe.
  std::string teePath;
  // Keep what clients send for Requests() and ReceivedBytes(); a long-running
  // program turns it off.
  bool record = true;
  // The device configuration GetConfigFile answers with (docs/devsim.md):
  // these files when set, else the two that DefaultConfigFiles makes from the
  // values below. SetConfigFile replaces what the device holds.
  std::vector<std::vector<uint8_t>> configFiles;
  std::string cameraPassword = "cam-pass";  // every channel's "camera_password"
  struct Fisheye {
    bool enabled = false;
    float hoffset = 50.0f, voffset = 50.0f, innerRadius = 10.0f, outerRadius = 90.0f;
    int startAngle = 0;
    int viewMode = 0;  // byte 3 of the fisheye record
  } fisheye;  // every channel's fisheye values
  // The audio entries' code and what `Play` of audio sends: 6 a 440 Hz
  // mu-law tone in 20 ms blocks; 1 the 32-byte TrueSpeech frames of
  // `trueSpeech`, looped, one every 30 ms.
  uint8_t audioCodec = 6;
  std::vector<uint8_t> trueSpeech;
  // The microphone entries of the content table: the audio code the device
  // wants talk-back in (1 TrueSpeech, 3 IMA ADPCM, 4 G.726, 6 mu-law, 9 the
  // voice engine), bits per sample and samples a second.
  uint8_t micCodec = 6;
  uint16_t micBits = 16;
  uint32_t micRate = 8000;
  // When set, each channel's talk-back audio is appended, as received, to
  // DIR/talk-CH.bin.
  std::string talkOutDir;
};

// What a session did on a talk channel, in order: the Play and Stop of the
// microphone content and each talk-audio request's bytes.
struct TalkEvent {
  enum Kind { Play, Audio, Stop } kind = Audio;
  int session = 0;
  std::vector<uint8_t> bytes;  // Audio only
};

// The two configuration files of a device with `c.channels` channels: the
// first holds every per-channel setting the configuration client edits, the
// second the device's network settings.
std::vector<std::vector<uint8_t>> DefaultConfigFiles(const SimConfig& c);
// Reads a content file (docs/devsim.md) into `config`. False with `error`
// set for an unreadable file or a malformed line.
bool LoadContent(const std::string& path, SimConfig& config, std::string& error);

enum class Fault {
  None,
  RefuseLogin,    // next logins answer code 3
  Drop,           // close every session now
  Restart,        // close every session and stop listening for `ms`
  Silence,        // no frames (keep-alives go on)
  Stall,          // send nothing at all and read nothing
  TruncatedFrame, // the next frame's length at 60 is one above the data sent
  ShortFrame,     // the next frame's length at 60 is one below the data sent
  GarbageFrame,   // the next frame body is random bytes
  CorruptFrame,   // the next video frame's coded bytes are random; header and length stay valid
  Resumable,      // an error with no record and word 7
  Redirect,       // error 0x11004 to the endpoint of SetRedirect
};

struct Recorded {
  int session = 0;
  uint16_t type = 0;
  std::vector<uint8_t> bytes;  // the whole message, envelope included
};

class DeviceSimulator {
 public:
  DeviceSimulator();
  ~DeviceSimulator();
  DeviceSimulator(const DeviceSimulator&) = delete;
  DeviceSimulator& operator=(const DeviceSimulator&) = delete;

  // Listens on 127.0.0.1. False when the port cannot be bound, the codec
  // cannot be opened or the clip cannot be read (`error` says why). A clip is
  // read whole before Start returns.
  bool Start(const SimConfig& config, std::string* error = nullptr);
  uint16_t Port() const { return port_.load(); }
  // The clip the channels loop, null without one. Set by Start, unchanged
  // until the next Start.
  std::shared_ptr<const Clip> LoopedClip() const { return clip_; }
  // Ends every session and the listener; waits for all threads.
  void Stop();

  void Inject(Fault fault, uint32_t ms = 0);
  void SetRedirect(const std::string& address, uint16_t port, const std::string& user,
                   const std::string& password);
  // Sends a message of `type` with `body` to every logged-in session, as it
  // stands (tests that need malformed or special replies).
  void SendToAll(uint16_t type, const std::vector<uint8_t>& body);
  void SendRawToAll(const std::vector<uint8_t>& bytes);
  // A status frame (a device error carried instead of a picture).
  void SendStatusFrame(uint32_t status, uint8_t channel);

  // PTZ: every later PTZ request (but close) is answered with `status`
  // (PTZ_STATUS_BUSY with `value` seconds, PTZ_STATUS_NO_PERMISSION, ...);
  // PTZ_STATUS_OK answers normally again.
  void SetPtzAnswer(uint32_t status, int32_t value = 0);
  // Readings sent unasked to every logged-in session.
  void SendPtzReadings(int channel, double x, double y, double z);
  // Every PTZ request since Start (kept also without `record`).
  std::vector<PtzRecord> PtzRequests() const;
  // The channel's PTZ state now (presets added, outputs switched, group).
  PtzChannel PtzState(int channel) const;
  std::vector<bool> PtzOutputs(int channel) const;

  std::vector<Recorded> Requests() const;
  // Every byte received from clients since Start, in order per session.
  std::vector<uint8_t> ReceivedBytes() const;
  int Sessions() const { return sessions_.load(); }
  int LoggedIn() const { return loggedIn_.load(); }
  uint64_t FramesSent() const { return framesSent_.load(); }
  // Every talk event of `channel` since Start (kept also without `record`).
  std::vector<TalkEvent> TalkAudio(int channel) const;
  // The talk-audio bytes of `channel`, joined in the order they came.
  std::vector<uint8_t> TalkBytes(int channel) const;
  // The configuration files the device holds: those of the SimConfig, then
  // what SetConfigFile delivered last.
  std::vector<std::vector<uint8_t>> ConfigFiles() const;
  void SetConfigFiles(const std::vector<std::vector<uint8_t>>& files);

  struct Session;

 private:
  void AcceptLoop();
  bool Listen(uint16_t port);
  void RunSession(std::shared_ptr<Session> s);
  void StreamLoop(std::shared_ptr<Session> s, int channel, bool audio, std::shared_ptr<std::atomic<bool>> stop);
  void CloseAll();
  friend struct Session;

  SimConfig cfg_;
  std::shared_ptr<const Clip> clip_;  // written by Start before any thread runs
  std::atomic<uint16_t> port_{0};
  std::atomic<int> listenFd_{-1};
  std::atomic<bool> stop_{false};
  std::thread acceptThread_;
  mutable std::mutex mu_;
  std::vector<std::shared_ptr<Session>> live_;  // guarded by mu_
  struct Worker {
    std::shared_ptr<Session> session;
    std::thread thread;
  };
  std::vector<Worker> workers_;                 // guarded by mu_; finished ones are joined on accept
  std::vector<Recorded> requests_;              // guarded by mu_
  std::vector<uint8_t> received_;               // guarded by mu_
  std::vector<std::vector<uint8_t>> configFiles_;  // guarded by mu_
  std::map<int, std::vector<TalkEvent>> talk_;     // guarded by mu_
  void RecordTalk(int channel, TalkEvent event);
  std::vector<std::vector<uint8_t>> bookmarks_;    // guarded by mu_
  std::map<int, PtzChannel> ptz_;                  // guarded by mu_
  std::map<int, std::vector<bool>> ptzOutputs_;    // guarded by mu_
  std::vector<PtzRecord> ptzRecords_;              // guarded by mu_
  uint32_t ptzAnswer_ = 0;                         // guarded by mu_
  int32_t ptzAnswerValue_ = 0;                     // guarded by mu_
  vornnet_ptz_reply_t AnswerPtz(int session, const vornnet_ptz_request& r);
  std::string redirectAddress_, redirectUser_, redirectPassword_;  // guarded by mu_
  uint16_t redirectPort_ = 0;                                      // guarded by mu_
  std::atomic<bool> refuseLogin_{false};
  std::atomic<bool> silence_{false};
  std::atomic<bool> stall_{false};
  std::atomic<int> frameFault_{0};  // Fault value applied to the next frame
  std::atomic<uint64_t> restartUntil_{0};
  std::atomic<int> sessions_{0};
  std::atomic<int> loggedIn_{0};
  std::atomic<int> nextSession_{1};
  std::atomic<uint64_t> framesSent_{0};
  std::atomic<bool> teeTaken_{false};
  std::vector<uint8_t> secret_;  // salts for unknown users come from it
};

}  // namespace devsim
