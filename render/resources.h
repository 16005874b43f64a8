#pragma once
// Pictures the library draws itself instead of loading them from files: the
// manager's bitmaps (243, 278) and the 16x16 status-mark icons (also as the
// bitmaps 214, 216, 289 and 375 of the Direct3D path).
#include <array>
#include <cstdint>
#include <vector>

namespace vorn::render {

// The bytes of a ".bmp" file for a bitmap resource id; empty when unknown.
std::vector<uint8_t> BitmapResource(int id);

enum class StatusIcon { Motion = 0, Sensor = 1, Flame = 2, Thermal = 3 };
// 16x16 pixels, 0x00RRGGBB, top row first; the mask is white where the icon
// shows and black where the picture stays.
struct IconPixels {
  std::array<uint32_t, 256> image{};
  std::array<uint32_t, 256> mask{};
};
IconPixels StatusIconPixels(StatusIcon icon);

}  // namespace vorn::render
