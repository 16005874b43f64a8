#pragma once
// Class and interface identifiers. The text form is the registry's:
// "{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}", hex digits in either case on input,
// upper case on output.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct GUID {
  uint32_t Data1 = 0;
  uint16_t Data2 = 0;
  uint16_t Data3 = 0;
  uint8_t Data4[8] = {};

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

namespace plat::com {

namespace detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace detail

// Parses the braced text form; nullopt for anything else (no braces, wrong
// length, misplaced dashes, a non-hex digit).
constexpr std::optional<GUID> ParseGuid(std::string_view text) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return std::nullopt;
  const std::string_view body = text.substr(1, 36);
  for (size_t dash : {8u, 13u, 18u, 23u})
    if (body[dash] != '-') return std::nullopt;
  uint8_t bytes[16] = {};
  size_t out = 0;
  for (size_t i = 0; i < body.size();) {
    if (body[i] == '-') { ++i; continue; }
    const int hi = detail::HexDigit(body[i]);
    const int lo = detail::HexDigit(body[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes[out++] = uint8_t(hi << 4 | lo);
    i += 2;
  }
  GUID g;
  g.Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
  g.Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
  g.Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
  for (int i = 0; i < 8; ++i) g.Data4[i] = bytes[8 + i];
  return g;
}

// For identifiers written in code: a malformed literal fails to compile.
consteval GUID Guid(const char* text) {
  const auto g = ParseGuid(std::string_view(text));
  if (!g) throw "malformed GUID literal";
  return *g;
}

std::string GuidToString(REFGUID guid);
std::u16string GuidToWide(REFGUID guid);

}  // namespace plat::com

template <>
struct std::hash<GUID> {
  size_t operator()(const GUID& g) const noexcept;
};

inline constexpr GUID GUID_NULL{};
inline constexpr IID IID_NULL{};
