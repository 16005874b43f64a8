#pragma once
// The frame hand-off: every compressed frame of a connection passes here on
// its way to the panel. It orders frames, filters those that cannot be shown,
// lets the decoder make a picture, hands the picture and the compressed frame
// to the panel, and builds the frame record the host receives in the callback
// receive modes.
//
// Threads: HandOff runs on the connection's decode thread (or a library
// thread, or the user-interface thread for deferred frames), one call at a
// time per connection. The viewer, decoder and event links are called on that
// thread: a host's VideoFrameReceived and AudioFrameReceived handlers run on
// it too, and must not touch windows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imports/vornnet/messages.h"
#include "platform/base/types.h"

namespace vorn::threads {

// What the hand-off needs of the viewer; the viewer fills it.
class CHandOffViewer {
 public:
  virtual ~CHandOffViewer() = default;
  // Every panel is shown, or this one alone.
  virtual bool ShowsPanel(int monitor) = 0;
  // The panel's intake; `received` is the number of data bytes that exist.
  virtual void FrameReceived(int monitor, const FrameHandOff& frame, size_t received, uint8_t ptzBox) = 0;
  // A decoded picture buffer: 48-byte header (bitmap info first), then pixels.
  virtual void DrawPicture(int monitor, const uint8_t* picture, size_t capacity) = 0;
  virtual bool IsRecording(int monitor) = 0;
  virtual void WriteRecord(int monitor, const FrameHandOff& frame) { (void)monitor; (void)frame; }
};

// The connection's decoder, as the hand-off uses it.
class CHandOffDecoder {
 public:
  virtual ~CHandOffDecoder() = default;
  // True when a new picture is ready.
  virtual bool Decode(FrameHandOff& frame) = 0;
  // The last picture buffer and its capacity; null before the first.
  virtual const uint8_t* Picture(size_t* capacity) = 0;
  virtual bool IsHardware() const { return false; }
};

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
  uint32_t sampleRate = 0;    // header word at 56 (16 bits)
  uint32_t formatWord = 0;    // header word at 52 (16 bits)
  uint32_t seconds = 0;       // 44
  uint32_t milliseconds = 0;  // microseconds at 48 / 1,000
  uint8_t channel = 0;
  uint32_t codec = 0;
  uint32_t payloadLength = 0;
};

// Host events, on the calling thread; the data is valid during the call only.
class CHandOffEvents {
 public:
  virtual ~CHandOffEvents() = default;
  virtual void VideoFrameReceived(LONG key, const CallbackFrame& frame) { (void)key; (void)frame; }
  // `data` is the pointer value itself (never truncated to 32 bits).
  virtual void AudioFrameReceived(LONG key, const AudioFrameInfo& info, const uint8_t* data, size_t length) {
    (void)key; (void)info; (void)data; (void)length;
  }
  virtual void Reconnected(LONG key) { (void)key; }
};

// Per-connection state of the hand-off (decode thread only).
struct HandOffRecord {
  int monitor = -1;
  LONG key = 0;
  bool hasNetwork = true;
  bool reconnecting = false;
  int frameRate = 0;            // 0: the connection plays no video
  int channel = 0;
  bool noDraw = false;
  bool clientPullingDeviceType1 = false;
  bool audioOn = false;
  int audioPayloadMode = 0;
  uint32_t audioCodec = 0;
  uint32_t lastAccepted = 0;    // low 32 bits of the last accepted time stamp
  // Audio comes unpaced, ahead of the paced video: it keeps its own
  // reference, or a video frame right behind an audio one would be dropped.
  uint32_t lastAcceptedAudio = 0;
  bool started = false;         // a key frame has been seen
  int skipDraws = 0;
  // Frames waiting in the pacer (channel 0 draws only below 500).
  int queuedFrames = 0;
};

struct HandOffSettings {
  int displayMode = 1;          // the control's video receiving mode
  bool callbackFrames = false;  // modes 2 and 5: hand frames over undecoded
};

class CFrameHandOff {
 public:
  CFrameHandOff(CHandOffViewer& viewer, CHandOffEvents& events) : viewer_(viewer), events_(events) {}

  // Takes ownership of `frame` (frees it with FreeFrameHandOff in every case).
  // `kind`: 0 video, 1 audio. `decoder` may be null (nothing is decoded).
  void HandOff(HandOffRecord& record, int kind, FrameHandOff* frame, CHandOffDecoder* decoder,
               const HandOffSettings& settings);

  // The ordering rule: false for a frame exactly one behind the last
  // accepted; an accepted frame becomes the new reference.
  static bool AcceptByOrder(uint32_t& lastAccepted, uint64_t timestamp);
  // Where the audio payload lies inside the data; false when an offset or a
  // block length the device wrote runs past the data.
  static bool AudioPayload(const uint8_t* data, size_t length, int payloadMode, uint32_t codec, size_t& start,
                           size_t& payloadLength);
  // Data bytes that exist behind a record: its length word, 0 without data.
  static size_t DataLength(const FrameHandOff& frame);

 private:
  void HandOffVideo(HandOffRecord& r, FrameHandOff& f, CHandOffDecoder* decoder, const HandOffSettings& s);
  bool HandOffAudio(HandOffRecord& r, const FrameHandOff& f, const HandOffSettings& s);

  CHandOffViewer& viewer_;
  CHandOffEvents& events_;
};

}  // namespace vorn::threads
