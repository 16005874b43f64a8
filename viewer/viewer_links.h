/*
 * Adapts one CVORNViewerManager to two interfaces, one for the connection layer and one for the
 * pipeline. Most methods pass their arguments straight on, while those that need a panel lookup or
 * a data conversion are defined in the source file. Neither class has state beyond its reference
 * to the manager, so both see the same panels.
 */
#pragma once
// The viewer's side of the connection layer's and the pipeline's seams: the
// panels by monitor number, and the panel end of every connection's pipeline.
//
// Threads: CViewerPanelLink runs on the user-interface thread; CViewerPanelEnd
// on the threads the pipeline's panel end names.
#include "control/connections/connection_links.h"
#include "pipeline/panel_end.h"
#include "viewer/vorn_viewer_manager.h"

namespace vorn::viewer {

// Monitor numbers are used unchanged as the manager's panel indexes. Range checks are left to the
// manager, and the methods that work on a panel directly test its pointer for null.
class CViewerPanelLink final : public CPanelLink {
 public:
  // Keeps a reference and takes no ownership, so the manager must outlive this link.
  explicit CViewerPanelLink(CVORNViewerManager& manager) : manager_(manager) {}
  int PanelCount() override { return manager_.GetPanelCount(); }
  void RedrawLayout() override { manager_.RedrawLayout(); }
  // The selected panel is the manager's focused one; SelectPanel below sets that same focus.
  int SelectedPanel() override { return manager_.GetFocusIndex(); }
  void SelectPanel(int monitor) override { manager_.SetFocusPanel(monitor); }
  bool IsSingleMode() override { return manager_.IsSingleMode(); }
  int SingleMonitor() override { return manager_.SinglePanel(); }
  void LeaveSingleMode() override { manager_.LeaveSingleMode(); }
  int Division() override { return manager_.GetDivision(); }
  // Uses the same null test by which the other methods decide whether to act on a monitor.
  bool PanelExists(int monitor) override { return manager_.Panel(monitor) != nullptr; }
  IDispatch* PtzDispatch(int monitor) override;
  bool StartPtz(int monitor) override;
  bool StopPtz(int monitor) override;
  int PanelWidth(int monitor) override;
  // Each state change passed through here carries connectionTime = 1; the remaining fields of that
  // argument keep their defaults.
  void SetPanelState(int monitor, int state) override { manager_.SetPanelState(monitor, state, {.connectionTime = 1}); }
  // Null text becomes an empty string, so the manager does not get a null pointer from this call.
  void SetStatusText(int monitor, const char* text) override { manager_.SetStatusText(monitor, text ? text : ""); }
  int SavedResolution(int monitor) override { return manager_.GetSavedResolution(monitor); }
  // Only the channel number goes on; the text and the last number are dropped.
  void SetChannelInfo(int monitor, int channel, const char*, int) override { manager_.SetChannelInfo(monitor, channel); }
  void SetAudioEntry(int monitor, const uint8_t* entry) override;
  void SetStreamTable(int monitor, const vornnet_stream_list_t& list) override;
  void SetAudioAvailable(int monitor, bool available) override;
  void SetMicAvailable(int monitor, bool available) override;
  // The parameter is a reference to an array of exactly 12, so a buffer of another size does not
  // compile.
  bool CopyCaptionFlags(int32_t (&flags)[12]) override { return manager_.CopyCaptionFlags(flags); }
  void SetPanelCaptionFlags(int monitor, const int32_t (&flags)[12]) override {
    manager_.SetPanelCaptionFlags(monitor, flags);
  }
  void SetConnectionCaption(int monitor, const ConnectionCaption& caption) override {
    manager_.SetConnectionCaption(monitor, caption);
  }
  void SetPanelOption(int monitor, int value) override { manager_.SetPanelOption(monitor, value); }
  void SetLoginCapabilities(int monitor, const PanelLoginCapabilities& caps) override {
    manager_.SetLoginCapabilities(monitor, caps);
  }
  void ClearPanel(int monitor) override { manager_.ResetPanels(monitor); }
  // The count turns signed here, so a value above 2147483647 would arrive negative.
  void SetUserCount(int monitor, uint32_t users) override { manager_.SetUserCount(monitor, int32_t(users)); }
  // The user-count caption asks the device for its count.
  bool WantsUserStatus(int monitor) override;
  void SetResolutionMap(int monitor, const uint8_t* entries, size_t count) override;
  void SetChannelTitles(int monitor, const uint8_t* titles, size_t count) override;

 private:
  CVORNViewerManager& manager_;
};

// The pipeline's panel end, through the manager's frame path.
class CViewerPanelEnd final : public pipeline::CPanelEnd {
 public:
  // The manager must outlive this object too, and the pipeline's threads must have stopped calling
  // before the manager goes.
  explicit CViewerPanelEnd(CVORNViewerManager& manager) : manager_(manager) {}
  bool ShowsPanel(int monitor) override;
  void FrameReceived(int monitor, const FrameHandOff& frame, size_t received, uint8_t ptzBox) override;
  void DrawPicture(int monitor, const decode::Picture& picture) override;
  // The manager answers with an integer; any non-zero value counts as recording.
  bool IsRecording(int monitor) override { return manager_.IsPanelRecording(monitor) != 0; }
  // The manager gets a pointer to the caller's own frame, as no copy is made here.
  void WriteRecord(int monitor, const FrameHandOff& frame) override { manager_.PanelWriteRecord(monitor, &frame); }
  // Only the pointer is handed on; this class neither enters the lock nor owns it.
  void SetDecodeLock(int monitor, CRITICAL_SECTION* lock) override { manager_.SetDecodeLock(monitor, lock); }
  void SetDecodePath(int monitor, CConnectionDecoder::DecodePath path) override {
    manager_.SetPanelDecodePath(monitor, path);
  }
  bool WantsSurface(int monitor) override { return manager_.PanelWantsSurface(monitor); }
  // The manager's result goes back unchanged, so the pipeline learns from it how the draw went.
  // DrawFisheye does the same with its integer.
  bool DrawSurface(int monitor, IDirect3DSurface9* surface, int width, int height) override {
    return manager_.DrawPanelSurface(monitor, surface, width, height);
  }
  int DrawFisheye(int monitor, const decode::PictureRecord& picture) override {
    return manager_.DrawPanelFisheye(monitor, picture);
  }
  void RedrawFisheye(int monitor) override { manager_.RedrawPanelFisheye(monitor); }
  void ReleaseFisheyeView(int monitor) override { manager_.ReleasePanelFisheyeView(monitor); }
  void FramesLost(int monitor, pipeline::FrameLoss why, uint32_t count) override {
    manager_.PanelFramesLost(monitor, why, count);
  }

 private:
  CVORNViewerManager& manager_;
};

}  // namespace vorn::viewer
