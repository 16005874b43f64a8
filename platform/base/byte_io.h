#pragma once
// Fixed-width integers at a byte pointer, in either byte order, for bytes
// that cross a boundary (wire records, frame headers, files on disk). The
// caller has checked the bounds; these never cast a pointer onto a buffer.
#include <cstdint>
#include <vector>

namespace plat {

inline uint16_t ReadLE16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t ReadLE32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t ReadLE64(const uint8_t* p) { return uint64_t(ReadLE32(p)) | (uint64_t(ReadLE32(p + 4)) << 32); }
inline int16_t ReadLE16s(const uint8_t* p) { return int16_t(ReadLE16(p)); }
inline int32_t ReadLE32s(const uint8_t* p) { return int32_t(ReadLE32(p)); }

inline uint16_t ReadBE16(const uint8_t* p) { return uint16_t((p[0] << 8) | p[1]); }
inline uint32_t ReadBE32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline uint64_t ReadBE64(const uint8_t* p) { return (uint64_t(ReadBE32(p)) << 32) | uint64_t(ReadBE32(p + 4)); }

inline void WriteLE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void WriteLE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
inline void WriteLE64(uint8_t* p, uint64_t v) {
  WriteLE32(p, uint32_t(v));
  WriteLE32(p + 4, uint32_t(v >> 32));
}

inline void WriteBE16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void WriteBE32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}
inline void WriteBE64(uint8_t* p, uint64_t v) {
  WriteBE32(p, uint32_t(v >> 32));
  WriteBE32(p + 4, uint32_t(v));
}

// The same, appended to a buffer that grows as a record or file is built.
inline void AppendLE16(std::vector<uint8_t>& out, uint16_t v) {
  out.resize(out.size() + 2);
  WriteLE16(out.data() + out.size() - 2, v);
}
inline void AppendLE32(std::vector<uint8_t>& out, uint32_t v) {
  out.resize(out.size() + 4);
  WriteLE32(out.data() + out.size() - 4, v);
}
inline void AppendLE64(std::vector<uint8_t>& out, uint64_t v) {
  out.resize(out.size() + 8);
  WriteLE64(out.data() + out.size() - 8, v);
}

}  // namespace plat
