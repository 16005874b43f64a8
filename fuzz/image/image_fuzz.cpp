// The imaging kit's readers take any bytes: a picture whose every pixel was
// decoded from the input, or a failure with a reason; never the end of the
// process.
#include <cstddef>
#include <cstdint>

#include "imports/image/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (vornimage::ImageFormat format : {vornimage::ImageFormat::Bmp, vornimage::ImageFormat::Jpeg}) {
    vornimage::CImage image;
    if (image.Decode(data, size, format)) {
      if (image.Pixels().size() != size_t(image.Width()) * size_t(image.Height()) * 3) __builtin_trap();
      if (image.Width() <= 64 && image.Height() <= 64) (void)image.Resample(image.Width() * 2, image.Height() / 2 + 1);
    } else if (image.LastError().empty()) {
      __builtin_trap();
    }
  }
  return 0;
}
