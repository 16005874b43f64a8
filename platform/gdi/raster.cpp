/*
 * Fills, copies and stretches pixels on memory surfaces, combining pattern, source and destination
 * through raster operation codes. The public functions resolve handles, take the surface lock and
 * pass nearly all the work to Blit, which maps coordinates, clips and writes; StretchDIBits hands
 * printer contexts to PrintStretchDIBits instead. Surfaces and DIBs both reach Blit as a Source
 * view that borrows their pixels. Blit, FillWithBrush and PlotPen take no lock themselves, so
 * their callers must hold the one of the target.
 */
#include <cstring>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

// Works on all 32 bits of a pixel at once. The listed cases are shortcuts for common codes and
// give what the loop below would.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFFu;
    case 0xEE: return s | d;
    case 0x88: return s & d;
    case 0x66: return s ^ d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x5A: return p ^ d;
    default: break;
  }
  // Bit i of the code is the result for pattern, source and destination
  // bits (i >> 2, i >> 1, i) & 1.
  uint32_t r = 0;
  // Code 0xB8 has bits 3, 4, 5 and 7 set, which add up to (s & d) | (p & ~s): the destination
  // stays where the source is 1 and the pattern shows where it is 0.
  for (int i = 0; i < 8; ++i)
    if (code & (1 << i)) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  return r;
}

// The mode less one is a four-entry truth table indexed by pen and destination bit. R2_XORPEN is
// 7, so the code is 6 with bits 1 and 2 set, giving pen ^ dest.
uint32_t Rop2(int mode, uint32_t pen, uint32_t dest) {
  if (mode == R2_COPYPEN) return pen;
  const int code = mode - 1;
  uint32_t r = 0;
  for (int i = 0; i < 4; ++i)
    if (code & (1 << i)) r |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dest : ~dest);
  return r;
}

namespace {

// An 8 by 8 tile in surface coordinates, so neighbouring fills line up. The mask also wraps
// negative positions: -1 becomes 7.
bool HatchBit(int hatch, int x, int y) {
  x &= 7;
  y &= 7;
  switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 0 || y == 0;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return false;
  }
}

// The pattern matters if the high and low halves of the table differ: 0xF0 gives true, 0xCC false.
bool UsesPattern(uint8_t c) { return ((c >> 4) ^ c) & 0x0F; }
// Compares the entries for source bit 0 with those for source bit 1: 0xCC gives true, 0xF0 false.
bool UsesSource(uint8_t c) { return ((c >> 2) ^ c) & 0x33; }

// Where one row of a blit's source comes from.
struct Source {
  const uint8_t* top = nullptr;  // first byte of the top row
  // Negative for a bottom-up DIB, whose top row is stored last.
  ptrdiff_t stride = 0;          // bytes from one row to the next one down
  int width = 0;
  int height = 0;
  int bpp = 32;
  // Has no bounds check; MapAxis and Average keep x and y inside the image.
  uint32_t At(int x, int y) const {
    const uint8_t* p = top + stride * y + x * (bpp / 8);
    if (bpp == 32) {
      uint32_t v;
      // Copied because the caller's DIB bits need not be aligned for a 32-bit read.
      std::memcpy(&v, p, 4);
      return v;
    }
    return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
};

Source FromSurface(const Surface& s) {
  Source src;
  src.width = s.Width();
  src.height = s.Height();
  src.top = reinterpret_cast<const uint8_t*>(s.Row(0));
  // Taken from the distance between two real rows; a surface of one row has no second row to
  // measure.
  src.stride = s.Height() > 1 ? reinterpret_cast<const uint8_t*>(s.Row(1)) - src.top : ptrdiff_t(s.Width()) * 4;
  return src;
}

// Source index for destination steps first..last-1 of dstLen, -1 outside
// the source image.
std::vector<int> MapAxis(int first, int last, int dstLen, int srcStart, int srcLen, bool flip, int limit) {
  // Steps 0 to 3 of 4 over 2 source pixels starting at 10 give 10, 10, 11, 11, or 11, 11, 10, 10
  // when flipped. With a limit of 11 each 11 becomes -1. dstLen must not be 0, which Blit has
  // ruled out.
  std::vector<int> map(static_cast<size_t>(std::max(last - first, 0)));
  for (int i = first; i < last; ++i) {
    const int64_t k = (int64_t(i) * srcLen) / dstLen;
    const int64_t v = flip ? int64_t(srcStart) + srcLen - 1 - k : int64_t(srcStart) + k;
    map[size_t(i - first)] = v >= 0 && v < limit ? int(v) : -1;
  }
  return map;
}

// Mean colour of the box, each end exclusive, over the part inside the image. Channels round down
// and the result is opaque; a box wholly outside gives 0.
uint32_t Average(const Source& src, int x0, int x1, int y0, int y1) {
  uint32_t r = 0, g = 0, b = 0, n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, src.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, src.width); ++x) {
      uint32_t v = src.At(x, y);
      r += (v >> 16) & 0xFF;
      g += (v >> 8) & 0xFF;
      b += v & 0xFF;
      ++n;
    }
  if (!n) return 0;
  return 0xFF000000u | ((r / n) << 16) | ((g / n) << 8) | (b / n);
}

