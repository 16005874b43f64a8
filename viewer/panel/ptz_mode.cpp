/*
 * Turns mouse input, timer ticks and the control's events into calls on control_. Status 4 opens
 * the mode; status 2, status 7 and StopPTZ() close it. For Move and Zoom, action 0 starts, 1
 * continues and 2 ends. The pendingMove_ flag paces a drag: a status event raises it and a sent
 * move lowers it, so positions go out no faster than the control reports back.
 */
#include "viewer/panel/ptz_mode.h"

#include <algorithm>
#include <cstdio>

#include "control/language/language.h"
#include "viewer/panel/drawing_glue.h"

namespace vorn::viewer {

CPanelPtzMode::CPanelPtzMode(CPanelContext& context, CPanelDrawingGlue& drawing)
    : ctx_(context), drawing_(drawing) {}

int CPanelPtzMode::DragAxis(int delta, int extent) {
  if (delta < 0 || extent <= 0) return 0;
  if (delta > extent) return 127;
  // Scales to 0..127 and rounds down: 200 of 400 pixels gives 63. The 64-bit product cannot
  // overflow.
  return int(int64_t(delta) * 127 / extent);
}

void CPanelPtzMode::OnButtonDown(int x, int y) {
  if (!mode_ || uiHidden_) return;
  const PanelRect pic = drawing_.PictureRect();
  dragX_ = DragAxis(x - pic.x, pic.width);
  // The vertical axis is turned over: the picture's top gives 127, its bottom 0.
  dragY_ = 127 - DragAxis(y - pic.y, pic.height);
  drag_ = true;
  if (pendingMove_ && control_) {
    control_->Move(0, dragX_, dragY_);
    pendingMove_ = false;
    ctx_.SetTimer(kTimerPtzMove, UINT(moveIntervalMs_));
  }
}

bool CPanelPtzMode::OnButtonUp() {
  // Cleared before the mode is looked at, so a drag also ends when the mode closed while the
  // button was down.
  const bool dragRan = drag_;
  drag_ = false;
  if (mode_ && !uiHidden_) {
    ctx_.KillTimer(kTimerPtzMove);
    if (dragRan && control_) {
      // Sent without asking pendingMove_, since a withheld end would leave the movement open.
      control_->Move(2, dragX_, dragY_);
      pendingMove_ = false;
    }
  }
  return dragRan;
}

void CPanelPtzMode::OnMouseMove(int x, int y) {
  if (!mode_ || !drag_) return;
  const PanelRect pic = drawing_.PictureRect();
  // Only records the position; the move timer sends the latest one, so many mouse moves become one
  // call.
  dragX_ = DragAxis(x - pic.x, pic.width);
  dragY_ = 127 - DragAxis(y - pic.y, pic.height);
}

void CPanelPtzMode::OnWheel(int delta) {
  if (!mode_ || !control_) return;
  // The first notch starts the zoom at 32 or 96. Notches within the running timer are only
  // counted, for OnWheelTimer() to use.
  if (!ctx_.TimerRunning(kTimerWheel)) {
    wheelSpeed_ = delta < 0 ? 32 : 96;
    wheelNotches_ = 0;
    ctx_.SetTimer(kTimerWheel, 500);
    control_->Zoom(0, wheelSpeed_);
    pendingMove_ = false;
  } else {
    ++wheelNotches_;
  }
}

void CPanelPtzMode::OnWheelTimer() {
  // Without a control nothing can end the zoom: the timer ends with it.
  if (!control_ || wheelNotches_ == 0) {
    // A full period without a new notch ends the zoom. With the timer gone, the next notch starts
    // a fresh one.
    ctx_.KillTimer(kTimerWheel);
    if (control_) control_->Zoom(2, wheelSpeed_);
    wheelSpeed_ = 0;
    wheelNotches_ = 0;
    return;
  }
  const int change = 2 * wheelNotches_;
  // Notches push the speed away from the middle: three turn 96 into 102 and 32 into 26. The
  // starting speed stays unchanged, so periods do not add up.
  const int speed = std::clamp(wheelSpeed_ < 61 ? wheelSpeed_ - change : wheelSpeed_ + change, 0, 120);
  control_->Zoom(1, speed);
  wheelNotches_ = 0;
}

bool CPanelPtzMode::OnTimer(UINT_PTR id) {
  switch (id) {
    case kTimerBusy:
      // Window timers repeat until killed, so this makes it fire once.
      ctx_.KillTimer(kTimerBusy);
      busyText_.clear();
      return true;
    case kTimerPtzMove:
      if (mode_ && drag_ && pendingMove_ && control_) {
        control_->Move(1, int16_t(dragX_), int16_t(dragY_));
        pendingMove_ = false;
      }
      return true;
    case kTimerPtzIdle:
      StopPTZ();
      return true;
    case kTimerWheel:
      OnWheelTimer();
      return true;
    case kTimerPtzRefresh:
      ctx_.KillTimer(kTimerPtzRefresh);
      if (control_) control_->Refresh();
      return true;
    default:
      // The tick of kTimerPtzHover also ends up here, although this class starts that timer; the
      // caller has to handle it.
      return false;
  }
}

void CPanelPtzMode::ResetPtzBlock() {
  mode_ = false;
  // The model text is kept, unlike the camera name.
  cameraName_.clear();
}

void CPanelPtzMode::StopPTZ() {
  // Without a control nothing is reset, the mode included.
  if (!control_) return;
  ctx_.KillTimer(kTimerPtzHover);
  ctx_.KillTimer(kTimerPtzMove);
  pendingMove_ = false;
  // A running zoom without extra notches holds its timer too.
  if (wheelNotches_ || ctx_.TimerRunning(kTimerWheel)) {
    ctx_.KillTimer(kTimerWheel);
    wheelNotches_ = 0;
    wheelSpeed_ = 0;
  }
  control_->Stop();
  control_->Close();
  ResetPtzBlock();
}

void CPanelPtzMode::OnStatus(int code) {
  switch (code) {
    case 1:
      ctx_.PostToParent(msg::kPtzStatus, WPARAM(ctx_.index), 1);
      break;
    case 2:
      ResetPtzBlock();
      ctx_.KillTimer(kTimerPtzHover);
      ctx_.KillTimer(kTimerPtzIdle);
      break;
    case 4:
      mode_ = true;
      ctx_.SetTimer(kTimerPtzHover, 300);
      break;
    case 5:
      if (control_) {
        // Fixed-size fields of the device: copied cut to fit.
        modelText_ = control_->ModelText().substr(0, 23);
        drawing_.Fisheye().SetModelName(modelText_);
        // The model text must be fetched first, as it decides whether the camera name is asked
        // for.
        if (modelText_.find("ORVA-K") == std::string::npos) cameraName_ = control_->CameraName().substr(0, 29);
        else ctx_.KillTimer(kTimerPtzHover);
      }
      break;
    case 7:
      ctx_.KillTimer(kTimerPtzHover);
      mode_ = false;
      break;
    case 9:
      // Relies on the text stored by an earlier status 5; before that it is empty and no refresh
      // follows.
      if (modelText_.find("K360") != std::string::npos) ctx_.SetTimer(kTimerPtzRefresh, 1000);
      break;
    default:
      break;
  }
  pendingMove_ = true;
  // Setting the timer again restarts the countdown, so the limit, in seconds, runs from the latest
  // status. 0 turns it off.
  if (idleLimit_ != 0 && code != 7 && code != 2) ctx_.SetTimer(kTimerPtzIdle, UINT(idleLimit_) * 1000);
}

void CPanelPtzMode::OnBusy(uint32_t code, LPARAM value) {
  UINT text = 0;
  // Codes not listed end PTZ too; a code that should leave it running needs its own case.
  bool ends = true;
  switch (code) {
    case 2: text = 61575; break;
    case 3: ends = false; break;
    case 9: text = 61576; break;
    case 0x50001: text = 61627; break;
    case 0x50002: text = 61628; break;
    case 0x50003:
      // A value of 12 shows "BUSY NOW 12 sec remains" for five seconds. PTZ ends with or without
      // the notice.
      if (value != 0) {
        char busy[32];  // the notice is cut to 31 characters
        std::snprintf(busy, sizeof busy, "BUSY NOW %d sec remains", int(value));
        busyText_ = busy;
        ctx_.SetTimer(kTimerBusy, 5000);
      }
      break;
    case 0x50006: case 0x8000000: ends = false; break;
    case 0xF0000001: ResetPtzBlock(); ends = false; break;
    case 0xFF000004: case 0xFF000005: case 0xFF000006: case 0xFF000007: ends = false; break;
    default: break;
  }
  if (text && ctx_.link) {
    char buffer[512];
    if (LoadResString(text, buffer, sizeof buffer) > 0) ctx_.link->ShowMessage(buffer, 0x30 /* MB_ICONEXCLAMATION */);
  }
  if (ends) StopPTZ();
}

void CPanelPtzMode::OnStripReport(WPARAM kindAction, LPARAM position) {
  if (!mode_ || !control_) return;
  // The high part holds the kind and the low 16 bits the action: 0x20001 is zoom, action 1.
  const int kind = int(kindAction >> 16), action = int(kindAction & 0xFFFF);
  // The strip counts the other way: position 0 gives speed 127, position 127 gives 0.
  const int speed = (127 - int(position)) & 0xFF;
  if (kind == 2) control_->Zoom(action, speed);
  else if (kind == 3) control_->Focus(action, speed);
  else control_->Stop();
  pendingMove_ = false;
}

}  // namespace vorn::viewer
