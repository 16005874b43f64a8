// Writes the fisheye view's icon files ("flame_on.bmp", "sensor_on.bmp",
// "md_on.bmp") into the folder given: the status icons the control draws in
// code, as bitmaps on black, which the view leaves transparent.
#include <cstdio>
#include <string>
#include <vector>

#include "render/resources.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const struct {
    int resource;
    const char* name;
  } files[] = {{289, "flame_on.bmp"}, {216, "sensor_on.bmp"}, {214, "md_on.bmp"}};
  for (const auto& f : files) {
    const std::vector<uint8_t> bytes = vorn::render::BitmapResource(f.resource);
    const std::string path = std::string(argv[1]) + "/" + f.name;
    FILE* out = std::fopen(path.c_str(), "wb");
    const bool ok = out && !bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out && std::fclose(out) != 0) return 1;
    if (!ok) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
