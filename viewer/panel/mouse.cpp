/*
 * Turns the panel's mouse events into messages to the parent, digital zoom steps and PTZ calls.
 * Each handler asks ForwardsMouse() first, and a forwarded event changes nothing here. Otherwise a
 * press sets up the capture, the PTZ drag, the drag mark and perhaps a zoom selection, and the
 * release settles them in turn. The zoom runs as a state machine in dzStep_, with its window kept
 * as fractions of the picture.
 */
#include "viewer/panel/mouse.h"

#include <algorithm>

#include "platform/ui/input.h"
#include "viewer/panel/drawing_glue.h"
#include "viewer/panel/ptz_mode.h"

namespace vorn::viewer {

CPanelMouse::CPanelMouse(CPanelContext& context, const CPanelDrawingGlue& drawing, CPanelPtzMode& ptz)
    : ctx_(context), drawing_(drawing), ptz_(ptz) {}

void CPanelMouse::OnLButtonDown(int x, int y) {
  if (ForwardsMouse()) {
    ctx_.SendToParent(msg::kMouseForward, 1, LPARAM(PackPoint(x, y)));
    return;
  }
  // Held until the button comes up, so a release over another panel (or
  // outside the grid) still ends here, where the drag began.
  if (const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr) ::SetCapture(window);
  ptz_.OnButtonDown(x, y);
  dragMark_ = true;
  ctx_.SendToParent(msg::kSelectPanel, WPARAM(ctx_.index), 0);
  if (DZoomAllowed()) OnDZoomDown(x, y);
}

void CPanelMouse::OnDZoomDown(int x, int y) {
  // SetDZoomStep() stores any number, so a step outside the enum, such as 3, starts over from
  // none.
  if (dzStep_ != kDZoomNone && dzStep_ != kDZoomZoomed && dzStep_ != kDZoomSelecting && dzStep_ != kDZoomRecentred)
    dzStep_ = kDZoomNone;
  const PanelRect pic = drawing_.PictureRect();
  if (pic.width <= 0 || pic.height <= 0) return;
  const double fx = double(x - pic.x) / pic.width, fy = double(y - pic.y) / pic.height;
  const bool inside = fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1;
  if (dzStep_ == kDZoomZoomed) {
    // A press beside the picture gives up the zoom; its release then finds kDZoomNone and does
    // nothing.
    if (!inside) {
      SetDZoomWindow(0, 0, 0, 0);
      dzStep_ = kDZoomNone;
      return;
    }
    // Each axis keeps its own span, so a non-square window stays as it was.
    const double halfX = (dzWindow_[1] - dzWindow_[0]) / 2, halfY = (dzWindow_[3] - dzWindow_[2]) / 2;
    // Shifts the window back into 0..1 without shrinking it: centre 0.9 with half 0.2 gives
    // 0.7..1.1, then 0.6..1.0. The last max catches a lower edge that falls below 0.
    const auto fit = [](double centre, double half, double& lo, double& hi) {
      lo = centre - half;
      hi = centre + half;
      if (lo < 0) { hi -= lo; lo = 0; }
      if (hi > 1) { lo -= hi - 1; hi = 1; }
      lo = std::max(lo, 0.0);
    };
    fit(fx, halfX, dzWindow_[0], dzWindow_[1]);
    fit(fy, halfY, dzWindow_[2], dzWindow_[3]);
    // This step lasts until the release, which would otherwise have nothing to tell it from a
    // selection's end.
    dzStep_ = kDZoomRecentred;
  } else if (dzStep_ == kDZoomNone && inside) {
    dzStartX_ = fx;
    dzStartY_ = fy;
    dzStep_ = kDZoomSelecting;
  }
}

void CPanelMouse::OnDZoomUp(int x, int y) {
  if (dzStep_ == kDZoomRecentred) {
    dzStep_ = kDZoomZoomed;
    return;
  }
  if (dzStep_ != kDZoomSelecting) return;
  const PanelRect pic = drawing_.PictureRect();
  if (pic.width <= 0 || pic.height <= 0) return;
  // The capture lets a drag end outside the picture, so the end point is pulled to its edge: 1.5
  // becomes 1.0.
  const double fx = std::clamp(double(x - pic.x) / pic.width, 0.0, 1.0);
  const double fy = std::clamp(double(y - pic.y) / pic.height, 0.0, 1.0);
  // Exact comparison works for a plain click, since the same point gives the same fractions.
  // Clearing the mark keeps OnLButtonUp from sending a drop.
  if (fx == dzStartX_ && fy == dzStartY_) {
    dzStep_ = kDZoomNone;
    SetDZoomWindow(0, 0, 0, 0);
    dragMark_ = false;
    return;
  }
  SetDZoomWindow(std::min(fx, dzStartX_), std::max(fx, dzStartX_), std::min(fy, dzStartY_), std::max(fy, dzStartY_));
  dzStep_ = kDZoomZoomed;
}

void CPanelMouse::OnLButtonUp(int x, int y) {
  if (ForwardsMouse()) {
    ctx_.SendToParent(msg::kMouseForward, 2, LPARAM(PackPoint(x, y)));
    return;
  }
  if (const HWND window = ctx_.link ? ctx_.link->Handle() : nullptr; window && ::GetCapture() == window)
    ::ReleaseCapture();
  // Both calls come before the drop test: a PTZ drag rules the drop out, and OnDZoomUp may clear
  // the mark.
  const bool dragRan = ptz_.OnButtonUp();
  if (DZoomAllowed()) OnDZoomUp(x, y);
  if (!dragRan && dragMark_ && dragDropEnabled_ && ctx_.link)
    ctx_.link->SendToParent(msg::kDropPanel, WPARAM(ctx_.rect.x + x), LPARAM(ctx_.rect.y + y));
  dragMark_ = false;
}

void CPanelMouse::OnMouseMove(int x, int y) {
  if (ForwardsMouse()) {
    ctx_.SendToParent(msg::kMouseForward, 0, LPARAM(PackPoint(x, y)));
    return;
  }
  // The point is valid during the send only.
  int32_t point[2] = {x, y};
  ctx_.SendToParent(msg::kMousePosition, 0, LPARAM(reinterpret_cast<intptr_t>(point)));
  ptz_.OnMouseMove(x, y);
}

void CPanelMouse::OnMouseWheel(int delta, int x, int y) {
  if (ForwardsMouse()) {
    ctx_.SendToParent(msg::kMouseForward, delta < 0 ? 8 : 7, LPARAM(PackPoint(x, y)));
    return;
  }
  ptz_.OnWheel(delta);
}

void CPanelMouse::OnLButtonDblClk(int x, int y, const std::function<bool()>& mayLeaveRecording) {
  if (ForwardsMouse()) {
    for (int i = 0; i < 2; ++i) ctx_.SendToParent(msg::kMouseForward, 1, LPARAM(PackPoint(x, y)));
    return;
  }
  // The zoom is gone even if the question below is answered with no.
  ResetDZoom();
  if (mayLeaveRecording && !mayLeaveRecording()) return;
  ctx_.SendToParent(msg::kToggleSingle, WPARAM(ctx_.index), 0);
}

void CPanelMouse::SetDZoomWindow(double x0, double x1, double y0, double y1) {
  dzWindow_[0] = x0;
  dzWindow_[1] = x1;
  dzWindow_[2] = y0;
  dzWindow_[3] = y1;
}

void CPanelMouse::ResetDZoom() {
  dzoomOn_ = false;
  dzStep_ = kDZoomNone;
  std::fill(std::begin(dzWindow_), std::end(dzWindow_), 0.0);
}

}  // namespace vorn::viewer
