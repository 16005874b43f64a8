#pragma once
// The control's audio of its connections: one playback window per device
// channel, shared by every connection that listens to it. A connection
// joins with its key as listener id; the window's first listener feeds it,
// and it closes when its last listener has left.
//
// Threads: Start, Stop, SetVolume and the lookups on the user-interface
// thread (the windows are its children); OnAudioFrame on the thread that
// delivers frames. The table is guarded by one lock, held while a frame is
// pushed, so a window is never closed under a frame.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "audio/audio_ctrl.h"
#include "imports/vornnet/messages.h"

namespace vorn::audio {

// What InitFormat takes: codec code, bits | channels << 16, rate | expected
// frame length << 16, and the ADPCM header byte order.
struct AudioDescription {
  uint8_t codec = 6;
  uint32_t formatWord = 16 | 1u << 16;
  uint32_t rateWord = 2144u << 16 | 8000;  // 2144: frames of any length
  uint32_t headerLittleEndian = 0;
};

// The description of a device's audio stream entry (132 bytes): the
// protocol's stream type 1 is mu-law, others are this system's codec codes.
AudioDescription DescriptionFromEntry(const uint8_t* entry);

// The control's audio delay in milliseconds: setting VORN_AUDIO_DELAY,
// 400 when unset or not a positive number.
uint32_t AudioDelayMs();
// The maximum queued blocks for a delay: blocks of CAudioCtrl::kQueuedBlockMs
// of sound (at least 1).
uint32_t MaxQueuedFor(uint32_t audioDelayMs);

// Where a device channel's audio comes from; connections with equal sources
// share a window.
struct AudioSource {
  std::string address;
  int32_t port = 0;
  int32_t channel = 0;
  bool operator<(const AudioSource& o) const {
    return std::tie(address, port, channel) < std::tie(o.address, o.port, o.channel);
  }
};

class CConnectionAudio {
 public:
  // `parent`: the control's window; windows are its hidden children and post
  // their notices to it, or to `owner` when given.
  explicit CConnectionAudio(HWND parent, HWND owner = nullptr);
  ~CConnectionAudio();
  CConnectionAudio(const CConnectionAudio&) = delete;
  CConnectionAudio& operator=(const CConnectionAudio&) = delete;

  // Joins the window of `source`, or makes and opens one. False when the
  // window cannot be made (the key then plays nothing).
  bool Start(int32_t lKey, const AudioSource& source, const AudioDescription& description, uint32_t maxQueued,
             uint16_t volume);
  // Leaves; the window closes with its last listener.
  void Stop(int32_t lKey);
  // False when the key has no open window.
  bool SetVolume(int32_t lKey, uint16_t volume);
  bool IsPlaying(int32_t lKey) const;
  bool IsOpen(int32_t lKey) const;
  size_t WindowCount() const;

  // One received audio frame of `lKey`: its payload (without the title
  // trailer; in payload mode 5 after (payload byte 8 + 37) bytes, trailing
  // zeros cut) goes to the window when this key feeds it. A frame whose
  // parts do not fit its length is dropped. True when it was taken.
  bool OnAudioFrame(int32_t lKey, const FrameHandOff& frame, int payloadMode);

 private:
  struct Shared {
    AudioSource source;
    std::unique_ptr<CAudioCtrl> window;
  };
  HWND parent_;
  HWND owner_;
  mutable std::mutex lock_;
  std::map<int32_t, Shared*> byKey_;                  // guarded by lock_
  std::map<AudioSource, std::unique_ptr<Shared>> bySource_;  // guarded by lock_
};

}  // namespace vorn::audio
