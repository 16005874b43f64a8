/*
 * Turns the active clock's wall time into numbers and local-time texts, and converts broken-down
 * UTC times and split 64-bit file offsets. The readings start from whole milliseconds, which
 * FloorDiv and FloorMod split into a second and a part that is not negative. GetClockMs and
 * GetClockSeconds build on GetClockMicro, while the log stamp reads the clock itself.
 */
#include "platform/base/time_stamps.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/clock.h"
#include "platform/base/file.h"

namespace {

// Four characters to a month, so 4 * tm_mon finds the name: 11 gives offset 44, "Dec". The fixed
// table keeps log stamps independent of the locale.
constexpr const char kMonths[] = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec ";
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

// Floor division and remainder, so that times before 1970 come out right.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
// For -1 by 1000 the quotient is -1 and the remainder 999, the last millisecond of the second
// before.
int64_t FloorMod(int64_t a, int64_t b) { return a - FloorDiv(a, b) * b; }

std::tm LocalFields(int64_t seconds) {
  std::tm t{};
  const std::time_t tt = std::time_t(seconds);
  localtime_r(&tt, &t);
  return t;
}

}  // namespace

int GetClockMicro(uint32_t* seconds, uint32_t* microseconds, void*) {
  const int64_t ms = plat::ActiveClock().WallMs();
  if (seconds != nullptr) *seconds = uint32_t(FloorDiv(ms, 1000));
  if (microseconds != nullptr) *microseconds = uint32_t(FloorMod(ms, 1000) * 1000);
  return 0;
}

uint64_t GetClockMs() {
  uint32_t s = 0, us = 0;
  GetClockMicro(&s, &us);
  return uint64_t(s) * 1000 + us / 1000;
}

double GetClockSeconds() {
  uint32_t s = 0, us = 0;
  GetClockMicro(&s, &us);
  return double(s) + double(us) / 1000000.0;
}

void FormatTimestampMs(int64_t milliseconds, char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return;
  const std::tm t = LocalFields(FloorDiv(milliseconds, 1000));
  char text[64];
  size_t n = std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &t);
  std::snprintf(text + n, sizeof text - n, ".%03d", int(FloorMod(milliseconds, 1000)));
  std::snprintf(out, outSize, "%s", text);
}

const char* FormatLogTimestamp(char* out, size_t outSize) {
  if (out == nullptr || outSize == 0) return out;
  const int64_t ms = plat::ActiveClock().WallMs();
  const std::tm t = LocalFields(FloorDiv(ms, 1000));
  // tm_gmtoff includes daylight saving, which a difference of mktime results
  // taken on a UTC breakdown would not.
  const long offsetMinutes = std::labs(t.tm_gmtoff) / 60;
  // The sign is printed apart from the size: an offset of -12600 seconds is 210 minutes and prints
  // as "-0330".
  const int written = std::snprintf(out, outSize, "[%02d/%.3s/%d:%02d:%02d:%02d.%03d %c%02ld%02ld] ", t.tm_mday,
                                    kMonths + 4 * t.tm_mon, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec,
                                    int(FloorMod(ms, 1000)), t.tm_gmtoff >= 0 ? '+' : '-', offsetMinutes / 60,
                                    offsetMinutes % 60);
  // snprintf returns the length the whole stamp needs, so a result of outSize or more means it was
  // cut; the caller then gets an empty text.
  if (written < 0 || size_t(written) >= outSize) out[0] = '\0';
  return out;
}

const char* FormatLogTimestamp() {
  thread_local char buffer[kLogTimestampSize];
  return FormatLogTimestamp(buffer, sizeof buffer);
}

int64_t TimeFieldsToSeconds(const std::tm& fields) {
  int64_t year = int64_t(fields.tm_year) + 1900 + fields.tm_mon / 12;
  int64_t month = fields.tm_mon % 12;
  // C++ division rounds towards zero, so month -1 leaves remainder -1 and an unchanged year; this
  // makes it month 11 of the year before.
  if (month < 0) {
    month += 12;
    year -= 1;
  }
  const int64_t days = (year - 1970) * 365 + kDaysBeforeMonth[month];
  // In January and February this year's leap day has not come yet, so leap days are counted to the
  // year before.
  const int64_t leapYear = month < 2 ? year - 1 : year;
  // Counts the leap days since 1970. For March 2000 it is 8 - 1 + 1 = 8, and 1 March 2000 becomes
  // day 10950 + 59 + 8 = 11017.
  const int64_t leapDays = FloorDiv(leapYear - 1968, 4) - FloorDiv(leapYear - 1900, 100) + FloorDiv(leapYear - 1600, 400);
  const int64_t total = days + leapDays + fields.tm_mday - 1;
  return ((total * 24 + fields.tm_hour) * 60 + fields.tm_min) * 60 + fields.tm_sec;
}

int64_t Seek64(int fd, uint32_t distanceLow, int32_t distanceHigh, int moveMethod) {
  plat::SeekOrigin origin;
  switch (moveMethod) {
    case FILE_BEGIN: origin = plat::SeekOrigin::Begin; break;
    case FILE_CURRENT: origin = plat::SeekOrigin::Current; break;
    case FILE_END: origin = plat::SeekOrigin::End; break;
    default: return -1;
  }
  // The low half joins unsigned, so its top bit does not spread into the high half: high -1 with
  // low 0xFFFFFFF6 is -10.
  const int64_t distance = int64_t((uint64_t(uint32_t(distanceHigh)) << 32) | distanceLow);
  return plat::SeekDescriptor(fd, distance, origin).value_or(-1);
}
