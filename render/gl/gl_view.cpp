/*
 * Wraps one CglContext so that callers may use it at any time: most calls do nothing or report
 * failure while no context exists. The usual path is CreateContext, InitContext, CreateObjects and
 * InitObjects, then planes and a render call for each frame. A failed present releases the
 * context, and the caller has to run that path again, while the fisheye values stay in the view
 * and are pushed by CreateObjects. The off-screen renderer runs the same path on a thread of its
 * own and trades planes for finished frames under one mutex and condition variable.
 */
#include "render/gl/gl_view.h"

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/gl/gl_line.h"

namespace vorn::render::gl {

CglView::CglView() = default;
CglView::~CglView() = default;

// Zeroing the view size makes the next SetViewSize differ from the stored one, so the new context
// receives it instead of the call returning early.
void CglView::CreateContext() {
  if (context_) return;
  viewWidth_ = viewHeight_ = 0;
  context_ = std::make_unique<CglContext>();
}

void CglView::Release() {
  context_.reset();
  initialised_ = 0;
}

// A successful set-up is remembered and later sizes are ignored until Release; a failed one leaves
// 0, so the next call tries again.
int CglView::InitContext(int width, int height) {
  if (!context_) return 0;
  if (!initialised_) initialised_ = context_->Setup(width, height);
  return initialised_;
}

void CglView::CreateObjects(int width, int height) {
  if (!context_) return;
  context_->CreateObjects(width, height);
  // Passes the five values as an array starting at centerX, which relies on FisheyeParams keeping
  // its floats adjacent and in the order centre x, centre y, inner radius, outer radius, start
  // angle.
  context_->SetParams(0, &params_.centerX);
}

void CglView::InitObjects() {
  if (context_) context_->InitObjects();
}
void CglView::ApplySizes() {
  if (context_) context_->ApplySizes();
}
void CglView::SetRatio(float a, float b) {
  if (context_) context_->SetRatio(a, b);
}
void CglView::SetFlame(bool on) {
  if (context_) context_->SetFlame(on);
}
void CglView::SetViewerTypeAndOutline(int outlineMode, int viewerType) {
  if (!context_) return;
  context_->SetOutlineMode(&outlineMode);
  context_->SetViewerType(viewerType);
}

// The new size is stored and 1 returned even without a context, so the result tells of the size
// and not of any texture work.
int CglView::SetPictureSize(int width, int height) {
  if (width == pictureWidth_ && height == pictureHeight_) return 0;
  pictureWidth_ = width;
  pictureHeight_ = height;
  if (context_) {
    // The context and its objects stay; only the textures take the new size.
    context_->SetPictureSize(width, height);
    if (initialised_ && context_->Objects()) context_->ApplySizes();
  }
  return 1;
}

int CglView::GetPictureSizeChanged(int* width, int* height) const {
  if (*width == pictureWidth_ && *height == pictureHeight_) return 1;
  *width = pictureWidth_;
  *height = pictureHeight_;
  return 0;
}

void CglView::SetViewSize(int width, int height) {
  if (width == viewWidth_ && height == viewHeight_) return;
  if (context_) context_->SetViewSize(width, height);
  viewWidth_ = width;
  viewHeight_ = height;
}

// Flag 0 makes the view as large as the picture and turns fitting on; any other value turns
// fitting off and leaves the view size alone.
void CglView::SetFullView(int flag) {
  if (!flag) SetViewSize(pictureWidth_, pictureHeight_);
  if (context_) context_->SetFit(!flag);
}

void CglView::SetParams(int kind, const float p[5]) {
  params_ = FisheyeParams{p[0], p[1], p[2], p[3], p[4]};
  if (context_) context_->SetParams(kind, &params_.centerX);
}

void CglView::PushParams() {
  if (context_) context_->SetParams(0, &params_.centerX);
}

void CglView::GetParams(float p[5]) const {
  const float* v = &params_.centerX;
  for (int i = 0; i < 5; ++i) p[i] = v[i];
}

// Writes six decimals, as in "0.500000|0.500000|0.200000|1.000000|0.000000", which SplitParams and
// ParseParams read back. The decimal point follows the C locale both here and in strtod, so text
// saved under one locale may fail under another.
std::string CglView::FormatParams() const {
  char text[160];
  std::snprintf(text, sizeof text, "%f|%f|%f|%f|%f", params_.centerX, params_.centerY, params_.innerRadius,
                params_.outerRadius, params_.startAngle);
  return text;
}

namespace {

// The whole token has to be a number: "0.5" and " 0.5 " pass, while "", "0.5x" and "nan" fail.
// Nothing is written to out on failure.
bool ToFloat(const std::string& token, float* out) {
  char* end = nullptr;
  const double v = std::strtod(token.c_str(), &end);
  if (end == token.c_str() || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *out = float(v);
  return true;
}

}  // namespace

// Empty parts are kept, so "a||b" gives three tokens, a trailing bar adds an empty one and an
// empty text gives one empty token. The callers' token counts depend on this.
std::vector<std::string> SplitParams(const std::string& text) {
  std::vector<std::string> tokens;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    tokens.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return tokens;
}

// Numbers go to a local array first, so a bad fifth token cannot leave four new values behind.
// With apply false the context keeps its old values until PushParams.
bool CglView::ParseParams(bool apply, const std::vector<std::string>& tokens) {
  if (tokens.size() != 5) return false;
  float p[5];
  for (int i = 0; i < 5; ++i)
    if (!ToFloat(tokens[i], &p[i])) return false;
  params_ = FisheyeParams{p[0], p[1], p[2], p[3], p[4]};
  if (apply) PushParams();
  return true;
}

bool ParseListNumbers(const std::vector<std::string>& tokens, float out[5]) {
  if (tokens.size() < 6) return false;
  float p[5];
  for (int i = 0; i < 5; ++i)
    if (!ToFloat(tokens[size_t(i) + 1], &p[i])) return false;
  std::copy(p, p + 5, out);
  return true;
}

// Only stores the values; the context sees them at the next PushParams or CreateObjects.
bool CglView::ParseParamsAt(const std::vector<std::string>& tokens) {
  float p[5];
  if (!ParseListNumbers(tokens, p)) return false;
  params_ = FisheyeParams{p[0], p[1], p[2], p[3], p[4]};
  return true;
}

void CglView::UploadPlanes(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                           int vStride) {
  if (context_) context_->UploadPlanes(y, yStride, u, uStride, v, vStride);
}
void CglView::StorePlanes(int height, const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                          int vStride) {
  if (context_) context_->StorePlanes(height, y, yStride, u, uStride, v, vStride);
}
void CglView::UploadStoredPlanes() {
  if (context_) context_->UploadStoredPlanes();
}
bool CglView::ReadPixels(int width, int height, int stride, uint8_t* dst, bool keepRowOrder, bool rgba) {
  return context_ && context_->ReadPixels(width, height, stride, dst, keepRowOrder, rgba);
}
void CglView::GetOutputSize(int* width, int* height) const {
  if (context_) context_->GetOutputSize(width, height);
}
float CglView::GetGLVersion() const { return context_ ? context_->Version() : 0.0f; }

// After false the context is gone, so a pointer obtained earlier from Context() no longer points
// to a live object.
bool CglView::RenderAspect(const int area[4]) {
  if (!context_) return false;
  context_->SetAspect(area);
  if (context_->Present()) return true;
  Release();
  return false;
}

// Passes one frame's description to the context in a fixed sequence and presents last. Captions
// and icons are sized from the font and placed from the picture's corner. Release at the end
// destroys the object behind c, so nothing may use c after it.
void CglView::RenderOverlay(const GLOverlayInfo* info) {
  if (!context_ || !info) return;
  CglContext& c = *context_;
  const int s = info->fontSize / 2, m = kMargin;
  int x = info->pictureLeft + m, y = info->pictureTop + m;
  // Dividing by 256 makes a full byte 0.996, slightly under 1.
  const float colour[3] = {float(info->captionColour & 0xFF) / 256.0f,
                           float((info->captionColour >> 8) & 0xFF) / 256.0f,
                           float((info->captionColour >> 16) & 0xFF) / 256.0f};
  const float red[3] = {1, 0, 0}, white[3] = {1, 1, 1};

  // 1. Zoom; an empty rectangle is no zoom (it would divide by zero).
  double zoom[4] = {0, 0, 0, 0};
  const bool zoomed = info->zoomMode == 1 || info->zoomMode == 4;
  if (zoomed && info->zoomRight != info->zoomLeft && info->zoomBottom != info->zoomTop) {
    // The first two values are scales and the last two move the selection's centre to the middle.
    // A selection from 0 to 0.5 both ways gives 2, 2, 0.5 and -0.5: its centre is at -0.5 across
    // and, as fractions run downwards, at +0.5 up in device coordinates.
    zoom[0] = 1.0 / (info->zoomRight - info->zoomLeft);
    zoom[1] = 1.0 / (info->zoomBottom - info->zoomTop);
    zoom[2] = 1.0 - info->zoomRight - info->zoomLeft;
    zoom[3] = -(1.0 - info->zoomTop - info->zoomBottom);
  }
  c.SetZoom(zoom);
  // 2. Letterbox and tint.
  const int area[4] = {info->pictureLeft, info->pictureTop, info->pictureLeft + info->pictureWidth,
                       info->pictureTop + info->pictureHeight};
  c.SetAspect(area);
  c.SetFlame(info->flame);

  // 3. Captions.
  const bool showA = !info->hideCaptionA && !info->textA.empty();
  c.SetText(503, showA, info->textA, colour, s, x, y);
  // The second caption drops a line only when the first is shown. With s = 12 and the picture at
  // the top, y goes from 5 to 30.
  if (showA) y = int(s * 1.76 + 4 + y);
  c.SetText(504, true, info->textB, colour, s, x, y);
  const bool showD = !info->textD.empty();
  c.SetText(505, showD, info->textD, red, s, x, showD ? 20 : y);
  c.SetText(601, true, info->textC, colour, s, x, 5);
  // The start depends on the text's own length in bytes: 10 bytes at s = 12 begin 144 pixels from
  // the picture's left. A multi-byte character counts more than once.
  c.SetText(802, true, info->textE, colour, s, int(double(info->textE.size()) * s * 1.2 + info->pictureLeft), 8);
  c.SetText(804, true, info->textF, red, s, int(double(info->textF.size()) * s * 1.2 + info->pictureLeft),
            int(info->pictureHeight - (s + m) * 1.2));
  const int y2 = int(2 * s * 1.33 + 8);
  const int gx = int(info->textG.size()) * s + info->pictureLeft;
  c.SetText(801, !info->textG.empty(), info->textG, colour, s, gx, y2);
  if (info->sensor) c.SetText(803, true, info->textG, red, s, x, info->viewHeight - 2 * s - 8);
  else c.SetText(803, false, info->textG, red, s, gx, y2);
  // Centres the text by taking each byte as t pixels wide: in a 1280 x 720 view t is 60, and 8
  // bytes start at x = 400, y = 320.
  const int t = info->viewHeight / 12;
  if (info->flame)
    c.SetText(901, true, info->textH, white, t, (info->viewWidth - int(info->textH.size()) * t) / 2,
              int((info->viewHeight - t * 1.33) / 2));
  else c.SetText(901, false, info->textH, white, 0, 0, 0);

  // 4. Icons.
  const int i = int((info->fontSize - 12) * 16 / 12.0 + 16);
  const int iy = s + i;
  const int left = info->pictureLeft + m;
  c.SetIcon(208, info->motion, i, left + i / 2, iy);
  c.SetIcon(207, info->sensor, i, int(left + 1.5 * i), iy);
  c.SetIcon(203, info->flame, i, int(left + 2.5 * i), iy);

  // 5. Lines.
  const double rect[4] = {info->zoomLeft, info->zoomTop, info->zoomRight, info->zoomBottom};
  // Modes 1 and 4 show 303 and mode 2 shows 302. Each branch hides what an earlier frame may have
  // left visible, because line items keep their state between frames.
  if (!info->hideZoomFrames && zoomed) {
    c.SetLineRect(info->pictureWidth, info->pictureHeight, rect, 303);
    c.HideLine(302);
  } else if (!info->hideZoomFrames && info->zoomMode == 2) {
    c.SetLineRect(info->pictureWidth, info->pictureHeight, rect, 302);
    c.HideLine(303);
    c.HideLine(305);
  } else {
    c.HideLine(302);
    c.HideLine(303);
    c.HideLine(305);
  }
  // Does not depend on hideZoomFrames or the zoom mode.
  if (info->insetLineMode) c.SetLineRect(info->pictureWidth, info->pictureHeight, rect, 304);
  else c.HideLine(304);

  // 6. Present; a lost surface drops the context.
  if (!c.Present()) Release();
}

// A mode other than 0 or 1 leaves both outputs untouched, so callers should initialise them. The
// sizes agree with GetModeRatio: 2560 x 360 is 64:9 and 1280 x 720 is 16:9.
void CglView::GetModeSize(int mode, int* width, int* height) {
  if (mode == 0) *width = 2560, *height = 360;
  else if (mode == 1) *width = 1280, *height = 720;
}

void CglView::GetModeRatio(int mode, int* width, int* height) {
  if (mode == 0) *width = 64, *height = 9;
  else if (mode == 1) *width = 16, *height = 9;
}

// ---- Off-screen renderer of saved images.

CglBackupRenderer::~CglBackupRenderer() { Stop(); }

// A thread that ended after a failed set-up is still joinable, so Stop is needed before another
// Start. The state is reset before the thread exists, so Run never sees values of the previous
// run.
bool CglBackupRenderer::Start(int width, int height, bool keepRowOrder, const GLOverlayInfo* info, bool rgba) {
  if (thread_.joinable() || width <= 0 || height <= 0) return false;
  {
    std::lock_guard lock(m_);
    stop_ = false;
    pending_ = false;  // only stored planes make a frame
    setup_ = -1;
    width_ = width;
    height_ = height;
    keepRowOrder_ = keepRowOrder;
    rgba_ = rgba;
    info_ = info ? std::make_unique<GLOverlayInfo>(*info) : nullptr;
    frames_.clear();
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Setting stop_ under the lock keeps a waiter from missing it between its check and its sleep. A
// second call does nothing more, but a call from the drawing thread would have it join itself.
void CglBackupRenderer::Stop() {
  {
    std::lock_guard lock(m_);
    stop_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

// Passes no overlay description, so restarted frames carry no captions; the pixel order and the
// fisheye values are kept.
bool CglBackupRenderer::Restart(int width, int height, bool keepRowOrder) {
  Stop();
  return Start(width, height, keepRowOrder, nullptr, rgba_);
}

// Copies the values, but Run reads them once during set-up, so call this before Start. Null means
// the view's own defaults stay in use.
void CglBackupRenderer::SetParamsSource(const float* p) {
  std::lock_guard lock(m_);
  haveParams_ = p != nullptr;
  if (p)
    for (int i = 0; i < 5; ++i) params_[i] = p[i];
}

bool CglBackupRenderer::IsSize(int width, int height) const {
  std::lock_guard lock(m_);
  return width == width_ && height == height_;
}

void CglBackupRenderer::GetOutputSize(int* width, int* height) const {
  std::lock_guard lock(m_);
  *width = width_;
  *height = height_;
}

// Planes are stored under the lock, hence never while Run is drawing. pending_ is a flag and not a
// count: a second submit before the first is drawn replaces its planes and yields one frame, so
// take a frame between submits.
bool CglBackupRenderer::SubmitPlanes(int height, const uint8_t* y, int yStride, const uint8_t* u, int uStride,
                                     const uint8_t* v, int vStride) {
  std::unique_lock lock(m_);
  if (!cv_.wait_for(lock, std::chrono::milliseconds(kDeadlineMs), [&] { return setup_ != -1 || stop_; }) ||
      setup_ != 1 || !view_)
    return false;
  view_->StorePlanes(height, y, yStride, u, uStride, v, vStride);
  pending_ = true;
  cv_.notify_all();
  return true;
}

// Frames come out in drawing order, and those already queued are still handed over after a stop. A
// failed set-up returns at once, but a failed draw queues nothing and the call waits out the
// deadline.
bool CglBackupRenderer::TakePixels(std::vector<uint8_t>* pixels) {
  std::unique_lock lock(m_);
  if (!cv_.wait_for(lock, std::chrono::milliseconds(kDeadlineMs),
                    [&] { return !frames_.empty() || setup_ == 0 || stop_; }) ||
      frames_.empty())
    return false;
  *pixels = std::move(frames_.front());
  frames_.pop_front();
  return true;
}

bool CglBackupRenderer::TakeFrame(const std::string& path) {
  std::vector<uint8_t> pixels;
  if (!TakePixels(&pixels)) return false;
  int w = 0, h = 0;
  GetOutputSize(&w, &h);
  return CglContext::SaveImage(pixels.data(), w, h, path);
}

void CglBackupRenderer::Run() {
  // The off-screen "GLBACKUP" surface lives and dies on this thread.
  auto view = std::make_unique<CglView>();
  int w, h;
  {
    std::lock_guard lock(m_);
    w = width_;
    h = height_;
  }
  // Set-up runs without the lock, so size queries do not block on it; submitters wait on cv_ until
  // setup_ changes.
  view->CreateContext();
  int ok = view->InitContext(w, h);
  if (ok) {
    view->CreateObjects(w, h);
    view->InitObjects();
    view->SetViewSize(w, h);
    std::lock_guard lock(m_);
    if (haveParams_) view->SetParams(0, params_);
  }
  {
    // The view and setup_ change under one lock, so a submitter that reads 1 also finds view_
    // filled.
    std::lock_guard lock(m_);
    setup_ = ok ? 1 : 0;
    if (ok) view_ = std::move(view);
  }
  cv_.notify_all();
  if (!ok) return;
  std::unique_lock lock(m_);
  while (!stop_) {
    // The lock is released only during this wait. Drawing holds it, so submits and takes stand
    // still until the frame is done.
    cv_.wait(lock, [&] { return stop_ || pending_; });
    if (stop_) break;
    std::vector<uint8_t> frame(size_t(4) * w * h);
    view_->UploadStoredPlanes();
    view_->SetRatio(float(w), float(h));
    view_->RenderOverlay(info_.get());
    const int area[4] = {0, 0, w, h};
    // RenderOverlay may have released the context on a failed present, hence the check. With a
    // null description it draws nothing, and RenderAspect alone presents the picture.
    if (view_->Context() && view_->RenderAspect(area) &&
        view_->ReadPixels(w, h, 4 * w, frame.data(), keepRowOrder_, rgba_))
      frames_.push_back(std::move(frame));
    // Cleared after a failure too; otherwise the loop would retry the same planes without pause.
    pending_ = false;
    cv_.notify_all();
  }
  // The lock is still held here, so a late submit finds view_ null and returns false.
  view_.reset();
}

// One pixel is enough for the set-up test. The version must be read before Release, as
// GetGLVersion returns 0 without a context.
int CglProbe::Probe() {
  CglView view;
  view.CreateContext();
  const int result = view.InitContext(1, 1);
  version_ = view.GetGLVersion();
  view.Release();
  return result;
}

}  // namespace vorn::render::gl
