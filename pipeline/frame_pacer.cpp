/*
 * Queues a connection's frames in a ring and releases the paced video when its stream time comes
 * up on the steady clock. Push stores at the write position, adjusts the timing base to how fast
 * frames arrive and signals an event; Pop takes from the read position, and WaitForFrame sleeps
 * until the head is due or the event is set. After a reset, frames are refused until a key frame
 * arrives. One lock guards all of this state, and helpers that do not take it expect the caller to
 * hold it.
 */
#include "pipeline/frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/clock.h"
#include "platform/base/my_lock.h"

namespace vorn::pipeline {

namespace {
// A frame further from the head than the buffering time plus this is from
// another stretch of the stream (a jump or a restart): the ring starts over.
constexpr double kJumpSlackSeconds = 1.5;
constexpr int32_t kMaxCapacity = 10000;
constexpr DWORD kLockSpinCount = 2000;
}  // namespace

CFramePacer::CFramePacer() : slots_(size_t(kDefaultCapacity)) {
  InitializeCriticalSectionAndSpinCount(&lock_, kLockSpinCount);
}

CFramePacer::~CFramePacer() {
  {
    CMyLock guard(&lock_);
    for (Slot& s : slots_) FreeSlot(s);
  }
  DeleteCriticalSection(&lock_);
}

double CFramePacer::TimeOf(const FrameHandOff* r) {
  return double(r->header.seconds) + double(r->header.micros) / 1000000.0;
}

bool CFramePacer::IsKey(const FrameHandOff* r) { return r->header.IsKeyFrame(); }

// Pacing follows the steady clock, so a step of the wall clock never stalls video.
double CFramePacer::NowSeconds() { return double(plat::ActiveClock().SteadyMs()) / 1000.0; }

// Only for records the ring still owns. Pop assigns an empty Slot instead, since freeing there
// would destroy the frame it hands out.
void CFramePacer::FreeSlot(Slot& slot) {
  if (slot.record != nullptr) FreeFrameHandOff(slot.record);
  slot = Slot{};
}

bool CFramePacer::Push(FrameHandOff* record) {
  if (record == nullptr) return false;
  CMyLock guard(&lock_);
  const double t = TimeOf(record);
  const Slot& head = slots_[size_t(readPos_)];
  const Slot& newest = slots_[size_t(Before(writePos_))];
  // With 0.5 s of buffering the limit is 2.0 s. Given a head at 10.0 and the newest at 12.4, a
  // frame at 12.44 is far but close to the newest, so the queue has fallen behind; one at 60.0 is
  // far from both, a jump.
  const bool far = head.record != nullptr && std::fabs(TimeOf(head.record) - t) > kJumpSlackSeconds + bufferingTime_;
  // Far from the head but right after the newest: no jump in the stream, the
  // decode thread fell behind.
  const bool behind = far && newest.record != nullptr && std::fabs(t - TimeOf(newest.record)) <= kJumpSlackSeconds;
  if (slots_[size_t(writePos_)].occupied || behind) {
    // Its frames are lost to the full queue.
    overflowLost_ += ResetCounting();
    // Set after ResetCounting, because Reset clears it. While it is set, pictures refused for want
    // of a key frame still count as lost; after a jump they do not.
    overflowWait_ = true;
  } else if (far) {
    Reset();
  }
  if (IsKey(record)) {
    // Noted only when frames already wait ahead of this key. One that enters an empty ring becomes
    // the head itself, not a later key to skip to.
    if (nextKeyTime_ == 0.0 && slots_[size_t(Before(writePos_))].occupied) nextKeyTime_ = t;
    started_ = true;
    overflowWait_ = false;
  }
  if (!started_) {
    if (overflowWait_ && IsVideoPicture(record)) ++overflowLost_;
    return false;
  }
  Slot& slot = slots_[size_t(writePos_)];
  FreeSlot(slot);
  slot.record = record;
  const double now = NowSeconds();
  if (rebase_) {
    streamBase_ = t;
    wallBase_ = now;
    rebase_ = false;
  } else {
    const double ds = t - streamBase_, dw = now - wallBase_;
    // A frame arriving sooner than its time stamp predicts moves the base back: with ds = 2.0 and
    // dw = 1.5, it and every due time move 0.5 s earlier. Late frames leave it alone.
    if (dw < ds) wallBase_ -= ds - dw;
  }
  slot.occupied = true;
  writePos_ = (writePos_ + 1) % capacity_;
  frameEvent_.Set();
  return true;
}

int CFramePacer::Pop(FrameHandOff** out) {
  *out = nullptr;
  CMyLock guard(&lock_);
  Slot& head = slots_[size_t(readPos_)];
  if (!head.occupied || head.record == nullptr) return kPacerEmpty;
  FrameHandOff* record = head.record;
  const double ft = TimeOf(record);
  const double now = NowSeconds();
  const double d = ft - lastReleasedTime_;
  const uint32_t status = record->header.status;
  if (status == 0) {
    // Only paced frames advance elapsed_, so audio and status frames passing through do not shift
    // the video's due times.
    if (PacedLocked(record)) {
      if (now < DueAtLocked(record)) return kPacerNotDue;
      elapsed_ = elapsed_ == kNoElapsed ? 0.0 : elapsed_ + d;
      lastReleasedTime_ = ft;
    }
    // A nonzero nextKeyTime_ says a later key frame is queued, so the frames before it are
    // skipped. This call releases nothing; the next Pop can take the key.
    if (pullingMode_ && nextKeyTime_ != 0.0 && !IsKey(record)) {
      DropToNextKey();
      return kPacerDropped;
    }
    // Must run before the head slot is cleared: FindNextKey recognises the key there and steps
    // past it.
    if (IsKey(record)) FindNextKey();
  } else if (record->header.seconds == 0) {
    // A status frame carries no time of its own: it gets the current time.
    record->header.seconds = uint32_t(plat::ActiveClock().WallMs() / 1000);
  }
  head = Slot{};
  readPos_ = (readPos_ + 1) % capacity_;
  *out = record;
  return kPacerReleased;
}

bool CFramePacer::PacedLocked(const FrameHandOff* record) const {
  // With no buffering a frame behind which others wait goes at once.
  return record->header.status == 0 && !pullingMode_ && record->header.content == vornnet::kFrameVideo &&
         (bufferingTime_ != 0.0 || QueuedCountLocked() < 1);
}

// With a wall base of 100.0, 0.5 s of buffering, 0.08 s elapsed and a frame 0.04 s after the last
// paced release, the result is 100.62.
double CFramePacer::DueAtLocked(const FrameHandOff* record) const {
  const double e = elapsed_ == kNoElapsed ? 0.0 : elapsed_ + (TimeOf(record) - lastReleasedTime_);
  return wallBase_ + bufferingTime_ + e;
}

void CFramePacer::WaitForFrame(uint32_t maxMs) {
  uint32_t waitMs = maxMs;
  {
    CMyLock guard(&lock_);
    const Slot& head = slots_[size_t(readPos_)];
    if (head.occupied && head.record != nullptr) {
      const double untilDue = PacedLocked(head.record) ? DueAtLocked(head.record) - NowSeconds() : 0.0;
      if (untilDue <= 0.0) {
        // The caller pops everything that is due before it waits again, so
        // the pushes signalled so far need no second wakeup.
        frameEvent_.ResetEvent();
        return;
      }
      // Rounded up so the wait does not end just short of the due time: 0.4 ms becomes 1, not a
      // zero wait that would make the decode loop spin.
      waitMs = uint32_t(std::min(double(maxMs), std::ceil(untilDue * 1000.0)));
    }
  }
  // A push between the look above and this wait has already set the event.
  frameEvent_.Wait(waitMs);
}

void CFramePacer::Wake() { frameEvent_.Set(); }

int CFramePacer::DropToNextKey() {
  int dropped = 0;
  for (int32_t n = 0; n <= capacity_; ++n) {
    Slot& s = slots_[size_t(readPos_)];
    if (!s.occupied || s.record == nullptr || IsKey(s.record)) break;
    FreeSlot(s);
    readPos_ = (readPos_ + 1) % capacity_;
    ++dropped;
  }
  return dropped;
}

bool CFramePacer::FindNextKey() {
  int32_t pos = readPos_;
  const Slot& head = slots_[size_t(pos)];
  if (head.record != nullptr && IsKey(head.record)) pos = (pos + 1) % capacity_;
  for (int32_t walked = 0; walked <= capacity_; ++walked) {
    const Slot& s = slots_[size_t(pos)];
    if (!s.occupied || s.record == nullptr) break;
    if (IsKey(s.record)) {
      nextKeyTime_ = TimeOf(s.record);
      return true;
    }
    pos = (pos + 1) % capacity_;
  }
  nextKeyTime_ = 0.0;
  return false;
}

void CFramePacer::SetBufferingTime(double seconds) {
  CMyLock guard(&lock_);
  bufferingTime_ = seconds;
}

void CFramePacer::SetPullingMode(bool on) {
  CMyLock guard(&lock_);
  pullingMode_ = on;
}

bool CFramePacer::GetPullingMode() const {
  CMyLock guard(&lock_);
  return pullingMode_;
}

void CFramePacer::SetMode(int32_t mode) {
  CMyLock guard(&lock_);
  mode_ = mode;
}

bool CFramePacer::IsVideoPicture(const FrameHandOff* r) {
  return r->header.status == 0 && r->header.content == vornnet::kFrameVideo;
}

// Counts before Reset frees the records. The nested locking works because a thread may re-enter a
// critical section it holds.
uint32_t CFramePacer::ResetCounting() {
  CMyLock guard(&lock_);
  uint32_t count = 0;
  for (const Slot& s : slots_)
    if (s.record != nullptr && IsVideoPicture(s.record)) ++count;
  Reset();
  return count;
}

uint32_t CFramePacer::TakeOverflowLost() {
  CMyLock guard(&lock_);
  return std::exchange(overflowLost_, 0u);
}

void CFramePacer::Reset() {
  CMyLock guard(&lock_);
  overflowWait_ = false;
  nextKeyTime_ = 0.0;
  readPos_ = writePos_ = 0;
  started_ = false;
  for (Slot& s : slots_) FreeSlot(s);
  wallBase_ = 0.0;
  elapsed_ = kNoElapsed;
  rebase_ = true;
}

// A count outside 1 to 10000, or equal to the present one, changes nothing. Otherwise queued
// frames are freed without counting as lost, and both positions restart because they could lie
// outside a smaller ring.
void CFramePacer::SetCapacity(int32_t count) {
  if (count < 1 || count > kMaxCapacity) return;
  CMyLock guard(&lock_);
  if (count == capacity_) return;
  for (Slot& s : slots_) FreeSlot(s);
  slots_.assign(size_t(count), Slot{});
  capacity_ = count;
  readPos_ = writePos_ = 0;
}

uint32_t CFramePacer::GetQueuedSpanMs() const {
  CMyLock guard(&lock_);
  const Slot& head = slots_[size_t(readPos_)];
  const Slot& newest = slots_[size_t(Before(writePos_))];
  if (head.record == nullptr || newest.record == nullptr) return 0;
  // Signed, so a newest frame stamped earlier than the head yields 0 instead of wrapping to a huge
  // span.
  const int64_t span = int64_t(newest.record->header.TimeMs()) - int64_t(head.record->header.TimeMs());
  return span <= 0 ? 0u : uint32_t(std::min<int64_t>(span, 0xFFFFFFFF));
}

int32_t CFramePacer::QueuedCountLocked() const {
  // Once writing has wrapped, capacity 10, read 8 and write 3 give 10 - (8 - 3) = 5 frames.
  return writePos_ >= readPos_ ? writePos_ - readPos_ : capacity_ - (readPos_ - writePos_);
}

int32_t CFramePacer::QueuedCount() const {
  CMyLock guard(&lock_);
  return QueuedCountLocked();
}

bool CFramePacer::IsHeadEmpty() const {
  CMyLock guard(&lock_);
  return !slots_[size_t(readPos_)].occupied;
}

int32_t CFramePacer::GetWritePos() const {
  CMyLock guard(&lock_);
  return writePos_;
}

void CFramePacer::DiscardHead() {
  CMyLock guard(&lock_);
  slots_[size_t(readPos_)] = Slot{};
  readPos_ = (readPos_ + 1) % capacity_;
}

}  // namespace vorn::pipeline
