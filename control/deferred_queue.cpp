#include "control/deferred_queue.h"

#include <utility>

#include "control/services/my_lock.h"

int CDeferredQueue::Post(UINT message, WPARAM wParam, LPARAM lParam) {
  CMyLock lock(m_queueLock);
  m_entries.push_back({message, wParam, lParam});
  return 1;
}

std::vector<DeferredMessage> CDeferredQueue::TakeAll() {
  CMyLock lock(m_queueLock);
  return std::exchange(m_entries, {});
}

size_t CDeferredQueue::Size() {
  CMyLock lock(m_queueLock);
  return m_entries.size();
}
