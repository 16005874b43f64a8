/*
 * Allocates, measures and frees length-prefixed strings, with Bstr as their owning wrapper. The
 * allocating calls all go through Allocate, which returns a pointer just past the prefix; PrefixOf
 * steps back to the start of the block for reading the count and for freeing.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>

namespace {

// The byte count sits in the four bytes before the text; two NUL bytes follow
// the text (plus one more when the byte count is odd, so the last OLECHAR is
// whole).
constexpr size_t kPrefix = sizeof(uint32_t);
// Leaves room for the prefix and the three closing bytes, so the whole block's size still fits 32
// bits.
constexpr uint32_t kMaxBytes = 0xFFFFFFFFu - 8;

uint32_t* PrefixOf(BSTR text) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

BSTR Allocate(const void* bytes, uint64_t byteLength) {
  if (byteLength > kMaxBytes) return nullptr;
  const size_t total = kPrefix + size_t(byteLength) + 3;
  auto* block = static_cast<char*>(std::malloc(total));
  if (!block) return nullptr;
  const uint32_t count = uint32_t(byteLength);
  std::memcpy(block, &count, kPrefix);
  char* text = block + kPrefix;
  if (bytes) std::memcpy(text, bytes, size_t(byteLength));
  else std::memset(text, 0, size_t(byteLength));
  std::memset(text + byteLength, 0, 3);
  return reinterpret_cast<BSTR>(text);
}

size_t Length(const OLECHAR* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return Allocate(text, uint64_t(Length(text)) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Widened before multiplying: 0x80000000 characters make 0x100000000 bytes, which Allocate
  // refuses, where a 32-bit product would wrap to 0.
  return Allocate(text, uint64_t(length) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(const char* bytes, UINT byteLength) {
  return Allocate(bytes, byteLength);
}

void SysFreeString(BSTR text) {
  if (text) std::free(PrefixOf(text));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  uint32_t count;
  std::memcpy(&count, PrefixOf(text), kPrefix);
  return count;
}

// An odd byte count rounds down: 5 bytes are 2 characters.
UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

BOOL SysReAllocString(BSTR* text, const OLECHAR* newText) {
  if (!text) return FALSE;
  BSTR fresh = SysAllocString(newText);
  if (newText && !fresh) return FALSE;
  SysFreeString(*text);
  *text = fresh;
  return TRUE;
}

namespace plat::com {

Bstr::Bstr(std::u16string_view text) : text_(SysAllocStringLen(text.data(), UINT(text.size()))) {}

// Copies by length and not up to the first NUL, so NULs inside the text survive.
Bstr::Bstr(const Bstr& other) : text_(other.text_ ? SysAllocStringLen(other.text_, other.Length()) : nullptr) {}

Bstr& Bstr::operator=(const Bstr& other) {
  if (this != &other) *this = Bstr(other);
  return *this;
}

Bstr& Bstr::operator=(Bstr&& other) noexcept {
  if (this != &other) {
    SysFreeString(text_);
    text_ = std::exchange(other.text_, nullptr);
  }
  return *this;
}

BSTR* Bstr::Receive() {
  // The slot is null before the callee sees it, so a callee that writes nothing leaves an empty
  // Bstr and not a freed pointer.
  SysFreeString(std::exchange(text_, nullptr));
  return &text_;
}

}  // namespace plat::com
