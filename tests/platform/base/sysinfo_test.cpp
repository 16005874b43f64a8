/*
 * Compares system facts with uname, and feeds the CPU and memory parsers fixed kernel text whose
 * results can be worked out by hand. Each pure parser is followed by a look at the live system,
 * where only ranges and order can be checked. Pinned facts replace the real ones until they are
 * cleared.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/base/sysinfo.h"

namespace {

TEST(SystemFacts, ReadsKernelAndCanBePinned) {
  const plat::SystemFacts real = plat::GetSystemFacts();
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(real.osName, "Linux");
  EXPECT_GE(real.processorCount, 1u);
  unsigned major = 0, minor = 0, build = 0;
  // Two numbers are enough: "5.15.0-91-generic" gives 5, 15 and 0, while "6.1" leaves the build at
  // 0.
  ASSERT_GE(std::sscanf(u.release, "%u.%u.%u", &major, &minor, &build), 2) << u.release;
  EXPECT_EQ(real.osMajor, major);
  EXPECT_EQ(real.osMinor, minor);
  EXPECT_EQ(real.osBuild, build);

  plat::SystemFacts pinned;
  pinned.processorCount = 3;
  pinned.osMajor = 4;
  plat::OverrideSystemFacts(pinned);
  EXPECT_EQ(plat::GetSystemFacts().processorCount, 3u);
  EXPECT_EQ(plat::GetSystemFacts().osMajor, 4u);
  // Clears the pin, so later callers see the real facts again.
  plat::OverrideSystemFacts(std::nullopt);
  EXPECT_EQ(plat::GetSystemFacts().osName, real.osName);
}

TEST(CpuLoad, FromKernelCounters) {
  // user nice system idle iowait irq softirq steal guest guest_nice
  auto a = plat::ParseCpuTimes("cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 1 2 3 4\n");
  auto b = plat::ParseCpuTimes("cpu  250 0 150 1200 200 0 0 0 0 0\n");
  ASSERT_TRUE(a && b);
  // 100 + 100 + 700 + 100 is 1000; idle and iowait are not work, which leaves 200 busy. The cpu0
  // line is not added in.
  EXPECT_EQ(a->total, 1000u);
  EXPECT_EQ(a->busy, 200u);
  EXPECT_EQ(plat::CpuLoadBetween(*a, *b), 25);  // 200 busy of 800
  EXPECT_EQ(plat::CpuLoadBetween(*a, *a), 0);
  EXPECT_EQ(plat::CpuLoadBetween(*b, *a), 0);   // counters never go back; no nonsense if they do
  EXPECT_FALSE(plat::ParseCpuTimes("intr 1 2 3"));
  EXPECT_FALSE(plat::ParseCpuTimes("cpu 1 2"));

  // A load needs two samples, so the first call has nothing to compare with and answers 0.
  EXPECT_EQ(plat::QuerySystemCpuLoad(), 0);  // primes
  const int load = plat::QuerySystemCpuLoad();
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
}

// A task's CPU time from its stat file: this process's grows while it
// works; a task that is gone has none.
TEST(TaskCpu, FromTheStatFileAndNoneOnceGone) {
  const std::optional<uint64_t> before = plat::TaskCpuMs("/proc/self/stat");
  ASSERT_TRUE(before.has_value());
  // Volatile keeps the compiler from removing the loop. The stat file counts in clock ticks,
  // commonly 10 ms each, so 60 ms of work spans several.
  volatile uint64_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(60)) sink = sink + 1;
  EXPECT_GT(plat::TaskCpuMs("/proc/self/stat").value_or(0), *before);
  // This number lies above the highest process id Linux hands out.
  EXPECT_FALSE(plat::TaskCpuMs("/proc/999999999/stat").has_value());
}

// Memory figures: RAM plus swap from /proc/meminfo, tightened by a control
// group's limit and what the group uses.
TEST(MemoryFigures, RamAndSwapOrATighterGroupLimit) {
  const std::string meminfo =
      "MemTotal:       16000000 kB\nMemFree:         1000000 kB\nMemAvailable:    8000000 kB\n"
      "Buffers:          100 kB\nSwapTotal:       2000000 kB\nSwapFree:        1500000 kB\n";
  constexpr uint64_t k = 1024;
  struct Case {
    // The stat text comes last and has a default, so rows without cache figures can leave it out.
    const char* name;
    std::string meminfo, limit, usage;
    uint64_t physical, total, available;
    std::string stat = {};
  };
  // Without a tighter limit, available is MemAvailable plus SwapFree: 8000000 + 1500000 = 9500000
  // kB. Under a group limit it is the limit less usage, where inactive file cache does not count
  // as usage: 4000000000 - (3990000000 - 3000000000) = 3010000000. Both subtractions stop at zero,
  // and total_inactive_file is preferred over inactive_file when both are present. The physical
  // total ignores the group.
  const Case cases[] = {
      {"no group", meminfo, "", "", 16000000 * k, 18000000 * k, 9500000 * k},
      {"unlimited group", meminfo, "max\n", "123\n", 16000000 * k, 18000000 * k, 9500000 * k},
      {"wider group", meminfo, "99999999999999\n", "5\n", 16000000 * k, 18000000 * k, 9500000 * k},
      {"tighter group", meminfo, "4000000000\n", "1000000000\n", 16000000 * k, 4000000000u, 3000000000u},
      {"group nearly full", meminfo, "4000000000\n", "3990000000\n", 16000000 * k, 4000000000u, 10000000u},
      {"group over its limit", meminfo, "4000000000\n", "5000000000\n", 16000000 * k, 4000000000u, 0},
      {"group full of file cache", meminfo, "4000000000\n", "3990000000\n", 16000000 * k, 4000000000u,
       3010000000u, "anon 900000000\nfile 3000000000\ninactive_file 3000000000\n"},
      {"first hierarchy's cache", meminfo, "4000000000\n", "3990000000\n", 16000000 * k, 4000000000u,
       1010000000u, "inactive_file 5\ntotal_inactive_file 1000000000\n"},
      {"cache above the usage", meminfo, "4000000000\n", "100\n", 16000000 * k, 4000000000u, 4000000000u,
       "inactive_file 999999\n"},
      {"no MemAvailable", "MemTotal: 1000 kB\nMemFree: 300 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n", "", "",
       1000 * k, 1000 * k, 300 * k},
      {"unreadable", "", "junk", "", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const plat::MemoryFigures f = plat::MemoryFiguresFrom(c.meminfo, c.limit, c.usage, c.stat);
    EXPECT_EQ(f.physicalTotal, c.physical);
    EXPECT_EQ(f.total, c.total);
    EXPECT_EQ(f.available, c.available);
  }
  const plat::MemoryFigures real = plat::ReadMemoryFigures();
  EXPECT_GT(real.total, 0u);
  EXPECT_LE(real.available, real.total);
  plat::MEMORYSTATUS status;
  plat::GlobalMemoryStatus(&status);
  EXPECT_GT(status.dwTotalVirtual, 0u);
  EXPECT_LE(status.dwAvailVirtual, status.dwTotalVirtual);
}

}  // namespace
