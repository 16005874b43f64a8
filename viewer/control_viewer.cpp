/*
 * Owns the window that holds the viewer panels and connects its panel manager to the control, the
 * connection core, and the recording and snapshot links. A division may be chosen before the
 * window exists: SetDivision stores it and CreatePanels applies it once the window is made.
 */
#include "viewer/control_viewer.h"

#include "control/connections/connection_core.h"
#include "control/vorn_monitor_ctrl.h"

namespace vorn::viewer {
// Members are initialized in the order the class declares them, not the order written here, so
// window_ has to be declared before panels_ and panelEnd_, and panelEnd_ before decode_.
CControlViewer::CControlViewer(CHandOffEvents& events, pipeline::HandOffSettingsSource settings)
    : panels_(window_.Manager()), panelEnd_(window_.Manager()), decode_(panelEnd_, events, std::move(settings)) {
  recordings_->SetResolver([this](int monitor) -> vorn::record::CPanelRecording* {
    CVORNViewerPanel* panel = Manager().Panel(monitor);
    return panel ? &panel->Recording() : nullptr;
  });
  snapshots_->SetManager(&Manager());
}

CControlViewer::~CControlViewer() {
  // The control was handed these same two links, so the callback that captures this and the
  // manager pointer are withdrawn before the window and its panels go.
  recordings_->SetResolver(nullptr);
  snapshots_->SetManager(nullptr);
  if (window_.m_hWnd) window_.DestroyWindow();
}

void CControlViewer::AttachControl(CVORNMonitorCtrl& control) {
  control.SetRecordingLink(recordings_);
  control.SetSnapshotLink(snapshots_);
}

int CControlViewer::PanelCount() const { return const_cast<CManagerWindow&>(window_).Manager().GetPanelCount(); }

void CControlViewer::CreatePanels(HWND controlWindow, const RECT& client) {
  // A second call, or a failed window creation, ends here and leaves the panels as they were.
  if (window_.m_hWnd || !window_.Create(controlWindow, client)) return;
  Manager().CreatePanels(division_);
  Manager().OnPanelsCreated();
  Manager().SetDivision(division_);
}

void CControlViewer::LayOut(int width, int height) {
  if (!window_.m_hWnd) return;
  ::MoveWindow(window_.m_hWnd, 0, 0, width, height, TRUE);
}

bool CControlViewer::SetDivision(int division) {
  if (division < 1 || division > kMaxPanels) return false;
  division_ = division;
  // Without a window the number is only remembered, and that counts as success.
  if (!window_.m_hWnd) return true;
  // Panels are made as the grid first grows to them and kept afterwards.
  if (division > Manager().GetPanelCount() && !Manager().CreatePanels(division)) return false;
  return Manager().SetDivision(division);
}

void CControlViewer::ReloadTexts() {
  for (int i = 0; i < kMaxPanels; ++i)
    if (CVORNViewerPanel* p = Manager().Panel(i)) p->Redraw();
}

void CControlViewer::AttachConnections(CConnectionCore& core) {
  core.SetPanels(&panels_);
  core.SetDecodeLink(&decode_);
}

}  // namespace vorn::viewer

std::unique_ptr<CViewerManagerLink> MakeViewerManager(CHandOffEvents& events,
                                                      std::function<HandOffSettings()> settings) {
  return std::make_unique<vorn::viewer::CControlViewer>(events, std::move(settings));
}
