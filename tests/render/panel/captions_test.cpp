/*
 * Checks the text that the caption functions write into fixed-size buffers, and then where such
 * text lands when it is drawn. The formatting tests fill an input structure, call one function and
 * compare the whole string, including cuts at the end of the field. The event tests run one map
 * through both BuildEventText and CurrentEventText. The last test draws a caption into a memory
 * bitmap and compares its inked area with one worked out directly with FreeType from the same font
 * file.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/messages.h"
#include "render/captions.h"
#include "render/panel_drawing.h"

namespace vorn::render {
namespace {

// Formats with the default texts into a 50-byte field, the size that the cut at the end of the
// time test also uses.
std::string Time(CaptionTimeInput in) {
  char out[50];
  FormatCaptionTime(in, CaptionTexts{}, out, sizeof out);
  return out;
}

TEST(CaptionTextTest, TimeWithZoneDaylightAndOffset) {
  const int64_t t = 1767139200;  // 2025.12.31 00:00:00 UTC
  // The zone is in minutes: -330 takes 00:00 back to 18:30 of the day before. Daylight adds one
  // hour, giving 19:30, but the printed offset stays -05:30. A zone of 0 prints no offset even
  // with the switch on.
  struct Case {
    int16_t zone;
    uint8_t daylight;
    bool timezone;
    int mode;
    std::string want;
  } cases[] = {
      {0, 0, false, 1, "2025.12.31 00:00:00"},
      {540, 0, true, 1, "2025.12.31 09:00:00 +09:00"},
      {-330, 0, true, 2, "2025.12.30 18:30:00 -05:30"},
      {-330, 1, true, 3, "2025.12.30 19:30:00 DST -05:30"},
      {540, 0, true, 4, "2025.12.31 09:00:00"},  // the offset only in modes 1 to 3
      {0, 0, true, 1, "2025.12.31 00:00:00"},
  };
  for (const Case& c : cases) {
    CaptionTimeInput in;
    in.timezoneSwitch = c.timezone;
    in.managerMode = c.mode;
    // Both times are equal here, so the table does not depend on which of them a mode picks; that
    // choice is tested further down.
    in.headerTime = in.displayTime = t;
    in.zoneMinutes = c.zone;
    in.daylight = c.daylight;
    EXPECT_EQ(Time(in), c.want) << c.zone << " " << c.mode;
  }
  CaptionTimeInput early;
  // 100 is a positive time by itself, so it is the value after the zone shift that is refused.
  early.displayTime = early.headerTime = 100;
  early.zoneMinutes = -2;  // 100 - 120 <= 0
  EXPECT_EQ(Time(early), "Time Error");
  // Mode 3 takes the header's own time; other modes the panel's display time.
  CaptionTimeInput which;
  which.headerTime = t;
  which.displayTime = t + 3600;
  which.managerMode = 3;
  EXPECT_EQ(Time(which), "2025.12.31 00:00:00");
  which.managerMode = 1;
  EXPECT_EQ(Time(which), "2025.12.31 01:00:00");
  // A host format is cut to the field, never past it.
  which.dateFormat = "%A %A %A %A %A %A %A %A %A";
  char out[50];
  // Filled with a visible letter, so that a length of 49 proves that the terminator was written in
  // the last of the 50 bytes.
  std::memset(out, 'x', sizeof out);
  FormatCaptionTime(which, CaptionTexts{}, out, sizeof out);
  EXPECT_EQ(std::strlen(out), 49u);
}

TEST(CaptionTextTest, RecordingMarkPostsTheStopOnce) {
  char out[16];
  // The caller keeps the latch between calls. It is what lets the function report the end of a
  // recording once and stay quiet afterwards.
  bool latch = false;
  RecordingMarkInput in;
  in.recording = true;
  // 3599 seconds is the last value shown without hours; 3600 switches to the longer form.
  in.elapsedSeconds = 59 * 60 + 59;
  EXPECT_FALSE(FormatRecordingMark(in, &latch, out, sizeof out));
  EXPECT_STREQ(out, "REC 59:59");
  in.elapsedSeconds = 3600;
  FormatRecordingMark(in, &latch, out, sizeof out);
  EXPECT_STREQ(out, "REC 01:00:00");
  // The limit equals the elapsed time, so reaching it is enough to end the recording.
  in.durationLimit = 3600;
  int posts = 0;
  // Each true result adds 1, so three calls past the limit must sum to 1.
  for (int i = 0; i < 3; ++i) posts += FormatRecordingMark(in, &latch, out, sizeof out);
  EXPECT_STREQ(out, "REC END");
  EXPECT_EQ(posts, 1);
  in.ptzCapable = true;
  in.presetGroup = 2;
  // Without a recording only the preset group is left, with its leading blank.
  in.recording = false;
  FormatRecordingMark(in, &latch, out, sizeof out);
  EXPECT_STREQ(out, " GM2");
}

TEST(CaptionTextTest, StreamInformationEventsAndGps) {
  char out[80];
  StreamInfoInput si;
  si.frameRateText = "25 fps";
  si.streamInfoSwitch = true;
  si.width = 1920, si.height = 1080;
  si.yv12 = true;
  si.encodingType = 6;
  si.bitRate = 4000000;
  si.keyFrame = true;
  si.suffix = "main";
  FormatStreamInfo(si, out, sizeof out);
  // The bit rate is divided by 1024: 4000000 / 1024 = 3906.25, and printf rounds this exact tie to
  // the even digit, 3906.2.
  EXPECT_STREQ(out, "25 fps 1920x1080, Y, H4, 3906.2 R, main");

  // Entries: motion 0, sensors 1 and 2, sensor 3 in a flame group, thermal type.
  const uint32_t map[] = {0x1200, 0x1001, 0x1002, 0x1003, 0xF0010103u, 0x7605};
  // Bit i of the mask selects entry i of the map. 0b100011 sets bits 0, 1 and 5: motion, sensor 1
  // and the thermal type. Only the sensor gets into sensorText.
  EventMarks m = BuildEventText(map, 6, 0b100011, 0);
  EXPECT_TRUE(m.motion);
  EXPECT_TRUE(m.sensor);
  EXPECT_STREQ(m.sensorText, " S1");
  EXPECT_TRUE(m.thermal);
  EXPECT_FALSE(m.flame);
  // The panel's current event text (CurEvent) is the same walk of its last
  // frame; no frame, no text.
  PanelFields f;
  std::copy(std::begin(map), std::end(map), f.eventMap);
  f.eventMapCount = 6;
  f.frame.eventMask = 0b100011;
  EXPECT_EQ(CurrentEventText(f), "");
  f.frame.present = true;
  EXPECT_EQ(CurrentEventText(f), "MD S1");
  f.frame.eventMask = 0b000110;
  // The blank before each sensor belongs to the sensor's text, so it stays when no MD stands in
  // front.
  EXPECT_EQ(CurrentEventText(f), " S1 S2");
  f.frame.eventMask = 0;
  EXPECT_EQ(CurrentEventText(f), "");
  // Bit 3 selects sensor 3. Its group entry is number 4, whose own bit is clear, yet it turns the
  // event from a sensor into a flame.
  m = BuildEventText(map, 6, 0b001000, 0);
  EXPECT_TRUE(m.flame);
  EXPECT_FALSE(m.sensor);
  // Without a map the mask bits carry the meaning themselves: bits 1 and 3, with 101 as the last
  // argument, give sensor and thermal.
  m = BuildEventText(nullptr, 0, 0b1010, 101);
  EXPECT_TRUE(m.sensor && m.thermal && !m.motion && !m.flame);

  char gps[256];
  FormatGpsText({'A', "7", "D9", "37.5", "127.0", "12.345"}, gps, sizeof gps);
  // The speed arrives as text and is printed rounded to two decimals, 12.345 as 12.35.
  EXPECT_STREQ(gps, "[A] ID: 7\nDriver ID : D9\nLA : 37.5\nLO : 127.0\nSPEED: 12.35");
  FormatGpsText({'V', "7", "D9", "", "", ""}, gps, sizeof gps);
  EXPECT_STREQ(gps, "[V] ID: 7\nDriver ID : D9\nGPS isn't available.");
  // A device title longer than the field is cut, and trailing blanks go.
  char title[8];
  CopyTitle(title, sizeof title, "Cam    ", 7);
  EXPECT_STREQ(title, "Cam");
  CopyTitle(title, sizeof title, "0123456789", 10);
  EXPECT_STREQ(title, "0123456");
}

// Ink of a string as FreeType itself renders it from the pen origin.
RECT FreeTypeStringInk(const plat::FontFile& file, const char* text, int x, int baseline) {
  FT_Library lib;
  FT_Init_FreeType(&lib);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(lib, file.path.c_str(), file.index, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(file.pixelSize));
  // Starts inside out, so that the first inked pixel sets all four sides.
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  int pen = x;
  for (const char* c = text; *c; ++c) {
    FT_Load_Char(face, FT_ULong(uint8_t(*c)), FT_LOAD_RENDER);
    const FT_Bitmap& bm = face->glyph->bitmap;
    for (int y = 0; y < int(bm.rows); ++y)
      for (int i = 0; i < int(bm.width); ++i)
        if (bm.buffer[y * bm.pitch + i]) {
          // bitmap_top counts upwards from the baseline while y grows downwards, hence the
          // subtraction.
          const LONG px = pen + face->glyph->bitmap_left + i, py = baseline - face->glyph->bitmap_top + y;
          // Right and bottom are exclusive, one past the last inked pixel, as usual for a RECT.
          box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px + 1), std::max(box.bottom, py + 1)};
        }
    // The advance is in 64ths of a pixel; adding 32 before the shift rounds to the nearest one.
    // 600 becomes 632 >> 6 = 9.
    pen += int((face->glyph->advance.x + 32) >> 6);
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return box;
}

class NullHost : public PanelDrawHost {
 public:
  void PostToPanel(UINT, WPARAM, LPARAM) override {}
  void StartTimer(UINT, UINT) override {}
  void StopStartupTimer() override {}
  void ClearStatusText() override {}
  void CountFrame() override {}
  void EndProcess(int) override {}
};

TEST(CaptionTextTest, CaptionTextLandsWhereFreeTypePutsIt) {
  PanelFields fields;
  ManagerDrawSettings manager;
  NullHost host;
  CPanelDrawing drawing(&fields, &manager, &host);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 60);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // The ground must be black, because the scan below takes each pixel that is not 0 as ink.
  PatBlt(dc, 0, 0, 200, 60, BLACKNESS);
  drawing.DrawCaptionText(dc, 10, 8, "CH1 Lobby", RGB(255, 255, 0), 16, false);
  // Selected only to find the font file and its metrics. It has to resolve to the font that
  // DrawCaptionText uses for size 16, or the two boxes will differ.
  HFONT font = CreateFontA(-16, 0, 0, 0, FW_MEDIUM, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Sans-serif");
  const plat::FontFile file = plat::GetFontFile(font);
  ASSERT_FALSE(file.path.empty());
  EXPECT_EQ(file.pixelSize, 16);  // the character height, not the cell
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, oldFont);
  auto s = plat::GetBitmapSurface(bitmap);
  RECT ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  bool colourRight = true;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x)
      if (s->Pixel(x, y) & 0xFFFFFF) {
        ink = {std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
        // The low byte of a surface pixel is blue. Softened edges of yellow on black have no blue
        // either, so they pass as well.
        colourRight &= (s->Pixel(x, y) & 0xFF) == 0;  // yellow: no blue
      }
  // The caption's y of 8 is the top of the text cell, while FreeType starts from the baseline,
  // which lies one ascent lower.
  EXPECT_EQ(ink, FreeTypeStringInk(file, "CH1 Lobby", 10, 8 + tm.tmAscent));
  EXPECT_TRUE(colourRight);
  DeleteObject(font);
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

}  // namespace
}  // namespace vorn::render
