#pragma once
// What the control object holds of the viewer manager: the grid of panels in
// the control's window, indexed by monitor number. The viewer library makes
// the real one (MakeViewerManager); the null manager here has no panels.
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/ui/window.h"

class CConnectionCore;
class CVORNMonitorCtrl;
class CHandOffEvents;
struct HandOffSettings;

class CViewerManagerLink {
 public:
  virtual ~CViewerManagerLink() = default;
  // Panels laid out now; the null manager has none.
  virtual int PanelCount() const { return 0; }
  // User-interface thread, from the control window's creation: creates the
  // manager's window filling `client` of the control window, and its panels.
  virtual void CreatePanels(HWND controlWindow, const RECT& client) {
    (void)controlWindow;
    (void)client;
  }
  // User-interface thread, on every size change of the control window.
  virtual void LayOut(int width, int height) {
    (void)width;
    (void)height;
  }
  // User-interface thread: lays out `division` panels (1 to 144).
  virtual bool SetDivision(int division) {
    (void)division;
    return true;
  }
  // User-interface thread: the panels' icon style, whose low 12 bits are the
  // connection mode (3 records AVI).
  virtual void SetIconStyle(uint16_t style) { (void)style; }
  // User-interface thread: the view mode by which every panel, and every
  // panel made later, places its picture (1 full, 2 keep the aspect, 3 keep
  // it below the caption strip). False when there are no panels to keep it.
  virtual bool SetViewMode(uint16_t mode) {
    (void)mode;
    return false;
  }
  // The view mode last set; 1 (full) before any.
  virtual uint16_t ViewMode() const { return 1; }
  // User-interface thread, under the control lock: the grid's twelve caption
  // switches, which every panel takes when they are written, and one panel's
  // own. False (and `flags` untouched) without a viewer or without the panel.
  virtual bool CopyCaptionFlags(int32_t (&flags)[12]) const {
    (void)flags;
    return false;
  }
  virtual bool SetCaptionFlags(const int32_t (&flags)[12]) {
    (void)flags;
    return false;
  }
  virtual bool GetPanelCaptionFlags(int monitor, int32_t (&flags)[12]) const {
    (void)monitor;
    (void)flags;
    return false;
  }
  virtual bool SetPanelCaptionFlags(int monitor, const int32_t (&flags)[12]) {
    (void)monitor;
    (void)flags;
    return false;
  }
  // User-interface thread: the panel's add-preset dialog (0x4F6 from it).
  virtual void ShowAddPresetDialog(int monitor) { (void)monitor; }
  // The connection layer reaches panels and decoding through the manager from
  // here on. Called once, before the first connection.
  virtual void AttachConnections(CConnectionCore& core) { (void)core; }
  // The control's recording methods reach the panels' recordings from here
  // on. Called once, by the control's constructor.
  virtual void AttachControl(CVORNMonitorCtrl& control) { (void)control; }
};

// The viewer of a control: panels in windows, the decode workers' hand-off to
// them, frame events to `events`. Defined by the viewer library.
std::unique_ptr<CViewerManagerLink> MakeViewerManager(CHandOffEvents& events,
                                                      std::function<HandOffSettings()> settings);
