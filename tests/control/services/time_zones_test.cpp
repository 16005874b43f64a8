/*
 * Checks the time zone table and its conversions against the system's own tzdata and against fixed
 * instants. Reference asks the C library for a zone's offset and local time, Transitions takes the
 * change instants from zdump, and the first test compares ZoneOffsetAt and ZoneLocalTime with them
 * zone by zone. The loaded list, the configured override and the TZ variable are shared by the
 * process, so the fixture resets them around the tests.
 */
#include "control/services/time_zones.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int64_t Utc(int y, int mo, int d, int h, int mi = 0, int s = 0) {
  std::tm t{};
  t.tm_year = y - 1900;
  t.tm_mon = mo - 1;
  t.tm_mday = d;
  t.tm_hour = h;
  t.tm_min = mi;
  t.tm_sec = s;
  return int64_t(timegm(&t));
}

int Slot(const char* key) { return CanonicalZoneIndex(key); }

// What the C library says under TZ=zone: offset and local fields.
struct Expected {
  long offset;
  std::tm local;
};
// Leaves TZ set to the zone; TearDown removes it. tzset is called by hand because localtime_r need
// not reread TZ.
Expected Reference(const char* zone, int64_t t) {
  setenv("TZ", zone, 1);
  tzset();
  Expected e{};
  const time_t v = time_t(t);
  localtime_r(&v, &e.local);
  e.offset = e.local.tm_gmtoff;
  return e;
}

// Transition instants of the year as zdump -v prints them (the second of each pair).
std::vector<int64_t> Transitions(const char* zone, int year) {
  const std::string command = "zdump -v -c " + std::to_string(year) + "," + std::to_string(year + 1) + " " + zone;
  // A failed popen gives an empty list, which looks like a zone without changes; the Berlin check
  // in the first test catches that.
  FILE* p = popen(command.c_str(), "r");
  std::vector<int64_t> out;
  if (!p) return out;
  char line[512];
  int index = 0;
  while (std::fgets(line, sizeof line, p)) {
    // "Zone  Sun Mar 29 01:00:00 2026 UT = ..."
    char wd[4], mon[4];
    int day, h, m, s, y;
    const char* at = std::strchr(line, ' ');
    if (!at || std::sscanf(at, " %3s %3s %d %d:%d:%d %d UT", wd, mon, &day, &h, &m, &s, &y) != 7) continue;
    static const char* months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    // The name's position in the string gives the month: Mar is at 6, and 6 / 3 + 1 = 3.
    const int month = int(std::strstr(months, mon) - months) / 3 + 1;
    // zdump prints the last second before a change and then the first second after it; the odd
    // positions keep the latter.
    if (index++ % 2 == 1) out.push_back(Utc(y, month, day, h, m, s));
  }
  pclose(p);
  return out;
}

class TimeZones : public testing::Test {
 protected:
  void SetUp() override {
    ReleaseTimeZones();
    ConfigureTimeZones(-1, 0, 0, 0, 0);
  }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
    ConfigureTimeZones(-1, 0, 0, 0, 0);
  }
};

TEST_F(TimeZones, EveryZoneAgreesWithTzdataThroughTheYear) {
  ASSERT_EQ(GetTimeZoneCount(), kZoneSlots);
  const int year = 2026;
  ASSERT_EQ(Transitions("Europe/Berlin", year), (std::vector<int64_t>{Utc(year, 3, 29, 1), Utc(year, 10, 25, 1)}));
  int zones = 0;
  for (const ZoneSource& source : ZoneSources()) {
    const int slot = Slot(source.keyName);
    if (slot < 0 || std::strstr(source.keyName, "Mexico Standard Time 2")) continue;
    ++zones;
    std::vector<int64_t> instants;
    // Each change is probed an hour before, one second before, at the instant and an hour after,
    // where a rule off by an hour or a second would show.
    for (int64_t t : Transitions(source.tzdataZone, year))
      for (int64_t d : {-3600, -1, 0, 3600}) instants.push_back(t + d);
    for (int month = 1; month <= 12; ++month) instants.push_back(Utc(year, month, 15, 12));
    for (int64_t t : instants) {
      const Expected e = Reference(source.tzdataZone, t);
      int32_t offset = 0;
      ZoneOffsetAt(slot, t, &offset);
      EXPECT_EQ(offset, e.offset) << source.keyName << " (" << source.tzdataZone << ") at " << t;
      SYSTEMTIME local;
      ZoneLocalTime(slot, t, &local);
      EXPECT_EQ(local.wHour, e.local.tm_hour) << source.keyName << " at " << t;
      EXPECT_EQ(local.wDay, e.local.tm_mday) << source.keyName << " at " << t;
    }
  }
  EXPECT_EQ(zones, 74);
}

