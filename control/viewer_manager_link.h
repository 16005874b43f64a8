#pragma once
// What the control object holds of the viewer manager before the viewer
// exists: the grid of panels, indexed by monitor number. The viewer work
// replaces the null manager with the real one.
#include "platform/ui/window.h"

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
};
