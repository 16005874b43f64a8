#pragma once
// One tile of the viewer grid: shows one channel of one connection, keeps the
// last received frame and the frames since the last key frame, runs its own
// statistics and stall timers, and reports mouse actions to the manager.
//
// Threads: the panel lives on the user-interface thread. OnFrameReceived and
// DrawFrame run on the connection's decode thread; PopQueuedFrame and
// CopyLastFrame on any thread. Guarded state is marked below.
//
// State machine (SetState):
//   0 no video --(1..9)--> first connection init once
//   any --6--> playing: timer 100 (statistics, stall test) runs
//   any --4--> connecting: timer 104 (watchdog) runs
//   leaving 6: both statistics timers stop, a recording stops
//   0, 8, 9: buttons 0..3 disabled; 0 also resets the panel
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "decode/picture.h"
#include "imports/vornnet/messages.h"
#include "platform/base/sync.h"
#include "record/panel_recording.h"
#include "render/panel_drawing.h"
#include "viewer/viewer_layout.h"
#include "viewer/window_link.h"

namespace vorn::viewer {

class CVORNViewerManager;

// Bounds of the frame queue (frames and bytes). Hitting either empties the
// queue and queues nothing until the next key frame, because a recording
// start needs a whole group from its key frame.
struct FrameQueueLimits {
  size_t maxFrames = 600;
  size_t maxBytes = 64u * 1024u * 1024u;
  static FrameQueueLimits FromSettings();  // VORN_PANEL_QUEUE_FRAMES, VORN_PANEL_QUEUE_BYTES
};

class CVORNViewerPanel final {
 public:
  static constexpr int kButtons = 5;
  enum class ButtonImage { Normal, Disabled, Pressed, Alternative, Muted, Listening, Talking };
  struct Button {
    bool exists = false, visible = false, visibilityWord = true;
    ButtonImage image = ButtonImage::Normal;
    PanelRect rect;
  };
  // Digital zoom steps.
  enum DZoomStep { kDZoomNone = 0, kDZoomZoomed = 1, kDZoomSelecting = 2, kDZoomRecentred = 4 };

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
  int Index() const { return index_; }
  void SetIndex(int index) {  // the manager's slot exchange
    index_ = index;
    panelNumber_.store(index);
  }
  plat::Mutex& PanelMutex() { return panelMutex_; }
  CRITICAL_SECTION* DrawingLock() { return &drawingLock_; }

  // Window messages (user-interface thread). Returns the handler's result.
  LRESULT ProcessWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnTimer(UINT_PTR id);

  // --- Frame intake (decode thread) ---
  void OnFrameReceived(const FrameHandOff* record, uint8_t ptzBox, size_t receivedBytes);
  // Any thread. Copies the oldest queued frame: header into `out`, data into a
  // new VornAlloc block of length + 1,024 bytes that the caller frees. The
  // frame stays queued. Returns 1 when copied, 0 on an empty queue.
  int PopQueuedFrame(FrameHandOff* out);
  void ClearFrameQueue();
  // Copies the last frame (the caller frees out->data with VornFree); leaves
  // `out` untouched when there is no last-frame buffer.
  void CopyLastFrame(FrameHandOff* out);
  void FreeLastFrame();
  size_t QueuedFrames() const;
  void SetFrameQueueLimits(const FrameQueueLimits& limits);
  void SetDecodeLock(CRITICAL_SECTION* lock) { connectionLock_.store(lock); }

  // --- Drawing (decode thread) ---
  // Draws through the panel's renderer (the DirectDraw path, or GDI into the
  // back buffer), with the captions and marks. -1 when the panel has no area
  // or no window, or another thread is drawing it (it returns at once), or
  // the renderer did not draw; 0 otherwise (also when the 30 ms throttle
  // skipped the picture, drawing is suspended, or the picture is not packed
  // rows). The planes are read during the call only.
  int DrawFrame(const decode::Picture& picture, bool throttle);
  bool MayDraw() const { return mayDraw_.load(); }
  // What the panel's window shows (0x00RRGGBB), client size, read back from
  // the window; empty without a window. User-interface thread.
  std::vector<uint32_t> FramebufferCopy() const;
  render::CPanelDrawing& Drawing() { return *renderer_; }
  // The manager's drawing settings (caption font, mode, colour, division).
  void SetManagerDrawSettings(const render::ManagerDrawSettings& settings);
  void SetSiteName(const std::string& name);
  // The grid the panel sits in: its division and whether it is shown alone.
  void SetGridState(int division, bool maximised);

