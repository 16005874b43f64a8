#pragma once
// CPanelPrint: a panel's one-page printouts. Layout 1 prints the picture in a
// frame with a table (channel, recording date, events), the memo below it and
// the printing date at the top; layout 2 prints four channels on one page.
// Pages are drawn in tenths of a millimetre (MM_LOMETRIC, y upward) with the
// window origin at (-250, 400): logical (0, 0) lies 25 mm right of and 40 mm
// below the printable area's top-left corner.
//
// Threads: user-interface thread; the memo and print dialogs are modal.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "record/panel_snapshot.h"

namespace vorn::record {

constexpr const char* kPrintDocumentName = "DVR_PlayBack Image Print";

// Where layout 1 puts a decoded w x h picture, in logical units: its
// top-left corner and size.
struct PrintPlacement {
  int x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const PrintPlacement&, const PrintPlacement&) = default;
};
PrintPlacement PlacePrintedPicture(int w, int h, bool standard525);

// time + zone minutes x 60 (+ 3,600 with daylight), in UTC: "%Y/%m/%d";
// "Time Error" (`timeError`) when negative. The date-time form adds " DST "
// with daylight and " %H:%M:%S".
std::string FormatPrintDate(int64_t time, int zoneMinutes, bool daylight, const std::string& timeError);
std::string FormatPrintDateTime(int64_t time, int zoneMinutes, bool daylight, const std::string& timeError);
// Row 1 of the table: "site title", "address title", "site CHn" or
// "address CHn", trailing blanks of the title dropped.
std::string PrintChannelText(const SnapshotSource& source);

// What printing needs of its panel besides the snapshot host.
class IPanelPrintHost {
 public:
  virtual ~IPanelPrintHost() = default;
  // The memo dialog (CDlgSnap); nullopt when cancelled.
  virtual std::optional<std::string> AskMemo() = 0;
  virtual HWND DialogOwner() const = 0;
  // The panel font table's face for the panel's font index.
  virtual std::string PrintFace() const = 0;
  virtual bool DirectPrint() const { return false; }
};

class CPanelPrint {
 public:
  CPanelPrint(IPanelSnapshotHost& snapshots, IPanelPrintHost& host) : m_snapshots(snapshots), m_host(host) {}

  // The memo dialog, then PrintImage; a cancelled dialog prints nothing.
  bool PrintWithMemo(const SnapshotSource& source);
  // Layout 1 on `hdc`, or on the printer the print dialog gives. True when
  // the page was printed (the file written, the printer took the job).
  bool PrintImage(const SnapshotSource& source, const std::string& memo, HDC hdc);
  // The panel's own picture with `memo`.
  bool PrintCopy(const std::string& memo);
  // Layout 2: up to four channels (a source without a frame is left out).
  bool PrintQuad(int count, const SnapshotSource* sources, const std::string& memo, HDC hdc);

 private:
  HDC OpenPrinter(HDC given, bool* owned);
  // One page on `given` or the dialog's printer: the frame down to
  // `frameBottom` and the printing date, then `body`. True when printed.
  bool PrintPage(HDC given, int frameBottom, const std::function<void(HDC)>& body);
  void DrawFrameAndDate(HDC hdc, int bottom);
  void DrawMemo(HDC hdc, const std::string& memo, int labelY);

  IPanelSnapshotHost& m_snapshots;
  IPanelPrintHost& m_host;
};

}  // namespace vorn::record
