#pragma once
// One tile of the viewer grid: shows one channel of one connection, keeps the
// last received frame and the frames since the last key frame, runs its own
// statistics and stall timers, and reports mouse actions to the manager.
//
// The panel is a facade: hosts, the manager and the panel's later commands
// call it by these names, and it hands the work to its parts in
// viewer/panel/ (each header there says which thread may touch what):
//   CPanelFrameIntake     frame intake, last frame and the group queue
//   CPanelStatistics      per-second statistics and the stall watchdog
//   CPanelMouse           mouse, drag-and-drop and digital zoom
//   CPanelCaptionButtons  the caption-bar buttons
//   CPanelPtzMode         PTZ mode
//   CPanelRecordingGlue   the recording and what it asks of the panel
//   CPanelDrawingGlue     the renderer, its fields and the drawing lock
//   CPanelContext         what the parts share: window side, timers, state
//
// Threads: the panel lives on the user-interface thread. OnFrameReceived and
// DrawFrame run on the connection's decode thread; PopQueuedFrame and
// CopyLastFrame on any thread.
//
// State machine (SetState):
//   0 no video --(1..9)--> first connection init once
//   any --6--> playing: timer 100 (statistics, stall test) runs
//   any --4--> connecting: timer 104 (watchdog) runs
//   leaving 6: both statistics timers stop, a recording stops
//   0, 8, 9: buttons 0..3 disabled; 0 also resets the panel
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/connections/connection_links.h"
#include "imports/vornnet/messages.h"
#include "pipeline/panel_end.h"
#include "platform/base/sync.h"
#include "platform/ui/menu.h"
#include "record/panel_recording.h"
#include "render/panel_drawing.h"
#include "viewer/panel/caption_buttons.h"
#include "viewer/panel/drawing_glue.h"
#include "viewer/panel/frame_intake.h"
#include "viewer/panel/mouse.h"
#include "viewer/panel/panel_context.h"
#include "viewer/panel/ptz_host.h"
#include "viewer/panel/ptz_mode.h"
#include "viewer/panel/recording_glue.h"
#include "viewer/panel/snapshot_glue.h"
#include "viewer/panel/statistics.h"
#include "viewer/viewer_layout.h"
#include "viewer/window_link.h"

namespace vorn::viewer {

struct RemoteTarget;

class CVORNViewerManager;

class CVORNViewerPanel final {
 public:
  static constexpr int kButtons = CPanelCaptionButtons::kButtons;
  static constexpr size_t kPanelRecordSize = 248, kServiceEntrySize = 132;
  using ButtonImage = vorn::viewer::ButtonImage;
  using Button = CaptionButton;

  explicit CVORNViewerPanel(int index = 0);
  // Waits for a running draw before the buffers it uses are freed.
  ~CVORNViewerPanel();
  CVORNViewerPanel(const CVORNViewerPanel&) = delete;
  CVORNViewerPanel& operator=(const CVORNViewerPanel&) = delete;

  // Attaches the window side (WM_CREATE): buttons exist from here on.
  void Create(std::unique_ptr<CWindowLink> link);
  // WM_DESTROY: state 0, stops drawing and intake, waits for a running draw.
  void Destroy();

  void SetManager(CVORNViewerManager* manager) { manager_ = manager; }
  int Index() const { return ctx_.index; }
  void SetIndex(int index) {  // the manager's slot exchange
    ctx_.index = index;
    ctx_.panelNumber.store(index);
  }
  plat::Mutex& PanelMutex() { return panelMutex_; }
  CRITICAL_SECTION* DrawingLock() { return drawing_.DrawingLock(); }

  // Window messages (user-interface thread). Returns the handler's result.
  LRESULT ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);

  // --- Frame intake (decode thread) ---
  void OnFrameReceived(const FrameHandOff* record, uint8_t ptzBox, size_t receivedBytes) {
    intake_.OnFrameReceived(record, ptzBox, receivedBytes);
  }
  // Any thread. Copies the oldest queued frame: header into `out`, data into a
  // new VornAlloc block of length + 1,024 bytes that the caller frees. The
  // frame stays queued. Returns 1 when copied, 0 on an empty queue.
  int PopQueuedFrame(FrameHandOff* out) { return intake_.PopQueuedFrame(out); }
  // Frames lost before the intake (the pacer overflowed: they count as
  // received too) or after it (the decoder failed on them).
  void OnFramesLost(pipeline::FrameLoss why, uint32_t count) {
    if (why == pipeline::FrameLoss::QueueFull) {
      counters_.received.fetch_add(count);
      counters_.dropped[size_t(DropReason::QueueFull)].fetch_add(count);
    } else {
      counters_.dropped[size_t(DropReason::DecodeError)].fetch_add(count);
    }
  }
  void ClearFrameQueue() { intake_.ClearFrameQueue(); }
  // Copies the last frame (the caller frees out->data with VornFree); leaves
  // `out` untouched when there is no last-frame buffer.
  void CopyLastFrame(FrameHandOff* out) { intake_.CopyLastFrame(out); }
  void FreeLastFrame() { intake_.FreeLastFrame(); }
  size_t QueuedFrames() const { return intake_.QueuedFrames(); }
  // The PTZ availability the last picture's header gave (0: no PTZ camera).
  uint32_t PtzAvailable() const { return intake_.PtzAvailable(); }
  // Any thread: copies of the queued frames, oldest first.
  std::vector<vorn::record::QueuedRecordFrame> CopyQueuedFrames() const { return intake_.CopyQueuedFrames(); }
  void SetFrameQueueLimits(const FrameQueueLimits& limits) { intake_.SetFrameQueueLimits(limits); }
  void SetDecodeLock(CRITICAL_SECTION* lock) { intake_.SetDecodeLock(lock); }

