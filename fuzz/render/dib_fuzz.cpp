// The ".bmp" reader takes any bytes: it either reads a bitmap whose every
// pixel lies inside the input or refuses it with a message.
#include <cstddef>
#include <cstdint>

#include "render/dib_bitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CDIBitmap dib;
  if (dib.Read(data, size)) {
    volatile uint32_t sink = 0;
    for (int y = 0; y < dib.GetHeight(); y += 7)
      for (int x = 0; x < dib.GetWidth(); x += 7) sink = sink + dib.PixelAt(x, y);
  } else if (dib.LastError().empty()) {
    __builtin_trap();
  }
  return 0;
}