TEST_F(TimeZones, WesternEuropeAcrossItsTransitions) {
  const int we = Slot("W. Europe Standard Time");
  int32_t offset = 0;
  ZoneOffsetAt(we, Utc(2024, 3, 31, 0, 59, 59), &offset);
  EXPECT_EQ(offset, 3600);
  ZoneOffsetAt(we, Utc(2024, 3, 31, 1), &offset);
  EXPECT_EQ(offset, 7200);
  // This zone changes on the last Sundays of March and October: 1 marks the day daylight time
  // starts, -1 the day it ends, and 0 the ordinary day in June.
  const int64_t days[] = {Utc(2024, 3, 31, 12), Utc(2024, 10, 27, 12), Utc(2024, 6, 1, 12)};
  EXPECT_EQ(TransitionDayKind(we, &days[0]), 1);
  EXPECT_EQ(TransitionDayKind(we, &days[1]), -1);
  EXPECT_EQ(TransitionDayKind(we, &days[2]), 0);
  int32_t shift = 0;
  // The local day starts at 00:00 while the offset is still +1 h, which is 23:00 UTC the evening
  // before.
  EXPECT_EQ(LocalDayStart(we, Utc(2024, 3, 31, 12), &shift), Utc(2024, 3, 30, 23));
  EXPECT_EQ(shift, 3600);
  EXPECT_EQ(LocalHourStart(we, Utc(2024, 3, 31, 12, 34, 56)), Utc(2024, 3, 31, 12));
  // 01:00 UTC is the change itself: clocks jump from 02:00 to 03:00, so hour 2 does not occur.
  EXPECT_STREQ(FormatZoneTime(we, Utc(2024, 3, 31, 1), 8), "20240331_03_00_00");
  EXPECT_EQ(ZoneLocalHour(we, Utc(2024, 3, 31, 1)), 3);
  EXPECT_EQ(ZoneLocalHour(201, Utc(2024, 3, 31, 1)), 0);
  EXPECT_EQ(ZoneHasDaylight(we), 1);
  int32_t standard = 0, daylight = 0;
  EXPECT_EQ(GetZoneOffsets(we, &standard, &daylight), 1);
  EXPECT_EQ(standard, 3600);
  // The daylight figure is the extra hour on top of standard time, not the 7200 total.
  EXPECT_EQ(daylight, 3600);
}

TEST_F(TimeZones, SouthernZonesWrapTheYear) {
  // Daylight time here runs across New Year, so January and December lie in it and July does not;
  // a plain start-to-end test within one year would get this backwards.
  const int sydney = Slot("AUS Eastern Standard Time");
  int32_t offset = 0;
  ZoneOffsetAt(sydney, Utc(2026, 1, 15, 0), &offset);
  EXPECT_EQ(offset, 11 * 3600);
  ZoneOffsetAt(sydney, Utc(2026, 7, 15, 0), &offset);
  EXPECT_EQ(offset, 10 * 3600);
  ZoneOffsetAt(sydney, Utc(2026, 12, 31, 0), &offset);
  EXPECT_EQ(offset, 11 * 3600);
}

