#pragma once
// A 32-bit pixel buffer: the framebuffer of a top-level window and the pixels
// of every bitmap. A pixel is 0xXXRRGGBB in memory order B, G, R, X (the
// 32-bit DIB layout); the fourth byte carries no meaning.
//
// Threads: renderers draw into panel windows from decode threads while the
// user-interface thread paints, resizes and presents the same framebuffer.
// Each surface has one lock guarding its pixels. Every drawing call, blit,
// text call, resize copy, presenter upload, PNG write and DIB read holds it
// for the whole call (never per pixel), and never calls back into windows or
// user code while holding it. The size never changes: a resize makes a new
// surface.
//
// Lock order: the window tree's lock, then a surface lock. Nothing else is
// taken while a surface lock is held (text is laid out and glyphs rendered
// before it; the context and object tables are looked up before it), except
// a second surface: a blit between two takes both at once through
// std::scoped_lock, which cannot deadlock against the opposite blit.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/types.h"

namespace plat {

class Surface {
 public:
  // Rows are stored bottom-up when requested, as a bottom-up DIB section
  // lays them out; Row() always counts from the top. Null for a size that is
  // negative or too large.
  enum class Layout { TopDown, BottomUp };
  static std::shared_ptr<Surface> Create(int width, int height, Layout layout = Layout::TopDown,
                                         uint32_t fill = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Layout RowLayout() const { return layout_; }
  uint32_t* Row(int y) { return data_.data() + size_t(RowIndex(y)) * size_t(width_); }
  const uint32_t* Row(int y) const { return data_.data() + size_t(RowIndex(y)) * size_t(width_); }
  // The first row in memory (the bottom one for a bottom-up surface).
  uint32_t* Bits() { return data_.data(); }
  uint32_t Pixel(int x, int y) const { return Row(y)[x]; }
  // Row, Bits and Pixel take no lock: hold Lock() around them when another
  // thread may draw. Writes through a DIB section's bits are the caller's to
  // order.
  [[nodiscard]] std::unique_lock<std::mutex> Lock() const { return std::unique_lock(mutex_); }
  std::mutex& Mutex() const { return mutex_; }
  // Takes the lock itself.
  void Fill(uint32_t value);

 private:
  Surface() = default;
  int RowIndex(int y) const { return layout_ == Layout::TopDown ? y : height_ - 1 - y; }
  int width_ = 0;
  int height_ = 0;
  Layout layout_ = Layout::TopDown;
  std::vector<uint32_t> data_;  // guarded by mutex_
  mutable std::mutex mutex_;
};

// COLORREF 0x00BBGGRR to a pixel and back.
constexpr uint32_t PixelFromColor(COLORREF c) {
  return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ColorFromPixel(uint32_t p) {
  return RGB(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p));
}

}  // namespace plat
