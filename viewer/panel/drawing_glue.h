#pragma once
// The panel's side of its renderer: the drawing lock that serialises a draw
// with the panel's teardown, the fields the renderer reads, the decoded
// picture's way in (DrawFrame), the picture rectangle, and the requests the
// renderer makes of the panel's window (timers, status text, frame count).
// The Direct3D path and the fisheye view sit beside the renderer here.
//
// Threads:
//   DrawFrame: the connection's decode thread (one draw at a time; a second
//     thread finds the panel busy and leaves).
//   Fields(), Settings(): under RendererLock(), from any thread.
//   Client size and the decoded picture's width: under DrawingLock().
//   Aspect(): written by the intake on the decode thread, read by
//     PictureRect on the user-interface thread.
//   Everything else: user-interface thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode/picture.h"
#include "platform/base/sync.h"
#include "render/panel_drawing.h"
#include "viewer/panel/fisheye_glue.h"
#include "viewer/panel/panel_context.h"

namespace vorn::record {
class CPanelRecording;
}

namespace vorn::viewer {

struct PanelCounters;

// The picture aspect the drawing fits: the frame format code last seen and
// the picture size its resolution code gives.
struct PictureAspect {
  int code = 1;
  float width = 360.0f, height = 243.0f;
};

struct DrawGuard {
  explicit DrawGuard(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~DrawGuard() { LeaveCriticalSection(cs_); }
  DrawGuard(const DrawGuard&) = delete;
  DrawGuard& operator=(const DrawGuard&) = delete;
  CRITICAL_SECTION* cs_;
};

// The channel as the renderer and the recording know it: none is 255.
inline int FieldsChannel(int channel) { return channel < 0 ? 255 : channel; }

class CPanelDrawingGlue {
 public:
  // `counters` takes the pictures the renderer counts.
  CPanelDrawingGlue(CPanelContext& context, PanelCounters& counters);
  ~CPanelDrawingGlue();
  CPanelDrawingGlue(const CPanelDrawingGlue&) = delete;
  CPanelDrawingGlue& operator=(const CPanelDrawingGlue&) = delete;

  // The window the renderer draws into (null: none).
  void AttachWindow(HWND window);
  // Clears "may draw" and waits for a running draw; no draw or intake starts
  // afterwards.
  void StopDrawing();
  // Teardown: the renderer goes before the frame buffers it may point into.
  void ReleaseRenderer() { renderer_.reset(); }

  CRITICAL_SECTION* DrawingLock() { return &drawingLock_; }
  bool MayDraw() const { return mayDraw_.load(); }
  bool IsDrawing() const { return drawing_.load(); }

  // Decode thread. Packed rows or YUV 4:2:0 planes (kept by their reference
  // when the picture has one). -1 when the panel has no area or no window, another thread
  // is drawing it, or the renderer did not draw; 0 otherwise (also when the
  // 30 ms throttle skipped the picture, or drawing is stopped).
  int DrawFrame(const decode::Picture& picture, bool throttle, const vorn::record::CPanelRecording& recording);
  // Hardware-decode thread: a picture as a Direct3D surface, drawn through
  // the Direct3D path. False when the panel could not take its device.
  bool DrawSurface(IDirect3DSurface9* surface, int width, int height);
  PanelRect PictureRect() const;
  std::vector<uint32_t> FramebufferCopy() const;

  render::CPanelDrawing& Renderer() { return *renderer_; }
  CPanelFisheyeGlue& Fisheye() { return *fisheye_; }
  const CPanelFisheyeGlue& Fisheye() const { return *fisheye_; }
  CRITICAL_SECTION* RendererLock() { return renderer_->Lock(); }
  render::PanelFields& Fields() { return fields_; }
  render::ManagerDrawSettings& Settings() { return drawSettings_; }
  PictureAspect& Aspect() { return aspect_; }
  const PictureAspect& Aspect() const { return aspect_; }

  // User-interface thread: the panel's new size; true when it changed.
  bool SetClientSize(int width, int height);
  int ClientWidth() const { return clientWidth_; }
  int PictureWidth() const { return pictureWidth_; }  // the caller holds DrawingLock()
  bool DecodedPictureSize(int32_t& width, int32_t& height) const;

  // Decode thread: the resolution code of the last frame, which the next
  // draw hands the renderer.
  void SetResolutionCode(uint8_t code) { resolutionCode_.store(code); }
  void SetStatusText(const std::string& text);
  // The renderer's requests, run on the window's thread.
  void OnDrawTimerRequest(WPARAM id, LPARAM ms);
  void OnClearStatusRequest();
  void ToggleBlink(UINT_PTR id);

  // User-interface thread. Paints the window's client area in `colour` now.
  void RepaintInColour(COLORREF colour);
  // The client area outside the picture rectangle in `colour`, in the back
  // buffer and in the window.
  void FillMargins(COLORREF colour);
  // Takes the window's client rectangle again and refits the back buffer.
  void RecomputeGeometry();
  // Any thread, under the drawing lock: the decoded picture is forgotten and
  // the renderer drops its own.
  void StopRenderer();
  // Event-highlight slot 1 reaches the DirectDraw display; slot 0 the
  // red border of the GDI captions.
  void SetEventHighlight(int index, bool on);

 private:
  class DrawHost;
  void StartTimer(UINT id, UINT ms);
  void ClearStatusText();

  CPanelContext& ctx_;
  PanelCounters& counters_;

  // Guarded by drawingLock_: the busy flag and "may draw" are set under it,
  // so teardown can wait for a running draw; also the client size.
  CRITICAL_SECTION drawingLock_;
  std::atomic<bool> drawing_{false};
  std::atomic<bool> mayDraw_{true};
  int clientWidth_ = 0, clientHeight_ = 0;
  int pictureWidth_ = 0;
  // Guarded by the renderer's lock: what it reads.
  render::PanelFields fields_;
  render::ManagerDrawSettings drawSettings_;
  std::unique_ptr<DrawHost> drawHost_;
  std::unique_ptr<render::CPanelDrawing> renderer_;
  std::unique_ptr<CPanelFisheyeGlue> fisheye_;
  // Decode thread only.
  std::vector<uint8_t> packed_;  // rows repacked without gaps
  // The throttle's schedule: each draw moves the time the next one is due
  // by the interval; a picture more than the burst ahead of it is skipped.
  static constexpr uint64_t kThrottleIntervalMs = 30, kThrottleBurstMs = 60;
  uint64_t drawDueMs_ = 0;
  PictureAspect aspect_;
  std::atomic<bool> statusShown_{false};
  std::atomic<uint32_t> drawTimersAsked_{0};  // bit per timer id the drawing asked for
  std::atomic<int32_t> decodedWidth_{0}, decodedHeight_{0};
  std::atomic<uint8_t> resolutionCode_{2};
};

}  // namespace vorn::viewer
