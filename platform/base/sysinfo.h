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

// The machine's memory as the control's memory rules read it. Total is RAM
// plus swap (MemTotal + SwapTotal of /proc/meminfo) and available is
// MemAvailable + SwapFree; a control-group memory limit that is tighter
// takes their place (the limit, and the limit less what the group uses).
struct MemoryFigures {
  uint64_t physicalTotal = 0;  // MemTotal
  uint64_t total = 0;
  uint64_t available = 0;
};
// From the text of /proc/meminfo and of the group's limit, usage and
// memory.stat files (empty when there is none; a limit of "max" is none).
// The group's inactive file cache counts as available, as MemAvailable
// counts the machine's.
MemoryFigures MemoryFiguresFrom(const std::string& meminfo, const std::string& groupLimit,
                                const std::string& groupUsage, const std::string& groupStat = {});
// This machine's and this process's control group's figures, read now.
MemoryFigures ReadMemoryFigures();

// Physical memory and swap from the kernel, each at most 0xFFFFFFFF bytes,
// as a 32-bit process sees them; the "virtual" figures are MemoryFigures'
// total and available, which a 64-bit process has no address-space limit
// below.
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

// User plus system CPU time, in milliseconds, of the process or thread whose
// /proc stat file this is (/proc/PID/stat, /proc/PID/task/TID/stat);
// nullopt when it cannot be read (the process or thread is gone).
std::optional<uint64_t> TaskCpuMs(const std::string& statPath);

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
