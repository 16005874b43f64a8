#pragma once
// Automation strings: UTF-16, length-prefixed (a 32-bit byte count stored just
// before the first character), always NUL-terminated. A null BSTR is the empty
// text. Allocated and freed only through these calls.
#include <cstdint>

#include "platform/base/types.h"

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);               // null for a null text
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // text may be null: zero-filled
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
void SysFreeString(BSTR text);                           // null is fine
UINT SysStringLen(BSTR text);                            // 0 for null
UINT SysStringByteLen(BSTR text);
BOOL SysReAllocString(BSTR* text, const OLECHAR* newText);
