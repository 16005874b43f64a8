#pragma once
// The control's deferred message queue: network-library threads append, the
// user-interface thread's 10 ms timer takes everything at once and dispatches
// it. The queue lock belongs to the control and guards only this queue; it is
// never held while a message is dispatched.
#include <functional>
#include <unordered_map>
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

  // How the payload of an entry of one id goes back to its owner when the
  // entry is discarded instead of dispatched (the library's FreeMessage for
  // 0x1300, a copy's free routine for the copies). Whoever appends an id with
  // a payload registers its release. User-interface thread, before entries
  // of that id are discarded.
  using Release = std::function<void(const DeferredMessage&)>;
  void SetRelease(UINT message, Release release);
  // User-interface thread. Gives one entry's payload back; nothing for an id
  // without a registered release (its parameters are plain values).
  void ReleaseEntry(const DeferredMessage& entry) const;
  // User-interface thread. Takes every queued entry and releases each one
  // without dispatching it (the window's teardown); returns how many.
  size_t DiscardAll();

 private:
  CRITICAL_SECTION* m_queueLock;
  std::vector<DeferredMessage> m_entries;  // guarded by *m_queueLock
  std::unordered_map<UINT, Release> m_releases;  // user-interface thread only
};