  // --- Drawing (decode thread) ---
  // Draws through the panel's renderer (the DirectDraw path, or GDI into the
  // back buffer), with the captions and marks. -1 when the panel has no area
  // or no window, or another thread is drawing it (it returns at once), or
  // the renderer did not draw; 0 otherwise (also when the 30 ms throttle
  // skipped the picture, drawing is suspended, or the picture is not packed
  // rows). The planes are read during the call only.
  int DrawFrame(const decode::Picture& picture, bool throttle) {
    return drawing_.DrawFrame(picture, throttle, recording_.Recording());
  }
  bool MayDraw() const { return drawing_.MayDraw(); }
  // Hardware-decode thread: the Direct3D path's pictures. DrawSurface is
  // false when the panel could not take the surface's device.
  bool WantsSurface() { return drawing_.Renderer().Direct3D().Mode() == 1; }
  bool DrawSurface(IDirect3DSurface9* surface, int width, int height) {
    return drawing_.DrawSurface(surface, width, height);
  }
  // --- Fisheye view ---
  CPanelFisheyeGlue& Fisheye() { return drawing_.Fisheye(); }
  int InitFisheyeView(const RECT& rect) { return drawing_.Fisheye().InitFisheyeView(rect); }
  // Hardware-decode thread: resizes the view to the window, then draws.
  int DrawFisheyeFrame(const decode::PictureRecord& picture) {
    drawing_.Fisheye().ResizeFisheyeView();
    return drawing_.Fisheye().DrawFrame(picture);
  }
  // Hardware-decode thread: the last picture again when a paint asked.
  void RedrawFisheyeIfAsked() { drawing_.Fisheye().DrawStoredIfAsked(); }
  int ResizeFisheyeView() { return drawing_.Fisheye().ResizeFisheyeView(); }
  int IsFisheyeActive() const { return drawing_.Fisheye().IsFisheyeActive(); }
  void GetFisheyeParams(float p[5]) const { drawing_.Fisheye().GetFisheyeParams(p); }
  void SetFisheyeParams(int mode, const float p[5]) { drawing_.Fisheye().SetFisheyeParams(mode, p); }
  int GetFisheyeView() const { return drawing_.Fisheye().GetFisheyeView(); }
  int FisheyeMode() const { return drawing_.Fisheye().FisheyeMode(); }
  // Destroys the view between two draws and stores the mode.
  void ResetFisheyeView(int mode) { drawing_.Fisheye().ResetFisheyeView(mode); }

  // User-interface thread: the renderer switch (Direct3D path on or off).
  void SwitchRenderer(bool direct3D) { drawing_.Renderer().SwitchRenderer(direct3D); }
  // Any thread: where the connection's pictures are decoded; the captions
  // mark the hardware path (caption switch 8).
  void SetDecodePath(CConnectionDecoder::DecodePath path) {
    drawing_.Renderer().SetHardwareDecoded(path == CConnectionDecoder::DecodePath::Hardware);
  }
  // What the panel's window shows (0x00RRGGBB), client size, read back from
  // the window; empty without a window. User-interface thread.
  std::vector<uint32_t> FramebufferCopy() const { return drawing_.FramebufferCopy(); }
  render::CPanelDrawing& Drawing() { return drawing_.Renderer(); }
  // The manager's drawing settings (caption font, mode, colour, division).
  void SetManagerDrawSettings(const render::ManagerDrawSettings& settings);
  void SetSiteName(const std::string& name);
  // The grid the panel sits in: its division and whether it is shown alone.
  void SetGridState(int division, bool maximised);

  // User-interface thread. Paints the client area in `colour` at once.
  void RepaintInColour(COLORREF colour) { drawing_.RepaintInColour(colour); }
  // The client area outside the picture rectangle in the background colour,
  // in the back buffer and on the screen.
  void FillMargins() { drawing_.FillMargins(settings_.background); }
  // Takes the client rectangle again and refits the drawing surface.
  void RecomputeGeometry() { drawing_.RecomputeGeometry(); }
  // Forgets the decoded picture; the renderer drops its own. Any thread.
  void StopRenderer() { drawing_.StopRenderer(); }
  // The manager's shared bitmaps and logo, borrowed for the panel's life.
  void SetBitmaps(const HBITMAP* bitmaps, int count, const CDIBitmap* logo);
  HBITMAP Bitmap(int i) const { return i >= 0 && i < int(bitmaps_.size()) ? bitmaps_[size_t(i)] : nullptr; }
  const CDIBitmap* Logo() const { return logo_; }

