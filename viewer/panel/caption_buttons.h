#pragma once
// The five small buttons of the panel's caption bar (record, PTZ, listen,
// microphone, close, command ids 2000..2004): which exist and show, the image
// each carries, and where they sit. Their commands and tooltips will be
// handled here when the panel's commands arrive.
//
// Threads: user-interface thread only.
#include "viewer/panel/panel_context.h"

namespace vorn::viewer {

class CPanelDrawingGlue;

enum class ButtonImage { Normal, Disabled, Pressed, Alternative, Muted, Listening, Talking };

struct CaptionButton {
  bool exists = false, visible = false, visibilityWord = true;
  ButtonImage image = ButtonImage::Normal;
  PanelRect rect;
};

class CPanelCaptionButtons {
 public:
  static constexpr int kButtons = 5;
  static constexpr UINT_PTR kTimerButtonShow = 6, kTimerListenBlink = 101, kTimerButtonVisibility = 105;

  CPanelCaptionButtons(CPanelContext& context, const CPanelDrawingGlue& drawing);
  CPanelCaptionButtons(const CPanelCaptionButtons&) = delete;
  CPanelCaptionButtons& operator=(const CPanelCaptionButtons&) = delete;

  // The panel's window exists: the buttons exist, hidden.
  void Create();
  void Destroy();
  const CaptionButton& Get(int i) const { return buttons_[i]; }
  void SetVisible(int i, bool visible) { buttons_[i].visible = visible; }

  // Places the visible buttons from the right edge of the client area.
  void LayoutButtons();
  // Starts timer 105, which decides the buttons' visibility.
  void ShowButtons();
  void OnVisibilityTimer();
  void OnShowTimer();
  void OnListenBlink();

  // The panel's state changes.
  void SetAllNormal();
  void DisableAllButClose();
  // Playing: the close button is normal, and the record button follows
  // (0x4E6 to the panel itself).
  void OnPlaying();
  void OnSetRecordButton();
  // 0x4DC and the capabilities: button 1 is normal only for a device that
  // is not a PTZ box, whose channel reports PTZ and that supports PTZ.
  void UpdatePtzButton(bool ptzBox, bool channelPtz);
  void SetPtzSupported(bool on) { ptzSupported_ = on; }
  bool PtzSupported() const { return ptzSupported_; }
  // Chooses the image of button i by the capabilities and the listen state.
  void SetButtonImage(int i);
  void SetImage(int i, ButtonImage image) {
    if (i >= 0 && i < kButtons) buttons_[i].image = image;
  }
  // Whether a client point lies on a shown button.
  bool OnButton(int x, int y) const;
  void SetQuickRecProhibited(bool on);
  void SetAudioProhibited(bool on);
  bool QuickRecProhibited() const { return quickRecProhibited_; }
  bool AudioProhibited() const { return audioProhibited_; }
  // The menu-button block: which buttons may show.
  void SetVisibilityWords(const int32_t (&words)[kButtons]);

  // The listen button: timer 101 blinks it while listening; the hold mutes.
  void StartListenBlink(bool on);
  void SetHold(bool muted, uint16_t volume);
  // Listen switched by the control.
  void ApplyListen(int on);
  bool AudioOn() const { return audioOn_; }
  bool Muted() const { return muted_; }
  uint16_t Volume() const { return volume_; }

 private:
  CPanelContext& ctx_;
  const CPanelDrawingGlue& drawing_;
  CaptionButton buttons_[kButtons];
  bool keepButtons_ = false;
  bool dewarp_ = false;  // dewarping hides the buttons
  bool quickRecProhibited_ = false, audioProhibited_ = false, ptzSupported_ = false;
  bool ptzBox_ = false, channelPtz_ = false;
  bool audioOn_ = false, muted_ = false;
  uint16_t volume_ = 0;
};

}  // namespace vorn::viewer
