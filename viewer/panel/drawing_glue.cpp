/*
 * Brings decoded pictures from the decode threads into the renderer and orders that work against
 * the panel's teardown. The drawing lock covers the busy and may-draw flags and the client size;
 * the renderer's lock covers the fields the renderer reads. DrawFrame and DrawSurface claim the
 * busy flag under the drawing lock, draw without holding it and then clear the flag, which is what
 * StopDrawing waits for. Requests from the renderer come back through DrawHost, and those for
 * timers and status text are posted to the window and finished in the On... handlers.
 */
#include "viewer/panel/drawing_glue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/base/clock.h"
#include "platform/gdi/gdi.h"
#include "record/panel_recording.h"
#include "render/view_mode.h"
#include "viewer/panel/statistics.h"

namespace vorn::viewer {

namespace {
uint64_t NowMs() { return plat::ActiveClock().SteadyMs(); }
}  // namespace

class CPanelDrawingGlue::DrawHost final : public render::PanelDrawHost {
 public:
  explicit DrawHost(CPanelDrawingGlue& g) : g_(g) {}
  void PostToPanel(UINT m, WPARAM w, LPARAM l) override { g_.ctx_.PostToSelf(m, w, l); }
  void StartTimer(UINT id, UINT ms) override { g_.StartTimer(id, ms); }
  void StopStartupTimer() override {}
  void ClearStatusText() override { g_.ClearStatusText(); }
  // DrawFrame compares the drawn counter before and after the renderer call to learn whether this
  // ran.
  void CountFrame() override { g_.counters_.CountDrawn(NowMs()); }
  // _Exit ends the process without running destructors or atexit handlers.
  void EndProcess(int code) override { std::_Exit(code); }

