#pragma once
// Locks and wait objects with the Win32 semantics the system relies on.
// All of them may be used from any thread.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/base/types.h"

// A recursive lock, created by its owner and deleted by its owner. Entering a
// section that was never initialised, or was deleted, aborts with a message:
// it is always a lifetime bug in the caller.
struct CRITICAL_SECTION {
  std::unique_ptr<std::recursive_mutex> lock;
  uint32_t spinCount = 0;  // accepted and kept; the mutex does its own spinning
};

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* cs, DWORD spinCount);
void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

namespace plat {

// Result of a timed wait.
enum class WaitResult { Signaled, TimedOut };

// A Win32 mutex: owned by the thread that acquired it, recursive, with timed
// acquisition measured on the active clock (see clock.h).
class Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  WaitResult Wait(uint32_t timeoutMs);  // INFINITE waits for ever
  // False when the calling thread does not own the mutex.
  bool Release();

 private:
  std::mutex m_;
  std::condition_variable cv_;
  uint64_t owner_ = 0;  // thread id, 0 when free; guarded by m_
  uint32_t depth_ = 0;  // guarded by m_
};

// A Win32 event: manual-reset stays signalled until Reset; auto-reset releases
// one waiter and clears itself. Timed waits are measured on the active clock.
class Event {
 public:
  enum class Reset { Manual, Auto };
  Event(Reset kind, bool initiallySignaled);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void ResetEvent();
  bool IsSet() const;
  WaitResult Wait(uint32_t timeoutMs);

 private:
  const Reset kind_;
  mutable std::mutex m_;
  std::condition_variable cv_;
  bool signaled_;  // guarded by m_
};

}  // namespace plat
