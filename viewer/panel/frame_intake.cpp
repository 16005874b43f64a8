/*
 * Takes in the compressed frames of a panel's channel and keeps what the panel needs from them
 * later. OnFrameReceived checks the length, hands the frame to the recording, then under the
 * drawing lock stores it as the last frame, updates the caption facts and queues it; a key frame
 * starts the queue afresh. Readers get copies. Locks nest in the order drawing lock, then
 * queueLock_ or namesLock_, with the renderer lock innermost.
 */
#include "viewer/panel/frame_intake.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/services/resolution_size_table.h"
#include "platform/base/clock.h"
#include "platform/base/settings.h"

namespace vorn::viewer {

namespace {

constexpr size_t kSpareBytes = 1024;
constexpr size_t kFirstBufferBytes = 32768;

uint64_t NowMs() { return plat::ActiveClock().SteadyMs(); }

// A copy of the record with its own data block of length + 1,024 bytes,
// allocated so that the receiver frees it with VornFree.
bool CopyOut(const FrameHandOff& from, const uint8_t* data, size_t length, FrameHandOff* out) {
  // The whole block is zeroed, so the spare bytes after the data read as zero. An empty frame
  // still gets a block to free, and a failed allocation leaves the output record as it was.
  auto* block = static_cast<uint8_t*>(VornAlloc(length + kSpareBytes));
  if (!block) return false;
  std::memset(block, 0, length + kSpareBytes);
  if (length) std::memcpy(block, data, length);
  out->arrivalMs = from.arrivalMs;
  out->secondTime = from.secondTime;
  out->header = from.header;
  out->data = block;
  return true;
}

}  // namespace

FrameQueueLimits FrameQueueLimits::FromSettings() {
  FrameQueueLimits l;
  // An empty value, a text without a leading number and 0 all give the default; "50x" reads as 50.
  const auto read = [](const char* name, size_t fallback) {
    const std::string v = plat::Setting(name);
    if (v.empty()) return fallback;
    const unsigned long long n = std::strtoull(v.c_str(), nullptr, 10);
    return n ? size_t(n) : fallback;
  };
  l.maxFrames = read("VORN_PANEL_QUEUE_FRAMES", l.maxFrames);
  l.maxBytes = read("VORN_PANEL_QUEUE_BYTES", l.maxBytes);
  return l;
}

CPanelFrameIntake::CPanelFrameIntake(CPanelContext& context, CPanelDrawingGlue& drawing, vorn::record::CPanelRecording& recording,
                                     PanelCounters& counters)
    : ctx_(context), drawing_(drawing), recording_(recording), counters_(counters),
      limits_(FrameQueueLimits::FromSettings()) {}

CPanelFrameIntake::~CPanelFrameIntake() = default;

void CPanelFrameIntake::OnFrameReceived(const FrameHandOff* r, uint8_t ptzBox, size_t receivedBytes) {
  CRITICAL_SECTION* const drawingLock = drawing_.DrawingLock();
  if (!r) {
    EnterCriticalSection(drawingLock);
    lastFrame_.header = vornnet::ZeroFrameHeader();
    LeaveCriticalSection(drawingLock);
    return;
  }
  const vornnet::FrameHeader& h = r->header;
  // Every picture frame shown to the panel counts, also one it does not keep
  // below: the decoder still makes a picture of it.
  if (h.status == 0) counters_.received.fetch_add(1);
  const uint8_t format = h.EncodingByte();
  const size_t length = h.dataLength;
  // The length is the device's word: never copy more than was received.
  if (length > receivedBytes || (length && !r->data)) return;
  if (format >= 4 && length < 130) return;
  // The recording sees every frame before it joins the group queue, so a
  // start copies the group without the frame it is about to write itself.
  if (drawing_.MayDraw()) recording_.WriteRecordFrame(r);

  EnterCriticalSection(drawingLock);
  // Asked again under the lock, because the answer may have changed while the recording was
  // writing.
  if (!drawing_.MayDraw()) {
    LeaveCriticalSection(drawingLock);
    return;
  }
  // The buffer is replaced when too small and otherwise reused: 40,000 bytes replace a buffer of
  // 32,768, and 20,000 then fit. An empty frame still gets one byte, because a null buffer means
  // that there is no last frame.
  if (length > lastCapacity_ || !lastBuffer_) {
    lastBuffer_.reset();
    lastCapacity_ = 0;
    // The lock is entered and left by hand, so an exception from a throwing new would leave it
    // held.
    lastBuffer_.reset(new (std::nothrow) uint8_t[std::max(length, size_t(1))]());
    if (!lastBuffer_) {
      lastFrame_.header = vornnet::ZeroFrameHeader();
      LeaveCriticalSection(drawingLock);
      return;
    }
    lastCapacity_ = std::max(length, size_t(1));
  }
  const uint32_t seconds = h.seconds;
  // Keeps the local time at which the device's second last moved, so a stamp that has stopped
  // shows even while frames keep coming.
  if (seconds != lastSeconds_) {
    lastSeconds_ = seconds;
    lastChangeSeconds_ = int64_t(NowMs() / 1000);
  }
  lastFrame_.arrivalMs = r->arrivalMs;
  lastFrame_.secondTime = r->secondTime;
  if (length) std::memcpy(lastBuffer_.get(), r->data, length);
  lastFrame_.header = h;
  lastFrame_.data = lastBuffer_.get();
  lastArrivalMs_ = NowMs();
  const int aspect = format & 0x7F;
  if (h.content == vornnet::kFrameVideo) lastVideoEncoding_.store(format);
  drawing_.SetResolutionCode(h.resolution);
  UpdateFrameFacts(h, r->data, length);

  // Any non-zero key word counts, so a device writing 2 still starts a group.
  const bool key = h.IsKeyFrame();
  if (key || format >= 4) {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (key) {
      queue_.clear();
      queuedBytes_ = 0;
      waitingForKey_ = false;
    }
    if (!waitingForKey_) {
      // With a limit of 600, the 600th frame still fits (599 + 1) and the 601st empties the queue
      // and is not kept either.
      if (queue_.size() + 1 > limits_.maxFrames || queuedBytes_ + length > limits_.maxBytes) {
        queue_.clear();
        queuedBytes_ = 0;
        waitingForKey_ = true;
      } else {
        QueuedFrame q;
        q.record = *r;
        q.record.data = nullptr;
        q.record.header.noDraw = 1;
        q.data.reset(new (std::nothrow) uint8_t[length + kSpareBytes]());
        if (q.data && length) std::memcpy(q.data.get(), r->data, length);
        // If the block could not be allocated, the entry stays with its header and length 0, which
        // keeps queuedBytes_ in step with the bytes held.
        q.length = q.data ? length : 0;
        queuedBytes_ += q.length;
        queue_.push_back(std::move(q));
      }
    }
  }
  panelWord104_ = h.panelWord;

  PictureAspect& picture = drawing_.Aspect();
  if (aspect != picture.code) {
    // The drawing surface belongs to the connection's lock; a frame that
    // arrives before the lock is known has no surface to release.
    if (CRITICAL_SECTION* lock = connectionLock_.load()) {
      EnterCriticalSection(lock);
      LeaveCriticalSection(lock);
    }
    picture.code = aspect;
    const uint8_t code = h.resolution;
    // The code comes from the device and indexes a table, so its range is checked first. An empty
    // entry keeps the earlier size.
    if (code < kResolutionCodeCount) {
      const PictureSize size = ResolutionSizeTable()[code][1];
      if (size.width > 0 && size.height > 0) {
        picture.width = float(size.width);
        picture.height = float(size.height);
      }
    }
  }
  ptzBox_ = ptzBox;
  const uint32_t ptz = h.attribute;
  const bool ptzChanged = ptzAvailable_.exchange(ptz) != ptz;
  counters_.AddBytes(length);

  // A title in hand ends the search until ClearCameraTitle empties it; an empty result lets the
  // next frame try.
  if (cameraTitle_.empty() && h.version >= 3) {
    const uint8_t* d = r->data;
    size_t start = 0, count = 0;
    if (h.version >= 5) {
      if (length >= 1) {
        // The last byte counts the title bytes in front of it: with length 1000 and a last byte of
        // 10, the title is bytes 989 to 998. A count larger than the rest of the frame gives no
        // title.
        const size_t n = d[length - 1];
        if (n <= length - 1) {
          start = length - 1 - n;
          count = n;
        }
      }
    } else if (length >= 24) {
      // Versions 3 and 4 use the last 24 bytes: length 1000 gives start 976.
      start = length - 24;
      count = 24;
    }
    count = std::min(count, size_t(127));
    if (count) {
      std::string title(reinterpret_cast<const char*>(d + start), count);
      title.resize(std::strlen(title.c_str()));
      if (title != cameraTitle_) {
        std::lock_guard<std::mutex> names(namesLock_);
        cameraTitle_ = title;
        DrawGuard g(drawing_.RendererLock());
        drawing_.Fields().cameraTitle = title;
      }
    }
  }
  LeaveCriticalSection(drawingLock);
  if (ptzChanged) ctx_.PostToSelf(msg::kPtzAvailability, 0, 0);
}

namespace {
// The caption's texts of a GPS block; a frame without one leaves them empty.
render::GpsFields GpsCaption(const vornnet::FrameHeader& h, const uint8_t* data, size_t length) {
  render::GpsFields out;
  vornnet::GpsBlock b;
  if (h.content != vornnet::kFrameVideo || !vornnet::ReadGpsBlock(h, data, length, b)) return out;
  auto coordinate = [](uint32_t w) {
    char text[32];
    // The remainder of a ten-millionth split is divided by 600 to give four decimals: 520300000
    // gives 52 and 300000 / 600 = 500, printed as "52.0500". Without the zero padding it would
    // read 52.500.
    std::snprintf(text, sizeof text, "%u.%04u", w / 10000000u, (w % 10000000u) / 600u);
    return std::string(text);
  };
  char speed[32];
  std::snprintf(speed, sizeof speed, "%u.%03u", b.speedMilli / 1000u, b.speedMilli % 1000u);
  out.state = b.state;
  out.id = b.unitId;
  out.driverId = b.driverId;
  out.latitude = coordinate(b.latitude);
  out.longitude = coordinate(b.longitude);
  out.speed = speed;
  out.present = true;
  return out;
}
}  // namespace

// The caller holds the drawing lock and has already stamped lastFrame_, from which the arrival
// time is read.
void CPanelFrameIntake::UpdateFrameFacts(const vornnet::FrameHeader& h, const uint8_t* data, size_t length) {
  render::GpsFields gps = GpsCaption(h, data, length);
  DrawGuard g(drawing_.RendererLock());
  // A video frame without a GPS block clears the caption's earlier values; other content leaves
  // them.
  if (h.content == vornnet::kFrameVideo) drawing_.Fields().gps = std::move(gps);
  render::FrameFacts& f = drawing_.Fields().frame;
  f.present = true;
  f.stamp = lastFrame_.arrivalMs;
  f.time = int64_t(h.seconds);
  f.zoneA = h.ZoneA();
  f.daylightA = uint8_t(h.word52);
  f.eventMask = h.eventMask;
  static_assert(sizeof f.cells == vornnet::kSubCellBytes);
  vornnet::SubCellBytes(h, f.cells);
  f.tamper = uint8_t(h.verify);
  f.encodingType = h.EncodingByte();
  f.keyFrame = h.IsKeyFrame();
}

int CPanelFrameIntake::PopQueuedFrame(FrameHandOff* out) {
  if (!out) return 0;
  std::lock_guard<std::mutex> lock(queueLock_);
  if (queue_.empty()) return 0;
  const QueuedFrame& q = queue_.front();
  // Copied under the queue lock, because q refers into the deque and the next key frame clears it.
  return CopyOut(q.record, q.data.get(), q.length, out) ? 1 : 0;
}

// waitingForKey_ is left alone, so a queue dropped for its size goes on waiting for a key frame.
void CPanelFrameIntake::ClearFrameQueue() {
  std::lock_guard<std::mutex> lock(queueLock_);
  queue_.clear();
  queuedBytes_ = 0;
}

size_t CPanelFrameIntake::QueuedFrames() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

void CPanelFrameIntake::SetFrameQueueLimits(const FrameQueueLimits& limits) {
  std::lock_guard<std::mutex> lock(queueLock_);
  limits_ = limits;
}

// The copies run oldest first and own their bytes, so they stay valid after the lock is gone.
// Their headers carry the noDraw value of 1 set at intake.
std::vector<vorn::record::QueuedRecordFrame> CPanelFrameIntake::CopyQueuedFrames() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  std::vector<vorn::record::QueuedRecordFrame> frames;
  frames.reserve(queue_.size());
  for (const QueuedFrame& q : queue_) {
    vorn::record::QueuedRecordFrame f;
    f.header = q.record.header;
    if (q.data && q.length) f.data.assign(q.data.get(), q.data.get() + q.length);
    frames.push_back(std::move(f));
  }
  return frames;
}

