#pragma once
// The panel's fisheye view: an embedded OpenGL view controller that shows the
// connection's decoded pictures dewarped, with the panel's captions and marks,
// in place of the DirectDraw or GDI path while the fisheye mode is set.
//
// Threads:
//   DrawFrame: the connection's second thread (the drawing thread). It owns
//     the view's context while it draws and lets go of it after each frame.
//   Everything else: any thread. The user-interface thread never draws; the
//     values it sets reach the view at the drawing thread's next frame, and
//     ResetFisheyeView destroys the view only between two draws.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "decode/picture_queue.h"
#include "render/gl/gl_view.h"
#include "render/panel_draw_record.h"

namespace vorn::viewer {

class CPanelDrawingGlue;
class CPanelContext;

// The device's fisheye record as the backup file keeps it: the mode (signed
// 16-bit), the enable flag, the view mode and the five values.
constexpr size_t kFisheyeRecordSize = 24;
std::array<uint8_t, kFisheyeRecordSize> PackFisheyeRecord(int16_t mode, uint8_t enable, uint8_t viewMode,
                                                          const float values[5]);

// Copies w x h BGRA pixels (top row first) into the window; false without
// a device context. Any thread.
bool PresentPixels(HWND window, int width, int height, const uint8_t* bgra);

// The caption texts of a fisheye frame: the panel's captions (site, title,
// time, events, recording mark, stream line with " GL" for this path, then
// " HW" when marked), placed for the view.
render::gl::GLOverlayInfo FisheyeOverlay(const PanelDrawRecord& record, const std::string& model,
                                         int viewWidth, int viewHeight, const RECT& picture);

class CPanelFisheyeGlue {
 public:
  CPanelFisheyeGlue(CPanelContext& context, CPanelDrawingGlue& drawing);
  ~CPanelFisheyeGlue();
  CPanelFisheyeGlue(const CPanelFisheyeGlue&) = delete;
  CPanelFisheyeGlue& operator=(const CPanelFisheyeGlue&) = delete;

  // Sets the view up off screen at the rectangle's size when it has no
  // surface yet, on the calling thread; always 1.
  int InitFisheyeView(const RECT& rect);
  // Drawing thread: one picture (planes read during the call). 1 drawn, 0 not
  // (no mode, no window, or OpenGL would not set up).
  int DrawFrame(const decode::PictureRecord& picture);
  // Drawing thread: the last picture again when a redraw was asked for.
  int DrawStoredIfAsked();
  // 1 and the client size passed to the view when it has its surface; 0
  // otherwise (no size passed).
  int ResizeFisheyeView();
  int IsFisheyeActive() const { return active_.load() ? 1 : 0; }
  // The size of the last picture drawn (0 x 0 before the first).
  void PictureSize(int* width, int* height) const {
    *width = pictureWidth_.load();
    *height = pictureHeight_.load();
  }
  // The two scale values the view is drawn with (its width and height).
  float ScaleValue(int first) const { return float(first ? scaleWidth_.load() : scaleHeight_.load()); }
  void GetFisheyeParams(float p[5]) const;
  std::string FisheyeParamText() const;
  // Settings-changed flag 1, the mode stored, the values passed to the view.
  void SetFisheyeParams(int mode, const float p[5]);
  // A parameter text of six fields (mode first); false changes nothing.
  bool SetFisheyeParamText(int mode, const std::string& text);
  int GetFisheyeView() const { return active_.load() ? 1 : 0; }
  int FisheyeMode() const { return mode_.load(); }
  // The view takes the panel's pictures: the mode is set and OpenGL did not
  // fail to set up (then the panel's own path draws them).
  bool Draws() const { return mode_.load() != 0 && !setupFailed_.load(); }
  int SettingsChanged() const { return settingsChanged_.load(); }
  // The dewarped view (on) or the plain lens picture; reaches the view at
  // its next frame. False when the view cannot be used.
  bool SetDewarp(bool on);
  bool Dewarp() const { return dewarp_.load(); }
  bool IsUsable() const { return Draws(); }
  void SetViewMode(uint8_t viewMode) { viewMode_.store(viewMode); }
  // Destroys the view's drawing objects (never while a frame is drawn) and
  // clears its state; ResetFisheyeView also stores the mode.
  void ReleaseView();
  void ResetFisheyeView(int mode);
  // The record the recording's backup file keeps at stop.
  bool FisheyeOn() const { return mode_.load() != 0; }
  std::array<uint8_t, kFisheyeRecordSize> FillFisheyeInfo() const;
  // Any thread: the last picture is drawn again at the next turn of the
  // drawing thread.
  void Redraw() { redraw_.store(true); }
  bool TakeRedraw() { return redraw_.exchange(false); }
  void SetModelName(const std::string& model);
  // Whether a still of the panel is the dewarped picture.
  bool StillIsDewarped() const { return Draws() && dewarp_.load(); }
  // User-interface thread: the last picture dewarped off screen at its own
  // size, as bottom-up 24-bit rows padded to four bytes. False when the view
  // does not dewarp or has no picture, or OpenGL fails within its deadline.
  bool RenderStill(int* width, int* height, std::vector<uint8_t>* bits);

  // Frames drawn (tests and statistics).
  uint64_t FramesDrawn() const { return framesDrawn_.load(); }

 private:
  bool EnsureView(int width, int height, int pictureWidth, int pictureHeight);
  int Draw(const decode::PictureRecord* picture);  // null: the stored planes

  CPanelContext& ctx_;
  CPanelDrawingGlue& drawing_;
  // Held for every draw and for the view's teardown: the view is used by one
  // thread at a time, and its context is never current outside a draw.
  mutable std::mutex drawMutex_;
  render::gl::CglView view_;  // guarded by drawMutex_
  std::vector<uint8_t> pixels_;  // guarded by drawMutex_
  int lastWidth_ = 0, lastHeight_ = 0;  // guarded by drawMutex_
  std::atomic<bool> active_{false};
  std::atomic<bool> setupFailed_{false};  // until the next reset
  std::atomic<int> mode_{0}, settingsChanged_{0};
  std::atomic<uint8_t> viewMode_{0};
  std::atomic<bool> redraw_{false};
  std::atomic<bool> dewarp_{true}, dewarpChanged_{false};
  std::atomic<uint64_t> framesDrawn_{0};
  std::atomic<int> pictureWidth_{0}, pictureHeight_{0}, scaleWidth_{0}, scaleHeight_{0};
  // The values as set from any thread; the drawing thread applies them.
  mutable std::mutex paramsMutex_;
  float params_[5] = {0.5f, 0.5f, 0.1f, 0.5f, 0.0f};  // guarded by paramsMutex_
  bool paramsDirty_ = true;                          // guarded by paramsMutex_
  std::string model_;                                // guarded by paramsMutex_
};

}  // namespace vorn::viewer
