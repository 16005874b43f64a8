#include "control/deferred_queue.h"

#include <utility>

#include "platform/base/my_lock.h"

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

void CDeferredQueue::SetRelease(UINT message, Release release) { m_releases[message] = std::move(release); }

void CDeferredQueue::ReleaseEntry(const DeferredMessage& entry) const {
  const auto found = m_releases.find(entry.message);
  if (found != m_releases.end() && found->second) found->second(entry);
}

size_t CDeferredQueue::DiscardAll() {
  const std::vector<DeferredMessage> entries = TakeAll();
  for (const DeferredMessage& entry : entries) ReleaseEntry(entry);
  return entries.size();
}