// The one blit routine: destination rectangle in logical coordinates,
// optional source, sizes may be negative to mirror.
BOOL Blit(DC& dc, int x, int y, int w, int h, const Source* src, int sx, int sy, int sw, int sh, DWORD rop,
          const Brush* brush) {
  const uint8_t code = uint8_t(rop >> 16);
  // The only failure; a blit with nothing to draw returns TRUE.
  if (UsesSource(code) && !src) return FALSE;
  bool flipX = false, flipY = false;
  // x = 10 with w = -4 becomes x = 6 with w = 4, mirrored. The flags toggle, so negative sizes on
  // both source and destination cancel out.
  if (w < 0) { x += w; w = -w; flipX = !flipX; }
  if (h < 0) { y += h; h = -h; flipY = !flipY; }
  if (sw < 0) { sx += sw; sw = -sw; flipX = !flipX; }
  if (sh < 0) { sy += sh; sh = -sh; flipY = !flipY; }
  if (w == 0 || h == 0) return TRUE;
  if (src && (sw == 0 || sh == 0)) return TRUE;
  // Far-off coordinates cannot reach a surface; keep the sums in range.
  constexpr int64_t kFar = int64_t(1) << 30;
  const int64_t left = int64_t(x) + dc.origin.x, top = int64_t(y) + dc.origin.y;
  // Beyond this range the conversion to LONG below could overflow. The sums are 64-bit for the
  // same reason.
  if (left > kFar || top > kFar || left + w < -kFar || top + h < -kFar) return TRUE;
  const RECT dest{LONG(left), LONG(top), LONG(std::min(left + w, kFar)), LONG(std::min(top + h, kFar))};
  // Only the part that can land anywhere is mapped.
  const RECT reach = IntersectRect(dest, dc.clip.Bounds());
  // Keeps the maps as small as the visible part, even for a huge stretch.
  if (IsRectEmpty(reach)) return TRUE;
  Surface& target = *dc.target;
  std::vector<int> mapX, mapY;
  // Averaging helps only when at least one axis shrinks; other stretches take the nearest mapped
  // pixel.
  const bool average = src && dc.stretchMode == HALFTONE && (sw > w || sh > h);
  // The maps begin at the first reachable pixel, so lookups subtract these offsets.
  const int i0 = reach.left - dest.left, j0 = reach.top - dest.top;
  if (src) {
    mapX = MapAxis(i0, reach.right - dest.left, w, sx, sw, flipX, src->width);
    mapY = MapAxis(j0, reach.bottom - dest.top, h, sy, sh, flipY, src->height);
  }
  // The clip is the sole bounds check for writes, so it must lie within the target. Its rectangles
  // must not overlap either, or an operation such as XOR would hit a pixel twice.
  for (const RECT& clip : dc.clip.Rects()) {
    RECT r = IntersectRect(reach, clip);
    for (int ty = r.top; ty < r.bottom; ++ty) {
      const int j = ty - dest.top;
      // Destination rows and columns that map outside the source keep their pixels.
      if (src && mapY[size_t(j - j0)] < 0) continue;
      uint32_t* row = target.Row(ty);
      for (int tx = r.left; tx < r.right; ++tx) {
        const int i = tx - dest.left;
        uint32_t s = 0;
        if (src) {
          if (mapX[size_t(i - i0)] < 0) continue;
          if (average) {
            // The source span of one destination pixel: shrinking 6 columns to 2, pixel 1 covers
            // columns 3 to 5. On an axis that grows the span can be empty, so the call below
            // widens it to at least one pixel.
            int ax0 = sx + int(int64_t(flipX ? w - 1 - i : i) * sw / w);
            int ax1 = sx + int(int64_t((flipX ? w - 1 - i : i) + 1) * sw / w);
            int ay0 = sy + int(int64_t(flipY ? h - 1 - j : j) * sh / h);
            int ay1 = sy + int(int64_t((flipY ? h - 1 - j : j) + 1) * sh / h);
            s = Average(*src, ax0, std::max(ax1, ax0 + 1), ay0, std::max(ay1, ay0 + 1));
          } else {
            s = src->At(mapX[size_t(i - i0)], mapY[size_t(j - j0)]);
          }
        }
        uint32_t p = 0;
        // A null brush, or the gap of a transparent hatch, leaves the pixel.
        if (UsesPattern(code) && (!brush || !BrushPixel(dc, *brush, tx, ty, &p))) continue;
        // Plain copies skip the call and do not read the destination.
        row[tx] = code == 0xCC ? s : Rop3(code, p, s, row[tx]);
      }
    }
  }
  return TRUE;
}

