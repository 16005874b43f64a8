#pragma once
// System probes: the platform kind and the machine's processor load.
// No caller yet: nothing in the control asks for a load value.

// 0 Windows NT 4, 1 a later NT, 2 the Windows 95 family, 3 any other platform
// (always 3 here).
int GetPlatformKind();

// Whole-machine processor load from the kernel's counters. Reading it changes
// no system setting. Any thread may call; calls share one previous sample.
class CCpuUsage {
 public:
  CCpuUsage() = default;
  virtual ~CCpuUsage() = default;
  CCpuUsage(const CCpuUsage&) = delete;
  CCpuUsage& operator=(const CCpuUsage&) = delete;

  // Percent busy since the previous query; the first query primes and gives 0.
  int GetCpuUsage();
};

// The module's one instance.
CCpuUsage& TheCpuUsage();
