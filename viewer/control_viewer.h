/*
 * Puts a manager window and its panels behind the interface the control calls. Most overrides are
 * thin forwards to the window's manager; those that need one panel look it up by index first,
 * mostly through WithPanel, and do nothing to a missing one. Const methods reach the same manager
 * through Const() or an equal cast. The state kept here is the reused bookmark dialog with its
 * open flag, the division, and two directories held by shared pointer.
 */
#pragma once
// The viewer as a control holds it: the manager window inside the control's
// window with its panels, and the links through which the connection layer
// reaches panels and decoding. User-interface thread, but for what the links
// say of themselves.
#include <memory>

#include "control/viewer_manager_link.h"
#include "record/panel_recording_directory.h"
#include "viewer/dialogs.h"
#include "pipeline/pipeline.h"
#include "viewer/snapshot_directory.h"
#include "viewer/viewer_links.h"
#include "viewer/viewer_windows.h"

namespace vorn::viewer {

// Members are built in the order they are declared and destroyed in reverse, so the links and the
// decoding link go before window_, and the bookmark dialog goes after it. Keep that in mind when
// moving a member.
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
  void RefreshHardwareState(bool direct3D) override { Manager().RefreshHardwareState(direct3D); }
  // Inside a const method window_ is const too; the cast lends a mutable view of it so that its
  // manager can be reached.
  uint16_t ViewMode() const override { return const_cast<CManagerWindow&>(window_).Manager().ViewMode(); }
  // The reference to an array of exactly 12 makes the compiler refuse a caller's array of another
  // length, so no count is passed.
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

