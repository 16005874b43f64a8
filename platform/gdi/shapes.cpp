/*
 * Draws lines, rectangles and rounded shapes with a device context's pen and brush. The exported
 * calls look up the DC and lock its target before the helpers write pixels, since the helpers take
 * no lock themselves; LineTo and Rectangle first divert printer DCs to the Print functions. Lines
 * go through PenLine, wide frames through PenBand, and rounded shapes through FillShape as one
 * span per row. The dash phase is kept in the DC, so dashes run on from line to line until
 * MoveToEx, Polyline or a thin Rectangle restarts them.
 */
#include <cmath>
#include <vector>

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {
namespace {

// Dash patterns of the styled one-pixel pens: lengths of on, off, on, ...
const std::vector<int>& Pattern(int style) {
  static const std::vector<int> kSolid{};
  static const std::vector<int> kDash{18, 6};
  static const std::vector<int> kDot{3, 3};
  static const std::vector<int> kDashDot{9, 6, 3, 6};
  static const std::vector<int> kDashDotDot{9, 3, 3, 3, 3, 3};
  switch (style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return kSolid;
  }
}

// Whether step n of a styled line is drawn ("on").
bool PatternOn(const std::vector<int>& pattern, int n) {
  // The pattern must not be empty, or the modulo would divide by zero; PenLine checks that. For 9,
  // 6, 3, 6 the period is 24: step 40 becomes 16, then 7, then 1, which is under the 3 at even
  // index 2, so it is drawn.
  int period = 0;
  for (int v : pattern) period += v;
  n %= period;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (n < pattern[i]) return i % 2 == 0;
    n -= pattern[i];
  }
  return true;
}

void Stamp(DC& dc, int x, int y, int width, uint32_t pixel) {
  if (width <= 1) {
    PlotPen(dc, x, y, pixel);
    return;
  }
  // A round nib of the pen's width centred on the point.
  const double r = width / 2.0;
  // Odd widths centre on the middle of pixel (x, y), even ones on its top-left corner. For width 4
  // the corner pixels lie at 1.5, 1.5: 4.5 exceeds r * r = 4, so 12 of the 16 are plotted.
  const double centre = width % 2 ? 0.5 : 0.0;
  const int lo = -(width / 2);
  for (int dy = lo; dy < lo + width; ++dy)
    for (int dx = lo; dx < lo + width; ++dx) {
      const double cx = dx + 0.5 - centre, cy = dy + 0.5 - centre;
      if (cx * cx + cy * cy <= r * r) PlotPen(dc, x + dx, y + dy, pixel);
    }
}

// A pen line from (x0, y0) to (x1, y1), the end excluded for thin pens.
void PenLine(DC& dc, int x0, int y0, int x1, int y1) {
  const Pen& pen = *dc.pen;
  if (pen.style == PS_NULL) return;
  const uint32_t on = PixelFromColor(pen.color);
  const uint32_t gap = PixelFromColor(dc.bkColor);
  const bool styled = pen.width <= 1 && !Pattern(pen.style).empty();
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // Bresenham's error term decides after each pixel whether x, y or both advance. From (0, 0) to
  // (3, 1) it starts at 3 - 1 = 2, and a thin pen plots (0, 0), (1, 0) and (2, 1).
  int err = dx + dy;
  int x = x0, y = y0;
  for (;;) {
    const bool last = x == x1 && y == y1;
    // A joined line starts on this pixel, so it is left to that one. A thin line of zero length
    // therefore draws nothing, while a wide pen still stamps one nib.
    if (last && pen.width <= 1) break;
    if (!styled) {
      Stamp(dc, x, y, pen.width, on);
    } else if (PatternOn(Pattern(pen.style), dc.styleStep)) {
      PlotPen(dc, x, y, on);
    } else if (dc.bkMode == OPAQUE) {
      PlotPen(dc, x, y, gap);
    }
    ++dc.styleStep;
    if (last) break;
    int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x += sx; }
    if (e2 <= dx) { err += dx; y += sy; }
  }
}

void PenBand(DC& dc, RECT r) {
  const uint32_t on = PixelFromColor(dc.pen->color);
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) PlotPen(dc, x, y, on);
}

