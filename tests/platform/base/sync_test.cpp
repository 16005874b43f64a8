/*
 * Exercises locks, events, threads and tick counts, mostly with a second thread to show who may
 * enter and who must wait. Timeouts run on a virtual clock that the test moves by hand, so a
 * deadline can be approached to the millisecond. ScopedClock installs that clock for the length of
 * a scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"

namespace {

TEST(CriticalSection, IsRecursiveAndGuardLeavesOnEveryExit) {
  CRITICAL_SECTION cs;
  InitializeCriticalSectionAndSpinCount(&cs, 2000);
  EXPECT_EQ(cs.spinCount, 2000u);
  // Both guards must unwind on either way out. A level left behind would keep the section owned by
  // this thread, and the try from another thread below would fail.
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
  // The call runs in a child process, which must die with this text on its error output.
  EXPECT_DEATH(EnterCriticalSection(&cs), "not initialised");
}

// A virtual clock that counts the readings one chosen thread takes, so a test
// advances time only once a wait has read its deadline.
class WatchedClock final : public plat::Clock {
 public:
  explicit WatchedClock(plat::VirtualClock& inner) : inner_(inner) {}
  uint64_t SteadyMs() override {
    if (std::this_thread::get_id() == watched_.load()) reads_.fetch_add(1);
    return inner_.SteadyMs();
  }
  int64_t WallMs() override { return inner_.WallMs(); }
  bool IsVirtual() const override { return true; }
  // Must be called on the thread to be watched. Until then the stored id is the default one, which
  // matches no running thread.
  void Watch() { watched_.store(std::this_thread::get_id()); }
  // Gives up after 10000 pauses, so a joiner that never reads the clock fails the test instead of
  // hanging it.
  bool WaitForReading() const {
    for (int i = 0; i < 10000 && reads_.load() == 0; ++i) plat::SleepMs(1);
    return reads_.load() > 0;
  }

 private:
  plat::VirtualClock& inner_;
  std::atomic<std::thread::id> watched_{};
  std::atomic<int> reads_{0};
};

TEST(VirtualClock, DrivesAThreadJoinWithTimeout) {
  plat::VirtualClock clock;
  WatchedClock watched(clock);
  plat::ScopedClock use(watched);
  plat::Event release(plat::Event::Reset::Manual, false);
  auto t = plat::Thread::Start([&] { release.Wait(INFINITE); }, "worker");
  ASSERT_NE(t, nullptr);

  std::atomic<bool> joined{false}, done{false};
  auto joiner = plat::Thread::Start([&] {
    // Comes before the join, so that the join's own first reading is counted.
    watched.Watch();
    joined = t->Join(500);
    done = true;
  });
  // A joiner that starts late must still see all 500 ms go by.
  if (!watched.WaitForReading()) {
    release.Set();  // lets both threads end before the failure returns
    FAIL() << "the joiner never read the clock";
  }
  plat::SleepMs(20);
  EXPECT_FALSE(done) << "the join must wait for the virtual clock, not real time";
  // 499 of the 500 ms must not end the join; the single millisecond added below must.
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
  // 0xFFFFFFF0 + 0x20 is 0x100000010, whose low 32 bits are 0x10.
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
  // Stays -1 if the thread never runs, so the check for 0 below tells a refused wait from no wait.
  std::atomic<int> other{-1};
  auto t = plat::Thread::Start([&] {
    other = m.Wait(10) == plat::WaitResult::Signaled;
    EXPECT_FALSE(m.Release()) << "a thread that does not own it cannot release it";
  });
  t->Join(INFINITE);
  EXPECT_EQ(other, 0);
  // Two waits took the mutex, so two releases succeed and the third finds no owner.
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
