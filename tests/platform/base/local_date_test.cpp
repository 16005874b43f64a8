/*
 * Formats dates through Windows-style patterns and compares the text with fixed strings or with
 * glibc's strftime for the same locale. Locale facts are looked up by name, their strftime formats
 * are translated into patterns, and the patterns are applied to fixed dates. The last test pins
 * the facts that the user-locale functions read, and must undo this at its end because the pin
 * outlives the call that sets it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <locale.h>

#include "platform/base/local_date.h"

namespace {

// Takes the month as 1 to 12. The fields are read as UTC both ways, so the machine's time zone
// cannot shift the date.
std::tm Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  time_t utc = timegm(&t);  // fills the weekday and the day of the year
  gmtime_r(&utc, &t);
  return t;
}

// A missing locale records a failure but does not stop the test: the caller goes on with default
// facts.
plat::LocaleTimeFacts Facts(const char* name) {
  auto f = plat::LocaleTimeFactsOf(name);
  EXPECT_TRUE(f) << name << " missing: run scripts/setup.sh";
  return f.value_or(plat::LocaleTimeFacts{});
}

// glibc's own formatting of the same locale is the reference.
std::string Strftime(const char* localeName, const std::string& format, const std::tm& t) {
  // A locale object of its own leaves the process-wide locale untouched; it must be freed after
  // use.
  locale_t loc = newlocale(LC_ALL_MASK, localeName, locale_t(0));
  if (loc == locale_t(0)) return "(no locale)";
  char buf[128];
  // The result is 0 when the text does not fit the buffer, which yields an empty string.
  const size_t n = strftime_l(buf, sizeof buf, format.c_str(), &t, loc);
  freelocale(loc);
  return std::string(buf, n);
}

TEST(LocalDate, PatternsOfTheWindowsLetters) {
  const plat::LocaleTimeFacts c = Facts("C");
  const std::tm t = Date(2026, 3, 5, 21, 7, 9);
  struct { const char* pattern; const char* expected; } cases[] = {
      {"dd.MM.yyyy", "05.03.2026"},
      {"M/d/yy", "3/5/26"},
      {"MMM d, yyyy", "Mar 5, 2026"},
      {"dddd, MMMM dd y", "Thursday, March 05 6"},
      {"ddd yyyyy", "Thu 2026"},
      {"HH:mm:ss", "21:07:09"},
      {"h:m:s tt", "9:7:9 PM"},
      {"hh t", "09 P"},
      {"'day' d 'o''clock' ''", "day 5 o'clock '"},
      {"yyyy-MM-dd'T'HH:mm", "2026-03-05T21:07"},
  };
  for (auto& k : cases) EXPECT_EQ(FormatWithPattern(t, k.pattern, c), k.expected) << k.pattern;
  // Hour 0 is 12 AM and hour 12 stays 12 PM; other hours are taken modulo 12, as 21 gives 9 above.
  EXPECT_EQ(FormatWithPattern(Date(2026, 3, 5, 0, 30), "h:mm tt", c), "12:30 AM");
  EXPECT_EQ(FormatWithPattern(Date(2026, 3, 5, 12, 0), "h tt", c), "12 PM");
}

TEST(LocalDate, TranslatedLocaleFormatsMatchStrftime) {
  const std::tm dates[] = {Date(2026, 3, 5, 9, 25, 7), Date(1999, 12, 31, 23, 59, 59), Date(2024, 2, 29, 12, 0, 0),
                           Date(2000, 1, 1, 0, 0, 0), Date(2026, 10, 11, 13, 5, 0)};
  for (const char* name : {"C", "en_US.UTF-8", "de_DE.UTF-8", "ko_KR.UTF-8"}) {
    SCOPED_TRACE(name);
    const plat::LocaleTimeFacts f = Facts(name);
    const std::string date = PatternFromStrftime(f.dateFormat, f);
    const std::string time = PatternFromStrftime(f.timeFormat, f);
    for (const std::tm& t : dates) {
      EXPECT_EQ(FormatWithPattern(t, date, f), Strftime(name, f.dateFormat, t)) << date;
      EXPECT_EQ(FormatWithPattern(t, time, f), Strftime(name, f.timeFormat, t)) << time;
      // The "-" flag is a glibc extension that drops the padding: day 5 is "5" with %-e.
      for (const char* extra : {"%a %-e %b %Y", "%A %B %p", "%D %T", "%F %R", "%-m/%-d/%y %-I:%M %p"})
        EXPECT_EQ(FormatWithPattern(t, PatternFromStrftime(extra, f), f), Strftime(name, extra, t)) << extra;
    }
  }
  const plat::LocaleTimeFacts us = Facts("en_US.UTF-8");
  EXPECT_EQ(PatternFromStrftime(us.dateFormat, us), "MM/dd/yyyy");
  EXPECT_EQ(PatternFromStrftime(us.timeFormat, us), "hh:mm:ss tt");
  // Letters in a locale's literal text are quoted, not read as fields.
  EXPECT_EQ(FormatWithPattern(Date(2026, 3, 5), PatternFromStrftime("%d de %B d'y", us), us), "05 de March d'y");
  EXPECT_FALSE(plat::LocaleTimeFactsOf("xx_NOWHERE.UTF-8"));
}

TEST(LocalDate, UsesTheUserLocale) {
  plat::OverrideUserLocaleTimeFacts(Facts("de_DE.UTF-8"));
  const std::tm t = Date(2026, 3, 5, 9, 25, 7);
  EXPECT_EQ(FormatLocalDate(t), "05.03.2026");
  EXPECT_EQ(FormatLocalTime(t), "09:25:07");
  EXPECT_EQ(FormatLocalDateTime(t), "05.03.2026 09:25:07");
  plat::LocaleTimeFacts pinned = Facts("C");
  // The day comes out as "5", without the leading space that strftime's %e would put there.
  pinned.dateFormat = "%e/%m/%y";
  plat::OverrideUserLocaleTimeFacts(pinned);
  EXPECT_EQ(FormatLocalDate(t), "5/03/26");
  // Removes the pin. The user's locale is then unknown to the test, so it can only ask for some
  // text.
  plat::OverrideUserLocaleTimeFacts(std::nullopt);
  EXPECT_FALSE(FormatLocalDate(t).empty());
}

}  // namespace
