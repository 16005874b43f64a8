#pragma once
// The viewer's side of the connection layer's seams: the panels by monitor
// number, and the decode link that gives every playing connection its worker
// threads, its decoder and the hand-off into its panel.
//
// Threads: CViewerPanelLink runs on the user-interface thread. The workers
// made by CViewerDecodeLink call the manager's frame path on their decode
// threads; frame events reach `events` on those threads.
#include <functional>
#include <memory>

#include "control/connections/connection_links.h"
#include "control/threads/frame_handoff.h"
#include "viewer/vorn_viewer_manager.h"

namespace vorn::viewer {

class CViewerPanelLink final : public CPanelLink {
 public:
  explicit CViewerPanelLink(CVORNViewerManager& manager) : manager_(manager) {}
  int PanelCount() override { return manager_.GetPanelCount(); }
  int SelectedPanel() override { return manager_.GetFocusIndex(); }
  void SelectPanel(int monitor) override { manager_.SetFocusPanel(monitor); }
  bool IsSingleMode() override { return manager_.IsSingleMode(); }
  int SingleMonitor() override { return manager_.SinglePanel(); }
  void LeaveSingleMode() override { manager_.LeaveSingleMode(); }
  int Division() override { return manager_.GetDivision(); }
  bool PanelExists(int monitor) override { return manager_.Panel(monitor) != nullptr; }
  int PanelWidth(int monitor) override;
  void SetPanelState(int monitor, int state) override { manager_.SetPanelState(monitor, state, 0, 1, false); }
  void SetStatusText(int monitor, const char* text) override { manager_.SetStatusText(monitor, text ? text : ""); }
  int SavedResolution(int monitor) override { return manager_.GetSavedResolution(monitor); }
  void SetChannelInfo(int monitor, int channel, const char*, int) override { manager_.SetChannelInfo(monitor, channel); }
  void SetAudioEntry(int monitor, const uint8_t* entry) override;
  bool CopyCaptionFlags(int32_t (&flags)[12]) override { return manager_.CopyCaptionFlags(flags); }
  void SetPanelCaptionFlags(int monitor, const int32_t (&flags)[12]) override {
    manager_.SetPanelCaptionFlags(monitor, flags);
  }
  void SetConnectionCaption(int monitor, const ConnectionCaption& caption) override {
    manager_.SetConnectionCaption(monitor, caption);
  }
  void SetPanelOption(int monitor, int value) override { manager_.SetPanelOption(monitor, value); }

 private:
  CVORNViewerManager& manager_;
};

// The settings a worker reads for each frame.
using HandOffSettingsSource = std::function<threads::HandOffSettings()>;

class CViewerDecodeLink final : public CDecodeLink {
 public:
  CViewerDecodeLink(CVORNViewerManager& manager, threads::CHandOffEvents& events, HandOffSettingsSource settings);
  // A worker with its own pacer and decoder for `record`'s panel.
  std::unique_ptr<CConnectionDecoder> StartDecoding(CConnectionRecord& record) override;
  // Buffering of the pacers made from now on, in seconds.
  void SetBufferingTime(double seconds) { bufferingSeconds_ = seconds; }

 private:
  CVORNViewerManager& manager_;
  threads::CHandOffEvents& events_;
  HandOffSettingsSource settings_;
  double bufferingSeconds_ = 0.0;
};

}  // namespace vorn::viewer
