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
// it too (or are handed back to fire after the caller's locks), and must not
// touch windows.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "control/connections/frame_event_link.h"
#include "decode/picture.h"
#include "imports/vornnet/messages.h"
#include "pipeline/panel_end.h"
#include "platform/base/types.h"

namespace vorn::pipeline {

// What one Decode made of a frame.
enum class DecodeOutcome { Picture, NoPicture, Error };

// The connection's decoder, as the hand-off uses it.
class CHandOffDecoder {
 public:
  virtual ~CHandOffDecoder() = default;
  // Picture when a new picture is ready; Error when the decoder failed on
  // the frame (it then waits for the next key frame).
  virtual DecodeOutcome Decode(FrameHandOff& frame) = 0;
  // The last picture buffer as hosts see it (48-byte description, then the
  // pixels) and its capacity; null before the first.
  virtual const uint8_t* PictureBuffer(size_t* capacity) = 0;
  // The same picture as planes to draw; format None when there is none.
  virtual decode::Picture CurrentPicture() = 0;
  virtual bool IsHardware() const = 0;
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
  bool decodeFailed = false;    // the decoder failed; frames until the next key frame are lost
  int skipDraws = 0;
  // Frames waiting in the pacer (channel 0 draws only below 500).
  int queuedFrames = 0;
};

class CFrameHandOff {
 public:
  CFrameHandOff(CPanelEnd& panel, CHandOffEvents& events) : panel_(panel), events_(events) {}

  // Takes ownership of `frame` (frees it with FreeFrameHandOff in every case).
  // `kind`: 0 video, 1 audio. `decoder` may be null (nothing is decoded).
  // `hostEvent`, when given, receives the frame's host event instead of
  // firing it (copies of the information and the data), for the caller to
  // fire once it holds no lock of the connection.
  void HandOff(HandOffRecord& record, int kind, FrameHandOff* frame, CHandOffDecoder* decoder,
               const HandOffSettings& settings, std::function<void()>* hostEvent = nullptr);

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
  void HandOffVideo(HandOffRecord& r, FrameHandOff& f, CHandOffDecoder* decoder, const HandOffSettings& s,
                    std::function<void()>* hostEvent);
  bool HandOffAudio(HandOffRecord& r, const FrameHandOff& f, const HandOffSettings& s,
                    std::function<void()>* audioEvent = nullptr);

  CPanelEnd& panel_;
  CHandOffEvents& events_;
};

}  // namespace vorn::pipeline
