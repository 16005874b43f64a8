/*
 * Implements a growable byte stream whose reads, writes and seeks share one position.
 */
#include <algorithm>
#include <cstring>

#include "platform/com/stream.h"

namespace plat::com {

HRESULT MemoryStream::Read(void* bytes, ULONG count, ULONG* read) {
  if (!bytes && count) return E_POINTER;
  // Seek may leave the position past the end; nothing is left to read then, and the subtraction
  // would wrap.
  const uint64_t left = position_ < bytes_.size() ? bytes_.size() - position_ : 0;
  const ULONG n = ULONG(std::min<uint64_t>(count, left));
  if (n) std::memcpy(bytes, bytes_.data() + position_, n);
  position_ += n;
  if (read) *read = n;
  return S_OK;
}

HRESULT MemoryStream::Write(const void* bytes, ULONG count, ULONG* written) {
  if (!bytes && count) return E_POINTER;
  // Grows only when the write passes the end: 4 bytes at position 8 of a 10-byte stream make it
  // 12. A gap left by seeking is filled with zeros.
  if (position_ + count > bytes_.size()) bytes_.resize(size_t(position_ + count));
  if (count) std::memcpy(bytes_.data() + position_, bytes, count);
  position_ += count;
  if (written) *written = count;
  return S_OK;
}

HRESULT MemoryStream::Seek(int64_t move, DWORD origin, uint64_t* position) {
  int64_t base = 0;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = int64_t(position_); break;
    case STREAM_SEEK_END: base = int64_t(bytes_.size()); break;
    default: return STG_E_INVALIDFUNCTION;
  }
  // Rejected before position_ changes, so a failed seek does not move.
  if (base + move < 0) return STG_E_INVALIDFUNCTION;
  position_ = uint64_t(base + move);
  if (position) *position = position_;
  return S_OK;
}

}  // namespace plat::com
