#pragma once
// The viewer as a control holds it: the manager window inside the control's
// window with its panels, and the links through which the connection layer
// reaches panels and decoding. User-interface thread, but for what the links
// say of themselves.
#include <memory>

#include "control/viewer_manager_link.h"
#include "record/panel_recording_directory.h"
#include "pipeline/pipeline.h"
#include "viewer/viewer_links.h"
#include "viewer/viewer_windows.h"

namespace vorn::viewer {

class CControlViewer final : public CViewerManagerLink {
 public:
  CControlViewer(CHandOffEvents& events, pipeline::HandOffSettingsSource settings);
  // The connections must be closed before: their workers draw into panels.
  ~CControlViewer() override;

  int PanelCount() const override;
  void CreatePanels(HWND controlWindow, const RECT& client) override;
  void LayOut(int width, int height) override;
  bool SetDivision(int division) override;
  void AttachConnections(CConnectionCore& core) override;
  void AttachControl(CVORNMonitorCtrl& control) override;
  void SetIconStyle(uint16_t style) override { Manager().SetIconStyle(style); }
  bool SetViewMode(uint16_t mode) override { return Manager().SetViewMode(mode); }
  uint16_t ViewMode() const override { return const_cast<CManagerWindow&>(window_).Manager().ViewMode(); }
  bool CopyCaptionFlags(int32_t (&flags)[12]) const override {
    return const_cast<CManagerWindow&>(window_).Manager().CopyCaptionFlags(flags);
  }
  bool SetCaptionFlags(const int32_t (&flags)[12]) override { return Manager().SetCaptionFlags(flags); }
  bool GetPanelCaptionFlags(int monitor, int32_t (&flags)[12]) const override {
    return const_cast<CManagerWindow&>(window_).Manager().GetPanelCaptionFlags(monitor, flags);
  }
  bool SetPanelCaptionFlags(int monitor, const int32_t (&flags)[12]) override {
    return Manager().SetPanelCaptionFlags(monitor, flags);
  }

  void ShowAddPresetDialog(int monitor) override {
    if (CVORNViewerPanel* p = Manager().Panel(monitor)) p->ShowAddPresetDialog();
  }

  CVORNViewerManager& Manager() { return window_.Manager(); }

 private:
  CManagerWindow window_;
  CViewerPanelLink panels_;
  CViewerPanelEnd panelEnd_;
  pipeline::CPipelineDecodeLink decode_;
  int division_ = 1;
  // Shared with the control; it finds the panels only while this viewer lives.
  std::shared_ptr<vorn::record::CPanelRecordingDirectory> recordings_ = std::make_shared<vorn::record::CPanelRecordingDirectory>();
};

}  // namespace vorn::viewer
