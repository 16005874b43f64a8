#include <gtest/gtest.h>

#include <atomic>

#include "control/services/my_lock.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"

namespace {

TEST(CriticalSection, IsRecursiveAndGuardLeavesOnEveryExit) {
  CRITICAL_SECTION cs;
  InitializeCriticalSectionAndSpinCount(&cs, 2000);
  EXPECT_EQ(cs.spinCount, 2000u);
  auto earlyReturn = [&](bool early) {
    CMyLock outer(&cs);
    CMyLock inner(&cs);  // same thread again
    if (early) return 1;
    throw std::runtime_error("leave by exception");
  };
  EXPECT_EQ(earlyReturn(true), 1);
  EXPECT_THROW(earlyReturn(false), std::runtime_error);
  // Another thread can now take it: both exits left both levels.
  std::atomic<bool> taken{false};
  auto t = plat::Thread::Start([&] { taken = TryEnterCriticalSection(&cs) == TRUE; if (taken) LeaveCriticalSection(&cs); });
  ASSERT_TRUE(t->Join(INFINITE));
  EXPECT_TRUE(taken);
  DeleteCriticalSection(&cs);
}

TEST(CriticalSection, EnteringADeletedSectionAborts) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  DeleteCriticalSection(&cs);
  EXPECT_DEATH(EnterCriticalSection(&cs), "not initialised");
}

TEST(VirtualClock, DrivesAThreadJoinWithTimeout) {
  plat::VirtualClock clock;
  plat::ScopedClock use(clock);
  plat::Event release(plat::Event::Reset::Manual, false);
  auto t = plat::Thread::Start([&] { release.Wait(INFINITE); }, "worker");
  ASSERT_NE(t, nullptr);

  std::atomic<bool> joined{false}, done{false};
  auto joiner = plat::Thread::Start([&] { joined = t->Join(500); done = true; });
  plat::SleepMs(20);
  EXPECT_FALSE(done) << "the join must wait for the virtual clock, not real time";
  clock.Advance(499);
  plat::SleepMs(20);
  EXPECT_FALSE(done);
  clock.Advance(1);
  ASSERT_TRUE(joiner->Join(INFINITE));
  EXPECT_FALSE(joined) << "time ran out while the worker still ran";

  release.Set();
  EXPECT_TRUE(t->Join(INFINITE));
  EXPECT_TRUE(t->HasFinished());
}

TEST(TickCount, WrapsAt32Bits) {
  plat::VirtualClock clock(0xFFFFFFF0ull);
  plat::ScopedClock use(clock);
  EXPECT_EQ(plat::GetTickCount(), 0xFFFFFFF0u);
  clock.Advance(0x20);
  EXPECT_EQ(plat::GetTickCount(), 0x10u);
  EXPECT_EQ(plat::GetTickCount64(), 0x100000010ull);
}

TEST(WaitObjects, AutoResetReleasesOneWaiterAndMutexIsOwned) {
  plat::Event ev(plat::Event::Reset::Auto, true);
  EXPECT_EQ(ev.Wait(0), plat::WaitResult::Signaled);
  EXPECT_EQ(ev.Wait(0), plat::WaitResult::TimedOut);

  plat::Mutex m;
  ASSERT_EQ(m.Wait(0), plat::WaitResult::Signaled);
  ASSERT_EQ(m.Wait(0), plat::WaitResult::Signaled);  // recursive
  std::atomic<int> other{-1};
  auto t = plat::Thread::Start([&] {
    other = m.Wait(10) == plat::WaitResult::Signaled;
    EXPECT_FALSE(m.Release()) << "a thread that does not own it cannot release it";
  });
  t->Join(INFINITE);
  EXPECT_EQ(other, 0);
  EXPECT_TRUE(m.Release());
  EXPECT_TRUE(m.Release());
  EXPECT_FALSE(m.Release());
}

TEST(DebugOutput, CaptureSeesTexts) {
  plat::DebugCapture capture;
  OutputDebugStringA("::CVORNMonitorCtrl() END\n");
  EXPECT_TRUE(capture.Contains("END"));
  EXPECT_EQ(capture.Texts().size(), 1u);
}

}  // namespace