  // --- Recording (the panel's own recording block) ---
  rec::CPanelRecording& Recording() { return *recording_; }
  // Decode or library thread: a frame that reaches the recording outside the
  // intake (audio); video frames reach it through OnFrameReceived.
  void WriteRecordFrame(const FrameHandOff* record);
  // User-interface thread: the connection's audio entry for the panel's
  // channel (nullopt: none); any thread reads it through the recording.
  void SetAudioEntry(const std::optional<rec::IPanelRecordingHost::AudioEntry>& entry);
  std::optional<rec::IPanelRecordingHost::AudioEntry> AudioEntry() const;
  PanelRect Rect() const { return rect_; }
  PanelRect PictureRect() const;

  // --- State, settings and buttons ---
  void SetState(int state, uint8_t playback, uint64_t connectionTime, bool keepNames);
  int GetState() const { return state_; }
  void LayoutButtons();
  // Starts timer 105, which decides the caption-bar buttons' visibility.
  void ShowButtons();
  const Button& GetButton(int i) const { return buttons_[i]; }
  void SetButtonVisible(int i, bool visible) { buttons_[i].visible = visible; }
  void PostMove(int x, int y, int width, int height);
  void PostShow(int command);
  void SetCellSize(int width, int height);
  bool IsShown() const { return shown_; }
  int UpdateSizeClass(int width);
  void SetResolutionMap(const uint8_t* head8, const uint8_t* entries, size_t entryBytes);
  int SizeClass() const { return sizeClass_; }

  void SetChannel(int channel);
  int Channel() const { return channel_; }
  void SetModelClass(int c) { modelClass_ = c; }
  void SetIconStyle(uint16_t style);
  void SetCaptionFlags(const int32_t (&flags)[12]);
  void SetMenuButtons(const int32_t (&flags)[5]);
  void SetEnableDragDrop(int on) { dragDropEnabled_ = on; }
  void SetViewMode(uint16_t mode);
  uint16_t ViewMode() const { return viewMode_; }
  void SetStatusText(const std::string& text);
  const std::string& StatusText() const { return statusText_; }
  void SetErrorShown(int v) { errorShown_ = (v == 1); }
  void SetStallHold(int v) { stallHold_ = v; }
  void SetChannelTableHead(const uint32_t (&words)[4]);
  void SetDZoom(bool on) { dzoomOn_ = on; }
  void SetPtzMode(bool on) { ptzMode_ = on; }
  void SetServiceCaption(bool on) { serviceCaption_ = on; }
  bool ServiceCaption() const { return serviceCaption_; }
  void SetRecordingWord(int v) { recordingWord_ = v; }
  // Any thread: the panel's recording is open.
  int IsPanelRecording() const { return recording_->IsRecording() ? 1 : 0; }
  void SetResolutionChoice(uint8_t v) { resolutionChoice_ = v; }
  uint8_t GetResolutionChoice() const { return resolutionChoice_; }
  uint8_t GetSavedResolution() const { return savedResolution_; }
  void SetRecDuration(double s) { recDuration_ = s; }
  void SetShowMDArea(int v) { showMDArea_ = v; }
  void SetShowPopupMenu(int v) { showPopupMenu_ = v; }
  void SetShowPTZUI(int v) { ptzUiHidden_ = (v != 1); }
  void SetPTZAreaZoomInMode(int16_t v) { ptzAreaZoomInMode_ = v; }
  void SetShowMenuPresetSetup(int v) { showMenuPresetSetup_ = v; }
  void SetShowMenuAutoResolution(int v);
  void SetCaptionFontSize(int v);
  // The DirectDraw renderer, or plain GDI into the back buffer.
  void SetUseDirectX(int v) {
    useDirectX_ = (v == 1);
    renderer_->SetRendererEnabled(useDirectX_);
  }
  // Kept only while DirectX drawing is on and neither a recording nor a
  // running draw blocks a rebuild; otherwise cleared.
  void SetColorSpace(int value);
  int ColorSpace() const { return colorSpace_; }
  bool JapaneseLocale() const { return japaneseLocale_; }
  // Position 0..11 of the resolution-table row holding the size (`pair` 0 or
  // 1: which of its two sizes); 2 when none does.
  static int FindResolutionCode(int width, int height, int* pair);
  void SetRecordingPath(const std::string& p) { recordingPath_ = p; }
  void SetSaveImagePath(const std::string& p, uint16_t type) { saveImagePath_ = p; saveImageType_ = type; }
  void SetBackgroundColour(COLORREF c) { background_ = c; }
  void SetToggleState(bool on) { toggleState_ = on; }
  uint8_t StateFlagByte() const { return stateFlagByte_; }
  void SetStateFlagByte(uint8_t v) { stateFlagByte_ = v; }