  void SelectPanelAt(int x, int y) override { Manager().SelectPanelAt(x, y); }
  int FocusedPanel() const override { return Const().GetFocusIndex(); }
  void SetFocusedPanel(int monitor) override { Manager().SetFocusPanel(monitor); }
  void SwapPanels(int from, int to) override { Manager().SwapPanels(from, to, true); }
  bool GetMenuButtons(int32_t (&flags)[5]) const override { return Const().GetMenuButtons(flags); }
  void SetMenuButtons(const int32_t (&flags)[5]) override { Manager().SetMenuButtons(flags); }
  void SetDrawFocusLine(int on) override { Manager().SetDrawFocusLine(on); }
  void SetFocusLineStyle(int use, int style, int width, uint8_t r, uint8_t g, uint8_t b) override {
    Manager().SetFocusLineStyle(use, style, width, r, g, b);
  }
  void SetEnableDragDrop(int on) override { Manager().SetEnableDragDrop(on); }
  void SetRecDuration(double seconds) override { Manager().SetRecDuration(seconds); }
  void SetShowMDArea(int on) override { Manager().SetShowMDArea(on); }
  void SetPTZAreaZoomInMode(int16_t mode) override { Manager().SetPTZAreaZoomInMode(mode); }
  void SetShowPopupMenu(int on) override { Manager().SetShowPopupMenu(on); }
  void SetShowPTZUI(int on) override { Manager().SetShowPTZUI(on); }
  void SetShowMenuAutoResolution(int on) override { Manager().SetShowMenuAutoResolution(on); }
  void SetShowMenuPresetSetup(int on) override { Manager().SetShowMenuPresetSetup(on); }
  void SetEventBlink(int monitor, int on) override { Manager().SetEventBlink(monitor, on); }
  int GetEventBlink(int monitor) const override { return Const().GetEventBlink(monitor); }
  void SetEventHighlight(int type, int on) override { Manager().SetEventHighlight(type, on); }
  // False means that no panel has this index; the setter has not run then. The other setters built
  // on WithPanel answer the same way.
  bool SetPanelCaptionPosName(int monitor, uint8_t v) override {
    return WithPanel(monitor, [&](CVORNViewerPanel& p) { p.SetCaptionPosName(v); });
  }
  // The byte is written only when the panel exists, so the caller's value survives a false. The
  // pointer must be valid, as it is not checked.
  bool GetPanelCaptionPosName(int monitor, uint8_t* v) const override {
    const CVORNViewerPanel* p = Const().Panel(monitor);
    if (!p) return false;
    *v = p->GetCaptionPosName();
    return true;
  }
  bool SetPanelOutline(int monitor, bool on) override {
    return WithPanel(monitor, [&](CVORNViewerPanel& p) { p.SetOutline(on); });
  }
  bool ShowPanelUserCaption(int monitor, const std::string& text, int position, int duration) override {
    return WithPanel(monitor, [&](CVORNViewerPanel& p) { p.ShowUserCaption(text, position, duration); });
  }
  bool SetPanelCustomShape(int monitor, int type, int x, int y, int width, int height, uint32_t colour) override {
    return WithPanel(monitor, [&](CVORNViewerPanel& p) { p.SetCustomShape(type, x, y, width, height, colour); });
  }
  void SetColorSpace(int last, int value) override { Manager().SetColorSpace(last, value); }
  void SetUseDirectX(int on) override { Manager().SetUseDirectX(on); }
  // The caption setters each hand the manager a small function that changes one field of its draw
  // settings and leaves the rest alone. The value is captured by copy, so the function does not
  // depend on this call's arguments.
  void SetCaptionMode(int mode) override { Manager().SetCaptionDrawing([=](render::ManagerDrawSettings& s) { s.captionMode = mode; }); }
  void SetCaptionFontSize(int size) override {
    Manager().SetCaptionDrawing([=](render::ManagerDrawSettings& s) { s.captionFontHeight = size; });
  }
  // The number passes unchanged as a COLORREF, whose low byte is red: 255 is pure red and
  // 0x00FF0000 pure blue.
  void SetCaptionColour(uint32_t colour) override {
    Manager().SetCaptionDrawing([=](render::ManagerDrawSettings& s) { s.captionColour = COLORREF(colour); });
  }
  // Capturing by copy matters most here: the function owns its own string, not a reference to the
  // caller's.
  void SetDateFormat(const std::string& pattern) override {
    Manager().SetCaptionDrawing([=](render::ManagerDrawSettings& s) { s.dateFormat = pattern; });
  }
  // Leaves the caller's string alone when the panel is missing.
  bool GetPanelEventText(int monitor, std::string* text) const override {
    CVORNViewerPanel* p = Const().Panel(monitor);
    if (!p) return false;
    *text = p->GetEventText();
    return true;
  }
  bool SetPanelWindowType(int monitor, int type) override {
    return WithPanel(monitor, [&](CVORNViewerPanel& p) { p.SetWindowType(type); });
  }
  bool SetPanelDZoomDefault(int monitor, int flag) override {
    return WithPanel(monitor, [&](CVORNViewerPanel& p) { p.SetDZoomDefault(flag); });
  }
  // True says that a focused panel was found, not that its window took the message: the result of
  // the post is not looked at. A focus index without a panel gives false.
  bool PostToFocusedPanel(UINT msg, WPARAM wParam, LPARAM lParam) override {
    return WithPanel(Const().GetFocusIndex(), [&](CVORNViewerPanel& p) { p.PostToWindow(msg, wParam, lParam); });
  }
  void SetShiftState(int state) override { Manager().SetShiftState(state); }
  void ReloadTexts() override;
  bool IsSingleMode() const override { return Const().IsSingleMode(); }
  bool ToggleSingleMode() override { return Manager().ToggleSingleMode(); }
  int Division() const override { return Const().GetDivision(); }
  // Adds to the base version rather than replacing it: the link's own handling runs first, then
  // the manager gets the switch as 1 or 0. The division setter below keeps the same order.
  void ShowServiceChannelCaption(bool on) override {
    CViewerManagerLink::ShowServiceChannelCaption(on);
    Manager().SetServiceCaptionShow(on ? 1 : 0);
  }
  void SetServiceChannelDivision(int16_t division) override {
    CViewerManagerLink::SetServiceChannelDivision(division);
    Manager().SetServiceCaptionDivision(division);
  }
  // A missing panel is passed over silently; the caller gets no sign of it.
  void ShowAddPresetDialog(int monitor) override {
    if (CVORNViewerPanel* p = Manager().Panel(monitor)) p->ShowAddPresetDialog();
  }

