#include "platform/ui/surface.h"

#include <algorithm>

namespace plat {

namespace {
// 16384 x 16384 pixels is a gigabyte: far beyond any window or picture.
constexpr int kMaxSide = 16384;
}  // namespace

std::shared_ptr<Surface> Surface::Create(int width, int height, Layout layout, uint32_t fill) {
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) return nullptr;
  std::shared_ptr<Surface> s(new Surface());
  s->width_ = width;
  s->height_ = height;
  s->layout_ = layout;
  try {
    s->data_.assign(size_t(width) * size_t(height), fill);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return s;
}

void Surface::Fill(uint32_t value) {
  auto lock = Lock();
  std::fill(data_.begin(), data_.end(), value);
}

}  // namespace plat
