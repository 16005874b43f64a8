#pragma once
// The control's deferred message queue: network-library threads append, the
// user-interface thread's 10 ms timer takes everything at once and dispatches
// it. The queue lock belongs to the control and guards only this queue; it is
// never held while a message is dispatched.
#include <vector>

#include "platform/base/sync.h"
#include "platform/base/types.h"

struct DeferredMessage {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

class CDeferredQueue {
 public:
  // `queueLock` must be initialised before the first call and outlive the
  // last one; the control deletes it only after its window has drained this
  // queue.
  explicit CDeferredQueue(CRITICAL_SECTION* queueLock) : m_queueLock(queueLock) {}
  CDeferredQueue(const CDeferredQueue&) = delete;
  CDeferredQueue& operator=(const CDeferredQueue&) = delete;

  // Any thread. Appends under the queue lock; always returns 1.
  int Post(UINT message, WPARAM wParam, LPARAM lParam);
  // Any thread. Moves every queued entry out under the queue lock, in order;
  // entries posted afterwards wait for the next call.
  std::vector<DeferredMessage> TakeAll();
  size_t Size();

 private:
  CRITICAL_SECTION* m_queueLock;
  std::vector<DeferredMessage> m_entries;  // guarded by *m_queueLock
};
