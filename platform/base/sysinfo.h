#pragma once
// System facts behind one seam, so tests can pin them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

struct SystemFacts {
  uint32_t processorCount = 1;
  uint32_t osMajor = 0;  // kernel release, "6.1.0" -> 6, 1, 0
  uint32_t osMinor = 0;
  uint32_t osBuild = 0;
  std::string osName;  // "Linux"
};

const SystemFacts& GetSystemFacts();
void OverrideSystemFacts(std::optional<SystemFacts> facts);  // tests; nullopt restores

// The id of this process.
uint32_t GetCurrentProcessId();

// Memory as a 32-bit process sees it, each figure at most 0xFFFFFFFF bytes:
// physical memory and swap from the kernel; the virtual space is the
// process's address-space limit (RLIMIT_AS, 4 GB when unlimited) and what of
// it the process does not use yet.
struct MEMORYSTATUS {
  uint32_t dwLength = sizeof(MEMORYSTATUS);
  uint32_t dwMemoryLoad = 0;  // percent of physical memory in use
  uint64_t dwTotalPhys = 0, dwAvailPhys = 0;
  uint64_t dwTotalPageFile = 0, dwAvailPageFile = 0;
  uint64_t dwTotalVirtual = 0, dwAvailVirtual = 0;
};
void GlobalMemoryStatus(MEMORYSTATUS* status);
void OverrideMemoryStatus(std::optional<MEMORYSTATUS> status);  // tests; nullopt restores

// Whole-machine processor load in percent since the previous call, from the
// kernel's counters; the first call primes and returns 0. Changes nothing.
int QuerySystemCpuLoad();

// The whole-machine counters of /proc/stat's "cpu" line, in clock ticks.
struct CpuTimes {
  uint64_t busy = 0;
  uint64_t total = 0;
};
std::optional<CpuTimes> ParseCpuTimes(const std::string& procStat);
// Load in percent between two samples, 0 when no time passed.
int CpuLoadBetween(const CpuTimes& earlier, const CpuTimes& later);

// Date and time conventions of a locale, as the C library's locale data has
// them: formats in strftime form, names in the locale's own encoding.
struct LocaleTimeFacts {
  std::string dateFormat;      // D_FMT, "%m/%d/%y" in the C locale
  std::string timeFormat;      // T_FMT
  std::string timeFormatAmPm;  // T_FMT_AMPM, what "%r" stands for
  std::array<std::string, 12> months, abbrevMonths;
  std::array<std::string, 7> days, abbrevDays;  // Sunday first
  std::string am, pm;
};
// The facts of a named locale ("de_DE.UTF-8"); "" is the user's locale from
// the environment (LC_ALL, LC_TIME, LANG). nullopt when the locale is missing.
std::optional<LocaleTimeFacts> LocaleTimeFactsOf(const std::string& localeName);
// The user's locale, read once (the C locale when the environment names none
// that exists). Tests pin it with OverrideUserLocaleTimeFacts; nullopt restores.
const LocaleTimeFacts& UserLocaleTimeFacts();
void OverrideUserLocaleTimeFacts(std::optional<LocaleTimeFacts> facts);

}  // namespace plat
