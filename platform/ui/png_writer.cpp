#include <vector>

#include "platform/ui/presenter.h"

// Static so that another part of the program may carry its own copy.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace plat {

bool WritePng(const Surface& surface, const std::string& path) {
  const int w = surface.Width(), h = surface.Height();
  if (w <= 0 || h <= 0) return false;
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  {
    auto lock = surface.Lock();
    for (int y = 0; y < h; ++y) {
      const uint32_t* row = surface.Row(y);
      uint8_t* out = rgb.data() + size_t(y) * size_t(w) * 3;
      for (int x = 0; x < w; ++x) {
        out[x * 3] = uint8_t(row[x] >> 16);
        out[x * 3 + 1] = uint8_t(row[x] >> 8);
        out[x * 3 + 2] = uint8_t(row[x]);
      }
    }
  }
  // The file is written without the lock: drawing need not wait for the disk.
  return stbi_write_png(path.c_str(), w, h, 3, rgb.data(), w * 3) != 0;
}

bool WriteWindowPng(HWND topLevel, const std::string& path) {
  auto fb = GetFramebuffer(topLevel);
  return fb && WritePng(*fb, path);
}

}  // namespace plat
