#pragma once
// The panel's mouse: forwarding to the control for a panel without a channel,
// focus on a click, drag-and-drop of panels onto each other, the digital
// zoom window, the double click that shows a panel alone, and in PTZ mode the
// drag and the wheel (handed to PTZ mode). The context menu's right button
// will join it here.
//
// Threads: user-interface thread only.
#include <functional>

#include "viewer/panel/panel_context.h"

namespace vorn::viewer {

class CPanelDrawingGlue;
class CPanelPtzMode;

class CPanelMouse {
 public:
  // Digital zoom steps.
  enum DZoomStep { kDZoomNone = 0, kDZoomZoomed = 1, kDZoomSelecting = 2, kDZoomRecentred = 4 };

  CPanelMouse(CPanelContext& context, const CPanelDrawingGlue& drawing, CPanelPtzMode& ptz);
  CPanelMouse(const CPanelMouse&) = delete;
  CPanelMouse& operator=(const CPanelMouse&) = delete;

  void OnLButtonDown(int x, int y);
  void OnLButtonUp(int x, int y);
  void OnMouseMove(int x, int y);
  void OnMouseWheel(int delta, int x, int y);
  // Digital zoom ends, then the grid switches between this panel alone and
  // all panels, unless `mayLeaveRecording` answers false (the user kept a
  // recording the switch would stop). A panel that hands its mouse to the
  // control forwards the double click instead, twice.
  void OnLButtonDblClk(int x, int y, const std::function<bool()>& mayLeaveRecording);

  void SetEnableDragDrop(int on) { dragDropEnabled_ = on; }
  bool DragMark() const { return dragMark_; }
  void ClearDragMark() { dragMark_ = false; }
  void SetDZoom(bool on) { dzoomOn_ = on; }
  bool DZoomOn() const { return dzoomOn_; }
  int DZoomStepValue() const { return dzStep_; }
  void SetDZoomStep(int step) { dzStep_ = step; }
  void DZoomWindow(double (&w)[4]) const { for (int i = 0; i < 4; ++i) w[i] = dzWindow_[i]; }
  void SetDZoomWindow(double x0, double x1, double y0, double y1);
  // The panel's reset: digital zoom off, its window cleared.
  void ResetDZoom();
  // A panel without a channel, and the remote channel's panel while the
  // control drives the device's screen, hand their mouse to the control.
  bool ForwardsMouse() const { return ctx_.channel <= 0 || (ctx_.channel == 254 && remoteControl_); }
  void SetRemoteControl(bool on) { remoteControl_ = on; }

 private:
  bool DZoomAllowed() const { return dzoomOn_ && ctx_.HostStyle() != 2 && ctx_.HostStyle() != 3; }
  void OnDZoomDown(int x, int y);
  void OnDZoomUp(int x, int y);

  CPanelContext& ctx_;
  const CPanelDrawingGlue& drawing_;
  CPanelPtzMode& ptz_;
  bool dragMark_ = false;
  bool remoteControl_ = false;
  int dragDropEnabled_ = 1;
  bool dzoomOn_ = false;
  int dzStep_ = kDZoomNone;
  double dzWindow_[4] = {};  // x0, x1, y0, y1
  double dzStartX_ = 0, dzStartY_ = 0;
};

}  // namespace vorn::viewer
