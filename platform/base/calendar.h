#pragma once
// Calendar arithmetic for daylight-saving rules. Months run 1 to 12, weekdays
// 0 (Sunday) to 6 (Saturday). Pure functions of their arguments, except that
// the rule instants read the local time zone and the current year from the
// active clock.
// Caller: the time-zone facility, which comes later; the control calls none of these.
#include <cstdint>

// Weekday of a date, or -1 when the month has no such day.
int WeekdayOfDate(int year, int month, int day);

// Day of the month of the n-th such weekday; n below 1, or an n-th that the
// month does not have, gives the last one (rules say "fifth" for "last").
// -1 when the month or the weekday is out of range.
int NthWeekdayOfMonth(int year, int month, int n, int weekday);

// Instants of a rule, in seconds since the epoch, from fields read as local
// standard time (daylight flag cleared) by mktime. The *Utc forms subtract the
// bias (minutes) and the zone's standard offset west of UTC. Years default to
// the current UTC year. Fields out of range roll over as mktime rolls them;
// the weekday forms give -1 for a month or weekday out of range.
int64_t RuleTimeUtc(int16_t bias, int month, int n, int weekday, int hour, int minute);
int64_t RuleTimeLocal(int month, int n, int weekday, int hour, int minute);
int64_t RuleTimeLocalInYear(int year, int month, int n, int weekday, int hour, int minute);
int64_t FixedDateUtc(int16_t bias, int month, int day, int hour, int minute);
int64_t FixedDateLocal(int month, int day, int hour, int minute);
