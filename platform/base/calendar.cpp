/*
 * Turns daylight-saving rules into dates and instants. A rule such as the last Sunday of March is
 * resolved to a day by integer date arithmetic, then mktime turns its local fields into seconds;
 * the UTC forms correct that result afterwards.
 */
#include "platform/base/calendar.h"

#include <ctime>

#include "platform/base/clock.h"

namespace {

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counts years from March, which puts the leap day last and lets one formula give the day of the
  // year. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080, so 584388 +
  // 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int CurrentUtcYear() {
  const int64_t ms = plat::ActiveClock().WallMs();
  // Rounds down before 1970 as well: -1 ms gives second -1, not 0.
  const std::time_t now = std::time_t(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm t{};
  gmtime_r(&now, &t);
  return t.tm_year + 1900;
}

int64_t LocalInstant(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_isdst = 0;
  return int64_t(std::mktime(&t));
}

// The zone's standard offset in seconds west of UTC, as the C runtime keeps it.
int64_t StandardOffsetWest() {
  tzset();
  return int64_t(timezone);
}

}  // namespace

int WeekdayOfDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return -1;
  const int64_t days = DaysFromCivil(year, month, day);
  const int64_t w = (days + 4) % 7;  // 1970-01-01 was a Thursday
  return int(w < 0 ? w + 7 : w);
}

int NthWeekdayOfMonth(int year, int month, int n, int weekday) {
  if (month < 1 || month > 12 || weekday < 0 || weekday > 6) return -1;
  const int first = WeekdayOfDate(year, month, 1);
  const int offset = (weekday - first + 7) % 7;
  const int dim = DaysInMonth(year, month);
  // Adds the whole weeks that fit after the first match: with offset 2 in a 31-day month the first
  // is day 3 and the last 3 + 28 = 31.
  const int last = offset + 1 + (dim - offset - 1) / 7 * 7;
  if (n < 1) return last;
  const int64_t day = int64_t(n - 1) * 7 + offset + 1;
  return day > last ? last : int(day);
}

int64_t RuleTimeLocalInYear(int year, int month, int n, int weekday, int hour, int minute) {
  const int day = NthWeekdayOfMonth(year, month, n, weekday);
  return day < 1 ? -1 : LocalInstant(year, month, day, hour, minute);
}

int64_t RuleTimeLocal(int month, int n, int weekday, int hour, int minute) {
  return RuleTimeLocalInYear(CurrentUtcYear(), month, n, weekday, hour, minute);
}

int64_t RuleTimeUtc(int16_t bias, int month, int n, int weekday, int hour, int minute) {
  const int64_t local = RuleTimeLocal(month, n, weekday, hour, minute);
  // mktime added the host's offset, so removing it leaves the fields read as UTC; the bias then
  // counts minutes east. A bias of 60 turns 02:00 into 01:00 UTC.
  return local == -1 ? -1 : local - int64_t(bias) * 60 - StandardOffsetWest();
}

int64_t FixedDateLocal(int month, int day, int hour, int minute) {
  return LocalInstant(CurrentUtcYear(), month, day, hour, minute);
}

int64_t FixedDateUtc(int16_t bias, int month, int day, int hour, int minute) {
  const int64_t local = FixedDateLocal(month, day, hour, minute);
  return local == -1 ? -1 : local - int64_t(bias) * 60 - StandardOffsetWest();
}
