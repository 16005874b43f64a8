#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <cstdio>

#include "platform/base/sysinfo.h"

namespace {

TEST(SystemFacts, ReadsKernelAndCanBePinned) {
  const plat::SystemFacts real = plat::GetSystemFacts();
  utsname u{};
  ASSERT_EQ(uname(&u), 0);
  EXPECT_EQ(real.osName, "Linux");
  EXPECT_GE(real.processorCount, 1u);
  unsigned major = 0, minor = 0, build = 0;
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
  plat::OverrideSystemFacts(std::nullopt);
  EXPECT_EQ(plat::GetSystemFacts().osName, real.osName);
}

TEST(CpuLoad, FromKernelCounters) {
  // user nice system idle iowait irq softirq steal guest guest_nice
  auto a = plat::ParseCpuTimes("cpu  100 0 100 700 100 0 0 0 0 0\ncpu0 1 2 3 4\n");
  auto b = plat::ParseCpuTimes("cpu  250 0 150 1200 200 0 0 0 0 0\n");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->total, 1000u);
  EXPECT_EQ(a->busy, 200u);
  EXPECT_EQ(plat::CpuLoadBetween(*a, *b), 25);  // 200 busy of 800
  EXPECT_EQ(plat::CpuLoadBetween(*a, *a), 0);
  EXPECT_EQ(plat::CpuLoadBetween(*b, *a), 0);   // counters never go back; no nonsense if they do
  EXPECT_FALSE(plat::ParseCpuTimes("intr 1 2 3"));
  EXPECT_FALSE(plat::ParseCpuTimes("cpu 1 2"));

  EXPECT_EQ(plat::QuerySystemCpuLoad(), 0);  // primes
  const int load = plat::QuerySystemCpuLoad();
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
}

}  // namespace
