#pragma once
// The panel's PTZ mode: the separate PTZ control's status, busy and error
// reports, the drag that moves the camera, the wheel and strip zoom, and the
// timers that repeat a move, end an idle mode and clear the busy notice.
// PTZ presets, the keypad, the strips' windows and camera setup will join it
// here.
//
// Threads: user-interface thread only. The PTZ control is borrowed; its
// events arrive as the panel's window messages 0x52C, 0x52D and 0x2448.
#include <cstdint>
#include <string>

#include "viewer/panel/panel_context.h"

namespace vorn::viewer {

class CPanelDrawingGlue;

class CPanelPtzMode {
 public:
  static constexpr UINT_PTR kTimerPtzMove = 2, kTimerPtzHover = 3, kTimerBusy = 4, kTimerPtzIdle = 8,
                            kTimerWheel = 103,
                            kTimerPtzRefresh = 107;  // one-shot, instead of waiting on the user-interface thread

  CPanelPtzMode(CPanelContext& context, CPanelDrawingGlue& drawing);
  CPanelPtzMode(const CPanelPtzMode&) = delete;
  CPanelPtzMode& operator=(const CPanelPtzMode&) = delete;

  void SetControl(CPtzControlLink* control) { control_ = control; }
  CPtzControlLink* Control() const { return control_; }
  void ClearPendingMove() { pendingMove_ = false; }
  void SetIdleLimit(int seconds) { idleLimit_ = seconds; }
  void SetMode(bool on) { mode_ = on; }
  // The panel's reset: PTZ mode and a running drag end.
  void ResetMode() {
    mode_ = false;
    drag_ = false;
  }
  void SetUiHidden(bool hidden) { uiHidden_ = hidden; }
  void SetAreaZoomInMode(int16_t v) { areaZoomInMode_ = v; }
  int16_t AreaZoomInMode() const { return areaZoomInMode_; }
  bool Mode() const { return mode_; }
  const std::string& BusyText() const { return busyText_; }
  const std::string& ModelText() const { return modelText_; }
  const std::string& CameraName() const { return cameraName_; }

  // Only while a control exists: stops the camera and closes the control.
  void StopPTZ();
  void OnStatus(int code);
  void OnBusy(uint32_t code, LPARAM value);
  void OnStripReport(WPARAM kindAction, LPARAM position);
  // False for a timer that is not PTZ mode's.
  bool OnTimer(UINT_PTR id);

  // The mouse in PTZ mode (after the panel's forwarding to the control).
  void OnButtonDown(int x, int y);
  // True when a drag ran, which the release then ended.
  bool OnButtonUp();
  void OnMouseMove(int x, int y);
  void OnWheel(int delta);
  // The middle button in PTZ mode: the control's own middle-button action.
  void OnMiddleButton() {
    if (mode_ && control_) control_->MiddleButton();
  }

  // Drag position 0..127 for a point relative to the picture origin.
  static int DragAxis(int delta, int extent);

 private:
  void ResetPtzBlock();
  void OnWheelTimer();

  CPanelContext& ctx_;
  CPanelDrawingGlue& drawing_;
  CPtzControlLink* control_ = nullptr;
  bool mode_ = false, uiHidden_ = false, drag_ = false, pendingMove_ = false;
  int dragX_ = 0, dragY_ = 0;
  int wheelSpeed_ = 0, wheelNotches_ = 0;
  int idleLimit_ = 0;
  int moveIntervalMs_ = 500;
  int16_t areaZoomInMode_ = -1;
  std::string busyText_, modelText_, cameraName_;
};

}  // namespace vorn::viewer