  // The control's message handlers (control_viewer_handlers.cpp).
  bool PanelPictureRect(int monitor, RECT* rect) const override;
  // Sets the flag and then redraws the panel, so that the change does not wait for the next
  // repaint.
  void SetPanelRemoteControl(int monitor, bool on) override;
  // Answers 0 when the panel or the output string is missing, and otherwise whatever the panel's
  // prompt returns.
  int AskPanelPassword(int monitor, int kind, std::string* typed) override;
  // Takes a copy of the whole last frame, frees its data at once and keeps the header. The data
  // pointer is set to null before the copy, so a panel that has no frame is recognised by it still
  // being null; the caller's header is then left alone.
  bool PanelLastFrameHeader(int monitor, vornnet::FrameHeader* header) const override;
  void OpenPanelPtzSetup(int monitor, int flag) override;
  // Blocks until the dialog ends; the list must live that long, and the dialog forgets it
  // afterwards. The parent counts only in the first call, which makes the dialog. A call that
  // arrives while the dialog is open swaps in its list, ignores the other arguments and returns
  // IDCANCEL at once.
  int RunBookmarkDialog(HWND parent, const vornnet_bookmark_list_t* list, int64_t time, uint8_t channel, int32_t key,
                        int channelCount) override;
  // Does nothing before the first run has made the dialog. With the dialog closed only the pointer
  // is stored, and the next run sets its own list anyway.
  void RefreshBookmarkDialog(const vornnet_bookmark_list_t* list) override;

  int ProbeOpenGL(float* version) override;
  int ProbeAdapters(int check) override;
  bool SetPanelFisheye(int monitor, int mode, const std::string& text) override;
  void SetPanelFisheyeMode(int monitor, int mode) override;
  void SetPanelFisheyeViewMode(int monitor, uint8_t viewMode) override;
  void ApplyFisheyeSetting(const std::string& text, int flag) override { Manager().ApplyFisheyeSetting(text, flag); }
  void HideFisheyeDialog() override { Manager().HideFisheyeDialog(); }
  std::string PanelFisheyeText(int monitor) const override;
  int PanelFisheyeMode(int monitor) const override;

  CVORNViewerManager& Manager() { return window_.Manager(); }
  // Runs f at once on the panel, before returning, which is why the callers' lambdas may capture
  // by reference. The result tells whether the panel exists, not whether f achieved anything.
  template <typename F>
  bool WithPanel(int monitor, F f) {
    CVORNViewerPanel* p = Manager().Panel(monitor);
    if (!p) return false;
    f(*p);
    return true;
  }
  // Gives const methods a manager they can only read through; the cast is confined to reaching it.
  const CVORNViewerManager& Const() const { return const_cast<CManagerWindow&>(window_).Manager(); }

 private:
  std::unique_ptr<CDlgAddBookmark> bookmarkDialog_;  // made on first use; its owner is the control window
  // True just while DoModal runs. Its message loop can bring another bookmark call into this
  // object, and this flag is how that call notices.
  bool bookmarkDialogOpen_ = false;
  // Declared ahead of the links, so it exists before they are built and outlasts them on
  // destruction.
  CManagerWindow window_;
  CViewerPanelLink panels_;
  CViewerPanelEnd panelEnd_;
  pipeline::CPipelineDecodeLink decode_;
  // Division() answers from the manager, not from this member.
  int division_ = 1;
  // Shared with the control; it finds the panels only while this viewer lives.
  std::shared_ptr<vorn::record::CPanelRecordingDirectory> recordings_ = std::make_shared<vorn::record::CPanelRecordingDirectory>();
  // Shared ownership keeps the directory object itself alive for as long as somebody else still
  // holds it, even after this viewer is gone.
  std::shared_ptr<CPanelSnapshotDirectory> snapshots_ = std::make_shared<CPanelSnapshotDirectory>();
};

}  // namespace vorn::viewer
