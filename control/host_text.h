#pragma once
// Host texts (BSTRs) as the control's fixed multibyte fields hold them.
#include <cstddef>

#include "platform/com/bstr.h"

// Converts a host text into a fixed buffer in the ANSI code page; false when
// the text has `limit` characters or more, or its converted form (terminator
// included) does not fit: a text is never cut short.
bool ConvertText(BSTR text, size_t limit, char* out, size_t capacity);