void CPanelFrameIntake::CopyLastFrame(FrameHandOff* out) { (void)CopyLastFrameData(out); }

size_t CPanelFrameIntake::CopyLastFrameData(FrameHandOff* out) {
  if (!out) return 0;
  DrawGuard g(drawing_.DrawingLock());
  if (!lastBuffer_) return 0;
  // The smaller value bounds the read by the buffer. A last frame of zero bytes returns 0 but
  // still hands out a block that the caller frees.
  const size_t length = std::min<size_t>(lastFrame_.header.dataLength, lastCapacity_);
  return CopyOut(lastFrame_, lastBuffer_.get(), length, out) ? length : 0;
}

std::array<uint8_t, vornnet::kFrameHeaderSize> CPanelFrameIntake::LastHeaderBytes() const {
  std::array<uint8_t, vornnet::kFrameHeaderSize> out{};
  DrawGuard g(drawing_.DrawingLock());
  // AllocateFirstBuffer makes a buffer before any frame has come, so the data pointer, which a
  // received frame sets, is tested as well.
  if (lastBuffer_ && lastFrame_.data) vornnet::BuildFrameHeader(lastFrame_.header, out.data());
  return out;
}

void CPanelFrameIntake::FreeLastFrame() {
  DrawGuard g(drawing_.DrawingLock());
  lastBuffer_.reset();
  lastCapacity_ = 0;
  lastFrame_ = FrameHandOff{};
  lastArrivalMs_ = 0;
}

