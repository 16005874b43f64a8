#pragma once
// What the control's image methods and its panel-message handlers need of
// the panels' stills, which live in a later layer. The viewer implements the
// link; the control holds one. User-interface thread.
#include <cstdint>
#include <string>

namespace vorn::record {

// Posted by a panel (through the manager) to the control: wParam the panel's
// number, lParam a SavePathBlock that the control's handler deletes.
constexpr uint32_t kMsgSaveBitmap = 0x4D9;  // WM_USER + 217
constexpr uint32_t kMsgSaveJpeg = 0x4DD;    // WM_USER + 221
// Sent by a panel's print command: wParam the panel's number.
constexpr uint32_t kMsgPrintRequest = 0x4E8;  // WM_USER + 232

struct SavePathBlock {
  std::string path;
};

}  // namespace vorn::record

class CSnapshotLink {
 public:
  virtual ~CSnapshotLink() = default;
  virtual bool HasPanel(int monitor) const = 0;
  // The snapshot folder and type (0 BMP, else JPEG) of every panel.
  virtual void SetSaveImagePath(const std::string& folder, uint16_t type) = 0;
  // The panel's picture at `path` with the captions asked for: a captioned
  // BMP for a path holding ".bmp", else JPEG. False when nothing was written.
  virtual bool SaveImage(int monitor, const std::string& path, const std::string& memo, bool withName,
                         bool withDate, bool withEvents) = 0;
  // The same from the panel's queued frames, decoded again: the picture the
  // last one gives, and its time. False when the queue is empty, a frame
  // does not decode or nothing was written.
  struct FrameTime {
    int32_t seconds = 0;
    int16_t milliseconds = 0;
    int32_t daylight = 0;
  };
  virtual bool SaveQueuedFrames(int monitor, const std::string& path, const std::string& memo, bool withName,
                                bool withDate, bool withEvents, FrameTime* time) = 0;
  // The selected panel, and the first laid-out panel that shows nothing
  // (-1 when every one is busy).
  virtual int SelectedPanel() const = 0;
  virtual int FreePanel() const = 0;
  // Shows a still-image file's picture in the panel, captioned `caption`.
  // A file that does not parse leaves the panel showing the load failure
  // text. `siteName` receives the file's site name.
  struct StillResult {
    bool parsed = false;
    bool shown = false;
    std::string siteName;
  };
  virtual StillResult ShowStill(int monitor, const uint8_t* file, size_t size, const std::string& caption) = 0;
  // The print command: the panel's queued frames decoded again (its own
  // picture when none are queued), the memo dialog, the print dialog, one
  // page. False when nothing was printed.
  virtual bool PrintPanel(int monitor) = 0;
};
