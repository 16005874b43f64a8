#include "platform/base/read_write_lock.h"

#include "platform/base/my_lock.h"

CReadWriteLock::CReadWriteLock() {
  InitializeCriticalSectionAndSpinCount(&m_writerSection, 2000);
  InitializeCriticalSectionAndSpinCount(&m_countSection, 2000);
}

CReadWriteLock::~CReadWriteLock() {
  DeleteCriticalSection(&m_writerSection);
  DeleteCriticalSection(&m_countSection);
}

void CReadWriteLock::EnterRead() {
  for (;;) {
    m_exclusiveGate.Wait(INFINITE);
    CMyLock lock(&m_countSection);
    // The writer closes the gate under this same section, so a reader counted
    // here is always seen by the writer's wait for no readers.
    if (m_exclusiveGate.IsSet()) {
      ++m_readerCount;
      m_noReader.ResetEvent();
      return;
    }
  }
}

void CReadWriteLock::LeaveRead() {
  CMyLock lock(&m_countSection);
  --m_readerCount;
  if (m_readerCount < 1) {
    m_readerCount = 0;
    m_noReader.Set();
  }
}

void CReadWriteLock::EnterWrite() {
  EnterCriticalSection(&m_writerSection);
  {
    CMyLock lock(&m_countSection);
    m_exclusiveGate.ResetEvent();
  }
  m_noReader.Wait(INFINITE);
}

void CReadWriteLock::LeaveWrite() {
  m_exclusiveGate.Set();
  LeaveCriticalSection(&m_writerSection);
}
