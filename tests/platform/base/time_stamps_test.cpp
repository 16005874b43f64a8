/*
 * Checks calendar arithmetic, clock readings, formatted time stamps and 64-bit seeks against fixed
 * values. Wall time comes from a virtual clock and the zone from ScopedTimeZone, so results depend
 * on neither the machine's date nor its zone. The log stamp's offset is also compared with what
 * the date command prints for the same zone and instant.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/calendar.h"
#include "platform/base/clock.h"
#include "platform/base/file.h"
#include "platform/base/time_stamps.h"
#include "tests/platform/base/time_zone_fixture.h"

namespace {

// The month counts from 0 as in std::tm, and nothing is normalised here, so a month of -1 or 12
// reaches the code under test unchanged.
std::tm Fields(int year, int month0, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month0;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// Expected values are Python's calendar.timegm and datetime of the same dates;
// none of them may depend on the local zone.
TEST(Calendar, SameAnswersInEveryZone) {
  for (const char* zone : {"UTC", "Asia/Tokyo", "America/New_York"}) {
    SCOPED_TRACE(zone);
    ScopedTimeZone tz(zone);
    EXPECT_EQ(TimeFieldsToSeconds(Fields(2000, 2, 1)), 951868800);
    // Month 12 of 1999 carries into January 2000, and month -1 of 2000 below reaches back to
    // December 1999.
    EXPECT_EQ(TimeFieldsToSeconds(Fields(1999, 12, 1)), 946684800);
    EXPECT_EQ(TimeFieldsToSeconds(Fields(2000, -1, 1)), 944006400);
    EXPECT_EQ(TimeFieldsToSeconds(Fields(2026, 11, 26, 9, 25, 7)), 1798277107);
    EXPECT_EQ(TimeFieldsToSeconds(Fields(2024, 1, 29, 23, 59, 59)), 1709251199);
    EXPECT_EQ(TimeFieldsToSeconds(Fields(1970, 0, 1)), 0);
    EXPECT_EQ(TimeFieldsToSeconds(Fields(1968, 0, 1)), -63158400);   // before the first leap day counted
    EXPECT_EQ(TimeFieldsToSeconds(Fields(1900, 2, 1)), -2203891200);
    EXPECT_EQ(TimeFieldsToSeconds(Fields(2100, 2, 1)), 4107542400);   // 2100 is no leap year

    // Weekdays count from Sunday as 0. A day that the month does not have gives -1 instead of
    // rolling over into the next month.
    struct { int y, m, d, weekday; } days[] = {
        {2023, 2, 29, -1}, {2024, 2, 29, 4}, {2024, 2, 30, -1}, {2026, 12, 26, 6},
        {1970, 1, 1, 4}, {1900, 3, 1, 4}, {2024, 13, 1, -1}, {2024, 4, 31, -1}, {2024, 1, 0, -1}};
    for (auto& d : days) EXPECT_EQ(WeekdayOfDate(d.y, d.m, d.d), d.weekday) << d.y << "-" << d.m << "-" << d.d;

    // The columns are year, month, n, weekday and expected day. An n of 0, -1 or more than the
    // month holds means the last one: March 2023 has Sundays on 5, 12, 19 and 26, so n = 5 gives
    // 26. Month 0 and weekday 7 are refused with -1.
    struct { int y, m, n, weekday, day; } nth[] = {
        {2024, 3, 0, 0, 31}, {2024, 3, 2, 0, 10}, {2024, 3, 5, 0, 31}, {2024, 3, 6, 0, 31},
        {2023, 3, 5, 0, 26}, {2023, 3, 1, 0, 5}, {2024, 11, 1, 0, 3}, {2024, 10, -1, 0, 27},
        {2024, 2, 5, 4, 29}, {2023, 2, 5, 4, 23}, {2024, 3, 1, 7, -1}, {2024, 0, 1, 0, -1}};
    for (auto& k : nth)
      EXPECT_EQ(NthWeekdayOfMonth(k.y, k.m, k.n, k.weekday), k.day) << k.y << "-" << k.m << " n=" << k.n;
  }
}

TEST(Calendar, RuleInstantsReadLocalStandardTime) {
  plat::VirtualClock clock(1000, 1767225600000);  // 2026-01-01 UTC
  plat::ScopedClock use(clock);
  {
    ScopedTimeZone tz("UTC");
    EXPECT_EQ(RuleTimeLocalInYear(2024, 3, 0, 0, 1, 0), 1711846800);  // 2024-03-31 01:00
    // Takes the year from the active clock, here 2026, whose last Sunday in March is the 29th.
    EXPECT_EQ(RuleTimeLocal(3, 0, 0, 1, 0), 1774746000);               // 2026-03-29 01:00
    EXPECT_EQ(FixedDateLocal(1, 1, 0, 0), 1767225600);
    // The bias is in minutes and is subtracted: -60 moves the instant an hour later, and +60 on
    // the next line an hour earlier.
    EXPECT_EQ(FixedDateUtc(-60, 1, 1, 0, 0), 1767225600 + 3600);
    EXPECT_EQ(RuleTimeUtc(60, 3, 0, 0, 1, 0), 1774746000 - 3600);
    // There is no weekday 9, so no instant either.
    EXPECT_EQ(RuleTimeLocal(3, 1, 9, 1, 0), -1);
  }
  {
    ScopedTimeZone tz("Asia/Tokyo");  // no daylight saving: standard time all year
    // 09:00 in Tokyo is midnight UTC, the same instant as the first of January above.
    EXPECT_EQ(FixedDateLocal(1, 1, 9, 0), 1767225600);
    // Local fields less the zone's offset west (-9 h) less the bias: UTC fields less the bias.
    EXPECT_EQ(FixedDateUtc(-540, 1, 1, 0, 0), 1767225600 + 540 * 60);
  }
}

TEST(Clock, ReadingsFollowTheActiveClock) {
  plat::VirtualClock clock(1000, 1767225600123);
  plat::ScopedClock use(clock);
  uint32_t s = 0, us = 0;
  EXPECT_EQ(GetClockMicro(&s, &us, nullptr), 0);
  EXPECT_EQ(s, 1767225600u);
  EXPECT_EQ(us, 123000u);
  EXPECT_EQ(GetClockMs(), 1767225600123ull);
  EXPECT_DOUBLE_EQ(GetClockSeconds(), 1767225600.123);
  // Advancing moves the wall clock along with the steady one.
  clock.Advance(1000);
  EXPECT_EQ(GetClockMs(), 1767225601123ull);
}

TEST(TimeStamps, MillisecondStamp) {
  ScopedTimeZone tz("UTC");
  char out[kTimestampMsSize];
  // 1000007 ms is 1000 s and 7 ms, hence 00:16:40.007.
  FormatTimestampMs(1000007, out);
  EXPECT_STREQ(out, "01/01/70 00:16:40.007");
  FormatTimestampMs(1798277107042, out);
  EXPECT_STREQ(out, "12/26/26 09:25:07.042");
  // Rounds down to second -1 with 999 ms left over; plain division would give second 0 and -1 ms.
  FormatTimestampMs(-1, out);
  EXPECT_STREQ(out, "12/31/69 23:59:59.999");
  // Room for eight characters and the terminator, so the stamp is cut after the date.
  char small[9];
  FormatTimestampMs(1000007, small, sizeof small);
  EXPECT_STREQ(small, "01/01/70");
  ScopedTimeZone tokyo("Asia/Tokyo");
  FormatTimestampMs(1000007, out);
  EXPECT_STREQ(out, "01/01/70 09:16:40.007");
}

// TZ is set only for the child command, not for this process. A command that cannot start gives an
// empty string, which the caller's check for five characters catches.
std::string DateOffset(const char* zone, int64_t seconds) {
  const std::string command = std::string("TZ=") + zone + " date -d @" + std::to_string(seconds) + " +%z";
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[32];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST(TimeStamps, LogStampOffsetMatchesTzdata) {
  const int64_t july = 1783078507042;  // 2026-07-03 11:35:07.042 UTC
  const int64_t january = 1767225600123;
  // EST5 is a POSIX zone string: five hours west of UTC and no daylight saving, so July keeps
  // -0500. Berlin appears in both seasons to show the offset change.
  struct { const char* zone; int64_t ms; const char* stamp; } cases[] = {
      {"Asia/Tokyo", july, "[03/Jul/2026:20:35:07.042 +0900] "},
      {"Asia/Kolkata", july, "[03/Jul/2026:17:05:07.042 +0530] "},
      {"EST5", july, "[03/Jul/2026:06:35:07.042 -0500] "},
      {"Europe/Berlin", july, "[03/Jul/2026:13:35:07.042 +0200] "},
      {"Europe/Berlin", january, "[01/Jan/2026:01:00:00.123 +0100] "},
      {"America/New_York", july, "[03/Jul/2026:07:35:07.042 -0400] "},
      {"UTC", january, "[01/Jan/2026:00:00:00.123 +0000] "},
  };
  plat::VirtualClock clock;
  plat::ScopedClock use(clock);
  for (auto& k : cases) {
    SCOPED_TRACE(k.zone);
    clock.SetWallMs(k.ms);
    ScopedTimeZone tz(k.zone);
    const std::string reference = DateOffset(k.zone, k.ms / 1000);
    ASSERT_EQ(reference.size(), 5u);
    const std::string stamp = FormatLogTimestamp();
    EXPECT_EQ(stamp, k.stamp);
    // The last eight characters are a space, the five of the offset, the bracket and a space.
    EXPECT_EQ(stamp.substr(stamp.size() - 8), " " + reference + "] ");
    char mine[kLogTimestampSize];
    EXPECT_STREQ(FormatLogTimestamp(mine, sizeof mine), k.stamp);
  }
  // Unlike the millisecond stamp, one that does not fit leaves an empty string, not its first
  // part.
  char tiny[10] = "unchanged";
  EXPECT_STREQ(FormatLogTimestamp(tiny, sizeof tiny), "") << "a cut stamp is no stamp";
}

TEST(TimeStamps, LogStampBuffersArePerThread) {
  plat::VirtualClock clock(1000, 1767225600123);
  plat::ScopedClock use(clock);
  ScopedTimeZone tz("UTC");
  const char* mine = FormatLogTimestamp();
  std::string other;
  // The text is copied into a string because the buffer belongs to a thread that is about to end.
  std::thread([&] { other = FormatLogTimestamp(); EXPECT_NE(FormatLogTimestamp(), mine); }).join();
  EXPECT_EQ(other, mine);
}

TEST(Seek, MovesADescriptorBy64Bits) {
  // A file no other run can name: builds and sandboxes share /tmp.
  std::string path = plat::TempDirectory() + "vorn_seek_test_XXXXXX";
  // Replaces the X characters in place, so path names the real file afterwards.
  const int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 100), 0);
  EXPECT_EQ(Seek64(fd, 10, 0, FILE_BEGIN), 10);
  EXPECT_EQ(Seek64(fd, 5, 0, FILE_CURRENT), 15);
  // The offset arrives as two 32-bit halves. Low -20 with high -1 joins to -20 as a 64-bit value,
  // and 100 - 20 is 80.
  EXPECT_EQ(Seek64(fd, uint32_t(-20), -1, FILE_END), 80);  // -20 from the end
  EXPECT_EQ(Seek64(fd, 0, 1, FILE_BEGIN), int64_t(1) << 32);  // past the end is allowed
  EXPECT_EQ(Seek64(fd, uint32_t(-1), -1, FILE_BEGIN), -1);
  // 7 is none of the three origins.
  EXPECT_EQ(Seek64(fd, 0, 0, 7), -1);
  ::close(fd);
  EXPECT_EQ(Seek64(fd, 0, 0, FILE_BEGIN), -1);
  plat::RemoveFile(path);
}

}  // namespace
