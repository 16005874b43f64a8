#pragma once
// Text conversions between multibyte code pages and UTF-16.
// The ANSI code page is a setting (VORN_ANSI_CODEPAGE, default 65001 UTF-8);
// CP949, CP1252 and the others go through iconv.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

constexpr uint32_t CP_ACP = 0;  // the ANSI code page setting
constexpr uint32_t CP_UTF8 = 65001;

uint32_t AnsiCodePage();
void SetAnsiCodePage(uint32_t codePage);  // tests; 0 restores the setting

// Whole-text conversions; nullopt when the input is not valid in its code page
// or the code page is unknown. Encoding writes "?" for a character the code
// page lacks; an unpaired surrogate is invalid input.
std::optional<std::u16string> DecodeText(uint32_t codePage, std::string_view bytes);
std::optional<std::string> EncodeText(uint32_t codePage, std::u16string_view text);

// Bounded forms: write at most capacity bytes/units including the terminator,
// always terminate when capacity > 0, never split a character.
struct BoundedResult {
  size_t written = 0;     // units written, terminator excluded
  bool complete = false;  // the whole input fitted
};
BoundedResult EncodeTextBounded(uint32_t codePage, std::u16string_view text, char* out, size_t capacity);
BoundedResult DecodeTextBounded(uint32_t codePage, std::string_view bytes, char16_t* out, size_t capacity);

// The longest prefix of a UTF-8 text of at most maxBytes bytes that does not
// end inside a character; and the text cut to it (a NUL inside ends it).
size_t Utf8PrefixLength(std::string_view text, size_t maxBytes);
std::string Utf8Prefix(std::string_view text, size_t maxBytes);
// Copies a text into a buffer of `size` bytes, terminated, cut at a UTF-8
// character boundary. Returns the bytes copied.
size_t CopyUtf8Bounded(char* out, size_t size, std::string_view text);

// Length of a NUL-terminated UTF-16 text.
size_t WideLength(const char16_t* text);

}  // namespace plat
