/*
 * Each start, stop or folder call looks its panel number up afresh and passes the work to that
 * panel's recording, or does nothing when there is none.
 */
#include "record/panel_recording_directory.h"

namespace vorn::record {

CPanelRecording* CPanelRecordingDirectory::Find(int monitor) const {
  auto it = m_panels.find(monitor);
  // An added entry wins; the resolver is asked only for numbers 0 to 143.
  if (it != m_panels.end()) return it->second;
  return m_resolver && monitor >= 0 && monitor < kMaxMonitors ? m_resolver(monitor) : nullptr;
}

bool CPanelRecordingDirectory::StartPanelRecording(int monitor, const std::string& folder, const std::string& name,
                                                   int mode) {
  CPanelRecording* r = Find(monitor);
  if (!r || !r->SetRecordingFolderAndName(folder, name)) return false;
  m_lastMode = mode;
  // A recording already running is not restarted and counts as success; the folder and name were
  // stored before this check.
  if (r->IsRecording()) return true;
  return r->StartRecordingFile() == 0;
}

void CPanelRecordingDirectory::StopPanelRecording(int monitor) {
  if (CPanelRecording* r = Find(monitor)) r->StopRecordingFile();
}

void CPanelRecordingDirectory::SetRecordingFolder(const std::string& folder) {
  for (auto& [monitor, r] : m_panels) r->SetRecordingFolder(folder);
  if (!m_resolver) return;
  for (int monitor = 0; monitor < kMaxMonitors; ++monitor)
    if (!m_panels.count(monitor))
      if (CPanelRecording* r = m_resolver(monitor)) r->SetRecordingFolder(folder);
}

}  // namespace vorn::record
