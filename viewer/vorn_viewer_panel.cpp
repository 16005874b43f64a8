#include "viewer/vorn_viewer_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/resources/language.h"
#include "control/resources/resolution_size_table.h"
#include "platform/base/clock.h"
#include "platform/base/file.h"
#include "platform/base/settings.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/message_box.h"
#include "viewer/vorn_viewer_manager.h"

namespace vorn::viewer {

namespace {

constexpr size_t kSpareBytes = 1024;
constexpr size_t kFirstBufferBytes = 32768;
constexpr UINT_PTR kTimerPtzMove = 2, kTimerPtzHover = 3, kTimerPtzIdle = 8, kTimerWheel = 103,
                   kTimerPtzRefresh = 107;  // one-shot, instead of waiting on the user-interface thread
constexpr UINT_PTR kTimerButtonShow = 6, kTimerButtonVisibility = 105;
constexpr UINT_PTR kTimerBusy = 4, kTimerDelayedReset = 5, kTimerStatistics = 100, kTimerListenBlink = 101,
                   kTimerWatchdog = 104;
constexpr uint64_t kStallMs = 30000;

uint64_t NowMs() { return plat::ActiveClock().SteadyMs(); }

// Requests the recording asks for from the frame thread, run on the window's thread.
constexpr UINT kSaveRequest = 0x8003, kMessageBoxRequest = 0x8004;
constexpr UINT kMbExclamation = 0x30, kMbYesNo = 0x04, kIdYes = 6;

struct DrawGuard {
  explicit DrawGuard(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~DrawGuard() { LeaveCriticalSection(cs_); }
  DrawGuard(const DrawGuard&) = delete;
  DrawGuard& operator=(const DrawGuard&) = delete;
  CRITICAL_SECTION* cs_;
};

int FieldsChannel(int channel) { return channel < 0 ? 255 : channel; }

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
  out->header = from.header;
  out->data = block;
  return true;
}

}  // namespace

class CVORNViewerPanel::DrawHost final : public render::PanelDrawHost {
 public:
  explicit DrawHost(CVORNViewerPanel& p) : p_(p) {}
  void PostToPanel(UINT m, WPARAM w, LPARAM l) override { p_.PostToPanel(m, w, l); }
  void StartTimer(UINT id, UINT ms) override { p_.StartTimer(id, ms); }
  void StopStartupTimer() override { p_.StopStartupTimer(); }
  void ClearStatusText() override { p_.ClearStatusText(); }
  void CountFrame() override { p_.CountFrame(); }
  void EndProcess(int code) override { p_.EndProcess(code); }

 private:
  CVORNViewerPanel& p_;
};

class CVORNViewerPanel::RecordingHost final : public rec::IPanelRecordingHost {
 public:
  explicit RecordingHost(CVORNViewerPanel& p) : p_(p) {}
  int32_t PanelKey() const override { return p_.PanelKey(); }
  int PanelStatus() const override { return p_.PanelStatus(); }
  int ConnectionMode() const override { return p_.ConnectionMode(); }
  int Channel() const override { return FieldsChannel(p_.RecordingChannel()); }
  std::string SiteName() const override { return p_.SiteName(); }
  std::string CameraTitle() const override { return p_.RecordingCameraTitle(); }
  std::vector<uint32_t> EventMap() const override { return p_.EventMap(); }
  int FrameRate() const override { return p_.FrameRate(); }
  std::vector<rec::QueuedRecordFrame> CopyQueuedFrames() const override { return p_.CopyQueuedFrames(); }
  bool DecodedPictureSize(int32_t& w, int32_t& h) const override { return p_.DecodedPictureSize(w, h); }
  uint8_t LastVideoEncoding() const override { return p_.LastVideoEncoding(); }
  void PostToParent(uint32_t m, intptr_t w, intptr_t l) override { p_.PostToParent(m, w, l); }
  void PostToParentWithPayload(uint32_t m, intptr_t w, intptr_t l, plat::PayloadRelease release) override {
    p_.PostToParentWithPayload(m, w, l, release);
  }
  void PostToSelf(uint32_t m, intptr_t w, intptr_t l) override { p_.PostToSelf(m, w, l); }
  void PostMessageBox(const std::string& text) override { p_.PostMessageBox(text); }
  void PostSaveRequest() override { p_.PostSaveRequest(); }
  std::optional<std::string> ChooseSaveFile(const std::string& name, const std::string& ext,
                                            const std::string& filter) override {
    return p_.ChooseSaveFile(name, ext, filter);
  }
  void ShowMessageBox(const std::string& text, const std::string& caption) override { p_.ShowMessageBox(text, caption); }
  bool AskYesNo(const std::string& text) override { return p_.AskYesNo(text); }
  std::optional<AudioEntry> Audio() const override { return p_.AudioEntry(); }

