#pragma once
// Scoped guard over a critical section owned by whoever owns the guarded state.
#include "platform/base/sync.h"

class CMyLock {
 public:
  explicit CMyLock(CRITICAL_SECTION* section) : m_section(section) { EnterCriticalSection(m_section); }
  virtual ~CMyLock() { LeaveCriticalSection(m_section); }
  CMyLock(const CMyLock&) = delete;
  CMyLock& operator=(const CMyLock&) = delete;

  // Enters and returns; the caller leaves with LeaveCriticalSection itself,
  // for locks released on different branches of one function.
  static void Lock(CRITICAL_SECTION* section) { EnterCriticalSection(section); }

 private:
  CRITICAL_SECTION* m_section;
};
