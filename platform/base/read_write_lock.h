#pragma once
// Many readers or one writer. Any thread may call; readers never block one
// another, a writer waits until the readers inside have left and keeps new
// ones out until it leaves. Not recursive for writing, and a writer must not
// enter for reading while it holds the lock.
// No caller yet: nothing in the control constructs one.
#include <cstdint>

#include "platform/base/sync.h"

class CReadWriteLock {
 public:
  CReadWriteLock();
  virtual ~CReadWriteLock();
  CReadWriteLock(const CReadWriteLock&) = delete;
  CReadWriteLock& operator=(const CReadWriteLock&) = delete;

  void EnterRead();
  void LeaveRead();
  void EnterWrite();
  void LeaveWrite();

 private:
  plat::Event m_exclusiveGate{plat::Event::Reset::Manual, true};  // set while no writer holds or waits
  plat::Event m_noReader{plat::Event::Reset::Manual, true};       // set while the count is 0
  int32_t m_readerCount = 0;        // guarded by m_countSection
  CRITICAL_SECTION m_writerSection;  // one writer at a time
  CRITICAL_SECTION m_countSection;
};
