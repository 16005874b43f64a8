#pragma once
// Hands decoded YUV 4:2:0 pictures from the decode thread to the thread that
// draws them. Bounded: a push into a full queue drops the oldest picture, so
// a slow consumer sees the newest pictures and memory stays flat.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/base/sync.h"

namespace vorn::decode {

// One decoded picture with its own plane copies; owned by the queue until
// popped, then by the consumer.
struct PictureRecord {
  std::vector<uint8_t> y, u, v;  // lineY x height, lineU and lineV x height / 2 bytes
  int32_t width = 0;
  int32_t height = 0;
  int32_t lineY = 0, lineU = 0, lineV = 0;
  int32_t packetSize = 0;
  // Rises by one with every accepted push, so the consumer draws each picture once.
  uint64_t sequence = 0;
};

class CPictureQueue {
 public:
  static constexpr size_t kDefaultBound = 8;
  explicit CPictureQueue(size_t bound = kDefaultBound);
  ~CPictureQueue();
  CPictureQueue(const CPictureQueue&) = delete;
  CPictureQueue& operator=(const CPictureQueue&) = delete;

  // Decode thread. Copies the planes when enabled; does nothing otherwise or
  // for a negative or absurd size. Line sizes are copied whole. An NV12
  // surface passes its interleaved chroma as `u` and no `v` (lineV 0).
  void Push(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width, int32_t height,
            int32_t lineY, int32_t lineU, int32_t lineV, int32_t packetSize);
  // Any thread.
  void SetEnabled(bool enabled);
  bool IsEnabled() const;
  // The oldest picture, or null when empty.
  std::unique_ptr<PictureRecord> Pop();
  void Clear();
  size_t Size() const;

 private:
  const size_t bound_;
  mutable CRITICAL_SECTION lock_;
  std::deque<std::unique_ptr<PictureRecord>> records_;  // guarded by lock_
  uint64_t nextSequence_ = 1;                           // guarded by lock_
  std::unique_ptr<PictureRecord> spare_;                // guarded by lock_: a dropped record reused
  std::atomic<bool> enabled_{false};
};

}  // namespace vorn::decode