  // Read by tests and the manager.
  bool DragMark() const { return dragMark_; }
  void ClearDragMark() { dragMark_ = false; }
  const std::string& CameraTitle() const { return cameraTitle_; }
  const std::string& FpsText() const { return fpsText_; }
  const std::string& KbpsText() const { return kbpsText_; }
  int AspectCode() const { return aspectCode_; }
  float PictureAspectWidth() const { return aspectWidth_; }
  float PictureAspectHeight() const { return aspectHeight_; }
  int DZoomStepValue() const { return dzStep_; }
  void SetDZoomStep(int step) { dzStep_ = step; }
  void DZoomWindow(double (&w)[4]) const { for (int i = 0; i < 4; ++i) w[i] = dzWindow_[i]; }
  void SetDZoomWindow(double x0, double x1, double y0, double y1);
  int FrameCounter() const { return frameCounter_.load(); }
  uint32_t ByteCounter(int i) const { return byteCounters_[i].load(); }
  bool TimerRunning(UINT_PTR id) const;

  // --- PTZ mode (user-interface thread). The control is borrowed.
  void SetPtzControl(CPtzControlLink* control) { ptzControl_ = control; }
  void SetPtzIdleLimit(int seconds) { ptzIdleLimit_ = seconds; }
  bool PtzMode() const { return ptzMode_; }
  void StopPTZ();
  const std::string& BusyText() const { return busyText_; }
  const std::string& PtzModelText() const { return ptzModelText_; }
  const std::string& PtzCameraName() const { return ptzCameraName_; }

  // PTZ drag position 0..127 for a point relative to the picture origin.
  static int DragAxis(int delta, int extent);

 private:
  struct QueuedFrame {
    FrameHandOff record;
    std::unique_ptr<uint8_t[]> data;  // length + 1,024 bytes
    size_t length = 0;
  };
  // What the recording and the drawing ask of the panel, through the
  // adapters below (rec::IPanelRecordingHost, render::PanelDrawHost).
  class RecordingHost;
  class DrawHost;
  friend class RecordingHost;
  friend class DrawHost;
  int32_t PanelKey() const { return panelNumber_.load(); }
  int PanelStatus() const { return stateAtomic_.load(); }
  int ConnectionMode() const { return iconStyleAtomic_.load() & 0xFFF; }
  int RecordingChannel() const { return channelAtomic_.load(); }
  std::string SiteName() const;
  std::string RecordingCameraTitle() const;
  std::vector<uint32_t> EventMap() const { return {}; }
  int FrameRate() const { return frameRateAtomic_.load(); }
  std::vector<rec::QueuedRecordFrame> CopyQueuedFrames() const;
  bool DecodedPictureSize(int32_t& width, int32_t& height) const;
  uint8_t LastVideoEncoding() const { return lastVideoEncoding_.load(); }
  void PostToParent(uint32_t msg, intptr_t wParam, intptr_t lParam);
  // Any thread. lParam owns a payload that `release` gives back if the message
  // is dropped (no window, or the window goes before it is dispatched).
  void PostToParentWithPayload(uint32_t msg, intptr_t wParam, intptr_t lParam, plat::PayloadRelease release);
  void PostToSelf(uint32_t msg, intptr_t wParam, intptr_t lParam);
  void PostMessageBox(const std::string& text);
  void PostSaveRequest();
  std::optional<std::string> ChooseSaveFile(const std::string& initialName, const std::string& defaultExt,
                                            const std::string& filter);
  void ShowMessageBox(const std::string& text, const std::string& caption);
  bool AskYesNo(const std::string& text);
  // render::PanelDrawHost (the drawing thread)
  void PostToPanel(UINT message, WPARAM wParam, LPARAM lParam);
  void StartTimer(UINT id, UINT ms);
  void StopStartupTimer() {}
  void ClearStatusText();
  void CountFrame() { frameCounter_.fetch_add(1); }
  void EndProcess(int code);

