#pragma once
// The control's recording link over the panels' recordings: which panel
// number records through which CPanelRecording. User-interface thread.
#include <functional>
#include <map>
#include <string>

#include "control/recording_link.h"
#include "record/panel_recording.h"

namespace vorn::record {

class CPanelRecordingDirectory : public CRecordingLink {
 public:
  // The recording stays the caller's; Remove it before it goes.
  void Add(int monitor, CPanelRecording* recording) { m_panels[monitor] = recording; }
  void Remove(int monitor) { m_panels.erase(monitor); }
  // Or finds each panel's recording when asked, as panels come, go and swap
  // their slots; null clears it (before the panels go).
  using Resolver = std::function<CPanelRecording*(int monitor)>;
  void SetResolver(Resolver resolver) { m_resolver = std::move(resolver); }
  static constexpr int kMaxMonitors = 144;

  bool StartPanelRecording(int monitor, const std::string& folder, const std::string& name, int mode) override;
  void StopPanelRecording(int monitor) override;
  void SetRecordingFolder(const std::string& folder) override;
  int LastStartMode() const { return m_lastMode; }

 private:
  CPanelRecording* Find(int monitor) const;
  std::map<int, CPanelRecording*> m_panels;
  Resolver m_resolver;
  int m_lastMode = 0;
};

}  // namespace vorn::record
