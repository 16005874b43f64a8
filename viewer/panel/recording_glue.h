#pragma once
// The panel's side of its recording: the recording object and what it asks
// of the panel (names, the group queue, the picture size, posts to the
// control, message boxes and the save target), and the requests it makes from
// the frame thread that run later on the window's thread. Snapshots and
// printing will join it here.
//
// Threads:
//   The recording's questions (RecordingHost): any thread.
//   Site name and audio entry: guarded by namesLock_.
//   Pending message boxes: guarded by boxesLock_.
//   The recording folder and the recording word: user-interface thread only.
#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "record/panel_recording.h"
#include "viewer/panel/panel_context.h"

namespace vorn::viewer {

class CPanelDrawingGlue;
class CPanelFrameIntake;
struct PanelCounters;

class CPanelRecordingGlue {
 public:
  // The recording's requests from the frame thread, run on the window's thread.
  static constexpr UINT kSaveRequest = 0x8003, kMessageBoxRequest = 0x8004;

  // `intake` may still be under construction: it is read only once frames
  // arrive.
  CPanelRecordingGlue(CPanelContext& context, const CPanelDrawingGlue& drawing, const CPanelFrameIntake& intake,
                      const PanelCounters& counters);
  ~CPanelRecordingGlue();
  CPanelRecordingGlue(const CPanelRecordingGlue&) = delete;
  CPanelRecordingGlue& operator=(const CPanelRecordingGlue&) = delete;

  vorn::record::CPanelRecording& Recording() { return *recording_; }
  const vorn::record::CPanelRecording& Recording() const { return *recording_; }
  // Decode or library thread: a frame that reaches the recording outside the
  // intake (audio); nothing once drawing has stopped.
  void WriteRecordFrame(const FrameHandOff* record);
  // Teardown: a recording still open is stored, not lost with the panel.
  void Close();

  void SetSiteName(const std::string& name);
  void SetAudioEntry(const std::optional<vorn::record::IPanelRecordingHost::AudioEntry>& entry);
  std::optional<vorn::record::IPanelRecordingHost::AudioEntry> AudioEntry() const;
  void SetRecordingPath(const std::string& path) { recordingPath_ = path; }
  int RecordingWord() const { return recordingWord_; }
  void SetRecordingWord(int v) { recordingWord_ = v; }

  // The panel's stream menu as the recording's stream command reads and
  // marks it (user-interface thread): a table entry by index, the chosen
  // stream's number, the position to check (0: the automatic choice).
  struct StreamMenu {
    std::function<std::optional<std::array<uint8_t, 20>>(int index)> entry;
    std::function<void(uint8_t number)> select;
    std::function<void(int position)> check;
  };
  void SetStreamMenu(StreamMenu menu) { streamMenu_ = std::move(menu); }

  // Window messages: the recording's stop request and its posted requests.
  void OnStopRecordingRequest() { recording_->OnStopRecordingRequest(); }
  void OnSaveRequest() { recording_->RunPendingSaves(); }
  void OnMessageBoxRequest();

 private:
  class RecordingHost;
  std::string SiteName() const;
  void PostMessageBox(const std::string& text);
  std::optional<std::string> ChooseSaveFile(const std::string& initialName, const std::string& defaultExt);
  void ShowMessageBox(const std::string& text);
  bool AskYesNo(const std::string& text);

  CPanelContext& ctx_;
  const CPanelDrawingGlue& drawing_;
  const CPanelFrameIntake& intake_;
  const PanelCounters& counters_;

  mutable std::mutex namesLock_;
  std::string siteName_;                                             // guarded by namesLock_
  std::optional<vorn::record::IPanelRecordingHost::AudioEntry> audioEntry_;  // guarded by namesLock_
  std::mutex boxesLock_;
  std::vector<std::string> pendingBoxes_;  // guarded by boxesLock_
  std::string recordingPath_;
  int recordingWord_ = 0;
  StreamMenu streamMenu_;
  std::unique_ptr<RecordingHost> host_;
  std::unique_ptr<vorn::record::CPanelRecording> recording_;
};

}  // namespace vorn::viewer