  void InitMembers();
  void ResizeDrawing();
  void UpdateFrameFacts(const vornnet::FrameHeader& header);
  void FirstConnectionInit();
  void ResetPanel(bool keepNames);
  void FreeFrameBuffers();
  void StopDrawing();
  void SetTimer(UINT_PTR id, UINT ms);
  void KillTimer(UINT_PTR id);
  void OnStatisticsTimer();
  void OnWatchdogTimer();
  void OnLButtonDown(int x, int y);
  void OnLButtonUp(int x, int y);
  void OnMouseMove(int x, int y);
  void OnMouseWheel(int delta, int x, int y);
  void OnDZoomDown(int x, int y);
  void OnDZoomUp(int x, int y);
  bool ForwardsMouse() const;
  void OnPtzStatus(int code);
  void OnPtzBusy(uint32_t code, LPARAM value);
  void OnStripReport(WPARAM kindAction, LPARAM position);
  void OnWheelTimer();
  void OnButtonVisibilityTimer();
  void OnButtonShowTimer();
  void ResetPtzBlock();
  void SetButtonImage(int i, ButtonImage image) { buttons_[i].image = image; }
  void ApplyMove(uint64_t wParam, uint64_t lParam);
  int HostStyle() const { return iconStyle_ & 0xFFF; }

  int index_;
  CVORNViewerManager* manager_ = nullptr;
  std::unique_ptr<CWindowLink> link_;

