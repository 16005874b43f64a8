/*
 * Makes still pictures of a panel, either by drawing the decoded picture with captions into a
 * bitmap or by cutting the JPEG out of a received frame. The save methods have the host fill a
 * SnapshotSource and work on that from then on, so one call uses one frame throughout.
 * WriteCaptionedImage and WriteJpegFrame do the writing, except where the host draws through
 * Direct3D and SaveCaptioned or SaveSnapshot asks it for the picture instead. SaveSnapshot also
 * picks the file name and ends by posting the path through the host.
 */
#include "record/panel_snapshot.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "control/language/language.h"
#include "imports/image/image.h"
#include "platform/base/file.h"
#include "record/panel_recording.h"
#include "render/captions.h"

namespace vorn::record {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
// Serves both as the height reserved for a memo line and as the step between drawn lines; the two
// must stay equal or the last lines fall outside the bitmap.
constexpr int kMemoRow = 15;
constexpr int kMemoTextSize = 12;

// Only the path is lowered, so `what` must be given in lower case.
bool Contains(const std::string& path, const char* what) {
  std::string lower = path;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(what) != std::string::npos;
}

// The snapshot's name for a time: the recording's file name without its
// extension.
std::string TimeName(uint32_t seconds, int16_t zoneMinutes, bool daylight) {
  std::string name = CPanelRecording::FileNameFromTime(seconds, zoneMinutes, daylight, false);
  // The cut is a fixed four characters, which holds only while the extension is a dot and three
  // letters.
  return name.substr(0, name.size() - 4);
}

std::string DateText(const SnapshotSource& s) {
  render::CaptionTimeInput in;
  in.managerMode = s.connectionMode;
  // The device time of the frame, as the file name has it: the stamp at 72
  // only rises from frame to frame and is no date.
  in.headerTime = s.header.seconds;
  in.displayTime = s.header.seconds;
  // PathsFor names the still from these same zone and daylight fields, so the caption and the file
  // name share one local time.
  in.zoneMinutes = s.header.zoneB;
  in.daylight = uint8_t(s.header.daylightB != 0);
  // An empty format keeps the default of CaptionTimeInput; a longer one is cut to 23 characters.
  if (!s.dateFormat.empty()) in.dateFormat = s.dateFormat.substr(0, 23);
  render::CaptionTexts texts;
  texts.timeError = LanguageText(61624, "Time Error");
  char out[128];
  render::FormatCaptionTime(in, texts, out, sizeof out);
  return out;
}

// Writes the whole file anew; false when it cannot be created or written.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& head, const uint8_t* body, size_t bodySize) {
  std::string all(reinterpret_cast<const char*>(head.data()), head.size());
  all.append(reinterpret_cast<const char*>(body), bodySize);
  return plat::WriteFileAtomic(path, all);
}

}  // namespace

bool NamesBitmap(const std::string& path) { return Contains(path, ".bmp"); }

std::string LanguageText(uint32_t id, const char* fallback) {
  char text[256];
  return LoadResString(UINT(id), text, sizeof text) > 0 ? std::string(text) : std::string(fallback);
}

// A title of nothing but spaces becomes empty, which makes WriteCaptionedImage fall back to "CH"
// and the channel number.
std::string TrimmedTitle(std::string title) {
  while (!title.empty() && title.back() == ' ') title.pop_back();
  return title;
}

// The flame and thermal marks bring their own leading space: motion with flame reads "MD F". With
// no marks the text is empty.
std::string EventText(const SnapshotSource& s) {
  const render::EventMarks m =
      render::BuildEventText(s.eventMap.data(), uint32_t(s.eventMap.size()), s.header.eventMask, s.eventSource);
  std::string text = m.motion ? "MD" : "";
  text += m.sensorText;
  if (m.flame) text += " F";
  if (m.thermal) text += " T";
  return text;
}

// The positive height declares rows stored bottom up, which is why ZoomCrop measures its y from
// the lower edge.
BITMAPINFO SourceDibInfo(const SnapshotSource& s) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = s.width;
  info.bmiHeader.biHeight = s.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  info.bmiHeader.biSizeImage = DWORD(vornimage::BmpRowBytes(s.width) * uint32_t(s.height));
  return info;
}