  // --- Recording (the panel's own recording block) ---
  vorn::record::CPanelRecording& Recording() { return recording_.Recording(); }
  // Decode or library thread: a frame that reaches the recording outside the
  // intake (audio); video frames reach it through OnFrameReceived.
  void WriteRecordFrame(const FrameHandOff* record) { recording_.WriteRecordFrame(record); }
  // User-interface thread: the connection's audio entry for the panel's
  // channel (nullopt: none); any thread reads it through the recording.
  void SetAudioEntry(const std::optional<vorn::record::IPanelRecordingHost::AudioEntry>& entry) {
    recording_.SetAudioEntry(entry);
  }
  std::optional<vorn::record::IPanelRecordingHost::AudioEntry> AudioEntry() const { return recording_.AudioEntry(); }
  PanelRect Rect() const { return ctx_.rect; }
  PanelRect PictureRect() const { return drawing_.PictureRect(); }

  // --- State, settings and buttons ---
  void SetState(int state, uint8_t playback, uint64_t connectionTime, bool keepNames);
  int GetState() const { return ctx_.state; }
  void LayoutButtons() { buttons_.LayoutButtons(); }
  // Starts timer 105, which decides the caption-bar buttons' visibility.
  void ShowButtons() { buttons_.ShowButtons(); }
  const Button& GetButton(int i) const { return buttons_.Get(i); }
  void SetButtonVisible(int i, bool visible) { buttons_.SetVisible(i, visible); }
  void PostMove(int x, int y, int width, int height);
  void PostShow(int command);
  void SetCellSize(int width, int /*height*/) { UpdateSizeClass(width); }
  bool IsShown() const { return settings_.shown; }
  int UpdateSizeClass(int width);
  // The device's resolution map: the size class and the picture's aspect
  // follow it.
  void SetResolutionMap(const uint8_t* head8, const uint8_t* entries, size_t entryBytes);
  // The device's channel titles (count x 64 bytes): the caption's camera
  // title for the panel's channel until the stream names its own.
  static constexpr size_t kChannelTitleSize = 64;
  void SetChannelTitles(const uint8_t* titles, size_t count);
  // The event text of the last frame ("MD", " S1", ...), empty without one.
  std::string GetEventText();
  int SizeClass() const { return settings_.sizeClass; }
  int GetSizeClass() const { return settings_.sizeClass; }
  // The size class of the picture rectangle's width.
  int UpdateSizeClassFromPicture() { return UpdateSizeClass(drawing_.PictureRect().width); }

  // --- Login capabilities (the connection's login end) and plain settings ---
  // Quick recording and audio also set the images of buttons 0 and 2;
  // forbidding audio stops the listen blink.
  void SetQuickRecProhibited(bool on) { buttons_.SetQuickRecProhibited(on); }
  void SetAudioProhibited(bool on) { buttons_.SetAudioProhibited(on); }
  void SetAviBackupProhibited(bool on) { settings_.aviBackupProhibited = on; }
  void SetCameraCapabilities(bool osdCommands, bool ptz);
  void SetBookmarkSupported(bool on) { settings_.bookmarks = on; }
  bool AviBackupProhibited() const { return settings_.aviBackupProhibited; }
  bool OsdCommandsSupported() const { return settings_.osdCommands; }
  bool BookmarkSupported() const { return settings_.bookmarks; }
  // The manager's focus.
  void SetFocused(bool on) { settings_.focused = on; }
  bool Focused() const { return settings_.focused; }
  // The shape the drawing marks on the picture (DrawCustomShape): its type,
  // rectangle and colour (red + green x 256 + blue x 65536).
  void SetCustomShape(int type, int x, int y, int width, int height, uint32_t colour);
  bool HasCustomShape() const { return settings_.customShape.enabled; }
  int CustomShapeType() const { return settings_.customShape.type; }
  RECT CustomShapeRect() const { return settings_.customShape.rect; }
  uint32_t CustomShapeColour() const { return settings_.customShape.colour; }
  // The outline: the red border around the picture, as an event draws it.
  void SetOutline(bool on);
  bool Outline() const { return settings_.outline; }
  // A host's caption: the text goes to the drawing's slot `position` for
  // `duration` seconds (0: until replaced).
  void ShowUserCaption(const std::string& text, int position, int duration);
  const std::string& UserCaption() const { return settings_.userCaption; }
  int UserCaptionPosition() const { return settings_.userCaptionPosition; }
  int UserCaptionDuration() const { return settings_.userCaptionDuration; }
  void SetWindowType(int type) { settings_.windowType = type; }
  int WindowType() const { return settings_.windowType; }
  // The digital zoom a panel starts with.
  void SetDZoomDefault(int flag) {
    settings_.dzoomDefault = flag;
    mouse_.SetDZoom(flag != 0);
  }
  int DZoomDefault() const { return settings_.dzoomDefault; }
  // Draws the panel again (its captions take their texts anew).
  void Redraw() {
    if (ctx_.link) ctx_.link->Invalidate();
  }
  // Posts a message to the panel's own window (nothing without one).
  void PostToWindow(UINT msg, WPARAM wParam, LPARAM lParam) { ctx_.PostToSelf(msg, wParam, lParam); }
  // Slot `index` of the event highlights; slot 1 also reaches the DirectDraw display.
  void SetEventHighlight(int index, int value);
  void SetCaptionPosName(uint8_t v) { settings_.captionPosName = v; }
  uint8_t GetCaptionPosName() const { return settings_.captionPosName; }
  // The panel window's client rectangle (empty without a window).
  RECT GetClientArea() const;
  // The state field alone, without the state change's work.
  void SetStateValue(int state) {
    ctx_.state = state;
    ctx_.stateAtomic.store(state);
  }

