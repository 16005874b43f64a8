#pragma once
// The control's way to the panels' stills: panels by monitor number through
// the manager, while the viewer lives.
#include <functional>

#include "control/snapshot_link.h"

namespace vorn::viewer {

class CVORNViewerManager;

class CPanelSnapshotDirectory final : public CSnapshotLink {
 public:
  // Null: the viewer is gone and every call refuses.
  void SetManager(CVORNViewerManager* manager) { manager_ = manager; }
  bool HasPanel(int monitor) const override;
  void SetSaveImagePath(const std::string& folder, uint16_t type) override;
  bool SaveImage(int monitor, const std::string& path, const std::string& memo, bool withName, bool withDate,
                 bool withEvents) override;
  bool SaveQueuedFrames(int monitor, const std::string& path, const std::string& memo, bool withName, bool withDate,
                        bool withEvents, FrameTime* time) override;
  int SelectedPanel() const override;
  int FreePanel() const override;
  StillResult ShowStill(int monitor, const uint8_t* file, size_t size, const std::string& caption) override;
  bool PrintPanel(int monitor) override;

 private:
  CVORNViewerManager* manager_ = nullptr;
};

}  // namespace vorn::viewer
