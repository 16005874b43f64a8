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
#include <mutex>
#include <string>

#include "control/connections/connection_links.h"
#include "control/viewer_manager_link.h"
#include "render/dib_bitmap.h"
#include "viewer/fisheye_config_dialog.h"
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
  // The grid lines and the focus frame again, in the current style.
  void RedrawLayout() {
    if (canvas_) DrawGridLinesTo(*canvas_);
  }
  void DrawFocusLine(bool active);
  void DrawFocusFrame(CLineCanvas& canvas);
  void SetFocusLineStyle(int use, int style, int width, uint8_t r, uint8_t g, uint8_t b);
  void SetDrawFocusLine(int on) { drawFocusLine_ = on; }
  // The host's shift key (ReceiveShiftKeyDown/Up): 1 while held.
  void SetShiftState(int state) { shiftState_ = state; }
  int ShiftState() const { return shiftState_; }
  // get_DrawFocusLineFlag, with the automation surface, will read it.
  int GetDrawFocusLine() const { return drawFocusLine_; }
  // WM_PAINT, WM_ERASEBKGND and WM_SIZE: the client area black, then the
  // grid lines and the focus frame. Nothing without a canvas.
  void PaintBackground();

  // The shared panel bitmaps and the logo (243, or 278 for icon style 1),
  // lent to every panel through CreatePanels. A resource the module lacks
  // leaves its handle null. LoadBitmaps releases the handles it replaces.
  static constexpr int kBitmapCount = 28;
  void LoadBitmaps();
  void FreeBitmaps();
  HBITMAP Bitmap(int i) const { return i >= 0 && i < kBitmapCount ? bitmaps_[size_t(i)] : nullptr; }
  const CDIBitmap& Logo() const { return logo_; }
  // The control's creation handler calls it after CreatePanels; nothing to do.
  void OnPanelsCreated() {}
  // Posts `command` (SW_SHOW, SW_HIDE) to the first `division` panels.
  // The control's show and hide of its window will call it.
  void ShowPanels(int command);
  // Runs this thread's window messages until more than `ms` have passed on
  // the tick counter (across a wrap), polling every millisecond. User-
  // interface thread. The PTZ control host will wait with it.
  void WaitWithMessages(uint32_t ms);
  // The rectangle of the gap line under `row` (manager client coordinates);
  // the line overlay windows will place themselves by it.
  RECT GetGapLineRect(int row) const;
  // Every panel below the panel count takes its client rectangle again and
  // refits its drawing surface. The display-change handler will call it.
  void RefreshPanelGeometry();

  // Window messages from panels and the window layer.
  LRESULT ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam);

  // --- Frame path (decode threads). Index outside 0..143 acts as an empty slot.
  int DrawPanelFrame(int index, const decode::Picture& picture, bool throttle);
  // Also the user-interface thread, when a connection's worker stops.
  void SetPanelDecodePath(int index, CConnectionDecoder::DecodePath path) {
    if (CVORNViewerPanel* p = FramePanel(index)) p->SetDecodePath(path);
  }
  void PanelFrameReceived(int index, const FrameHandOff* record, uint8_t ptzBox, size_t receivedBytes);
  void PanelFramesLost(int index, pipeline::FrameLoss why, uint32_t count) {
    if (CVORNViewerPanel* p = FramePanel(index)) p->OnFramesLost(why, count);
  }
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
  void SetPanelAudioEntry(int index, const std::optional<vorn::record::IPanelRecordingHost::AudioEntry>& entry);
  // The panel's result; the index for an empty slot.
  int SetStatusText(int index, const std::string& text, int a = 0, int b = 0);
  void SetErrorShown(int index, int v);
  uint8_t GetSavedResolution(int index) const;
  int GetResolutionChoice(int index) const;
  void SetResolutionChoice(int index, uint8_t v);
  void SetDecodeLock(int index, CRITICAL_SECTION* lock);
  // One panel takes the caption switches; the stored block stays as it was.
  // False without that panel.
  bool SetPanelCaptionFlags(int index, const int32_t (&flags)[12]) override;
  bool GetPanelCaptionFlags(int index, int32_t (&flags)[12]) const override;
  void SetConnectionCaption(int index, const ConnectionCaption& caption);
  void SetPanelOption(int index, int value);
  // The panel resets its state with 0 (-1: all). The connection layer's
  // clearing of a closed connection's panel calls it.
  void ResetPanels(int index);
  // The panel forgets its picture and its renderer drops its own (-1: all).
  // The control's teardown and hardware-decoding switch will call it.
  void StopRenderer(int index);
  // The renderer switch of every panel: the Direct3D path on (where OpenGL
  // works on this machine) or off. User-interface thread.
  void RefreshHardwareState(bool direct3D);
  // Hardware-decode thread: the panel takes pictures as Direct3D surfaces.
  bool PanelWantsSurface(int index) const;
  bool DrawPanelSurface(int index, IDirect3DSurface9* surface, int width, int height);
  // Hardware-decode thread: the panel's fisheye view (1 when drawn). The
  // settings dialog's previews get the picture first when they serve it.
  int DrawPanelFisheye(int index, const decode::PictureRecord& picture);
  // The fisheye settings dialog, made on first use and kept (user-interface
  // thread). Open shows it for the panel with the panel's values.
  void OpenFisheyeDialog(const std::string& title, uint16_t channel, int index, CglConfig_Mng::Callback callback);
  // When the dialog exists: an imported parameter text (six fields) and the
  // device's enable flag.
  void ApplyFisheyeSetting(const std::string& text, int flag) override;
  void HideFisheyeDialog() override;
  CglConfig_Mng* FisheyeDialog() const { return fisheyeDialog_.get(); }
  void RedrawPanelFisheye(int index);
  // Hardware-decode thread, when it stops drawing the panel's view.
  void ReleasePanelFisheyeView(int index);
  // Listen blink (timer 101) and the held mute and volume; the listen
  // switched by the control (put_AudioPlay's effect, with the audio issue).
  void StartPanelTimer(int index, bool on);
  void SetTimerHold(int index, bool muted, uint16_t volume);
  void ApplyPanelOption(int index, int on);
  // put_EventBlink and get_EventBlink(Ex) will reach them; 0 for an empty slot.
  void SetEventBlink(int index, int v);
  int GetEventBlink(int index) const;
  // The dispatcher's user count, the stream chosen by the data objects, the
  // dispatcher's 248-byte settings record and the hand-off's service entries.
  void SetUserCount(int index, int count);
  void SetRequestedResolution(int index, uint8_t v);
  void CopyPanelRecord(int index, const uint8_t (&record)[CVORNViewerPanel::kPanelRecordSize]);
  void AddServiceEntry(int index, const uint8_t (&entry)[CVORNViewerPanel::kServiceEntrySize]);
  // The login's capabilities for the panel of a connection.
  void SetLoginCapabilities(int index, const PanelLoginCapabilities& caps);
  // put_EventHighlight will call it: every panel takes v in slot `type`.
  void SetEventHighlight(int type, int v);

  // --- Settings kept here and pushed to every panel.
  bool SetViewMode(uint16_t mode) override;
  uint16_t ViewMode() const override { return viewMode_; }
  // Always true.
  bool SetCaptionFlags(const int32_t (&flags)[12]) override;
  // The stored block, as SetCaptionFlags left it; always true.
  bool CopyCaptionFlags(int32_t (&flags)[12]) const override;
  void SetMenuButtons(const int32_t (&flags)[5]);
  // The menu-button block as panel 0 holds it; false without panel 0.
  bool GetMenuButtons(int32_t (&flags)[5]) const;
  void SetEnableDragDrop(int on);
  void SetRecDuration(double seconds);
  double GetRecDuration() const { return recDuration_; }
  void SetShowMDArea(int v);
  void SetPTZAreaZoomInMode(int16_t v) override;
  void SetShowPopupMenu(int v) override;
  void SetShowPTZUI(int v) override;
  void SetShowMenuAutoResolution(int v) override;
  // Each panel takes it and builds its menu again.
  void SetShowMenuPresetSetup(int v) override;
  void SetIconStyle(uint16_t style) override;
  void SetServiceCaptionShow(int on);
  void SetServiceCaptionDivision(int n);
  void SetColours(COLORREF background, COLORREF grid, COLORREF focus);
  // Panels 0..last (-1: all 144; never beyond slot 143); below -1 nothing.
  void SetColorSpace(int last, int value);
  // Kept for panels made later; every panel takes it.
  void SetUseDirectX(int on);
  // A change of how captions are drawn (mode, font height, colour, date
  // pattern): kept for panels made later and applied to every panel, which
  // redraws.
  void SetCaptionDrawing(const std::function<void(render::ManagerDrawSettings&)>& change);

  CVORNViewerPanel* Panel(int index) const;
  // The snapshot folder and type of every panel, and of panels made later.
  void SetSaveImagePath(const std::string& folder, uint16_t type);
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
  // The focused panel's mark follows focusIndex_.
  void SetFocusIndex(int i);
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
  // The host's caption mode, font height, colour and date format, as the
  // panels' drawing settings hold them; a panel made later takes them.
  render::ManagerDrawSettings captionDrawing_;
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
  int shiftState_ = 0;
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
  // Made and freed on the user-interface thread, read by the drawing threads
  // under the mutex.
  std::mutex fisheyeDialogMutex_;
  std::unique_ptr<CglConfig_Mng> fisheyeDialog_;
  std::array<HBITMAP, kBitmapCount> bitmaps_{};  // owned, lent to the panels
  CDIBitmap logo_;
};

}  // namespace vorn::viewer
