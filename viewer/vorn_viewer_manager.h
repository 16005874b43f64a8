#pragma once
// The child window that holds the grid of up to 144 panels: which are shown
// and where, the separator lines and the focus frame, single-panel mode,
// drag-and-drop exchange, the settings every panel shares, the frame path to
// a panel by index, and the relay of panel messages to the control.
//
// Threads: everything runs on the user-interface thread except the frame
// path (DrawPanelFrame, PanelFrameReceived, PanelPopFrame, CopyLastFrame),
// which the decode threads call; the manager adds no lock of its own there.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "control/viewer_manager_link.h"
#include "viewer/viewer_layout.h"
#include "viewer/vorn_viewer_panel.h"
#include "viewer/window_link.h"

namespace vorn::viewer {

class CVORNViewerManager : public CViewerManagerLink {
 public:
  // Makes the window side of a new panel (its messages and timers).
  using PanelLinkFactory = std::function<std::unique_ptr<CWindowLink>(int index)>;

  CVORNViewerManager();
  // Destroys the panels before the shared resources they borrow.
  ~CVORNViewerManager() override;
  CVORNViewerManager(const CVORNViewerManager&) = delete;
  CVORNViewerManager& operator=(const CVORNViewerManager&) = delete;

  // The window exists from here on. `canvas` draws on the window (may be null).
  void CreateWindow(CWindowLink* parent, PanelLinkFactory panelLinks, CLineCanvas* canvas, int width, int height);
  bool HasWindow() const { return parent_ != nullptr; }
  // WM_SIZE.
  void SetClientSize(int width, int height);

  // count outside 0..144 is refused (returns false).
  bool CreatePanels(int count);
  using CViewerManagerLink::CreatePanels;  // keeps the link's window-making overload, which CControlViewer implements
  bool SetDivision(int division) override;
  void RecalcLayout(int flag);
  bool ToggleSingleMode();
  void LeaveSingleMode();
  void SetFocusPanel(int i);
  void SelectPanelAt(int x, int y);
  int HitTestPanel(int x, int y) const;
  void SwapPanels(int a, int b, bool lock);

  void DrawGridLinesTo(CLineCanvas& canvas);
  void DrawFocusLine(bool active);
  void DrawFocusFrame(CLineCanvas& canvas);
  void SetFocusLineStyle(int use, int style, int width, uint8_t r, uint8_t g, uint8_t b);
  void SetDrawFocusLine(int on) { drawFocusLine_ = on; }

  // Window messages from panels and the window layer.
  LRESULT ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // --- Frame path (decode threads). Index outside 0..143 acts as an empty slot.
  int DrawPanelFrame(int index, const decode::Picture& picture, bool throttle);
  void PanelFrameReceived(int index, const FrameHandOff* record, uint8_t ptzBox, size_t receivedBytes);
  int PanelPopFrame(int index, FrameHandOff* out);
  void CopyLastFrame(int index, FrameHandOff* out);
  int IsPanelRecording(int index) const;
  // The recording forwarder: frames that reach the panel's recording outside
  // its intake (audio).
  void PanelWriteRecord(int index, const FrameHandOff* record);

  // --- Per-panel commands (user-interface thread); -1 means every panel where stated.
  // What a state change carries besides the state; the panel's state flag
  // byte takes `playback` too.
  struct PanelStateChange {
    uint8_t playback = 0;
    uint64_t connectionTime = 0;
    bool keepNames = false;
  };
  void SetPanelState(int index, int state, const PanelStateChange& change);  // -1: all
  int GetPanelState(int index) const;
  void SetChannelInfo(int index, int channel);  // -1: all
  void SetPanelAudioEntry(int index, const std::optional<rec::IPanelRecordingHost::AudioEntry>& entry);
  int SetStatusText(int index, const std::string& text);
  void SetErrorShown(int index, int v);
  uint8_t GetSavedResolution(int index) const;
  int GetResolutionChoice(int index) const;
  void SetResolutionChoice(int index, uint8_t v);
  void SetDecodeLock(int index, CRITICAL_SECTION* lock);
  // One panel takes the caption switches; the stored block stays as it was.
  void SetPanelCaptionFlags(int index, const int32_t (&flags)[12]);
  void SetConnectionCaption(int index, const ConnectionCaption& caption);
  void SetPanelOption(int index, int value);

