/*
 * Moves fixed-width values between variables and a byte buffer, most significant byte first. A put
 * or get asks the cursor's Take for its bytes and copies only after Failed shows that the range
 * was granted. Take advances the position only on success, and one failure makes every later call
 * on that cursor fail, so fields must be handled in their wire order.
 */
#include "platform/base/byte_order.h"

#include <cstdint>
#include <cstring>

#include "platform/base/byte_io.h"

namespace {

void StoreBigEndian(uint8_t* p, uint8_t v) { *p = v; }
void StoreBigEndian(uint8_t* p, uint16_t v) { plat::WriteBE16(p, v); }
void StoreBigEndian(uint8_t* p, uint32_t v) { plat::WriteBE32(p, v); }
void StoreBigEndian(uint8_t* p, uint64_t v) { plat::WriteBE64(p, v); }

template <typename T>
T LoadBigEndian(const uint8_t* p) {
  if constexpr (sizeof(T) == 1) return *p;
  else if constexpr (sizeof(T) == 2) return plat::ReadBE16(p);
  else if constexpr (sizeof(T) == 4) return plat::ReadBE32(p);
  else return plat::ReadBE64(p);
}

template <typename T>
bool Put(WriteCursor& c, T v) {
  uint8_t* p = c.Take(sizeof(T));
  if (c.Failed()) return false;
  StoreBigEndian(p, v);
  return true;
}

// A null output is a caller's fault; failing the cursor lets the final check see it.
bool Refuse(ReadCursor& c) {
  // No real buffer has SIZE_MAX bytes left, so this take fails and moves nothing.
  c.Take(SIZE_MAX);
  return false;
}

template <typename T>
bool Get(ReadCursor& c, T* v) {
  if (v == nullptr) return Refuse(c);
  const uint8_t* p = c.Take(sizeof(T));
  if (c.Failed()) return false;
  *v = LoadBigEndian<T>(p);
  return true;
}

}  // namespace

bool IsHostBigEndian() { return std::endian::native == std::endian::big; }

uint8_t* WriteCursor::Take(size_t n) {
  // The failed flag is tested first, since a start position past the end would make the
  // subtraction wrap. Otherwise pos_ stays at or below size_, and comparing n with the room left
  // cannot overflow as pos_ + n could: size 8 at position 6 refuses 3.
  if (failed_ || n > size_ - pos_ || (n > 0 && data_ == nullptr)) {
    failed_ = true;
    return nullptr;
  }
  uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

const uint8_t* ReadCursor::Take(size_t n) {
  if (failed_ || n > size_ - pos_ || (n > 0 && data_ == nullptr)) {
    failed_ = true;
    return nullptr;
  }
  const uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

bool PutZeros(WriteCursor& c, size_t count) {
  uint8_t* p = c.Take(count);
  // Tests the flag, not the pointer, because a zero-length take on a null buffer can succeed and
  // still return null.
  if (c.Failed()) return false;
  if (count > 0) std::memset(p, 0, count);
  return true;
}

bool SkipBytes(WriteCursor& c, size_t count) {
  c.Take(count);
  return !c.Failed();
}

bool SkipBytes(ReadCursor& c, size_t count) {
  c.Take(count);
  return !c.Failed();
}

bool PutUInt8(WriteCursor& c, uint8_t v) { return Put(c, v); }
bool PutUInt16(WriteCursor& c, uint16_t v) { return Put(c, v); }
bool PutUInt32(WriteCursor& c, uint32_t v) { return Put(c, v); }
bool PutUInt64(WriteCursor& c, uint64_t v) { return Put(c, v); }
bool PutFloat(WriteCursor& c, float v) { return Put(c, std::bit_cast<uint32_t>(v)); }
bool PutDouble(WriteCursor& c, double v) { return Put(c, std::bit_cast<uint64_t>(v)); }

bool PutBytes(WriteCursor& c, const void* bytes, size_t count) {
  if (bytes == nullptr && count > 0) {
    c.Take(SIZE_MAX);
    return false;
  }
  uint8_t* p = c.Take(count);
  if (c.Failed()) return false;
  if (count > 0) std::memcpy(p, bytes, count);
  return true;
}

bool PutTimeFields(WriteCursor& c, const std::tm& t) {
  uint8_t* p = c.Take(36);
  if (c.Failed()) return false;
  const int fields[9] = {t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min,
                         t.tm_sec, t.tm_wday, t.tm_yday, t.tm_isdst};
  // Each field takes four bytes, so tm_mon starts at 4 and tm_isdst at 32; a negative value goes
  // out as two's complement.
  for (int i = 0; i < 9; ++i) StoreBigEndian(p + 4 * i, uint32_t(fields[i]));
  return true;
}

bool GetUInt8(ReadCursor& c, uint8_t* v) { return Get(c, v); }
bool GetUInt16(ReadCursor& c, uint16_t* v) { return Get(c, v); }
bool GetUInt32(ReadCursor& c, uint32_t* v) { return Get(c, v); }
bool GetUInt64(ReadCursor& c, uint64_t* v) { return Get(c, v); }

bool GetFloat(ReadCursor& c, float* v) {
  uint32_t bits;
  // Tested here because Get is handed the local bits, which is never null, and so would not notice
  // a null v.
  if (v == nullptr) return Refuse(c);
  if (!Get(c, &bits)) return false;
  *v = std::bit_cast<float>(bits);
  return true;
}

bool GetDouble(ReadCursor& c, double* v) {
  uint64_t bits;
  if (v == nullptr) return Refuse(c);
  if (!Get(c, &bits)) return false;
  *v = std::bit_cast<double>(bits);
  return true;
}

bool GetBytes(ReadCursor& c, void* bytes, size_t count) {
  if (bytes == nullptr && count > 0) return Refuse(c);
  const uint8_t* p = c.Take(count);
  if (c.Failed()) return false;
  if (count > 0) std::memcpy(bytes, p, count);
  return true;
}

bool GetTimeFields(ReadCursor& c, std::tm* t) {
  if (t == nullptr) return Refuse(c);
  const uint8_t* p = c.Take(36);
  if (c.Failed()) return false;
  int* fields[9] = {&t->tm_year, &t->tm_mon, &t->tm_mday, &t->tm_hour, &t->tm_min,
                    &t->tm_sec, &t->tm_wday, &t->tm_yday, &t->tm_isdst};
  // Goes through int32_t to restore the sign: FF FF FF FF becomes -1.
  for (int i = 0; i < 9; ++i) *fields[i] = int(int32_t(LoadBigEndian<uint32_t>(p + 4 * i)));
  return true;
}
