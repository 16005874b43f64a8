/*
 * Gives drawing and window code half-open rectangle arithmetic, the packing of signed coordinates
 * into message parameters, and a clip area built from many rectangles. Region is layered on the
 * free functions: Intersect and Subtract rebuild its list through IntersectRect and IsRectEmpty,
 * and Bounds folds it through UnionRect. The functions work on values and hold no shared state,
 * and Region does no locking of its own.
 */
#pragma once
// Points, sizes and rectangles as the drawing and window code passes them:
// right and bottom are exclusive.
#include <algorithm>
#include <vector>

#include "platform/base/types.h"

struct POINT {
  LONG x = 0;
  LONG y = 0;
};

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};

inline bool operator==(const POINT& a, const POINT& b) { return a.x == b.x && a.y == b.y; }
inline bool operator==(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline LONG RectWidth(const RECT& r) { return r.right - r.left; }
inline LONG RectHeight(const RECT& r) { return r.bottom - r.top; }
// Inverted rectangles count as empty too, which IntersectRect relies on to recognise inputs that
// do not meet.
inline bool IsRectEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
inline bool PtInRect(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}
inline RECT OffsetRect(RECT r, LONG dx, LONG dy) { return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
// Empty (all zero) when the two do not overlap.
inline RECT IntersectRect(const RECT& a, const RECT& b) {
  // Spans 0..10 and 20..30 give left 20 and right 10; that inverted result is replaced by zeros.
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return IsRectEmpty(r) ? RECT{} : r;
}
inline RECT UnionRect(const RECT& a, const RECT& b) {
  // Skipping empty inputs keeps an all-zero rectangle from stretching the union to the origin.
  if (IsRectEmpty(a)) return b;
  if (IsRectEmpty(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}
inline bool RectContains(const RECT& outer, const RECT& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Mouse and move parameters pack two signed 16-bit values.
inline LPARAM MakePointParam(LONG x, LONG y) {
  // Going through uint16_t stops a negative x from spreading its sign bits into y's half: (-1, 2)
  // packs as 0x0002FFFF.
  return LPARAM(uint32_t(uint16_t(int16_t(x))) | (uint32_t(uint16_t(int16_t(y))) << 16));
}
// The int16_t step restores the sign, so 0xFFFF reads back as -1.
inline LONG GetXParam(LPARAM lp) { return int16_t(uint16_t(uint32_t(lp) & 0xFFFF)); }
inline LONG GetYParam(LPARAM lp) { return int16_t(uint16_t(uint32_t(lp) >> 16)); }
inline WORD LOWORD(uintptr_t v) { return WORD(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return WORD((v >> 16) & 0xFFFF); }
inline SHORT GetWheelDelta(WPARAM wp) { return SHORT(HIWORD(wp)); }

namespace plat {

// A set of disjoint rectangles: the visible part of a window, a clip area.
class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r) {
    if (!IsRectEmpty(r)) rects_.push_back(r);
  }
  const std::vector<RECT>& Rects() const { return rects_; }
  bool IsEmpty() const { return rects_.empty(); }
  bool Contains(POINT p) const {
    for (const RECT& r : rects_)
      if (PtInRect(r, p)) return true;
    return false;
  }
  void Intersect(const RECT& clip) {
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
      RECT i = IntersectRect(r, clip);
      if (!IsRectEmpty(i)) out.push_back(i);
    }
    rects_.swap(out);
  }
  // Cuts each overlapped rectangle into at most four disjoint pieces. The top and bottom pieces
  // take the full width, the side pieces just the rows between them, so no corner is covered
  // twice. Taking {2,3,6,7} from {0,0,10,10} leaves {0,0,10,3}, {0,7,10,10}, {0,3,2,7} and
  // {6,3,10,7}.
  void Subtract(const RECT& cut) {
    std::vector<RECT> out;
    for (const RECT& r : rects_) {
      RECT i = IntersectRect(r, cut);
      if (IsRectEmpty(i)) {
        out.push_back(r);
        continue;
      }
      if (r.top < i.top) out.push_back({r.left, r.top, r.right, i.top});
      if (i.bottom < r.bottom) out.push_back({r.left, i.bottom, r.right, r.bottom});
      if (r.left < i.left) out.push_back({r.left, i.top, i.left, i.bottom});
      if (i.right < r.right) out.push_back({i.right, i.top, r.right, i.bottom});
    }
    rects_.swap(out);
  }
  void Offset(LONG dx, LONG dy) {
    for (RECT& r : rects_) r = OffsetRect(r, dx, dy);
  }
  RECT Bounds() const {
    // The empty start value is dropped by UnionRect at the first rectangle; an empty region
    // returns it unchanged.
    RECT b{};
    for (const RECT& r : rects_) b = UnionRect(b, r);
    return b;
  }

 private:
  std::vector<RECT> rects_;
};

}  // namespace plat
