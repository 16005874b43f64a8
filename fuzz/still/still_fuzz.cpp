// The still-image reader takes any bytes: every frame it gives back lies
// inside the input, or it refuses the file.
#include <cstddef>
#include <cstdint>

#include "record/still_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto image = vorn::record::ParseStillImage(data, size);
  if (!image) return 0;
  size_t total = image->main.data.size();
  for (const auto& f : image->extras) total += f.data.size();
  if (total > size || image->main.data.size() < 20) __builtin_trap();
  return 0;
}
