#include "viewer/vorn_viewer_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "control/resources/resolution_size_table.h"
#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "viewer/vorn_viewer_manager.h"

namespace vorn::viewer {

namespace {

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void WriteU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
constexpr size_t kSpareBytes = 1024;
constexpr size_t kFirstBufferBytes = 32768;
constexpr UINT_PTR kTimerBusy = 4, kTimerDelayedReset = 5, kTimerStatistics = 100, kTimerListenBlink = 101,
                   kTimerWatchdog = 104;
constexpr uint64_t kStallMs = 30000;

uint64_t NowMs() { return plat::ActiveClock().SteadyMs(); }

std::string Format(const char* pattern, int value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// A copy of the record with its own data block of length + 1,024 bytes,
// allocated so that the receiver frees it with VornFree.
bool CopyOut(const FrameHandOff& from, const uint8_t* data, size_t length, FrameHandOff* out) {
  auto* block = static_cast<uint8_t*>(VornAlloc(length + kSpareBytes));
  if (!block) return false;
  std::memset(block, 0, length + kSpareBytes);
  if (length) std::memcpy(block, data, length);
  out->arrivalMs = from.arrivalMs;
  out->secondTime = from.secondTime;
  std::memcpy(out->header, from.header, sizeof out->header);
  out->data = block;
  return true;
}

}  // namespace

FrameQueueLimits FrameQueueLimits::FromSettings() {
  FrameQueueLimits l;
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

CVORNViewerPanel::CVORNViewerPanel(int index) : index_(index) { InitMembers(); }

void CVORNViewerPanel::InitMembers() {
  InitializeCriticalSection(&drawingLock_);
  limits_ = FrameQueueLimits::FromSettings();
  for (auto& b : buttons_) b.visibilityWord = true;
}

CVORNViewerPanel::~CVORNViewerPanel() {
  StopDrawing();
  FreeFrameBuffers();
  link_.reset();
  DeleteCriticalSection(&drawingLock_);
}

void CVORNViewerPanel::Create(std::unique_ptr<CWindowLink> link) {
  link_ = std::move(link);
  for (auto& b : buttons_) {
    b.exists = true;
    b.visible = false;
  }
}

void CVORNViewerPanel::StopDrawing() {
  // Clearing "may draw" under the lock that every draw and intake takes first
  // means none starts after this; then wait for one already running.
  EnterCriticalSection(&drawingLock_);
  mayDraw_.store(false);
  LeaveCriticalSection(&drawingLock_);
  while (true) {
    EnterCriticalSection(&drawingLock_);
    const bool busy = drawing_.load();
    LeaveCriticalSection(&drawingLock_);
    if (!busy) break;
    plat::SleepMs(1);
  }
}

void CVORNViewerPanel::Destroy() {
  state_ = 0;
  ptzMode_ = false;
  StopDrawing();
  for (UINT_PTR id : {UINT_PTR(1), UINT_PTR(2), UINT_PTR(3), UINT_PTR(4), UINT_PTR(9), UINT_PTR(10)}) KillTimer(id);
  for (auto& b : buttons_) b.exists = false;
}

void CVORNViewerPanel::SetTimer(UINT_PTR id, UINT ms) {
  if (!TimerRunning(id)) runningTimers_.push_back(id);
  if (link_) link_->SetTimer(id, ms);
}

void CVORNViewerPanel::KillTimer(UINT_PTR id) {
  const auto it = std::find(runningTimers_.begin(), runningTimers_.end(), id);
  if (it == runningTimers_.end()) return;
  runningTimers_.erase(it);
  if (link_) link_->KillTimer(id);
}

bool CVORNViewerPanel::TimerRunning(UINT_PTR id) const {
  return std::find(runningTimers_.begin(), runningTimers_.end(), id) != runningTimers_.end();
}

// --- Frame intake ---------------------------------------------------------

void CVORNViewerPanel::OnFrameReceived(const FrameHandOff* r, uint8_t ptzBox, size_t receivedBytes) {
  if (!r) {
    EnterCriticalSection(&drawingLock_);
    std::memset(lastFrame_.header, 0, sizeof lastFrame_.header);
    LeaveCriticalSection(&drawingLock_);
    return;
  }
  const uint8_t* h = r->header;
  const uint8_t format = h[33];
  const size_t length = ReadU32(h + 60);
  // The length is the device's word: never copy more than was received.
  if (length > receivedBytes || (length && !r->data)) return;
  if (format >= 4 && length < 130) return;

  EnterCriticalSection(&drawingLock_);
  if (!mayDraw_.load()) {
    LeaveCriticalSection(&drawingLock_);
    return;
  }
  if (length > lastCapacity_ || !lastBuffer_) {
    lastBuffer_.reset();
    lastCapacity_ = 0;
    lastBuffer_.reset(new (std::nothrow) uint8_t[std::max(length, size_t(1))]());
    if (!lastBuffer_) {
      std::memset(lastFrame_.header, 0, sizeof lastFrame_.header);
      LeaveCriticalSection(&drawingLock_);
      return;
    }
    lastCapacity_ = std::max(length, size_t(1));
  }
  const uint32_t seconds = ReadU32(h + 44);
  if (seconds != lastSeconds_) {
    lastSeconds_ = seconds;
    lastChangeSeconds_ = int64_t(NowMs() / 1000);
  }
  lastFrame_.arrivalMs = r->arrivalMs;
  lastFrame_.secondTime = r->secondTime;
  if (length) std::memcpy(lastBuffer_.get(), r->data, length);
  std::memcpy(lastFrame_.header, h, sizeof lastFrame_.header);
  lastFrame_.data = lastBuffer_.get();
  lastArrivalMs_ = NowMs();
  const int aspect = format & 0x7F;

  // Any non-zero key word counts, so a device writing 2 still starts a group.
  const bool key = ReadU32(h + 112) != 0;
  if (key || format >= 4) {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (key) {
      queue_.clear();
      queuedBytes_ = 0;
      waitingForKey_ = false;
    }
    if (!waitingForKey_) {
      if (queue_.size() + 1 > limits_.maxFrames || queuedBytes_ + length > limits_.maxBytes) {
        queue_.clear();
        queuedBytes_ = 0;
        waitingForKey_ = true;
      } else {
        QueuedFrame q;
        q.record = *r;
        q.record.data = nullptr;
        WriteU32(q.record.header + 108, 1);
        q.data.reset(new (std::nothrow) uint8_t[length + kSpareBytes]());
        if (q.data && length) std::memcpy(q.data.get(), r->data, length);
        q.length = q.data ? length : 0;
        queuedBytes_ += q.length;
        queue_.push_back(std::move(q));
      }
    }
  }
  panelWord104_ = ReadU32(h + 104);

  if (aspect != aspectCode_) {
    // The drawing surface belongs to the connection's lock; a frame that
    // arrives before the lock is known has no surface to release.
    if (CRITICAL_SECTION* lock = connectionLock_.load()) {
      EnterCriticalSection(lock);
      LeaveCriticalSection(lock);
    }
    aspectCode_ = aspect;
    const uint8_t code = h[90];
    if (code < kResolutionCodeCount) {
      const PictureSize size = ResolutionSizeTable()[code][1];
      if (size.width > 0 && size.height > 0) {
        aspectWidth_ = float(size.width);
        aspectHeight_ = float(size.height);
      }
    }
  }
  ptzBox_ = ptzBox;
  const uint32_t ptz = ReadU32(h + 96);
  const bool ptzChanged = ptzAvailable_.exchange(ptz) != ptz;
  byteCounters_[counterIndex_.load() % 5].fetch_add(uint32_t(length));

  if (cameraTitle_.empty() && h[1] >= 3) {
    const uint8_t* d = r->data;
    size_t start = 0, count = 0;
    if (h[1] >= 5) {
      if (length >= 1) {
        const size_t n = d[length - 1];
        if (n <= length - 1) {
          start = length - 1 - n;
          count = n;
        }
      }
    } else if (length >= 24) {
      start = length - 24;
      count = 24;
    }
    count = std::min(count, size_t(127));
    if (count) {
      std::string title(reinterpret_cast<const char*>(d + start), count);
      title.resize(std::strlen(title.c_str()));
      if (title != cameraTitle_) cameraTitle_ = title;
    }
  }
  LeaveCriticalSection(&drawingLock_);
  if (ptzChanged && link_) link_->PostToSelf(msg::kPtzAvailability, 0, 0);
}

int CVORNViewerPanel::PopQueuedFrame(FrameHandOff* out) {
  if (!out) return 0;
  std::lock_guard<std::mutex> lock(queueLock_);
  if (queue_.empty()) return 0;
  const QueuedFrame& q = queue_.front();
  return CopyOut(q.record, q.data.get(), q.length, out) ? 1 : 0;
}

void CVORNViewerPanel::ClearFrameQueue() {
  std::lock_guard<std::mutex> lock(queueLock_);
  queue_.clear();
  queuedBytes_ = 0;
}

size_t CVORNViewerPanel::QueuedFrames() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

void CVORNViewerPanel::SetFrameQueueLimits(const FrameQueueLimits& limits) {
  std::lock_guard<std::mutex> lock(queueLock_);
  limits_ = limits;
}

void CVORNViewerPanel::CopyLastFrame(FrameHandOff* out) {
  if (!out) return;
  EnterCriticalSection(&drawingLock_);
  if (lastBuffer_) CopyOut(lastFrame_, lastBuffer_.get(), std::min<size_t>(ReadU32(lastFrame_.header + 60), lastCapacity_), out);
  LeaveCriticalSection(&drawingLock_);
}

void CVORNViewerPanel::FreeLastFrame() {
  EnterCriticalSection(&drawingLock_);
  lastBuffer_.reset();
  lastCapacity_ = 0;
  lastFrame_ = FrameHandOff{};
  lastArrivalMs_ = 0;
  LeaveCriticalSection(&drawingLock_);
}

void CVORNViewerPanel::FreeFrameBuffers() {
  FreeLastFrame();
  ClearFrameQueue();
}

uint32_t CVORNViewerPanel::HeaderWord(size_t offset) const { return ReadU32(lastFrame_.header + offset); }

// --- Drawing ----------------------------------------------------------------

PanelRect CVORNViewerPanel::PictureRect() const {
  const int w = clientWidth_, h = clientHeight_;
  if (viewMode_ != 2 || w <= 0 || h <= 0 || aspectWidth_ <= 0 || aspectHeight_ <= 0) return {0, 0, w, h};
  // Ratio: the largest rectangle of the picture's aspect, centred.
  const double aspect = double(aspectWidth_) / aspectHeight_;
  int pw = w, ph = int(w / aspect);
  if (ph > h) {
    ph = h;
    pw = int(h * aspect);
  }
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

int CVORNViewerPanel::DrawFrame(const PanelPicture& p, bool throttle) {
  EnterCriticalSection(&drawingLock_);
  if (!mayDraw_.load()) {
    LeaveCriticalSection(&drawingLock_);
    return 0;
  }
  drawing_.store(true);
  int result = 0;
  const uint64_t now = NowMs();
  if (clientWidth_ <= 0 || clientHeight_ <= 0) {
    result = -1;
  } else if (throttle && lastDrawMs_ && now - lastDrawMs_ < 30) {
    result = 0;
  } else if (p.bits && p.width > 0 && p.height > 0 && (p.bytesPerPixel == 3 || p.bytesPerPixel == 4) &&
             p.stride >= p.width * p.bytesPerPixel) {
    const PanelRect r = PictureRect();
    pictureWidth_ = p.width;
    pictureHeight_ = p.height;
    for (int y = 0; y < r.height; ++y) {
      int sy = int(int64_t(y) * p.height / r.height);
      if (p.bottomUp) sy = p.height - 1 - sy;
      const uint8_t* row = p.bits + size_t(sy) * size_t(p.stride);
      uint32_t* dst = framebuffer_.data() + size_t(r.y + y) * size_t(clientWidth_) + size_t(r.x);
      for (int x = 0; x < r.width; ++x) {
        const uint8_t* px = row + size_t(int64_t(x) * p.width / r.width) * size_t(p.bytesPerPixel);
        dst[x] = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
      }
    }
    lastDrawMs_ = now;
    frameCounter_.fetch_add(1);
  }
  drawing_.store(false);
  LeaveCriticalSection(&drawingLock_);
  return result;
}

std::vector<uint32_t> CVORNViewerPanel::FramebufferCopy() const {
  auto* self = const_cast<CVORNViewerPanel*>(this);
  EnterCriticalSection(&self->drawingLock_);
  std::vector<uint32_t> copy = framebuffer_;
  LeaveCriticalSection(&self->drawingLock_);
  return copy;
}

// --- State and buttons ------------------------------------------------------

void CVORNViewerPanel::FirstConnectionInit() {
  FreeFrameBuffers();
  EnterCriticalSection(&drawingLock_);
  lastBuffer_.reset(new (std::nothrow) uint8_t[kFirstBufferBytes]());
  if (lastBuffer_) lastCapacity_ = kFirstBufferBytes;
  LeaveCriticalSection(&drawingLock_);
  for (auto& b : buttons_) b.image = ButtonImage::Normal;
}

void CVORNViewerPanel::ResetPanel(bool keepNames) {
  dzoomOn_ = false;
  dzStep_ = kDZoomNone;
  std::fill(std::begin(dzWindow_), std::end(dzWindow_), 0.0);
  recordingWord_ = 0;
  stallHold_ = 0;
  if (!keepNames) {
    statusText_.clear();
    EnterCriticalSection(&drawingLock_);
    cameraTitle_.clear();
    LeaveCriticalSection(&drawingLock_);
  }
  state_ = 0;
  channel_ = -1;
  ptzMode_ = false;
  ptzDrag_ = false;
  ClearFrameQueue();
  FreeLastFrame();
  resolutionMap_.clear();
}

void CVORNViewerPanel::SetState(int s, uint8_t playback, uint64_t t, bool keep) {
  if (s == state_ && s != 0) return;
  state_ = s;
  playback_ = playback;
  connectionTime_ = t;
  if (s >= 1 && !everConnected_) {
    FirstConnectionInit();
    everConnected_ = true;
    redrawNeeded_ = true;
  }
  if (s == 0) ResetPanel(keep);
  if (s != 6) {
    KillTimer(kTimerStatistics);
    KillTimer(kTimerWatchdog);
    fpsText_.clear();
    kbpsText_.clear();
    for (auto& c : byteCounters_) c.store(0);
    frameCounter_.store(0);
    recordingWord_ = 0;
  }
  if (s == 6 && !TimerRunning(kTimerStatistics)) {
    for (auto& c : byteCounters_) c.store(0);
    counterIndex_.store(0);
    frameCounter_.store(0);
    SetTimer(kTimerStatistics, 1000);
    fpsText_ = Format(HostStyle() == 1 ? "%d pps" : "%d fps", 1);
    buttons_[4].image = ButtonImage::Normal;
    if (link_) link_->PostToSelf(msg::kSetRecordButton, 0, 0);
  }
  if (s == 4) {
    SetTimer(kTimerWatchdog, 1000);
    connectingSinceMs_ = NowMs();
  }
  if (s == 0 || s == 8 || s == 9) {
    for (int i = 0; i < 4; ++i)
      if (buttons_[i].exists) buttons_[i].image = ButtonImage::Disabled;
    selectedStream_ = 0;
  } else if (t == 0) {
    KillTimer(kTimerDelayedReset);
  }
  if (s == 0) {
    streamCount_ = 0;
    resolutionMap_.clear();
  }
}

void CVORNViewerPanel::LayoutButtons() {
  int n = 0;
  for (const auto& b : buttons_) n += b.visible ? 1 : 0;
  const int right = clientWidth_;
  int k = 0;
  for (auto& b : buttons_) {
    if (!b.visible) continue;
    b.rect = {right - (n - k) * 15 - k + 3, 1, 14, 13};
    ++k;
  }
}

void CVORNViewerPanel::PostMove(int x, int y, int width, int height) {
  if (link_) link_->PostToSelf(msg::kPanelMove, PackPoint(x, y), LPARAM(PackSize(width, height)));
}

void CVORNViewerPanel::PostShow(int command) {
  if (link_) link_->PostToSelf(msg::kPanelShow, WPARAM(command), 0);
}

void CVORNViewerPanel::ApplyMove(uint64_t wParam, uint64_t lParam) {
  int x, y, w, h;
  UnpackPoint(wParam, x, y);
  UnpackPoint(lParam, w, h);
  w = std::max(w, 0);
  h = std::max(h, 0);
  rect_ = {x, y, w, h};
  EnterCriticalSection(&drawingLock_);
  if (w != clientWidth_ || h != clientHeight_) {
    clientWidth_ = w;
    clientHeight_ = h;
    framebuffer_.assign(size_t(w) * size_t(h), background_);
  }
  LeaveCriticalSection(&drawingLock_);
  LayoutButtons();
}

void CVORNViewerPanel::SetCellSize(int width, int /*height*/) { UpdateSizeClass(width); }

int CVORNViewerPanel::UpdateSizeClass(int w) {
  if (w < 100) sizeClass_ = 0;
  else if (w < 260) sizeClass_ = 1;
  else if (w < 460) sizeClass_ = 2;
  else if (w < 801) sizeClass_ = 3;
  else if (!resolutionMap_.empty()) {
    int best = 0;
    for (size_t off = 8; off + 24 <= resolutionMap_.size(); off += 24)
      best = std::max(best, int(resolutionMap_[off + 20] | resolutionMap_[off + 21] << 8));
    sizeClass_ = best;
  } else {
    sizeClass_ = 20;
  }
  return sizeClass_;
}

void CVORNViewerPanel::SetResolutionMap(const uint8_t* head8, const uint8_t* entries, size_t entryBytes) {
  resolutionMap_.clear();
  if (!head8) return;
  // The count comes from the device: copy no more entries than were received.
  const size_t count = std::min<size_t>(head8[0], entryBytes / 24);
  resolutionMap_.assign(head8, head8 + 8);
  resolutionMap_[0] = uint8_t(count);
  if (entries) resolutionMap_.insert(resolutionMap_.end(), entries, entries + count * 24);
}

void CVORNViewerPanel::SetCaptionFlags(const int32_t (&flags)[12]) { std::copy(flags, flags + 12, captionFlags_); }
void CVORNViewerPanel::SetMenuButtons(const int32_t (&flags)[5]) { std::copy(flags, flags + 5, menuButtonFlags_); }
void CVORNViewerPanel::SetChannelTableHead(const uint32_t (&w)[4]) { std::copy(w, w + 4, channelTableHead_); }

void CVORNViewerPanel::SetShowMenuAutoResolution(int v) {
  if (showMenuAutoResolution_ == 1 && v == 0) {
    showMenuAutoResolution_ = 0;
    if (resolutionChoice_ == 0) resolutionChoice_ = savedResolution_;
  } else if (showMenuAutoResolution_ == 0 && v == 1) {
    showMenuAutoResolution_ = 1;
  }
}

void CVORNViewerPanel::SetDZoomWindow(double x0, double x1, double y0, double y1) {
  dzWindow_[0] = x0;
  dzWindow_[1] = x1;
  dzWindow_[2] = y0;
  dzWindow_[3] = y1;
}

// --- Timers -------------------------------------------------------------------

void CVORNViewerPanel::OnTimer(UINT_PTR id) {
  switch (id) {
    case kTimerBusy:
      KillTimer(kTimerBusy);
      break;
    case kTimerDelayedReset:
      KillTimer(kTimerDelayedReset);
      if (state_ == 0) {
        FreeLastFrame();
        ResetPanel(false);
      } else if (state_ == 1) {
        statusText_ = "Connecting ...";
      }
      break;
    case kTimerStatistics:
      OnStatisticsTimer();
      break;
    case kTimerListenBlink:
      buttons_[2].image = buttons_[2].image == ButtonImage::Alternative ? ButtonImage::Listening : ButtonImage::Alternative;
      break;
    case kTimerWatchdog:
      OnWatchdogTimer();
      break;
    default:
      break;
  }
}

void CVORNViewerPanel::OnStatisticsTimer() {
  uint64_t sum = 0;
  for (const auto& c : byteCounters_) sum += c.load();
  kbpsText_ = Format("%d Kbps", int(sum * 8 / 5000));
  const int next = (counterIndex_.load() + 1) % 5;
  byteCounters_[next].store(0);
  counterIndex_.store(next);

  int count = frameCounter_.load();
  EnterCriticalSection(&drawingLock_);
  const uint32_t standard = HeaderWord(92);
  const uint64_t arrival = lastArrivalMs_;
  const int pictureWidth = pictureWidth_;
  LeaveCriticalSection(&drawingLock_);
  if (captionFlags_[9] == 0 && HostStyle() == 1 && playback_ && pictureWidth < 720) {
    if (standard != 0 && count >= 20) count = 30;
    if (standard == 0 && count > 25) count = 25;
  }
  const std::string previous = fpsText_;
  fpsText_ = Format("%d fps", count);
  if (statusText_.empty() && !playback_ && frameCounter_.load() == 0 && state_ == 6 && arrival != 0) {
    if (captionFlags_[5] && fpsText_ != previous) {
      redrawNeeded_ = true;
    } else if (stallHold_ == 0 && NowMs() - arrival > kStallMs) {
      EnterCriticalSection(&drawingLock_);
      lastArrivalMs_ = 0;
      lastFrame_.arrivalMs = lastFrame_.secondTime = 0;
      LeaveCriticalSection(&drawingLock_);
      if (link_ && statusText_.empty()) link_->PostToParent(msg::kReconnect, WPARAM(index_), 0);
    }
  }
  frameCounter_.store(0);
}

void CVORNViewerPanel::OnWatchdogTimer() {
  if (state_ == 0 || state_ == 9 || errorShown_) {
    KillTimer(kTimerWatchdog);
    return;
  }
  const int64_t now = int64_t(NowMs() / 1000);
  EnterCriticalSection(&drawingLock_);
  const int64_t since = lastChangeSeconds_;
  LeaveCriticalSection(&drawingLock_);
  if (now - since > 30 && !playback_) {
    if (channelTableHead_[1] && channelTableHead_[3] && link_) link_->PostToParent(msg::kReconnect, WPARAM(index_), 0);
    EnterCriticalSection(&drawingLock_);
    lastChangeSeconds_ = now;
    LeaveCriticalSection(&drawingLock_);
  }
}

// --- Mouse ------------------------------------------------------------------------

int CVORNViewerPanel::DragAxis(int delta, int extent) {
  if (delta < 0 || extent <= 0) return 0;
  if (delta > extent) return 127;
  return int(int64_t(delta) * 127 / extent);
}

bool CVORNViewerPanel::ForwardsMouse() const { return channel_ <= 0; }

void CVORNViewerPanel::OnLButtonDown(int x, int y) {
  if (ForwardsMouse()) {
    if (link_) link_->SendToParent(msg::kMouseForward, 1, LPARAM(PackPoint(x, y)));
    return;
  }
  if (ptzMode_ && !ptzUiHidden_) {
    const PanelRect pic = PictureRect();
    dragX_ = DragAxis(x - pic.x, pic.width);
    dragY_ = 127 - DragAxis(y - pic.y, pic.height);
    ptzDrag_ = true;
  }
  dragMark_ = true;
  if (link_) link_->SendToParent(msg::kSelectPanel, WPARAM(index_), 0);
  if (dzoomOn_ && HostStyle() != 2 && HostStyle() != 3) OnDZoomDown(x, y);
}

void CVORNViewerPanel::OnDZoomDown(int x, int y) {
  if (dzStep_ != kDZoomNone && dzStep_ != kDZoomZoomed && dzStep_ != kDZoomSelecting && dzStep_ != kDZoomRecentred)
    dzStep_ = kDZoomNone;
  const PanelRect pic = PictureRect();
  if (pic.width <= 0 || pic.height <= 0) return;
  const double fx = double(x - pic.x) / pic.width, fy = double(y - pic.y) / pic.height;
  const bool inside = fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1;
  if (dzStep_ == kDZoomZoomed) {
    if (!inside) {
      SetDZoomWindow(0, 0, 0, 0);
      dzStep_ = kDZoomNone;
      return;
    }
    // Each axis keeps its own span, so a non-square window stays as it was.
    const double halfX = (dzWindow_[1] - dzWindow_[0]) / 2, halfY = (dzWindow_[3] - dzWindow_[2]) / 2;
    const auto fit = [](double centre, double half, double& lo, double& hi) {
      lo = centre - half;
      hi = centre + half;
      if (lo < 0) { hi -= lo; lo = 0; }
      if (hi > 1) { lo -= hi - 1; hi = 1; }
      lo = std::max(lo, 0.0);
    };
    fit(fx, halfX, dzWindow_[0], dzWindow_[1]);
    fit(fy, halfY, dzWindow_[2], dzWindow_[3]);
    dzStep_ = kDZoomRecentred;
  } else if (dzStep_ == kDZoomNone && inside) {
    dzStartX_ = fx;
    dzStartY_ = fy;
    dzStep_ = kDZoomSelecting;
  }
}

void CVORNViewerPanel::OnDZoomUp(int x, int y) {
  if (dzStep_ == kDZoomRecentred) {
    dzStep_ = kDZoomZoomed;
    return;
  }
  if (dzStep_ != kDZoomSelecting) return;
  const PanelRect pic = PictureRect();
  if (pic.width <= 0 || pic.height <= 0) return;
  const double fx = std::clamp(double(x - pic.x) / pic.width, 0.0, 1.0);
  const double fy = std::clamp(double(y - pic.y) / pic.height, 0.0, 1.0);
  if (fx == dzStartX_ && fy == dzStartY_) {
    dzStep_ = kDZoomNone;
    SetDZoomWindow(0, 0, 0, 0);
    dragMark_ = false;
    return;
  }
  SetDZoomWindow(std::min(fx, dzStartX_), std::max(fx, dzStartX_), std::min(fy, dzStartY_), std::max(fy, dzStartY_));
  dzStep_ = kDZoomZoomed;
}

void CVORNViewerPanel::OnLButtonUp(int x, int y) {
  if (ForwardsMouse()) {
    if (link_) link_->SendToParent(msg::kMouseForward, 2, LPARAM(PackPoint(x, y)));
    return;
  }
  const bool dragRan = ptzDrag_;
  ptzDrag_ = false;
  if (dzoomOn_ && HostStyle() != 2 && HostStyle() != 3) OnDZoomUp(x, y);
  if (!dragRan && dragMark_ && dragDropEnabled_ && link_)
    link_->SendToParent(msg::kDropPanel, WPARAM(rect_.x + x), LPARAM(rect_.y + y));
  dragMark_ = false;
}

void CVORNViewerPanel::OnMouseMove(int x, int y) {
  if (ForwardsMouse()) {
    if (link_) link_->SendToParent(msg::kMouseForward, 0, LPARAM(PackPoint(x, y)));
    return;
  }
  // The point is valid during the send only.
  int32_t point[2] = {x, y};
  if (link_) link_->SendToParent(msg::kMousePosition, 0, LPARAM(reinterpret_cast<intptr_t>(point)));
  if (ptzMode_ && ptzDrag_) {
    const PanelRect pic = PictureRect();
    dragX_ = DragAxis(x - pic.x, pic.width);
    dragY_ = 127 - DragAxis(y - pic.y, pic.height);
  }
}

void CVORNViewerPanel::OnMouseWheel(int delta, int x, int y) {
  if (ForwardsMouse()) {
    if (link_) link_->SendToParent(msg::kMouseForward, delta < 0 ? 8 : 7, LPARAM(PackPoint(x, y)));
    return;
  }
  if (ptzMode_) wheelSpeed_ = delta < 0 ? 32 : 96;
}

LRESULT CVORNViewerPanel::ProcessWindowMessage(UINT m, WPARAM w, LPARAM l) {
  int x, y;
  UnpackPoint(uint64_t(l), x, y);
  switch (m) {
    case msg::kLButtonDown: OnLButtonDown(x, y); return 0;
    case msg::kLButtonUp: OnLButtonUp(x, y); return 0;
    case msg::kMouseMove: OnMouseMove(x, y); return 0;
    case msg::kMouseWheel: OnMouseWheel(int16_t(uint16_t(w >> 16)), x, y); return 0;
    case msg::kTimer: OnTimer(w); return 0;
    case msg::kPanelMove: ApplyMove(w, uint64_t(l)); return 0;
    case msg::kPanelShow: shown_ = (w != kShowHide); return 0;
    case msg::kSetRecordButton:
      buttons_[0].image = (channel_ == 254 || channel_ == 255) ? ButtonImage::Disabled : ButtonImage::Normal;
      return 0;
    case msg::kPtzAvailability:
      buttons_[1].image = ptzAvailable_ ? ButtonImage::Normal : ButtonImage::Disabled;
      return 0;
    default: return 0;
  }
}

}  // namespace vorn::viewer
