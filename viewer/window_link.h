#pragma once
// What a viewer window needs of the window system: messages to its parent and
// to itself, and timers on its own thread. The window layer implements it for
// real windows; tests use a recording one. Until the panels sit in real
// windows, a panel keeps its own rectangle (set by its move handler).
#include <memory>
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/ui/payload.h"
#include "platform/ui/window.h"

namespace vorn::viewer {

class CWindowLink {
 public:
  virtual ~CWindowLink() = default;
  // User-interface thread. A send runs the parent's handler before it returns.
  virtual LRESULT SendToParent(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // Any thread. Delivered later on the owner's thread; dropped when the
  // window is gone.
  virtual void PostToParent(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  virtual void PostToSelf(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // A post to the parent whose lParam owns a payload: `release` gives it back
  // if the message is dropped. A link without windows hands it to
  // PostToParent, whose receiver then owns it.
  virtual void PostToParentWithPayload(UINT msg, WPARAM wParam, LPARAM lParam, plat::PayloadRelease release) {
    (void)release;
    PostToParent(msg, wParam, lParam);
  }
  // User-interface thread. Setting a running timer restarts it.
  virtual void SetTimer(UINT_PTR id, UINT periodMs) = 0;
  virtual void KillTimer(UINT_PTR id) = 0;
  virtual bool HasWindow() const { return true; }
  // The window the panel's pictures and captions are drawn into; null when
  // there is none, and then nothing is drawn.
  virtual HWND Handle() const { return nullptr; }
  // Any thread: the window is to be painted again.
  virtual void Invalidate() {}
  // User-interface thread: a message box owned by the window; its answer.
  virtual int ShowMessage(const char* text, UINT type) {
    (void)text;
    (void)type;
    return 0;
  }
};

// What the PTZ control's login takes. The password goes to the control
// only.
struct PtzLogin {
  std::string address, siteName, password, user, host;
  int flag = 0, siteValue = 0, deviceValue = 0, port = 0;
};

// The separate PTZ control, as a panel drives it. Calls on the
// user-interface thread.
class CPtzControlLink {
 public:
  virtual ~CPtzControlLink() = default;
  virtual void Move(int action, int x, int y) = 0;  // 0 start, 1 repeat, 2 end
  virtual void Zoom(int action, int speed) = 0;     // 0 start, 1 change, 2 end
  virtual void Focus(int action, int speed) = 0;
  virtual void Stop() = 0;
  virtual void Close() = 0;
  virtual void AreaZoom(int left, int top, int right, int bottom) = 0;
  virtual void Refresh() = 0;
  // The middle button pressed over the picture in PTZ mode.
  virtual void MiddleButton() = 0;
  // Texts read at status 5; the panel copies them with bounds.
  virtual std::string ModelText() = 0;
  virtual std::string CameraName() = 0;

  // Presets, auxiliary outputs and groups of the camera. The info calls
  // answer 0 when the entry exists. A control that lacks one does nothing.
  virtual int PresetCount() { return 0; }
  virtual int PresetInfo(int number, std::string* name) {
    (void)number, (void)name;
    return -1;
  }
  virtual void GotoPreset(int number) { (void)number; }
  virtual void SetPreset(int number) { (void)number; }
  virtual void ClearPreset(int number) { (void)number; }
  virtual void AddPreset(const std::string& name) { (void)name; }
  virtual int AuxiliaryCount() { return 0; }
  virtual int AuxiliaryInfo(int number, std::string* name) {
    (void)number, (void)name;
    return -1;
  }
  virtual void SwitchAuxiliary(int number, int on) { (void)number, (void)on; }
  virtual int GroupCount() { return 0; }
  virtual int GroupInfo(int number, std::string* name, int* id) {
    (void)number, (void)name, (void)id;
    return -1;
  }
  virtual void SelectGroup(int number) { (void)number; }
  virtual int CurrentGroup() { return 0; }
  virtual void SetAreaZoomSize(int width, int height) { (void)width, (void)height; }
  // The camera's own keys and the keypad's commands.
  virtual void CameraKey(int key) { (void)key; }
  virtual void PtzCommand(int command, int a, int b, int c) { (void)command, (void)a, (void)b, (void)c; }
  // The ORVA-K recorders' moves, zoom steps, absolute position and sensors.
  virtual void RelativeMove(int a, int pan, int tilt) { (void)a, (void)pan, (void)tilt; }
  virtual void ZoomStep(int a, int zoom) { (void)a, (void)zoom; }
  virtual void AbsolutePosition(double pan, double tilt, double zoom) { (void)pan, (void)tilt, (void)zoom; }
  virtual void RequestSensorStatus() {}
  // What the control read at status 5, and its last readings; false when
  // the control has none.
  virtual bool Capability(int* a, int* b) {
    (void)a, (void)b;
    return false;
  }
  virtual bool Readings(double* x, double* y, double* z) {
    (void)x, (void)y, (void)z;
    return false;
  }
  // Starting PTZ: channel selection, the login, group, channel, view size.
  virtual void SelectChannel(int channel) { (void)channel; }
  virtual void SetChannel(int channel) { (void)channel; }
  virtual void SetGroup(int group) { (void)group; }
  virtual void ViewSize(int width, int height) { (void)width, (void)height; }
  virtual bool Login(const PtzLogin& login) {
    (void)login;
    return false;
  }
  // Status 5's display flag: 0 shows the camera setup dialog as placed,
  // any other value raises it and gives it the lens keys.
  virtual int DisplayFlag() { return 0; }
  // The three readings of status 8; false when the control has none.
  virtual bool SensorReadings(double (&out)[3]) { return Readings(&out[0], &out[1], &out[2]); }
  // The camera setup login with the typed password.
  virtual void SetupLogin(const std::string& password, const std::string& userId, const std::string& address,
                          int port, int flag) {
    (void)password, (void)userId, (void)address, (void)port, (void)flag;
  }
};

// A dialog window a panel opens and places; user-interface thread.
class CPanelDialog {
 public:
  virtual ~CPanelDialog() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  // SetWindowPos in the coordinates of the panel's own rectangle (its
  // window's parent's client area) (SWP_SHOWWINDOW 0x40, SWP_HIDEWINDOW 0x80).
  virtual void Place(int x, int y, int width, int height, UINT flags) = 0;
  virtual void Show() = 0;
  virtual void Close() = 0;  // WM_CLOSE
  // The camera setup dialog's keys go to the panel's camera keys.
  virtual void SetKeyMode(bool on) { (void)on; }
  // The camera setup dialog's key layout (its mode and the lens keys).
  virtual void SetKeyLayout(int mode, int lensKeys) { (void)mode, (void)lensKeys; }
  // The dialog's window; null when it has none.
  virtual HWND Window() const { return nullptr; }
};

// The sensor and output panel of the ORVA-K recorders.
class CSensorPanel : public CPanelDialog {
 public:
  static constexpr size_t kNameSlot = 32;
  virtual int OutputCount() const = 0;
  virtual void SetOutputCount(int count) = 0;
  // `name` fits its slot: at most kNameSlot - 1 bytes.
  virtual void SetOutputName(int output, const std::string& name) = 0;
  // The size of its control 249, which the six-output layout is placed by.
  virtual int Control249Width() const = 0;
  virtual int Control249Height() const = 0;
  virtual void Initialise() = 0;
  virtual void SetPoints(double a, double b, double c) = 0;
  virtual void Points(double (&out)[3]) const = 0;
  // The PTZ control's readings (status 8).
  virtual void UpdateStatus(double bits, double value1, double value2) { (void)bits, (void)value1, (void)value2; }
};

// The listen button's volume pop-up. It hides itself when the user changes
// something and posts 0x5F4 to its owner, which then reads both values.
class CVolumePopup : public CPanelDialog {
 public:
  static constexpr int kWidth = 55, kHeight = 80;
  virtual void SetMute(int mute) = 0;
  virtual void SetVolume(int volume) = 0;
  virtual int Mute() const = 0;
  virtual int Volume() const = 0;
  virtual bool Visible() const = 0;
  virtual void Hide() = 0;
};

// Where a panel's dialogs come from (the dialogs themselves live with the
// other dialogs of the control). Null results: the dialog could not be made.
class CPanelDialogFactory {
 public:
  virtual ~CPanelDialogFactory() = default;
  virtual std::unique_ptr<CPanelDialog> CreateCameraSetup(HWND parent) = 0;       // template 205
  virtual std::unique_ptr<CPanelDialog> CreateCameraSetupPanel(HWND parent) = 0;  // template 263
  // Modal: the preset list, whose choice comes back as a go-to-preset command.
  virtual void RunGotoPreset(const std::vector<std::string>& names) = 0;
  // Modal: true with the entered name on OK.
  virtual bool RunAddPreset(std::string* name) = 0;
  // A key of the camera setup dialog sent to the device over HTTP.
  virtual void SendRemoteKey(int key) = 0;
  virtual std::unique_ptr<CSensorPanel> CreateSensorPanel(HWND parent) {  // template 294
    (void)parent;
    return nullptr;
  }
  // The caption-bar buttons' tips: the mouse at a client point of the panel
  // window, with the shown buttons' rectangles (empty for a hidden one) in
  // the buttons' order. The tip under the mouse shows after the hover delay.
  virtual void RelayButtonTips(HWND panel, POINT client, const std::vector<RECT>& buttons) {
    (void)panel, (void)client, (void)buttons;
  }
  // The tip showing now; empty while none is.
  virtual std::string ShowingTip() const { return {}; }
  // The hidden volume pop-up (template 166) owned by the panel's window.
  virtual std::unique_ptr<CVolumePopup> CreateVolume(HWND owner) {
    (void)owner;
    return nullptr;
  }
  // A hidden focus and zoom strip (template 202) of the given kind, whose
  // reports go to `parent` as 0x2448.
  virtual std::unique_ptr<CPanelDialog> CreateStrip(HWND parent, int kind) {
    (void)parent, (void)kind;
    return nullptr;
  }
};

// A drawing target for lines and frames (a device context of the window
// layer, or a recording one in tests).
class CLineCanvas {
 public:
  virtual ~CLineCanvas() = default;
  enum class PenStyle { Solid = 0, Dash = 1, Dot = 2 };
  virtual void SelectPen(PenStyle style, int width, COLORREF colour) = 0;
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // An unfilled rectangle through its four corners.
  virtual void FrameRect(int left, int top, int right, int bottom) = 0;
  // Fills (left, top) to (right, bottom), right and bottom excluded.
  virtual void FillSolid(int left, int top, int right, int bottom, COLORREF colour) = 0;
};

// Window messages the viewer uses.
namespace msg {
constexpr UINT kKeyDown = 0x0100, kTimer = 0x0113, kMouseMove = 0x0200, kLButtonDown = 0x0201, kLButtonUp = 0x0202,
               kLButtonDblClk = 0x0203, kMButtonDown = 0x0207, kMButtonUp = 0x0208, kMouseWheel = 0x020A,
               kSize = 0x0005;
constexpr UINT kSelectPanel = 0x4C8, kPanelSelected = 0x4C9, kToggleSingle = 0x4CA, kDropPanel = 0x4CB,
               kMousePosition = 0x4CC, kDropOutside = 0x4CD, kFrameToPanel = 0x4DE, kPtzAvailability = 0x4DC,
               kReconnect = 0x4E4, kSetRecordButton = 0x4E6, kMenuToggle = 0x4E2, kMouseForward = 0x4F8,
               kPanelMove = 0x6C1, kPanelShow = 0x6C2, kSavedResolution = 0x4D6, kPtzStatus = 0x52C, kPtzBusy = 0x52D,
               kPtzReadings = 0x52E, kStripReport = 0x2448, kKeypadClosed = 0x6BC, kSensorKey = 0x2449,
               kSensorPosition = 0x2450, kRendererReset = 0x4EE, kRButtonDown = 0x0204, kVolumeChanged = 0x05F4,
               kCommand = 0x0111;
// What the panel's commands tell the control window. wParam is the panel's
// index. 0x4F9 carries a std::string*, 0x4EB a std::array<int32_t, 2>* {7 or
// 8, 1 on or 2 off}: posted with their release to the manager, which frees
// them after its send to the control, so the control only reads them.
constexpr UINT kFrameRateChanged = 0x4D2, kClosePanelVideo = 0x4D4, kResolutionChanged = 0x4D5, kListen = 0x4D7,
               kListenVolume = 0x4D8, kCaptionsChanged = 0x4E0, kStreamChosen = 0x4E1, kFlipChanged = 0x4E7,
               kPrint = 0x4E8, kWatermarkChanged = 0x4E3, kSwitchChanged = 0x4EB, kLowResolutionChanged = 0x4EF,
               kInstantPlayback = 0x4F0, kBookmark = 0x4F1, kAddPreset = 0x4F6, kServiceGroupChosen = 0x4F9,
               kRemoteControl = 0x4FB, kMicrophone = 0x4FD;
// The panel's fisheye Setting command (sent): lParam a FisheyeDialogRequest*
// valid during the send.
constexpr UINT kOpenFisheyeDialog = 0x84E;
struct FisheyeDialogRequest {
  std::string title;
  uint16_t channel = 0;
};
// The panel's own requests from the drawing thread, run on its window's thread.
constexpr UINT kDrawTimerRequest = 0x8001, kClearStatusRequest = 0x8002;
}  // namespace msg

constexpr int kShowHide = 0, kShowShow = 5;

}  // namespace vorn::viewer
