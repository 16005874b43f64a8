#pragma once
// Values in network byte order (most significant byte first) at a cursor in a
// byte buffer, for device records and other bytes that cross the wire.
//
// A cursor knows its buffer's length. A put or get that would run past the end
// writes and reads nothing, returns false and marks the cursor failed; a failed
// cursor refuses every later call, so a parser may test Failed() once at the
// end. Cursors are plain values owned by the caller; one thread at a time.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <ctime>

// Reports whether the host stores the most significant byte first. The order
// is fixed when the program is built, so the answer never changes and no
// routine below depends on having asked.
bool IsHostBigEndian();

constexpr uint16_t SwapUInt16(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
constexpr uint32_t SwapUInt32(uint32_t v) { return __builtin_bswap32(v); }
constexpr uint64_t SwapUInt64(uint64_t v) { return __builtin_bswap64(v); }
// The eight bytes of the double reversed, as an integer.
inline uint64_t SwapDouble(double v) { return SwapUInt64(std::bit_cast<uint64_t>(v)); }

class WriteCursor {
 public:
  WriteCursor(uint8_t* buffer, size_t size, size_t position = 0)
      : data_(buffer), size_(size), pos_(position), failed_(position > size) {}
  size_t Position() const { return pos_; }
  size_t Remaining() const { return failed_ ? 0 : size_ - pos_; }
  bool Failed() const { return failed_; }
  // Reserves n bytes and returns where they start, or null (and fails).
  uint8_t* Take(size_t n);

 private:
  uint8_t* data_;
  size_t size_;
  size_t pos_;
  bool failed_;
};

class ReadCursor {
 public:
  ReadCursor(const uint8_t* buffer, size_t size, size_t position = 0)
      : data_(buffer), size_(size), pos_(position), failed_(position > size) {}
  size_t Position() const { return pos_; }
  size_t Remaining() const { return failed_ ? 0 : size_ - pos_; }
  bool Failed() const { return failed_; }
  const uint8_t* Take(size_t n);

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_;
  bool failed_;
};

bool PutZeros(WriteCursor& c, size_t count);
bool SkipBytes(WriteCursor& c, size_t count);  // advances; the bytes stay as they were
bool SkipBytes(ReadCursor& c, size_t count);
bool PutUInt8(WriteCursor& c, uint8_t v);
bool PutUInt16(WriteCursor& c, uint16_t v);
bool PutUInt32(WriteCursor& c, uint32_t v);
bool PutUInt64(WriteCursor& c, uint64_t v);
bool PutFloat(WriteCursor& c, float v);     // its bits as a 32-bit value
bool PutDouble(WriteCursor& c, double v);   // its bits as a 64-bit value
bool PutBytes(WriteCursor& c, const void* bytes, size_t count);  // raw, unswapped
// Nine 32-bit values: year since 1900, month 0-11, day, hour, minute, second,
// weekday, day of the year, daylight flag (36 bytes).
bool PutTimeFields(WriteCursor& c, const std::tm& t);

// On failure the output is left untouched.
bool GetUInt8(ReadCursor& c, uint8_t* v);
bool GetUInt16(ReadCursor& c, uint16_t* v);
bool GetUInt32(ReadCursor& c, uint32_t* v);
bool GetUInt64(ReadCursor& c, uint64_t* v);
bool GetFloat(ReadCursor& c, float* v);
bool GetDouble(ReadCursor& c, double* v);
bool GetBytes(ReadCursor& c, void* bytes, size_t count);
bool GetTimeFields(ReadCursor& c, std::tm* t);  // sets the nine fields only
