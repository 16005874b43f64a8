/*
 * Formats GUIDs as text and hashes them for unordered containers.
 */
#include "platform/com/guid.h"

#include <cstdio>
#include <cstring>

namespace plat::com {

std::string GuidToString(REFGUID g) {
  // 38 characters and the terminating null.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                g.Data4[7]);
  return text;
}

std::u16string GuidToWide(REFGUID guid) {
  const std::string narrow = GuidToString(guid);
  // Widening char by char is enough because the text is pure ASCII.
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace plat::com

size_t std::hash<GUID>::operator()(const GUID& g) const noexcept {
  uint64_t a, b;
  std::memcpy(&a, &g, 8);
  std::memcpy(&b, reinterpret_cast<const char*>(&g) + 8, 8);
  // The multiplication keeps equal halves from cancelling to zero in the XOR.
  return std::hash<uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
}