 private:
  CVORNViewerPanel& p_;
};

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
  // The caption font follows a Japanese locale ("ja" or "ja_JP...").
  const std::string lang = plat::Setting("LC_ALL", plat::Setting("LC_MESSAGES", plat::Setting("LANG")));
  japaneseLocale_ = lang.rfind("ja", 0) == 0 && (lang.size() == 2 || lang[2] == '_' || lang[2] == '.');
  for (auto& b : buttons_) b.visibilityWord = true;
  panelNumber_.store(index_);
  fields_.viewMode = viewMode_;
  fields_.channel = FieldsChannel(channel_);
  for (int i = 0; i < 12; ++i) fields_.captionFlags[i] = uint32_t(captionFlags_[i]);
  fields_.recordingDuration = int64_t(recDuration_);
  drawSettings_.captionFontHeight = captionFontSize_;
  drawHost_ = std::make_unique<DrawHost>(*this);
  recordingHost_ = std::make_unique<RecordingHost>(*this);
  renderer_ = std::make_unique<render::CPanelDrawing>(&fields_, &drawSettings_, drawHost_.get());
  recording_ = std::make_unique<rec::CPanelRecording>(*recordingHost_);
}

CVORNViewerPanel::~CVORNViewerPanel() {
  StopDrawing();
  // A recording still open is stored, not lost with the panel.
  if (recording_->IsRecording()) recording_->StopRecordingFile();
  recording_.reset();
  renderer_.reset();
  FreeFrameBuffers();
  link_.reset();
  DeleteCriticalSection(&drawingLock_);
}

