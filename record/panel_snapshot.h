#pragma once
// CPanelSnapshot: a viewer panel's stills. It writes the picture the panel
// shows as a 24-bit BMP with texts burnt into it (names, date and time, event
// marks, a memo below the picture), converts that to JPEG, or for a JPEG
// stream keeps the received JPEG frame itself. The panel's snapshot command
// names the file from the snapshot folder (or asks for one) and hands the path
// to the control, which saves the picture there with captions.
//
// Threads: user-interface thread. The panel's picture, last frame and names
// are copied under the panel's drawing lock (IPanelSnapshotHost::CopySource);
// drawing and encoding run on the copy, outside every panel lock.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "control/snapshot_link.h"  // the messages to the control
#include "imports/vornnet/frame_header.h"
#include "platform/gdi/gdi.h"

namespace vorn::record {

constexpr uint32_t kCmdSnapshot = 32780;  // "Save As"
constexpr uint32_t kCmdPrint = 32860;     // "Print"
constexpr int kCaptionedJpegQuality = 100;
constexpr int kJpegFrameQuality = 90;
constexpr uint32_t kFailToSaveImage = 61696;

struct PictureSize {
  int width = 0, height = 0;
  friend bool operator==(const PictureSize&, const PictureSize&) = default;
};
// The size a decoded picture is written at: one field of an interlaced
// picture becomes a whole frame (480 lines with the 525-line flag, else 576),
// halves of 1080- and 2160-line pictures become the whole. `jpegFrameTable`
// is the table without the 1920 x 544 and 960 x 1088 rows.
PictureSize DisplayedSize(int w, int h, bool standard525, bool jpegFrameTable = false);

// Text size and the rows of the date and the event marks for a decoded
// picture of w x h written H rows high.
struct CaptionLayout {
  int textSize = 12, dateY = 0, eventY = 0;
  friend bool operator==(const CaptionLayout&, const CaptionLayout&) = default;
};
CaptionLayout CaptionLayoutFor(int w, int h, int H);

// The part of a bottom-up w x h picture that the zoom rectangle (fractions
// x0, x1, y0, y1 of the picture, y from the top) shows, each product
// truncated; y is counted from the picture's bottom row.
struct CropRect {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const CropRect&, const CropRect&) = default;
};
CropRect ZoomCrop(int w, int h, const double (&zoom)[4]);

// Where the JPEG data of a received JPEG frame lies in its data: from 20, up
// to the trailer. nullopt when the data is too short for its header version
// and trailer.
struct ByteSpan {
  size_t offset = 0, length = 0;
};
std::optional<ByteSpan> JpegFrameSpan(uint8_t version, const uint8_t* data, size_t length);

// The lines of a memo, cut at each "\r\n"; an empty last piece is no line.
std::vector<std::string> MemoLines(const std::string& memo);
// The path holds ".bmp" in any case: a BMP still, else JPEG.
bool NamesBitmap(const std::string& path);
// A camera title without its trailing blanks.
std::string TrimmedTitle(std::string title);
// A language string by id, or `fallback` without a language library.
std::string LanguageText(uint32_t id, const char* fallback);

// What a still is made from, copied from the panel under its drawing lock.
struct SnapshotSource {
  bool hasFrame = false;
  vornnet::FrameHeader header = vornnet::ZeroFrameHeader();
  std::vector<uint8_t> data;  // header.dataLength bytes
  int width = 0, height = 0;  // the decoded picture; 0 without one
  std::vector<uint8_t> bits;  // bottom-up 24-bit rows, padded to four bytes
  bool zoom = false;
  double zoomRect[4] = {};
  std::string siteName, cameraTitle, address;
  int channel = 255;
  int connectionMode = 1;
  std::vector<uint32_t> eventMap;
  int eventSource = 0;
  std::string gpsText;  // the vehicle and position text of the frame
  std::string dateFormat;
};

// What the snapshots need of their panel. User-interface thread.
class IPanelSnapshotHost {
 public:
  virtual ~IPanelSnapshotHost() = default;
  // Copies the last frame, the names and (withPicture) the picture under the
  // panel's drawing lock. False when the panel has no frame.
  virtual bool CopySource(SnapshotSource& out, bool withPicture) = 0;
  // The panel's caption text drawing, `size` pixels high, transparent ground.
  virtual void DrawCaptionText(HDC hdc, int x, int y, const std::string& text, COLORREF colour, int size) = 0;
  // The panel draws through Direct3D 9, whose snapshot takes the picture
  // from its surface.
  virtual bool DrawsThroughDirect3D() const = 0;
  virtual bool Direct3DSnapshot(const std::string& path, bool withName, bool withDate, bool withEvents) = 0;
  virtual std::string SnapshotFolder() const = 0;
  virtual int SnapshotType() const = 0;  // 0 BMP, else JPEG
  // The save dialog; nullopt when cancelled.
  virtual std::optional<std::string> ChooseSnapshotFile() = 0;
  virtual void ShowMessageBox(const std::string& text) = 0;
  // Posts `message` with the panel key and a SavePathBlock to the control.
  virtual void PostSavePath(uint32_t message, const std::string& path) = 0;
};

// The event marks of the source's frame ("MD S1 S3 F T").
std::string EventText(const SnapshotSource& source);
// The source's picture as a DIB description, and the part of it shown: the
// zoom rectangle's when digital zoom is on and it is not empty, else all.
BITMAPINFO SourceDibInfo(const SnapshotSource& source);
CropRect ShownPart(const SnapshotSource& source);

class CPanelSnapshot {
 public:
  explicit CPanelSnapshot(IPanelSnapshotHost& host) : m_host(host) {}

  // The captioned still of `source` at `path`: a BMP, or with toJpeg a JPEG
  // at the bitmap's own size. False on missing input or a failed write (a
  // file that cannot be created also shows "Fail to save image.").
  bool WriteCaptionedImage(const SnapshotSource& source, const std::string& path, const std::string& memo,
                           bool withName, bool withDate, bool withEvents, bool toJpeg);
  // The received JPEG frame itself at `path`, resized to its displayed size.
  // False, with no file left, for anything but a JPEG frame, a frame too
  // short for its trailer, or data the kit cannot read as JPEG.
  bool WriteJpegFrame(const vornnet::FrameHeader& header, const uint8_t* data, size_t length, const std::string& path);
  // A path without ".bmp": the JPEG frame of a JPEG stream, else the plain
  // picture as JPEG.
  bool SaveImageToFile(const std::string& path);
  // A ".bmp" path: the captioned BMP.
  bool SaveImageWithCaptions(const std::string& path, const std::string& memo, bool withName, bool withDate,
                             bool withEvents);
  // The control's save: captions as asked, JPEG unless the path holds ".bmp".
  bool SaveCaptioned(const std::string& path, const std::string& memo, bool withName, bool withDate, bool withEvents);
  // The panel's snapshot command.
  void SaveSnapshot();

  // The snapshot folder's paths for a frame: the BMP or JPEG still and the
  // JPEG frame copy ("<folder>/<site>_<channel>/<time>.<ext>").
  struct SnapshotPaths {
    std::string still, frameCopy;
  };
  static SnapshotPaths PathsFor(const std::string& folder, const SnapshotSource& source, bool jpeg);

 private:
  IPanelSnapshotHost& m_host;
};

}  // namespace vorn::record
