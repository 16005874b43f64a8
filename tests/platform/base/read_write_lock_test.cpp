/*
 * Holds the lock twice as a reader to show that a writer stays out until both have left, then lets
 * eight threads mix reads and writes and looks for any overlap. A second test checks the platform
 * number and the range of the CPU load.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/cpu_usage.h"
#include "platform/base/read_write_lock.h"

namespace {

TEST(ReadWriteLock, ReadersShareAndAWriterIsAlone) {
  CReadWriteLock lock;
  std::atomic<int> readers{0}, writers{0}, maxReaders{0};
  std::atomic<bool> overlap{false};
  lock.EnterRead();
  lock.EnterRead();  // readers never block each other, even on one thread
  std::atomic<bool> writerIn{false};
  std::thread writer([&] {
    lock.EnterWrite();
    writerIn = true;
    lock.LeaveWrite();
  });
  // Gives the writer time to reach EnterWrite, so a lock that let it in would show here.
  plat::SleepMs(20);
  EXPECT_FALSE(writerIn) << "a writer waits for the readers inside";
  lock.LeaveRead();
  plat::SleepMs(5);
  EXPECT_FALSE(writerIn);
  lock.LeaveRead();
  writer.join();
  EXPECT_TRUE(writerIn);

  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 300; ++k) {
        // Each thread writes in 75 of its 300 rounds, at moments shifted by its index.
        if ((i + k) % 4 == 0) {
          lock.EnterWrite();
          // Counts rise after entering and fall before leaving, so a nonzero count means somebody
          // is inside.
          if (writers.fetch_add(1) != 0 || readers.load() != 0) overlap = true;
          writers.fetch_sub(1);
          lock.LeaveWrite();
        } else {
          lock.EnterRead();
          const int now = readers.fetch_add(1) + 1;
          if (writers.load() != 0) overlap = true;
          int seen = maxReaders.load();
          while (now > seen && !maxReaders.compare_exchange_weak(seen, now)) {
          }
          readers.fetch_sub(1);
          lock.LeaveRead();
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(overlap);
}

TEST(SystemProbes, PlatformKindAndLoad) {
  EXPECT_EQ(GetPlatformKind(), 3);
  CCpuUsage& usage = TheCpuUsage();
  EXPECT_EQ(&usage, &TheCpuUsage());
  usage.GetCpuUsage();
  const int load = usage.GetCpuUsage();
  EXPECT_GE(load, 0);
  EXPECT_LE(load, 100);
}

}  // namespace