// A zoom rectangle that rounds down to no width or height gives the whole picture, so the stretch
// never gets an empty source.
CropRect ShownPart(const SnapshotSource& s) {
  if (s.zoom) {
    const CropRect z = ZoomCrop(s.width, s.height, s.zoomRect);
    if (z.width > 0 && z.height > 0) return z;
  }
  return {0, 0, s.width, s.height};
}

// Turns the stored size into the size to show, for pictures that hold only part of the lines or
// columns. The first match wins: 720x240 becomes 720x480 with standard525 and 720x576 without, and
// 960x1080 becomes 1920x1080. With jpegFrameTable set, heights 544 and 1088 are left as they are.
PictureSize DisplayedSize(int w, int h, bool standard525, bool jpegFrameTable) {
  if (w >= 701 && h < 400) return {w, standard525 ? 480 : 576};
  if (w == 1920 && (h == 540 || (h == 544 && !jpegFrameTable))) return {1920, 1080};
  if (w == 960 && (h == 1080 || (h == 1088 && !jpegFrameTable))) return {1920, 1080};
  if (w == 1920 && h == 2160) return {3840, 2160};
  if (w == 1280 && (h == 1440 || h == 1944)) return {2560, h};
  return {w, h};
}

// The decoded size w, h picks the text size, but the rows are measured up from H, the drawn
// height. A 1920x540 picture drawn 1080 high takes the first case through its width: size 27, rows
// at 1035 and 1018.
CaptionLayout CaptionLayoutFor(int w, int h, int H) {
  if (w >= 1901 || h >= 1080) return {27, H - 45, H - 62};
  if (h < 720) return {12, H - 15, H - 32};
  return {18, H - 28, H - 45};
}

// z holds left, right, top and bottom as fractions of the picture, counted from the top. For
// 720x480 and 0.25, 0.75, 0, 0.5 the crop is 360x240 at x 180, y 240: the upper half, counted from
// the bottom.
CropRect ZoomCrop(int w, int h, const double (&z)[4]) {
  const int x0 = int(w * z[0]), x1 = int(w * z[1]);
  const int y0 = int(h * z[2]), y1 = int(h * z[3]);
  const int cropH = y1 - y0;
  return {x0, (h - y0) - cropH, x1 - x0, cropH};
}

std::optional<ByteSpan> JpegFrameSpan(uint8_t version, const uint8_t* data, size_t length) {
  if (!data || length == 0) return std::nullopt;
  size_t tail = 0;
  // From version 5 on, the last byte holds the tail's length less one: a final 31 means 32 bytes
  // to drop, that byte included. Versions 3 and 4 have a fixed tail, older ones none.
  if (version >= 5) tail = size_t(data[length - 1]) + 1;
  else if (version >= 3) tail = 24;
  // Tested before the subtraction below, whose unsigned result would otherwise wrap; a frame with
  // nothing between prefix and tail is refused too.
  if (length <= vornnet::kVideoPrefixSize + tail) return std::nullopt;
  return ByteSpan{vornnet::kVideoPrefixSize, length - vornnet::kVideoPrefixSize - tail};
}

// Only "\r\n" splits. Empty lines in between are kept so later ones hold their row, but a break at
// the very end adds no line.
std::vector<std::string> MemoLines(const std::string& memo) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t end = memo.find("\r\n", start);
    if (end == std::string::npos) break;
    lines.push_back(memo.substr(start, end - start));
    start = end + 2;
  }
  if (start < memo.size()) lines.push_back(memo.substr(start));
  return lines;
}