TEST_F(TimeZones, TableOrderNamesAndLookups) {
  char key[40], standard[64], display[128];
  ASSERT_EQ(GetZoneKeyName(9, key), 1);
  EXPECT_STREQ(key, "Central Standard Time (Mexico)");  // fills the "Mexico Standard Time" slot
  // Slot 74 is a valid index with an empty name, while 75 is past the end and fails.
  EXPECT_EQ(GetZoneKeyName(74, key), 1);
  EXPECT_STREQ(key, "");  // the last slot stays empty
  EXPECT_EQ(GetZoneKeyName(75, key), 0);
  EXPECT_EQ(GetZoneStandardName(26, standard), 1);
  EXPECT_STREQ(standard, "W. Europe Standard Time");
  EXPECT_EQ(GetZoneDisplayName(47, display, sizeof display), 1);
  EXPECT_EQ(std::string(display).rfind("(GMT+05:30) ", 0), 0u) << display;
  EXPECT_EQ(FindZoneByStandardName("Tokyo Standard Time"), Slot("Tokyo Standard Time"));
  EXPECT_EQ(FindZoneByStandardName("Nowhere Standard Time"), -1);
  TIME_ZONE_INFORMATION info;
  ASSERT_EQ(GetZoneInfoByStandardName("GMT Standard Time", &info), 1);
  EXPECT_EQ(info.Bias, 0);
  // Windows biases are minutes to add to local time to reach UTC, so one hour of daylight is -60;
  // day 5 means the last such weekday of the month.
  EXPECT_EQ(info.DaylightBias, -60);
  EXPECT_EQ(info.DaylightDate.wMonth, 3);
  EXPECT_EQ(info.DaylightDate.wDay, 5);
  EXPECT_EQ(std::u16string(info.StandardName), u"GMT Standard Time");
  ASSERT_EQ(GetZoneDescription(25, &info, 0), 1);
  EXPECT_EQ(info.DaylightBias, 0);
  // Sorted by display offset, the empty slot last.
  for (int i = 0; i + 1 < kZoneSlots; ++i)
    EXPECT_LE(CompareZoneDisplay(*SortedZone(i), *SortedZone(i + 1)), 0) << i;
  EXPECT_STREQ(SortedZone(kZoneSlots - 1)->displayName, "");
  EXPECT_EQ(std::string(SortedZone(0)->keyName), "Dateline Standard Time");
}

TEST_F(TimeZones, PiecesOfTheRules) {
  struct Display {
    const char* name;
    int minutes;
  } displays[] = {{"(GMT+05:30) Chennai", 330}, {"(GMT-03:30) Newfoundland", -210}, {"(GMT) Reykjavik", 0}};
  for (const Display& d : displays) EXPECT_EQ(DisplayOffsetMinutes(d.name), d.minutes) << d.name;
  TimeZoneRecord a, b, empty;
  // The texts after the offsets run the other way, so the order must come from -05:00 against
  // +01:00.
  std::strcpy(a.displayName, "(GMT-05:00) b");
  std::strcpy(b.displayName, "(GMT+01:00) a");
  EXPECT_LT(CompareZoneDisplay(a, b), 0);
  EXPECT_GT(CompareZoneDisplay(empty, a), 0);
  EXPECT_EQ(CompareZoneDisplay(empty, empty), 0);
  EXPECT_EQ(CanonicalZoneIndex("Mexico Standard Time 2"), -1);

  SYSTEMTIME lastSunday;
  lastSunday.wMonth = 3;
  lastSunday.wDay = 5;
  lastSunday.wHour = 2;
  EXPECT_EQ(ZoneRuleInstant(lastSunday, Utc(2024, 6, 1, 0), 0), Utc(2024, 3, 31, 2));
  // The third argument is the offset in force: 02:00 local minus 3600 s is 01:00 UTC. The second
  // argument picks the year.
  EXPECT_EQ(ZoneRuleInstant(lastSunday, Utc(2024, 6, 1, 0), 3600), Utc(2024, 3, 31, 1));
  EXPECT_EQ(ZoneRuleInstant(SYSTEMTIME{}, Utc(2024, 6, 1, 0), 0), 0);

  REG_TZI_FORMAT rule;
  // POSIX offsets count west as positive, so 3 becomes a bias of 180 minutes. A negative change
  // hour sits in an unsigned field and has to be cast back to be read.
  ASSERT_TRUE(ParsePosixRule("<-03>3<-02>,M3.5.0/-2,M10.5.0/-1", &rule));
  EXPECT_EQ(rule.Bias, 180);
  EXPECT_EQ(int16_t(rule.DaylightDate.wHour), -2);
  ASSERT_TRUE(ParsePosixRule("IST-5:30", &rule));
  EXPECT_EQ(rule.Bias, -330);
  EXPECT_EQ(rule.DaylightDate.wMonth, 0);
  EXPECT_FALSE(ParsePosixRule("EST5EDT,J60,J300", &rule));
  EXPECT_FALSE(LoadZoneRule("../../etc/passwd", &rule));
}

