/*
 * Draws the fisheye view into an off-screen texture and moves pixels in and out of it. Setup makes
 * the context and the surface; only then can CreateObjects build the four drawing objects, which
 * InitObjects prepares and Present draws into the framebuffer. Between frames the setters pass
 * their values on to those objects and do nothing while there are none. Picture planes are
 * uploaded directly or from a stored copy, and finished frames are read back with ReadPixels and
 * written to disk by SaveImage. OpenGL work needs the context current on the calling thread.
 */
#include "render/gl/gl_context.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "imports/image/image.h"
#include "render/gl/gl_api.h"
#include "render/gl/gl_fisheye.h"
#include "render/gl/gl_font.h"
#include "render/gl/gl_icon.h"
#include "render/gl/gl_line.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace vorn::render::gl {

namespace {

// Raised when Setup takes over a context and lowered when DestroyGl drops it, so a Setup that
// fails after that point leaves the count unchanged.
std::atomic<int> gLive{0};
// Guards the two version override variables below, which have to change together.
std::mutex gSeamMutex;
std::string gVersionOverride;
bool gVersionOverridden = false;
std::atomic<bool> gFailNextPresent{false};
// Setups are numbered from 1, and a context whose number lies below gBrokenBelow refuses to become
// current. The initial 0 breaks none.
std::atomic<uint64_t> gSetups{0}, gBrokenBelow{0};

}  // namespace

// The keys are the kind numbers that Object() looks up. The typed getters below cast without a
// check, so each key must keep its class.
CglObjectMgr::CglObjectMgr() {
  objects_[0] = std::make_unique<CGLFisheye_Impl>();
  objects_[1] = std::make_unique<CGLFont_Impl>();
  objects_[2] = std::make_unique<CGLIcon_Impl>();
  objects_[3] = std::make_unique<CGLLine_Impl>();
}
CglObjectMgr::~CglObjectMgr() = default;

CglCommon* CglObjectMgr::Object(int kind) const {
  auto it = objects_.find(kind);
  return it == objects_.end() ? nullptr : it->second.get();
}
CGLFisheye_Impl* CglObjectMgr::Fisheye() const { return static_cast<CGLFisheye_Impl*>(Object(0)); }
CGLFont_Impl* CglObjectMgr::Text() const { return static_cast<CGLFont_Impl*>(Object(1)); }
CGLIcon_Impl* CglObjectMgr::Icons() const { return static_cast<CGLIcon_Impl*>(Object(2)); }
CGLLine_Impl* CglObjectMgr::Lines() const { return static_cast<CGLLine_Impl*>(Object(3)); }

CglContext::CglContext() { SetOutputSizeForMode(1); }

CglContext::~CglContext() { DestroyGl(); }

void CglContext::DestroyGl() {
  if (!context_) {
    objects_.reset();
    return;
  }
  // GL names belong to the context: delete them with it current here.
  plat::gl::CurrentGuard current(*context_);
  // The objects delete their OpenGL names as they are destroyed, so they go first, while the guard
  // holds the context current.
  if (current.ok()) {
    objects_.reset();
    const GlApi& g = Gl();
    if (framebuffer_) g.DeleteFramebuffers(1, &framebuffer_);
    if (colourTexture_) g.DeleteTextures(1, &colourTexture_);
  } else {
    // Current on another thread: the names go with the context.
    objects_.reset();
  }
  // Zeroed names make the next ResizeSurface create new ones, even if it is asked for the same
  // size as before.
  framebuffer_ = colourTexture_ = 0;
  context_.reset();
  initialised_ = false;
  gLive.fetch_sub(1);
}

int CglContext::LiveCount() { return gLive.load(); }

void CglContext::SetVersionTextForTest(const char* text) {
  std::lock_guard lock(gSeamMutex);
  gVersionOverridden = text != nullptr;
  gVersionOverride = text ? text : "";
}