bool CPanelSnapshot::WriteCaptionedImage(const SnapshotSource& s, const std::string& path, const std::string& memo,
                                         bool withName, bool withDate, bool withEvents, bool toJpeg) {
  if (path.empty() || !s.hasFrame || s.header.dataLength == 0 || s.width <= 0 || s.height <= 0) return false;
  const size_t inRow = vornimage::BmpRowBytes(s.width);
  // Dividing avoids an overflowing product. StretchDIBits trusts the header's height, so a short
  // buffer would be read past its end.
  if (s.bits.size() / inRow < size_t(s.height)) return false;
  size_t breaks = 0;
  for (size_t at = memo.find("\r\n"); at != std::string::npos; at = memo.find("\r\n", at + 2)) ++breaks;
  // One row more than there are breaks: "a\r\nb" reserves 2 rows, 30 pixels.
  const int extra = memo.empty() ? 0 : kMemoRow * int(1 + breaks);
  const PictureSize size = DisplayedSize(s.width, s.height, s.header.standard == 1);
  const int W = size.width, H = size.height, total = H + extra;
  if (W <= 0 || total <= 0 || W > vornimage::kMaxSide || total > vornimage::kMaxSide) return false;

  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen DC, because a new memory DC holds a monochrome bitmap and one compatible
  // with it would lose the colours.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, W, total);
  ReleaseDC(nullptr, screen);
  if (!dc || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
    return false;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  SetStretchBltMode(dc, HALFTONE);
  const BITMAPINFO info = SourceDibInfo(s);
  const CropRect crop = ShownPart(s);
  // The target is the full W by H even for a zoomed part, which is thereby enlarged; the memo rows
  // below H are left out.
  StretchDIBits(dc, 0, 0, W, H, crop.x, crop.y, crop.width, crop.height, s.bits.data(), &info, DIB_RGB_COLORS,
                SRCCOPY);
  SetBkMode(dc, TRANSPARENT);
  const CaptionLayout layout = CaptionLayoutFor(s.width, s.height, H);
  if (withName) {
    const std::string title = TrimmedTitle(s.cameraTitle);
    const std::string name = title.empty() ? s.siteName + " CH" + std::to_string(s.channel) : s.siteName + " " + title;
    m_host.DrawCaptionText(dc, 5, 2, name, kWhite, layout.textSize);
    if (!s.gpsText.empty()) m_host.DrawCaptionText(dc, 5, 20, s.gpsText, kWhite, layout.textSize);
  }
  if (withDate) m_host.DrawCaptionText(dc, 5, layout.dateY, DateText(s), kWhite, layout.textSize);
  if (withEvents) m_host.DrawCaptionText(dc, 5, layout.eventY, EventText(s), kRed, layout.textSize);
  int memoY = H + 3;
  for (const std::string& line : MemoLines(memo)) {
    m_host.DrawCaptionText(dc, 5, memoY, line, kWhite, kMemoTextSize);
    memoY += kMemoRow;
  }

  const uint32_t row = vornimage::BmpRowBytes(W);
  std::vector<uint8_t> pixels(size_t(row) * size_t(total));
  BITMAPINFO out{};
  out.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  out.bmiHeader.biWidth = W;
  out.bmiHeader.biHeight = total;
  out.bmiHeader.biPlanes = 1;
  out.bmiHeader.biBitCount = 24;
  out.bmiHeader.biCompression = BI_RGB;
  const int lines = GetDIBits(dc, bitmap, 0, UINT(total), pixels.data(), &out, DIB_RGB_COLORS);
  // The old bitmap goes back first, since GDI does not delete one that is still selected.
  // Releasing comes before the line count is tested, so the failing return is covered too.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  if (lines != total) return false;

  // The width field is the bitmap's true width: a reader takes the row
  // length from it.
  if (!WriteWhole(path, vornimage::BmpFileHeader(W, total, W), pixels.data(), pixels.size())) {
    m_host.ShowMessageBox(LanguageText(kFailToSaveImage, "Fail to save image."));
    return false;
  }
  if (toJpeg) {
    // At the bitmap's own size: the memo rows stay below the picture.
    vornimage::CImage image;
    // The bitmap just written is the input: it is loaded from the path, and the JPEG is then saved
    // to that same path.
    if (!image.Load(path, vornimage::ImageFormat::Bmp)) return false;
    image.SetJpegQuality(kCaptionedJpegQuality);
    if (!image.Save(path, vornimage::ImageFormat::Jpeg)) return false;
  }
  return true;
}

bool CPanelSnapshot::WriteJpegFrame(const vornnet::FrameHeader& header, const uint8_t* data, size_t length,
                                    const std::string& path) {
  if (path.empty() || !data || length == 0 || header.dataLength == 0) return false;
  // Only a JPEG stream's frame is a JPEG file; any other is left to the
  // captioned writer.
  if (header.encoding != vornnet::kEncJpeg) return false;
  // The smaller length counts, because JpegFrameSpan reads the tail size from the last byte and
  // bytes behind the frame would mislead it.
  const auto span = JpegFrameSpan(header.version, data, std::min<size_t>(length, header.dataLength));
  if (!span) return false;
  vornimage::CImage image;
  if (!image.Decode(data + span->offset, span->length, vornimage::ImageFormat::Jpeg)) return false;
  const PictureSize size = DisplayedSize(image.Width(), image.Height(), header.standard == 1, true);
  // The picture is encoded again at its display size, so the file is not a byte copy of the frame.
  if (!image.Resample(size.width, size.height)) return false;
  image.SetJpegQuality(kJpegFrameQuality);
  return image.Save(path, vornimage::ImageFormat::Jpeg);
}

bool CPanelSnapshot::SaveImageToFile(const std::string& path) {
  SnapshotSource s;
  if (!m_host.CopySource(s, true)) return false;
  // A JPEG frame is written without the zoom crop; other encodings go through the bitmap, cropped
  // if zoomed, and end as JPEG too.
  if (s.header.encoding == vornnet::kEncJpeg) return WriteJpegFrame(s.header, s.data.data(), s.data.size(), path);
  return WriteCaptionedImage(s, path, "", false, false, false, true);
}

bool CPanelSnapshot::SaveImageWithCaptions(const std::string& path, const std::string& memo, bool withName,
                                           bool withDate, bool withEvents) {
  SnapshotSource s;
  if (!m_host.CopySource(s, true)) return false;
  // Writes bitmap data whatever the extension, unlike SaveCaptioned, which goes by the path.
  return WriteCaptionedImage(s, path, memo, withName, withDate, withEvents, false);
}

bool CPanelSnapshot::SaveCaptioned(const std::string& path, const std::string& memo, bool withName, bool withDate,
                                   bool withEvents) {
  if (m_host.DrawsThroughDirect3D()) return m_host.Direct3DSnapshot(path, withName, withDate, withEvents);
  SnapshotSource s;
  if (!m_host.CopySource(s, true)) return false;
  return WriteCaptionedImage(s, path, memo, withName, withDate, withEvents, !NamesBitmap(path));
}

// The two names are equal when both zones and daylight settings agree. For a bitmap frameCopy
// stays empty, so use it only when jpeg is set.
CPanelSnapshot::SnapshotPaths CPanelSnapshot::PathsFor(const std::string& folder, const SnapshotSource& s, bool jpeg) {
  const std::string dir = CPanelRecording::TargetFolder(folder, s.siteName, s.channel, s.cameraTitle);
  SnapshotPaths p;
  p.still = dir + "/" + TimeName(s.header.seconds, s.header.zoneB, s.header.daylightB != 0) + (jpeg ? ".jpg" : ".bmp");
  // The frame copy is named by the device's own zone; its folder is the
  // still's, the site name stripped alike so no name leads out of it.
  if (jpeg) p.frameCopy = dir + "/" + TimeName(s.header.seconds, s.header.ZoneA(), s.header.DaylightA()) + ".jpg";
  return p;
}

void CPanelSnapshot::SaveSnapshot() {
  std::string path;
  const std::string folder = m_host.SnapshotFolder();
  if (!folder.empty()) {
    SnapshotSource s;
    // Copied even when Direct3D will draw the picture, as the names need the frame's time, site
    // and channel.
    if (!m_host.CopySource(s, true)) return;
    const bool jpeg = m_host.SnapshotType() != 0;
    const SnapshotPaths paths = PathsFor(folder, s, jpeg);
    if (!plat::CreateDirectories(plat::DirectoryOf(paths.still))) {
      m_host.ShowMessageBox(LanguageText(kFailToSaveImage, "Fail to save image."));
      return;
    }
    path = paths.still;
    if (!jpeg) {
      if (m_host.DrawsThroughDirect3D()) m_host.Direct3DSnapshot(path, true, true, true);
      else WriteCaptionedImage(s, path, "", true, true, true, false);
    } else if (s.header.encoding == vornnet::kEncJpeg) {
      WriteJpegFrame(s.header, s.data.data(), s.data.size(), paths.frameCopy);
    }
  } else {
    const auto chosen = m_host.ChooseSnapshotFile();
    // A cancelled dialog ends here, before anything is posted.
    if (!chosen || chosen->empty()) return;
    path = *chosen;
  }
  m_host.PostSavePath(NamesBitmap(path) ? kMsgSaveBitmap : kMsgSaveJpeg, path);
}

}  // namespace vorn::record
