#include "viewer/snapshot_directory.h"

#include "viewer/vorn_viewer_manager.h"
#include "viewer/vorn_viewer_panel.h"

namespace vorn::viewer {

bool CPanelSnapshotDirectory::HasPanel(int monitor) const { return manager_ && manager_->Panel(monitor); }

void CPanelSnapshotDirectory::SetSaveImagePath(const std::string& folder, uint16_t type) {
  if (manager_) manager_->SetSaveImagePath(folder, type);
}

bool CPanelSnapshotDirectory::SaveImage(int monitor, const std::string& path, const std::string& memo, bool withName,
                                        bool withDate, bool withEvents) {
  CVORNViewerPanel* panel = manager_ ? manager_->Panel(monitor) : nullptr;
  return panel && panel->Snapshot().SaveCaptioned(path, memo, withName, withDate, withEvents);
}

}  // namespace vorn::viewer