  // --- Listen button (the control's audio) ---
  void StartPanelTimer(bool on) { buttons_.StartListenBlink(on); }
  void SetTimerHold(bool muted, uint16_t volume) { buttons_.SetHold(muted, volume); }
  void ApplyPanelOption(int on) { buttons_.ApplyListen(on); }
  // A left button up that came around the message map (a child window's):
  // only the forwarding to the control.
  void ForwardLButtonUp(int x, int y);

  void SetChannel(int channel);
  int Channel() const { return ctx_.channel; }
  void SetModelClass(int c) { ctx_.modelClass = c; }
  void SetIconStyle(uint16_t style);
  // The connection the panel shows, as its captions name it: the site line
  // shows the connection's site title (none clears a previous one).
  struct ShownConnection {
    std::string address, user, siteTitle, channelTitle;
    int port = 0, dvrs = 0, securityType = 0, channel = -1;
  };
  void SetConnectionCaption(const ConnectionCaption& caption);
  const ShownConnection& Connection() const { return settings_.connection; }
  // 1 while the played stream has captions, 0 for a caption-less one.
  void SetPanelOption(int value) { settings_.option = value; }
  int PanelOption() const { return settings_.option; }
  // The 48-byte caption block; the same block again redraws nothing.
  void SetCaptionSwitches(const int32_t (&flags)[12]);
  // get_ShowCaptionMon_HW reads it; the panel's caption items menu will too.
  void GetCaptionSwitches(int32_t (&flags)[12]) const { std::copy(ctx_.captionFlags, ctx_.captionFlags + 12, flags); }
  // The 20-byte menu-button block: the buttons' visibility words, then the
  // buttons are shown again by them.
  void SetMenuButtonSwitches(const int32_t (&flags)[5]);
  void GetMenuButtonSwitches(int32_t (&flags)[5]) const {
    std::copy(settings_.menuButtonFlags, settings_.menuButtonFlags + 5, flags);
  }
  void SetEnableDragDrop(int on) { mouse_.SetEnableDragDrop(on); }
  void SetViewMode(uint16_t mode);
  uint16_t ViewMode() const { return ctx_.viewMode; }
  // The status text drawn in the picture; an empty text after another one
  // clears the panel when it holds no picture. Returns 0.
  int TakeStatusText(const std::string& text, int a, int b);
  void SetStatusText(const std::string& text) { TakeStatusText(text, 0, 0); }
  const std::string& StatusText() const { return ctx_.statusText; }
  void SetErrorShown(int v) { ctx_.errorShown = (v == 1); }
  void SetStallHold(int v) { statistics_.SetStallHold(v); }
  void SetChannelTableHead(const uint32_t (&words)[4]) { statistics_.SetChannelTableHead(words); }
  void SetDZoom(bool on) { mouse_.SetDZoom(on); }
  void SetPtzMode(bool on) { ptz_.SetMode(on); }
  void SetServiceCaption(bool on) { settings_.serviceCaption = on; }
  bool ServiceCaption() const { return settings_.serviceCaption; }
  void SetRecordingWord(int v) { recording_.SetRecordingWord(v); }
  // Any thread: the panel's recording is open.
  int IsPanelRecording() const { return recording_.Recording().IsRecording() ? 1 : 0; }
  void SetResolutionChoice(uint8_t v) { settings_.resolutionChoice = settings_.requestedResolution = v; }
  uint8_t GetResolutionChoice() const { return settings_.resolutionChoice; }
  uint8_t GetSavedResolution() const { return settings_.savedResolution; }
  void SetRecDuration(double s) { ctx_.recDuration = s; }
  double GetRecDuration() const { return ctx_.recDuration; }
  void SetEventBlink(int v) { settings_.eventBlink = v; }
  int GetEventBlink() const { return settings_.eventBlink; }
  // The device's user count, drawn as "%d User" while the count is shown.
  void SetUserCount(int count);
  // The requested-resolution copy alone (a stream chosen by the data objects).
  void SetRequestedResolution(uint8_t v) { settings_.requestedResolution = v; }
  uint8_t RequestedResolution() const { return settings_.requestedResolution; }
  void CopyPanelRecord(const uint8_t (&record)[kPanelRecordSize]);
  const uint8_t* PanelRecord() const { return settings_.panelRecord; }
  // A service entry of the hand-off: an audio entry (type 1) is taken as the
  // first or second, any other only as the first. The camera title is its
  // text ("Remote Channel" on channel 254, flagged).
  void AddServiceEntry(const uint8_t (&entry)[kServiceEntrySize]);
  const std::vector<std::array<uint8_t, kServiceEntrySize>>& ServiceEntries() const { return settings_.serviceEntries; }
  void SetShowMDArea(int v) { settings_.showMDArea = v; }
  int ShowMDArea() const { return settings_.showMDArea; }
  void SetShowPopupMenu(int v) { settings_.showPopupMenu = v; }
  void SetShowPTZUI(int v) { ptz_.SetUiHidden(v != 1); }
  // While PTZ mode is on the zoom-in mode in use follows at once.
  void SetPTZAreaZoomInMode(int16_t v) {
    ptz_.SetAreaZoomInMode(v);
    if (ptz_.Mode()) menu_.zoomInMode = v != 0;
  }
  int16_t PTZAreaZoomInMode() const { return ptz_.AreaZoomInMode(); }
  void SetShowMenuPresetSetup(int v) { settings_.showMenuPresetSetup = v; }
  void SetShowMenuAutoResolution(int v);
  // The manager's caption drawing changed: the caption band is fitted again
  // and the panel redraws.
  void ChangeCaptionDrawing(const std::function<void(render::ManagerDrawSettings&)>& change);
  // The DirectDraw renderer, or plain GDI into the back buffer.
  void SetUseDirectX(int v) {
    settings_.useDirectX = (v == 1);
    drawing_.Renderer().SetRendererEnabled(settings_.useDirectX);
    Redraw();
  }
  // Kept only while DirectX drawing is on and neither a recording nor a
  // running draw blocks a rebuild; otherwise cleared.
  void SetColorSpace(int value);
  int ColorSpace() const { return settings_.colorSpace; }
  bool JapaneseLocale() const { return settings_.japaneseLocale; }
  // Position 0..11 of the resolution-table row holding the size (`pair` 0 or
  // 1: which of its two sizes); 2 when none does.
  // Not called yet: kept for the panel's menus and commands, still to come.
  static int FindResolutionCode(int width, int height, int* pair);
  void SetRecordingPath(const std::string& p) { recording_.SetRecordingPath(p); }
  // The snapshot folder (empty: the snapshot command asks) and type (0 BMP,
  // else JPEG).
  void SetSaveImagePath(const std::string& p, uint16_t type) { snapshot_.SetSaveImagePath(p, type); }
  const std::string& SaveImagePath() const { return snapshot_.SaveImagePath(); }
  uint16_t SaveImageType() const { return snapshot_.SaveImageType(); }
  // --- Stills (user-interface thread) ---
  vorn::record::CPanelSnapshot& Snapshot() { return snapshot_.Snapshot(); }
  vorn::record::IPanelSnapshotHost& SnapshotHost() { return snapshot_.Host(); }
  vorn::record::CPanelPrint& Printer() { return snapshot_.Printer(); }
  // WM_COMMAND "Save As" (32780) and "Print" (32860).
  void OnSnapshotCommand() { snapshot_.OnSnapshotCommand(); }
  void OnPrintCommand() { snapshot_.OnPrintCommand(); }
  void SetBackgroundColour(COLORREF c) { settings_.background = c; }
  void SetToggleState(bool on) { settings_.toggleState = on; }
  // The GPS display flag ("Display GPS Info" flips it): the GPS text of the
  // last frame shows over the picture.
  void SetGpsDisplay(bool on) {
    WithDrawFields([&](render::PanelFields& f, render::ManagerDrawSettings&) { f.gpsSwitch = on; });
  }
  uint8_t StateFlagByte() const { return settings_.stateFlagByte; }
  void SetStateFlagByte(uint8_t v) { settings_.stateFlagByte = v; }

