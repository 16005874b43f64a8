#pragma once
// The per-panel front of the fisheye view: the context, the picture and view
// sizes, the five fisheye values and their text form, and the per-frame step
// that turns the panel's overlay description into captions, icons and lines
// before presenting. Also the off-screen renderer of saved images, with its
// own thread, and the one-time OpenGL probe.
//
// Threads: a CglView is used by one thread at a time (the panel's drawing
// thread); its context is current there.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "render/gl/gl_common.h"
#include "render/gl/gl_context.h"

namespace vorn::render::gl {

// What the panel shows over the picture in one frame.
struct GLOverlayInfo {
  int viewWidth = 0, viewHeight = 0;
  std::string textA, textB, textC, textD, textE, textF, textG, textH;
  int insetLineMode = 0;
  bool hideZoomFrames = false;
  uint32_t captionColour = 0x00FFFFFF;  // COLORREF, red in the low byte
  int fontSize = 24;
  int pictureLeft = 0, pictureTop = 0, pictureWidth = 0, pictureHeight = 0;
  int zoomMode = 0;
  double zoomLeft = 0, zoomTop = 0, zoomRight = 0, zoomBottom = 0;  // fractions of the picture
  bool hideCaptionA = false;
  bool motion = false, sensor = false, flame = false;
};

class CglView {
 public:
  static constexpr int kMargin = 5;
  CglView();
  ~CglView();
  CglView(const CglView&) = delete;
  CglView& operator=(const CglView&) = delete;

  void CreateContext();
  void Release();
  // Sets the context up on an off-screen surface of width x height.
  int InitContext(int width, int height);
  int Initialised() const { return initialised_; }
  CglContext* Context() const { return context_.get(); }

  void CreateObjects(int width, int height);
  void InitObjects();
  void ApplySizes();
  void SetRatio(float a, float b);
  void SetFlame(bool on);
  void SetViewerTypeAndOutline(int outlineMode, int viewerType);

  // 1 when the size changed. The context is kept: its objects are resized.
  int SetPictureSize(int width, int height);
  // 1 when (w, h) equals the stored picture size (despite the name);
  // otherwise writes the stored size and returns 0.
  int GetPictureSizeChanged(int* width, int* height) const;
  void SetViewSize(int width, int height);
  void SetFullView(int flag);
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }

  void SetParams(int kind, const float p[5]);
  void PushParams();
  void GetParams(float p[5]) const;
  const FisheyeParams& Params() const { return params_; }
  std::string FormatParams() const;
  // Exactly five numbers; false leaves the values unchanged.
  bool ParseParams(bool apply, const std::vector<std::string>& tokens);
  // Tokens 1 to 5 of a text split at '|' (token 0 is the caller's); fewer
  // than six tokens or one that is not a finite number changes nothing.
  bool ParseParamsAt(const std::vector<std::string>& tokens);

  void UploadPlanes(const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v, int vStride);
  void StorePlanes(int height, const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                   int vStride);
  void UploadStoredPlanes();
  bool ReadPixels(int width, int height, int stride, uint8_t* dst, bool keepRowOrder, bool rgba);
  void GetOutputSize(int* width, int* height) const;
  float GetGLVersion() const;

  // area = (left, top, right, bottom) of the picture in the view. Presents;
  // a lost surface releases the context so the next frame sets it up again.
  bool RenderAspect(const int area[4]);
  void RenderOverlay(const GLOverlayInfo* info);

  static void GetModeSize(int mode, int* width, int* height);
  static void GetModeRatio(int mode, int* width, int* height);

 private:
  std::unique_ptr<CglContext> context_;
  int viewWidth_ = 0, viewHeight_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  FisheyeParams params_;
  int initialised_ = 0;
};

// Splits a parameter text at '|'.
std::vector<std::string> SplitParams(const std::string& text);
// Elements 1 to 5 of a parameter list (element 0 is the mode) as numbers;
// false, with `out` unchanged, for fewer than six or one that is not a number.
bool ParseListNumbers(const std::vector<std::string>& tokens, float out[5]);

// Draws stored planes off screen on its own thread and hands back the frame;
// lives for one saved image.
class CglBackupRenderer {
 public:
  // How long a submit or a take waits for the drawing thread.
  static constexpr int kDeadlineMs = 3000;
  CglBackupRenderer() = default;
  ~CglBackupRenderer();
  CglBackupRenderer(const CglBackupRenderer&) = delete;
  CglBackupRenderer& operator=(const CglBackupRenderer&) = delete;

  // Frames of w x h; info (copied) adds the overlay; false when running.
  bool Start(int width, int height, bool keepRowOrder, const GLOverlayInfo* info, bool rgba);
  void Stop();
  bool Restart(int width, int height, bool keepRowOrder);
  void SetParamsSource(const float* p);
  bool IsSize(int width, int height) const;
  // Stores the planes and asks for a frame; false when the drawing thread
  // did not set up in time or could not.
  bool SubmitPlanes(int height, const uint8_t* y, int yStride, const uint8_t* u, int uStride, const uint8_t* v,
                    int vStride);
  // Writes the next frame to path; false when none came in time.
  bool TakeFrame(const std::string& path);
  // The next frame's pixels (4 bytes each, rows 4 w apart); false on time-out.
  bool TakePixels(std::vector<uint8_t>* pixels);
  void GetOutputSize(int* width, int* height) const;

 private:
  void Run();

  std::thread thread_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool pending_ = false;
  int setup_ = -1;  // -1 not yet, 0 failed, 1 ready
  int width_ = 0, height_ = 0;
  bool keepRowOrder_ = false, rgba_ = false;
  std::unique_ptr<GLOverlayInfo> info_;
  std::deque<std::vector<uint8_t>> frames_;
  bool haveParams_ = false;
  float params_[5] = {};
  std::unique_ptr<CglView> view_;
};

class CglProbe {
 public:
  // The set-up result (1 when OpenGL 3.3 or later works); keeps the version.
  int Probe();
  float GetVersion() const { return version_; }

 private:
  float version_ = 0;
};

}  // namespace vorn::render::gl
