#pragma once
// Clocks. Everything in the system asks the active clock; tests install a
// VirtualClock so that timers, waits and joins move only when the test says.
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "platform/base/types.h"

namespace plat {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic milliseconds from an arbitrary start.
  virtual uint64_t SteadyMs() = 0;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual int64_t WallMs() = 0;
  // True for a clock that moves only when told (timed waits then poll it).
  virtual bool IsVirtual() const { return false; }
};

// The process-wide clock in use: the real one unless a test installed another.
Clock& ActiveClock();
Clock& RealClock();

// Installs a clock for the lifetime of this object (tests). Not nestable
// across threads: install before starting the threads that read it.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

// A clock that stands still until Advance. Thread-safe.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint64_t steadyStartMs = 1000, int64_t wallStartMs = 1767225600000);  // 2026-01-01
  uint64_t SteadyMs() override;
  int64_t WallMs() override;
  bool IsVirtual() const override { return true; }
  // Moves both readings forward and wakes every timed wait so it can look.
  void Advance(uint64_t ms);
  void SetWallMs(int64_t wallMs);

 private:
  std::mutex m_;
  uint64_t steady_;
  int64_t wall_;
};

// Win32-style tick counts from the active clock; the 32-bit one wraps.
uint32_t GetTickCount();
uint64_t GetTickCount64();

// Blocks the calling thread for real time (worker polling loops). It does not
// follow the virtual clock, so a poll never hangs a test.
void SleepMs(uint32_t ms);

// Waits until pred() holds or timeoutMs elapse on the active clock (INFINITE:
// no deadline). The lock is held while pred runs and on return. Returns pred().
bool WaitOn(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t timeoutMs,
            const std::function<bool()>& pred);

}  // namespace plat
