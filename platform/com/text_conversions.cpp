/*
 * Converts text between code pages with UTF-16 as the meeting point. The two in-place functions
 * share one helper that decodes the buffer and encodes the result back over it, while the two
 * automation functions each need a single step. The plat:: codecs do the conversion; the code here
 * bounds the input and turns the outcome into a bool or an HRESULT.
 */
#include "platform/com/text_conversions.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/codepage.h"

namespace {

constexpr size_t kBstrBufferUnits = 500;  // 499 characters and the terminator

bool Reencode(char* text, size_t bufferSize, uint32_t from, uint32_t to) {
  if (text == nullptr || bufferSize == 0) return false;
  const std::string_view input(text, strnlen(text, bufferSize));
  // The decoded text lives in its own storage, so writing over `text` below cannot destroy input
  // still to be read.
  auto wide = plat::DecodeText(from, input);
  if (!wide) return false;
  return plat::EncodeTextBounded(to, *wide, text, bufferSize).complete;
}

}  // namespace

HRESULT AnsiToBstr(const char* text, uint32_t length, BSTR* out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  const std::string_view input = text == nullptr ? std::string_view() : std::string_view(text, strnlen(text, length));
  char16_t wide[kBstrBufferUnits];
  // The result is not checked: text beyond 499 characters is cut and still returns S_OK.
  plat::DecodeTextBounded(plat::CP_ACP, input, wide, kBstrBufferUnits);
  *out = SysAllocString(wide);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT BstrToAnsi(const OLECHAR* text, char* out, size_t outSize) {
  if (out == nullptr) return E_POINTER;
  if (outSize == 0) return E_INVALIDARG;
  const std::u16string_view input = text == nullptr ? std::u16string_view() : std::u16string_view(text, plat::WideLength(text));
  const plat::BoundedResult r = plat::EncodeTextBounded(plat::CP_ACP, input, out, outSize);
  if (r.complete) return S_OK;
  // A cut keeps what fitted; an empty result of a non-empty text that would
  // have fitted in part means the text itself was broken.
  if (r.written == 0 && !plat::EncodeText(plat::CP_ACP, input)) return E_INVALIDARG;
  // With outSize 1 a valid "A" ends here, since only the terminator has room.
  return E_TEXT_DOES_NOT_FIT;
}

bool Utf8ToAnsiInPlace(char* text, size_t bufferSize) {
  return Reencode(text, bufferSize, plat::CP_UTF8, plat::CP_ACP);
}

bool AnsiToUtf8InPlace(char* text, size_t bufferSize) {
  return Reencode(text, bufferSize, plat::CP_ACP, plat::CP_UTF8);
}
