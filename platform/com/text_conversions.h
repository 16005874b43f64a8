#pragma once
// Conversions between the ANSI code page (a setting, UTF-8 by default),
// UTF-16 automation strings and UTF-8 device texts. Every output is bounded by
// the size its caller gives, always terminated, and never ends in part of a
// character. Any thread may call.
#include <cstddef>
#include <cstdint>

#include "platform/base/hresult.h"
#include "platform/com/bstr.h"

// The platform's "buffer too small" code: the text did not fit and was cut.
constexpr HRESULT E_TEXT_DOES_NOT_FIT = MakeHresult(0x8007007A);

// Converts up to `length` bytes of ANSI text (less if a terminator comes
// first) into a new automation string of at most 499 characters, which the
// caller frees. Text that is not valid in the code page yields an empty
// string. E_POINTER without an output, E_OUTOFMEMORY when allocation fails.
HRESULT AnsiToBstr(const char* text, uint32_t length, BSTR* out);

// Converts a NUL-terminated wide text (a BSTR or not; null is the empty text)
// into `out` in the ANSI code page, at most outSize bytes with the terminator.
// S_OK when it all fitted; E_TEXT_DOES_NOT_FIT when it was cut at a character
// boundary (callers that must not act on a cut text, such as a login, refuse
// on it); E_INVALIDARG for a broken surrogate pair (out is then empty);
// E_POINTER / E_INVALIDARG without a buffer.
HRESULT BstrToAnsi(const OLECHAR* text, char* out, size_t outSize);

// Re-encode a NUL-terminated text in place, within bufferSize bytes, the
// terminator included. True when the whole text fitted; false when it was cut
// at a character boundary, or when the input is not valid in its encoding (the
// buffer is then left as it was).
bool Utf8ToAnsiInPlace(char* text, size_t bufferSize);
bool AnsiToUtf8InPlace(char* text, size_t bufferSize);
