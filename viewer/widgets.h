#pragma once
// Small widgets of the viewer's dialogs and panels: a push button that
// repeats while held, the painter of the focus and zoom strips, the panel's
// tooltips and its volume pop-up. User-interface thread.
#include <string>
#include <vector>

#include "platform/ui/dialogs/dialog.h"

namespace vorn::viewer {

// The system colours the widgets derive theirs from (0x00BBGGRR).
constexpr COLORREF kSysHighlight = 0x00D77800;
constexpr COLORREF kSysButtonFace = 0x00F0F0F0;
constexpr COLORREF kSysButtonShadow = 0x00A0A0A0;
constexpr COLORREF kSysDarkShadow = 0x00696969;
constexpr COLORREF kSysButtonHighlight = 0x00FFFFFF;

class CMyButton : public plat::ButtonControl {
 public:
  static constexpr UINT_PTR kRepeatTimer = 2024;
  ~CMyButton() override;
  // A null target is the button's parent; repeatMs 0 never repeats.
  void SetRepeat(UINT messageId, UINT repeatMs, HWND target);
  void SetParams(WPARAM wParam, LPARAM lParam) {
    m_wParam = wParam;
    m_lParam = lParam;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  UINT messageId = 0;
  UINT repeatMs = 300;
  HWND target = nullptr;

 private:
  WPARAM m_wParam = 0;
  LPARAM m_lParam = 0;
};

// Paints the channel and the thumb of a strip; never a window itself.
class CSldDrawer {
 public:
  CSldDrawer();
  ~CSldDrawer();
  CSldDrawer(const CSldDrawer&) = delete;
  CSldDrawer& operator=(const CSldDrawer&) = delete;

  // Per 8-bit channel: c + d when below 256, else c.
  static COLORREF Lighten(COLORREF c, int d);
  // c - d when c is at least d, else c.
  static COLORREF Darken(COLORREF c, int d);
  // a + ((b - a) >> 1), the shift arithmetic.
  static COLORREF Mid(COLORREF a, COLORREF b);

  void SetChannelColor(COLORREF c);
  void SetFaceColor(COLORREF c);
  // Also repaints `window` when one is given.
  void SetHighlightColor(COLORREF c, HWND window = nullptr);
  COLORREF GetChannelColor() const { return channelColor_; }
  COLORREF GetFaceColor() const { return faceColor_; }
  COLORREF GetHighlightColor() const { return highlightColor_; }
  COLORREF Light1() const { return light1_; }
  COLORREF Light2() const { return light2_; }
  COLORREF Dark1() const { return dark1_; }
  COLORREF Dark2() const { return dark2_; }
  COLORREF FaceMid() const { return faceMid_; }
  COLORREF ShadowMid() const { return shadowMid_; }
  const std::string& FaceName() const { return faceNames_[japanese_]; }

  void DrawChannel(HDC dc, const RECT& rect) const;
  void DrawThumb(HDC dc, const RECT& rect, const std::string& label) const;

 private:
  void Recompute();
  HFONT MakeFont(int weight) const;

  std::string faceNames_[2];
  int japanese_ = 0;
  HPEN light1Pen_ = nullptr, light2Pen_ = nullptr, dark1Pen_ = nullptr, dark2Pen_ = nullptr;
  HPEN faceMidPen_ = nullptr, highlightPen_ = nullptr, facePen_ = nullptr, outlinePen_ = nullptr;
  COLORREF highlightColor_ = kSysHighlight, channelColor_ = 0xFFFFFF, faceColor_ = kSysButtonFace;
  COLORREF light1_ = 0, light2_ = 0, dark1_ = 0, dark2_ = 0, shadowMid_ = 0, faceMid_ = 0;
};

// Tooltips of windows or of rectangles in a window. The owner relays the
// mouse moves of its tools (RelayMouse); the tip of the tool under the
// mouse shows after the hover delay, drawn in a small window of the tool's
// top-level window, and hides when the mouse leaves the tool.
class CMyToolTipCtrl : public plat::Window {
 public:
  static constexpr UINT_PTR kHoverTimer = 1;
  static constexpr UINT kHoverMs = 500;
  struct Tool {
    HWND owner = nullptr;
    UINT_PTR id = 0;  // the tool's window for a window tool
    bool isWindow = false;
    RECT rect{};
    std::string text;
  };
  // The panel creates it with itself.
  BOOL Create(HWND parent);
  bool HasWindow() const { return m_hWnd != nullptr && IsWindow(m_hWnd); }
  // FALSE, adding nothing, when the tool or the tooltip has no window.
  BOOL AddWindowTool(HWND tool, const std::string& text);
  BOOL AddRectTool(HWND window, const std::string& text, const RECT& rect, UINT_PTR id);
  const std::vector<Tool>& Tools() const { return tools_; }
  // The text of the tool under a point of `window`'s client area; empty for
  // none.
  std::string TextAt(HWND window, POINT client) const;
  void RelayMouse(HWND window, POINT client);
  // The text showing now; empty while hidden.
  const std::string& Showing() const { return showing_; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Hide();
  std::vector<Tool> tools_;
  std::string pending_, showing_;
  POINT pendingAt_{};
};

// The panel's five caption-bar buttons' tips, in the buttons' order (quick
// recording, PTZ, listen, microphone, close), in the current language.
std::vector<std::string> CaptionButtonTips();

// The panel's volume pop-up: a vertical slider (the volume, 0 at the bottom
// to 127 at the top) and a mute box. The panel owns it and destroys it;
// a change hides it and posts 0x05F4 to the owner, which reads volume and
// mute.
class CVolume : public plat::CDialog {
 public:
  static constexpr UINT kChangedMessage = 0x05F4;
  static constexpr int kSliderId = 1022, kMuteId = 1040;
  explicit CVolume(HWND owner);
  void SetMute(int m);
  // Clamped to 0..127, so that the slider gives the same volume back.
  void SetVolume(int v);
  int volume = 100;
  int mute = 0;
  int pressed = 0;
  RECT hotRect{};

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}
  bool OnCommand(int id, WORD code, HWND from) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Changed();
  void Layout();
  HWND owner_ = nullptr;
};

}  // namespace vorn::viewer