  // --- Settings kept here and pushed to every panel.
  bool SetViewMode(uint16_t mode) override;
  uint16_t ViewMode() const override { return viewMode_; }
  void SetCaptionFlags(const int32_t (&flags)[12]);
  // The stored block, as SetCaptionFlags left it; always true.
  bool CopyCaptionFlags(int32_t (&flags)[12]) const;
  void SetMenuButtons(const int32_t (&flags)[5]);
  void SetEnableDragDrop(int on);
  void SetRecDuration(double seconds);
  void SetShowMDArea(int v);
  void SetIconStyle(uint16_t style) override;
  void SetServiceCaptionShow(int on);
  void SetServiceCaptionDivision(int n);
  void SetColours(COLORREF background, COLORREF grid, COLORREF focus);
  // Panels 0..last (-1: all 144; never beyond slot 143); below -1 nothing.
  void SetColorSpace(int last, int value);

  CVORNViewerPanel* Panel(int index) const;
  int GetPanelCount() const { return panelCount_; }
  int PanelCount() const override { return panelCount_; }
  int GetFocusIndex() const { return focusIndex_; }
  bool IsSingleMode() const { return singleMode_ != 0; }
  int GetDivision() const { return division_; }
  COLORREF GridColour() const { return gridColour_; }
  int ShownDivision() const { return ShownPanelCount(division_); }
  // Shown alone in single mode (or the only panel); -1 while all are shown.
  int SinglePanel() const { return singleMode_.load() ? focusIndex_.load() : -1; }

 private:
  void PushSettings(CVORNViewerPanel& panel, int count);
  void UpdateServiceCaptions();
  void OnDrop(int x, int y);
  bool Valid(int index) const { return index >= 0 && index < kMaxPanels && panels_[size_t(index)] != nullptr; }
  // The panel the decode threads see in a slot (user-interface thread
  // publishes; slots change on creation and exchange only).
  CVORNViewerPanel* FramePanel(int index) const {
    return index >= 0 && index < kMaxPanels ? frameSlots_[size_t(index)].load(std::memory_order_acquire) : nullptr;
  }
  void PublishSlot(int index) { frameSlots_[size_t(index)].store(panels_[size_t(index)].get(), std::memory_order_release); }
  template <typename F>
  void ForEach(int index, F f) {
    if (index < 0) {
      for (auto& p : panels_)
        if (p) f(*p);
    } else if (Valid(index)) {
      f(*panels_[size_t(index)]);
    }
  }

  CWindowLink* parent_ = nullptr;
  PanelLinkFactory panelLinks_;
  CLineCanvas* canvas_ = nullptr;
  int width_ = 0, height_ = 0;

  int16_t ptzAreaZoomInMode_ = -1;
  int captionFontSize_ = 12;
  // Written on the user-interface thread, read by the decode threads too.
  std::atomic<int> focusIndex_{0};
  std::atomic<int> singleMode_{0};
  int dragDropEnabled_ = 1;
  uint16_t iconStyle_ = 0;
  std::array<std::unique_ptr<CVORNViewerPanel>, kMaxPanels> panels_;  // user-interface thread only
  std::array<std::atomic<CVORNViewerPanel*>, kMaxPanels> frameSlots_{};
  int showServiceCaption_ = 1;
  int serviceCaptionMaxDivision_ = 0;
  int32_t captionFlags_[12] = {1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
  int drawFocusLine_ = 1;
  int newFocusStyle_ = 0;
  PanelRect focusRect_;
  bool haveFocusRect_ = false;
  COLORREF oldFocusColour_ = 0x963232, newFocusColour_ = 0x00FF00;
  int focusWidth_ = 5;
  int focusPenStyle_ = 0;
  COLORREF backgroundColour_ = 0, gridColour_ = 0x939393;
  int division_ = 1;
  int panelCount_ = 1;
  int showMenuPresetSetup_ = 1, showMenuAutoResolution_ = 1;
  double recDuration_ = 600.0;
  int showMDArea_ = 0;
  uint16_t viewMode_ = 1;
  int showPTZUI_ = 1;
  int32_t menuButtonFlags_[5] = {1, 1, 1, 1, 1};
  std::string recordingPath_, saveImagePath_;
  uint16_t saveImageType_ = 0;
  int showPopupMenu_ = 1;
  int useDirectX_ = 1;
};

}  // namespace vorn::viewer
