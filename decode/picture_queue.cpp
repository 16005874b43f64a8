/*
 * Passes copies of decoded pictures from a producer to a consumer through a bounded queue. Push
 * copies the planes outside the lock and holds it only to fetch a spare record and to append, so
 * Pop is not held up by the copying. The record dropped from a full queue becomes the spare of the
 * next push.
 */
#include "decode/picture_queue.h"

#include <cstring>

#include "platform/base/my_lock.h"

namespace vorn::decode {

namespace {

void CopyPlane(std::vector<uint8_t>& to, const uint8_t* from, size_t bytes) {
  // A reused record keeps its capacity, so pictures of a steady size are copied without a new
  // allocation.
  to.resize(bytes);
  if (bytes != 0) std::memcpy(to.data(), from, bytes);
}

}  // namespace

// A bound of 0 becomes 1; otherwise each push would drop its own picture.
CPictureQueue::CPictureQueue(size_t bound) : bound_(bound == 0 ? 1 : bound) {
  InitializeCriticalSectionAndSpinCount(&lock_, 2000);
}

CPictureQueue::~CPictureQueue() {
  enabled_ = false;
  DeleteCriticalSection(&lock_);
}

void CPictureQueue::Push(const uint8_t* y, const uint8_t* u, const uint8_t* v, int32_t width,
                         int32_t height, int32_t lineY, int32_t lineU, int32_t lineV, int32_t packetSize) {
  if (!enabled_ || y == nullptr || u == nullptr || (v == nullptr && lineV != 0)) return;
  if (width <= 0 || height <= 0 || height > 65536 || lineY < width || lineU < 0 || lineV < 0) return;
  std::unique_ptr<PictureRecord> record;
  {
    CMyLock guard(&lock_);
    record = std::move(spare_);
  }
  if (!record) record = std::make_unique<PictureRecord>();
  const size_t chromaRows = size_t(height) / 2;
  CopyPlane(record->y, y, size_t(lineY) * size_t(height));
  CopyPlane(record->u, u, size_t(lineU) * chromaRows);
  CopyPlane(record->v, v, size_t(lineV) * chromaRows);
  record->width = width;
  record->height = height;
  record->lineY = lineY;
  record->lineU = lineU;
  record->lineV = lineV;
  record->packetSize = packetSize;
  CMyLock guard(&lock_);
  // Numbered under the same lock that appends, so queue order and sequence order agree.
  record->sequence = nextSequence_++;
  records_.push_back(std::move(record));
  // One push adds one record, so dropping one is enough: with a bound of 8, the ninth push removes
  // the first.
  if (records_.size() > bound_) {
    // Drop oldest: the consumer catches up with the newest picture.
    spare_ = std::move(records_.front());
    records_.pop_front();
  }
}

void CPictureQueue::SetEnabled(bool enabled) { enabled_ = enabled; }
bool CPictureQueue::IsEnabled() const { return enabled_; }

std::unique_ptr<PictureRecord> CPictureQueue::Pop() {
  CMyLock guard(&lock_);
  if (records_.empty()) return nullptr;
  std::unique_ptr<PictureRecord> r = std::move(records_.front());
  records_.pop_front();
  return r;
}

void CPictureQueue::Clear() {
  CMyLock guard(&lock_);
  records_.clear();
  spare_.reset();
}

size_t CPictureQueue::Size() const {
  CMyLock guard(&lock_);
  return records_.size();
}

}  // namespace vorn::decode
