/*
 * Turns a client size and a division number into panel rectangles, show and hide requests and
 * separator lines, keeping no state between calls. ComputeLayout and ComputeGridLines both take
 * their cell sizes from ComputeCellSizes, then split into single mode, special divisions and plain
 * square grids. The special divisions come from two tables, one of cells and one of line segments,
 * which describe the same arrangement and have to change together. The packing helpers at the end
 * carry the resulting numbers through window messages.
 */
#include "viewer/viewer_layout.h"

#include <algorithm>
#include <cmath>

namespace vorn::viewer {

// Sizes stay fractional so that rounding happens once, when a final coordinate is cut to int. A
// width of 1000 with k = 4 gives (1000 - 10) / 4 = 247.5. Entry 0 is the exception: it holds the
// full length with no gaps taken off.
CellSizes ComputeCellSizes(int w, int h) {
  CellSizes c;
  c.width[0] = float(std::max(w, 0));
  c.height[0] = float(std::max(h, 0));
  // Twelve entries are enough because divisions are clamped to kMaxPanels, 144, whose square root
  // is 12.
  for (int k = 2; k <= 12; ++k) {
    c.width[k - 1] = std::max(0.0f, float(double(w - (2 * k + 2)) / k));
    c.height[k - 1] = std::max(0.0f, float(double(h - (2 * k + 2)) / k));
  }
  return c;
}

int ShownPanelCount(int division) {
  switch (division) {
    case 3: return 2;
    case 60: return 10;
    case 63: return 13;
    default: return division;
  }
}

bool IsSpecialDivision(int d) {
  return d == 3 || d == 6 || d == 7 || d == 8 || d == 10 || d == 13 || d == 60 || d == 63;
}

namespace {

// A panel of a special layout: top-left cell and span in cells of the 4x4 grid.
struct Cell {
  int col, row, spanCols, spanRows;
};

// The position in the list is the panel index, so reordering cells moves panels. In division 13
// panel 0 is the 2x2 centre, 1 to 4 the top row, 5 to 8 the sides and 9 to 12 the bottom row. The
// list length must equal ShownPanelCount for the division, because SpecialRect indexes it
// unchecked. Divisions 3 and 6 get no cells here; SpecialRect works them out itself.
std::vector<Cell> SpecialCells(int division) {
  std::vector<Cell> cells;
  auto row = [&](int r) {
    for (int c = 0; c < 4; ++c) cells.push_back({c, r, 1, 1});
  };
  switch (division) {
    case 7:
      cells = {{0, 0, 2, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 1, 1}, {3, 2, 1, 1}, {2, 3, 1, 1}, {3, 3, 1, 1}};
      break;
    case 8:
      cells = {{0, 0, 3, 3}, {3, 0, 1, 1}, {3, 1, 1, 1}, {3, 2, 1, 1},
               {0, 3, 1, 1}, {1, 3, 1, 1}, {2, 3, 1, 1}, {3, 3, 1, 1}};
      break;
    case 10:
      cells = {{0, 0, 2, 2}, {2, 0, 2, 2}};
      row(2);
      row(3);
      break;
    case 13:
      cells = {{1, 1, 2, 2}};
      row(0);
      cells.push_back({0, 1, 1, 1});
      cells.push_back({3, 1, 1, 1});
      cells.push_back({0, 2, 1, 1});
      cells.push_back({3, 2, 1, 1});
      row(3);
      break;
    case 60:
      cells = {{0, 1, 2, 2}, {2, 1, 2, 2}};
      row(0);
      row(3);
      break;
    case 63:
      cells = {{0, 0, 2, 2}, {2, 0, 1, 1}, {3, 0, 1, 1}, {2, 1, 1, 1}, {3, 1, 1, 1}};
      row(2);
      row(3);
      break;
    default:
      break;
  }
  return cells;
}

PanelRect SpecialRect(int division, int i, const CellSizes& c) {
  const float w4 = c.width[3], h4 = c.height[3];
  if (division == 3) {
    // The two halves reach 3 pixels past the lower margin, as they always did.
    const float x = (i == 0 ? 0 : 2) * w4 + 2 * (i == 0 ? 0 : 2) + 2;
    return {int(x), 2, int(2 * w4 + 2), int(4 * h4 + 9)};
  }
  // Three columns by two rows, so the width comes from the three-cell entry and the height from
  // the two-cell one. The second row starts after one cell and two gaps, at h2 + 4.
  if (division == 6) {
    const float w3 = c.width[2], h2 = c.height[1];
    const int col = i % 3;
    const float x = col * w3 + 2 * col + 2;
    const float y = i < 3 ? 2 : h2 + 4;
    return {int(x), int(y), int(w3), int(h2)};
  }
  const auto cells = SpecialCells(division);
  const Cell& cell = cells[size_t(i)];
  const float x = cell.col * w4 + 2 * cell.col + 2;
  const float y = cell.row * h4 + 2 * cell.row + 2;
  // A spanning panel also covers the gaps inside it: two cells of 247.5 and one gap of 2 make 497.
  const float width = cell.spanCols * w4 + 2 * (cell.spanCols - 1);
  const float height = cell.spanRows * h4 + 2 * (cell.spanRows - 1);
  return {int(x), int(y), int(width), int(height)};
}

// Indexes outside the vector count as empty slots, so a short slotUsed is fine and focusIndex can
// be tested without a range check first.
bool Used(const LayoutInput& in, int i) {
  return i >= 0 && i < kMaxPanels && size_t(i) < in.slotUsed.size() && in.slotUsed[size_t(i)];
}

}  // namespace

LayoutResult ComputeLayout(const LayoutInput& in) {
  LayoutResult out;
  // With slot 0 empty the result is empty altogether, without even hide requests.
  if (!Used(in, 0)) return out;
  const int W = in.clientWidth, H = in.clientHeight;
  const CellSizes c = ComputeCellSizes(W, H);
  const int count = std::clamp(in.panelCount, 0, kMaxPanels);
  // Hide requests are made before the focused slot is tested, so an empty or out-of-range focus
  // hides the used panels and places none.
  if (in.singleMode) {
    for (int i = 0; i < count; ++i)
      if (i != in.focusIndex && Used(in, i)) out.hidden.push_back(i);
    if (Used(in, in.focusIndex)) {
      out.placed.push_back({in.focusIndex, {2, 2, std::max(W - 4, 0), std::max(H - 4, 0)}});
      out.shown.push_back(in.focusIndex);
    }
    return out;
  }
  // The clamp also keeps k below within 1 to 12, and so k - 1 inside the size arrays.
  const int division = std::clamp(in.division, 1, kMaxPanels);
  const int shown = std::min(ShownPanelCount(division), kMaxPanels);
  if (IsSpecialDivision(division)) {
    for (int i = 0; i < shown; ++i)
      if (Used(in, i)) out.placed.push_back({i, SpecialRect(division, i, c)});
  } else {
    // Division 16 gives k = 4; panel 5 then sits at column 1, row 1, and with a width of 1000 its
    // x is 247.5 + 2 + 2, cut to 251.
    const int k = int(std::floor(std::sqrt(double(division))));
    const float wk = c.width[k - 1], hk = c.height[k - 1];
    for (int i = 0; i < division; ++i) {
      if (!Used(in, i)) continue;
      PanelRect r;
      // This tests the number of panels, not the division: a lone panel fills the client area
      // without the 2 pixel margin that division 1 leaves when there are more panels.
      if (count == 1) {
        r = {0, 0, std::max(W, 0), std::max(H, 0)};
      } else if (k == 1) {
        r = {2, 2, std::max(W - 4, 0), std::max(H - 4, 0)};
      } else {
        const int col = i % k, row = i / k;
        r = {int(col * wk + 2 * col + 2), int(row * hk + 2 * row + 2), int(wk), int(hk)};
      }
      out.placed.push_back({i, r});
    }
  }
  for (int i = 0; i < shown; ++i)
    if (Used(in, i)) out.shown.push_back(i);
  // Panels past the division's count still exist and may be visible from a larger division, so
  // they are asked to hide.
  for (int i = shown; i < count; ++i)
    if (Used(in, i)) out.hidden.push_back(i);
  return out;
}

namespace {

// End points of the special separator tables.
enum Pt : int8_t { One, Wm1, Hm1, X1, X2, X3, X4, Y1, Y2, Y3, Y4 };
// The fixed coordinate is `at`, a y for a horizontal line and an x for a vertical one; `from` and
// `to` run along the other axis.
struct Seg {
  bool horizontal;
  Pt at, from, to;
};

// Lines stop where a panel spans cells. In division 7 the Y3 line starts at X2, since panel 2
// covers both lower rows on the left.
std::vector<Seg> SpecialSegments(int division) {
  switch (division) {
    case 3: return {{true, Y4, One, Wm1}, {false, X2, One, Hm1}, {false, X4, One, Hm1}};
    case 7:
      return {{true, Y2, One, X4}, {true, Y3, X2, X4}, {true, Y4, One, Wm1},
              {false, X2, One, Hm1}, {false, X3, Y2, Hm1}, {false, X4, One, Hm1}};
    case 8:
      return {{true, Y1, X3, X4}, {true, Y2, X3, X4}, {true, Y3, One, X4}, {true, Y4, One, Wm1},
              {false, X1, Y3, Hm1}, {false, X2, Y3, Hm1}, {false, X3, One, Hm1}, {false, X4, One, Hm1}};
    case 10:
      return {{true, Y2, One, Wm1}, {true, Y3, One, X4}, {true, Y4, One, Wm1},
              {false, X1, Y2, Hm1}, {false, X2, One, Hm1}, {false, X3, Y2, Hm1}, {false, X4, One, Hm1}};
    case 13:
      return {{true, Y1, One, Wm1}, {true, Y2, One, X1}, {true, Y2, X3, Wm1}, {true, Y3, One, Wm1},
              {true, Y4, One, Wm1}, {false, X1, One, Hm1}, {false, X2, One, Y1}, {false, X2, Y3, Hm1},
              {false, X3, One, Hm1}, {false, X4, One, Hm1}};
    case 60:
      return {{true, Y1, One, X4}, {true, Y3, One, X4}, {true, Y4, One, Wm1}, {false, X1, One, Y1},
              {false, X1, Y3, Hm1}, {false, X2, One, Hm1}, {false, X3, One, Y1}, {false, X3, Y3, Hm1},
              {false, X4, One, Hm1}};
    case 63:
      return {{true, Y1, X2, X4}, {true, Y2, One, X4}, {true, Y3, One, X4}, {true, Y4, One, Wm1},
              {false, X1, Y2, Hm1}, {false, X2, One, Hm1}, {false, X3, One, Hm1}, {false, X4, One, Hm1}};
    default: return {};
  }
}

}  // namespace

std::vector<GridSegment> ComputeGridLines(int W, int H, int division, bool singleMode) {
  std::vector<GridSegment> out = {{1, 1, W - 1, 1}, {W - 1, 1, W - 1, H - 1}, {W - 1, H - 1, 1, H - 1},
                                  {1, H - 1, 1, 1}};
  if (singleMode) return out;
  const CellSizes c = ComputeCellSizes(W, H);
  division = std::clamp(division, 1, kMaxPanels);
  if (division == 6) {
    const int h2 = int(c.height[1]);
    const int w3 = int(c.width[2]);
    out.push_back({1, h2, W - 1, h2});
    out.push_back({w3 + 2, 1, w3 + 2, H - 1});
    out.push_back({2 * w3 + 4, 1, 2 * w3 + 4, H - 1});
    return out;
  }
  if (IsSpecialDivision(division)) {
    const float w4 = c.width[3], h4 = c.height[3];
    auto value = [&](Pt p) -> int {
      switch (p) {
        case One: return 1;
        case Wm1: return W - 1;
        case Hm1: return H - 1;
        case X1: case X2: case X3: case X4: {
          // Separator k lies in the middle of the gap after k cells. With a width of 1000, X2 is 2
          // * 247.5 + 5 = 500, between a cell ending at 499 and one starting at 501. X4 comes to
          // 999, the right border itself.
          const int k = p - X1 + 1;
          return int(k * w4 + 2 * k + 1);
        }
        default: {
          const int k = p - Y1 + 1;
          return int(k * h4 + 2 * k + 1);
        }
      }
    };
    for (const Seg& s : SpecialSegments(division)) {
      const int at = value(s.at), from = value(s.from), to = value(s.to);
      if (s.horizontal) out.push_back({from, at, to, at});
      else out.push_back({at, from, at, to});
    }
    return out;
  }
  const int k = int(std::floor(std::sqrt(double(division))));
  const float wk = c.width[k - 1], hk = c.height[k - 1];
  // A grid of k cells has k - 1 separators each way, so k = 1 adds none. The offset 2 * i + 3 is
  // the special layouts' 2 * k + 1 counted from zero.
  for (int i = 0; i + 2 <= k; ++i) {
    const int y = int((i + 1) * hk + 2 * i + 3);
    const int x = int((i + 1) * wk + 2 * i + 3);
    out.push_back({1, y, W - 1, y});
    out.push_back({x, 1, x, H - 1});
  }
  return out;
}

// Out-of-range values stop at the limit instead of wrapping. The pass through uint16_t keeps a
// negative x from filling the upper half with sign bits: (-1, 2) packs to 0x0002FFFF.
uint32_t PackPoint(int x, int y) {
  const auto half = [](int v) { return uint32_t(uint16_t(int16_t(std::clamp(v, -32768, 32767)))); };
  return half(x) | (half(y) << 16);
}

uint32_t PackSize(int width, int height) {
  return PackPoint(std::clamp(width, 0, 32767), std::clamp(height, 0, 32767));
}

// Takes 64 bits so a whole message parameter fits; bits above the low 32 are ignored. The int16_t
// casts bring the sign back, so 0xFFFF reads as -1.
void UnpackPoint(uint64_t word, int& x, int& y) {
  x = int16_t(uint16_t(word & 0xFFFF));
  y = int16_t(uint16_t((word >> 16) & 0xFFFF));
}

}  // namespace vorn::viewer
