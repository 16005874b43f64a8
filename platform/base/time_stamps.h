#pragma once
// Wall-clock readings and time-stamp texts. Readings come from the active
// clock (platform/base/clock.h), so a test's virtual clock pins them. Every
// routine may be called from any thread.
// Caller: the console log (PrintLog), which comes later; panels and pacer time on the steady clock.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "platform/base/file.h"  // FILE_BEGIN, FILE_CURRENT, FILE_END

// Seconds since 1970-01-01 00:00 UTC (low 32 bits) and the microseconds within
// that second, at millisecond resolution. Either output may be null; the third
// argument is accepted and ignored. Returns 0.
int GetClockMicro(uint32_t* seconds, uint32_t* microseconds, void* timeZone = nullptr);
uint64_t GetClockMs();      // seconds x 1000 + microseconds / 1000
double GetClockSeconds();   // seconds + microseconds / 1,000,000

// Local time of `milliseconds` after the epoch as "12/26/26 09:25:07.042".
// Writes at most outSize bytes, always terminated when outSize > 0; 24 always
// suffice.
constexpr size_t kTimestampMsSize = 24;
void FormatTimestampMs(int64_t milliseconds, char* out, size_t outSize);
template <size_t N>
void FormatTimestampMs(int64_t milliseconds, char (&out)[N]) {
  static_assert(N >= kTimestampMsSize);
  FormatTimestampMs(milliseconds, out, N);
}

// The current local time as "[26/Dec/2026:09:25:07.042 +0900] " (a web-server
// access-log stamp, with a trailing blank). The first form writes into the
// caller's buffer and returns it (an empty text when outSize is too small;
// 40 always suffice); the second returns a buffer of the calling thread, valid
// until that thread's next call.
constexpr size_t kLogTimestampSize = 40;
const char* FormatLogTimestamp(char* out, size_t outSize);
const char* FormatLogTimestamp();

// A broken-down time read as UTC, in seconds since the epoch. Fields may lie
// outside their ranges: month 12 of 1999 is January 2000, month -1 of 2000 is
// December 1999, day 0 is the last day of the month before.
int64_t TimeFieldsToSeconds(const std::tm& fields);

// Moves the offset of an open file descriptor by the 64-bit distance
// (high << 32 | low) from the start, the current offset or the end. Returns the
// new offset, or -1 when the system refuses or the method is unknown.
int64_t Seek64(int fd, uint32_t distanceLow, int32_t distanceHigh, int moveMethod);