// INT32_MIN is refused because its absolute value does not fit an int, and FromDib and the printer
// path both take it.
bool ValidDib(const BITMAPINFO* info, const void* bits, UINT usage) {
  if (!info || !bits || usage != DIB_RGB_COLORS) return false;
  const auto& h = info->bmiHeader;
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  if (h.biBitCount == 24) return h.biCompression == BI_RGB;
  if (h.biBitCount == 32) return h.biCompression == BI_RGB || h.biCompression == BI_BITFIELDS;
  return false;
}

// Rows of a DIB seen from the top; the source y of a bottom-up DIB counts
// from its bottom row.
Source FromDib(const BITMAPINFO* info, const void* bits) {
  const auto& h = info->bmiHeader;
  Source src;
  src.bpp = h.biBitCount;
  src.width = h.biWidth;
  src.height = std::abs(h.biHeight);
  // Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, stored as 16 bytes.
  const ptrdiff_t rowBytes = ((ptrdiff_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  const auto* base = static_cast<const uint8_t*>(bits);
  if (h.biHeight > 0) {
    // The last stored row is the picture's top, so the view starts there and steps backwards.
    src.top = base + rowBytes * (src.height - 1);
    src.stride = -rowBytes;
  } else {
    src.top = base;
    src.stride = rowBytes;
  }
  return src;
}

}  // namespace

// False means the pixel stays as it is and out is not written. A hatch's gaps are painted with the
// background colour in OPAQUE mode only.
bool BrushPixel(const DC& dc, const Brush& brush, int x, int y, uint32_t* out) {
  switch (brush.style) {
    case Brush::Style::Solid:
      *out = PixelFromColor(brush.color);
      return true;
    case Brush::Style::Null:
      return false;
    case Brush::Style::Hatch:
      if (HatchBit(brush.hatch, x, y)) {
        *out = PixelFromColor(brush.color);
        return true;
      }
      if (dc.bkMode == OPAQUE) {
        *out = PixelFromColor(dc.bkColor);
        return true;
      }
      return false;
  }
  return false;
}

// There is no source here, so a rop that uses one draws nothing.
void FillWithBrush(DC& dc, RECT r, const Brush* brush, DWORD rop) {
  Blit(dc, r.left, r.top, RectWidth(r), RectHeight(r), nullptr, 0, 0, 0, 0, rop, brush);
}

void PlotPen(DC& dc, int x, int y, uint32_t pixel) {
  POINT p{x + dc.origin.x, y + dc.origin.y};
  // Keeps the row access below within the surface as well as within the clip.
  if (!dc.clip.Contains(p)) return;
  uint32_t* d = dc.target->Row(p.y) + p.x;
  *d = Rop2(dc.rop2, pixel, *d);
}

}  // namespace plat::gdi

