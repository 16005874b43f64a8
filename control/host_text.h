#pragma once
// Host texts (BSTR) as the control's own strings.
#include <cstddef>
#include <optional>
#include <string>

#include "platform/base/codepage.h"
#include "platform/com/bstr.h"

// The text sized by its converted length; nullopt when it has `limit`
// characters or more (as the host counts them) or does not convert.
inline std::optional<std::string> HostText(BSTR text, UINT limit) {
  const UINT n = SysStringLen(text);
  if (n >= limit) return std::nullopt;
  if (n == 0) return std::string();
  return plat::EncodeText(plat::CP_UTF8, std::u16string_view(text, n));
}

// Converts a host text into a fixed buffer in the ANSI code page; false when
// the text has `limit` characters or more, or its converted form (terminator
// included) does not fit: a text is never cut short.
bool ConvertText(BSTR text, size_t limit, char* out, size_t capacity);
