#pragma once
// The PTZ keypad and the focus and zoom jog strips a panel shows to drive a
// camera. Each key ends in the panel's PTZ command (a code and three
// arguments), handed in as a function. User-interface thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/dialogs/dialog.h"
#include "viewer/widgets.h"

namespace vorn::viewer {

using PtzCommand = std::function<void(uint16_t code, uint16_t a1, uint16_t a2, uint16_t a3)>;

// The focus and zoom strip: the thumb rests in the middle; a drag reports
// its position (0 at the top to 127) to the owner with 0x2448 at the press,
// every 500 ms while held and at the release.
class CDlgFZ : public plat::CDialog {
 public:
  static constexpr UINT kReportMessage = 0x2448;
  static constexpr UINT_PTR kRepeatTimer = 4137;
  static constexpr int kThumbHeight = 18;
  enum Action { kPress = 0, kRepeat = 1, kRelease = 2 };
  CDlgFZ();
  ~CDlgFZ() override;
  static WPARAM ReportParam(int kind, int action) { return WPARAM((uint32_t(kind) << 16) | uint32_t(action)); }

  HWND owner = nullptr;
  int kind = 0;
  int position = 0;
  int dragging = 0;

  // Paints the strip with the thumb top at t (clamped) and sets position.
  void DrawStrip(HDC dc, int t);
  int RestTop() const;
  int PositionFromY(int y) const;
  // Creates the further strip on first use and shows it.
  void ShowChildStrip();
  CDlgFZ* ChildStrip() const { return childStrip_.get(); }

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void Report(int action);
  int Height() const;
  std::unique_ptr<CDlgFZ> childStrip_;
};

// The PTZ keypad. WM_CLOSE (the "PTZ" key) posts 0x06BC to the panel window
// and destroys the window; the panel then deletes the object.
class CDlgCameraSetupPanel : public plat::CDialog {
 public:
  static constexpr UINT kClosedMessage = 0x06BC;
  static constexpr int kTemplate = 263;
  enum Id {
    kUp = 211, kDown = 212, kLeft = 213, kRight = 214, kPreset = 216, kTour = 217, kPattern = 218, kScan = 219,
    kHome = 220, kSpeed = 221, kEnter = 222, kDelete = 223, kAutoFocus = 224, kShift = 225, kWide = 226, kTele = 228,
    kMenu = 229, kF1 = 230, kF2 = 231, kEsc = 232, kClose = 233, kNumber = 234, kClear = 235, kMode = 236,
    kModeLabel = 238, kShiftIndicator = 241, kBlank = 242, kSpeedText = 243
  };
  // The repeating keys post WM_APP + their id while held.
  static constexpr UINT kRepeatBase = 0x8000;

  explicit CDlgCameraSetupPanel(HWND panelWindow);
  PtzCommand sendPtz;  // the panel's PTZ command; null: keys send nothing
  int functionMode = 0;
  int shift = 0;
  int speed = 9;
  short presetNumber = 0;

  // The number n as the keys read it: leading digits of the edit, 0 for none.
  int ReadNumber();
  void Refresh();

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(plat::DataExchange& dx) override;
  bool OnCommand(int id, WORD code, HWND from) override;
  std::unique_ptr<plat::Control> CreateControl(const plat::DialogItem& item) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  void Key(int id);
  void Send(uint16_t code, uint16_t a1, uint16_t a2, uint16_t a3);
  void SetShift(int on);
  HWND panelWindow_ = nullptr;
  bool adjusting_ = false;
};

// The keypad of a camera's on-screen setup menu, a child of the panel.
class CDlgCameraSetup : public plat::CDialog {
 public:
  static constexpr int kTemplate = 205;
  enum Id { kFrame = 248, kU = 211, kD = 212, kL = 213, kR = 214, kSet = 215, kEsc = 216, kMenu = 229, kWide = 226,
            kTele = 228, kNear = 245, kFar = 247 };
  CDlgCameraSetup();
  // keyMode 0 sends the recorder's on-screen-menu codes for the six menu
  // keys; any other, PTZ keys.
  uint8_t keyMode = 0;
  std::function<void(int key)> sendPtzKey;
  std::function<void(int code)> sendOsd;  // null: no on-screen-menu commands
  void SetKeyLayout(uint8_t mode, int showLensKeys);

 protected:
  bool OnCommand(int id, WORD code, HWND from) override;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}
};

}  // namespace vorn::viewer
