#pragma once
// A fixed ring of received frames between the network callback (Push) and
// the connection's decode thread (Pop). Ordinary mode: a jitter buffer that
// releases a frame when the steady clock has advanced, since the first frame,
// as far as the time stamps have plus the buffering time. Pulling mode:
// frames go at once, and a queued newer key frame drops the rest of the
// current group. Every member takes the (re-entrant) lock.
#include <cstdint>
#include <vector>

#include "imports/vornnet/messages.h"
#include "platform/base/sync.h"

namespace vorn::pipeline {

// Results of Pop.
constexpr int kPacerReleased = 0;
constexpr int kPacerEmpty = -1;
constexpr int kPacerNotDue = -2;
constexpr int kPacerDropped = -3;

class CFramePacer {
 public:
  static constexpr int32_t kDefaultCapacity = 45;
  CFramePacer();
  ~CFramePacer();
  CFramePacer(const CFramePacer&) = delete;
  CFramePacer& operator=(const CFramePacer&) = delete;

  // Network thread. True: the pacer owns the record. False (null record, or
  // no key frame since the last reset): the caller keeps it.
  bool Push(FrameHandOff* record);
  // Decode thread. On kPacerReleased `*out` holds the next frame, which the
  // caller now owns (FreeFrameHandOff); on every other result `*out` is null.
  int Pop(FrameHandOff** out);
  // Decode thread. Blocks until the head frame is due, a push or Wake comes,
  // or maxMs pass on the active clock; returns at once when Pop would release
  // a frame now. It may also return early: the caller pops again either way.
  void WaitForFrame(uint32_t maxMs);
  // Any thread. Ends a WaitForFrame now (the decode thread is asked to stop).
  void Wake();

  void SetBufferingTime(double seconds);
  void SetPullingMode(bool on);
  bool GetPullingMode() const;
  void SetMode(int32_t mode);
  // Frees every queued frame and waits for the next key frame.
  void Reset();
  // A count outside 1..10000 is ignored; a new count empties the ring.
  void SetCapacity(int32_t count);

  // Newest minus head time stamp in milliseconds; 0 when either slot is
  // empty or the newest is older than the head.
  uint32_t GetQueuedSpanMs() const;
  // Frames between the positions; a full ring counts 0.
  int32_t QueuedCount() const;
  bool IsHeadEmpty() const;
  int32_t GetWritePos() const;
  // Clears the head slot without freeing its record and moves on.
  void DiscardHead();
  // Any thread. Video frames lost to overflow since the last call: those a
  // full ring dropped and those refused while it waited for a key frame again.
  uint32_t TakeOverflowLost();
  // Signalled after every accepted push.
  plat::Event& FrameEvent() { return frameEvent_; }

 private:
  struct Slot {
    bool occupied = false;
    FrameHandOff* record = nullptr;
  };
  static double TimeOf(const FrameHandOff* record);
  static bool IsKey(const FrameHandOff* record);
  static double NowSeconds();
  // Whether the head frame waits for its time (ordinary-mode video).
  bool PacedLocked(const FrameHandOff* record) const;
  // Steady-clock seconds at which a paced head frame is due.
  double DueAtLocked(const FrameHandOff* record) const;
  void FreeSlot(Slot& slot);
  int32_t QueuedCountLocked() const;
  static bool IsVideoPicture(const FrameHandOff* record);
  // Reset, counting the video frames it frees.
  uint32_t ResetCounting();
  int DropToNextKey();
  bool FindNextKey();
  int32_t Before(int32_t pos) const { return pos == 0 ? capacity_ - 1 : pos - 1; }

  mutable CRITICAL_SECTION lock_;
  double bufferingTime_ = 0.0;
  bool pullingMode_ = false;
  bool started_ = false;
  int32_t readPos_ = 0, writePos_ = 0;
  int32_t mode_ = 0;
  double nextKeyTime_ = 0.0;
  int32_t capacity_ = kDefaultCapacity;
  std::vector<Slot> slots_;
  plat::Event frameEvent_{plat::Event::Reset::Auto, false};
  double wallBase_ = 0.0;
  double streamBase_ = 0.0;
  // Stream time released since the last reset; kNoElapsed before the first.
  static constexpr double kNoElapsed = -1.0;
  double elapsed_ = kNoElapsed;
  bool rebase_ = true;
  double lastReleasedTime_ = 0.0;
  bool overflowWait_ = false;    // started_ went false because the ring was full
  uint32_t overflowLost_ = 0;    // guarded by lock_
};

}  // namespace vorn::pipeline