void CglContext::FailNextPresentForTest() { gFailNextPresent = true; }
// After three setups the limit becomes 4, so contexts 1 to 3 refuse, while the next Setup gets
// number 4 and works.
void CglContext::BreakContextsForTest() { gBrokenBelow = gSetups.load() + 1; }

// Returns 1 on success and 0 on failure. An initialised context returns 1 at once and ignores the
// given size.
int CglContext::Setup(int width, int height) {
  if (initialised_) return 1;
  DestroyGl();
  auto context = plat::gl::Context::Create();
  if (!context) return 0;
  // Nothing has been stored yet, so this return leaves the live count and the members alone.
  if (!Gl().complete || !context->MakeCurrent()) return 0;
  context_ = std::move(context);
  serial_ = gSetups.fetch_add(1) + 1;
  gLive.fetch_add(1);
  {
    std::lock_guard lock(gSeamMutex);
    versionText_ = gVersionOverridden ? gVersionOverride : context_->Version();
  }
  // "3.3", "4.5 (Core Profile) Mesa ...": major and minor from the front.
  int major = 0, minor = 0;
  // Text that does not start with a number leaves both values at 0 and so fails the test below.
  std::sscanf(versionText_.c_str(), "%d.%d", &major, &minor);
  version_ = float(std::atof(versionText_.substr(0, 3).c_str()));
  // "3.2" gives 32 and is refused, "4.5" gives 45 and passes; 3.3 is the lowest accepted.
  if (major * 10 + minor < 33) {
    DestroyGl();
    return 0;
  }
  // A texture of zero width or height cannot make a complete framebuffer, so each side is at least
  // 1.
  if (!ResizeSurface(width > 0 ? width : 1, height > 0 ? height : 1)) {
    DestroyGl();
    return 0;
  }
  const GlApi& g = Gl();
  g.Viewport(0, 0, surfaceWidth_, surfaceHeight_);
  g.ClearColor(0, 0, 0, 1);
  // Set last, because the other methods take this flag as proof that both context and surface
  // exist.
  initialised_ = true;
  return 1;
}

bool CglContext::MakeCurrent() {
  if (serial_ < gBrokenBelow.load()) return false;
  return context_ && context_->MakeCurrent();
}
void CglContext::ReleaseCurrent() { plat::gl::Context::ReleaseCurrent(); }

bool CglContext::ResizeSurface(int width, int height) {
  // The framebuffer test matters after DestroyGl, which keeps the old size but drops the names.
  if (width == surfaceWidth_ && height == surfaceHeight_ && framebuffer_) return true;
  const GlApi& g = Gl();
  if (!colourTexture_) g.GenTextures(1, &colourTexture_);
  g.BindTexture(GL_TEXTURE_2D, colourTexture_);
  // The null pointer only reserves storage; the contents are undefined until Present clears them.
  g.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  g.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  g.BindTexture(GL_TEXTURE_2D, 0);
  if (!framebuffer_) g.GenFramebuffers(1, &framebuffer_);
  g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  g.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colourTexture_, 0);
  // On failure the recorded size stays as it was, so ReadPixels keeps checking against the last
  // size that worked.
  if (g.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  surfaceWidth_ = width;
  surfaceHeight_ = height;
  return true;
}

void CglContext::SetOutputSizeForMode(int mode) {
  mode_ = mode;
  // Modes 0 and 1 get 1280 x 720, and other modes get 0 x 0.
  modeSizes_[mode] = (mode == 0 || mode == 1) ? std::pair{1280, 720} : std::pair{0, 0};
}

void CglContext::GetOutputSize(int* width, int* height) const {
  auto it = modeSizes_.find(mode_);
  *width = it == modeSizes_.end() ? 0 : it->second.first;
  *height = it == modeSizes_.end() ? 0 : it->second.second;
}

void CglContext::CreateObjects(int width, int height) {
  pictureWidth_ = width;
  pictureHeight_ = height;
  // Objects make GL names: only with a context that set up.
  if (!initialised_) return;
  // New objects only receive the picture size here; ApplySize runs at once only for objects that
  // already existed.
  if (!objects_) {
    objects_ = std::make_unique<CglObjectMgr>();
    objects_->ForEach([&](CglCommon& o) { o.SetPictureSize(width, height); });
    return;
  }
  objects_->ForEach([&](CglCommon& o) {
    o.SetPictureSize(width, height);
    o.ApplySize();
  });
}

