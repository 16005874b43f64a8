/*
 * Answers time zone queries from a table of Windows-style zone rules built out of tzdata, and
 * converts UTC seconds to zone-local fields and offsets. Loading places records in fixed slots and
 * keeps a second copy sorted for display; queries load the table on first need. Conversions
 * combine a slot's rule with process-wide settings: the selected zone, its daylight flag, an
 * override period, a custom rule and the machine's own zone. All of that sits in one State behind
 * one recursive lock, because locked functions call one another. Biases are minutes to add to
 * local time to reach UTC, while offsets are seconds to add to UTC, so the signs are opposite.
 */
#include "control/services/time_zones.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "platform/base/calendar.h"
#include "platform/base/codepage.h"
#include "platform/base/time_stamps.h"

namespace {

// The position of a name here is its zone index, which callers pass around, so reordering or
// inserting entries changes what existing indexes mean. The table has one slot more than this
// list, and that last slot stays an empty record.
const char* const kCanonical[kZoneSlots - 1] = {
    "Dateline Standard Time", "Samoa Standard Time", "Hawaiian Standard Time", "Alaskan Standard Time",
    "Pacific Standard Time", "US Mountain Standard Time", "Mountain Standard Time",
    "Central America Standard Time", "Central Standard Time", "Mexico Standard Time",
    "Canada Central Standard Time", "SA Pacific Standard Time", "Eastern Standard Time",
    "US Eastern Standard Time", "Atlantic Standard Time", "SA Western Standard Time", "Pacific SA Standard Time",
    "Newfoundland Standard Time", "E. South America Standard Time", "SA Eastern Standard Time",
    "Greenland Standard Time", "Mid-Atlantic Standard Time", "Azores Standard Time", "Cape Verde Standard Time",
    "Greenwich Standard Time", "GMT Standard Time", "W. Europe Standard Time", "Central Europe Standard Time",
    "Romance Standard Time", "Central European Standard Time", "W. Central Africa Standard Time",
    "GTB Standard Time", "E. Europe Standard Time", "Egypt Standard Time", "South Africa Standard Time",
    "FLE Standard Time", "Israel Standard Time", "Arabic Standard Time", "Arab Standard Time",
    "Russian Standard Time", "E. Africa Standard Time", "Iran Standard Time", "Arabian Standard Time",
    "Caucasus Standard Time", "Afghanistan Standard Time", "Ekaterinburg Standard Time", "Pakistan Standard Time",
    "India Standard Time", "Nepal Standard Time", "N. Central Asia Standard Time", "Central Asia Standard Time",
    "Sri Lanka Standard Time", "Myanmar Standard Time", "SE Asia Standard Time", "North Asia Standard Time",
    "China Standard Time", "North Asia East Standard Time", "Singapore Standard Time",
    "W. Australia Standard Time", "Taipei Standard Time", "Tokyo Standard Time", "Korea Standard Time",
    "Yakutsk Standard Time", "Cen. Australia Standard Time", "AUS Central Standard Time",
    "E. Australia Standard Time", "AUS Eastern Standard Time", "West Pacific Standard Time",
    "Tasmania Standard Time", "Vladivostok Standard Time", "Central Pacific Standard Time",
    "New Zealand Standard Time", "Fiji Standard Time", "Tonga Standard Time"};

struct State {
  // table is addressed by zone index, sorted by display position; the same number means different
  // zones in the two.
  std::vector<TimeZoneRecord> table, sorted;
  int count = 0;
  // selected may be -1 or out of range, so it is tested before it is used to read a rule.
  // selectedOffset is in seconds and turns the local times of rules into UTC instants.
  int32_t selected = -1, selectedOffset = 0, daylightFlag = 0;
  int64_t overrideStart = 0, overrideEnd = 0;
  // 0 uses the selected zone's stored rule, 1 reads the custom dates as weekday rules, and other
  // values read them as fixed calendar dates.
  int16_t customMode = 0;
  SYSTEMTIME customStart, customEnd;
  // machineDaylight holds the seconds added in summer and doubles as a flag, zero meaning the
  // machine has no daylight time.
  int32_t machineIndex = -1, machineOffset = 0, machineDaylight = 0;
  REG_TZI_FORMAT machineRule;
  // The single result buffer of FormatZoneTime, overwritten by later calls.
  char text[256] = {};
};

std::recursive_mutex& Lock() {
  static std::recursive_mutex m;
  return m;
}
State& S() {
  static State s;
  return s;
}

// Cuts text that is too long to N - 1 bytes, so the array always ends in a zero byte.
template <size_t N>
void CopyText(char (&out)[N], const std::string& text) {
  const size_t n = std::min(text.size(), N - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Rule hours are unsigned words but may encode a negative hour: 65535 becomes -1, an hour before
// midnight of the rule's day.
int16_t Signed(WORD w) { return int16_t(w); }

// Minutes and seconds are not looked at, so a date with nothing but those set still counts as
// absent.
bool AllZero(const SYSTEMTIME& r) {
  return r.wYear == 0 && r.wMonth == 0 && r.wDay == 0 && r.wDayOfWeek == 0 && r.wHour == 0;
}

// A count of zero means not loaded, which is also the state after ReleaseTimeZones, so the next
// query loads the table again.
bool Ensure() { return S().count != 0 || LoadTimeZones() == 1; }
// Accepts slots whose record is empty; such a zone has blank names but is still a valid index.
bool ValidIndex(int32_t index) { return Ensure() && index >= 0 && index < S().count; }
// Does no range check; callers establish the index first, normally through ValidIndex. The
// reference dies when the table is reloaded or released.
const REG_TZI_FORMAT& Rule(int32_t index) { return S().table[size_t(index)].rule; }

std::tm Broken(int64_t t) {
  std::tm out{};
  const time_t v = time_t(t);
  gmtime_r(&v, &out);
  return out;
}

// Here wDay is a day of the month, not a week number as in ZoneRuleInstant. A rule year of 0 takes
// the UTC year of t, which makes the date recur yearly. Subtracting the offset turns the local
// time into a UTC instant.
int64_t FixedDateInstant(const SYSTEMTIME& rule, int64_t t, int32_t offset) {
  std::tm f{};
  f.tm_year = (rule.wYear ? rule.wYear : Broken(t).tm_year + 1900) - 1900;
  f.tm_mon = rule.wMonth - 1;
  f.tm_mday = rule.wDay;
  f.tm_hour = Signed(rule.wHour);
  f.tm_min = rule.wMinute;
  f.tm_sec = rule.wSecond;
  return TimeFieldsToSeconds(f) - offset;
}

struct Bounds {
  int64_t start = 0, end = 0;
};

// Gives the start and end of the daylight period in the year of t. Both ends are formed with the
// standard offset, which is why InDaylightWindow moves the end back an hour. A start of 0 means
// there is no daylight period.
Bounds DaylightBounds(int64_t t, bool machine) {
  State& s = S();
  if (machine)
    return {ZoneRuleInstant(s.machineRule.DaylightDate, t, s.machineOffset),
            ZoneRuleInstant(s.machineRule.StandardDate, t, s.machineOffset)};
  if (s.customMode == 0) {
    if (s.selected < 0 || s.selected >= s.count) return {};
    const REG_TZI_FORMAT& r = Rule(s.selected);
    return {ZoneRuleInstant(r.DaylightDate, t, s.selectedOffset), ZoneRuleInstant(r.StandardDate, t, s.selectedOffset)};
  }
  if (s.customMode == 1)
    return {ZoneRuleInstant(s.customStart, t, s.selectedOffset), ZoneRuleInstant(s.customEnd, t, s.selectedOffset)};
  return {FixedDateInstant(s.customStart, t, s.selectedOffset), FixedDateInstant(s.customEnd, t, s.selectedOffset)};
}

// On instants, to the minute: the end instant was formed from a daylight
// local time read as standard time, hence the hour back. A period over the
// year's end runs from its start to the end of the year and from the year's
// start to its end.
int InDaylightWindow(int64_t t, int64_t start, int64_t end) {
  if (start == 0) return 0;
  // Comparing whole minutes makes both ends inclusive. With start 6000 and end 12000, sm is 100
  // and em is 140, so t = 8459 (minute 140) is inside and t = 8460 (minute 141) is outside.
  const int64_t tm = t / 60, sm = start / 60, em = (end - 3600) / 60;
  if (sm <= em) return tm >= sm && tm <= em ? 1 : 0;
  // Reached when the period wraps the year: with sm 500 and em 100, minutes 50 and 600 are inside
  // and minute 300 is not.
  return tm >= sm || tm <= em ? 1 : 0;
}

// The machine form depends on the machine's own daylight amount, the other on the configured flag;
// either being zero ends the test before any rule is read.
int IsDaylightAt(int64_t t, bool machine) {
  State& s = S();
  if (machine ? s.machineDaylight == 0 : s.daylightFlag == 0) return 0;
  const Bounds b = DaylightBounds(t, machine);
  return InDaylightWindow(t, b.start, b.end);
}

// The start alone decides; an end without a start does not count as an override here.
bool OverrideSet() { return S().overrideStart != 0; }

// Clearing the array first leaves zeros after a short name, and the final assignment guarantees
// termination when the decoded name fills all 32 units.
void ToWide(const char* text, char16_t (&out)[32]) {
  std::memset(out, 0, sizeof out);
  plat::DecodeTextBounded(plat::CP_ACP, std::string_view(text, strnlen(text, 80)), out, 32);
  out[31] = 0;
}

// Needs an index already checked. The stored record is left untouched: overrides are written into
// the returned copy, and only for the selected zone.
TIME_ZONE_INFORMATION InfoOf(int32_t index, bool withOverrides) {
  const TimeZoneRecord& r = S().table[size_t(index)];
  TIME_ZONE_INFORMATION info;
  info.Bias = r.rule.Bias;
  info.StandardBias = r.rule.StandardBias;
  info.DaylightBias = r.rule.DaylightBias;
  info.StandardDate = r.rule.StandardDate;
  info.DaylightDate = r.rule.DaylightDate;
  ToWide(r.standardName, info.StandardName);
  ToWide(r.daylightName, info.DaylightName);
  State& s = S();
  if (withOverrides && index == s.selected) {
    // Replaces month, day and hour and clears the minute; the remaining date fields keep the
    // stored rule's values.
    auto apply = [](SYSTEMTIME& date, int64_t instant) {
      const std::tm b = Broken(instant);
      date.wMonth = WORD(b.tm_mon + 1);
      date.wDay = WORD(b.tm_mday);
      date.wHour = WORD(b.tm_hour);
      date.wMinute = 0;
    };
    if (s.overrideEnd) apply(info.StandardDate, s.overrideEnd);
    if (s.overrideStart) apply(info.DaylightDate, s.overrideStart);
  }
  return info;
}

SYSTEMTIME UtcFields(int64_t t) { return SecondsToSystemTime(t); }

// Local fields of t in the zone, and whether the override's hour was added.
bool UtcToZoneLocal(int64_t t, const TIME_ZONE_INFORMATION& info, const SYSTEMTIME& utc, SYSTEMTIME* local) {
  *local = SYSTEMTIME{};
  UtcToZoneLocalFields(info, utc, local);
  bool marked = false;
  if (OverrideSet() && S().daylightFlag != 0) {
    if (local->wYear == 0) *local = SecondsToSystemTime(t - int64_t(info.Bias) * 60);
    if (IsDaylightAt(t, false)) {
      marked = true;
      local->wHour = WORD(local->wHour + 1);
      // The extra hour can push 23 to 24, so the hour wraps to 0 and the month and day are taken
      // from the instant one hour later, which handles month ends.
      if (local->wHour == 24) {
        const SYSTEMTIME next = SecondsToSystemTime(t - int64_t(info.Bias) * 60 + 3600);
        local->wHour = 0;
        local->wMonth = next.wMonth;
        local->wDay = next.wDay;
      }
    }
  }
  return marked;
}

// Clearing both dates makes UtcToZoneLocalFields give plain standard time. That is needed for the
// selected zone when daylight is off, and when an override is set, since UtcToZoneLocal then adds
// the hour itself and a live rule would add it twice.
TIME_ZONE_INFORMATION ConversionInfo(int32_t index) {
  TIME_ZONE_INFORMATION info = InfoOf(index, true);
  State& s = S();
  if (index == s.selected && !(s.daylightFlag == 1 && !OverrideSet())) {
    info.StandardDate = SYSTEMTIME{};
    info.DaylightDate = SYSTEMTIME{};
  }
  return info;
}

// Without an override, daylight is found by converting t twice, with the rule's dates and with
// them cleared: if the local fields differ, daylight time applies. With Bias 300 and DaylightBias
// -60 the result is -18000 in winter and -14400 in summer.
int32_t OffsetAt(int32_t index, int64_t t) {
  State& s = S();
  const REG_TZI_FORMAT& r = Rule(index);
  if (OverrideSet() && s.daylightFlag != 0)
    return IsDaylightAt(t, false) ? -(r.Bias + r.DaylightBias) * 60 : -r.Bias * 60;
  // Daylight switched off applies to the selected zone alone; other zones go on to follow their
  // stored rule.
  if (index == s.selected && s.daylightFlag == 0) return -r.Bias * 60;
  const SYSTEMTIME utc = UtcFields(t);
  TIME_ZONE_INFORMATION withRule = InfoOf(index, false);
  TIME_ZONE_INFORMATION plain = withRule;
  plain.StandardDate = SYSTEMTIME{};
  plain.DaylightDate = SYSTEMTIME{};
  SYSTEMTIME a, b;
  UtcToZoneLocal(t, withRule, utc, &a);
  UtcToZoneLocal(t, plain, utc, &b);
  const bool same = a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour && a.wMinute == b.wMinute &&
                    a.wSecond == b.wSecond;
  return same ? -r.Bias * 60 : -(r.Bias + r.DaylightBias) * 60;
}

// Both parts are required: a transition date with a zero bias changes nothing, and a bias without
// a date never takes effect.
bool HasDaylight(const REG_TZI_FORMAT& r) { return r.DaylightDate.wMonth != 0 && r.DaylightBias != 0; }

}  // namespace

// --- Pieces ---

SYSTEMTIME SecondsToSystemTime(int64_t t) {
  const std::tm b = Broken(t);
  SYSTEMTIME out;
  out.wYear = WORD(b.tm_year + 1900);
  out.wMonth = WORD(b.tm_mon + 1);
  out.wDayOfWeek = WORD(b.tm_wday);
  out.wDay = WORD(b.tm_mday);
  out.wHour = WORD(b.tm_hour);
  out.wMinute = WORD(b.tm_min);
  out.wSecond = WORD(b.tm_sec);
  return out;
}

// Finds a weekday rule's instant in the UTC year of t, returning 0 when there is no rule or no
// such day. For month 3, wDay 2, wDayOfWeek 0, hour 2 and offset -18000 in 2024, the day is 10
// March and 02:00 local becomes 07:00 UTC.
int64_t ZoneRuleInstant(const SYSTEMTIME& rule, int64_t t, int32_t offset) {
  if (AllZero(rule)) return 0;
  const int year = Broken(t).tm_year + 1900;
  // In these rules week 5 stands for the last such weekday of the month, which NthWeekdayOfMonth
  // is asked for with 0.
  const int n = rule.wDay == 5 ? 0 : rule.wDay;
  const int day = NthWeekdayOfMonth(year, rule.wMonth, n, rule.wDayOfWeek);
  if (day < 0) return 0;
  std::tm f{};
  f.tm_year = year - 1900;
  f.tm_mon = rule.wMonth - 1;
  f.tm_mday = day;
  f.tm_hour = Signed(rule.wHour);
  f.tm_min = rule.wMinute;
  f.tm_sec = rule.wSecond;
  return TimeFieldsToSeconds(f) - offset;
}

bool UtcToZoneLocalFields(const TIME_ZONE_INFORMATION& info, const SYSTEMTIME& utc, SYSTEMTIME* local) {
  std::tm f{};
  f.tm_year = utc.wYear - 1900;
  f.tm_mon = utc.wMonth - 1;
  f.tm_mday = utc.wDay;
  f.tm_hour = utc.wHour;
  f.tm_min = utc.wMinute;
  f.tm_sec = utc.wSecond;
  const int64_t t = TimeFieldsToSeconds(f);
  // Standard time is the default, and it stays when either transition date is missing.
  int64_t bias = info.Bias + info.StandardBias;
  if (info.DaylightDate.wMonth != 0 && info.StandardDate.wMonth != 0) {
    // The year's two transitions as UTC instants: the start is given in
    // standard local time, the end in daylight local time.
    const int64_t start = ZoneRuleInstant(info.DaylightDate, t, -(info.Bias + info.StandardBias) * 60);
    const int64_t end = ZoneRuleInstant(info.StandardDate, t, -(info.Bias + info.DaylightBias) * 60);
    // When the start falls after the end in the calendar year, as in the southern hemisphere,
    // daylight covers both ends of the year. Unlike InDaylightWindow this works to the second and
    // excludes the end instant.
    const bool daylight = start < end ? (t >= start && t < end) : (t >= start || t < end);
    if (daylight) bias = info.Bias + info.DaylightBias;
  }
  *local = SecondsToSystemTime(t - bias * 60);
  local->wMilliseconds = utc.wMilliseconds;
  return true;
}

// Reads the offset back out of a display name by position: in "(GMT+05:30)" the hours follow the
// sign and the minutes begin four characters after it, giving 5 * 60 + 30 = 330. For a minus sign
// the whole sum is negated, so "-03:30" gives -210. A name with no sign counts as 0.
int DisplayOffsetMinutes(const char* name) {
  if (const char* plus = std::strchr(name, '+'))
    return std::atoi(plus + 1) * 60 + (std::strlen(plus) > 4 ? std::atoi(plus + 4) : 0);
  if (const char* minus = std::strchr(name, '-'))
    return -(std::atoi(minus + 1) * 60 + (std::strlen(minus) > 4 ? std::atoi(minus + 4) : 0));
  return 0;
}

// Orders from west to east, then by text within one offset. Empty records go last and equal one
// another, which keeps the ordering consistent for the sort.
int CompareZoneDisplay(const TimeZoneRecord& a, const TimeZoneRecord& b) {
  const bool emptyA = a.displayName[0] == 0, emptyB = b.displayName[0] == 0;
  if (emptyA || emptyB) return emptyA == emptyB ? 0 : emptyA ? 1 : -1;
  const int oa = DisplayOffsetMinutes(a.displayName), ob = DisplayOffsetMinutes(b.displayName);
  if (oa != ob) return oa < ob ? -1 : 1;
  return std::strcmp(a.displayName, b.displayName);
}

int CanonicalZoneIndex(const char* keyName) {
  for (int i = 0; i < kZoneSlots - 1; ++i)
    if (std::strcmp(kCanonical[i], keyName) == 0) return i;
  // An alternative key for the slot of "Mexico Standard Time", index 9 of the list; the two must
  // move together.
  if (std::strcmp(keyName, "Central Standard Time (Mexico)") == 0) return 9;
  return -1;
}

// --- Table ---

int LoadTimeZonesFrom(std::vector<TimeZoneRecord> records) {
  std::lock_guard lock(Lock());
  State& s = S();
  // The record that moves into a dropped slot is not examined again.
  for (size_t i = 0; i < records.size(); ++i)
    if (std::strstr(records[i].keyName, "Mexico Standard Time 2")) records.erase(records.begin() + long(i));
  std::vector<TimeZoneRecord> table(kZoneSlots);
  for (const TimeZoneRecord& r : records) {
    // Records with unknown keys are dropped, and of two records for one slot the later one wins.
    // Slots nobody fills keep an empty record, so indexes never shift.
    const int slot = CanonicalZoneIndex(r.keyName);
    if (slot >= 0) table[size_t(slot)] = r;
  }
  s.table = table;
  s.sorted = table;
  // A stable sort keeps records that compare equal, such as the empty ones, in slot order.
  std::stable_sort(s.sorted.begin(), s.sorted.end(),
                   [](const TimeZoneRecord& a, const TimeZoneRecord& b) { return CompareZoneDisplay(a, b) < 0; });
  s.count = kZoneSlots;
  return 1;
}

// Builds each record's names from its key and rule. The rule files are read before this function
// takes the lock, though a caller arriving through Ensure already holds it.
int LoadTimeZones() {
  std::vector<TimeZoneRecord> records;
  for (const ZoneSource& source : ZoneSources()) {
    TimeZoneRecord r;
    if (!LoadZoneRule(source.tzdataZone, &r.rule)) continue;  // the zone stays an empty record
    CopyText(r.keyName, source.keyName);
    // The bias counts minutes west, so its sign is flipped for display: a Bias of -330 gives
    // "(GMT+05:30)". CompareZoneDisplay later parses this text, so the two digits each for hours
    // and minutes matter.
    const int east = -r.rule.Bias;
    char display[128];
    if (east == 0) std::snprintf(display, sizeof display, "(GMT) %s", source.cities);
    else
      std::snprintf(display, sizeof display, "(GMT%c%02d:%02d) %s", east > 0 ? '+' : '-', std::abs(east) / 60,
                    std::abs(east) % 60, source.cities);
    CopyText(r.displayName, display);
    std::string standard = source.keyName;
    if (const size_t paren = standard.find(" (Mexico)"); paren != std::string::npos) standard = "Mexico Standard Time";
    CopyText(r.standardName, standard);
    std::string daylight = standard;
    // Turns "Pacific Standard Time" into "Pacific Daylight Time"; a key without that word is used
    // unchanged for both names.
    if (const size_t at = daylight.find("Standard"); at != std::string::npos) daylight.replace(at, 8, "Daylight");
    CopyText(r.daylightName, daylight);
    records.push_back(r);
  }
  std::lock_guard lock(Lock());
  return LoadTimeZonesFrom(std::move(records));
}

// Drops the tables but keeps the selection, overrides and custom rule, which apply again after the
// next load. Pointers handed out by SortedZone become invalid.
void ReleaseTimeZones() {
  std::lock_guard lock(Lock());
  if (S().count == 0) return;
  S().table.clear();
  S().sorted.clear();
  S().count = 0;
}

int GetTimeZoneCount() {
  std::lock_guard lock(Lock());
  return Ensure() ? S().count : 0;
}

// Takes a display position, not a zone index. The pointer leads into shared storage and holds only
// until the table is next loaded or released; the lock does not protect it after the return.
const TimeZoneRecord* SortedZone(int position) {
  std::lock_guard lock(Lock());
  if (!Ensure() || position < 0 || position >= S().count) return nullptr;
  return &S().sorted[size_t(position)];
}

// Reloads the table even if it is already loaded, then detects the machine zone, whose matching
// step reads that table.
void ConfigureTimeZones(int32_t selected, int32_t offsetSeconds, int32_t daylight, int64_t start, int64_t end) {
  std::lock_guard lock(Lock());
  State& s = S();
  s.selected = selected;
  s.selectedOffset = offsetSeconds;
  s.daylightFlag = daylight;
  s.overrideStart = start;
  s.overrideEnd = end;
  LoadTimeZones();
  DetectMachineZone(&s.machineIndex, &s.machineOffset, &s.machineDaylight);
}

// The index is stored unchecked; DaylightBounds tests its range before reading a rule.
int32_t SelectZone(int32_t index, int32_t daylight) {
  std::lock_guard lock(Lock());
  S().selected = index;
  S().daylightFlag = daylight;
  return index;
}

void SetCustomDaylightRule(int16_t mode, SYSTEMTIME start, SYSTEMTIME end) {
  std::lock_guard lock(Lock());
  S().customMode = mode;
  S().customStart = start;
  S().customEnd = end;
}

int64_t GetDaylightStartOverride() {
  std::lock_guard lock(Lock());
  return S().overrideStart;
}
int64_t GetDaylightEndOverride() {
  std::lock_guard lock(Lock());
  return S().overrideEnd;
}

int GetZoneDisplayName(int32_t index, char* buffer, size_t size) {
  std::lock_guard lock(Lock());
  if (!ValidIndex(index) || !buffer || size == 0) return 0;
  std::snprintf(buffer, size, "%s", S().table[size_t(index)].displayName);
  return 1;
}

// The buffer must hold at least 40 bytes, as its size cannot be checked here. An empty slot yields
// an empty string and still returns 1.
int GetZoneKeyName(int32_t index, char* buffer) {
  std::lock_guard lock(Lock());
  if (!ValidIndex(index) || !buffer) return 0;
  std::snprintf(buffer, 40, "%s", S().table[size_t(index)].keyName);
  return 1;
}

// The caller must provide at least 64 bytes.
int GetZoneStandardName(int32_t index, char* buffer) {
  std::lock_guard lock(Lock());
  if (!ValidIndex(index) || !buffer) return 0;
  std::snprintf(buffer, 64, "%s", S().table[size_t(index)].standardName);
  return 1;
}

// Matches when a stored name is a prefix of the given one, so trailing text after the name is
// accepted. The lowest matching slot wins.
int32_t FindZoneByStandardName(const char* name) {
  std::lock_guard lock(Lock());
  if (!name || !Ensure()) return -1;
  for (int i = 0; i < S().count; ++i) {
    const char* standard = S().table[size_t(i)].standardName;
    // An empty stored name would be a prefix of anything, so empty slots have to be skipped.
    if (standard[0] && std::strncmp(name, standard, std::strlen(standard)) == 0) return i;
  }
  return -1;
}

// Writes the stored spelling, which drops any trailing text the prefix match let through. The
// buffer has the 64-byte requirement of GetZoneStandardName.
int CanonicalStandardName(const char* name, char* buffer) {
  std::lock_guard lock(Lock());
  const int32_t index = FindZoneByStandardName(name);
  return index < 0 ? 0 : GetZoneStandardName(index, buffer);
}

int GetZoneInfo(int32_t index, TIME_ZONE_INFORMATION* info) {
  std::lock_guard lock(Lock());
  if (!ValidIndex(index) || !info) return 0;
  *info = InfoOf(index, true);
  return 1;
}

int GetZoneInfoByStandardName(const char* name, TIME_ZONE_INFORMATION* info) {
  std::lock_guard lock(Lock());
  const int32_t index = FindZoneByStandardName(name);
  return index < 0 ? 0 : GetZoneInfo(index, info);
}

// Describes the stored rule without overrides and prefers the alternative names where a record has
// them. LoadTimeZones leaves those empty, so they can come only from records given to
// LoadTimeZonesFrom.
int GetZoneDescription(int32_t index, TIME_ZONE_INFORMATION* info, uint8_t withDaylightBias) {
  std::lock_guard lock(Lock());
  if (!ValidIndex(index) || !info) return 0;
  *info = InfoOf(index, false);
  const TimeZoneRecord& r = S().table[size_t(index)];
  ToWide(r.altStandardName[0] ? r.altStandardName : r.standardName, info->StandardName);
  ToWide(r.altDaylightName[0] ? r.altDaylightName : r.daylightName, info->DaylightName);
  if (!withDaylightBias) info->DaylightBias = 0;
  return 1;
}

int ZoneHasDaylight(int32_t index) {
  std::lock_guard lock(Lock());
  return ValidIndex(index) && HasDaylight(Rule(index)) ? 1 : 0;
}

// The daylight value is the extra amount, not a full offset: a DaylightBias of -60 gives 3600. A
// result of 0 means either no daylight time, with the outputs written, or a bad index, with them
// untouched.
int GetZoneOffsets(int32_t index, int32_t* standard, int32_t* daylight) {
  std::lock_guard lock(Lock());
  if (!ValidIndex(index)) return 0;
  const int has = ZoneHasDaylight(index);
  if (standard) *standard = -Rule(index).Bias * 60;
  if (daylight) *daylight = has ? -Rule(index).DaylightBias * 60 : 0;
  return has;
}

// --- Conversions ---

void ZoneLocalTimeEx(int32_t index, int64_t time, SYSTEMTIME* out, uint8_t* daylight) {
  std::lock_guard lock(Lock());
  if (!out) return;
  *out = SYSTEMTIME{};
  if (daylight) *daylight = 0;
  if (!ValidIndex(index)) return;
  const bool marked = UtcToZoneLocal(time, ConversionInfo(index), UtcFields(time), out);
  if (daylight) *daylight = marked ? 1 : 0;
}

void ZoneLocalTime(int32_t index, int64_t time, SYSTEMTIME* out) { ZoneLocalTimeEx(index, time, out, nullptr); }

namespace {
WORD LocalField(int32_t index, int64_t time, WORD SYSTEMTIME::*field) {
  if (index < 0 || index > 200) return 0;
  SYSTEMTIME local;
  ZoneLocalTime(index, time, &local);
  return local.*field;
}
}  // namespace

WORD ZoneLocalYear(int32_t index, int64_t time) { return LocalField(index, time, &SYSTEMTIME::wYear); }
WORD ZoneLocalMonth(int32_t index, int64_t time) { return LocalField(index, time, &SYSTEMTIME::wMonth); }
WORD ZoneLocalDay(int32_t index, int64_t time) { return LocalField(index, time, &SYSTEMTIME::wDay); }
WORD ZoneLocalHour(int32_t index, int64_t time) { return LocalField(index, time, &SYSTEMTIME::wHour); }

// Leaves the output untouched for a bad index, so callers in need of a default must set it
// beforehand.
void ZoneOffsetAt(int32_t index, int64_t time, int32_t* seconds) {
  std::lock_guard lock(Lock());
  if (!seconds || !ValidIndex(index)) return;
  *seconds = OffsetAt(index, time);
}

// Uses the last second inside the span: start 0 and length 86400 ask for instant 86399, so a
// change exactly at the span's end is not counted.
void ZoneOffsetAtEnd(int32_t index, int64_t start, int64_t length, int32_t* seconds) {
  ZoneOffsetAt(index, start + length - 1, seconds);
}

namespace {
// Compares conversions with and without the rule's dates. For Bias 300 and DaylightBias -60 at
// 12:00 UTC in July, they give 08:00 and 07:00, so the result is -14400.
int32_t RuleOffset(int32_t index, int64_t t) {
  // The stored-rule branch of OffsetAt: the zone's own rule, no overrides.
  const REG_TZI_FORMAT& r = Rule(index);
  TIME_ZONE_INFORMATION withRule = InfoOf(index, false), plain = withRule;
  plain.StandardDate = plain.DaylightDate = SYSTEMTIME{};
  SYSTEMTIME a, b;
  UtcToZoneLocalFields(withRule, UtcFields(t), &a);
  UtcToZoneLocalFields(plain, UtcFields(t), &b);
  return a.wHour == b.wHour && a.wMinute == b.wMinute && a.wDay == b.wDay ? -r.Bias * 60 : -(r.Bias + r.DaylightBias) * 60;
}
}  // namespace

// The returned pointer tells which path ran: it is non-null only when the rule was consulted. With
// useRule zero the standard offset is still written although null is returned.
int32_t* ZoneOffsetWithRule(int32_t index, int64_t time, uint8_t useRule, int32_t* seconds) {
  std::lock_guard lock(Lock());
  if (!seconds || !ValidIndex(index)) return nullptr;
  if (!useRule) {
    *seconds = -Rule(index).Bias * 60;
    return nullptr;
  }
  *seconds = RuleOffset(index, time);
  return seconds;
}

// The machine decides only whether daylight time is considered at all; when it occurs and how much
// it adds come from the indexed zone.
void ZoneOffsetByMachineRule(int32_t index, int64_t time, int32_t* seconds) {
  std::lock_guard lock(Lock());
  if (!seconds || !ValidIndex(index)) return;
  *seconds = S().machineDaylight != 0 ? RuleOffset(index, time) : -Rule(index).Bias * 60;
}

// Here the machine's rule decides when daylight time applies, while both the standard offset and
// the extra amount come from the indexed zone.
void ZoneOffsetByMachineWindow(int32_t index, int64_t time, int32_t* seconds) {
  std::lock_guard lock(Lock());
  if (!seconds || !ValidIndex(index)) return;
  const REG_TZI_FORMAT& r = Rule(index);
  *seconds = -r.Bias * 60 + (IsDaylightAt(time, true) ? -r.DaylightBias * 60 : 0);
}

// Steps back by the local time of day, then corrects for a transition in between. At 16:00 UTC on
// a spring change day, with o1 = -14400, local time is 12:00 and m is 04:00 UTC; there o2 is
// -18000, so the shift is 3600 and the day starts at 05:00 UTC. A bad index gives the UTC day.
int64_t LocalDayStart(int32_t index, int64_t time, int32_t* shift) {
  std::lock_guard lock(Lock());
  int32_t o1 = 0, o2 = 0;
  ZoneOffsetAt(index, time, &o1);
  const int64_t local = time + o1;
  // The double remainder keeps the time of day between 0 and 86399 for negative local times too.
  const int64_t m = time - (((local % 86400) + 86400) % 86400);
  ZoneOffsetAt(index, m, &o2);
  if (shift) *shift = o1 - o2;
  return m + (o1 - o2);
}

// Works as LocalDayStart does, but on hours. Using local time matters for half-hour zones: at
// offset 19800, time 0 is 05:30 local and the hour starts at -1800.
int64_t LocalHourStart(int32_t index, int64_t time) {
  std::lock_guard lock(Lock());
  int32_t o1 = 0, o2 = 0;
  ZoneOffsetAt(index, time, &o1);
  const int64_t local = time + o1;
  const int64_t m = time - (((local % 3600) + 3600) % 3600);
  ZoneOffsetAt(index, m, &o2);
  return m + o1 - o2;
}

// Returns 1 for the day daylight time starts, -1 for the day it ends and 0 otherwise. With an
// override it compares calendar days with the period's bounds; without one it measures the length
// of the local day, 23 hours giving 1 and 25 hours giving -1.
int TransitionDayKind(int32_t index, const int64_t* timePointer) {
  std::lock_guard lock(Lock());
  if (!timePointer || !ValidIndex(index)) return 0;
  const int64_t t = *timePointer;
  State& s = S();
  if (OverrideSet()) {
    const Bounds b = DaylightBounds(t, false);
    // Gives the local month and day of an instant, using the offset in whole hours. At offset
    // -18000, 03:00 UTC gives hour -2, so the date is read from a day earlier.
    auto day = [&](int64_t instant) {
      std::tm f = Broken(instant);
      const int hour = f.tm_hour + s.selectedOffset / 3600;
      if (hour < 0) f = Broken(instant - 86400);
      else if (hour >= 24) f = Broken(instant + 86400);
      return std::pair<int, int>(f.tm_mon, f.tm_mday);
    };
    const auto now = day(t);
    if (now == day(b.start)) return 1;
    if (now == day(b.end - 3600)) return -1;
    return 0;
  }
  int32_t shift = 0;
  const int64_t start = LocalDayStart(index, t, &shift);
  // A non-zero shift means the change came between local midnight and t. A spring shift of 3600
  // leaves 82800 seconds, an autumn shift of -3600 makes 90000.
  int64_t length = 86400 - shift;
  int32_t atStart = 0, atEnd = 0;
  ZoneOffsetAt(index, start, &atStart);
  ZoneOffsetAt(index, start + length - 1, &atEnd);
  // Covers a change later in the day than t, which shift cannot show: in spring -18000 - -14400
  // takes 3600 off the length.
  if (shift == 0 && atStart != atEnd) length += atStart - atEnd;
  const SYSTEMTIME& standard = Rule(index).StandardDate;
  // When clocks go back at midnight, the repeated hour lies just past the first 86400 seconds, so
  // the offsets at both ends look equal. If the second an hour later shows the same local day and
  // hour, that hour still belongs to this day.
  if (Signed(standard.wHour) == 0 || (standard.wHour == 23 && standard.wMinute == 59 && standard.wSecond == 59)) {
    SYSTEMTIME a, b;
    ZoneLocalTime(index, start + length - 1, &a);
    ZoneLocalTime(index, start + length + 3600 - 1, &b);
    if (a.wDay == b.wDay && a.wHour == b.wHour) length += 3600;
  }
  return length > 86400 ? -1 : length == 86400 ? 0 : 1;
}

// Returns the shared buffer, so the text must be used or copied before the next call from any
// thread. A bad index empties it, but an unknown style returns whatever the previous call left
// there.
const char* FormatZoneTime(int32_t index, int64_t time, int style) {
  std::lock_guard lock(Lock());
  char* text = S().text;
  if (index < 0 || index > 200) {
    text[0] = '\0';
    return text;
  }
  if (style < 0 || style > 8) return text;
  SYSTEMTIME t;
  uint8_t daylight = 0;
  ZoneLocalTimeEx(index, time, &t, &daylight);
  const int Y = t.wYear, M = t.wMonth, D = t.wDay, h = t.wHour, m = t.wMinute, s = t.wSecond;
  const size_t n = sizeof S().text;
  // For 5 March 2024 at 07:08:09, style 0 gives "2024.03.05 07:08:09", style 2 gives "0305_070809"
  // and style 8 gives "20240305_07_08_09". Style 0 adds its suffix only when the override hour was
  // added.
  switch (style) {
    case 0:
      std::snprintf(text, n, daylight ? "%02d.%02d.%02d %02d:%02d:%02d DST" : "%02d.%02d.%02d %02d:%02d:%02d", Y, M, D,
                    h, m, s);
      break;
    case 1: std::snprintf(text, n, "%02d:%02d:%02d", h, m, s); break;
    case 2: std::snprintf(text, n, "%02d%02d_%02d%02d%02d", M, D, h, m, s); break;
    case 3: std::snprintf(text, n, "%02d.%02d %02d:%02d:%02d", M, D, h, m, s); break;
    case 4: std::snprintf(text, n, "%02d", m); break;
    case 5: std::snprintf(text, n, "%02d:%02d", h, m); break;
    case 6: std::snprintf(text, n, "%02d", h); break;
    case 7: std::snprintf(text, n, "%02d/%02d/%04d %02d:%02d:%02d", M, D, Y, h, m, s); break;
    case 8: std::snprintf(text, n, "%04d%02d%02d_%02d_%02d_%02d", Y, M, D, h, m, s); break;
  }
  return text;
}

// --- Machine zone ---

void MatchZoneInfo(TIME_ZONE_INFORMATION info, int32_t* index, int32_t* offset, int32_t* daylightOffset) {
  MatchZoneInfoEx(info, index, offset, daylightOffset, nullptr);
}

// Searches first for a zone with equal biases and transition dates, then settles for the lowest
// slot with the same Bias. Null outputs are skipped, and if nothing matches none of them is
// written.
void MatchZoneInfoEx(TIME_ZONE_INFORMATION info, int32_t* index, int32_t* offset, int32_t* daylightOffset,
                     int32_t* daylightOffset2) {
  std::lock_guard lock(Lock());
  if (!Ensure()) return;
  // Minutes and seconds are ignored, so rules that differ only there still match.
  auto sameDate = [](const SYSTEMTIME& a, const SYSTEMTIME& b) {
    return a.wMonth == b.wMonth && a.wDayOfWeek == b.wDayOfWeek && a.wDay == b.wDay && a.wHour == b.wHour;
  };
  int found = -1;
  for (int i = 0; i < S().count && found < 0; ++i) {
    const REG_TZI_FORMAT& r = Rule(i);
    // Empty slots are passed over because their default rule could otherwise match a real zone.
    if (S().table[size_t(i)].keyName[0] && r.Bias == info.Bias && r.DaylightBias == info.DaylightBias &&
        sameDate(r.StandardDate, info.StandardDate) && sameDate(r.DaylightDate, info.DaylightDate))
      found = i;
  }
  const bool infoDaylight = info.DaylightDate.wMonth != 0;
  for (int i = 0; i < S().count && found < 0; ++i) {
    const REG_TZI_FORMAT& r = Rule(i);
    if (!S().table[size_t(i)].keyName[0] || r.Bias != info.Bias) continue;
    if (daylightOffset2 && infoDaylight && !HasDaylight(r)) continue;  // the Ex form wants daylight
    found = i;
  }
  if (found < 0) return;
  const REG_TZI_FORMAT& r = Rule(found);
  if (index) *index = found;
  if (offset) *offset = -r.Bias * 60;
  // This output needs daylight time in both the given rule and the found zone, whereas
  // daylightOffset2 asks only about the zone. Callers should preset both.
  if (daylightOffset && HasDaylight(r) && infoDaylight) *daylightOffset = -r.DaylightBias * 60;
  if (daylightOffset2 && HasDaylight(r)) *daylightOffset2 = -r.DaylightBias * 60;
}

// Looks for the machine's zone by name first and by rule second, since several zones can share one
// rule. The index is -1 if both fail, but the offsets are still usable because they come from the
// machine's rule, not the matched slot.
void DetectMachineZone(int32_t* index, int32_t* offset, int32_t* daylightOffset) {
  std::lock_guard lock(Lock());
  const std::string name = MachineZoneName();
  REG_TZI_FORMAT rule;
  // The name may be a tzdata zone or a POSIX rule string; if it is neither, a default rule is used
  // so that detection still completes.
  if (!LoadZoneRule(name, &rule) && !ParsePosixRule(name, &rule)) rule = REG_TZI_FORMAT{};
  TIME_ZONE_INFORMATION info;
  info.Bias = rule.Bias;
  info.DaylightBias = rule.DaylightBias;
  info.StandardDate = rule.StandardDate;
  info.DaylightDate = rule.DaylightDate;
  S().machineRule = rule;
  int32_t found = -1;
  for (const ZoneSource& source : ZoneSources())
    if (name == source.tzdataZone) {
      found = CanonicalZoneIndex(source.keyName);
      break;
    }
  int32_t matchedIndex = found, matchedOffset = -rule.Bias * 60, unused = 0;
  // Only the index is used afterwards; the other two variables just receive the remaining outputs.
  if (found < 0) MatchZoneInfo(info, &matchedIndex, &matchedOffset, &unused);
  if (index) *index = matchedIndex;
  if (offset) *offset = -rule.Bias * 60;
  if (daylightOffset) *daylightOffset = rule.DaylightDate.wMonth != 0 && rule.DaylightBias != 0 ? -rule.DaylightBias * 60 : 0;
  S().machineOffset = -rule.Bias * 60;
  // Stored in State as well, because IsDaylightAt and DaylightBounds read the machine values from
  // there. Bias 300 with DaylightBias -60 and a daylight date stores -18000 and 3600.
  S().machineDaylight = rule.DaylightDate.wMonth != 0 && rule.DaylightBias != 0 ? -rule.DaylightBias * 60 : 0;
}