using namespace plat::gdi;

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop) {
  // Equal sizes mean no scaling, and a negative width or height mirrors both sides, so the picture
  // is not mirrored.
  return StretchBlt(dst, x, y, width, height, src, srcX, srcY, width, height, rop);
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop) {
  auto d = FindDC(dst);
  if (!d) return FALSE;
  std::shared_ptr<DC> s = src ? FindDC(src) : nullptr;
  // A null source is allowed for codes that need none; a handle that cannot be found is an error.
  if (src && !s) return FALSE;
  if (!s) {
    auto lock = d->target->Lock();
    return Blit(*d, x, y, width, height, nullptr, 0, 0, 0, 0, rop, d->brush.get());
  }
  const plat::Surface& from = *s->target;
  // Compares surfaces, not handles. The case must be split off before the scoped_lock below, which
  // would otherwise be given the same mutex twice.
  if (s->target == d->target) {
    auto lock = from.Lock();
    // A copy keeps the source intact when both contexts share one surface.
    auto copy = plat::Surface::Create(from.Width(), from.Height());
    if (!copy) return FALSE;
    for (int row = 0; row < from.Height(); ++row)
      std::memcpy(copy->Row(row), from.Row(row), size_t(from.Width()) * 4);
    Source view = FromSurface(*copy);
    // Blit adds the destination's origin only, so the source's is added here.
    return Blit(*d, x, y, width, height, &view, srcX + s->origin.x, srcY + s->origin.y, srcWidth, srcHeight, rop,
                d->brush.get());
  }
  // Both at once: two threads may blit between the same pair either way.
  std::scoped_lock lock(from.Mutex(), d->target->Mutex());
  Source view = FromSurface(from);
  return Blit(*d, x, y, width, height, &view, srcX + s->origin.x, srcY + s->origin.y, srcWidth, srcHeight, rop,
              d->brush.get());
}

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
  auto dc = FindDC(hdc);
  if (!dc || UsesSource(uint8_t(rop >> 16))) return FALSE;
  auto lock = dc->target->Lock();
  return Blit(*dc, x, y, width, height, nullptr, 0, 0, 0, 0, rop, dc->brush.get());
}

