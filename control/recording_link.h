#pragma once
// What the control's recording methods need of the panels' recordings, which
// live in a later layer: calls go down through CRecordingLink, and a panel
// reports a finished file back up with the 0x4EA message below. The recording
// layer implements the link; the control holds one and handles the message.
#include <cstdint>
#include <string>

// User-interface thread. Installed by the code that builds the viewer.
class CRecordingLink {
 public:
  virtual ~CRecordingLink() = default;
  // Gives the panel its folder and plain file name (empty: named from the
  // first frame) and starts its recording in `mode` (2 with motion areas,
  // else 4). False when the panel refused.
  virtual bool StartPanelRecording(int monitor, const std::string& folder, const std::string& name, int mode) = 0;
  virtual void StopPanelRecording(int monitor) = 0;
  // The viewer manager's recording folder.
  virtual void SetRecordingFolder(const std::string& folder) = 0;
};

namespace vorn::record {

// Posted by a panel to the control: wParam the panel's number, lParam a
// RecordingFileMadeBlock.
constexpr uint32_t kMsgRecordingFileMade = 0x4EA;

// RecordingFileMade's status.
enum RecordingFileStatus : int32_t {
  kFileFailed = 0,
  kFileMade = 1,
  // A recording cut off by the end of an earlier process, found beside a new
  // one and moved to its name.
  kFileRecovered = 2,
};
// The error the host hears (ErrorReceived2) when a recording ended because a
// write failed: the file it is told of holds only what was written before.
constexpr uint32_t kErrRecordWriteFailed = 0xFFFF0001;

// Allocated with new by the panel, deleted by the control after it raised
// RecordingFileMade.
struct RecordingFileMadeBlock {
  int32_t status = kFileFailed;
  std::string path;          // empty on failure
  bool writeFailed = false;  // the recording stopped on a failed write
};

}  // namespace vorn::record
