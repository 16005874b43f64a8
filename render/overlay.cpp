/*
 * Paints captions and marks into separate layers and repaints those whose inputs changed.
 * UpdateOverlay compares the record with the CaptionCache from the previous call, sends the layers
 * concerned through Paint with their Draw functions, and stores the new state last. Paint draws
 * with GDI into a bitmap cleared to black, copies it to the layer's surface and records the inked
 * box that PlaceCaptions cuts to. The painters share font_, fontHeight_ and area_, which
 * UpdateOverlay sets before the first Paint. Black is the transparent key, so untouched pixels
 * show the picture.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "render/display.h"

namespace vorn::render {
namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kOutline = RGB(10, 10, 10);  // near black: survives the black colour key

// The record's texts are fixed arrays that may be filled to the last byte without a terminator, so
// lengths are bounded by the array size.
template <size_t N>
size_t Len(const char (&text)[N]) { return strnlen(text, N); }
// Compares up to the terminator, so bytes left behind it from an older, longer text do not count
// as a change. The arrays may differ in size.
template <size_t N, size_t M>
bool Same(const char (&a)[N], const char (&b)[M]) {
  const size_t la = strnlen(a, N), lb = strnlen(b, M);
  return la == lb && std::memcmp(a, b, la) == 0;
}
// Cuts to N - 1 characters and always terminates: "abcd" kept in 4 bytes becomes "abc". A text cut
// this way no longer equals its source in Same and would look changed on the next call.
template <size_t N, size_t M>
void Keep(char (&to)[N], const char (&from)[M]) {
  const size_t n = std::min(strnlen(from, M), N - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}
// A null and an empty caption mean the same, and StoreOverlayState keeps both as a null pointer.
// So "no caption" matches only a cache without text.
bool SameText(const char* record, const std::unique_ptr<std::string>& cached) {
  if (!record || !*record) return !cached;
  return cached && *cached == record;
}

bool SameFont(const PanelDrawRecord& r, const CaptionCache& c) {
  return r.captionFontHeight == c.fontHeight && Same(r.fontFace, c.fontFace);
}

bool SameArea(const RECT& area, const CaptionCache& c) { return area == c.area; }

// The disc's shading, fitted through sample rows 16, 64 and 112.
struct DiscTableData {
  // One shade per cell, 0 to 254, with 255 reserved for cells outside the disc, which
  // DrawShadedDisc skips.
  uint8_t v[128][128];
  DiscTableData() {
    const double rows[3] = {16, 64, 112};
    const double samples[3][8] = {{255, 255, 187, 155, 123, 91, 59, 255},
                                  {255, 123, 112, 95, 73, 48, 21, 0},
                                  {255, 255, 22, 7, 0, 0, 14, 255}};
    // Replace samples outside the disc by the nearest inside neighbour's
    // trend so the interpolation runs on shading values only.
    double grid[3][8];
    // A row's leading and trailing 255 samples are replaced by a slope from its nearest inside
    // sample, 16 brighter per column to the left and 8 darker to the right. In the first row 187
    // at column 2 gives 203 and 219 to its left, and 59 at column 6 gives 51 to its right.
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 8; ++c) grid[r][c] = samples[r][c];
      int first = 0, last = 7;
      while (first < 8 && samples[r][first] == 255) ++first;
      while (last >= 0 && samples[r][last] == 255) --last;
      for (int c = 0; c < first; ++c) grid[r][c] = std::min(254.0, samples[r][first] + (first - c) * 16.0);
      for (int c = last + 1; c < 8; ++c) grid[r][c] = std::max(0.0, samples[r][last] - (c - last) * 8.0);
    }
    for (int ty = 0; ty < 128; ++ty)
      for (int tx = 0; tx < 128; ++tx) {
        // 3422.25 is 58.5 squared, so the disc has a radius of 58.5 cells around 64,64.
        // DrawShadedDisc repeats this limit.
        if ((64.0 - tx) * (64.0 - tx) + (64.0 - ty) * (64.0 - ty) >= 3422.25) {
          v[ty][tx] = 255;
          continue;
        }
        // Samples lie 16 columns apart: tx of 40 gives 2.5, halfway between samples 2 and 3. From
        // 112 on the value stays at sample 7, reached as c0 of 6 with a fraction of 1, so c0 + 1
        // stays inside the row.
        const double gc = std::min(7.0, tx / 16.0);
        const int c0 = std::min(6, int(gc));
        const double fc = gc - c0;
        double rowValue[3];
        for (int r = 0; r < 3; ++r) rowValue[r] = grid[r][c0] * (1 - fc) + grid[r][c0 + 1] * fc;
        const int r0 = ty < 64 ? 0 : 1;
        // The disc covers rows 6 to 122, beyond the sampled 16 to 112, so fr can be negative or
        // above 1 and the shading is extrapolated: row 6 gives -10 / 48.
        const double fr = (ty - rows[r0]) / (rows[r0 + 1] - rows[r0]);
        const double value = rowValue[r0] * (1 - fr) + rowValue[r0 + 1] * fr;
        // The clamp catches extrapolated values and stops at 254, since 255 would turn an inside
        // cell into an outside one.
        v[ty][tx] = uint8_t(std::clamp(std::lround(value), 0L, 254L));
      }
  }
};

}  // namespace

// Returns 128 rows of 128 bytes, addressed as ty * 128 + tx. The table is built on the first call
// and lives until the program ends.
const uint8_t* DiscTable() {
  static const DiscTableData table;
  return &table.v[0][0];
}

// A quick test that lets UpdateOverlay leave at once when the record matches the cache. It goes
// from cheap and frequent reasons to text comparisons and stops at the first difference. A field
// compared here must also be written by StoreOverlayState, or each frame looks changed.
bool CMonitorDrawContext::OverlayChanged(const RECT& area, const PanelDrawRecord& r, const LineMark* lineMark,
                                         const CaptionCache& c) {
  // Zoom frames, sub-cells and a line mark are drawn over each new frame.
  if (r.zoomMode != 0 || r.subCellCount != 0 || lineMark) return true;
  if (bool(lineMark) != c.hasLineMark || (lineMark && !(*lineMark == c.lineMark))) return true;
  if (!SameArea(area, c) || !SameFont(r, c)) return true;
  // The doubles are compared bit by bit, so 0.0 and -0.0 count as different; that costs a repaint
  // and nothing else.
  if (std::memcmp(r.zoomRect, c.zoomRect, sizeof c.zoomRect) != 0) return true;
  if (r.oneToOne != c.oneToOne || r.centreCross != c.centreCross || r.sourceWidth != c.sourceWidth ||
      r.sourceHeight != c.sourceHeight || r.dottedBorder != c.dottedBorder || r.redBorder != c.redBorder)
    return true;
  if (!(r.marks == c.marks) || !(r.disc == c.disc) || r.cellGridFlag != c.cellGridFlag ||
      std::memcmp(r.cellBits, c.cellBits, sizeof c.cellBits) != 0)
    return true;
  for (int i = 0; i < 4; ++i)
    if (r.statusMarks[i].on != c.markFlags[i]) return true;
  if (r.mark5 != c.markFlags[4]) return true;
  if (!Same(r.statusText, c.statusText) || !Same(r.statusText2, c.statusText2) || !Same(r.statusText3, c.statusText3) ||
      !Same(r.topRightText, c.topRightText) || !Same(r.bottomRightLine1, c.bottomRightLine1) ||
      !Same(r.bottomRightLine2, c.bottomRightLine2) || !Same(r.topLeftLine3, c.topLeftLine3) ||
      !Same(r.infoText, c.infoText) || !Same(r.topLeftLine1, c.topLeftLine1) ||
      !Same(r.topLeftLine2, c.topLeftLine2) || !Same(r.statusLine, c.title) || !Same(r.largeText1, c.largeText1) ||
      !Same(r.largeText2, c.largeText2))
    return true;
  if (r.line2Centred != c.line2Centred || r.textColour != c.textColour || r.mark3On != c.largeText1On ||
      r.mark4On != c.largeText2On)
    return true;
  return !SameText(r.leftUserCaption, c.leftText) || !SameText(r.rightUserCaption, c.rightText);
}

// Copies what the comparisons of the next call need. It has to run after the layers are painted,
// because UpdateOverlay tests each of them against the previous state that this overwrites.
void CMonitorDrawContext::StoreOverlayState(const RECT& area, const PanelDrawRecord& r, const LineMark* lineMark,
                                            CaptionCache* c) {
  c->area = area;
  c->fontHeight = r.captionFontHeight;
  std::memcpy(c->zoomRect, r.zoomRect, sizeof c->zoomRect);
  c->oneToOne = r.oneToOne;
  c->centreCross = r.centreCross;
  c->sourceWidth = r.sourceWidth;
  c->sourceHeight = r.sourceHeight;
  c->dottedBorder = r.dottedBorder;
  c->redBorder = r.redBorder;
  c->marks = r.marks;
  for (int i = 0; i < 4; ++i) c->markFlags[i] = r.statusMarks[i].on;
  c->markFlags[4] = r.mark5;
  Keep(c->statusText, r.statusText);
  Keep(c->statusText2, r.statusText2);
  Keep(c->statusText3, r.statusText3);
  Keep(c->topRightText, r.topRightText);
  Keep(c->bottomRightLine1, r.bottomRightLine1);
  Keep(c->bottomRightLine2, r.bottomRightLine2);
  Keep(c->topLeftLine3, r.topLeftLine3);
  Keep(c->fontFace, r.fontFace);
  Keep(c->infoText, r.infoText);
  c->discOn = r.disc.on;
  c->disc = r.disc;
  c->cellGridFlag = r.cellGridFlag;
  std::memcpy(c->cellBits, r.cellBits, sizeof c->cellBits);
  c->subCellCount = r.subCellCount;
  Keep(c->topLeftLine1, r.topLeftLine1);
  Keep(c->topLeftLine2, r.topLeftLine2);
  Keep(c->title, r.statusLine);
  Keep(c->largeText1, r.largeText1);
  Keep(c->largeText2, r.largeText2);
  c->line2Centred = r.line2Centred;
  c->textColour = r.textColour;
  c->largeText1On = r.mark3On;
  c->largeText2On = r.mark4On;
  // The record merely points at the user captions, so the text itself is copied; the caller may
  // change or free its buffer before the next comparison.
  c->leftText = r.leftUserCaption && *r.leftUserCaption ? std::make_unique<std::string>(r.leftUserCaption) : nullptr;
  c->rightText = r.rightUserCaption && *r.rightUserCaption ? std::make_unique<std::string>(r.rightUserCaption) : nullptr;
  c->hasLineMark = lineMark != nullptr;
  c->lineMark = lineMark ? *lineMark : LineMark{};
}

// Decides per layer whether to repaint. The coordinates are the composition's area, and the cache
// must belong to these caption surfaces, as a match means their pixels are still right. Event
// highlighting skips the early return and repaints the marks layer on each call.
HRESULT CMonitorDrawContext::UpdateOverlay(int x0, int y0, int x1, int y1, const PanelDrawRecord& r,
                                           const SubCellLabel* labels, const LineMark* lineMark, CaptionCache* cache) {
  // Cleared before the early return, so afterwards the flags name the surfaces changed by this
  // call and not by an earlier one.
  for (bool& p : repainted_) p = false;
  const RECT area{x0, y0, x1, y1};
  area_ = area;
  if (!eventHighlight_ && !OverlayChanged(area, r, lineMark, *cache)) return S_OK;
  const int f = r.captionFontHeight;
  // Paint returns at once for a height of 0, so the old pixels have to be cleared here. The empty
  // ink box also makes PlaceCaptions pass over the surface.
  if (f == 0 && cache->fontHeight != 0) {
    // Captions moved to the panel's band: nothing of them may stay over the video.
    DDBLTFX fx;
    fx.dwFillColor = 0;
    for (int i = 0; i < kCaptionSurfaces; ++i)
      if (captions_[i] && SUCCEEDED(captions_[i]->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx))) {
        repainted_[i] = true;
        captionInk_[i] = RECT{};
      }
  }
  if (f != fontHeight_) {
    fontHeight_ = f;
    if (font_) DeleteObject(font_);
    // A negative height asks GDI for the character height rather than the cell height, so text is
    // f pixels high without the font's internal leading.
    font_ = f > 0 ? CreateFontA(-f, 0, 0, 0, FW_NORMAL, 0, 0, 0, 1, 1, 2, 1, 34, r.fontFace[0] ? r.fontFace : "Sans-serif")
                  : nullptr;
  }
  before_ = cache;
  const CaptionCache& c = *cache;
  const bool area_same = SameArea(area, c) && SameFont(r, c);
  if (r.subCellCount == 0 &&
      !(area_same && Same(r.topLeftLine1, c.topLeftLine1) && Same(r.topLeftLine2, c.topLeftLine2) &&
        Same(r.topLeftLine3, c.topLeftLine3) && r.line2Centred == c.line2Centred))
    Paint(0, &CMonitorDrawContext::DrawTopLeft, r, labels, lineMark);
  bool marksSame = true;
  for (int i = 0; i < 4; ++i) marksSame &= r.statusMarks[i].on == c.markFlags[i];
  if (!(area_same && Same(r.statusLine, c.title) && Same(r.statusText, c.statusText) &&
        Same(r.statusText2, c.statusText2) && Same(r.statusText3, c.statusText3) && marksSame))
    Paint(1, &CMonitorDrawContext::DrawStatusLine, r, labels, lineMark);
  if (!(area_same && Same(r.bottomRightLine1, c.bottomRightLine1) && Same(r.bottomRightLine2, c.bottomRightLine2)))
    Paint(2, &CMonitorDrawContext::DrawBottomRight, r, labels, lineMark);
  if (!(area_same && Same(r.topRightText, c.topRightText) && r.mark5 == c.markFlags[4]))
    Paint(3, &CMonitorDrawContext::DrawTopRight, r, labels, lineMark);
  // The old caption counts too: one that has just been removed still needs a paint, which leaves
  // its layer black.
  const bool leftAny = (r.leftUserCaption && *r.leftUserCaption) || c.leftText;
  if (leftAny && !(area_same && SameText(r.leftUserCaption, c.leftText)))
    Paint(4, &CMonitorDrawContext::DrawLeftText, r, labels, lineMark);
  const bool rightAny = (r.rightUserCaption && *r.rightUserCaption) || c.rightText;
  if (rightAny && !(area_same && SameText(r.rightUserCaption, c.rightText)))
    Paint(5, &CMonitorDrawContext::DrawRightText, r, labels, lineMark);
  const bool marksLayerSame =
      area_same && r.dottedBorder == c.dottedBorder && r.redBorder == c.redBorder && r.marks == c.marks &&
      r.cellGridFlag == c.cellGridFlag && std::memcmp(r.cellBits, c.cellBits, sizeof c.cellBits) == 0 &&
      std::memcmp(r.zoomRect, c.zoomRect, sizeof c.zoomRect) == 0 && r.disc == c.disc &&
      r.subCellCount == c.subCellCount && Same(r.infoText, c.infoText) && r.centreCross == c.centreCross &&
      r.oneToOne == c.oneToOne && r.zoomMode == 0;
  if (!marksLayerSame || lineMark || eventHighlight_) Paint(6, &CMonitorDrawContext::DrawMarks, r, labels, lineMark);
  // Stored after the last Paint, since c refers to this same cache and the tests above need its
  // old contents.
  StoreOverlayState(area, r, lineMark, cache);
  // before_ borrows the caller's cache during the painting and is cleared so that no pointer to it
  // stays behind.
  before_ = nullptr;
  return S_OK;
}

// Repaints layer i whole: the painter draws into a fresh bitmap of the surface's size, which is
// then copied over the surface, so nothing of the old content has to be erased. A height of 0
// means captions are off and counts as success.
HRESULT CMonitorDrawContext::Paint(int i, Painter painter, const PanelDrawRecord& r, const SubCellLabel* labels,
                                   const LineMark* lineMark) {
  if (r.captionFontHeight == 0) return S_OK;
  auto& surface = captions_[i];
  if (!surface) return E_POINTER;
  HRESULT hr = surface->Restore();
  if (FAILED(hr)) return hr;
  DDSURFACEDESC2 d;
  hr = surface->GetSurfaceDesc(&d);
  if (FAILED(hr)) return hr;
  const int sw = int(d.dwWidth), sh = int(d.dwHeight);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(mem, sw, sh);
  if (!mem || !bitmap) {
    if (bitmap) DeleteObject(bitmap);
    if (mem) DeleteDC(mem);
    return E_OUTOFMEMORY;
  }
  HGDIOBJ old = SelectObject(mem, bitmap);
  // Starting from black makes all that the painter does not touch transparent.
  PatBlt(mem, 0, 0, sw, sh, BLACKNESS);
  SetBkMode(mem, TRANSPARENT);
  (this->*painter)(mem, sw, sh, r, labels, lineMark);
  // The bitmap is taken out of the DC before its pixels are read and before it is deleted, as GDI
  // does not delete a bitmap that is still selected.
  SelectObject(mem, old);
  // The painting replaces the surface's pixels whole.
  auto pixels = plat::GetBitmapSurface(bitmap);
  hr = surface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr);
  if (SUCCEEDED(hr) && pixels) {
    // Starts inverted so that the first inked pixel sets all four sides. Ink in columns 5 to 9 of
    // row 3 alone gives left 5, top 3, right 10, bottom 4; right and bottom lie one past the ink.
    RECT ink{sw, sh, 0, 0};
    for (int y = 0; y < sh; ++y) {
      const uint32_t* row = pixels->Row(y);
      std::memcpy(static_cast<uint8_t*>(d.lpSurface) + size_t(y) * size_t(d.lPitch), row, size_t(sw) * 4);
      for (int x = 0; x < sw; ++x)
        if (row[x] & 0xFFFFFF) {
          ink.left = std::min<LONG>(ink.left, x), ink.top = std::min<LONG>(ink.top, y);
          ink.bottom = y + 1;
          // Looks for the row's last ink from the right and stops at the first hit. It finds one
          // at x at the latest, so a row is scanned about once in total.
          for (int r = sw - 1; r >= x; --r)
            if (row[r] & 0xFFFFFF) {
              ink.right = std::max<LONG>(ink.right, r + 1);
              break;
            }
          break;
        }
    }
    // A layer without ink leaves the inverted box, which is stored as an empty rectangle so that
    // nothing of it is placed.
    captionInk_[i] = IsRectEmpty(ink) ? RECT{} : ink;
    surface->Unlock(nullptr);
    repainted_[i] = true;
  }
  DeleteObject(bitmap);
  DeleteDC(mem);
  return hr;
}

// Draws the text four times in near black, shifted by one pixel to each diagonal, and then once in
// its colour on top, which keeps it readable on bright pictures. Null or empty text gives
// E_INVALIDARG and draws nothing; DrawTopLeft relies on that result. The first COLORREF is
// ignored.
HRESULT CMonitorDrawContext::DrawOutlinedText(HDC hdc, HFONT font, const char* text, int x, int y, COLORREF,
                                              COLORREF colour) {
  if (!video_ || !text || !*text) return E_INVALIDARG;
  SetBkMode(hdc, TRANSPARENT);
  HGDIOBJ old = font ? SelectObject(hdc, font) : nullptr;
  const std::string all(text);
  size_t start = 0;
  int lineY = y;
  // The test includes the end, so a text ending in a line break runs once more with an empty piece
  // and then leaves.
  while (start <= all.size()) {
    const size_t end = all.find('\n', start);
    const std::string piece = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!piece.empty()) {
      SetTextColor(hdc, kOutline);
      const int n = int(piece.size());
      TextOutA(hdc, x - 1, lineY - 1, piece.c_str(), n);
      TextOutA(hdc, x + 1, lineY - 1, piece.c_str(), n);
      TextOutA(hdc, x - 1, lineY + 1, piece.c_str(), n);
      TextOutA(hdc, x + 1, lineY + 1, piece.c_str(), n);
      SetTextColor(hdc, colour);
      TextOutA(hdc, x, lineY, piece.c_str(), n);
    }
    if (end == std::string::npos) break;
    start = end + 1;
    // The step depends on fontHeight_ and not on the font passed in: at 20, "a", an empty line and
    // "b" put b at y + 44. A caller with another font has to set fontHeight_ first, as DrawMarks
    // does.
    lineY += fontHeight_ + 2;
  }
  if (old) SelectObject(hdc, old);
  return S_OK;
}

void CMonitorDrawContext::DrawTopLeft(HDC dc, int, int sh, const PanelDrawRecord& r, const SubCellLabel*,
                                      const LineMark*) {
  const int f = fontHeight_;
  // The record's own width is used if it is set, otherwise the composition's; the mark painters
  // below choose in the same way.
  const int aw = r.width > 0 ? r.width : RectWidth(area_);
  bool line1 = false;
  if (r.topLeftLine1[0]) line1 = SUCCEEDED(DrawOutlinedText(dc, font_, std::string(r.topLeftLine1, Len(r.topLeftLine1)).c_str(), 2, 2, 0, r.textColour));
  const int y = line1 ? f + 8 : 2;
  const std::string line2(r.topLeftLine2, Len(r.topLeftLine2));
  if (r.line2Centred)
    DrawOutlinedText(dc, font_, line2.c_str(), aw / 2 - ((f - 5) / 2) * int(line2.size()), sh - f - 2, 0, r.textColour);
  else
    DrawOutlinedText(dc, font_, line2.c_str(), 2, y, 0, r.textColour);
  DrawOutlinedText(dc, font_, std::string(r.topLeftLine3, Len(r.topLeftLine3)).c_str(), 2, y + f + 5, 0, kRed);
}

// Draws a 16 x 16 icon scaled to s x s. Inverting the target, adding the mask with OR and
// inverting again leaves target AND NOT mask, so white mask pixels are cut to black; the image is
// then added with OR. Its pixels should be black outside the mask, or they mix with what lies
// below.
void CMonitorDrawContext::DrawIcon(HDC dc, const StatusMark& mark, int x, int y, int s) {
  if (!mark.image || !mark.mask || s <= 0) return;
  HDC src = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(src, mark.mask);
  PatBlt(dc, x, y, s, s, DSTINVERT);
  StretchBlt(dc, x, y, s, s, src, 0, 0, 16, 16, SRCPAINT);
  PatBlt(dc, x, y, s, s, DSTINVERT);
  SelectObject(src, mark.image);
  StretchBlt(dc, x, y, s, s, src, 0, 0, 16, 16, SRCPAINT);
  // The icon's bitmap is released from the DC before the DC goes; the bitmaps belong to the
  // record.
  SelectObject(src, old);
  DeleteDC(src);
}

// The status line sits at the bottom, with the icons and red texts in a row above it.
void CMonitorDrawContext::DrawStatusLine(HDC dc, int, int sh, const PanelDrawRecord& r, const SubCellLabel*,
                                         const LineMark*) {
  const int f = fontHeight_;
  DrawOutlinedText(dc, font_, std::string(r.statusLine, Len(r.statusLine)).c_str(), 2, sh - f - 2, 0, r.textColour);
  // The icon grows with the font: a height of 12 gives 16 pixels and 24 gives 32.
  const int s = int(16 + (f - 12) * 16.0 / 12);
  const int y = sh - f - s - 4;
  const int len1 = int(Len(r.statusText)), len2 = int(Len(r.statusText2));
  // Text widths are estimated at half the font height per character. With f at 24, s at 32, four
  // characters in statusText and none in statusText2, the icons stand at 5, 37, 85 and 85.
  const int xs[4] = {5, s + 5, (f / 2) * len1 + s + 5, (f / 2) * (len1 + len2) + s + 5};
  for (int i = 0; i < 4; ++i)
    if (r.statusMarks[i].on) DrawIcon(dc, r.statusMarks[i], xs[i], y, s);
  DrawOutlinedText(dc, font_, std::string(r.statusText, size_t(len1)).c_str(), 2 * s + 5, y + 1, 0, kRed);
  const int x2 = (f / 2) * len1 + 2 * s + 7;
  DrawOutlinedText(dc, font_, std::string(r.statusText2, size_t(len2)).c_str(), x2, y + 1, 0, kRed);
  DrawOutlinedText(dc, font_, std::string(r.statusText3, Len(r.statusText3)).c_str(), x2, y + 1, 0, kRed);
}

namespace {

// The placements assume characters of half the font height; wider glyphs of
// a proportional face would run off the surface, so such a text moves left
// until it fits.
int FitRight(HDC dc, HFONT font, const std::string& text, int x, int sw) {
  if (text.empty()) return x;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SIZE extent{};
  GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent);
  if (old) SelectObject(dc, old);
  // Leaves two pixels free at the right: 200 pixels of text on a 300-wide surface may start at 98
  // at most, so 120 becomes 98. A text wider than the surface starts at 1, which keeps its
  // beginning visible.
  const int widest = sw - 2 - extent.cx;
  return x > widest ? std::max(1, widest) : x;
}

}  // namespace

void CMonitorDrawContext::DrawBottomRight(HDC dc, int sw, int sh, const PanelDrawRecord& r, const SubCellLabel*,
                                          const LineMark*) {
  const int f = fontHeight_;
  const std::string l1(r.bottomRightLine1, Len(r.bottomRightLine1)), l2(r.bottomRightLine2, Len(r.bottomRightLine2));
  DrawOutlinedText(dc, font_, l1.c_str(), FitRight(dc, font_, l1, sw - (f / 2) * int(l1.size()) - 4, sw), sh - f - 2, 0,
                   r.textColour);
  DrawOutlinedText(dc, font_, l2.c_str(), FitRight(dc, font_, l2, sw - (f / 2) * int(l2.size()), sw), sh - 2 * f - 2, 0,
                   r.textColour);
}

void CMonitorDrawContext::DrawTopRight(HDC dc, int sw, int, const PanelDrawRecord& r, const SubCellLabel*,
                                       const LineMark*) {
  const std::string t(r.topRightText, Len(r.topRightText));
  DrawOutlinedText(dc, font_, t.c_str(), FitRight(dc, font_, t, sw - (fontHeight_ / 2) * int(t.size()) - 10, sw), 5, 0, kRed);
}

void CMonitorDrawContext::DrawLeftText(HDC dc, int, int, const PanelDrawRecord& r, const SubCellLabel*,
                                       const LineMark*) {
  if (r.leftUserCaption) DrawOutlinedText(dc, font_, r.leftUserCaption, 5, 0, 0, r.textColour);
}

// Reserves a third of the byte count plus two character widths: 30 bytes at a font height of 20
// take 12 * 10 = 120 pixels, so a 400-wide surface starts the text at 280 unless FitRight moves it
// left.
void CMonitorDrawContext::DrawRightText(HDC dc, int sw, int, const PanelDrawRecord& r, const SubCellLabel*,
                                        const LineMark*) {
  if (!r.rightUserCaption) return;
  const int len = int(std::strlen(r.rightUserCaption));
  const std::string text(r.rightUserCaption);
  DrawOutlinedText(dc, font_, r.rightUserCaption, FitRight(dc, font_, text, sw - (len / 3 + 2) * (fontHeight_ / 2), sw), 0, 0,
                   r.textColour);
}

namespace {

// LineTo leaves out the end point: from 10 to 20 it sets pixels 10 to 19, so callers pass an end
// one further.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

// The null brush keeps the inside untouched, so the picture shows through the frame. Right and
// bottom are exclusive, as Rectangle draws its edge just before them. The pen is deselected before
// it is deleted, because GDI needs it free.
void Frame(HDC dc, int style, int width, COLORREF colour, int l, int t, int r, int b) {
  HPEN pen = CreatePen(style, width, colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, l, t, r, b);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

// zoomRect has two meanings here. In modes 1 and 4 it holds fractions of the picture, drawn inside
// the miniature; in mode 2 it holds pixel positions for a frame over the full picture. One-to-one
// display has no zoom and gets no frame.
void CMonitorDrawContext::DrawZoomFrames(HDC dc, int, int, const PanelDrawRecord& r) {
  if (r.oneToOne) return;
  const int x1 = RectWidth(area_), y1 = RectHeight(area_);
  const double* z = r.zoomRect;
  if (r.zoomMode == 1 || r.zoomMode == 4) {
    const int ml = int(0.8 * x1), mt = int(0.01 * y1), mr = int(0.99 * x1), mb = int(0.2 * y1);
    Frame(dc, PS_SOLID, 1, RGB(160, 160, 160), ml, mt, mr, mb);
    const int mw = mr - ml, mh = mb - mt;
    // The zoomed part inside the miniature: at 1920 x 1080 with 0.25 to 0.75 the miniature is 364
    // x 206, and the frame runs from 1627,61 to 1809,164.
    Frame(dc, PS_SOLID, 1, RGB(255, 128, 0), ml + int(z[0] * mw), mt + int(z[1] * mh), ml + int(z[2] * mw),
          mt + int(z[3] * mh));
  } else if (r.zoomMode == 2) {
    // Rounded to the nearest pixel and widened by one on each side.
    Frame(dc, PS_SOLID, 3, RGB(128, 0, 255), int(z[0] + 0.5) - 1, int(z[1] + 0.5) - 1, int(z[2] + 0.5) + 1,
          int(z[3] + 0.5) + 1);
  }
}

void CMonitorDrawContext::DrawGuideMarks(HDC dc, int sw, int sh, const PanelDrawRecord& r) {
  const int aw = r.width > 0 ? r.width : RectWidth(area_), ah = r.height > 0 ? r.height : RectHeight(area_);
  if (r.centreCross) {
    HPEN pen = CreatePen(PS_DOT, 1, RGB(180, 180, 180));
    HGDIOBJ old = SelectObject(dc, pen);
    // An arm is a quarter of the size in each direction, so the cross spans half the picture; in
    // one-to-one display that is the source picture and not the surface.
    const int armX = r.oneToOne ? r.sourceWidth / 4 : sw / 4, armY = r.oneToOne ? r.sourceHeight / 4 : sh / 4;
    Line(dc, sw / 2 - armX, sh / 2, sw / 2 + armX, sh / 2);
    Line(dc, sw / 2, sh / 2 - armY, sw / 2, sh / 2 + armY);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  if (r.dottedBorder) Frame(dc, PS_DOT, 1, RGB(0, 0, 0), 0, 0, aw - 2, ah - 2);
  // PS_INSIDEFRAME keeps all four pixels of the pen within the rectangle; a centred pen would lose
  // its outer half at the picture's edge.
  if (r.redBorder) Frame(dc, PS_INSIDEFRAME, 4, RGB(255, 0, 0), 0, 0, aw, ah);
  if (r.marks.centreMarkMode) {
    // managerMode 2 comes before the mark mode: any mode other than 0 then gives the plain red
    // cross.
    if (r.managerMode == 2) {
      HPEN pen = CreatePen(PS_SOLID, 1, RGB(202, 0, 0));
      HGDIOBJ old = SelectObject(dc, pen);
      Line(dc, aw / 2, ah / 2 - 8, aw / 2, ah / 2 + 9);
      Line(dc, aw / 2 - 9, ah / 2, aw / 2 + 11, ah / 2);
      SelectObject(dc, old);
      DeleteObject(pen);
    } else if (r.marks.centreMarkMode == 1) {
      // Ten alternating segments of a sixtieth of the width, centred: at 1920 they are 32 pixels
      // long and run from 800 to 1120. The upright bar uses fortieths of the height, from 405 to
      // 675 at 1080.
      for (int i = 25; i < 35; ++i) {
        HBRUSH b = CreateSolidBrush(i % 2 == 0 ? RGB(255, 255, 255) : RGB(128, 128, 128));
        RECT h{int(i * aw / 60.0), int(ah / 2.0 - 1), int((i + 1) * aw / 60.0), int(ah / 2.0 + 1)};
        FillRect(dc, &h, b);
        DeleteObject(b);
      }
      for (int i = 15; i < 25; ++i) {
        HBRUSH b = CreateSolidBrush(i % 2 == 0 ? RGB(255, 255, 255) : RGB(128, 128, 128));
        RECT v{int(aw / 2.0 - 1), int(i * ah / 40.0), int(aw / 2.0 + 1), int((i + 1) * ah / 40.0)};
        FillRect(dc, &v, b);
        DeleteObject(b);
      }
    } else if (r.oneToOne) {
      const int hw = r.sourceWidth / 2, hh = r.sourceHeight / 2;
      const int l = (aw - hw) / 2, t = (ah - hh) / 2;
      Frame(dc, PS_DOT, 1, RGB(128, 128, 128), l - 1, t - 1, l + hw + 1, t + hh + 1);
    } else {
      // A frame around the middle quarter of each side: at 1920 columns it starts at 720 and is
      // 480 wide, just outside those pixels.
      const int l = 3 * aw / 8, t = 3 * ah / 8;
      Frame(dc, PS_DOT, 1, RGB(128, 128, 128), l - 1, t - 1, l + aw / 4 + 1, t + ah / 4 + 1);
    }
  }
  if (r.marks.framedRectFlag) {
    const int32_t* fr = r.marks.framedRect;
    // The rectangle grows by the pen's two pixels, and the pen draws inwards, so the frame lies
    // around the marked area and not on it.
    Frame(dc, PS_INSIDEFRAME, 2, RGB(35, 237, 248), fr[0] - 2, fr[1] - 2, fr[2] + 2, fr[3] + 2);
  }
}

// Writes the disc straight into the DC's pixels, taking its shading from DiscTable. Sizes outside
// 1 to 128 draw nothing. positionMode 0 puts it at the top left, 1 at the bottom right three rows
// up, and other values in the centre.
void CMonitorDrawContext::DrawShadedDisc(HDC dc, const PanelDrawRecord& r) {
  const int w = r.disc.width, h = r.disc.height;
  if (w <= 0 || h <= 0 || w > 128 || h > 128) return;
  const int aw = r.width > 0 ? r.width : RectWidth(area_), ah = r.height > 0 ? r.height : RectHeight(area_);
  int x0 = 0, y0 = 0;
  if (r.disc.positionMode == 1) x0 = aw - w, y0 = ah - h - 3;
  else if (r.disc.positionMode != 0) x0 = aw / 2 - w / 2, y0 = ah / 2 - h / 2;
  auto pixels = plat::GetDCSurface(dc);
  if (!pixels) return;
  const uint8_t* table = DiscTable();
  const uint8_t cr = GetRValue(r.disc.colour), cg = GetGValue(r.disc.colour), cb = GetBValue(r.disc.colour);
  // Shade 0 gives half the colour and higher shades move it towards white: a channel of 200
  // becomes 100 at shade 0 and 100 + 155 * 123 / 255 = 174 at shade 123.
  auto shade = [](uint8_t c, uint8_t a) { return uint8_t(c / 2 + (255 - c / 2) * a / 255); };
  // Fractional steps of 128 / size: the disc gets the size asked for.
  const double sx = 128.0 / w, sy = 128.0 / h;
  for (int j = 0; j < h; ++j) {
    // A height of 50 steps 2.56 rows at a time, so the last row, 49, reads table row 125; with h
    // up to 128 the index stays below 128.
    const int ty = int(j * sy);
    for (int i = 0; i < w; ++i) {
      const int tx = int(i * sx);
      const uint8_t a = table[ty * 128 + tx];
      if (a >= 255 || (64.0 - tx) * (64.0 - tx) + (64.0 - ty) * (64.0 - ty) >= 3422.25) continue;
      const int px = x0 + i, py = y0 + j;
      // The position comes from the record's size, which may differ from the layer's, so pixels
      // that fall off the layer are dropped here.
      if (px < 0 || py < 0 || px >= pixels->Width() || py >= pixels->Height()) continue;
      pixels->Row(py)[px] = 0xFF000000u | uint32_t(shade(cr, a)) << 16 | uint32_t(shade(cg, a)) << 8 | shade(cb, a);
    }
  }
}

// Draws an 8 x 8 grid and hatches the cells whose bit is set. A byte is one row with its highest
// bit at the left, so 0xA0 marks columns 0 and 2. Sizes that do not divide by 8 leave a strip at
// the right or bottom: 1921 columns give cells of 240 and one column over.
void CMonitorDrawContext::DrawCellGrid(HDC dc, const PanelDrawRecord& r) {
  const int aw = r.width > 0 ? r.width : RectWidth(area_), ah = r.height > 0 ? r.height : RectHeight(area_);
  const int cw = aw / 8, ch = ah / 8;
  if (cw <= 0 || ch <= 0) return;
  HBRUSH grey = CreateSolidBrush(RGB(178, 178, 178));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(255, 0, 0));
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col) {
      RECT cell{col * cw, row * ch, (col + 1) * cw, (row + 1) * ch};
      if (r.cellBits[row] & (0x80 >> col)) {
        // Transparent mode keeps the gaps of the hatch black, so the picture shows between its
        // lines.
        const int oldMode = SetBkMode(dc, TRANSPARENT);
        FillRect(dc, &cell, hatch);
        SetBkMode(dc, oldMode);
      }
      FrameRect(dc, &cell, grey);
    }
  DeleteObject(hatch);
  DeleteObject(grey);
}

// Draws the line pixel by pixel with soft edges. Its end points are given on a 1920 x 1080 field
// and scaled to the layer: x of 960 on a 1280-wide layer becomes 640.
void CMonitorDrawContext::DrawLineOverlay(HDC dc, int sw, int sh, const LineMark& m) {
  auto pixels = plat::GetDCSurface(dc);
  if (!pixels) return;
  const double x1 = int(double(m.x1) * sw / 1920), y1 = int(double(m.y1) * sh / 1080);
  const double x2 = int(double(m.x2) * sw / 1920), y2 = int(double(m.y2) * sh / 1080);
  // Widths below 1 count as 1, so the line does not vanish.
  const double half = std::max<int16_t>(1, m.penWidth) / 2.0;
  const double dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
  // Only the box around the line, grown by half the pen and one pixel for the soft edge, is
  // visited. It is cut to the bitmap, so Row and the column index stay in range.
  const int l = std::max(0, int(std::min(x1, x2) - half - 1)), t = std::max(0, int(std::min(y1, y2) - half - 1));
  const int rr = std::min(pixels->Width() - 1, int(std::max(x1, x2) + half + 1));
  const int b = std::min(pixels->Height() - 1, int(std::max(y1, y2) + half + 1));
  const uint8_t cr = GetRValue(m.colour), cg = GetGValue(m.colour), cb = GetBValue(m.colour);
  // Anti-aliased: each pixel covered by how far its centre lies inside the pen.
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= rr; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      // u is the place on the line nearest to the pixel's centre, 0 at the start and 1 at the end.
      // Clamping it rounds the ends, and a line of zero length, where the division is avoided,
      // becomes a dot.
      double u = len2 > 0 ? ((px - x1) * dx + (py - y1) * dy) / len2 : 0;
      u = std::clamp(u, 0.0, 1.0);
      const double d = std::hypot(px - (x1 + u * dx), py - (y1 + u * dy));
      // Full cover up to half a pixel inside the pen's edge, none from half a pixel outside. For a
      // pen of 2, a distance of 0.9 gives 0.6.
      const double cover = std::clamp(half + 0.5 - d, 0.0, 1.0);
      if (cover <= 0) continue;
      uint32_t& p = pixels->Row(y)[x];
      // Mixes with what this layer already holds, which is black where nothing was painted.
      auto mix = [&](int shift, uint8_t c) { return uint32_t(std::lround(((p >> shift) & 0xFF) * (1 - cover) + c * cover)) << shift; };
      p = 0xFF000000u | mix(16, cr) | mix(8, cg) | mix(0, cb);
    }
}

// Paints the layer that covers the whole picture. The order decides what lies on top: zoom frames,
// guide marks, disc, cell grid, texts, and the line mark last.
void CMonitorDrawContext::DrawMarks(HDC dc, int sw, int sh, const PanelDrawRecord& r, const SubCellLabel* labels,
                                    const LineMark* lineMark) {
  const int f = fontHeight_;
  const int aw = r.width > 0 ? r.width : RectWidth(area_), ah = r.height > 0 ? r.height : RectHeight(area_);
  DrawZoomFrames(dc, sw, sh, r);
  DrawGuideMarks(dc, sw, sh, r);
  if (r.disc.on) DrawShadedDisc(dc, r);
  if (r.cellGridFlag) DrawCellGrid(dc, r);
  if (f > 0) {
    // labels may be null; otherwise it must hold subCellCount entries.
    for (int i = 0; labels && i < r.subCellCount; ++i) {
      const SubCellLabel& s = labels[i];
      DrawOutlinedText(dc, font_, std::string(s.line1, strnlen(s.line1, sizeof s.line1)).c_str(), s.left, s.top, 0,
                       r.textColour);
      const std::string line2(s.line2, strnlen(s.line2, sizeof s.line2));
      if (!line2.empty()) DrawOutlinedText(dc, font_, line2.c_str(), s.left, s.top + f, 0, r.textColour);
    }
    const std::string info(r.infoText, Len(r.infoText));
    if (!info.empty()) DrawOutlinedText(dc, font_, info.c_str(), 5, 2 * f + 8, 0, r.textColour);
  }
  if (eventHighlight_) {
    // The event text is a sixth of the picture's height, 180 at 1080, and has its own font, made
    // and deleted on each paint. largeText1 wins when both marks are on.
    const int big = ah / 6;
    const char* text = r.mark3On ? r.largeText1 : r.mark4On ? r.largeText2 : nullptr;
    if (text && big > 0) {
      const std::string t(text, strnlen(text, 32));
      HFONT font = CreateFontA(-big, 0, 0, 0, FW_NORMAL, 0, 0, 0, 1, 1, 2, 1, 34, r.fontFace[0] ? r.fontFace : "Sans-serif");
      const int keep = fontHeight_;
      // DrawOutlinedText takes its line step from fontHeight_, so the large size is set for this
      // one call and then put back for the other layers.
      fontHeight_ = big;
      DrawOutlinedText(dc, font, t.c_str(), aw / 2 - ((big / 2) * int(t.size())) / 2, ah / 2 - big / 2, 0, kWhite);
      fontHeight_ = keep;
      DeleteObject(font);
    }
  }
  if (lineMark) DrawLineOverlay(dc, sw, sh, *lineMark);
}

}  // namespace vorn::render
