// Printing: the placement and text tables, and pages checked by poppler's
// readers (pdfinfo, pdftotext, pdftoppm at 254 dpi: one pixel is 0.1 mm).
#include <cstdlib>
#include <unistd.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imports/image/image.h"
#include "platform/base/file.h"
#include "platform/gdi/printing.h"
#include "platform/ui/message_box.h"
#include "record/panel_print.h"
#include "tests/record/support/media_fixtures.h"

namespace {

using namespace vorn::record;

// Units are 0.1 mm with y running downwards as negative numbers. Each picture is fitted into 1,440
// x 960 and centred on (775, -600). For 1920 x 1080 the width decides: 1,440 * 1080 / 1920 is 810
// high, which gives left 775 - 720 = 55 and top -600 + 405 = -195.
TEST(PrintTables, PlacementOfThePicture) {
  struct Case {
    int w, h;
    PrintPlacement p;
  } cases[] = {
      {704, 480, {71, -120, 1408, 960}},  {1920, 1080, {55, -195, 1440, 810}}, {720, 576, {176, -120, 1198, 960}},
      {1280, 720, {55, -195, 1440, 810}}, {1280, 960, {55 + 0, -120, 1440, 1080 - 120}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const PrintPlacement p = PlacePrintedPicture(c.w, c.h, true);
    // The height decides for 4:3: 1,440 units of width would need 1,080 of height, above the 960
    // there are. 960 high makes 1,280 wide, with its left edge at 775 - 640 = 135.
    if (c.w == 1280 && c.h == 960) {
      // 4:3 prints landscape at its own ratio: 1,280 x 960 units.
      EXPECT_EQ(p, (PrintPlacement{135, -120, 1280, 960}));
      continue;
    }
    EXPECT_EQ(p, c.p);
  }
}

TEST(PrintTables, DateTexts) {
  // Keeps the machine's own time zone out of the expected texts; tzset makes the C library take up
  // the change.
  setenv("TZ", "UTC", 1);
  tzset();
  const int64_t t = 1367403630;  // 2013-05-01 10:20:30 UTC
  // 540 minutes and the daylight hour add up to 10 hours: 10:20:30 becomes 20:20:30. The daylight
  // form has two spaces before the time.
  EXPECT_EQ(FormatPrintDateTime(t, 540, true, "Time Error"), "2013/05/01 DST  20:20:30");
  EXPECT_EQ(FormatPrintDateTime(t, 540, false, "Time Error"), "2013/05/01 19:20:30");
  EXPECT_EQ(FormatPrintDate(t, 0, false, "Time Error"), "2013/05/01");
  // 100 s less 60 minutes is -3,500, a time before 1970, so the error text is returned. Zero
  // itself still counts as a date, as the next line shows.
  EXPECT_EQ(FormatPrintDateTime(100, -60, false, "Time Error"), "Time Error");
  EXPECT_EQ(FormatPrintDate(0, 0, false, "Time Error"), "1970/01/01");
}

TEST(PrintTables, ChannelRow) {
  struct Case {
    const char *site, *title, *text;
  } cases[] = {{"S1", "Door  ", "S1 Door"}, {"", "Door", "10.0.0.5 Door"}, {"S1", "", "S1 CH3"}, {"", "", "10.0.0.5 CH3"}};
  // The site name falls back to the address and the camera title to CH with the channel number,
  // each on its own. Spaces at the end of a title are trimmed.
  for (const Case& c : cases) {
    SnapshotSource s;
    s.siteName = c.site;
    s.cameraTitle = c.title;
    s.address = "10.0.0.5";
    s.channel = 3;
    EXPECT_EQ(PrintChannelText(s), c.text);
  }
}

// One object plays both hosts that CPanelPrint needs. The printing side is steered through `memo`;
// the snapshot side answers with fixed refusals or empty values.
class FakeHosts : public IPanelSnapshotHost, public IPanelPrintHost {
 public:
  // No value means the memo dialog was cancelled, while an empty string would be an accepted memo
  // without text.
  std::optional<std::string> memo = std::string("a\r\nb");
  int memoAsked = 0;
  bool CopySource(SnapshotSource&, bool) override { return false; }
  void DrawCaptionText(HDC, int, int, const std::string&, COLORREF, int) override {}
  bool DrawsThroughDirect3D() const override { return false; }
  bool Direct3DSnapshot(const std::string&, bool, bool, bool) override { return false; }
  std::string SnapshotFolder() const override { return ""; }
  int SnapshotType() const override { return 0; }
  std::optional<std::string> ChooseSnapshotFile() override { return std::nullopt; }
  void ShowMessageBox(const std::string&) override {}
  void PostSavePath(uint32_t, const std::string&) override {}
  std::optional<std::string> AskMemo() override {
    ++memoAsked;
    return memo;
  }
  HWND DialogOwner() const override { return nullptr; }
  std::string PrintFace() const override { return "Sans-serif"; }
};

SnapshotSource RedPicture(int w, int h) {
  SnapshotSource s;
  s.hasFrame = true;
  s.header.dataLength = 100;
  s.header.seconds = 1367403630;
  s.header.timestamp = 77;  // a frame counter, not a time
  s.width = w;
  s.height = h;
  // BMP rows are padded to a multiple of four bytes, so the row length is asked for instead of
  // computed as w * 3. In each pixel the bytes run blue, green, red, so offset 2 is red.
  const size_t row = vornimage::BmpRowBytes(w);
  s.bits.assign(row * size_t(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.bits[row * size_t(y) + size_t(x) * 3 + 2] = 220;  // red
  s.siteName = "S1";
  s.channel = 3;
  return s;
}

// The page as pixels at 254 dpi: one pixel per 0.1 mm, RGB rows.
struct Raster {
  // Neither reader checks its coordinates against the size, so callers must stay inside the page.
  // The limits leave room for smoothing by the rasteriser: red is drawn as 220 and accepted above
  // 180.
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  bool Dark(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return p[0] < 100 && p[1] < 100 && p[2] < 100;
  }
  bool Red(int x, int y) const {
    const uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return p[0] > 180 && p[1] < 80 && p[2] < 80;
  }
};

Raster Rasterise(const std::string& pdf, const std::string& prefix) {
  const auto r = rectest::Run("pdftoppm -r 254 -singlefile " + pdf + " " + prefix);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const auto bytes = rectest::ReadFile(prefix + ".ppm");
  Raster out;
  std::string text(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 64));
  std::istringstream head(text);
  std::string magic;
  int maxval = 0;
  head >> magic >> out.width >> out.height >> maxval;
  // The pixels are found from the end of the file, so the length of the text header does not
  // matter. A page of 2,100 x 2,970 takes the last 18,711,000 bytes.
  const size_t start = bytes.size() - size_t(out.width) * size_t(out.height) * 3;
  out.rgb.assign(bytes.begin() + std::ptrdiff_t(start), bytes.end());
  return out;
}

class PrintPageTest : public rectest::ScratchFolderTest {
 protected:
  // Must stay declared before print_, which is constructed with references to it; members are
  // initialised in the order of declaration.
  FakeHosts hosts_;
  CPanelPrint print_{hosts_, hosts_};
};

TEST_F(PrintPageTest, OneA4PageWithTheLayout) {
  const std::string pdf = Path("page.pdf");
  HDC dc = plat::CreatePrinterDC({plat::PrintTarget::Kind::File, pdf});
  ASSERT_NE(dc, nullptr);
  // Fourteen hours east of UTC: the printing date is the local one.
  const char* zone = std::getenv("TZ");
  // Copied because the pointer from getenv may no longer hold after setenv changes the same
  // variable.
  const std::string savedZone = zone ? zone : "";
  // The sign in the Etc zones is reversed: GMT-14 lies 14 hours ahead of UTC. For most of the day
  // its date differs from the UTC one, so a date printed in UTC would usually be noticed.
  setenv("TZ", "Etc/GMT-14", 1);
  tzset();
  const time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[32];
  std::strftime(today, sizeof today, "%Y/%m/%d", &local);
  ASSERT_TRUE(print_.PrintImage(RedPicture(1920, 1080), "first line\r\nsecond line\r\n", dc));
  if (zone) setenv("TZ", savedZone.c_str(), 1);
  else unsetenv("TZ");
  tzset();
  DeleteDC(dc);
  const auto info = rectest::Run("pdfinfo " + pdf);
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Pages: +1\n"))) << info.out;
  EXPECT_TRUE(std::regex_search(info.out, std::regex("Title: +DVR_PlayBack Image Print\n"))) << info.out;
  EXPECT_NE(info.out.find("(A4)"), std::string::npos) << info.out;
  const auto text = rectest::Run("pdftotext -layout " + pdf + " -").out;
  EXPECT_NE(text.find(std::string("Printing Date : ") + today), std::string::npos) << today << "\n" << text;
  for (const char* want : {"Printing Date : ", "Channel #", "Recording Date", "Event", "Memo", "S1 CH3",
                           "2013/05/01 10:20:30", "first line", "second line"})
    EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
  EXPECT_EQ(std::filesystem::directory_iterator(dir_)->path().filename(), "page.pdf");  // no temporary file left

  const Raster page = Rasterise(pdf, Path("page"));
  // A4 is 210 x 297 mm, and 254 dpi makes ten pixels per millimetre. One pixel of rounding is
  // allowed.
  ASSERT_NEAR(page.width, 2100, 1);
  ASSERT_NEAR(page.height, 2970, 1);
  // The frame's left edge 25 mm from the left, its top 40 mm + 10 mm down.
  EXPECT_TRUE(page.Dark(250, 1000) || page.Dark(249, 1000) || page.Dark(251, 1000));
  // A layout point (x, y) lies at pixel (250 + x, 400 - y), so row 500 is y = -100. Lines are
  // looked for one pixel to either side as well, because rasterising may round them either way.
  EXPECT_TRUE(page.Dark(1000, 500) || page.Dark(1000, 499) || page.Dark(1000, 501));
  // The picture: 1,440 x 810 at (55, -195), so pixels 305..1745 by 595..1405.
  EXPECT_TRUE(page.Red(307, 597));
  // The samples sit two pixels inside opposite corners and three or more outside the edges, so a
  // shift or a wrong scale of a few pixels fails.
  EXPECT_TRUE(page.Red(1743, 1403));
  EXPECT_FALSE(page.Red(302, 800));
  EXPECT_FALSE(page.Red(1748, 800));
  EXPECT_FALSE(page.Red(1000, 592));
  EXPECT_FALSE(page.Red(1000, 1408));
  // Table lines at -1,100 .. -1,250: rows 1500, 1550, 1600, 1650.
  for (int y : {1500, 1550, 1600, 1650})
    EXPECT_TRUE(page.Dark(900, y) || page.Dark(900, y - 1) || page.Dark(900, y + 1)) << y;
  // Row 1525 lies midway between two horizontal lines, so a dark pixel here belongs to the upright
  // line at layout x = 375.
  EXPECT_TRUE(page.Dark(625, 1525) || page.Dark(624, 1525) || page.Dark(626, 1525));
}

TEST_F(PrintPageTest, CancelledDialogsAndAMissingPrinterPrintNothing) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scope(&prompter);
  const SnapshotSource s = RedPicture(704, 480);
  // Cancelling the memo ends the job before the printer dialog, which the count of zero requests
  // confirms.
  hosts_.memo = std::nullopt;
  EXPECT_FALSE(print_.PrintWithMemo(s));
  EXPECT_EQ(prompter.PrintRequests(), 0);
  hosts_.memo = "m";
  prompter.PushPrintAnswer(std::nullopt);
  EXPECT_FALSE(print_.PrintWithMemo(s));
  EXPECT_EQ(prompter.PrintRequests(), 1);
  // A printer that no CUPS server knows: the document is aborted and no
  // temporary file stays behind.
  setenv("CUPS_SERVER", "127.0.0.1:1", 1);
  // Counts the temporary files of this process alone, by the process id in their names, so tests
  // running in parallel cannot disturb the result. rfind with position 0 tests for a prefix.
  const auto ours = [] {
    int n = 0;
    const std::string mine = "vorn-print.part-" + std::to_string(getpid()) + "-";
    for (const auto& e : std::filesystem::directory_iterator(plat::TempDirectory()))
      n += e.path().filename().string().rfind(mine, 0) == 0;
    return n;
  };
  prompter.PushPrintAnswer(plat::PrintTarget{plat::PrintTarget::Kind::Printer, "NoSuchPrinter"});
  EXPECT_FALSE(print_.PrintWithMemo(s));
  EXPECT_EQ(ours(), 0);
  unsetenv("CUPS_SERVER");
  // The chosen file gets the page.
  prompter.PushPrintAnswer(plat::PrintTarget{plat::PrintTarget::Kind::File, Path("chosen.pdf")});
  // The same object prints again after the aborted job, so a failure must leave nothing behind
  // that blocks the next page.
  EXPECT_TRUE(print_.PrintWithMemo(s));
  EXPECT_TRUE(std::filesystem::exists(Path("chosen.pdf")));
}

TEST_F(PrintPageTest, FourChannelsOnOnePage) {
  SnapshotSource four[4] = {RedPicture(352, 240), RedPicture(352, 240), RedPicture(352, 240), RedPicture(352, 240)};
  // RedPicture gives all four the same source channel, 3. The labels are expected to differ, so
  // they have to come from the frame header.
  for (int i = 0; i < 4; ++i) four[i].header.channel = uint8_t(i + 1);
  const std::string pdf = Path("quad.pdf");
  HDC dc = plat::CreatePrinterDC({plat::PrintTarget::Kind::File, pdf});
  ASSERT_TRUE(print_.PrintQuad(4, four, "", dc));
  DeleteDC(dc);
  const auto text = rectest::Run("pdftotext -layout " + pdf + " -").out;
  for (const char* want : {"Channel 1", "Channel 2", "Channel 3", "Channel 4", "DVR Name"})
    EXPECT_NE(text.find(want), std::string::npos) << want;
  const Raster page = Rasterise(pdf, Path("quad"));
  // Channel 3's picture at (30, -791): 720 x 486 from pixel (280, 1191).
  EXPECT_TRUE(page.Red(285, 1196));
  // The picture ends at pixel 280 + 720 = 1000 and 1191 + 486 = 1677. This sample is five pixels
  // inside that corner, the next one just outside.
  EXPECT_TRUE(page.Red(995, 1672));
  EXPECT_FALSE(page.Red(1000, 1684));
}

}  // namespace