 private:
  CPanelDrawingGlue& g_;
};

CPanelDrawingGlue::CPanelDrawingGlue(CPanelContext& context, PanelCounters& counters)
    : ctx_(context), counters_(counters) {
  InitializeCriticalSection(&drawingLock_);
  fields_.viewMode = ctx_.viewMode;
  fields_.channel = FieldsChannel(ctx_.channel);
  for (int i = 0; i < 12; ++i) fields_.captionFlags[i] = uint32_t(ctx_.captionFlags[i]);
  fields_.recordingDuration = int64_t(ctx_.recDuration);
  // The renderer is given pointers to the fields, the settings and the host, so all three must
  // exist before it and outlive it.
  drawHost_ = std::make_unique<DrawHost>(*this);
  renderer_ = std::make_unique<render::CPanelDrawing>(&fields_, &drawSettings_, drawHost_.get());
  fisheye_ = std::make_unique<CPanelFisheyeGlue>(ctx_, *this);
}

// No other thread may still be drawing or waiting for the drawing lock here, so StopDrawing has to
// come first. The renderer may already be gone through ReleaseRenderer; resetting it again does
// nothing.
CPanelDrawingGlue::~CPanelDrawingGlue() {
  fisheye_.reset();
  renderer_.reset();
  DeleteCriticalSection(&drawingLock_);
}

// The lock is taken because a draw on another thread may be reading the fields. It belongs to the
// renderer, so this and the other methods that use it must not be called after ReleaseRenderer.
void CPanelDrawingGlue::AttachWindow(HWND window) {
  DrawGuard g(renderer_->Lock());
  fields_.window = window;
}

// Must not be called from within a draw: the busy flag would then never clear and the loop would
// not end. The sleep lies outside the lock so that other threads can take it between two looks.
void CPanelDrawingGlue::StopDrawing() {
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

PanelRect CPanelDrawingGlue::PictureRect() const {
  // Where the renderer places the picture, once it has a back buffer.
  if (ctx_.link && ctx_.link->Handle()) {
    DrawGuard g(renderer_->Lock());
    const RECT r = renderer_->PictureRect();
    if (renderer_->BackBuffer() && r.right > r.left && r.bottom > r.top)
      return {int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
  }
  const int w = clientWidth_, h = clientHeight_;
  // Any other view mode fills the whole client area. The size tests also keep the divisions below
  // from meeting a zero.
  if (ctx_.viewMode != VIEWMODE_RATIO || w <= 0 || h <= 0 || aspect_.width <= 0 || aspect_.height <= 0) return {0, 0, w, h};
  // Ratio: the largest rectangle of the picture's aspect, centred.
  const double aspect = double(aspect_.width) / aspect_.height;
  // Fit to the width first, then to the height if that is too tall. With a client of 500 x 300 and
  // the default aspect 360:243, the height would be 337, so it becomes 300 and the width 444,
  // placed at x = 28, y = 0.
  int pw = w, ph = int(w / aspect);
  if (ph > h) {
    ph = h;
    pw = int(h * aspect);
  }
  return {(w - pw) / 2, (h - ph) / 2, pw, ph};
}

int CPanelDrawingGlue::DrawFrame(const decode::Picture& picture, bool throttle, const vorn::record::CPanelRecording& recordingFile) {
  counters_.decoded.fetch_add(1);
  EnterCriticalSection(&drawingLock_);
  if (!mayDraw_.load()) {
    LeaveCriticalSection(&drawingLock_);
    counters_.CountDropped(DropReason::Late);  // every decoded picture is drawn or dropped
    return 0;
  }
  // Set under the lock that teardown clears "may draw" under, so teardown
  // waits for this draw; a second thread finds the panel busy and leaves.
  if (drawing_.exchange(true)) {
    LeaveCriticalSection(&drawingLock_);
    counters_.CountDropped(DropReason::Late);
    return -1;
  }
  // Read under the lock because the user-interface thread changes the size under it. The lock is
  // then released so that a resize need not wait for the whole draw.
  const bool area = clientWidth_ > 0 && clientHeight_ > 0;
  LeaveCriticalSection(&drawingLock_);

  int result = 0;
  const uint64_t now = NowMs();
  CWindowLink* link = ctx_.link.get();
  if (!area || !link || !link->Handle()) {
    counters_.CountDropped(DropReason::Late);
    result = -1;
  } else if (fisheye_->Draws()) {
    counters_.CountDrawn(now);  // the fisheye view draws this connection's pictures
  } else if (throttle && drawDueMs_ && now + kThrottleBurstMs < drawDueMs_) {
    // The throttle holds the drawing to some 33 pictures a second on
    // average. Counted from the last draw alone, a 25 fps stream lost a
    // picture whenever a busy machine handed two or three over at once; a
    // burst of three is let through and a faster stream is still thinned.
    counters_.CountDropped(DropReason::Late);
    result = 0;
  } else if (picture.IsValid() && (picture.IsPacked() || picture.format == decode::PixelFormat::Yuv420p)) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    header.biPlanes = 1;
    header.biCompression = BI_RGB;
    // Declared outside the branches because the renderer call further down still reads it.
    FramePlanes planes;
    const uint8_t* bits = nullptr;
    if (!picture.IsPacked()) {
      // The decoder's frame, by reference: the renderer scales it once into
      // the panel's surface and keeps the reference for redraws.
      header.biHeight = picture.height;
      header.biBitCount = 12;
      header.biClrImportant = 1;
      // YUV 4:2:0 has one full luma plane and two chroma planes of a quarter each, so 1920 x 1080
      // gives 3110400 bytes.
      header.biSizeImage = DWORD(size_t(picture.width) * size_t(picture.height) * 3 / 2);
      for (int k = 0; k < 3; ++k) {
        planes.data[k] = picture.planes[size_t(k)];
        planes.linesize[k] = picture.strides[size_t(k)];
      }
      planes.width = picture.width;
      planes.height = picture.height;
      planes.fullRange = picture.fullRange;
      planes.owner = picture.keepAlive;
    } else {
      const int bytesPerPixel = decode::Picture::BytesPerPixel(picture.format);
      const int stride = picture.strides[0];
      const size_t row = size_t(picture.width) * size_t(bytesPerPixel);
      bits = picture.planes[0];
      // The renderer takes rows without gaps.
      if (size_t(stride) != row) {
        // A 24-bit picture 101 pixels wide has rows of 303 bytes; with a stride of 304 one padding
        // byte per row is left out. The buffer is a member, so its memory is reused by later
        // pictures.
        packed_.resize(row * size_t(picture.height));
        for (int y = 0; y < picture.height; ++y)
          std::memcpy(packed_.data() + row * size_t(y), picture.planes[0] + size_t(stride) * size_t(y), row);
        bits = packed_.data();
      }
      // In a bitmap header a positive height means that the bottom row comes first, a negative one
      // that the top row does.
      header.biHeight = picture.order == decode::RowOrder::BottomUp ? picture.height : -picture.height;
      header.biBitCount = WORD(bytesPerPixel * 8);
      header.biSizeImage = DWORD(row * size_t(picture.height));
    }
    decodedWidth_.store(picture.width);
    decodedHeight_.store(picture.height);
    // Asked before the renderer's lock is taken, which is then held for the two assignments alone.
    const bool recording = recordingFile.IsRecording();
    const int64_t recordingStart = recording ? recordingFile.StartTime() : 0;
    {
      DrawGuard g(renderer_->Lock());
      fields_.recording = recording;
      fields_.recordingStart = recordingStart;
    }
    // The renderer reports a drawn picture through CountFrame. If the counter has not moved, the
    // picture is entered as dropped, so it does not go missing from the totals.
    const uint64_t drawnBefore = counters_.drawn.load();
    const int code = resolutionCode_.load();
    const int drawn = bits ? renderer_->DrawFrame(&header, bits, code, 0, 0, true, false, false)
                           : renderer_->DrawFramePlanes(&header, &planes, code, 0, 0, 0, true, false, false);
    // The renderer was still busy with another draw or a paint.
    if (counters_.drawn.load() == drawnBefore) counters_.CountDropped(DropReason::Late);
    // For four pictures arriving together at 1000 with nothing due, the first three move the due
    // time to 1030, 1060 and 1090. The fourth is skipped, since 1000 + 60 is less than 1090.
    // Taking the later of due time and now means that a pause saves up no extra draws, and a
    // failed draw leaves the schedule alone.
    if (drawn == 0) drawDueMs_ = std::max(drawDueMs_, now) + kThrottleIntervalMs;
    result = drawn < 0 ? -1 : 0;
    // No invalidation: the draw already wrote into the window, and a paint
    // per picture would make the user-interface thread draw it once more.
  } else {
    counters_.CountDropped(DropReason::Late);  // a layout the panel does not draw
  }
  // Every path after the claim must reach this line, or later pictures would find the panel busy
  // and StopDrawing would wait for ever. Once it is cleared teardown may go on, so no member may
  // be touched after it.
  drawing_.store(false);
  return result;
}

bool CPanelDrawingGlue::DrawSurface(IDirect3DSurface9* surface, int width, int height) {
  counters_.decoded.fetch_add(1);
  EnterCriticalSection(&drawingLock_);
  if (!mayDraw_.load()) {
    LeaveCriticalSection(&drawingLock_);
    return true;  // stopping: nothing is drawn either way
  }
  if (drawing_.exchange(true)) {
    LeaveCriticalSection(&drawingLock_);
    counters_.CountDropped(DropReason::Late);
    return true;
  }
  const bool area = clientWidth_ > 0 && clientHeight_ > 0;
  LeaveCriticalSection(&drawingLock_);
  // Starts as true so that a panel without area or window is not reported as refusing the surface;
  // false comes from DrawDirect3D alone.
  bool taken = true;
  if (area && ctx_.link && ctx_.link->Handle()) {
    decodedWidth_.store(width);
    decodedHeight_.store(height);
    taken = renderer_->DrawDirect3D(surface, width, height) != 0;
    if (taken) counters_.CountDrawn(NowMs());
  }
  drawing_.store(false);
  return taken;
}

// Copies what the window shows at this moment, top row first, one value per pixel with the upper
// eight bits cleared. The result is empty without a window, a client area or a bitmap surface.
std::vector<uint32_t> CPanelDrawingGlue::FramebufferCopy() const {
  const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr;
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
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(memory, old);
  std::vector<uint32_t> pixels;
  if (std::shared_ptr<plat::Surface> surface = plat::GetBitmapSurface(bitmap)) {
    auto lock = surface->Lock();
    pixels.reserve(size_t(w) * size_t(h));
    // The surface's own size bounds the loops too, so the result can hold fewer than w * h values.
    for (int y = 0; y < h && y < surface->Height(); ++y)
      for (int x = 0; x < w && x < surface->Width(); ++x) pixels.push_back(surface->Pixel(x, y) & 0xFFFFFFu);
  }
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(window, source);
  return pixels;
}

// Both values change under one lock, so a draw does not test a new width with an old height.
bool CPanelDrawingGlue::SetClientSize(int w, int h) {
  EnterCriticalSection(&drawingLock_);
  const bool resized = w != clientWidth_ || h != clientHeight_;
  clientWidth_ = w;
  clientHeight_ = h;
  LeaveCriticalSection(&drawingLock_);
  return resized;
}

// On false the caller's variables are left untouched; that is so before the first picture and
// again after StopRenderer.
bool CPanelDrawingGlue::DecodedPictureSize(int32_t& width, int32_t& height) const {
  const int32_t w = decodedWidth_.load(), h = decodedHeight_.load();
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

void CPanelDrawingGlue::SetStatusText(const std::string& text) {
  statusShown_.store(!text.empty());
  renderer_->SetStatusText(text);
  if (ctx_.link) ctx_.link->Invalidate();
}

void CPanelDrawingGlue::StartTimer(UINT id, UINT ms) {
  // The frame-rate timer is the panel's statistics timer, run while playing.
  if (id == render::kTimerFrameRate || id >= 32 || !ctx_.link) return;
  // fetch_or returns the mask as it was: for id 5 the bit is 0x20, and if it was already set a
  // request is still on its way and no second one is posted. Ids from 32 up have no bit and were
  // turned away above.
  if (drawTimersAsked_.fetch_or(1u << id) & (1u << id)) return;
  ctx_.link->PostToSelf(msg::kDrawTimerRequest, WPARAM(id), LPARAM(ms));
}

void CPanelDrawingGlue::OnDrawTimerRequest(WPARAM id, LPARAM ms) {
  // Cleared first so that the drawing can ask again later. A timer that is already running is left
  // alone, as starting it anew for each request would keep putting off its tick.
  drawTimersAsked_.fetch_and(~(1u << (id & 31)));
  if (!ctx_.TimerRunning(id)) ctx_.SetTimer(id, UINT(ms));
}

void CPanelDrawingGlue::ClearStatusText() {
  // The exchange lets one caller through per status text, so a stream of pictures posts a single
  // message and not one each.
  if (statusShown_.exchange(false) && ctx_.link) ctx_.link->PostToSelf(msg::kClearStatusRequest, 0, 0);
}

void CPanelDrawingGlue::OnClearStatusRequest() {
  // A new text may have been set between the post and this call; the flag is then true again and
  // the text must stay.
  if (!statusShown_.load()) ctx_.statusText.clear();
}

void CPanelDrawingGlue::ToggleBlink(UINT_PTR id) {
  DrawGuard g(renderer_->Lock());
  // Any id other than the flame timer's switches the thermal flag.
  bool& visible = id == render::kTimerFlameBlink ? fields_.blinkFlameVisible : fields_.blinkThermalVisible;
  visible = !visible;
}

void CPanelDrawingGlue::RepaintInColour(COLORREF colour) {
  const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr;
  if (!window) return;
  RECT client{};
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  if (!dc) return;
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &client, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

void CPanelDrawingGlue::FillMargins(COLORREF colour) {
  const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr;
  if (!window) return;
  RECT client{};
  GetClientRect(window, &client);
  const PanelRect pic = PictureRect();
  // The four bands around the picture rectangle.
  const RECT bands[4] = {{0, 0, client.right, pic.y},
                         {0, pic.y + pic.height, client.right, client.bottom},
                         {0, pic.y, pic.x, pic.y + pic.height},
                         {pic.x + pic.width, pic.y, client.right, pic.y + pic.height}};
  HBRUSH brush = CreateSolidBrush(colour);
  const auto fill = [&](HDC dc) {
    for (const RECT& r : bands)
      if (r.right > r.left && r.bottom > r.top) FillRect(dc, &r, brush);
  };
  {
    DrawGuard g(renderer_->Lock());
    // The back buffer is filled as well as the window, so the two hold the same margins.
    if (HDC back = renderer_->BackBuffer()) fill(back);
  }
  if (HDC dc = GetDC(window)) {
    fill(dc);
    ReleaseDC(window, dc);
  }
  DeleteObject(brush);
}

void CPanelDrawingGlue::RecomputeGeometry() {
  const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr;
  if (!window) return;
  RECT client{};
  GetClientRect(window, &client);
  // The new size is stored before the back buffer is refitted. Without a window the previous size
  // stays.
  SetClientSize(RectWidth(client), RectHeight(client));
  renderer_->ResizeBackBuffer();
}

void CPanelDrawingGlue::StopRenderer() {
  // The drawing lock alone does not wait for a running draw, which works outside it; StopDrawing
  // does.
  DrawGuard g(&drawingLock_);
  decodedWidth_.store(0);
  decodedHeight_.store(0);
  renderer_->ClearPicture();
}

void CPanelDrawingGlue::SetEventHighlight(int index, bool on) {
  DrawGuard g(renderer_->Lock());
  if (index == 0) fields_.eventHighlight1 = on;
  if (index == 1) {
    fields_.eventHighlight2 = on;
    // The display may be null; the flag in the fields is kept all the same. An index other than 0
    // or 1 changes nothing.
    if (render::CDisplay* display = renderer_->Display()) display->SetHighlight(on);
  }
}

}  // namespace vorn::viewer