void CPanelFrameIntake::FreeFrameBuffers() {
  FreeLastFrame();
  ClearFrameQueue();
}

void CPanelFrameIntake::AllocateFirstBuffer() {
  DrawGuard g(drawing_.DrawingLock());
  lastBuffer_.reset(new (std::nothrow) uint8_t[kFirstBufferBytes]());
  // If the allocation fails, OnFrameReceived finds no buffer and makes one for the next frame.
  if (lastBuffer_) lastCapacity_ = kFirstBufferBytes;
}

uint32_t CPanelFrameIntake::VideoStandard() const { return lastFrame_.header.standard; }

void CPanelFrameIntake::ClearArrivalTimes() {
  lastArrivalMs_ = 0;
  lastFrame_.arrivalMs = lastFrame_.secondTime = 0;
}

std::string CPanelFrameIntake::CameraTitleCopy() const {
  std::lock_guard<std::mutex> names(namesLock_);
  return cameraTitle_;
}

void CPanelFrameIntake::ClearCameraTitle() {
  {
    // Both locks are dropped before the renderer lock is taken. A later frame that carries a title
    // fills it again.
    DrawGuard g(drawing_.DrawingLock());
    std::lock_guard<std::mutex> names(namesLock_);
    cameraTitle_.clear();
  }
  DrawGuard g(drawing_.RendererLock());
  drawing_.Fields().cameraTitle.clear();
}

}  // namespace vorn::viewer