TEST_F(TimeZones, LoadingFollowsTheZoneListsRules) {
  std::vector<TimeZoneRecord> records(4);
  std::strcpy(records[0].keyName, "Mexico Standard Time 2");
  std::strcpy(records[1].keyName, "Mexico Standard Time 2");  // moves into the dropped slot: kept
  std::strcpy(records[2].keyName, "Tokyo Standard Time");
  std::strcpy(records[3].keyName, "Not A Zone");
  std::strcpy(records[2].displayName, "(GMT+09:00) Tokyo");
  ASSERT_EQ(LoadTimeZonesFrom(records), 1);
  EXPECT_EQ(GetTimeZoneCount(), kZoneSlots);
  char key[40];
  GetZoneKeyName(Slot("Tokyo Standard Time"), key);
  EXPECT_STREQ(key, "Tokyo Standard Time");
  EXPECT_STREQ(SortedZone(0)->keyName, "Tokyo Standard Time");
  ReleaseTimeZones();
}

TEST_F(TimeZones, OverridesMarkDaylightAndEndOnInstants) {
  const int we = Slot("W. Europe Standard Time");
  // A daylight period that ends at 00:30 on the first of a month.
  ConfigureTimeZones(we, 3600, 1, Utc(2024, 3, 1, 1), Utc(2024, 10, 31, 23, 30));
  SYSTEMTIME start{}, end{};
  start.wMonth = 3;
  start.wDay = 1;
  start.wHour = 2;
  end.wMonth = 11;
  end.wDay = 1;
  end.wMinute = 30;
  SetCustomDaylightRule(2, start, end);
  int32_t offset = 0;
  // The rule's end, 00:30 on 1 November in daylight time, is 22:30 UTC on 31 October, so 22:00
  // lies inside and 23:00 outside.
  ZoneOffsetAt(we, Utc(2024, 10, 31, 22), &offset);
  EXPECT_EQ(offset, 7200);
  ZoneOffsetAt(we, Utc(2024, 10, 31, 23), &offset);
  EXPECT_EQ(offset, 3600);
  ZoneOffsetAt(we, Utc(2024, 7, 1, 12), &offset);
  EXPECT_EQ(offset, 7200);
  // Copied at once, because later calls reuse the returned text, as the style 9 case shows.
  const std::string summer = FormatZoneTime(we, Utc(2024, 7, 1, 12), 0);
  EXPECT_EQ(summer, "2024.07.01 14:00:00 DST");
  EXPECT_STREQ(FormatZoneTime(we, Utc(2024, 1, 1, 12), 0), "2024.01.01 13:00:00");
  EXPECT_STREQ(FormatZoneTime(we, Utc(2024, 1, 1, 12), 1), "13:00:00");
  EXPECT_STREQ(FormatZoneTime(we, Utc(2024, 1, 1, 12), 9), "13:00:00") << "style 9 leaves the text";
  EXPECT_STREQ(FormatZoneTime(201, Utc(2024, 1, 1, 12), 1), "");
  EXPECT_EQ(GetDaylightStartOverride(), Utc(2024, 3, 1, 1));
  // The fixture does not reset the custom rule, so it is taken off here.
  SetCustomDaylightRule(0, SYSTEMTIME{}, SYSTEMTIME{});
}

TEST_F(TimeZones, MachineZoneFromTz) {
  struct Case {
    const char* tz;
    const char* key;
  } cases[] = {{"Asia/Tokyo", "Tokyo Standard Time"}, {"Europe/Berlin", "W. Europe Standard Time"},
               {"Etc/UTC", "Greenwich Standard Time"}};
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    int32_t index = -1, offset = 0, daylight = 0;
    DetectMachineZone(&index, &offset, &daylight);
    EXPECT_EQ(index, Slot(c.key)) << c.tz;
  }
  setenv("TZ", "Europe/Berlin", 1);
  int32_t index = -1, offset = 0, daylight = 0;
  DetectMachineZone(&index, &offset, &daylight);
  // Standard offset and daylight addition are reported separately, so the result holds in summer
  // and winter alike.
  EXPECT_EQ(offset, 3600);
  EXPECT_EQ(daylight, 3600);
}

}  // namespace
