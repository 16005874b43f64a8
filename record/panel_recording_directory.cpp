#include "record/panel_recording_directory.h"

namespace rec {

CPanelRecording* CPanelRecordingDirectory::Find(int monitor) const {
  auto it = m_panels.find(monitor);
  return it == m_panels.end() ? nullptr : it->second;
}

bool CPanelRecordingDirectory::StartPanelRecording(int monitor, const std::string& folder, const std::string& name,
                                                   int mode) {
  CPanelRecording* r = Find(monitor);
  if (!r || !r->SetRecordingFolderAndName(folder, name)) return false;
  m_lastMode = mode;
  if (r->IsRecording()) return true;
  return r->StartRecordingFile() == 0;
}

void CPanelRecordingDirectory::StopPanelRecording(int monitor) {
  if (CPanelRecording* r = Find(monitor)) r->StopRecordingFile();
}

void CPanelRecordingDirectory::SetRecordingFolder(const std::string& folder) {
  for (auto& [monitor, r] : m_panels) r->SetRecordingFolder(folder);
}

}  // namespace rec
