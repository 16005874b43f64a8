#pragma once
// The dialogs a panel opens, made as real dialogs of the window layer: the
// PTZ keypad, the camera setup keypad, the preset dialogs and the sensor and
// output panel. Their keys end in the panel's own commands. User-interface
// thread.
#include <memory>
#include <string>
#include <vector>

#include "viewer/widgets.h"
#include "viewer/window_link.h"

namespace vorn::viewer {

class CVORNViewerPanel;

class CPanelDialogs final : public CPanelDialogFactory {
 public:
  explicit CPanelDialogs(CVORNViewerPanel& panel);
  ~CPanelDialogs() override;
  std::unique_ptr<CPanelDialog> CreateCameraSetup(HWND parent) override;
  std::unique_ptr<CPanelDialog> CreateCameraSetupPanel(HWND parent) override;
  void RunGotoPreset(const std::vector<std::string>& names) override;
  bool RunAddPreset(std::string* name) override;
  void SendRemoteKey(int key) override;
  std::unique_ptr<CSensorPanel> CreateSensorPanel(HWND parent) override;
  std::unique_ptr<CPanelDialog> CreateStrip(HWND parent, int kind) override;
  std::unique_ptr<CVolumePopup> CreateVolume(HWND owner) override;
  void RelayButtonTips(HWND panel, POINT client, const std::vector<RECT>& buttons) override;
  std::string ShowingTip() const override;

 private:
  CVORNViewerPanel& panel_;
  std::unique_ptr<CMyToolTipCtrl> tips_;
  std::vector<RECT> tipRects_;
};

}  // namespace vorn::viewer
