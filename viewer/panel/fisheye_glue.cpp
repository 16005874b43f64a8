/*
 * Draws decoded pictures through an OpenGL view and copies the finished pixels to the window with
 * GDI. DrawFrame brings a new picture and DrawStoredIfAsked repeats the last one; both end in
 * Draw, which sets the view up if needed, applies changed settings, uploads the planes, adds
 * captions, reads the pixels back and presents them. Setters on other threads leave values and
 * flags for Draw to pick up. Where both locks are held, drawMutex_ is taken before paramsMutex_.
 */
#include "viewer/panel/fisheye_glue.h"

#include <cstdio>
#include <cstring>

#include "platform/gdi/gdi.h"
#include "viewer/panel/drawing_glue.h"
#include "viewer/panel/panel_context.h"

namespace vorn::viewer {

// The layout is 2 + 1 + 1 + 20 = 24 bytes, which fills the record exactly. A mode of 3 starts it
// with the bytes 03 00, and the five floats begin at offset 4.
std::array<uint8_t, kFisheyeRecordSize> PackFisheyeRecord(int16_t mode, uint8_t enable, uint8_t viewMode,
                                                          const float values[5]) {
  std::array<uint8_t, kFisheyeRecordSize> out{};
  std::memcpy(out.data(), &mode, 2);  // little-endian, as the device sends it
  out[2] = enable;
  out[3] = viewMode;
  std::memcpy(out.data() + 4, values, 20);
  return out;
}

bool PresentPixels(HWND window, int width, int height, const uint8_t* bgra) {
  // Top row first, 4-byte BGRA pixels: what a top-down 32-bit DIB holds.
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC dc = GetDC(window);
  if (!dc) return false;
  SetDIBitsToDevice(dc, 0, 0, DWORD(width), DWORD(height), 0, 0, 0, UINT(height), bgra, &bi, DIB_RGB_COLORS);
  ReleaseDC(window, dc);
  return true;
}

render::gl::GLOverlayInfo FisheyeOverlay(const PanelDrawRecord& r, const std::string& model, int viewWidth,
                                         int viewHeight, const RECT& picture) {
  render::gl::GLOverlayInfo info;
  info.viewWidth = viewWidth;
  info.viewHeight = viewHeight;
  info.textA = r.topLeftLine1;
  info.textB = r.topLeftLine2;
  info.textC = r.statusLine;
  info.textD = r.statusText;
  info.textE = r.topRightText;
  // The stream line names this path; the hardware mark stays last.
  std::string stream = r.bottomRightLine1;
  const std::string hw = render::kHardwareDecodeMark;
  // The length test keeps the subtraction from wrapping on a short line. With a mark of " HW", "A
  // HW" becomes "A GL HW", while "A" becomes "A GL".
  if (stream.size() >= hw.size() && stream.compare(stream.size() - hw.size(), hw.size(), hw) == 0)
    stream.insert(stream.size() - hw.size(), " GL");
  else
    stream += " GL";
  info.textF = stream;
  info.textG = r.bottomRightLine2;
  info.textH = r.largeText1;
  info.captionColour = r.textColour;
  info.fontSize = r.captionFontHeight > 0 ? r.captionFontHeight * 2 : 24;
  info.pictureLeft = picture.left;
  info.pictureTop = picture.top;
  info.pictureWidth = picture.right - picture.left;
  info.pictureHeight = picture.bottom - picture.top;
  info.zoomMode = r.zoomMode;
  info.zoomLeft = r.zoomRect[0], info.zoomTop = r.zoomRect[1];
  info.zoomRight = r.zoomRect[2], info.zoomBottom = r.zoomRect[3];
  // These lenses carry no centre mark.
  info.insetLineMode = r.marks.centreMarkMode != 0 && model.find("ORVA-K") == std::string::npos ? 1 : 0;
  info.motion = r.mark1On != 0;
  info.sensor = r.mark2On != 0;
  info.flame = r.mark3On != 0;
  return info;
}

CPanelFisheyeGlue::CPanelFisheyeGlue(CPanelContext& context, CPanelDrawingGlue& drawing)
    : ctx_(context), drawing_(drawing) {}

CPanelFisheyeGlue::~CPanelFisheyeGlue() {
  std::lock_guard lock(drawMutex_);
  view_.Release();
}

// The caller holds drawMutex_. On true the context is current on this thread and the caller has to
// release it. A view that is already set up is just bound again, so the size arguments matter at
// setup alone.
bool CPanelFisheyeGlue::EnsureView(int width, int height, int pictureWidth, int pictureHeight) {
  if (view_.Initialised()) {
    if (view_.Context() && view_.Context()->MakeCurrent()) return true;
    // A context that cannot be bound any more is dropped; the next frame
    // sets the view up again.
    view_.Release();
    active_.store(false);
    return false;
  }
  // One failed setup stops further tries, and Draws() turns false with it, until ReleaseView
  // clears the flag.
  if (setupFailed_.load()) return false;
  view_.CreateContext();
  if (!view_.InitContext(width, height)) {
    // No OpenGL 3.3 here: the panel's own path goes on drawing.
    view_.Release();
    setupFailed_.store(true);
    return false;
  }
  view_.SetPictureSize(pictureWidth, pictureHeight);
  view_.CreateObjects(pictureWidth, pictureHeight);
  view_.InitObjects();
  view_.SetViewSize(width, height);
  {
    std::lock_guard lock(paramsMutex_);
    // A new view has none of the stored values yet, so they are marked for the next Draw even if
    // nobody changed them.
    paramsDirty_ = true;
  }
  // With dewarping on, the flag stays clear and the new view keeps the type it starts with; the
  // plain lens picture has to be asked for.
  dewarpChanged_.store(!dewarp_.load());
  active_.store(true);
  return true;
}

int CPanelFisheyeGlue::InitFisheyeView(const RECT& rect) {
  std::lock_guard lock(drawMutex_);
  if (view_.Initialised()) return 1;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  // The window's size serves as the picture size until Draw passes the real one. The context is
  // let go so that the drawing thread can bind it.
  if (w > 0 && h > 0 && EnsureView(w, h, w, h)) render::gl::CglContext::ReleaseCurrent();
  return 1;
}

int CPanelFisheyeGlue::ResizeFisheyeView() {
  const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr;
  if (!window) return 0;
  RECT client{};
  GetClientRect(window, &client);
  std::lock_guard lock(drawMutex_);
  if (!view_.Initialised()) return 0;
  // The view's surface is resized through its context, which no frame keeps
  // bound: a size taken without it is recorded and never made.
  if (!view_.Context() || !view_.Context()->MakeCurrent()) return 0;
  view_.SetViewSize(client.right - client.left, client.bottom - client.top);
  render::gl::CglContext::ReleaseCurrent();
  return 1;
}

void CPanelFisheyeGlue::GetFisheyeParams(float p[5]) const {
  std::lock_guard lock(paramsMutex_);
  std::memcpy(p, params_, sizeof params_);
}

std::string CPanelFisheyeGlue::FisheyeParamText() const {
  float p[5];
  GetFisheyeParams(p);
  char text[160];
  std::snprintf(text, sizeof text, "%f|%f|%f|%f|%f", p[0], p[1], p[2], p[3], p[4]);
  return text;
}

void CPanelFisheyeGlue::SetFisheyeParams(int mode, const float p[5]) {
  settingsChanged_.store(1);
  mode_.store(mode);
  std::lock_guard lock(paramsMutex_);
  std::memcpy(params_, p, sizeof params_);
  paramsDirty_ = true;
}

bool CPanelFisheyeGlue::SetFisheyeParamText(int mode, const std::string& text) {
  // A parser of its own leaves view_ alone, so drawMutex_ is not needed here.
  render::gl::CglView parser;
  if (!parser.ParseParamsAt(render::gl::SplitParams(text))) return false;
  float p[5];
  parser.GetParams(p);
  SetFisheyeParams(mode, p);
  return true;
}

bool CPanelFisheyeGlue::SetDewarp(bool on) {
  if (!IsUsable()) return false;
  // The value is stored before the flag. Draw clears the flag and then reads the value, so with
  // the other order it could read the old value and lose the change.
  dewarp_.store(on);
  dewarpChanged_.store(true);
  Redraw();
  return true;
}

void CPanelFisheyeGlue::SetModelName(const std::string& model) {
  std::lock_guard lock(paramsMutex_);
  model_ = model;
}

void CPanelFisheyeGlue::ReleaseView() {
  // Waits for a running draw; the drawing thread let go of the context
  // after it, so the objects are deleted here with it current.
  std::lock_guard lock(drawMutex_);
  view_.Release();
  active_.store(false);
  setupFailed_.store(false);
  // With the size at zero, a redraw does nothing until a new picture has arrived.
  lastWidth_ = lastHeight_ = 0;
  pictureWidth_.store(0);
  pictureHeight_.store(0);
}

// The five values and the dewarp choice outlive the reset and apply to the next view.
void CPanelFisheyeGlue::ResetFisheyeView(int mode) {
  ReleaseView();
  mode_.store(mode);
}

// Dewarps copied planes in a separate renderer, so view_ and its context stay with the drawing
// thread. The outputs are written after the last step that can return false, so a failure leaves
// them as they were.
bool CPanelFisheyeGlue::RenderStill(int* width, int* height, std::vector<uint8_t>* bits) {
  if (!StillIsDewarped()) return false;
  std::vector<uint8_t> planes[3];
  int strides[3] = {};
  int w = 0, h = 0;
  {
    // A copy, so the drawing thread goes on while the still is drawn.
    std::lock_guard lock(drawMutex_);
    const render::gl::CglContext* context = view_.Context();
    if (!context || !context->HasStoredPlanes() || lastWidth_ <= 0 || lastHeight_ <= 0) return false;
    for (int k = 0; k < 3; ++k) {
      planes[k] = context->StoredPlane(k);
      strides[k] = context->StoredStride(k);
    }
    w = lastWidth_, h = lastHeight_;
  }
  float p[5];
  GetFisheyeParams(p);
  render::gl::CglBackupRenderer renderer;
  renderer.SetParamsSource(p);
  std::vector<uint8_t> bgra;
  if (!renderer.Start(w, h, true, nullptr, false) ||
      !renderer.SubmitPlanes(h, planes[0].data(), strides[0], planes[1].data(), strides[1], planes[2].data(),
                             strides[2]) ||
      !renderer.TakePixels(&bgra))
    return false;
  renderer.Stop();
  // Rounds three bytes per pixel up to a multiple of four: width 5 gives 15, padded to 16, and
  // width 4 stays at 12.
  const size_t row = (size_t(3) * w + 3) / 4 * 4;
  bits->assign(row * h, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = bgra.data() + size_t(y) * 4 * w;
    uint8_t* dst = bits->data() + size_t(y) * row;
    for (int x = 0; x < w; ++x, src += 4, dst += 3) dst[0] = src[0], dst[1] = src[1], dst[2] = src[2];
  }
  *width = w;
  *height = h;
  return true;
}

std::array<uint8_t, kFisheyeRecordSize> CPanelFisheyeGlue::FillFisheyeInfo() const {
  float p[5];
  GetFisheyeParams(p);
  const int mode = mode_.load();
  return PackFisheyeRecord(int16_t(mode), mode != 0 ? 1 : 0, viewMode_.load(), p);
}

int CPanelFisheyeGlue::DrawFrame(const decode::PictureRecord& picture) {
  if (picture.width <= 0 || picture.height <= 0) return 0;
  return Draw(&picture);
}

int CPanelFisheyeGlue::DrawStoredIfAsked() {
  // The request is taken before drawing, so several requests between two turns give one draw, and
  // one made during the draw counts for the next turn.
  if (!TakeRedraw()) return 0;
  return Draw(nullptr);
}

// Returns 0 before touching the view when the mode is off, drawing is not allowed or the window
// has no area. Once EnsureView has succeeded, each exit releases the context.
int CPanelFisheyeGlue::Draw(const decode::PictureRecord* picture) {
  if (mode_.load() == 0 || !drawing_.MayDraw()) return 0;
  const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr;
  if (!window) return 0;
  RECT client{};
  GetClientRect(window, &client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return 0;

  std::lock_guard lock(drawMutex_);
  const int pw = picture ? picture->width : lastWidth_, ph = picture ? picture->height : lastHeight_;
  if (pw <= 0 || ph <= 0 || !EnsureView(w, h, pw, ph)) return 0;
  {
    std::lock_guard params(paramsMutex_);
    if (paramsDirty_) {
      view_.SetParams(0, params_);
      paramsDirty_ = false;
    }
  }
  if (dewarpChanged_.exchange(false)) view_.SetViewerTypeAndOutline(0, dewarp_.load() ? 1 : 0);
  view_.SetViewSize(w, h);
  view_.SetRatio(float(w), float(h));
  scaleWidth_.store(w);
  scaleHeight_.store(h);
  if (picture) {
    // The chroma planes have half the rows, rounded up: height 5 needs 3.
    const int chromaHeight = (picture->height + 1) / 2;
    // The view gets bare pointers and strides, so short planes have to be caught here. The frame
    // is refused before the last size or the stored planes change, and redraws go on with the
    // earlier picture.
    if (picture->y.size() < size_t(picture->lineY) * size_t(picture->height) ||
        picture->u.size() < size_t(picture->lineU) * size_t(chromaHeight) ||
        picture->v.size() < size_t(picture->lineV) * size_t(chromaHeight)) {
      render::gl::CglContext::ReleaseCurrent();
      return 0;
    }
    view_.SetPictureSize(picture->width, picture->height);
    view_.UploadPlanes(picture->y.data(), picture->lineY, picture->u.data(), picture->lineU, picture->v.data(),
                       picture->lineV);
    // Kept for redraws and saved images.
    view_.StorePlanes(picture->height, picture->y.data(), picture->lineY, picture->u.data(), picture->lineU,
                      picture->v.data(), picture->lineV);
    lastWidth_ = picture->width;
    lastHeight_ = picture->height;
    pictureWidth_.store(lastWidth_);
    pictureHeight_.store(lastHeight_);
  } else if (lastWidth_ > 0 && view_.Context() && view_.Context()->HasStoredPlanes()) {
    view_.UploadStoredPlanes();
  } else {
    render::gl::CglContext::ReleaseCurrent();
    return 0;
  }

  PanelDrawRecord record;
  drawing_.Renderer().FillFisheyeRecord(&record, lastWidth_, lastHeight_);
  std::string model;
  {
    std::lock_guard params(paramsMutex_);
    model = model_;
  }
  // The picture's place in the window, as the panel's aspect gives it; the
  // whole view when the panel has no place for it yet.
  RECT area = record.pictureRect;
  // A rectangle that is empty or reaches past the right or bottom edge of the client area is
  // replaced by the whole area.
  if (area.right <= area.left || area.bottom <= area.top || area.right > w || area.bottom > h) area = RECT{0, 0, w, h};
  const render::gl::GLOverlayInfo info = FisheyeOverlay(record, model, w, h, area);
  view_.RenderOverlay(&info);
  int drawn = 0;
  pixels_.resize(size_t(w) * size_t(h) * 4);
  if (view_.Context() && view_.ReadPixels(w, h, 4 * w, pixels_.data(), false, false) &&
      PresentPixels(window, w, h, pixels_.data()))
    drawn = 1;
  if (!view_.Initialised()) active_.store(false);  // a lost surface: the next frame sets it up again
  // A context can be current on one thread at a time, and ResizeFisheyeView may bind it from
  // another.
  render::gl::CglContext::ReleaseCurrent();
  if (drawn) framesDrawn_.fetch_add(1);
  return drawn;
}

}  // namespace vorn::viewer
