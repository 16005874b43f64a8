/*
 * Decides which of the caption bar's five buttons show, where they sit and which image they carry.
 * Visibility is settled on timers: ShowButtons arms timer 105, whose handler hides or shows by the
 * panel's state, and in state 1 it hides them all and leaves the showing to timer 6. Images follow
 * the capability and listen flags kept here, mostly through SetButtonImage, which also lays the
 * buttons out again. Hit testing uses the rectangles of the last layout.
 */
#include "viewer/panel/caption_buttons.h"

#include "viewer/panel/drawing_glue.h"

namespace vorn::viewer {

CPanelCaptionButtons::CPanelCaptionButtons(CPanelContext& context, const CPanelDrawingGlue& drawing)
    : ctx_(context), drawing_(drawing) {
  for (auto& b : buttons_) b.visibilityWord = true;
}

void CPanelCaptionButtons::Create() {
  for (auto& b : buttons_) {
    b.exists = true;
    b.visible = false;
  }
}

void CPanelCaptionButtons::Destroy() {
  for (auto& b : buttons_) b.exists = false;
}

void CPanelCaptionButtons::LayoutButtons() {
  int n = 0;
  for (const auto& b : buttons_) n += b.visible ? 1 : 0;
  const int right = drawing_.ClientWidth();
  int k = 0;
  for (auto& b : buttons_) {
    if (!b.visible) continue;
    // Each step to the right is 15 - 1 = 14 pixels, the button's width, so neighbours touch. With
    // five visible in a client width of 300 the left edges are 228, 242, 256, 270 and 284, and the
    // last button ends at 298.
    b.rect = {right - (n - k) * 15 - k + 3, 1, 14, 13};
    ++k;
  }
}

// A hidden button keeps its old rectangle, hence the test of visible first. Right and bottom edges
// are exclusive, so a point between two touching buttons belongs to one of them.
bool CPanelCaptionButtons::OnButton(int x, int y) const {
  for (const auto& b : buttons_)
    if (b.visible && x >= b.rect.x && x < b.rect.x + b.rect.width && y >= b.rect.y && y < b.rect.y + b.rect.height)
      return true;
  return false;
}

void CPanelCaptionButtons::ShowButtons() { ctx_.SetTimer(kTimerButtonVisibility, 1); }

void CPanelCaptionButtons::OnVisibilityTimer() {
  ctx_.KillTimer(kTimerButtonVisibility);
  // Destroy clears exists alone, so a tick that arrives after it changes no button here.
  const auto set = [&](int i, bool visible) {
    if (buttons_[i].exists) buttons_[i].visible = visible;
  };
  if (ctx_.modelClass != 3) {
    for (int i = 0; i < kButtons; ++i) set(i, false);
    return;
  }
  const int state = ctx_.state, channel = ctx_.channel;
  if (state == 1) {
    // Killing the timer first makes a repeated entry start the 50 ms anew; OnShowTimer then shows
    // the buttons by their visibility words.
    ctx_.KillTimer(kTimerButtonShow);
    for (int i = 0; i < kButtons; ++i) set(i, false);
    ctx_.SetTimer(kTimerButtonShow, 50);
    LayoutButtons();
  } else if (state == 0 || state == 7 || state == 8 || state == 9) {
    if (!keepButtons_) {
      for (int i = 0; i < 4; ++i) set(i, false);
      if (state == 0 && buttons_[4].visibilityWord) set(4, false);
    }
  } else {
    // With a channel outside 1 to 64, such as 255, button 4 alone is turned on; the others are
    // left as they were.
    for (int i = 0; i < kButtons; ++i)
      if (((channel >= 1 && channel <= 64) || i == 4) && !dewarp_) set(i, true);
  }
}

void CPanelCaptionButtons::OnShowTimer() {
  ctx_.KillTimer(kTimerButtonShow);
  // The state is tested again because it may have changed during the 50 ms.
  if (ctx_.state == 0 || ctx_.state == 9) return;
  const int channel = ctx_.channel;
  for (int i = 0; i < kButtons; ++i)
    if ((channel >= 1 && channel <= 64) || i == 4)
      if (buttons_[i].exists) buttons_[i].visible = buttons_[i].visibilityWord && !dewarp_;
  LayoutButtons();
}

void CPanelCaptionButtons::OnListenBlink() {
  buttons_[2].image = buttons_[2].image == ButtonImage::Alternative ? ButtonImage::Listening : ButtonImage::Alternative;
  if (muted_) muted_ = false;
}

void CPanelCaptionButtons::StartListenBlink(bool on) {
  if (on) {
    if (muted_) muted_ = false;
    // A blink already running keeps its phase, so repeated calls do not hold the image still.
    if (!ctx_.TimerRunning(kTimerListenBlink)) {
      buttons_[2].image = ButtonImage::Listening;  // phase 0: the next tick shows the alternative
      ctx_.SetTimer(kTimerListenBlink, 1000);
    }
  } else if (ctx_.TimerRunning(kTimerListenBlink)) {
    ctx_.KillTimer(kTimerListenBlink);
  }
}

void CPanelCaptionButtons::SetHold(bool muted, uint16_t volume) {
  muted_ = muted;
  volume_ = volume;
  if (muted) ctx_.KillTimer(kTimerListenBlink);
}

void CPanelCaptionButtons::ApplyListen(int on) {
  // Turning on from off resets volume and mute first, so the image becomes Listening; a repeated
  // on keeps the volume and mute already set.
  if (!audioOn_) {
    volume_ = 100;
    muted_ = true;
  }
  if (on) {
    audioOn_ = true;
    if (muted_) buttons_[2].image = ButtonImage::Listening;
  } else {
    audioOn_ = false;
    buttons_[2].image = ButtonImage::Normal;
    volume_ = 100;
    muted_ = true;
  }
}

void CPanelCaptionButtons::SetButtonImage(int i) {
  if (i < 0 || i >= kButtons) return;
  ButtonImage& image = buttons_[i].image;
  switch (i) {
    case 0:
      image = quickRecProhibited_ || ctx_.channel == 254 || ctx_.channel == 255 ? ButtonImage::Disabled
                                                                                : ButtonImage::Normal;
      break;
    case 1:
      image = !ptzBox_ && channelPtz_ && ptzSupported_ ? ButtonImage::Normal : ButtonImage::Disabled;
      break;
    case 2:
      // Prohibition wins over mute, and mute over listening.
      image = audioProhibited_ ? ButtonImage::Disabled : muted_ ? ButtonImage::Muted : ButtonImage::Listening;
      break;
    default:
      image = ButtonImage::Normal;
      break;
  }
  LayoutButtons();
}

void CPanelCaptionButtons::SetQuickRecProhibited(bool on) {
  quickRecProhibited_ = on;
  SetButtonImage(0);
}

void CPanelCaptionButtons::SetAudioProhibited(bool on) {
  audioProhibited_ = on;
  if (on) {
    // OnListenBlink sets the image without looking at the prohibition, so a running blink would
    // overwrite Disabled.
    ctx_.KillTimer(kTimerListenBlink);
    audioOn_ = false;
  }
  SetButtonImage(2);
}

void CPanelCaptionButtons::SetVisibilityWords(const int32_t (&words)[kButtons]) {
  for (int i = 0; i < kButtons; ++i) buttons_[i].visibilityWord = words[i] != 0;
  ShowButtons();
}

void CPanelCaptionButtons::SetAllNormal() {
  for (auto& b : buttons_) b.image = ButtonImage::Normal;
}

void CPanelCaptionButtons::DisableAllButClose() {
  for (int i = 0; i < 4; ++i)
    if (buttons_[i].exists) buttons_[i].image = ButtonImage::Disabled;
}

void CPanelCaptionButtons::OnPlaying() {
  buttons_[4].image = ButtonImage::Normal;
  ctx_.PostToSelf(msg::kSetRecordButton, 0, 0);
}

// Same rule as SetButtonImage(0), but without a new layout.
void CPanelCaptionButtons::OnSetRecordButton() {
  buttons_[0].image = (quickRecProhibited_ || ctx_.channel == 254 || ctx_.channel == 255) ? ButtonImage::Disabled
                                                                                          : ButtonImage::Normal;
}

void CPanelCaptionButtons::UpdatePtzButton(bool ptzBox, bool channelPtz) {
  ptzBox_ = ptzBox;
  channelPtz_ = channelPtz;
  SetButtonImage(1);
}

}  // namespace vorn::viewer
