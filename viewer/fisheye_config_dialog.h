#pragma once
// The fisheye settings dialog of a panel: two live previews of the panel's
// picture (the lens circle with its outline, and the dewarped view), five
// edits for the centre, the two radii and the start angle, and buttons to
// apply them, to import them from the camera and to export them to it.
// The viewer manager makes it on first use, keeps it and shows it for any
// panel; it posts its import (0x84C) and export (0x84D) requests to the
// manager window, which hands them on to the control.
//
// Threads: the dialog is the user-interface thread's. Each preview draws on
// a thread of its own with an OpenGL view that only that thread touches; the
// dialog hands it pictures, values and redraw requests through the preview's
// own lock and atomics, and the drawing thread of the panel hands pictures in
// through ForwardPicture.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/viewer_manager_link.h"
#include "decode/picture_queue.h"
#include "platform/ui/dialogs/dialog.h"
#include "render/gl/gl_view.h"

namespace vorn::viewer {

class CPanelFisheyeGlue;

// One preview: an off-screen view drawn on its own thread and copied into
// its window.
class CFisheyePreview {
 public:
  // outlineMode 1 draws the lens outline over the plain picture; viewerType
  // 1 dewarps.
  CFisheyePreview(int outlineMode, int viewerType);
  ~CFisheyePreview();
  CFisheyePreview(const CFisheyePreview&) = delete;
  CFisheyePreview& operator=(const CFisheyePreview&) = delete;

  // Starts the thread for `window` and waits up to `deadlineMs` until it
  // runs. False when it could not start or set up OpenGL: the window stays
  // blank.
  bool Start(HWND window, int pictureWidth, int pictureHeight, int deadlineMs);
  // Stops the thread and waits for it; its view goes with it.
  void Stop();
  bool Running() const { return running_.load(); }

  // Any thread. The picture's planes are copied.
  void SetPictureSize(int width, int height);
  void TakePicture(const decode::PictureRecord& picture);
  // kind 0: the dewarping values; 3: the outline's.
  void SetParams(int kind, const float p[5]);
  void SetScale(float x, float y);
  void MarkRedraw() { redraw_.store(true); }
  uint64_t FramesShown() const { return shown_.load(); }

 private:
  void Run(HWND window, std::atomic<int>* started);

  const int outlineMode_, viewerType_;
  std::thread thread_;
  std::atomic<bool> running_{false}, stop_{false}, redraw_{false};
  std::atomic<uint64_t> counter_{0}, shown_{0};
  std::atomic<float> scaleX_{0}, scaleY_{0};

  std::mutex m_;
  // guarded by m_:
  decode::PictureRecord picture_;
  bool newPicture_ = false;
  int pictureWidth_ = 0, pictureHeight_ = 0;
  float params_[5] = {0.5f, 0.5f, 0.1f, 0.5f, 0.0f};
  int paramsKind_ = 0;
  bool newParams_ = false;
};

// What the dialog's callback gets on OK.
struct FisheyeDialogBlock {
  int32_t loaded = 0;
  int32_t panelIndex = -1;
  uint16_t channel = 0;
  float parameters[5] = {};  // centre x, y (0..1), inner, outer radius (0..0.5), angle
};

class CglConfig_Mng : public plat::CDialog {
 public:
  static constexpr int kTemplate = 321;
  static constexpr int kAngle = 296, kInner = 297, kOuter = 298, kCentreX = 299, kCentreY = 300, kPreviewA = 307,
                       kPreviewB = 308, kTitle = 309, kImport = 310, kExport = 311;
  static constexpr UINT kImportMessage = 0x84C, kExportMessage = 0x84D;
  // How long a preview may take to start drawing.
  static constexpr int kPreviewStartMs = 3000;

  using Callback = std::function<void(int, const FisheyeDialogBlock*)>;
  // The served panel's fisheye view by panel index; null when there is none.
  using SourceLookup = std::function<CPanelFisheyeGlue*(int panelIndex)>;

  CglConfig_Mng(HWND parentWindow, SourceLookup source);
  // Stops both previews before their views go.
  ~CglConfig_Mng() override;

  // The manager's routes.
  void Open(const std::string& title, uint16_t channel, int panelIndex, Callback callback);
  // A list that parses sets the fields, and loaded := flag.
  void ApplySetting(const std::vector<std::string>& list, int flag);
  void Hide();
  void SwapNotify(int a, int b);
  // The panel's drawing thread: a picture of the served panel with its
  // view's two scale values.
  void ForwardPicture(int panelIndex, const decode::PictureRecord& picture, float scaleX, float scaleY);

  int PanelIndex() const { return block_.panelIndex; }
  int Loaded() const { return block_.loaded; }
  const float* Parameters() const { return block_.parameters; }
  bool PreviewsReady() const { return previewsReady_.load(); }
  CFisheyePreview* Preview(int id) const { return id == kPreviewA ? previewA_.get() : previewB_.get(); }

  // The edit's text cleaned and clamped to [minimum, maximum], written back
  // with the caret kept.
  void ValidateField(int edit, double minimum, double maximum);
  void ApplyFields();
  // Elements 1 to 5 of a parameter list (element 0 is the mode's); false,
  // with nothing changed, for fewer than six or one that is not a number.
  bool ParseSetting(const std::vector<std::string>& list);
  static int AngleField(double degrees);
  void SetFromParameters(const float p[5]);
  // The export's 24 bytes: channel, 1, 0, then the five values as shown.
  FisheyeExportRecord ExportRecord() const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  void OnDialogKey(UINT key) override;
  bool OnCommand(int id, WORD code, HWND from) override;
  void OnPaintDialog(HDC hdc, const RECT& client) override;
  std::unique_ptr<plat::Control> CreateControl(const plat::DialogItem& item) override;

 private:
  void LoadFromView();
  void StartPreviews();
  void StopPreviews();
  void Normalise();
  void PushToPreviews();
  void ShowFields();
  void Import();
  void Export();
  double FieldValue(int id) const;

  HWND parentWindow_;
  SourceLookup source_;
  Callback callback_;
  int angle_ = 0;
  float centreX_ = 50, centreY_ = 50, innerRadius_ = 20, outerRadius_ = 100;
  FisheyeDialogBlock block_;
  // The previews are made and freed on the user-interface thread and fed by
  // the panel's drawing thread; forwardMutex_ keeps them alive for a feed.
  std::mutex forwardMutex_;
  std::unique_ptr<CFisheyePreview> previewA_, previewB_;
  std::atomic<bool> previewsReady_{false};
  std::atomic<int> servedIndex_{-1};  // block_.panelIndex for the drawing thread
  std::atomic<bool> shown_{false};
  bool validating_ = false;
};

// The dialog's template: its size and its controls' places in dialog units.
plat::DialogTemplate FisheyeConfigTemplate();

}  // namespace vorn::viewer