void CglContext::InitObjects() {
  if (objects_) objects_->ForEach([](CglCommon& o) { o.Init(); });
}

void CglContext::ApplySizes() {
  if (objects_) objects_->ForEach([](CglCommon& o) { o.ApplySize(); });
}

// Drops the stored planes, whose layout belongs to the old picture, so UploadStoredPlanes does
// nothing until StorePlanes has run again.
void CglContext::SetPictureSize(int width, int height) {
  storedY_.clear();
  storedU_.clear();
  storedV_.clear();
  planesReset_ = true;
  pictureWidth_ = width;
  pictureHeight_ = height;
  if (objects_) objects_->ForEach([&](CglCommon& o) { o.SetPictureSize(width, height); });
}

void CglContext::SetViewSize(int width, int height) {
  if (!objects_ || !initialised_) return;
  objects_->ForEach([&](CglCommon& o) { o.SetViewSize(width, height); });
  // An empty view keeps the old surface, while the viewport below still takes the given size.
  if (width > 0 && height > 0) ResizeSurface(width, height);
  Gl().Viewport(0, 0, width, height);
}

void CglContext::SetRatio(float a, float b) {
  if (objects_) objects_->ForEach([&](CglCommon& o) { o.SetRatio(a, b); });
}

bool CglContext::Present() {
  if (!initialised_ || !objects_) return true;
  // The exchange clears the flag as it reads it, so one request fails one present. The flag stays
  // set while there is nothing to draw, because the return above comes first.
  if (gFailNextPresent.exchange(false)) return false;
  const GlApi& g = Gl();
  g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  g.Clear(GL_COLOR_BUFFER_BIT);
  objects_->ForEach([](CglCommon& o) { o.Draw(); });
  // Waits until the drawing has completed, so the frame is finished when this method returns.
  g.Finish();
  return g.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void CglContext::UploadPlanes(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                              int vStride) {
  if (!objects_) return;
  CGLFisheye_Impl* f = objects_->Fisheye();
  f->UseProgram();
  // The row length is context state that outlives an upload; 0 makes OpenGL take it from the width
  // of the upload again.
  Gl().PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  f->UploadYPlane(y, yStride);
  f->UploadUPlane(u, uStride);
  f->UploadVPlane(v, vStride);
}

void CglContext::SetZoom(const double z[4]) {
  if (objects_) objects_->Fisheye()->SetZoom(z);
}
void CglContext::SetFlame(bool on) {
  if (objects_) objects_->Fisheye()->SetFlame(on);
}
void CglContext::SetViewerType(int type) {
  if (objects_) objects_->Fisheye()->SetViewerType(type);
}
void CglContext::SetParams(int kind, const float p[5]) {
  if (!objects_) return;
  // Only kinds 0 and 3 take the five values; other kinds are ignored.
  if (kind == 0) objects_->Fisheye()->SetFisheyeParams(p);
  else if (kind == 3) objects_->Lines()->SetOutlineDetail(p);
}
void CglContext::SetOutlineMode(const int* mode) {
  if (objects_) objects_->Lines()->SetOutlineMode(mode);
}
void CglContext::HideLine(int code) {
  if (objects_) objects_->Lines()->HideLine(code);
}
void CglContext::SetText(int id, bool shown, const std::string& text, const float colour[3], int size, int x, int y) {
  if (!objects_) return;
  // Content goes in before the text is shown. When hiding, the other arguments are ignored and the
  // stored text is left alone.
  if (shown) objects_->Text()->SetText(id, text, size, x, y, colour);
  objects_->Text()->ShowText(id, shown);
}
void CglContext::SetIcon(int id, bool shown, int size, int x, int y) {
  if (!objects_) return;
  if (shown) objects_->Icons()->SetIcon(id, size, x, y);
  objects_->Icons()->ShowIcon(id, shown);
}

// Turns the area the picture fills into a scale along one axis, chosen by the first argument. With
// equal margins, left + right is the full width: an area from 160 to 1120 gives 960 / 1280 = 0.75.
// A top of 90 and a bottom of 630 give 540 / 720 = 0.75 on the other axis. If both margins are
// set, the left one decides.
void CglContext::SetAspect(const int area[4]) {
  if (!objects_) return;
  const int left = area[0], top = area[1], right = area[2], bottom = area[3];
  CGLFisheye_Impl* f = objects_->Fisheye();
  if (left == 0 && top == 0) f->SetAspectScale(1, 1.0f);
  else if (left != 0) f->SetAspectScale(1, float(right - left) / float(left + right));
  else f->SetAspectScale(0, float(bottom - top) / float(bottom + top));
}

// Fills t with a width, a height and a centre x and y, the centre in OpenGL coordinates from -1 to
// 1 with y pointing up.
void CglContext::SetLineRect(int width, int height, const double r[4], int code) {
  if (!objects_) return;
  float t[4] = {};
  switch (code) {
    case 302: {
      // A zero-sized picture has no place for the selection.
      if (width <= 0 || height <= 0) return;
      // The corners may come in either order. In a 1000 x 500 picture, corners (250, 100) and
      // (750, 300) give a size of 0.5 x 0.4 and a centre of (0, 0.2); y is negated because picture
      // rows count downwards.
      const double xmin = std::min(r[0], r[2]), xmax = std::max(r[0], r[2]);
      const double ymin = std::min(r[1], r[3]), ymax = std::max(r[1], r[3]);
      t[0] = float(std::fabs((xmax - xmin) / width));
      t[1] = float(std::fabs((ymax - ymin) / height));
      t[2] = float(((xmin + xmax) / 2 / width - 0.5) * 2);
      t[3] = float(-((ymin + ymax) / 2 / height - 0.5) * 2);
      break;
    }
    case 303: {
      // A fixed frame near the top right corner, sent under its own code 305 before the rectangle
      // that lies in it.
      const float frame[4] = {0.19f, 0.19f, 0.79f, 0.79f};
      objects_->Lines()->SetLine(frame, 305);
      // Maps a rectangle in fractions of the whole into that frame. The full range 0 to 1 gives
      // size 0.19 and centre 0.5 * 0.38 + 0.6 = 0.79, exactly the frame; y is subtracted from 0.38
      // to turn it upside down.
      t[0] = float((r[2] - r[0]) * 0.19);
      t[1] = float((r[3] - r[1]) * 0.19);
      t[2] = float((r[2] + r[0]) / 2 * 0.38 + 0.6);
      t[3] = float(0.38 - (r[3] + r[1]) / 2 * 0.38 + 0.6);
      break;
    }
    case 304:
      // The centre stays at 0, 0; a width of 1 shrinks the shape to almost nothing across.
      t[0] = width == 1 ? 0.0001f : 0.25f;
      t[1] = 0.25f;
      break;
    default: return;
  }
  objects_->Lines()->SetLine(t, code);
}

// Copies the planes, so the caller's buffers need not outlive the call. Each must hold its full
// pitch times its rows, padding included: with pitches 1280 and 640 and height 720, that is 921600
// bytes of Y and 230400 of each chroma plane. Invalid input leaves the earlier copy in place.
void CglContext::StorePlanes(int height, const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                             int vStride) {
  if (!y || !u || !v || height <= 0 || yStride <= 0 || uStride <= 0 || vStride <= 0) return;
  const size_t ySize = size_t(yStride) * height, uSize = size_t(uStride) * (height / 2),
               vSize = size_t(vStride) * (height / 2);
  // Sized for every picture: a later one with larger pitches must fit too.
  if (storedY_.size() < ySize) storedY_.resize(ySize);
  if (storedU_.size() < uSize) storedU_.resize(uSize);
  if (storedV_.size() < vSize) storedV_.resize(vSize);
  std::memcpy(storedY_.data(), y, ySize);
  std::memcpy(storedU_.data(), u, uSize);
  std::memcpy(storedV_.data(), v, vSize);
  storedYStride_ = yStride;
  storedUStride_ = uStride;
  storedVStride_ = vStride;
  planesReset_ = false;
}

void CglContext::UploadStoredPlanes() {
  if (storedY_.empty()) return;
  UploadPlanes(storedY_.data(), storedYStride_, storedU_.data(), storedUStride_, storedV_.data(), storedVStride_);
}

// Copies the lower left width x height pixels of the surface to dst, four bytes each. Padding
// between rows of dst is not touched.
bool CglContext::ReadPixels(int width, int height, int stride, uint8_t* dst, bool keepRowOrder, bool rgba) {
  if (!initialised_ || !dst || width <= 0 || height <= 0 || width > surfaceWidth_ || height > surfaceHeight_ ||
      stride < 4 * width)
    return false;
  const GlApi& g = Gl();
  const size_t row = size_t(4) * width;
  if (readBack_.size() < row * height) readBack_.resize(row * height);
  // The finished frame is in the off-screen surface, before any present.
  g.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  // Rows of 4 * width bytes are already multiples of 4, so this alignment adds no padding and the
  // row offsets below hold.
  g.PixelStorei(GL_PACK_ALIGNMENT, 4);
  g.ReadPixels(0, 0, width, height, rgba ? GL_RGBA : GL_BGRA, GL_UNSIGNED_BYTE, readBack_.data());
  for (int r = 0; r < height; ++r) {
    // OpenGL returns the bottom row first. Unless that order is to be kept, row 0 of a 720-row
    // image comes from row 719.
    const int from = keepRowOrder ? r : height - 1 - r;
    std::memcpy(dst + size_t(r) * stride, readBack_.data() + size_t(from) * row, row);
  }
  return true;
}

namespace {

bool WriteJpeg(const uint8_t* pixels, int width, int height, const std::string& path) {
  // Written flipped, as the other formats are, through the imaging kit.
  std::vector<uint8_t> bgr(size_t(3) * width * height);
  for (int r = 0; r < height; ++r) {
    // Reading the source from its last row puts the top of a bottom-first image at the top of the
    // file.
    const uint8_t* src = pixels + size_t(height - 1 - r) * 4 * width;
    uint8_t* dst = bgr.data() + size_t(r) * 3 * width;
    // Swaps the first and third bytes and drops the fourth, so RGBA input becomes BGR.
    for (int x = 0; x < width; ++x, src += 4, dst += 3) dst[0] = src[2], dst[1] = src[1], dst[2] = src[0];
  }
  vornimage::CImage image;
  if (!image.SetPixels(bgr.data(), width, height, size_t(3) * width)) return false;
  image.SetJpegQuality(100);
  return image.Save(path, vornimage::ImageFormat::Jpeg);
}

}  // namespace

// Expects tightly packed RGBA rows, bottom row first, as ReadPixels gives them with keepRowOrder
// and rgba set. The extension picks the format regardless of case; anything but jpg and bmp is
// written as PNG, whatever the file is called.
bool CglContext::SaveImage(const uint8_t* pixels, int width, int height, const std::string& path) {
  if (!pixels || width <= 0 || height <= 0) return false;
  const int stride = (4 * width + 3) / 4 * 4;
  const size_t dot = path.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  if (strcasecmp(ext.c_str(), "jpg") == 0) return WriteJpeg(pixels, width, height, path);
  // This setting is static state of the writer and stays on after the call. The JPEG path above
  // flips its rows itself and does not use it.
  stbi_flip_vertically_on_write(1);
  if (strcasecmp(ext.c_str(), "bmp") == 0) return stbi_write_bmp(path.c_str(), width, height, 4, pixels) != 0;
  return stbi_write_png(path.c_str(), width, height, 4, pixels, stride) != 0;
}

}  // namespace vorn::render::gl
