#pragma once
// The time-zone facility: a table of the zones in a fixed canonical order of
// 75 slots, a copy ordered by the offset in their display names, and the
// local time, UTC offset and daylight state of any zone at a UTC instant. A
// selected zone may be given its own daylight period (two override instants,
// or a custom rule). Zone-local times format in nine fixed styles.
//
// The zones' rules come from the system's tzdata (package tzdata): each slot
// names the tzdata zone behind it (time_zone_table.cpp), and the loader turns
// that zone's current yearly rule into the record's bias and transition
// dates. Instants in years when a zone followed another rule are converted
// with the current one.
//
// Every function may be called from any thread: the state and the shared
// format buffer are guarded by one lock. Times are seconds since 1970 UTC.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

struct SYSTEMTIME {
  WORD wYear = 0, wMonth = 0, wDayOfWeek = 0, wDay = 0, wHour = 0, wMinute = 0, wSecond = 0, wMilliseconds = 0;
};

// The zone rule in the published registry layout: UTC = local + Bias
// (minutes); the dates in weekday-occurrence form (wDay 1..5, 5 = last).
struct REG_TZI_FORMAT {
  LONG Bias = 0, StandardBias = 0, DaylightBias = 0;
  SYSTEMTIME StandardDate, DaylightDate;
};

struct TIME_ZONE_INFORMATION {
  LONG Bias = 0;
  char16_t StandardName[32] = {};
  SYSTEMTIME StandardDate;
  LONG StandardBias = 0;
  char16_t DaylightName[32] = {};
  SYSTEMTIME DaylightDate;
  LONG DaylightBias = 0;
};

struct TimeZoneRecord {
  char keyName[40] = {};
  char displayName[128] = {};
  char standardName[64] = {};
  char daylightName[80] = {};
  char mapId[6] = {};
  char altStandardName[32] = {};
  char altDaylightName[32] = {};
  REG_TZI_FORMAT rule;
};

constexpr int kZoneSlots = 75;

// --- Configuration and table ---
void ConfigureTimeZones(int32_t selected, int32_t offsetSeconds, int32_t daylight, int64_t daylightStart,
                        int64_t daylightEnd);
int32_t SelectZone(int32_t index, int32_t daylight);
void SetCustomDaylightRule(int16_t mode, SYSTEMTIME start, SYSTEMTIME end);
int64_t GetDaylightStartOverride();
int64_t GetDaylightEndOverride();
int LoadTimeZones();  // 1 on success
void ReleaseTimeZones();
int GetTimeZoneCount();
int GetZoneDisplayName(int32_t index, char* buffer, size_t size);
int GetZoneKeyName(int32_t index, char* buffer);       // 40 characters
int GetZoneStandardName(int32_t index, char* buffer);  // 64 characters
int32_t FindZoneByStandardName(const char* name);
int CanonicalStandardName(const char* name, char* buffer);
int GetZoneInfo(int32_t index, TIME_ZONE_INFORMATION* info);
int GetZoneInfoByStandardName(const char* name, TIME_ZONE_INFORMATION* info);
int GetZoneDescription(int32_t index, TIME_ZONE_INFORMATION* info, uint8_t withDaylightBias);
int ZoneHasDaylight(int32_t index);
int GetZoneOffsets(int32_t index, int32_t* standardSeconds, int32_t* daylightSeconds);
// The sorted copy's record at `position` (tests and pickers).
const TimeZoneRecord* SortedZone(int position);

// --- Conversions ---
void ZoneLocalTime(int32_t index, int64_t time, SYSTEMTIME* out);
void ZoneLocalTimeEx(int32_t index, int64_t time, SYSTEMTIME* out, uint8_t* daylight);
WORD ZoneLocalYear(int32_t index, int64_t time);
WORD ZoneLocalMonth(int32_t index, int64_t time);
WORD ZoneLocalDay(int32_t index, int64_t time);
WORD ZoneLocalHour(int32_t index, int64_t time);
void ZoneOffsetAt(int32_t index, int64_t time, int32_t* seconds);
void ZoneOffsetAtEnd(int32_t index, int64_t start, int64_t length, int32_t* seconds);
int32_t* ZoneOffsetWithRule(int32_t index, int64_t time, uint8_t useRule, int32_t* seconds);
void ZoneOffsetByMachineRule(int32_t index, int64_t time, int32_t* seconds);
void ZoneOffsetByMachineWindow(int32_t index, int64_t time, int32_t* seconds);
int64_t LocalDayStart(int32_t index, int64_t time, int32_t* shift);
int64_t LocalHourStart(int32_t index, int64_t time);
int TransitionDayKind(int32_t index, const int64_t* time);
// Styles 0 to 8; another style leaves the shared text as it was. The
// shared 256-character text: valid until the next call.
const char* FormatZoneTime(int32_t index, int64_t time, int style);

// --- Machine zone ---
void DetectMachineZone(int32_t* index, int32_t* offset, int32_t* daylightOffset);
void MatchZoneInfo(TIME_ZONE_INFORMATION info, int32_t* index, int32_t* offset, int32_t* daylightOffset);
void MatchZoneInfoEx(TIME_ZONE_INFORMATION info, int32_t* index, int32_t* offset, int32_t* daylightOffset,
                     int32_t* daylightOffset2);

// --- Pieces, exposed for tests ---
int DisplayOffsetMinutes(const char* displayName);
int CompareZoneDisplay(const TimeZoneRecord& a, const TimeZoneRecord& b);
int CanonicalZoneIndex(const char* keyName);
// The weekday-occurrence rule's instant in the year of `time` for offset
// `offset` (seconds, east positive); 0 for an all-zero rule.
int64_t ZoneRuleInstant(const SYSTEMTIME& rule, int64_t time, int32_t offset);
// Our SystemTimeToTzSpecificLocalTime: the zone's rule of the UTC year.
bool UtcToZoneLocalFields(const TIME_ZONE_INFORMATION& info, const SYSTEMTIME& utc, SYSTEMTIME* local);
SYSTEMTIME SecondsToSystemTime(int64_t time);

// The loader's source: a tzdata zone's rule in the record's form, from its
// TZif file (the POSIX rule at its end). False for a zone without a file or
// a rule this form cannot hold.
bool LoadZoneRule(const std::string& tzdataZone, REG_TZI_FORMAT* rule);
bool ParsePosixRule(const std::string& text, REG_TZI_FORMAT* rule);
// A TZif file's bytes (version 2 or later): its closing rule. Bounded.
bool ParseZoneFile(std::string_view file, REG_TZI_FORMAT* rule);
// Builds the table from records as a zone list gives them (enumeration
// order); what LoadTimeZones does with the repository's table. 1 on success.
int LoadTimeZonesFrom(std::vector<TimeZoneRecord> records);
// The repository's table: canonical key name and the tzdata zone behind it.
struct ZoneSource {
  const char* keyName;
  const char* tzdataZone;
  const char* cities;
};
const std::vector<ZoneSource>& ZoneSources();
// The tzdata name of the machine's zone (TZ, else the system's setting).
std::string MachineZoneName();