  // Read by tests and the manager.
  bool DragMark() const { return mouse_.DragMark(); }
  void ClearDragMark() { mouse_.ClearDragMark(); }
  std::string CameraTitle() const { return intake_.CameraTitleCopy(); }
  const std::string& FpsText() const { return statistics_.FpsText(); }
  const std::string& KbpsText() const { return statistics_.KbpsText(); }
  int AspectCode() const { return drawing_.Aspect().code; }
  float PictureAspectWidth() const { return drawing_.Aspect().width; }
  float PictureAspectHeight() const { return drawing_.Aspect().height; }
  int DZoomStepValue() const { return mouse_.DZoomStepValue(); }
  void SetDZoomStep(int step) { mouse_.SetDZoomStep(step); }
  void DZoomWindow(double (&w)[4]) const { mouse_.DZoomWindow(w); }
  void SetDZoomWindow(double x0, double x1, double y0, double y1) { mouse_.SetDZoomWindow(x0, x1, y0, y1); }
  int FrameCounter() const { return statistics_.FrameCounter(); }
  uint32_t ByteCounter(int i) const { return statistics_.ByteCounter(i); }
  bool TimerRunning(UINT_PTR id) const { return ctx_.TimerRunning(id); }

  // --- PTZ mode (user-interface thread). The control is borrowed.
  void SetPtzControl(CPtzControlLink* control) { ptz_.SetControl(control); }
  void SetPtzIdleLimit(int seconds) { ptz_.SetIdleLimit(seconds); }
  bool PtzMode() const { return ptz_.Mode(); }
  // Stops PTZ mode; a control the panel created is released.
  void StopPTZ();
  // Playing only: creates the PTZ control (or closes the one there is) and
  // logs it in to the panel's device and channel.
  void StartPTZ();
  // The PTZ control's own IDispatch, null without one (hosts drive it).
  IDispatch* PtzDispatch() const { return ptzHost_.Dispatch(); }
  // The PTZ state is cleared and the control created in process; false when
  // it cannot be, and the panel goes on without PTZ.
  bool CreatePtzObjects();
  const std::string& BusyText() const { return ptz_.BusyText(); }
  const std::string& PtzModelText() const { return ptz_.ModelText(); }
  const std::string& PtzCameraName() const { return ptz_.CameraName(); }

