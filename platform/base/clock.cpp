#include "platform/base/clock.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace plat {
namespace {

class SystemClock final : public Clock {
 public:
  uint64_t SteadyMs() override {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  }
  int64_t WallMs() override {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  }
};

SystemClock g_systemClock;
std::atomic<Clock*> g_active{&g_systemClock};

// How often a wait on a virtual clock looks again at the clock: real time, short
// enough that a test's Advance is seen at once, long enough not to spin.
constexpr auto kVirtualPoll = std::chrono::milliseconds(1);

// Waits that read a virtual clock while they wait. A test's clock can end
// while another thread still waits on it: the scope's end waits for readers,
// and a wait that finds another clock active ends.
std::atomic<int> g_waitReaders{0};

// The active clock's time while it is still `clock`; nullopt once it is not.
std::optional<uint64_t> ReadIfStillActive(Clock& clock) {
  g_waitReaders.fetch_add(1);
  std::optional<uint64_t> now;
  if (g_active.load() == &clock) now = clock.SteadyMs();
  g_waitReaders.fetch_sub(1);
  return now;
}

}  // namespace

Clock& RealClock() { return g_systemClock; }
Clock& ActiveClock() { return *g_active.load(std::memory_order_acquire); }

ScopedClock::ScopedClock(Clock& clock) : previous_(g_active.exchange(&clock)) {}
ScopedClock::~ScopedClock() {
  g_active.store(previous_);
  while (g_waitReaders.load() != 0) std::this_thread::yield();
}

VirtualClock::VirtualClock(uint64_t steadyStartMs, int64_t wallStartMs)
    : steady_(steadyStartMs), wall_(wallStartMs) {}

uint64_t VirtualClock::SteadyMs() {
  std::lock_guard lock(m_);
  return steady_;
}

int64_t VirtualClock::WallMs() {
  std::lock_guard lock(m_);
  return wall_;
}

void VirtualClock::Advance(uint64_t ms) {
  std::lock_guard lock(m_);
  steady_ += ms;
  wall_ += int64_t(ms);
}

void VirtualClock::SetWallMs(int64_t wallMs) {
  std::lock_guard lock(m_);
  wall_ = wallMs;
}

uint32_t GetTickCount() { return uint32_t(ActiveClock().SteadyMs()); }
uint64_t GetTickCount64() { return ActiveClock().SteadyMs(); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool WaitOn(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint32_t timeoutMs,
            const std::function<bool()>& pred) {
  if (timeoutMs == INFINITE) {
    cv.wait(lock, pred);
    return true;
  }
  Clock& clock = ActiveClock();
  const uint64_t deadline = clock.SteadyMs() + timeoutMs;
  if (!clock.IsVirtual()) {
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), pred);
  }
  while (!pred()) {
    const std::optional<uint64_t> now = ReadIfStillActive(clock);
    if (!now || *now >= deadline) return pred();
    cv.wait_for(lock, kVirtualPoll);
  }
  return true;
}

}  // namespace plat
