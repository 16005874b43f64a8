#pragma once
// Host texts (BSTR) as the control's own UTF-8 strings.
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
