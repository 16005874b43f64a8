/*
 * Assembles a still-image file in memory: a 62-byte header, the main frame, an optional 302-byte
 * caption block, then extras that each follow their own 32-bit length. FrameData turns a FrameSpec
 * into frame data; BuildStill does this for the main frame, while extras must be passed in already
 * built.
 */
#pragma once
// Still-image files built from their documented layout, for the reader's
// tests (docs/still-image-format.md).
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/byte_io.h"

namespace stilltest {

struct FrameSpec {
  std::vector<uint8_t> payload;  // the coded picture
  uint32_t seconds = 1367403630;
  uint16_t millis = 250;
  bool key = true;
  bool standsAlone = false;
};

inline std::vector<uint8_t> FrameData(const FrameSpec& f) {
  std::vector<uint8_t> d(20, 0);
  plat::WriteLE32(&d[8], f.seconds);
  plat::WriteLE16(&d[12], f.millis);
  // The flag is inverted: 0 marks a key frame, 0x08 any other.
  d[14] = f.key ? 0 : 0x08;
  d[15] = uint8_t((10 << 3) | (f.standsAlone ? 2 : 0));
  d.insert(d.end(), f.payload.begin(), f.payload.end());
  return d;
}

struct FileSpec {
  uint32_t codec = 3;
  FrameSpec main;
  bool captionBlock = true;
  std::string siteName = "S1";
  int32_t count = 0;  // written as is
  std::vector<std::vector<uint8_t>> extras;  // frame data, each written with its length
};

inline std::vector<uint8_t> BuildStill(const FileSpec& s) {
  const std::vector<uint8_t> main = FrameData(s.main);
  std::vector<uint8_t> f(62, 0);
  f[0] = 'B';
  f[1] = 'M';
  plat::WriteLE32(&f[30], s.codec);
  plat::WriteLE32(&f[34], uint32_t(main.size()));
  plat::WriteLE32(&f[38], uint32_t(s.count));
  f.insert(f.end(), main.begin(), main.end());
  if (s.captionBlock) {
    std::vector<uint8_t> c(302, 0);
    // Longer names are cut to 24 bytes.
    std::memcpy(&c[6], s.siteName.data(), std::min<size_t>(24, s.siteName.size()));
    f.insert(f.end(), c.begin(), c.end());
  }
  for (const auto& e : s.extras) {
    plat::AppendLE32(f, uint32_t(e.size()));
    f.insert(f.end(), e.begin(), e.end());
  }
  // The total size goes in last, once everything is appended: a 100-byte payload with the caption
  // block and no extras gives 62 + 120 + 302 = 484.
  plat::WriteLE32(&f[2], uint32_t(f.size()));
  return f;
}

}  // namespace stilltest