  // --- Context menu and commands (user-interface thread) ---
  // One stream the device offers for the panel's channel.
  struct StreamEntry {
    int number = 0, codec = 0, fps = 0, resolution = 0, quality = 0;
  };
  // What the connection's login told of the device.
  struct DeviceFacts {
    int deviceClass = 0;  // 102: no audio, no buffering
    int deviceKind = 0;   // 3: video-type and OSD commands through the network library
    bool dvrs = false;
    uint32_t modelCode = 0;
    bool userCountReported = false;
    bool audioAvailable = false, microphoneAvailable = false;
    bool ptzBox = false;
  };
  void SetDeviceFacts(const DeviceFacts& facts) { menu_.device = facts; }
  const DeviceFacts& GetDeviceFacts() const { return menu_.device; }
  void SetDeviceLink(std::shared_ptr<CPanelDeviceLink> link) { menu_.net = std::move(link); }
  void SetStreamTable(std::vector<StreamEntry> streams) { menu_.streams = std::move(streams); }
  void SetRequestedStream(int number) { menu_.requestedStream = number; }
  int SelectedStream() const { return settings_.selectedStream; }
  void SetSelectedStream(int position) { settings_.selectedStream = position; }
  void SetServiceChannelCount(int n) { menu_.serviceCount = n; }
  int SelectedServiceGroup() const { return menu_.selectedGroup; }
  void SetRemoteControlActive(bool on) {
    menu_.remoteControl = on;
    mouse_.SetRemoteControl(on);
  }
  bool RemoteControlActive() const { return menu_.remoteControl; }
  void SetFrameRateValue(int fps) { menu_.frameRate = fps; }
  int FrameRateValue() const { return menu_.frameRate; }
  void SetResolutionIndex(int i) { menu_.resolutionIndex = i; }
  int ResolutionIndex() const { return menu_.resolutionIndex; }
  const int (&VideoTypeParams() const)[6] { return menu_.videoType; }
  void SetVideoTypeParams(const int (&p)[6]) { std::copy(p, p + 6, menu_.videoType); }
  bool Buffering() const { return menu_.buffering; }
  bool Muted() const { return buttons_.Muted(); }
  uint16_t Volume() const { return buttons_.Volume(); }
  bool Talking() const { return menu_.talking; }
  // The listen button's volume pop-up; null until the first listen.
  CVolumePopup* VolumePopup() const { return menu_.volume.get(); }