// A shape given by its span on each row: brush inside, a one-pixel pen
// outline where a neighbour lies outside.
template <typename SpanFn>
void FillShape(DC& dc, int left, int top, int right, int bottom, SpanFn span) {
  if (right <= left || bottom <= top) return;
  const int rows = bottom - top;
  // The extra empty row at each end lets inside() look one row above and below the shape, so its
  // top and bottom rows count as edges.
  std::vector<std::pair<int, int>> spans(size_t(rows) + 2, {0, 0});
  for (int i = 0; i < rows; ++i) spans[size_t(i) + 1] = span(top + i);
  const bool outline = dc.pen->style != PS_NULL;
  const uint32_t penPixel = PixelFromColor(dc.pen->color);
  auto inside = [&](int row, int x) {
    const auto& s = spans[size_t(row) + 1];
    return x >= s.first && x < s.second;
  };
  for (int i = 0; i < rows; ++i) {
    const auto [x0, x1] = spans[size_t(i) + 1];
    for (int x = x0; x < x1; ++x) {
      const bool edge = !inside(i - 1, x) || !inside(i + 1, x) || !inside(i, x - 1) || !inside(i, x + 1);
      if (edge && outline) {
        PlotPen(dc, x, top + i, penPixel);
      } else if (dc.brush) {
        uint32_t p;
        // BrushPixel, the clip and Row work in target coordinates, so the origin is added here;
        // PlotPen is given logical ones.
        POINT d{x + dc.origin.x, top + i + dc.origin.y};
        if (BrushPixel(dc, *dc.brush, d.x, d.y, &p) && dc.clip.Contains(d)) dc.target->Row(d.y)[d.x] = p;
      }
    }
  }
}

}  // namespace
}  // namespace plat::gdi

using namespace plat::gdi;

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (previous) *previous = dc->position;
  dc->position = {x, y};
  dc->styleStep = 0;
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (dc->printer) return PrintLineTo(*dc, x, y);
  {
    auto lock = dc->target->Lock();
    PenLine(*dc, dc->position.x, dc->position.y, x, y);
  }
  dc->position = {x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  auto dc = FindDC(hdc);
  if (!dc || !points || count < 2) return FALSE;
  dc->styleStep = 0;
  auto lock = dc->target->Lock();
  for (int i = 1; i < count; ++i) PenLine(*dc, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  if (dc->printer) return PrintRectangle(*dc, left, top, right, bottom);
  if (right < left) std::swap(left, right);
  if (bottom < top) std::swap(top, bottom);
  const Pen& pen = *dc->pen;
  auto lock = dc->target->Lock();
  if (pen.style == PS_NULL) {
    // Without an outline the interior is one pixel smaller, as in Win32.
    FillWithBrush(*dc, {left, top, right - 1, bottom - 1}, dc->brush.get(), PATCOPY);
    return TRUE;
  }
  FillWithBrush(*dc, {left + 1, top + 1, right - 1, bottom - 1}, dc->brush.get(), PATCOPY);
  const int w = pen.width;
  if (w <= 1) {
    dc->styleStep = 0;
    // Each side omits its end pixel, which the next side starts on, and the dashes run on around
    // the corners.
    PenLine(*dc, left, top, right - 1, top);
    PenLine(*dc, right - 1, top, right - 1, bottom - 1);
    PenLine(*dc, right - 1, bottom - 1, left, bottom - 1);
    PenLine(*dc, left, bottom - 1, left, top);
    return TRUE;
  }
  // Wide outlines are centred on the edges, or inside them for
  // PS_INSIDEFRAME.
  const int lo = pen.style == PS_INSIDEFRAME ? 0 : w / 2;
  // With w = 5, left = 10 and right = 30 the side bands cover columns 8 to 12 and 27 to 31,
  // centred on 10 and 29; with PS_INSIDEFRAME they cover 10 to 14 and 25 to 29.
  const int l = left - lo, t = top - lo;
  const int r = pen.style == PS_INSIDEFRAME ? right : right - 1 - w / 2 + w;
  const int b = pen.style == PS_INSIDEFRAME ? bottom : bottom - 1 - w / 2 + w;
  PenBand(*dc, {l, t, r, t + w});
  PenBand(*dc, {l, b - w, r, b});
  PenBand(*dc, {l, t + w, l + w, b - w});
  PenBand(*dc, {r - w, t + w, r, b - w});
  return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  auto dc = FindDC(hdc);
  if (!dc) return FALSE;
  const double rx = std::min(cornerWidth, right - left) / 2.0;
  const double ry = std::min(cornerHeight, bottom - top) / 2.0;
  auto lock = dc->target->Lock();
  FillShape(*dc, left, top, right, bottom, [&](int y) -> std::pair<int, int> {
    double dy = 0;
    if (y < top + ry) dy = top + ry - (y + 0.5);
    if (y >= bottom - ry) dy = (y + 0.5) - (bottom - ry);
    int inset = 0;
    // For a 10 by 10 ellipse, row 0 has its centre 4.5 above the middle: 5 - 5 * sqrt(1 - 0.81)
    // rounds to 3, so the span runs from 3 to 7, end excluded. A zero ry skips the division and
    // leaves the corners square.
    if (dy > 0 && ry > 0) inset = int(std::lround(rx - rx * std::sqrt(std::max(0.0, 1 - (dy / ry) * (dy / ry)))));
    return {left + inset, right - inset};
  });
  return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return RoundRect(hdc, left, top, right, bottom, right - left, bottom - top);
}
