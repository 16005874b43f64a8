#include "viewer/snapshot_directory.h"

#include <cstdio>
#include <cstring>

#include "control/language/language.h"
#include "decode/decoder.h"
#include "record/frame_redecode.h"
#include "record/still_image.h"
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

namespace {

// The picture the panel's queued frames decode to, with the panel's names.
bool QueuedFramesSource(CVORNViewerPanel& panel, const std::vector<vorn::record::QueuedRecordFrame>& frames,
                        vorn::record::SnapshotSource& source) {
  vorn::record::RedecodedPicture picture;
  if (!vorn::record::RedecodeQueuedFrames(frames, picture)) return false;
  if (!panel.SnapshotHost().CopySource(source, false)) source.hasFrame = true;
  source.header = picture.header;
  source.data = picture.data;
  source.width = picture.width;
  source.height = picture.height;
  source.bits = std::move(picture.bits);
  return true;
}

}  // namespace

bool CPanelSnapshotDirectory::PrintPanel(int monitor) {
  CVORNViewerPanel* panel = manager_ ? manager_->Panel(monitor) : nullptr;
  if (!panel) return false;
  vorn::record::SnapshotSource source;
  const auto frames = panel->CopyQueuedFrames();
  if (frames.empty() ? !panel->SnapshotHost().CopySource(source, true) : !QueuedFramesSource(*panel, frames, source))
    return false;
  return panel->Printer().PrintWithMemo(source);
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
  vorn::record::SnapshotSource source;
  if (!QueuedFramesSource(*panel, frames, source)) return false;
  return panel->Snapshot().WriteCaptionedImage(source, path, memo, withName, withDate, withEvents,
                                               !vorn::record::NamesBitmap(path));
}

int CPanelSnapshotDirectory::SelectedPanel() const { return manager_ ? manager_->GetFocusIndex() : -1; }

int CPanelSnapshotDirectory::FreePanel() const {
  if (!manager_) return -1;
  for (int i = 0; i < manager_->GetPanelCount(); ++i)
    if (CVORNViewerPanel* p = manager_->Panel(i); p && p->GetState() == 0) return i;
  return -1;
}

CSnapshotLink::StillResult CPanelSnapshotDirectory::ShowStill(int monitor, const uint8_t* file, size_t size,
                                                              const std::string& caption) {
  StillResult result;
  CVORNViewerPanel* panel = manager_ ? manager_->Panel(monitor) : nullptr;
  if (!panel) return result;
  panel->SetSiteName(caption);
  const auto image = vorn::record::ParseStillImage(file, size);
  if (!image) {
    char text[256];
    if (LoadResString(61618, text, sizeof text) <= 0) std::snprintf(text, sizeof text, "Fail to load image.");
    panel->SetStatusText(text);
    return result;
  }
  result.parsed = true;
  result.siteName = image->siteName;
  panel->SetState(6, 0, 0, true);
  panel->SetStatusText("");
  decode::CDecoder decoder;
  const auto decodeOne = [&](const vorn::record::StillFrame& f) {
    std::vector<uint8_t> data(f.data.size() + 1024, 0);
    std::memcpy(data.data(), f.data.data(), f.data.size());
    FrameHandOff record;
    record.header = f.header;
    record.data = data.data();
    return decoder.DecodeVideo(&record, decode::DecodeOptions{.outputFormat = 0,
                                                             .resolutionOverride = decode::kOwnResolution});
  };
  if (!image->standsAlone)
    for (const auto& extra : image->extras) decodeOne(extra);
  // The main frame becomes the panel's last frame, so its stills and prints
  // are made from the loaded picture as from a live one.
  {
    FrameHandOff main;
    main.header = image->main.header;
    main.data = const_cast<uint8_t*>(image->main.data.data());
    panel->OnFrameReceived(&main, 0, image->main.data.size());
  }
  if (decodeOne(image->main) == decode::kNewPicture) {
    const decode::Picture picture = decoder.PanelPicture();
    result.shown = panel->DrawFrame(picture, false) == 0;
  }
  return result;
}

}  // namespace vorn::viewer
