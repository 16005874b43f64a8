#pragma once
// What the frame pipeline needs of the control: the host's frame events and
// the receive settings it reads for every frame. The pipeline calls these on
// the thread that hands the frame off (a decode thread, a library thread, or
// the user-interface thread for deferred frames); a host's handler must not
// touch windows. The data handed to an event is valid during the call only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imports/vornnet/messages.h"
#include "platform/base/types.h"

// The record handed to the host with VideoFrameReceived. It and everything it
// holds are valid during the event call only; the hand-off frees them after.
struct CallbackFrame {
  uint8_t pictureDescription[40] = {};
  std::vector<uint8_t> picture;     // a copy of the decoded picture
  FrameHandOff record;              // a copy of the frame record (data: `compressed`)
  std::vector<uint8_t> compressed;  // display modes 2 and 5: a copy of the compressed data
  uint32_t frameInfo = 0;
};

struct AudioFrameInfo {
  uint32_t sampleRate = 0;    // the audio sample-rate word (16 bits)
  uint32_t formatWord = 0;    // the second audio format word (16 bits)
  uint32_t seconds = 0;
  uint32_t milliseconds = 0;  // the microseconds / 1,000
  uint8_t channel = 0;
  uint32_t codec = 0;
  uint32_t payloadLength = 0;
};

// A host's frame event runs inside this scope (per thread). A connection
// released from inside one cannot be torn down there: the thread it runs on
// may be the connection's own, and joining it would wait for itself.
inline thread_local int t_hostFrameEventDepth = 0;
inline bool InHostFrameEvent() { return t_hostFrameEventDepth > 0; }
class CHostFrameEventScope {
 public:
  CHostFrameEventScope() { ++t_hostFrameEventDepth; }
  ~CHostFrameEventScope() { --t_hostFrameEventDepth; }
  CHostFrameEventScope(const CHostFrameEventScope&) = delete;
  CHostFrameEventScope& operator=(const CHostFrameEventScope&) = delete;
};

// Host events. The null form (CNullHandOffEvents) fires nothing.
class CHandOffEvents {
 public:
  virtual ~CHandOffEvents() = default;
  virtual void VideoFrameReceived(LONG key, const CallbackFrame& frame) = 0;
  // `data` is the pointer value itself (never truncated to 32 bits).
  virtual void AudioFrameReceived(LONG key, const AudioFrameInfo& info, const uint8_t* data, size_t length) = 0;
  virtual void Reconnected(LONG key) = 0;
};

class CNullHandOffEvents final : public CHandOffEvents {
 public:
  void VideoFrameReceived(LONG, const CallbackFrame&) override {}
  void AudioFrameReceived(LONG, const AudioFrameInfo&, const uint8_t*, size_t) override {}
  void Reconnected(LONG) override {}
};

// The control's receive settings, read for each frame.
struct HandOffSettings {
  int displayMode = 1;          // the control's video receiving mode
  bool callbackFrames = false;  // modes 2 and 5: hand frames over undecoded
  bool hardwareDecoding = false;  // the control's hardware-decoding setting
  uint8_t deinterlaceMode = 0;    // the decoder's: 0 off, 1 weave, 2 line doubling
  uint8_t fieldOrder = 0;         // 1: the weave takes the first field's even rows
  int outputFormat = 0;           // the decoder's RGB pictures: 2 32-bit, else 24-bit
};