  // WM_RBUTTONDOWN: the checks, the build, the adjustment and the tracked
  // menu; the choice comes back as WM_COMMAND. Returns 0.
  LRESULT OnRButtonDown(UINT flags, int x, int y);
  void BuildPopupMenu();
  void BuildRemoteControlMenu();
  void BuildServiceGroupMenu();
  // Selects the first group whose item text occurs in `text`.
  void SelectServiceGroup(const std::string& text);
  // Whether the Preset Setup sub-menu may be offered; rebuilds the menu.
  void SetPresetSetupAllowed(bool allowed);
  bool PresetSetupAllowed() const { return settings_.showMenuPresetSetup != 0; }
  // Position of a stream in the table (see the stream choice); -1 when absent.
  int FindStreamIndex(int number) const;
  // The panel draws through its fisheye view (its mode is set and OpenGL
  // works): the menu offers Dewarp and Setting.
  bool IsFisheyeAvailable() { return drawing_.Fisheye().IsUsable(); }
  void ReleaseMenus();
  HMENU MainMenu() const { return menu_.main; }
  // The PTZ section of the main menu: presets, outputs, groups, PTZ mode item.
  void BuildPresetMenu();
  // Position of the first main-menu item with exactly this text; -1 when none.
  int FindMenuItemByText(const std::string& text) const;
  // Whether the camera offers area zoom, and whether zoom-in mode is on.
  void SetAreaZoomCapable(bool on) { menu_.areaZoomCapable = on; }
  bool ZoomInMode() const { return menu_.zoomInMode; }
  int CurrentPtzGroup() const { return menu_.currentGroup; }
  void SetDialogFactory(std::shared_ptr<CPanelDialogFactory> factory) { menu_.dialogs = std::move(factory); }
  // Camera setup (32872) and the PTZ keypad (32873); playing only.
  void OpenCameraSetup();
  void OpenCameraSetupPanel();
  void CloseCameraSetupPanel();
  // Status 5: the PTZ control's display flag shows the camera setup dialog.
  void ShowCameraSetupForStatus();
  bool CameraSetupOpen() const { return menu_.cameraSetup != nullptr; }
  bool CameraSetupPanelOpen() const { return menu_.cameraSetupPanel != nullptr; }
  void ShowGotoPresetDialog();
  void ShowAddPresetDialog();
  void SendOsdCommand(int code);
  void SendCameraKey(int key);
  void SendPtzCommand(int command, int a, int b, int c);
  bool IsCameraSetupAvailable();
  // The ORVA-K sensor and output panel.
  void ShowSensorPanel();
  void PlaceSensorPanel();
  bool SensorPanelShown() const { return menu_.sensorPanel != nullptr; }
  // The three focus and zoom strips of PTZ mode (zoom, a further one, focus),
  // made once and hidden; placed beside the picture.
  void CreatePtzStrips();
  void PlacePtzStrips();
  void ShowPtzStrips(bool show);
  bool PtzStripsShown() const;
  // The caption-bar buttons' tips follow the mouse; the tip showing now.
  void RelayButtonTips(int x, int y);
  std::string ShowingTip() const { return menu_.dialogs ? menu_.dialogs->ShowingTip() : std::string(); }
  // Status 8: the PTZ control's readings go to the sensor panel.
  void OnSensorReadings();
  // The connection's login data the remote keys, the web page and the
  // password prompt use (the channel, index and remote flag are the panel's).
  struct LoginFacts {
    std::string deviceAddress;
    int16_t devicePort = 0;
    std::string userId, password;
    std::string webHost;  // the address the host passed to the connect method
  };
  void SetLoginFacts(const LoginFacts& login) { menu_.login = login; }
  RemoteTarget LoginTarget() const;
  // The camera setup login: c = 0 asks the password and logs the PTZ control
  // in for setup; any other c closes the control and leaves PTZ mode.
  void OpenPtzSetup(int closeFlag);
  // The panel's password prompt; 1 with the typed text when confirmed.
  int AskPassword(int32_t kind, std::string& typed);
  void ToggleRemoteControl();
  bool OpenWebPage();
  // WM_COMMAND from the menu, the caption-bar buttons (2000..2004) or the control.
  void OnCommand(UINT id);
  // The six video-type parameters' defaults for the device.
  void LoadVideoTypeDefaults(const std::string& cameraRegistryName);
  // Whether the device takes video-type commands.
  static bool TakesVideoTypeCommands(int deviceKind, bool dvrs, uint32_t modelCode);

  // PTZ drag position 0..127 for a point relative to the picture origin.
  static int DragAxis(int delta, int extent) { return CPanelPtzMode::DragAxis(delta, extent); }

 private:
  // The manager's per-panel settings that no part acts on yet; the menus and
  // commands still to come read them. User-interface thread only.
  struct Settings {
    bool shown = false;
    bool japaneseLocale = false;
    bool useDirectX = true;
    int colorSpace = 0;
    int showMDArea = 0;
    int showPopupMenu = 1;
    int showMenuPresetSetup = 1;
    int showMenuAutoResolution = 1;
    int captionFontSize = 12;
    int eventBlink = 0;
    uint8_t requestedResolution = 3;
    uint8_t panelRecord[kPanelRecordSize] = {};
    std::vector<std::array<uint8_t, kServiceEntrySize>> serviceEntries;
    bool aviBackupProhibited = false, osdCommands = false, bookmarks = false;
    bool focused = false;
    struct {
      bool enabled = false;
      int type = 0;
      RECT rect{};
      uint32_t colour = 0;
    } customShape;
    bool outline = false;
    std::string userCaption;
    int userCaptionPosition = 0, userCaptionDuration = 0;
    int windowType = 0;
    int dzoomDefault = 0;
    int eventHighlights[8] = {};
    uint8_t captionPosName = 0;
    int32_t menuButtonFlags[5] = {1, 1, 1, 1, 1};
    COLORREF background = 0;
    bool serviceCaption = false;
    bool toggleState = false;
    uint8_t stateFlagByte = 0;
    uint8_t resolutionChoice = 3;
    uint8_t savedResolution = 2;
    int sizeClass = 0;
    std::vector<uint8_t> resolutionMap;  // 8-byte head, then count x 24 bytes
    std::vector<std::string> channelTitles;  // by channel, from 1
    int selectedStream = 0;
    int streamCount = 0;
    uint64_t connectionTime = 0;
    bool everConnected = false;
    ShownConnection connection;
    int option = 0;
  };

