#pragma once
// System facts behind one seam, so tests can pin them.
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

}  // namespace plat
