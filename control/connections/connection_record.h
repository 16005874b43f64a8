#pragma once
// One device connection of the control: what the host asked for, the
// library object that serves it, its state and the frame path's bookkeeping.
//
// Guards: fields marked "list lock" belong to CConnectionCore's list lock;
// `state` is read by library threads and so atomic; `decoder` is guarded by
// `frameLock`; the frame-timing fields belong to the library thread that
// delivers frames; everything else is user-interface thread under the
// control lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "control/connections/connection_state.h"
#include "imports/vornnet/vornnet.h"

class CConnectionDecoder;

// Monitor numbers are panel indexes: 0 to kMonitorCount - 1.
constexpr int kMonitorCount = 144;
// Release takes any number from -1 to this, so a record made with a number
// no panel has still goes.
constexpr int kReleaseMonitorLimit = 10000;
// Channel numbers with a meaning of their own.
constexpr int kAllChannels = 255;
constexpr int kRemoteChannel = 254;

struct CConnectionRecord {
  // Panel index. Changed only when panels trade places, under the control
  // lock and the list lock; library and decode threads read it.
  std::atomic<int32_t> monitor{-1};
  int32_t lKey = 0;
  uint64_t serial = 0;  // unique per allocation: tells a re-made record of the same key apart

  char address[128] = {};
  int32_t port = 0;
  char user[24] = {};
  char password[128] = {};  // never logged or shown; wiped on release
  int32_t channel = -1;     // 255: all channels

  uint8_t captionless = 0;
  uint8_t serviceLevel = 0;
  uint8_t severalStreams = 0;
  uint8_t secondStream = 0;
  uint8_t applyAutoLevel = 0;
  int32_t resolutionChoice = 2;

  video_req_param savedParams;
  bool playSaved = false;  // savedParams holds a request sent to the device

  CVornLiveNetCtl* net = nullptr;
  // Read anywhere; changed only by SetState, on the user-interface thread
  // under the control lock.
  std::atomic<int32_t> state{kStateIdle};
  void SetState(ConnectionState next) { state.store(next); }

  std::vector<uint8_t> streamEntries;  // count x 132 bytes, the device's content table
  char channelOverride[128] = {};
  char channelCaption[128] = {};
  char siteName[128] = {};
  int32_t dvrs = 0;
  bool hubAnswered = false;

  uint16_t audioLevel = 0;
  uint8_t audioChannel = 0;
  int32_t audioState = 7;

  // Reconnect block.
  struct Reconnect {
    bool reconnecting = false;
    bool attempt = false;  // an attempt is in progress
    int64_t lastAttemptMs = 0;
    int64_t firstAttemptMs = 0;
  } reconnect;
  // Ends a reconnection: the whole block goes back to zero, but only while
  // one is under way (a record that is not reconnecting keeps its times).
  void ClearReconnect() {
    if (reconnect.reconnecting) reconnect = {};
  }
  bool retryConnect = false;
  bool silent = false;  // automatic play: the sequence completes without acknowledgements
  int32_t silentResolution = 0, silentFrameRate = 0;

  // Where a redirect sent the connection.
  bool altEndpoint = false;
  char altAddress[160] = {};
  uint16_t altPort = 0;
  char altUser[24] = {};
  char altPassword[24] = {};  // wiped on release

  int32_t unitCompany = 1;
  int32_t radius = 0;
  char additionalCode[24] = {};  // wiped on release
  uint8_t directShow = 0;
  uint16_t securityType = 0;

  // What the device told of itself and what the host asked of it.
  uint8_t deviceInfo[260] = {};  // reply 5, as received
  bool contentListPending = false;  // the next content table goes to the host as a content list
  bool siteOpen = false;
  char siteSerial[24] = {};        // the recorder-hub site the host opened
  uint8_t requestedStream = 0xFF;  // PlayStream before the stream list: the stream to play once it arrives
  bool pendingPlay = false;
  // The host's AudioPlay: the audio hand-off gives frames to the host only
  // while it is on. Read by the library thread that delivers audio.
  std::atomic<bool> audioPlay{false};
  // The pacing buffer (Buffering) and its length in seconds, which a
  // pipeline started later takes too (control lock).
  bool buffering = false;
  double bufferSeconds = 0.0;
  char alternateAddress[128] = {};  // AddRTSPStream's address: the low-resolution streams' endpoint
  // Service channels: the channels played together while channel is 255.
  std::vector<uint8_t> serviceChannels;
  uint8_t fallbackServiceChannels = 16;  // when the device reports none

  // Play values of the automation methods.
  int16_t frameRate = 0;
  int16_t resolution = 0;
  uint8_t encodingType = 0;
  uint8_t autoResolution = 0;
  bool noVideoMarked = false;

  // Frame timing: library thread only, except that a play acknowledgement
  // on the user-interface thread clears lastDeviceMs to start a new window.
  std::atomic<uint64_t> lastDeviceMs{0};
  uint64_t lastLocalMs = 0, windowStartMs = 0;
  double deviceSum = 0.0, localSum = 0.0;
  uint16_t overRate = 0;
  bool firstFrame = true;

  // Frame-rate samples of timers 1 and 2.
  double fpsSum = 0.0;
  int32_t fpsCount = 0;

  // List lock.
  bool inUse = false;
  int32_t busy = 0;  // library threads working on the record now

  std::mutex frameLock;
  std::unique_ptr<CConnectionDecoder> decoder;  // guarded by frameLock; started by the first play

  CConnectionRecord* next = nullptr;
  CConnectionRecord* prev = nullptr;
};

// A fixed text field that is overwritten when it goes (credentials).
template <size_t N>
struct SecretText {
  char text[N] = {};
  SecretText() = default;
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { WipeBytes(text, N); }
  static void WipeBytes(char* p, size_t n) {
    volatile char* v = p;
    while (n--) *v++ = 0;
  }
};

// Copies `text` into a fixed field, cut to fit and always terminated.
void CopyBounded(char* out, size_t capacity, const char* text);
// Overwrites every secret the record holds.
void WipeSecrets(CConnectionRecord& record);
