#pragma once
// Automation strings: UTF-16, length-prefixed (a 32-bit byte count stored just
// before the first character), always NUL-terminated. A null BSTR is the empty
// text. Allocated and freed only through these calls; any thread may call them.
// Allocation failure (or a length whose byte count would not fit 32 bits)
// returns null / FALSE.
#include <cstdint>
#include <string_view>
#include <utility>

#include "platform/base/types.h"

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

BSTR SysAllocString(const OLECHAR* text);               // null for a null text
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);  // text may be null: zero-filled
BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength);
void SysFreeString(BSTR text);                           // null is fine
UINT SysStringLen(BSTR text);                            // 0 for null
UINT SysStringByteLen(BSTR text);
// Frees the old text after copying, so newText may point into it. On failure
// *text is left as it was.
BOOL SysReAllocString(BSTR* text, const OLECHAR* newText);

namespace plat::com {

// Owns one BSTR; frees it on destruction. Detach hands ownership back.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(std::u16string_view text);
  // Takes ownership of an allocated BSTR.
  static Bstr Attach(BSTR text) { Bstr b; b.text_ = text; return b; }
  Bstr(const Bstr& other);
  Bstr& operator=(const Bstr& other);
  Bstr(Bstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  Bstr& operator=(Bstr&& other) noexcept;
  ~Bstr() { SysFreeString(text_); }

  BSTR Get() const { return text_; }
  BSTR Detach() { return std::exchange(text_, nullptr); }
  // Frees what it holds and returns the slot to receive an out-parameter.
  BSTR* Receive();
  UINT Length() const { return SysStringLen(text_); }
  std::u16string_view View() const { return {text_ ? text_ : u"", Length()}; }

 private:
  BSTR text_ = nullptr;
};

}  // namespace plat::com
