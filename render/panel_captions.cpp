/*
 * Turns the panel's current fields and frame facts into caption text and marks, then paints them
 * over the picture with GDI. DrawOverlays sets the source size in a fresh record, has FillCaptions
 * fill the rest, and draws from that record, with picture geometry and a few marks read straight
 * from the members. Filling is not a pure read: it can start blink timers, post a message about
 * the recording limit, update the limit latch and stamp the start time of user captions. The
 * record also borrows pointers to user caption text, so it must not outlive those strings.
 */
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/settings.h"
#include "render/panel_drawing.h"

namespace vorn::render {
namespace {

// The caption face: "Sans-serif" through fontconfig, or the CJK face on a
// Japanese system; either can be named by a setting.
std::string CaptionFace() {
  // LANG may be unset, hence the null test. Only the first two letters count, so "ja_JP.UTF-8"
  // selects the Japanese setting and its default.
  const char* lang = std::getenv("LANG");
  const bool japanese = lang && std::strncmp(lang, "ja", 2) == 0;
  return japanese ? plat::Setting("VORN_CAPTION_FONT_JA", "Noto Sans CJK JP") : plat::Setting("VORN_CAPTION_FONT", "Sans-serif");
}

// Gates both the title line and the time line in FillCaptions.
bool ShowsTitle(const PanelFields& f) { return f.channel != 254 && f.cameraTitle != "Remote Channel"; }

}  // namespace

namespace {
// Motion always comes first as exactly two characters, so motion with sensor text "3" gives "MD3".
// DrawStatusMarkTexts relies on that width when it strips the prefix.
std::string EventText(const EventMarks& m) { return (m.motion ? "MD" : "") + std::string(m.sensorText); }
}  // namespace

// Uses the same builder and joiner as FillCaptions, so it matches the status text there before
// that is cut to its buffer. Without a frame there is no event mask to read, and the result is
// empty.
std::string CurrentEventText(const PanelFields& f) {
  if (!f.frame.present) return {};
  return EventText(BuildEventText(f.eventMap, f.eventMapCount, f.frame.eventMask, f.eventSource));
}

void CPanelDrawing::FillCaptions(PanelDrawRecord* r) {
  const PanelFields& f = *m_fields;
  const uint32_t* sw = f.captionFlags;
  const FrameFacts& frame = f.frame;
  if (f.viewMode != VIEWMODE_CAPTIONAREA) {
    if (sw[0]) CopyBounded(r->topLeftLine1, sizeof r->topLeftLine1, f.siteName.c_str());
    // Visible labels take the place of the title line; the site name and the time are not affected
    // by them.
    if (ShowsTitle(f) && !(m_labelCount && m_labelsVisible)) {
      std::string line;
      // Channels outside 1 to 253 get no prefix. Channel 5 with title "Gate" gives "CH5 Gate", and
      // with the title switch off just "CH5 ".
      if (sw[1] && f.channel >= 1 && f.channel <= 253) line = "CH" + std::to_string(f.channel) + " ";
      if (sw[2]) {
        const std::string& name = f.cameraTitle.empty() ? f.deviceTitle : f.cameraTitle;
        char title[128];
        CopyTitle(title, sizeof title, name.c_str(), name.size());
        line += title;
      }
      CopyBounded(r->topLeftLine2, sizeof r->topLeftLine2, line.c_str());
    }
    // The time shown is the frame's own, not the system clock, so without a frame the line is not
    // formatted.
    if (ShowsTitle(f) && (sw[3] || sw[6]) && frame.present) {
      CaptionTimeInput in;
      in.timeSwitch = sw[3];
      in.timezoneSwitch = sw[6];
      // The mode is the low 12 bits of the flags; with no manager it counts as 1, which also lets
      // the user count through further down.
      in.managerMode = m_manager ? int(m_manager->flags & 0xFFF) : 1;
      in.headerTime = frame.time;
      in.displayTime = frame.time;
      in.zoneMinutes = frame.zoneA;
      in.daylight = frame.daylightA;
      if (m_manager) in.dateFormat = m_manager->dateFormat.substr(0, 23);
      FormatCaptionTime(in, m_texts, r->statusLine, sizeof r->statusLine);
    }
  }
  if (sw[4] && frame.present) {
    const EventMarks m = BuildEventText(f.eventMap, f.eventMapCount, frame.eventMask, f.eventSource);
    // Copies, because blinking hides the flame and thermal marks and their large texts during the
    // off phase, while the status text is still built from the unblinked marks.
    bool flame = m.flame, thermal = m.thermal;
    if (f.eventHighlight2) {
      if (flame && m_host) m_host->StartTimer(kTimerFlameBlink, 1000);
      if (thermal && m_host) m_host->StartTimer(kTimerThermalBlink, 1000);
      flame &= f.blinkFlameVisible;
      thermal &= f.blinkThermalVisible;
    }
    // This order must match m_icons and the letters in DrawStatusMarkTexts: motion, sensor, flame,
    // thermal.
    const bool on[4] = {m.motion, m.sensor, flame, thermal};
    for (int i = 0; i < 4; ++i)
      if (on[i]) r->statusMarks[i] = {1, m_icons[i].image, m_icons[i].mask};
    r->mark1On = m.motion, r->mark2On = m.sensor, r->mark3On = flame, r->mark4On = thermal;
    CopyBounded(r->statusText, sizeof r->statusText, EventText(m).c_str());
    if (sw[10]) {
      if (flame) CopyBounded(r->largeText1, sizeof r->largeText1, m_texts.flameDetected.c_str());
      if (thermal) CopyBounded(r->largeText2, sizeof r->largeText2, m_texts.thermalDetected.c_str());
    }
  }
  RecordingMarkInput rec;
  rec.recording = f.recording;
  rec.elapsedSeconds = frame.time - f.recordingStart;
  rec.durationLimit = f.recordingDuration;
  rec.ptzCapable = f.ptzCapable;
  rec.presetGroup = f.presetGroup;
  rec.captionMode = m_manager ? m_manager->captionMode : 0;
  if (!f.recording) m_limitLatch = false;  // the stop landed
  // The latch is a member passed by address, so its state carries over from one fill to the next
  // until recording is off. A true result is passed on as a posted message; recording is not
  // stopped here.
  if (FormatRecordingMark(rec, &m_limitLatch, r->topRightText, sizeof r->topRightText) && m_host)
    m_host->PostToPanel(kMsgRecordingLimit, 0, 0);
  StreamInfoInput si;
  si.frameRateText = sw[5] ? f.frameRateText.c_str() : "";
  si.streamInfoSwitch = sw[9];
  // Read from the record, so the caller must have set the source size before this call.
  si.width = r->sourceWidth, si.height = r->sourceHeight;
  si.yv12 = m_yv12 == 1;
  si.encodingType = frame.encodingType;
  si.bitRate = f.bitRate;
  si.keyFrame = frame.keyFrame;
  si.suffix = f.streamSuffix.c_str();
  FormatStreamInfo(si, r->bottomRightLine1, sizeof r->bottomRightLine1);
  // Relaxed order is enough because the flag only decides whether a mark is shown and guards no
  // other data.
  if (sw[8] && m_hardwareDecoded.load(std::memory_order_relaxed)) {
    const size_t used = std::strlen(r->bottomRightLine1);
    // Appends after the stream text; the size passed is what remains of the array, including room
    // for the terminator.
    CopyBounded(r->bottomRightLine1 + used, sizeof r->bottomRightLine1 - used, kHardwareDecodeMark);
  }
  const int mode = m_manager ? int(m_manager->flags & 0xFFF) : 1;
  if (sw[7] && f.userCount >= 0 && f.userCountValid && mode != 2 && mode != 3)
    std::snprintf(r->bottomRightLine2, sizeof r->bottomRightLine2, "%d %s ", f.userCount, m_texts.user.c_str());
  if (f.tamperTest)
    CopyBounded(r->topLeftLine3, sizeof r->topLeftLine3, (frame.tamper ? m_texts.tampered : m_texts.notTampered).c_str());
  if (f.gpsSwitch && f.gps.present) FormatGpsText(f.gps, r->infoText, sizeof r->infoText);
  r->redBorder = f.borderOverride || (f.eventHighlight1 && frame.eventMask != 0);
  r->textColour = m_manager ? m_manager->captionColour : RGB(255, 255, 255);
  CopyBounded(r->fontFace, sizeof r->fontFace, CaptionFace().c_str());
  // The height needs the manager to be marked present, whereas the colour above needs only the
  // pointer.
  r->captionFontHeight = m_manager && m_manager->present ? m_manager->captionFontHeight : 12;
  r->managerMode = m_manager ? int32_t(m_manager->flags) : 0;
  r->cellGridFlag = f.cellGrid;
  std::memcpy(r->cellBits, frame.cells, sizeof r->cellBits);
  r->disc = f.disc;
  r->subCellCount = m_labelsVisible ? m_labelCount : 0;
  // User captions: a slot whose time ran out shows nothing.
  const char** slots[2] = {&r->leftUserCaption, &r->rightUserCaption};
  for (int i = 0; i < 2; ++i) {
    // A reference, so the start time stamped below persists into later fills.
    UserCaption& c = m_captions[i];
    if (!c.set) continue;
    // Zero means not started yet: the clock begins with the first frame that shows the caption,
    // not when it was set.
    if (c.start == 0 && frame.present) c.start = frame.time;
    // A zero duration never expires. With start 100 and duration 5 the caption still shows at 105
    // and is gone at 106.
    if (c.duration != 0 && frame.time - c.start > c.duration) continue;
    *slots[i] = c.text.c_str();
  }
}

// Draws text line by line from a top left corner. Height 0 means the default height, and pure
// white stands for the manager's caption colour, so callers pass white for ordinary captions and
// another colour to keep it fixed.
void CPanelDrawing::DrawCaptionText(HDC hdc, int x, int y, const char* text, COLORREF colour, int height,
                                    bool outlined) {
  if (!text || !*text) return;
  if (height == 0) height = m_manager && m_manager->present ? m_manager->captionFontHeight : 12;
  if (colour == RGB(255, 255, 255) && m_manager) colour = m_manager->captionColour;
  const std::string face = CaptionFace();
  // A negative height asks GDI for that character height rather than cell height.
  HFONT font = CreateFontA(-height, 0, 0, 0, outlined ? FW_NORMAL : FW_MEDIUM, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                           VARIABLE_PITCH | FF_SWISS, face.c_str());
  HGDIOBJ old = SelectObject(hdc, font);
  SetBkMode(hdc, TRANSPARENT);
  // The old alignment is kept and put back at the end, as is the font; text colour and background
  // mode stay as set here.
  const UINT align = SetTextAlign(hdc, TA_LEFT | TA_TOP);
  const std::string all(text);
  size_t start = 0;
  int lineY = y;
  while (true) {
    const size_t end = all.find('\n', start);
    const std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Empty lines draw nothing but still move down. With height 12 and y 10, "A\n\nB" puts A at 10
    // and B at 38.
    if (!line.empty()) {
      const int n = int(line.size());
      // Four black copies, each shifted one pixel, form the outline. The coloured text must come
      // after them or it would be covered.
      if (outlined) {
        SetTextColor(hdc, RGB(0, 0, 0));
        TextOutA(hdc, x - 1, lineY, line.c_str(), n);
        TextOutA(hdc, x + 1, lineY, line.c_str(), n);
        TextOutA(hdc, x, lineY - 1, line.c_str(), n);
        TextOutA(hdc, x, lineY + 1, line.c_str(), n);
      }
      SetTextColor(hdc, colour);
      TextOutA(hdc, x, lineY, line.c_str(), n);
    }
    if (end == std::string::npos) break;
    start = end + 1;
    lineY += height + 2;
  }
  SetTextAlign(hdc, align);
  // The font has to be deselected before it can be deleted.
  SelectObject(hdc, old);
  DeleteObject(font);
}

void CPanelDrawing::DrawStatusMarkTexts(HDC hdc, const PanelDrawRecord& r, int x, int y) {
  const int f = r.captionFontHeight;
  const char* texts[4] = {"MD", "S", "F", "T"};
  for (int i = 0; i < 4; ++i) {
    if (!r.statusMarks[i].on) continue;
    HDC src = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(src, r.statusMarks[i].mask);
    // Invert, OR with the mask, invert again: this blackens the destination where the mask is
    // white and leaves the rest alone. ORing the image in afterwards then colours only that area,
    // provided the image is black elsewhere.
    PatBlt(hdc, x, y, 16, 16, DSTINVERT);
    BitBlt(hdc, x, y, 16, 16, src, 0, 0, SRCPAINT);
    PatBlt(hdc, x, y, 16, 16, DSTINVERT);
    SelectObject(src, r.statusMarks[i].image);
    BitBlt(hdc, x, y, 16, 16, src, 0, 0, SRCPAINT);
    // Puts back the DC's original bitmap, saved at the first selection, so the shared icon bitmaps
    // are free to be selected again.
    SelectObject(src, old);
    DeleteDC(src);
    std::string label = texts[i];
    // The sensor label adds the status text without its motion prefix: "MD3" with motion on and
    // "3" with motion off both become "S3".
    if (i == 1) label = std::string("S") + (r.statusText[0] ? r.statusText + (r.mark1On ? 2 : 0) : "");
    DrawCaptionText(hdc, x + 18, y, label.c_str(), RGB(255, 0, 0), f, true);
    // Text width is estimated at half the font height per character plus one spare. At height 12,
    // "S3" advances 18 + 6 * 3 = 36 pixels.
    x += 18 + (f / 2) * int(label.size() + 1);
  }
}

void CPanelDrawing::DrawOverlays(HDC hdc) {
  if (!hdc || m_fields->channel == 254) return;
  PanelDrawRecord r;
  r.sourceWidth = m_lastSourceW, r.sourceHeight = m_lastSourceH;
  FillCaptions(&r);
  const int f = r.captionFontHeight;
  const bool band = m_manager && m_manager->captionMode == 1 && m_bandHeight > 0;
  // Caption lines: in the bands when there are bands, else over the picture.
  const int topY = band ? std::max(0, m_picY - m_bandHeight) + (m_bandHeight - f) / 2 : m_picY + 2;
  // With a band of 20 and height 12 the text starts 4 pixels below the picture; without bands it
  // starts 16 pixels above the picture's bottom edge.
  const int bottomY = band ? m_picY + m_picH + (m_bandHeight - f) / 2 : m_picY + m_picH - f - 4;
  const int left = m_picX + (band ? 2 : 5);
  if (r.cellGridFlag) {
    const int cw = m_picW / 8, ch = m_picH / 8;
    HBRUSH grey = CreateSolidBrush(RGB(178, 178, 178));
    HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(255, 0, 0));
    // A picture under 8 pixels in either direction gives a zero cell size, and the grid is
    // skipped.
    for (int row = 0; row < 8 && cw > 0 && ch > 0; ++row)
      for (int col = 0; col < 8; ++col) {
        RECT cell{m_picX + col * cw, m_picY + row * ch, m_picX + (col + 1) * cw, m_picY + (row + 1) * ch};
        // The top bit is the leftmost column, so a row byte of 0xC0 hatches the first two cells.
        // The frame goes on afterwards to stay visible over the hatch.
        if (r.cellBits[row] & (0x80 >> col)) FillRect(hdc, &cell, hatch);
        FrameRect(hdc, &cell, grey);
      }
    DeleteObject(hatch);
    DeleteObject(grey);
  }
  if (m_fields->viewMode != VIEWMODE_CAPTIONAREA) {
    std::string top = r.topLeftLine1;
    if (r.topLeftLine2[0]) top += (top.empty() ? "" : " ") + std::string(r.topLeftLine2);
    DrawCaptionText(hdc, left, topY, top.c_str(), RGB(255, 255, 255), f, true);
  }
  DrawCaptionText(hdc, left, bottomY, r.statusLine, RGB(255, 255, 255), f, true);
  if (r.leftUserCaption) DrawCaptionText(hdc, m_centreX + 4, 3 * f + m_picY, r.leftUserCaption, RGB(255, 255, 255), f, true);
  if (r.rightUserCaption)
    DrawCaptionText(hdc, m_backW - (f / 2) * 11, f + m_picY, r.rightUserCaption, RGB(255, 255, 255), f, true);
  DrawStatusMarkTexts(hdc, r, left, m_picY + 2 * f + 8);
  const int infoLen = int(std::strlen(r.bottomRightLine1));
  // Right alignment is estimated, not measured: 10 characters at height 12 start 66 pixels left of
  // the picture's edge. The recording and user lines use the same rule.
  DrawCaptionText(hdc, m_picX + m_picW - (infoLen + 1) * (f / 2), bottomY, r.bottomRightLine1, RGB(255, 255, 255), f, true);
  const int recLen = int(std::strlen(r.topRightText));
  DrawCaptionText(hdc, m_picX + m_picW - (recLen + 1) * (f / 2) - 4, topY, r.topRightText, RGB(255, 0, 0), f, true);
  const int userLen = int(std::strlen(r.bottomRightLine2));
  DrawCaptionText(hdc, m_picX + m_picW - (userLen + 1) * (f / 2), bottomY - f - 2, r.bottomRightLine2, RGB(255, 255, 255), f, true);
  DrawCaptionText(hdc, left, topY + f + 4, r.topLeftLine3, RGB(255, 0, 0), f, true);
  if (m_fields->marks.framedRectFlag) {
    const int32_t* fr = m_fields->marks.framedRect;
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(0x23, 0xED, 0xF8));
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    // The null brush keeps the picture visible inside the rectangle, whose corners are unscaled
    // pixel offsets from the picture's corner.
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, m_picX + fr[0] - 1, m_picY + fr[1] - 1, m_picX + fr[2] + 1, m_picY + fr[3] + 1);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
    DrawCaptionText(hdc, m_picX + fr[0] + 15, m_picY + fr[1] + 2, m_fields->marks.markerText, RGB(255, 255, 255), f, true);
  }
  if (m_hasLineMark) {
    HPEN pen = CreatePen(PS_SOLID, std::max<int>(1, m_lineMark.penWidth), m_lineMark.colour);
    HGDIOBJ old = SelectObject(hdc, pen);
    // Line ends are given on a 1920 by 1080 grid and scaled to the picture: x 960 on a picture 640
    // wide lands at 320.
    MoveToEx(hdc, m_picX + int(double(m_lineMark.x1) * m_picW / 1920), m_picY + int(double(m_lineMark.y1) * m_picH / 1080), nullptr);
    LineTo(hdc, m_picX + int(double(m_lineMark.x2) * m_picW / 1920), m_picY + int(double(m_lineMark.y2) * m_picH / 1080));
    SelectObject(hdc, old);
    DeleteObject(pen);
  }
  // The extra 20 pixels clear the 16 pixel icons of the status mark row.
  if (r.infoText[0]) DrawCaptionText(hdc, left, m_picY + 2 * f + 8 + 20, r.infoText, RGB(255, 255, 255), f, true);
  if (r.disc.on) {
    // Placed as the display path places it: top left, bottom right or centred.
    int x = m_picX, y = m_picY;
    if (r.disc.positionMode == 1) x += m_picW - r.disc.width, y += m_picH - r.disc.height - 3;
    else if (r.disc.positionMode != 0) x += m_picW / 2 - r.disc.width / 2, y += m_picH / 2 - r.disc.height / 2;
    HBRUSH brush = CreateSolidBrush(r.disc.colour);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(2, 2, 2));
    HGDIOBJ oldBrush = SelectObject(hdc, brush), oldPen = SelectObject(hdc, pen);
    Ellipse(hdc, x, y, x + r.disc.width, y + r.disc.height);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  if (r.redBorder) {
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Each pass draws a one pixel frame one step further in, giving a border 4 pixels thick that
    // stays inside the picture. Drawn last, it covers whatever lies at the edge.
    for (int i = 0; i < 4; ++i) {
      RECT edge{m_picX + i, m_picY + i, m_picX + m_picW - i, m_picY + m_picH - i};
      FrameRect(hdc, &edge, red);
    }
    DeleteObject(red);
  }
}

}  // namespace vorn::render
