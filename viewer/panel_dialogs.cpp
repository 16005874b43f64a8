#include "viewer/panel_dialogs.h"

#include <algorithm>
#include <cstring>

#include "platform/base/debug.h"
#include "platform/ui/message_loop.h"
#include "viewer/dialogs.h"
#include "viewer/ptz_dialogs.h"
#include "viewer/remote_control.h"
#include "viewer/sensor_panel.h"
#include "viewer/user_login.h"
#include "viewer/vorn_viewer_panel.h"

namespace vorn::viewer {

namespace {

// A dialog window as the panel places it. The panel gives positions in its
// window's parent's coordinates (its own rectangle's space); the dialog may
// sit in another window (an owned dialog is a child of the top-level one).
template <class Base, class D>
class CDialogWindow : public Base {
 public:
  CDialogWindow(std::unique_ptr<D> dialog, HWND panelWindow) : dialog_(std::move(dialog)), panel_(panelWindow) {}
  ~CDialogWindow() override {
    if (dialog_ && dialog_->m_hWnd && IsWindow(dialog_->m_hWnd)) dialog_->DestroyWindow();
  }
  int Width() const override { return Size().cx; }
  int Height() const override { return Size().cy; }
  void Place(int x, int y, int width, int height, UINT flags) override {
    HWND w = Handle();
    if (!w) return;
    POINT p{x, y};
    HWND reference = panel_ ? GetParent(panel_) : nullptr;
    if (!reference) reference = panel_;
    if (reference) ClientToScreen(reference, &p);
    if (HWND parent = GetParent(w)) ScreenToClient(parent, &p);
    SetWindowPos(w, nullptr, p.x, p.y, width, height, flags | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void Show() override {
    if (HWND w = Handle()) ShowWindow(w, SW_SHOW);
  }
  void Close() override {
    if (HWND w = Handle()) SendMessage(w, WM_CLOSE, 0, 0);
  }
  HWND Window() const override { return Handle(); }

 protected:
  HWND Handle() const { return dialog_ && dialog_->m_hWnd && IsWindow(dialog_->m_hWnd) ? dialog_->m_hWnd : nullptr; }
  SIZE Size() const {
    RECT r{};
    if (HWND w = Handle()) GetWindowRect(w, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
  std::unique_ptr<D> dialog_;
  HWND panel_;
};

class CCameraSetupWindow final : public CDialogWindow<CPanelDialog, CDlgCameraSetup> {
 public:
  using CDialogWindow::CDialogWindow;
  void SetKeyMode(bool on) override { dialog_->keyMode = on ? 1 : 0; }
  void SetKeyLayout(int mode, int lensKeys) override { dialog_->SetKeyLayout(uint8_t(mode), lensKeys); }
};

class CSensorPanelWindow final : public CDialogWindow<CSensorPanel, CDlgTavrel> {
 public:
  using CDialogWindow::CDialogWindow;
  int OutputCount() const override { return dialog_->outputCount; }
  void SetOutputCount(int count) override { dialog_->outputCount = std::clamp(count, 1, 9); }
  void SetOutputName(int output, const std::string& name) override {
    if (output < 1 || output > 9) return;
    char* slot = dialog_->outputNames[output - 1];
    std::memset(slot, 0, kNameSlot);
    std::memcpy(slot, name.data(), std::min(name.size(), kNameSlot - 1));
  }
  int Control249Width() const override { return ControlSize().cx; }
  int Control249Height() const override { return ControlSize().cy; }
  void Initialise() override {
    // The window is made here, once the output count is known.
    if (!dialog_->m_hWnd && panel_) dialog_->Create(panel_, true);
    if (dialog_->m_hWnd) dialog_->UpdateLabels();
  }
  void SetPoints(double a, double b, double c) override {
    dialog_->lastStatus = a;
    dialog_->temperatureSetPoint = b;
    dialog_->humiditySetPoint = c;
  }
  void Points(double (&out)[3]) const override {
    out[0] = dialog_->lastStatus;
    out[1] = dialog_->temperatureSetPoint;
    out[2] = dialog_->humiditySetPoint;
  }
  // The PTZ control's readings (status 8).
  void UpdateStatus(double a, double b, double c) override {
    if (dialog_->m_hWnd) dialog_->UpdateStatus(a, b, c);
  }

 private:
  SIZE ControlSize() const {
    RECT r{};
    plat::Control* c = dialog_->m_hWnd ? const_cast<CDlgTavrel&>(*dialog_).GetDlgItem(249) : nullptr;
    if (c) GetWindowRect(c->m_hWnd, &r);
    return {r.right - r.left, r.bottom - r.top};
  }
};

class CVolumeWindow final : public CDialogWindow<CVolumePopup, CVolume> {
 public:
  using CDialogWindow::CDialogWindow;
  void SetMute(int mute) override { dialog_->SetMute(mute); }
  void SetVolume(int volume) override { dialog_->SetVolume(volume); }
  int Mute() const override { return dialog_->mute; }
  int Volume() const override { return dialog_->volume; }
  bool Visible() const override { return Handle() && IsWindowVisible(Handle()); }
  void Hide() override {
    if (HWND w = Handle()) ShowWindow(w, SW_HIDE);
  }
};

}  // namespace

std::unique_ptr<CVolumePopup> CPanelDialogs::CreateVolume(HWND owner) {
  if (!owner) return nullptr;
  auto d = std::make_unique<CVolume>(owner);
  if (!d->Create(owner, true)) return nullptr;
  return std::make_unique<CVolumeWindow>(std::move(d), owner);
}

CPanelDialogs::CPanelDialogs(CVORNViewerPanel& panel) : panel_(panel) {}

CPanelDialogs::~CPanelDialogs() {
  if (tips_ && tips_->HasWindow()) tips_->DestroyWindow();
}

void CPanelDialogs::RelayButtonTips(HWND panel, POINT client, const std::vector<RECT>& buttons) {
  if (!panel) return;
  const auto same = [](const std::vector<RECT>& a, const std::vector<RECT>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::memcmp(&a[i], &b[i], sizeof(RECT)) != 0) return false;
    return true;
  };
  // The tools follow the buttons: made again when one moved, showed or hid.
  if (!tips_ || !tips_->HasWindow() || !same(buttons, tipRects_)) {
    if (tips_ && tips_->HasWindow()) tips_->DestroyWindow();
    tips_ = std::make_unique<CMyToolTipCtrl>();
    if (!tips_->Create(panel)) return;
    const std::vector<std::string> texts = CaptionButtonTips();
    for (size_t i = 0; i < buttons.size() && i < texts.size(); ++i)
      if (buttons[i].right > buttons[i].left) tips_->AddRectTool(panel, texts[i], buttons[i], UINT_PTR(2000 + i));
    tipRects_ = buttons;
  }
  tips_->RelayMouse(panel, client);
}

std::string CPanelDialogs::ShowingTip() const { return tips_ ? tips_->Showing() : std::string(); }

std::unique_ptr<CPanelDialog> CPanelDialogs::CreateCameraSetup(HWND parent) {
  auto d = std::make_unique<CDlgCameraSetup>();
  d->sendPtzKey = [this](int key) { panel_.SendCameraKey(key); };
  d->sendOsd = [this](int code) { panel_.SendOsdCommand(code); };
  if (!parent || !d->Create(parent, true)) return nullptr;
  return std::make_unique<CCameraSetupWindow>(std::move(d), parent);
}

std::unique_ptr<CPanelDialog> CPanelDialogs::CreateCameraSetupPanel(HWND parent) {
  if (!parent) return nullptr;
  auto d = std::make_unique<CDlgCameraSetupPanel>(parent);
  d->sendPtz = [this](uint16_t code, uint16_t a, uint16_t b, uint16_t c) { panel_.SendPtzCommand(code, a, b, c); };
  if (!d->Create(parent, true)) return nullptr;
  return std::make_unique<CDialogWindow<CPanelDialog, CDlgCameraSetupPanel>>(std::move(d), parent);
}

std::unique_ptr<CPanelDialog> CPanelDialogs::CreateStrip(HWND parent, int kind) {
  if (!parent) return nullptr;
  auto d = std::make_unique<CDlgFZ>();
  d->kind = kind;
  d->owner = parent;
  if (!d->Create(parent, true)) return nullptr;
  return std::make_unique<CDialogWindow<CPanelDialog, CDlgFZ>>(std::move(d), parent);
}

void CPanelDialogs::RunGotoPreset(const std::vector<std::string>& names) {
  CDlgGotoPreset d;
  d.presetNames = names;
  d.presetCommand = [this](int command) { panel_.OnCommand(UINT(command)); };
  d.DoModal();
}

bool CPanelDialogs::RunAddPreset(std::string* name) {
  CDlgAddPreset d;
  if (d.DoModal() != IDOK) return false;
  if (name) *name = d.name;
  return true;
}

void CPanelDialogs::SendRemoteKey(int key) { viewer::SendRemoteKey(panel_.LoginTarget(), key); }

std::unique_ptr<CSensorPanel> CPanelDialogs::CreateSensorPanel(HWND parent) {
  if (!parent) return nullptr;
  return std::make_unique<CSensorPanelWindow>(std::make_unique<CDlgTavrel>(), parent);
}

}  // namespace vorn::viewer

// --- Remote control, the web page and the password prompt ------------------------------------

namespace vorn::viewer {

RemoteTarget CVORNViewerPanel::LoginTarget() const {
  RemoteTarget t;
  t.deviceAddress = menu_.login.deviceAddress;
  t.devicePort = menu_.login.devicePort;
  t.userId = menu_.login.userId;
  t.password = menu_.login.password;
  t.webHost = menu_.login.webHost;
  t.channel = ctx_.channel;
  t.panelIndex = ctx_.index;
  t.remoteActive = menu_.remoteControl;
  return t;
}

int CVORNViewerPanel::AskPassword(int32_t kind, std::string& typed) {
  HWND hwnd = ctx_.link ? ctx_.link->Handle() : nullptr;
  return viewer::AskPassword(hwnd, kind, menu_.login.userId, menu_.login.password, typed);
}

void CVORNViewerPanel::OpenPtzSetup(int closeFlag) {
  CPtzControlLink* c = ptz_.Control();
  if (closeFlag != 0) {
    if (c) c->Close();
    OnPtzCommand();
    return;
  }
  std::string typed;
  if (!AskPassword(1, typed)) return;
  menu_.afterLogin = true;
  // Asked again: the prompt's loop may have stopped PTZ meanwhile.
  c = ptz_.Control();
  if (c) {
    c->SelectGroup(menu_.currentGroup);
    c->SetupLogin(typed, menu_.login.userId, menu_.login.deviceAddress, menu_.login.devicePort, 0);
  }
  WipeSecret(typed);
}

void CVORNViewerPanel::ToggleRemoteControl() {
  HWND hwnd = ctx_.link ? ctx_.link->Handle() : nullptr;
  viewer::ToggleRemoteControl(hwnd, hwnd ? GetParent(hwnd) : nullptr, LoginTarget());
}

bool CVORNViewerPanel::OpenWebPage() { return viewer::OpenWebPage(LoginTarget()); }

void CVORNViewerPanel::OnSensorReadings() {
  CPtzControlLink* c = ptz_.Control();
  double v[3];
  if (!c || !menu_.sensorPanel || !c->SensorReadings(v)) return;
  char line[96];
  std::snprintf(line, sizeof line, "setstatus %d %d %d\n", DeviceInteger(v[0]), DeviceInteger(v[1]),
                DeviceInteger(v[2]));
  OutputDebugStringA(line);
  menu_.sensorPanel->UpdateStatus(v[0], v[1], v[2]);
}

}  // namespace vorn::viewer