int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  auto dc = FindDC(hdc);
  if (!dc || !ValidDib(info, bits, usage)) return 0;
  // The raster operation is not passed on; a printer gets a plain copy.
  if (dc->printer) return PrintStretchDIBits(*dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, bits, info);
  Source src = FromDib(info, bits);
  int top = srcY;
  // Blit counts from the top. With 50 rows, srcY 10 and srcHeight 20 this gives 20, so rows 20 to
  // 39 are read.
  if (info->bmiHeader.biHeight > 0) top = src.height - srcY - srcHeight;
  auto lock = dc->target->Lock();
  if (!Blit(*dc, x, y, width, height, &src, srcX, top, srcWidth, srcHeight, rop, dc->brush.get())) return 0;
  // The rows asked for, even if clipping hid some of them.
  return std::abs(srcHeight);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!ValidDib(info, bits, usage) || startScan != 0) return 0;
  const int h = std::abs(info->bmiHeader.biHeight);
  // The whole image must be supplied in one call, starting at scan 0.
  if (scanLines < UINT(h)) return 0;  // banded transfers are not used
  if (StretchDIBits(hdc, x, y, int(width), int(height), srcX, srcY, int(width), int(height), bits, info, usage,
                    SRCCOPY) == 0)
    return 0;
  return int(scanLines);
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info, UINT usage) {
  auto b = FindAs<Bitmap>(bitmap, Kind::Bitmap);
  if (!FindDC(hdc) || !b || !info || usage != DIB_RGB_COLORS) return 0;
  plat::Surface& s = *b->surface;
  auto& h = info->bmiHeader;
  // Without a buffer this is a query: the header is filled in for a 32-bit bottom-up image so that
  // the caller can allocate biSizeImage bytes.
  if (!bits) {
    h.biWidth = s.Width();
    h.biHeight = s.Height();
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(s.Width()) * DWORD(s.Height()) * 4;
    return s.Height();
  }
  // Nothing is scaled, so the header must match the bitmap's size; the sign of biHeight picks the
  // row order.
  if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biWidth != s.Width() || h.biHeight == 0 ||
      std::abs(h.biHeight) != s.Height())
    return 0;
  const bool bottomUp = h.biHeight > 0;
  const size_t rowBytes = ((size_t(s.Width()) * h.biBitCount + 31) / 32) * 4;
  // Stops at the last row; a start beyond it copies nothing and returns 0.
  const UINT end = std::min<UINT>(startScan + scanLines, UINT(s.Height()));
  auto lock = s.Lock();
  int copied = 0;
  for (UINT scan = startScan; scan < end; ++scan, ++copied) {
    // Scan lines count in the DIB's own row order.
    const int sourceRow = bottomUp ? s.Height() - 1 - int(scan) : int(scan);
    // The first requested scan lands at the start of the buffer, whatever startScan is.
    auto* out = static_cast<uint8_t*>(bits) + size_t(scan - startScan) * rowBytes;
    const uint32_t* in = s.Row(sourceRow);
    if (h.biBitCount == 32) {
      std::memcpy(out, in, size_t(s.Width()) * 4);
    } else {
      for (int x = 0; x < s.Width(); ++x) {
        out[x * 3] = uint8_t(in[x]);
        out[x * 3 + 1] = uint8_t(in[x] >> 8);
        out[x * 3 + 2] = uint8_t(in[x] >> 16);
      }
      // Clears the padding so that no old buffer contents remain in the row.
      std::memset(out + s.Width() * 3, 0, rowBytes - size_t(s.Width()) * 3);
    }
  }
  return copied;
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = FindDC(hdc);
  auto b = FindAs<Brush>(brush, Kind::Brush);
  if (!dc || !rect || !b) return 0;
  auto lock = dc->target->Lock();
  // PATCOPY makes the brush the only input, and 1 is returned even if the clip hides the whole
  // rectangle.
  FillWithBrush(*dc, *rect, b.get(), PATCOPY);
  return 1;
}

int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush) {
  auto dc = FindDC(hdc);
  auto b = FindAs<Brush>(brush, Kind::Brush);
  if (!dc || !rect || !b) return 0;
  const RECT& r = *rect;
  if (IsRectEmpty(r)) return 1;
  // One lock spans the four strips, so no other thread that takes it sees half a frame.
  auto lock = dc->target->Lock();
  FillWithBrush(*dc, {r.left, r.top, r.right, r.top + 1}, b.get(), PATCOPY);
  FillWithBrush(*dc, {r.left, r.bottom - 1, r.right, r.bottom}, b.get(), PATCOPY);
  // The sides leave out the corner rows: for 0, 0, 10, 5 the top is row 0, the bottom row 4 and
  // the sides rows 1 to 3.
  FillWithBrush(*dc, {r.left, r.top + 1, r.left + 1, r.bottom - 1}, b.get(), PATCOPY);
  FillWithBrush(*dc, {r.right - 1, r.top + 1, r.right, r.bottom - 1}, b.get(), PATCOPY);
  return 1;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p{x + dc->origin.x, y + dc->origin.y};
  // A point outside the clip is refused, which also keeps the row access in bounds; GetPixel
  // applies the same rule to reads.
  if (!dc->clip.Contains(p)) return CLR_INVALID;
  auto lock = dc->target->Lock();
  // Writes the colour directly, without the pen's raster operation.
  dc->target->Row(p.y)[p.x] = plat::PixelFromColor(color);
  return color & 0xFFFFFF;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  POINT p{x + dc->origin.x, y + dc->origin.y};
  if (!dc->clip.Contains(p)) return CLR_INVALID;
  auto lock = dc->target->Lock();
  return plat::ColorFromPixel(dc->target->Pixel(p.x, p.y));
}