void CVORNViewerPanel::Create(std::unique_ptr<CWindowLink> link) {
  link_ = std::move(link);
  {
    DrawGuard g(renderer_->Lock());
    fields_.window = link_ ? link_->Handle() : nullptr;
  }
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

void CVORNViewerPanel::WriteRecordFrame(const FrameHandOff* r) {
  if (!r || r->header.content == vornnet::kFrameVideo || !mayDraw_.load()) return;
  recording_->WriteRecordFrame(r);
}

void CVORNViewerPanel::SetAudioEntry(const std::optional<rec::IPanelRecordingHost::AudioEntry>& entry) {
  std::lock_guard<std::mutex> lock(namesLock_);
  audioEntry_ = entry;
}

std::optional<rec::IPanelRecordingHost::AudioEntry> CVORNViewerPanel::AudioEntry() const {
  std::lock_guard<std::mutex> lock(namesLock_);
  return audioEntry_;
}

void CVORNViewerPanel::OnFrameReceived(const FrameHandOff* r, uint8_t ptzBox, size_t receivedBytes) {
  if (!r) {
    EnterCriticalSection(&drawingLock_);
    lastFrame_.header = vornnet::ZeroFrameHeader();
    LeaveCriticalSection(&drawingLock_);
    return;
  }
  const vornnet::FrameHeader& h = r->header;
  const uint8_t format = h.EncodingByte();
  const size_t length = h.dataLength;
  // The length is the device's word: never copy more than was received.
  if (length > receivedBytes || (length && !r->data)) return;
  if (format >= 4 && length < 130) return;
  // The recording sees every frame before it joins the group queue, so a
  // start copies the group without the frame it is about to write itself.
  if (mayDraw_.load()) recording_->WriteRecordFrame(r);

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
      lastFrame_.header = vornnet::ZeroFrameHeader();
      LeaveCriticalSection(&drawingLock_);
      return;
    }
    lastCapacity_ = std::max(length, size_t(1));
  }
  const uint32_t seconds = h.seconds;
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
  resolutionCode_.store(h.resolution);
  UpdateFrameFacts(h);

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
        q.length = q.data ? length : 0;
        queuedBytes_ += q.length;
        queue_.push_back(std::move(q));
      }
    }
  }
  panelWord104_ = h.panelWord;

  if (aspect != aspectCode_) {
    // The drawing surface belongs to the connection's lock; a frame that
    // arrives before the lock is known has no surface to release.
    if (CRITICAL_SECTION* lock = connectionLock_.load()) {
      EnterCriticalSection(lock);
      LeaveCriticalSection(lock);
    }
    aspectCode_ = aspect;
    const uint8_t code = h.resolution;
    if (code < kResolutionCodeCount) {
      const PictureSize size = ResolutionSizeTable()[code][1];
      if (size.width > 0 && size.height > 0) {
        aspectWidth_ = float(size.width);
        aspectHeight_ = float(size.height);
      }
    }
  }
  ptzBox_ = ptzBox;
  const uint32_t ptz = h.attribute;
  const bool ptzChanged = ptzAvailable_.exchange(ptz) != ptz;
  byteCounters_[counterIndex_.load() % 5].fetch_add(uint32_t(length));

  if (cameraTitle_.empty() && h.version >= 3) {
    const uint8_t* d = r->data;
    size_t start = 0, count = 0;
    if (h.version >= 5) {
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
      if (title != cameraTitle_) {
        cameraTitle_ = title;
        std::lock_guard<std::mutex> names(namesLock_);
        DrawGuard g(renderer_->Lock());
        fields_.cameraTitle = title;
      }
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
  if (lastBuffer_) CopyOut(lastFrame_, lastBuffer_.get(), std::min<size_t>(lastFrame_.header.dataLength, lastCapacity_), out);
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

// --- Drawing ----------------------------------------------------------------

PanelRect CVORNViewerPanel::PictureRect() const {
  // Where the renderer places the picture, once it has a back buffer.
  if (link_ && link_->Handle()) {
    DrawGuard g(renderer_->Lock());
    const RECT r = renderer_->PictureRect();
    if (renderer_->BackBuffer() && r.right > r.left && r.bottom > r.top)
      return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
  }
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

void CVORNViewerPanel::UpdateFrameFacts(const vornnet::FrameHeader& h) {
  DrawGuard g(renderer_->Lock());
  render::FrameFacts& f = fields_.frame;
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

int CVORNViewerPanel::DrawFrame(const decode::Picture& picture, bool throttle) {
  EnterCriticalSection(&drawingLock_);
  if (!mayDraw_.load()) {
    LeaveCriticalSection(&drawingLock_);
    return 0;
  }
  // Set under the lock that teardown clears "may draw" under, so teardown
  // waits for this draw; a second thread finds the panel busy and leaves.
  if (drawing_.exchange(true)) {
    LeaveCriticalSection(&drawingLock_);
    return -1;
  }
  const bool area = clientWidth_ > 0 && clientHeight_ > 0;
  LeaveCriticalSection(&drawingLock_);

  int result = 0;
  const uint64_t now = NowMs();
  if (!area || !link_ || !link_->Handle()) {
    result = -1;
  } else if (throttle && lastDrawMs_ && now - lastDrawMs_ < 30) {
    result = 0;
  } else if (picture.IsPacked() && picture.IsValid()) {
    const int bytesPerPixel = decode::Picture::BytesPerPixel(picture.format);
    const int stride = picture.strides[0];
    const size_t row = size_t(picture.width) * size_t(bytesPerPixel);
    const uint8_t* bits = picture.planes[0];
    // The renderer takes rows without gaps.
    if (size_t(stride) != row) {
      packed_.resize(row * size_t(picture.height));
      for (int y = 0; y < picture.height; ++y)
        std::memcpy(packed_.data() + row * size_t(y), picture.planes[0] + size_t(stride) * size_t(y), row);
      bits = packed_.data();
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    header.biHeight = picture.order == decode::RowOrder::BottomUp ? picture.height : -picture.height;
    header.biPlanes = 1;
    header.biBitCount = WORD(bytesPerPixel * 8);
    header.biCompression = BI_RGB;
    header.biSizeImage = DWORD(row * size_t(picture.height));
    decodedWidth_.store(picture.width);
    decodedHeight_.store(picture.height);
    const bool recording = recording_->IsRecording();
    const int64_t recordingStart = recording ? recording_->StartTime() : 0;
    {
      DrawGuard g(renderer_->Lock());
      fields_.recording = recording;
      fields_.recordingStart = recordingStart;
    }
    const int drawn = renderer_->DrawFrame(&header, bits, resolutionCode_.load(), 0, 0, true, false, false);
    if (drawn == 0) lastDrawMs_ = now;
    result = drawn < 0 ? -1 : 0;
    if (link_) link_->Invalidate();
  }
  drawing_.store(false);
  return result;
}

std::vector<uint32_t> CVORNViewerPanel::FramebufferCopy() const {
  const HWND window = link_ ? link_->Handle() : nullptr;
  if (!window) return {};
  RECT client{};
  GetClientRect(window, &client);
  const int w = RectWidth(client), h = RectHeight(client);
  if (w <= 0 || h <= 0) return {};
  HDC source = GetDC(window);
  HDC memory = CreateCompatibleDC(source);
  HBITMAP bitmap = CreateCompatibleBitmap(source, w, h);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, w, h, source, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  std::vector<uint32_t> pixels;
  if (std::shared_ptr<plat::Surface> surface = plat::GetBitmapSurface(bitmap)) {
    auto lock = surface->Lock();
    pixels.reserve(size_t(w) * size_t(h));
    for (int y = 0; y < h && y < surface->Height(); ++y)
      for (int x = 0; x < w && x < surface->Width(); ++x) pixels.push_back(surface->Pixel(x, y) & 0xFFFFFFu);
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return pixels;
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
    {
      std::lock_guard<std::mutex> names(namesLock_);
      cameraTitle_.clear();
    }
    LeaveCriticalSection(&drawingLock_);
    DrawGuard g(renderer_->Lock());
    fields_.cameraTitle.clear();
  }
  state_ = 0;
  channel_ = -1;
  ptzMode_ = false;
  ptzDrag_ = false;
  ClearFrameQueue();
  FreeLastFrame();
  resolutionMap_.clear();
  renderer_->ClearPicture();
  {
    DrawGuard g(renderer_->Lock());
    fields_.frame = render::FrameFacts{};
    fields_.channel = FieldsChannel(channel_);
  }
  channelAtomic_.store(channel_);
}

void CVORNViewerPanel::SetState(int s, uint8_t playback, uint64_t t, bool keep) {
  if (s == state_ && s != 0) return;
  const bool leavingPlay = state_ == 6 && s != 6;
  state_ = s;
  stateAtomic_.store(s);
  {
    DrawGuard g(renderer_->Lock());
    fields_.status = s;
  }
  if (leavingPlay && recording_->IsRecording()) recording_->StopRecordingFile();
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

void CVORNViewerPanel::ShowButtons() { SetTimer(kTimerButtonVisibility, 1); }

void CVORNViewerPanel::OnButtonVisibilityTimer() {
  KillTimer(kTimerButtonVisibility);
  const auto set = [&](int i, bool visible) {
    if (buttons_[i].exists) buttons_[i].visible = visible;
  };
  if (modelClass_ != 3) {
    for (int i = 0; i < kButtons; ++i) set(i, false);
    return;
  }
  if (state_ == 1) {
    KillTimer(kTimerButtonShow);
    for (int i = 0; i < kButtons; ++i) set(i, false);
    SetTimer(kTimerButtonShow, 50);
    LayoutButtons();
  } else if (state_ == 0 || state_ == 7 || state_ == 8 || state_ == 9) {
    if (!keepButtons_) {
      for (int i = 0; i < 4; ++i) set(i, false);
      if (state_ == 0 && buttons_[4].visibilityWord) set(4, false);
    }
  } else {
    for (int i = 0; i < kButtons; ++i)
      if (((channel_ >= 1 && channel_ <= 64) || i == 4) && !dewarp_) set(i, true);
  }
}

void CVORNViewerPanel::OnButtonShowTimer() {
  KillTimer(kTimerButtonShow);
  if (state_ == 0 || state_ == 9) return;
  for (int i = 0; i < kButtons; ++i)
    if ((channel_ >= 1 && channel_ <= 64) || i == 4)
      if (buttons_[i].exists) buttons_[i].visible = buttons_[i].visibilityWord && !dewarp_;
  LayoutButtons();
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
  const bool resized = w != clientWidth_ || h != clientHeight_;
  clientWidth_ = w;
  clientHeight_ = h;
  LeaveCriticalSection(&drawingLock_);
  if (const HWND window = link_ ? link_->Handle() : nullptr) {
    ::MoveWindow(window, x, y, w, h, TRUE);
    if (resized) renderer_->ResizeBackBuffer();
  }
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

void CVORNViewerPanel::SetColorSpace(int value) {
  const int previous = colorSpace_;
  colorSpace_ = (useDirectX_ && recordingWord_ == 0 && !drawing_.load()) ? value : 0;
  if (colorSpace_ != previous && link_) link_->Invalidate();
}

int CVORNViewerPanel::FindResolutionCode(int width, int height, int* pair) {
  const auto& table = ResolutionSizeTable();
  for (int code = 0; code < kResolutionCodeCount; ++code)
    for (int p = 0; p < 2; ++p)
      if (table[code][p].width == width && table[code][p].height == height) {
        if (pair) *pair = p;
        return code;
      }
  return 2;
}

void CVORNViewerPanel::SetCaptionFlags(const int32_t (&flags)[12]) {
  std::copy(flags, flags + 12, captionFlags_);
  uint32_t words[12];
  for (int i = 0; i < 12; ++i) words[i] = uint32_t(flags[i]);
  renderer_->SetCaptionFlags(words);
}

void CVORNViewerPanel::SetChannel(int channel) {
  channel_ = channel;
  channelAtomic_.store(channel);
  DrawGuard g(renderer_->Lock());
  fields_.channel = FieldsChannel(channel);
}

void CVORNViewerPanel::SetIconStyle(uint16_t style) {
  iconStyle_ = style;
  iconStyleAtomic_.store(style);
  DrawGuard g(renderer_->Lock());
  drawSettings_.flags = style;
}

void CVORNViewerPanel::SetViewMode(uint16_t mode) {
  viewMode_ = mode;
  DrawGuard g(renderer_->Lock());
  fields_.viewMode = mode;
}

void CVORNViewerPanel::SetStatusText(const std::string& text) {
  statusText_ = text;
  statusShown_.store(!text.empty());
  renderer_->SetStatusText(text);
  if (link_) link_->Invalidate();
}

void CVORNViewerPanel::SetCaptionFontSize(int v) {
  captionFontSize_ = v;
  DrawGuard g(renderer_->Lock());
  drawSettings_.captionFontHeight = v;
}

void CVORNViewerPanel::SetManagerDrawSettings(const render::ManagerDrawSettings& settings) {
  DrawGuard g(renderer_->Lock());
  drawSettings_ = settings;
}

void CVORNViewerPanel::SetGridState(int division, bool maximised) {
  DrawGuard g(renderer_->Lock());
  drawSettings_.division = division;
  drawSettings_.panelMaximised = maximised;
}

void CVORNViewerPanel::SetSiteName(const std::string& name) {
  {
    std::lock_guard<std::mutex> names(namesLock_);
    siteName_ = name;
  }
  DrawGuard g(renderer_->Lock());
  fields_.siteName = name;
}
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
      busyText_.clear();
      break;
    case kTimerPtzMove:
      if (ptzMode_ && ptzDrag_ && pendingMove_ && ptzControl_) {
        ptzControl_->Move(1, int16_t(dragX_), int16_t(dragY_));
        pendingMove_ = false;
      }
      break;
    case kTimerPtzIdle:
      StopPTZ();
      break;
    case kTimerWheel:
      OnWheelTimer();
      break;
    case kTimerPtzRefresh:
      KillTimer(kTimerPtzRefresh);
      if (ptzControl_) ptzControl_->Refresh();
      break;
    case kTimerDelayedReset:
      KillTimer(kTimerDelayedReset);
      if (state_ == 0) {
        FreeLastFrame();
        ResetPanel(false);
      } else if (state_ == 1) {
        statusText_ = "Connecting ...";
      }
      ShowButtons();
      break;
    case kTimerStatistics:
      OnStatisticsTimer();
      break;
    case kTimerButtonVisibility:
      OnButtonVisibilityTimer();
      break;
    case kTimerButtonShow:
      OnButtonShowTimer();
      break;
    case kTimerListenBlink:
      buttons_[2].image = buttons_[2].image == ButtonImage::Alternative ? ButtonImage::Listening : ButtonImage::Alternative;
      break;
    case kTimerWatchdog:
      OnWatchdogTimer();
      break;
    case render::kTimerFlameBlink:
    case render::kTimerThermalBlink: {
      DrawGuard g(renderer_->Lock());
      bool& visible = id == render::kTimerFlameBlink ? fields_.blinkFlameVisible : fields_.blinkThermalVisible;
      visible = !visible;
      break;
    }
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
  const uint32_t standard = lastFrame_.header.standard;
  const uint64_t arrival = lastArrivalMs_;
  const int pictureWidth = pictureWidth_;
  LeaveCriticalSection(&drawingLock_);
  if (captionFlags_[9] == 0 && HostStyle() == 1 && playback_ && pictureWidth < 720) {
    if (standard != 0 && count >= 20) count = 30;
    if (standard == 0 && count > 25) count = 25;
  }
  const std::string previous = fpsText_;
  fpsText_ = Format("%d fps", count);
  frameRateAtomic_.store(count);
  {
    DrawGuard g(renderer_->Lock());
    fields_.frameRateText = fpsText_;
    fields_.bitRate = double(sum) * 8.0 / 5.0;
    fields_.recordingDuration = int64_t(recDuration_);
  }
  recording_->FlushRecording();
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
    if (pendingMove_ && ptzControl_) {
      ptzControl_->Move(0, dragX_, dragY_);
      pendingMove_ = false;
      SetTimer(kTimerPtzMove, UINT(ptzMoveIntervalMs_));
    }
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
  if (ptzMode_ && !ptzUiHidden_) {
    KillTimer(kTimerPtzMove);
    if (dragRan && ptzControl_) {
      ptzControl_->Move(2, dragX_, dragY_);
      pendingMove_ = false;
    }
  }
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
  if (!ptzMode_ || !ptzControl_) return;
  if (!TimerRunning(kTimerWheel)) {
    wheelSpeed_ = delta < 0 ? 32 : 96;
    wheelNotches_ = 0;
    SetTimer(kTimerWheel, 500);
    ptzControl_->Zoom(0, wheelSpeed_);
    pendingMove_ = false;
  } else {
    ++wheelNotches_;
  }
}

void CVORNViewerPanel::OnWheelTimer() {
  if (!ptzControl_) return;
  if (wheelNotches_ == 0) {
    KillTimer(kTimerWheel);
    ptzControl_->Zoom(2, wheelSpeed_);
    wheelSpeed_ = 0;
    return;
  }
  const int change = 2 * wheelNotches_;
  const int speed = std::clamp(wheelSpeed_ < 61 ? wheelSpeed_ - change : wheelSpeed_ + change, 0, 120);
  ptzControl_->Zoom(1, speed);
  wheelNotches_ = 0;
}

void CVORNViewerPanel::ResetPtzBlock() {
  ptzMode_ = false;
  ptzCameraName_.clear();
}

void CVORNViewerPanel::StopPTZ() {
  if (!ptzControl_) return;
  KillTimer(kTimerPtzHover);
  KillTimer(kTimerPtzMove);
  pendingMove_ = false;
  if (wheelNotches_ || TimerRunning(kTimerWheel)) {
    KillTimer(kTimerWheel);
    wheelNotches_ = 0;
    wheelSpeed_ = 0;
  }
  ptzControl_->Stop();
  ptzControl_->Close();
  ResetPtzBlock();
}

void CVORNViewerPanel::OnPtzStatus(int code) {
  switch (code) {
    case 1:
      if (link_) link_->PostToParent(msg::kPtzStatus, WPARAM(index_), 1);
      break;
    case 2:
      ResetPtzBlock();
      KillTimer(kTimerPtzHover);
      KillTimer(kTimerPtzIdle);
      break;
    case 4:
      ptzMode_ = true;
      SetTimer(kTimerPtzHover, 300);
      break;
    case 5:
      if (ptzControl_) {
        // Fixed-size fields of the device: copied cut to fit.
        ptzModelText_ = ptzControl_->ModelText().substr(0, 23);
        if (ptzModelText_.find("ORVA-K") == std::string::npos) ptzCameraName_ = ptzControl_->CameraName().substr(0, 29);
        else KillTimer(kTimerPtzHover);
      }
      break;
    case 7:
      KillTimer(kTimerPtzHover);
      ptzMode_ = false;
      break;
    case 9:
      if (ptzModelText_.find("K360") != std::string::npos) SetTimer(kTimerPtzRefresh, 1000);
      break;
    default:
      break;
  }
  pendingMove_ = true;
  if (ptzIdleLimit_ != 0 && code != 7 && code != 2) SetTimer(kTimerPtzIdle, UINT(ptzIdleLimit_) * 1000);
}

void CVORNViewerPanel::OnPtzBusy(uint32_t code, LPARAM value) {
  UINT text = 0;
  bool ends = true;
  switch (code) {
    case 2: text = 61575; break;
    case 3: ends = false; break;
    case 9: text = 61576; break;
    case 0x50001: text = 61627; break;
    case 0x50002: text = 61628; break;
    case 0x50003:
      if (value != 0) {
        busyText_ = Format("BUSY NOW %d sec remains", int(value));
        SetTimer(kTimerBusy, 5000);
      }
      break;
    case 0x50006: case 0x8000000: ends = false; break;
    case 0xF0000001: ResetPtzBlock(); ends = false; break;
    case 0xFF000004: case 0xFF000005: case 0xFF000006: case 0xFF000007: ends = false; break;
    default: break;
  }
  if (text && link_) {
    char buffer[512];
    if (LoadResString(text, buffer, sizeof buffer) > 0) link_->ShowMessage(buffer, 0x30 /* MB_ICONEXCLAMATION */);
  }
  if (ends) StopPTZ();
}

void CVORNViewerPanel::OnStripReport(WPARAM kindAction, LPARAM position) {
  if (!ptzMode_ || !ptzControl_) return;
  const int kind = int(kindAction >> 16), action = int(kindAction & 0xFFFF);
  const int speed = (127 - int(position)) & 0xFF;
  if (kind == 2) ptzControl_->Zoom(action, speed);
  else if (kind == 3) ptzControl_->Focus(action, speed);
  else ptzControl_->Stop();
  pendingMove_ = false;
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
    case msg::kPtzStatus: OnPtzStatus(int(w)); return 0;
    case msg::kPtzBusy: OnPtzBusy(uint32_t(w), l); return 0;
    case msg::kStripReport: OnStripReport(w, l); return 0;
    case msg::kPtzAvailability:
      buttons_[1].image = ptzAvailable_ ? ButtonImage::Normal : ButtonImage::Disabled;
      return 0;
    case rec::kMsgStopRecordingRequest: recording_->OnStopRecordingRequest(); return 0;
    case kSaveRequest: recording_->RunPendingSaves(); return 0;
    case kMessageBoxRequest: {
      std::vector<std::string> boxes;
      {
        std::lock_guard<std::mutex> g(boxesLock_);
        boxes.swap(pendingBoxes_);
      }
      for (const std::string& text : boxes) ShowMessageBox(text, "");
      return 0;
    }
    case msg::kDrawTimerRequest:
      drawTimersAsked_.fetch_and(~(1u << (w & 31)));
      if (!TimerRunning(w)) SetTimer(w, UINT(l));
      return 0;
    case msg::kClearStatusRequest:
      if (!statusShown_.load()) statusText_.clear();
      return 0;
    default: return 0;
  }
}

// --- The drawing's and the recording's requests ---------------------------------

void CVORNViewerPanel::PostToPanel(UINT message, WPARAM wParam, LPARAM lParam) {
  if (link_) link_->PostToSelf(message, wParam, lParam);
}

void CVORNViewerPanel::StartTimer(UINT id, UINT ms) {
  // The frame-rate timer is the panel's statistics timer, run while playing.
  if (id == render::kTimerFrameRate || id >= 32 || !link_) return;
  if (drawTimersAsked_.fetch_or(1u << id) & (1u << id)) return;
  link_->PostToSelf(msg::kDrawTimerRequest, WPARAM(id), LPARAM(ms));
}

void CVORNViewerPanel::ClearStatusText() {
  if (statusShown_.exchange(false) && link_) link_->PostToSelf(msg::kClearStatusRequest, 0, 0);
}

void CVORNViewerPanel::EndProcess(int code) { std::_Exit(code); }

std::string CVORNViewerPanel::SiteName() const {
  std::lock_guard<std::mutex> names(namesLock_);
  return siteName_;
}

std::string CVORNViewerPanel::RecordingCameraTitle() const {
  std::lock_guard<std::mutex> names(namesLock_);
  return cameraTitle_;
}

std::vector<rec::QueuedRecordFrame> CVORNViewerPanel::CopyQueuedFrames() const {
  std::lock_guard<std::mutex> lock(queueLock_);
  std::vector<rec::QueuedRecordFrame> frames;
  frames.reserve(queue_.size());
  for (const QueuedFrame& q : queue_) {
    rec::QueuedRecordFrame f;
    f.header = q.record.header;
    if (q.data && q.length) f.data.assign(q.data.get(), q.data.get() + q.length);
    frames.push_back(std::move(f));
  }
  return frames;
}

bool CVORNViewerPanel::DecodedPictureSize(int32_t& width, int32_t& height) const {
  const int32_t w = decodedWidth_.load(), h = decodedHeight_.load();
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

void CVORNViewerPanel::PostToParent(uint32_t m, intptr_t w, intptr_t l) {
  if (link_) link_->PostToParent(UINT(m), WPARAM(w), LPARAM(l));
}

void CVORNViewerPanel::PostToParentWithPayload(uint32_t m, intptr_t w, intptr_t l, plat::PayloadRelease release) {
  if (link_) link_->PostToParentWithPayload(UINT(m), WPARAM(w), LPARAM(l), release);
  else if (release) release(LPARAM(l));
}

void CVORNViewerPanel::PostToSelf(uint32_t m, intptr_t w, intptr_t l) {
  if (link_) link_->PostToSelf(UINT(m), WPARAM(w), LPARAM(l));
}

void CVORNViewerPanel::PostMessageBox(const std::string& text) {
  {
    std::lock_guard<std::mutex> g(boxesLock_);
    pendingBoxes_.push_back(text);
  }
  if (link_) link_->PostToSelf(kMessageBoxRequest, 0, 0);
}

void CVORNViewerPanel::PostSaveRequest() {
  if (link_) link_->PostToSelf(kSaveRequest, 0, 0);
}

std::optional<std::string> CVORNViewerPanel::ChooseSaveFile(const std::string& initialName, const std::string& defaultExt,
                                                           const std::string&) {
  // No file chooser here: rather than lose the part, it goes into the
  // recording folder under the first free "<name>_<n>" name.
  if (recordingPath_.empty() || !plat::DirectoryExists(recordingPath_)) return std::nullopt;
  const std::string ext = defaultExt.rfind("*", 0) == 0 ? defaultExt.substr(1) : defaultExt;
  for (int n = 1; n < 10000; ++n) {
    const std::string path = recordingPath_ + "/" + initialName + "_" + std::to_string(n) + ext;
    if (!plat::FileExists(path)) return path;
  }
  return std::nullopt;
}

void CVORNViewerPanel::ShowMessageBox(const std::string& text, const std::string&) {
  if (link_) link_->ShowMessage(text.c_str(), kMbExclamation);
}

bool CVORNViewerPanel::AskYesNo(const std::string& text) {
  return link_ && link_->ShowMessage(text.c_str(), kMbYesNo) == kIdYes;
}

}  // namespace vorn::viewer