  // User-interface thread only.
  PanelRect rect_;
  bool shown_ = false;
  int state_ = 0;
  uint8_t playback_ = 0;
  uint64_t connectionTime_ = 0;
  bool everConnected_ = false;
  bool errorShown_ = false;
  int channel_ = -1;
  int modelClass_ = 1;
  uint16_t iconStyle_ = 0;
  int32_t captionFlags_[12] = {1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
  int32_t menuButtonFlags_[5] = {1, 1, 1, 1, 1};
  uint16_t viewMode_ = 1;
  bool useDirectX_ = true;
  int colorSpace_ = 0;
  bool japaneseLocale_ = false;
  int dragDropEnabled_ = 1;
  int showMDArea_ = 0;
  int showPopupMenu_ = 1;
  double recDuration_ = 600.0;
  int16_t ptzAreaZoomInMode_ = -1;
  int showMenuPresetSetup_ = 1;
  int showMenuAutoResolution_ = 1;
  int captionFontSize_ = 12;
  std::string recordingPath_, saveImagePath_;
  uint16_t saveImageType_ = 0;
  COLORREF background_ = 0;
  bool serviceCaption_ = false;
  bool toggleState_ = false;
  uint8_t stateFlagByte_ = 0;
  uint8_t resolutionChoice_ = 3;
  uint8_t savedResolution_ = 2;
  int recordingWord_ = 0;
  int stallHold_ = 0;
  uint32_t channelTableHead_[4] = {};
  std::string statusText_;
  std::string fpsText_, kbpsText_;
  std::vector<UINT_PTR> runningTimers_;
  uint64_t connectingSinceMs_ = 0;
  Button buttons_[kButtons];
  int sizeClass_ = 0;
  std::vector<uint8_t> resolutionMap_;  // 8-byte head, then count x 24 bytes
  int selectedStream_ = 0;
  int streamCount_ = 0;
  bool redrawNeeded_ = false;
  bool keepButtons_ = false;
  bool dewarp_ = false;
  // Mouse.
  bool dragMark_ = false;
  bool ptzMode_ = false, ptzUiHidden_ = false, ptzDrag_ = false, pendingMove_ = false;
  int dragX_ = 0, dragY_ = 0;
  bool dzoomOn_ = false;
  int dzStep_ = kDZoomNone;
  double dzWindow_[4] = {};  // x0, x1, y0, y1
  double dzStartX_ = 0, dzStartY_ = 0;
  int wheelSpeed_ = 0, wheelNotches_ = 0;
  CPtzControlLink* ptzControl_ = nullptr;
  int ptzIdleLimit_ = 0;
  int ptzMoveIntervalMs_ = 500;
  std::string busyText_, ptzModelText_, ptzCameraName_;

  // Guarded by drawingLock_: the last frame; the busy flag and "may draw"
  // are set under it, so teardown can wait for a running draw.
  CRITICAL_SECTION drawingLock_;
  std::atomic<bool> drawing_{false};
  std::atomic<bool> mayDraw_{true};
  // Guarded by the renderer's lock (renderer_->Lock()): what it reads.
  render::PanelFields fields_;
  render::ManagerDrawSettings drawSettings_;
  std::unique_ptr<render::CPanelDrawing> renderer_;
  std::vector<uint8_t> packed_;  // drawing thread: rows repacked without gaps
  std::atomic<bool> statusShown_{false};
  // Read by the recording on the frame thread.
  std::atomic<int> panelNumber_{0}, stateAtomic_{0}, channelAtomic_{-1}, iconStyleAtomic_{0}, frameRateAtomic_{0};
  std::atomic<uint8_t> lastVideoEncoding_{0}, resolutionCode_{2};
  std::atomic<uint32_t> drawTimersAsked_{0};  // bit per timer id the drawing asked for
  std::mutex boxesLock_;
  std::vector<std::string> pendingBoxes_;  // guarded by boxesLock_
  std::atomic<int32_t> decodedWidth_{0}, decodedHeight_{0};
  mutable std::mutex namesLock_;
  std::string siteName_;  // guarded by namesLock_, with cameraTitle_ for other threads
  std::optional<rec::IPanelRecordingHost::AudioEntry> audioEntry_;  // guarded by namesLock_
  std::unique_ptr<DrawHost> drawHost_;
  std::unique_ptr<RecordingHost> recordingHost_;
  std::unique_ptr<rec::CPanelRecording> recording_;
  FrameHandOff lastFrame_;
  std::unique_ptr<uint8_t[]> lastBuffer_;
  size_t lastCapacity_ = 0;
  int clientWidth_ = 0, clientHeight_ = 0;
  uint64_t lastDrawMs_ = 0;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  std::string cameraTitle_;
  int aspectCode_ = 1;
  float aspectWidth_ = 360.0f, aspectHeight_ = 243.0f;
  uint32_t panelWord104_ = 0;
  uint32_t ptzBox_ = 0;
  std::atomic<uint32_t> ptzAvailable_{0};
  uint32_t lastSeconds_ = 0;
  int64_t lastChangeSeconds_ = 0;
  // Stamped at intake from the active steady clock, which the stall test reads.
  uint64_t lastArrivalMs_ = 0;
  std::atomic<CRITICAL_SECTION*> connectionLock_{nullptr};

  // Guarded by queueLock_.
  mutable std::mutex queueLock_;
  std::deque<QueuedFrame> queue_;
  size_t queuedBytes_ = 0;
  bool waitingForKey_ = false;
  FrameQueueLimits limits_;

  // Written by the decode thread, read by the statistics timer.
  std::atomic<uint32_t> byteCounters_[5] = {};
  std::atomic<int> counterIndex_{0};
  std::atomic<int> frameCounter_{0};

  plat::Mutex panelMutex_;
};

}  // namespace vorn::viewer
