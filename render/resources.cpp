/*
 * Draws the library's built-in pictures in code and hands them out in two forms: whole BMP files
 * built in memory, and 16x16 pixel arrays with a mask. A bitmap request picks a size and a
 * per-pixel function, and one shared writer turns that function into file bytes. The icons' bitmap
 * form is derived from their pixel arrays, so both forms show the same shape. Nothing is cached;
 * each call builds its result anew.
 */
#include "render/resources.h"

#include <cmath>

namespace vorn::render {
namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// A 24-bit bottom-up file of f(x, y) = 0x00RRGGBB (y from the top).
template <class F>
std::vector<uint8_t> Bmp24(int w, int h, F f) {
  // Rounds up to a multiple of four, as BMP rows need: a width of 5 takes 15 bytes, stored as 16.
  const uint32_t row = uint32_t((w * 3 + 3) & ~3);
  std::vector<uint8_t> out{'B', 'M'};
  out.reserve(54 + size_t(row) * size_t(h));
  Put32(out, 54 + row * uint32_t(h));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, uint32_t(w));
  Put32(out, uint32_t(h));
  out.push_back(1), out.push_back(0), out.push_back(24), out.push_back(0);
  for (int i = 0; i < 6; ++i) Put32(out, i == 1 ? row * uint32_t(h) : 0);
  // A positive height in the header means the bottom row comes first, so y runs down while f still
  // counts from the top.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t c = f(x, y);
      out.push_back(uint8_t(c)), out.push_back(uint8_t(c >> 8)), out.push_back(uint8_t(c >> 16));
    }
    for (uint32_t pad = uint32_t(w) * 3; pad < row; ++pad) out.push_back(0);
  }
  return out;
}

// The panel background: a dark slate gradient with a faint camera lens.
uint32_t Background(int x, int y, int w, int h) {
  const double dx = x - w / 2.0, dy = y - h / 2.0;
  // Distance from the centre in half-heights, so the lens keeps its proportions at both bitmap
  // sizes.
  const double r = std::sqrt(dx * dx + dy * dy) / (h / 2.0);
  int g = 28 + int(20.0 * y / h);
  if (r > 0.30 && r < 0.36) g += 30;
  if (r < 0.18) g += 18;
  return uint32_t(g - 8) << 16 | uint32_t(g) << 8 | uint32_t(g + 14);
}

std::vector<uint8_t> IconBitmap(StatusIcon icon) {
  const IconPixels p = StatusIconPixels(icon);
  return Bmp24(16, 16, [&](int x, int y) { return p.mask[size_t(y * 16 + x)] ? p.image[size_t(y * 16 + x)] : 0u; });
}

}  // namespace

std::vector<uint8_t> BitmapResource(int id) {
  switch (id) {
    case 243: return Bmp24(360, 243, [](int x, int y) { return Background(x, y, 360, 243); });
    case 278: return Bmp24(180, 121, [](int x, int y) { return Background(x, y, 180, 121); });
    // The status icons as 16x16 bitmaps on opaque black, the colour the
    // Direct3D path keys out.
    case 214: return IconBitmap(StatusIcon::Motion);
    case 216: return IconBitmap(StatusIcon::Sensor);
    case 289: return IconBitmap(StatusIcon::Flame);
    case 375: return IconBitmap(StatusIcon::Thermal);
    default: return {};
  }
}

IconPixels StatusIconPixels(StatusIcon icon) {
  IconPixels p;
  // Image and mask are set together, and points outside the 16x16 grid are dropped.
  auto set = [&](int x, int y, uint32_t c) {
    if (x < 0 || y < 0 || x > 15 || y > 15) return;
    p.image[size_t(y * 16 + x)] = c;
    p.mask[size_t(y * 16 + x)] = 0xFFFFFF;
  };
  switch (icon) {
    case StatusIcon::Motion:  // a running figure's box: a green frame with arrows
      for (int i = 1; i < 15; ++i) set(i, 1, 0x00E000), set(i, 14, 0x00E000), set(1, i, 0x00E000), set(14, i, 0x00E000);
      for (int i = 4; i < 12; ++i) set(i, 7, 0x00FF00), set(i, 8, 0x00FF00);
      for (int i = 0; i < 3; ++i) set(11 - i, 5 + i, 0x00FF00), set(11 - i, 10 - i, 0x00FF00);
      break;
    case StatusIcon::Sensor:  // an orange disc with a dark centre
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
          // 7.5 is the middle of pixels 0 to 15, which keeps the disc symmetric.
          const double d = std::hypot(x - 7.5, y - 7.5);
          if (d < 7) set(x, y, d < 2.5 ? 0x402000 : 0xFF9000);
        }
      break;
    case StatusIcon::Flame:  // a red-to-yellow flame
      for (int y = 2; y < 16; ++y) {
        // The row widens by a pixel on each side every two rows: row 3 covers x 7 and 8, and from
        // row 13 on it stays at 12 pixels.
        const int half = std::min(6, (y - 1) / 2 + (y > 10 ? 0 : 0));
        for (int x = 8 - half; x <= 7 + half; ++x) set(x, y, y > 10 ? 0xFFD000 : 0xFF3000);
      }
      break;
    case StatusIcon::Thermal:  // a thermometer
      for (int y = 1; y < 11; ++y) set(7, y, 0xFFFFFF), set(8, y, 0xFF2020);
      // Drawn after the tube, so the bulb overwrites the tube's row 10.
      for (int y = 10; y < 15; ++y)
        for (int x = 5; x < 11; ++x) set(x, y, 0xFF2020);
      break;
  }
  return p;
}

}  // namespace vorn::render
