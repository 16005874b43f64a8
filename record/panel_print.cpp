/*
 * Draws a one-page printout through GDI: a framed page with the printing date, then a picture or
 * four, a table and the memo. PrintImage and PrintQuad first check that something can be drawn,
 * then pass PrintPage a body to run. PrintPage gets the printer, starts the document, sets the
 * mapping, pen and font, calls the body and undoes it all, so a body has just to draw. Since y
 * grows upward, positions further down the page are more negative.
 */
#include "record/panel_print.h"

#include <cmath>
#include <functional>
#include <ctime>

#include "imports/image/image.h"
#include "platform/gdi/printing.h"
#include "render/captions.h"

namespace vorn::record {
namespace {

// Heights are in tenths of a millimetre, so text is 3.6 mm high. Table and memo rows are 50 apart,
// and a taller font must still fit in that.
constexpr int kFontHeight = 36;
constexpr int kLineWidth = 2;

std::string Text(UINT id, const char* fallback) { return LanguageText(id, fallback); }

// The time a frame was recorded: the device time (the stamp at 72 only rises
// from frame to frame and is no date).
int64_t RecordingTime(const vornnet::FrameHeader& h) { return int64_t(h.seconds); }

std::string EventMarks(const SnapshotSource& s) { return EventText(s); }

void Out(HDC hdc, int x, int y, const std::string& text) { TextOutA(hdc, x, y, text.c_str(), int(text.size())); }

void Line(HDC hdc, int x0, int y0, int x1, int y1) {
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
}

// The picture as the page draws it: top-down over W x H from (x, y), the
// zoomed part when digital zoom is on.
void DrawPicture(HDC hdc, const SnapshotSource& s, int x, int y, int W, int H) {
  const BITMAPINFO info = SourceDibInfo(s);
  const CropRect crop = ShownPart(s);
  // The height is negative because y grows upward on the page: from y = -225 a height of 486
  // reaches down to -711.
  StretchDIBits(hdc, x, y, W, -H, crop.x, crop.y, crop.width, crop.height, s.bits.data(), &info, DIB_RGB_COLORS,
                SRCCOPY);
}

bool Printable(const SnapshotSource& s) {
  // StretchDIBits takes no buffer length, so the whole rows held must cover the height. The width
  // is tested first, which keeps a zero width out of the division.
  return s.hasFrame && s.header.dataLength != 0 && s.width > 0 && s.height > 0 &&
         s.bits.size() / vornimage::BmpRowBytes(s.width) >= size_t(s.height);
}

}  // namespace

PrintPlacement PlacePrintedPicture(int w, int h, bool standard525) {
  // These cases restore the true shape of pictures stored with half their rows or columns: 704 x
  // 240 becomes 704 x 480 with the 525-line standard, and 1280 x 1440 becomes 2560 x 1440.
  if (w >= 701 && h < 400) h = standard525 ? 480 : 576;
  else if ((w == 1920 && h == 2160) || (w == 3840 && h == 1080)) w = 3840, h = 2160;
  else if (w == 1280 && (h == 1440 || h == 1944)) w = 2560;
  int W = 2 * w, H = 2 * h;
  // Up to 720 x 480 a picture prints at two units per pixel. Anything larger is fitted into 1440 x
  // 960: 1920 x 1080 gives r = 0.5625 and c = 810, so 1440 x 810; 1280 x 960 gives c = 1080, too
  // tall, so 1280 x 960 units.
  if (w > 720 || h > 480) {
    // The picture's own height over width, also for the 4:3 sizes of a
    // resolution map (there the ratio was once taken the other way up).
    const float r = float(H) / float(W);
    const int c = 2 * int(double(r) * 720.0);
    if (c < 960) {
      W = 1440;
      H = c;
    } else {
      H = 960;
      W = 2 * int(480.0 / double(r));
    }
  }
  // Centres the picture across the 1550-wide frame and in the 1000 units between the frame's top
  // (-100) and the table (-1100). 1440 x 810 lands at x = 55, y = -195.
  return {(1550 - W) / 2, -100 - (1000 - H) / 2, W, H};
}

namespace {
// time + zone (+ an hour with daylight) in UTC by `format`; nullopt when
// negative.
std::optional<std::string> ZonedText(int64_t time, int zoneMinutes, bool daylight, const char* format) {
  // The zone is added before gmtime_r splits the time, so the machine's own zone plays no part.
  // Time 0 with zone -60 gives -3600 and so no text.
  const int64_t t = time + int64_t(zoneMinutes) * 60 + (daylight ? 3600 : 0);
  if (t < 0) return std::nullopt;
  const time_t tt = time_t(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char text[64];
  std::strftime(text, sizeof text, format, &tm);
  return std::string(text);
}
}  // namespace

std::string FormatPrintDate(int64_t time, int zoneMinutes, bool daylight, const std::string& timeError) {
  return ZonedText(time, zoneMinutes, daylight, "%Y/%m/%d").value_or(timeError);
}

std::string FormatPrintDateTime(int64_t time, int zoneMinutes, bool daylight, const std::string& timeError) {
  const auto date = ZonedText(time, zoneMinutes, daylight, "%Y/%m/%d");
  if (!date) return timeError;
  // The second ZonedText has the same inputs as the first, so it holds a value whenever the date
  // did. Time 0, zone 60 with daylight gives "1970/01/01 DST  02:00:00", with two blanks after
  // DST.
  return *date + (daylight ? " DST " : "") + *ZonedText(time, zoneMinutes, daylight, " %H:%M:%S");
}

std::string PrintChannelText(const SnapshotSource& s) {
  const std::string title = TrimmedTitle(s.cameraTitle);
  const std::string& who = s.siteName.empty() ? s.address : s.siteName;
  if (!title.empty()) return who + " " + title;
  return who + " CH" + std::to_string(s.channel);
}

HDC CPanelPrint::OpenPrinter(HDC given, bool* owned) {
  *owned = false;
  // A device context passed in stays the caller's. One that comes from the dialog is flagged as
  // owned, and PrintPage deletes it.
  if (given) return given;
  HDC hdc = plat::PrintDialog(m_host.DialogOwner());
  *owned = hdc != nullptr;
  return hdc;
}

void CPanelPrint::DrawFrameAndDate(HDC hdc, int bottom) {
  // The printing date is the machine's own local date.
  const time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[32];
  std::strftime(today, sizeof today, "%Y/%m/%d", &local);
  const UINT align = SetTextAlign(hdc, TA_RIGHT | TA_TOP);
  Out(hdc, 1490, 0, Text(103, "Printing Date : ") + today);
  SetTextAlign(hdc, align);
  // Rectangle fills its inside with the current brush; the null brush leaves an outline only.
  HGDIOBJ brush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
  Rectangle(hdc, 0, -100, 1550, bottom);
  SelectObject(hdc, brush);
}

void CPanelPrint::DrawMemo(HDC hdc, const std::string& memo, int labelY) {
  Out(hdc, 10, labelY, Text(107, "Memo"));
  Out(hdc, 10, labelY - 30, "--------");
  int y = labelY - 70;
  for (const std::string& line : MemoLines(memo)) {
    Out(hdc, 20, y, line);
    y -= 50;
  }
}

bool CPanelPrint::PrintWithMemo(const SnapshotSource& source) {
  const auto memo = m_host.AskMemo();
  // An empty memo is still an answer and prints; only a missing value means the dialog was
  // cancelled.
  if (!memo) return false;
  return PrintImage(source, *memo, nullptr);
}

bool CPanelPrint::PrintPage(HDC given, int frameBottom, const std::function<void(HDC)>& body) {
  bool owned = false;
  HDC hdc = OpenPrinter(given, &owned);
  if (!hdc) return false;
  DOCINFOA doc;
  doc.lpszDocName = kPrintDocumentName;
  bool printed = false;
  if (StartDocA(hdc, &doc) > 0 && StartPage(hdc) > 0) {
    SetMapMode(hdc, MM_LOMETRIC);
    SetWindowOrgEx(hdc, -250, 400, nullptr);
    HPEN pen = CreatePen(PS_SOLID, kLineWidth, RGB(0, 0, 0));
    HFONT font = CreateFontA(kFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                             m_host.PrintFace().c_str());
    HGDIOBJ oldPen = SelectObject(hdc, pen), oldFont = SelectObject(hdc, font);
    SetTextColor(hdc, RGB(0, 0, 0));
    SetBkMode(hdc, TRANSPARENT);
    DrawFrameAndDate(hdc, frameBottom);
    // The bodies place text by its top-left corner. DrawFrameAndDate puts back whatever alignment
    // the context had, so it is set here explicitly.
    SetTextAlign(hdc, TA_LEFT | TA_TOP);
    body(hdc);
    // The old pen and font go back in first, because GDI objects must not be deleted while
    // selected into a device context.
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldFont);
    DeleteObject(pen);
    DeleteObject(font);
    // The result is true only if both the page and the document end well; a page that fails to end
    // cancels the job.
    if (EndPage(hdc) > 0) printed = EndDoc(hdc) > 0;
    else AbortDoc(hdc);
  } else {
    AbortDoc(hdc);
  }
  if (owned) DeleteDC(hdc);
  return printed;
}

bool CPanelPrint::PrintImage(const SnapshotSource& s, const std::string& memo, HDC given) {
  if (!Printable(s)) return false;
  // The body captures by reference, which holds because PrintPage runs it before returning.
  return PrintPage(given, -1650, [&](HDC hdc) {
    const PrintPlacement p = PlacePrintedPicture(s.width, s.height, s.header.standard == 1);
    DrawPicture(hdc, s, p.x, p.y, p.width, p.height);
    for (int y : {-1100, -1150, -1200, -1250}) Line(hdc, 0, y, 1550, y);
    Line(hdc, 375, -1100, 375, -1250);
    Out(hdc, 10, -1105, Text(106, "Channel #"));
    Out(hdc, 385, -1105, PrintChannelText(s));
    Out(hdc, 10, -1155, Text(105, "Recording Date"));
    // Uses the same zone and daylight fields as the recorder's generated file names, so a printed
    // time and such a name agree.
    Out(hdc, 385, -1155, FormatPrintDateTime(RecordingTime(s.header), s.header.zoneB, s.header.daylightB != 0,
                                             Text(61624, "Time Error")));
    Out(hdc, 10, -1205, Text(109, "Event"));
    Out(hdc, 385, -1205, EventMarks(s));
    DrawMemo(hdc, memo, -1265);
  });
}

bool CPanelPrint::PrintCopy(const std::string& memo) {
  SnapshotSource s;
  if (!m_snapshots.CopySource(s, true) || s.width <= 0) return false;
  return PrintImage(s, memo, nullptr);
}

bool CPanelPrint::PrintQuad(int count, const SnapshotSource* sources, const std::string& memo, HDC given) {
  if (count <= 0 || !sources) return false;
  count = std::min(count, 4);
  // The first printable source supplies the name, date and events of the one table. With none, the
  // function ends before a print dialog opens.
  const SnapshotSource* first = nullptr;
  for (int i = 0; i < count && !first; ++i)
    if (Printable(sources[i])) first = &sources[i];
  if (!first) return false;
  return PrintPage(given, -1850, [&](HDC hdc) {
    static const POINT kLabels[4] = {{180, -175}, {895, -175}, {180, -741}, {895, -741}};
    static const POINT kPictures[4] = {{30, -225}, {770, -225}, {30, -791}, {770, -791}};
    for (int i = 0; i < count; ++i) {
      // A skipped source leaves its own quarter blank; the others keep their places because the
      // index picks the position.
      if (!Printable(sources[i])) continue;
      Out(hdc, kLabels[i].x, kLabels[i].y, "Channel " + std::to_string(sources[i].header.channel));
      DrawPicture(hdc, sources[i], kPictures[i].x, kPictures[i].y, 720, 486);
    }
    for (int y : {-1300, -1350, -1400, -1450}) Line(hdc, 0, y, 1550, y);
    Line(hdc, 375, -1300, 375, -1450);
    Out(hdc, 10, -1305, Text(104, "DVR Name"));
    Out(hdc, 385, -1305, first->siteName);
    Out(hdc, 10, -1355, Text(105, "Recording Date"));
    Out(hdc, 385, -1355, FormatPrintDateTime(RecordingTime(first->header), first->header.zoneB,
                                             first->header.daylightB != 0, Text(61624, "Time Error")));
    Out(hdc, 10, -1405, Text(109, "Event"));
    Out(hdc, 385, -1405, EventMarks(*first));
    DrawMemo(hdc, memo, -1465);
  });
}

}  // namespace vorn::record
