#pragma once
// What the control object holds of the viewer manager before the viewer
// exists: the grid of panels, indexed by monitor number. The viewer work
// replaces the null manager with the real one.
class CViewerManagerLink {
 public:
  virtual ~CViewerManagerLink() = default;
  // Panels laid out now; the null manager has none.
  virtual int PanelCount() const { return 0; }
};
