#include "platform/base/sync.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/clock.h"
#include "platform/base/thread.h"

namespace {
std::recursive_mutex& Checked(CRITICAL_SECTION* cs, const char* what) {
  if (cs == nullptr || !cs->lock) {
    std::fprintf(stderr, "fatal: %s on a critical section that is not initialised\n", what);
    std::abort();
  }
  return *cs->lock;
}
}  // namespace

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount) {
  if (cs == nullptr) return FALSE;
  cs->lock = std::make_unique<std::recursive_mutex>();
  cs->spinCount = spinCount;
  return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION* cs) { InitializeCriticalSectionAndSpinCount(cs, 0); }

void DeleteCriticalSection(CRITICAL_SECTION* cs) {
  if (cs != nullptr) cs->lock.reset();
}

void EnterCriticalSection(CRITICAL_SECTION* cs) { Checked(cs, "EnterCriticalSection").lock(); }

BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs) {
  return Checked(cs, "TryEnterCriticalSection").try_lock() ? TRUE : FALSE;
}

void LeaveCriticalSection(CRITICAL_SECTION* cs) { Checked(cs, "LeaveCriticalSection").unlock(); }

namespace plat {

WaitResult Mutex::Wait(uint32_t timeoutMs) {
  const uint64_t self = CurrentThreadId();
  std::unique_lock lock(m_);
  if (owner_ == self) {
    ++depth_;
    return WaitResult::Signaled;
  }
  if (!WaitOn(lock, cv_, timeoutMs, [&] { return owner_ == 0; })) return WaitResult::TimedOut;
  owner_ = self;
  depth_ = 1;
  return WaitResult::Signaled;
}

bool Mutex::Release() {
  std::unique_lock lock(m_);
  if (owner_ != CurrentThreadId()) return false;
  if (--depth_ == 0) {
    owner_ = 0;
    lock.unlock();
    cv_.notify_one();
  }
  return true;
}

Event::Event(Reset kind, bool initiallySignaled) : kind_(kind), signaled_(initiallySignaled) {}

void Event::Set() {
  {
    std::lock_guard lock(m_);
    signaled_ = true;
  }
  if (kind_ == Reset::Manual)
    cv_.notify_all();
  else
    cv_.notify_one();
}

void Event::ResetEvent() {
  std::lock_guard lock(m_);
  signaled_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(m_);
  return signaled_;
}

WaitResult Event::Wait(uint32_t timeoutMs) {
  std::unique_lock lock(m_);
  if (!WaitOn(lock, cv_, timeoutMs, [&] { return signaled_; })) return WaitResult::TimedOut;
  if (kind_ == Reset::Auto) signaled_ = false;
  return WaitResult::Signaled;
}

}  // namespace plat