  struct MenuState {
    HMENU main = nullptr, caption = nullptr, frameRateMenu = nullptr, resolution = nullptr, stream = nullptr,
          serviceGroup = nullptr, fisheye = nullptr;
    HMENU gotoPreset = nullptr, presetSetup = nullptr, setPreset = nullptr, clearPreset = nullptr,
          auxiliary = nullptr, group = nullptr;
    bool areaZoomCapable = false, zoomInMode = false;
    std::shared_ptr<CPanelDialogFactory> dialogs;
    std::unique_ptr<CPanelDialog> cameraSetup, cameraSetupPanel;
    bool keypadMarker = false;
    std::unique_ptr<CSensorPanel> sensorPanel;
    std::unique_ptr<CPanelDialog> strips[3];
    int currentGroup = 0;
    DeviceFacts device;
    std::shared_ptr<CPanelDeviceLink> net;
    std::vector<StreamEntry> streams;
    int requestedStream = 0;
    int serviceCount = 0;
    int selectedGroup = 0;  // the chosen group's command id, 0 for none
    bool remoteControl = false;
    LoginFacts login;
    bool afterLogin = false;
    int frameRate = 0;
    int resolutionIndex = 0;
    int videoType[6] = {};
    bool buffering = false, flip = false, originalSize = false, lowResolution = false, watermark = false,
         talking = false;
    bool switches[2] = {};
    bool listenFromMenu = false;
    std::unique_ptr<CVolumePopup> volume;  // made at the first listen, kept until the panel goes
  };
  void AdjustMenu();
  void AppendLangItem(HMENU menu, UINT id, UINT textId, const char* fallback);
  void AppendLangPopup(HMENU menu, HMENU sub, UINT textId, const char* fallback);
  void InsertLangItem(HMENU menu, UINT position, UINT id, UINT textId);
  void InsertTextItem(HMENU menu, UINT position, UINT id, const char* text);
  HMENU BuildStreamMenu();
  // The stream menu as the recording's stream command sees it.
  std::optional<std::array<uint8_t, 20>> StreamTableEntry(int index) const;
  void CheckStreamItem(int position);
  std::array<uint8_t, vornnet::kFrameHeaderSize> LastHeaderBytes() const;
  bool Playing() const { return ctx_.state >= 6; }
  void OnCaptionCommand(UINT id);
  void OnVideoTypeCommand(UINT id);
  void OnListen(bool fromMenu);
  void OnMicrophone();
  void ShowVolumePopup();
  void OnVolumeReport();
  void OnClose();
  void OnServiceGroupCommand(UINT id);
  void OnSwitchCommand(UINT id);
  void OnDigitalZoom();
  void OnShowOriginalSize();
  void OnDewarp();
  void LeavePtzForPictureTool();
  void OpenFisheyeSetting();
  void OnPtzCommand();
  void OnPresetCommand(UINT id);
  void OnPtzModeItem();
  void RemoveTitledItem(const std::string& title);
  void OnSensorKey(WPARAM key, LPARAM set);
  void OnSensorPosition();
  void CheckInGroup(UINT first, UINT last, UINT chosen);
  bool ShownAlone();

  void FirstConnectionInit();
  void UpdateDeviceTitle();
  bool MayLeaveRecording();
  void ResetPanel(bool keepNames);
  void ApplyMove(uint64_t wParam, uint64_t lParam);
  void OnMiddleButton(bool down, int x, int y);
  template <typename F>
  void WithDrawFields(F f) {
    DrawGuard g(drawing_.RendererLock());
    f(drawing_.Fields(), drawing_.Settings());
  }

  CVORNViewerManager* manager_ = nullptr;
  Settings settings_;
  std::vector<HBITMAP> bitmaps_;     // the manager's
  const CDIBitmap* logo_ = nullptr;  // the manager's
  plat::Mutex panelMutex_;
  // The parts, made in this order: each takes those above it (the recording
  // reads the intake only once frames arrive).
  CPanelContext ctx_;
  PanelCounters counters_;
  CPanelDrawingGlue drawing_;
  CPanelRecordingGlue recording_;
  CPanelFrameIntake intake_;
  CPanelSnapshotGlue snapshot_;
  CPanelStatistics statistics_;
  CPanelCaptionButtons buttons_;
  CPanelPtzMode ptz_;
  CPanelPtzHost ptzHost_;
  CPanelMouse mouse_;
  MenuState menu_;
};

}  // namespace vorn::viewer
