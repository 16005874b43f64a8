#pragma once
// One OpenGL 3.3 context of a fisheye view, drawing off screen into a
// framebuffer of the view's size, and the four drawing objects it owns
// (picture, text, icons, lines, drawn in that order). Also keeps a copy of
// the last planes so a frame can be drawn again, reads frames back and writes
// them as JPEG, BMP or PNG.
//
// Threads: a context is used by one thread at a time, the one that set it up
// or made it current afterwards (MakeCurrent); destroy it on such a thread.
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/gl.h"
#include "render/gl/gl_common.h"

namespace vorn::render::gl {

class CGLFisheye_Impl;
class CGLFont_Impl;
class CGLIcon_Impl;
class CGLLine_Impl;

class CglObjectMgr {
 public:
  CglObjectMgr();
  ~CglObjectMgr();
  template <typename F>
  void ForEach(F f) {
    for (auto& [kind, object] : objects_) f(*object);
  }
  CglCommon* Object(int kind) const;
  CGLFisheye_Impl* Fisheye() const;
  CGLFont_Impl* Text() const;
  CGLIcon_Impl* Icons() const;
  CGLLine_Impl* Lines() const;

 private:
  std::map<int, std::unique_ptr<CglCommon>> objects_;
};

class CglContext {
 public:
  CglContext();
  ~CglContext();
  CglContext(const CglContext&) = delete;
  CglContext& operator=(const CglContext&) = delete;

  // Makes the context and an off-screen surface of width x height, checks
  // the version (3.3 or later) and leaves it current on the calling thread.
  // 1 on success; 0 with nothing kept.
  int Setup(int width, int height);
  bool Initialised() const { return initialised_; }
  // Binds the context to the calling thread (after another thread let go).
  bool MakeCurrent();
  static void ReleaseCurrent();
  float Version() const { return version_; }
  const std::string& VersionText() const { return versionText_; }

  void SetOutputSizeForMode(int mode);
  void GetOutputSize(int* width, int* height) const;

  // Nothing before a successful Setup.
  void CreateObjects(int width, int height);
  void InitObjects();
  void ApplySizes();
  void SetPictureSize(int width, int height);
  void SetViewSize(int width, int height);
  void SetRatio(float a, float b);
  // Clears, draws every object and finishes; false when the surface is lost
  // (the caller releases the context then).
  bool Present();

  void UploadPlanes(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v, int vStride);
  void SetZoom(const double z[4]);
  void SetFlame(bool on);
  void SetViewerType(int type);
  void SetParams(int kind, const float p[5]);
  void SetOutlineMode(const int* mode);
  void HideLine(int code);
  void SetText(int id, bool shown, const std::string& text, const float colour[3], int size, int x, int y);
  void SetIcon(int id, bool shown, int size, int x, int y);
  // area = (left, top, right, bottom) of the picture in the view.
  void SetAspect(const int area[4]);
  // r = (x0, y0, x1, y1); see the line codes.
  void SetLineRect(int width, int height, const double r[4], int code);
  void SetFit(bool fit) { fit_ = fit; }

  // Copies of the planes of the last picture, grown whenever they must be.
  void StorePlanes(int height, const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                   int vStride);
  bool HasStoredPlanes() const { return !storedY_.empty(); }
  // Plane k (0 Y, 1 U, 2 V) as StorePlanes kept it, and its stride.
  const std::vector<uint8_t>& StoredPlane(int k) const { return k == 0 ? storedY_ : k == 1 ? storedU_ : storedV_; }
  int StoredStride(int k) const { return k == 0 ? storedYStride_ : k == 1 ? storedUStride_ : storedVStride_; }
  void UploadStoredPlanes();
  // Reads the finished w x h frame of the surface into dst (stride bytes a
  // row, at least 4 w): RGBA or BGRA bytes, the surface's bottom row first
  // when keepRowOrder, the top row first otherwise. False for a bad size.
  bool ReadPixels(int width, int height, int stride, uint8_t* dst, bool keepRowOrder, bool rgba);
  // Writes 4-byte pixels of w x h (rows 4 w apart, flipped on writing):
  // ".jpg" JPEG, ".bmp" BMP, anything else PNG. False when writing fails.
  static bool SaveImage(const uint8_t* pixels, int width, int height, const std::string& path);

  CglObjectMgr* Objects() const { return objects_.get(); }
  GLuint Framebuffer() const { return framebuffer_; }
  int SurfaceWidth() const { return surfaceWidth_; }
  int SurfaceHeight() const { return surfaceHeight_; }

  // Contexts alive in the process (tests check none is leaked).
  static int LiveCount();
  // Test seams: the version text Setup sees (null: the driver's), a
  // present that reports a lost surface once, and every context set up so
  // far refusing MakeCurrent from now on (as a lost one does).
  static void SetVersionTextForTest(const char* text);
  static void FailNextPresentForTest();
  static void BreakContextsForTest();

 private:
  bool ResizeSurface(int width, int height);
  void DestroyGl();

  bool fit_ = false;
  bool initialised_ = false;
  uint64_t serial_ = 0;  // set-up order, for BreakContextsForTest
  std::unique_ptr<plat::gl::Context> context_;
  std::unique_ptr<CglObjectMgr> objects_;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  std::vector<uint8_t> readBack_;
  std::map<int, std::pair<int, int>> modeSizes_;
  int mode_ = 1;
  float version_ = 0;
  std::string versionText_;
  std::vector<uint8_t> storedY_, storedU_, storedV_;
  int storedYStride_ = 0, storedUStride_ = 0, storedVStride_ = 0;
  bool planesReset_ = false;
  GLuint framebuffer_ = 0, colourTexture_ = 0;
  int surfaceWidth_ = 0, surfaceHeight_ = 0;
};

}  // namespace vorn::render::gl
