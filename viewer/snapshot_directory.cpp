#include "viewer/snapshot_directory.h"

#include "record/frame_redecode.h"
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

bool CPanelSnapshotDirectory::SaveQueuedFrames(int monitor, const std::string& path, const std::string& memo,
                                               bool withName, bool withDate, bool withEvents, FrameTime* time) {
  CVORNViewerPanel* panel = manager_ ? manager_->Panel(monitor) : nullptr;
  if (!panel) return false;
  const auto frames = panel->CopyQueuedFrames();
  if (frames.empty()) return false;
  if (time) {
    const vornnet::FrameHeader& last = frames.back().header;
    time->seconds = int32_t(last.seconds);
    time->milliseconds = int16_t(last.micros / 1000);
    time->daylight = last.DaylightA() ? 1 : 0;
  }
  vorn::record::RedecodedPicture picture;
  if (!vorn::record::RedecodeQueuedFrames(frames, picture)) return false;
  vorn::record::SnapshotSource source;
  if (!panel->SnapshotHost().CopySource(source, false)) source.hasFrame = true;
  source.header = picture.header;
  source.data = picture.data;
  source.width = picture.width;
  source.height = picture.height;
  source.bits = std::move(picture.bits);
  const bool bmp = path.find(".bmp") != std::string::npos || path.find(".BMP") != std::string::npos;
  return panel->Snapshot().WriteCaptionedImage(source, path, memo, withName, withDate, withEvents, !bmp);
}

}  // namespace vorn::viewer
