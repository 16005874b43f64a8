/*
 * Gives each thread a message queue and builds sending, posting, timers, retrieval and waiting on
 * it. Retrieval serves messages sent from other threads first, then takes posted messages, quit,
 * paint and due timers; the last three are made on demand from state, not stored as messages. A
 * send to another thread leaves a record in the receiver's queue and sleeps on the sender's own
 * condition variable until that record is completed. A queue's mutex is released before a window
 * handler runs or the window tree is searched.
 */
#include "platform/ui/message_loop.h"

#include <cassert>
#include <limits>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/thread.h"
#include "platform/ui/window_internal.h"

namespace plat::detail {
namespace {

// Result and done are written under the sender's lock, which its wait loop holds when it tests
// done, so the wake-up cannot be lost. Callers hold no queue lock here.
void Complete(const std::shared_ptr<SentRecord>& rec, LRESULT result) {
  std::lock_guard lock(rec->sender->m);
  rec->result = result;
  rec->done = true;
  rec->sender->cv.notify_all();
}

// Ends the queue of a finishing thread: senders waiting on it are released.
struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (!queue) return;
    std::deque<std::shared_ptr<SentRecord>> pending;
    std::vector<QueuedMessage> dropped;
    {
      // Marking the queue dead and taking its pending sends under one lock leaves no gap: a send
      // is either in `pending` or sees alive as false and returns 0.
      std::lock_guard lock(queue->m);
      queue->alive = false;
      pending.swap(queue->incoming);
      dropped.assign(queue->posted.begin(), queue->posted.end());
      queue->posted.clear();
      queue->timers.clear();
    }
    // Done after unlocking: Complete takes the sender's lock, and two queue locks would otherwise
    // be held at once.
    for (auto& rec : pending) Complete(rec, 0);
    ReleaseDropped(dropped);
  }
};

thread_local QueueHolder t_queue;
thread_local bool t_worker = false;

void Serve(const std::shared_ptr<ThreadQueue>& self, const std::shared_ptr<SentRecord>& rec) {
  auto node = Find(rec->hwnd);
  LRESULT result = 0;
  // The window may be gone since the send; the sender then gets 0. The record is completed either
  // way, or the sender would wait for ever.
  if (node && node->queue == self) result = CallHandler(node, rec->message, rec->wParam, rec->lParam);
  Complete(rec, result);
}

// A null filter takes any window, and lo and hi both 0 take any message. Both ends count: with
// 0x100 to 0x108, 0x108 passes and 0x109 does not.
bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
  if (filter && m.hwnd != filter) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

bool InRange(UINT message, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (message >= lo && message <= hi); }

// The caller holds the queue's lock. Without timers the result is the largest uint64_t, which
// callers can pass through std::min.
uint64_t EarliestDueLocked(const ThreadQueue& q) {
  uint64_t due = std::numeric_limits<uint64_t>::max();
  for (const auto& t : q.timers) due = std::min(due, t.due);
  return due;
}

// Searches depth first, a parent before its children, with the tree lock held. A dead or hidden
// window ends the search of its whole branch, but one of another queue does not, since its
// children may belong to q.
std::shared_ptr<WindowNode> FindPaintLocked(const WindowNode& node, const ThreadQueue* q, HWND filter) {
  if (node.dead || !(node.style & WS_VISIBLE)) return nullptr;
  if (node.queue.get() == q && !IsRectEmpty(node.invalid) && (!filter || filter == node.handle))
    return FindLocked(node.handle);
  for (const auto& c : node.children)
    if (auto found = FindPaintLocked(*c, q, filter)) return found;
  return nullptr;
}

// What a retrieval may take (the PM_QS_ kinds of PeekMessage).
struct Kinds {
  bool sent = true, posted = true, paint = true;
  static Kinds FromFlags(UINT flags) {
    // Without any of these flags all kinds are taken. Timers have no flag of their own: Retrieve
    // lets them through with posted messages.
    const UINT asked = flags & (PM_QS_POSTMESSAGE | PM_QS_PAINT | PM_QS_SENDMESSAGE);
    if (asked == 0) return {};
    return {(asked & PM_QS_SENDMESSAGE) != 0, (asked & PM_QS_POSTMESSAGE) != 0, (asked & PM_QS_PAINT) != 0};
  }
};

// One retrieval step; false when nothing is ready.
bool Retrieve(MSG* out, HWND filter, UINT lo, UINT hi, bool remove, Kinds kinds = {}) {
  auto q = CurrentQueue();
  for (;;) {
    std::unique_lock lock(q->m);
    // Sent messages ignore the window and range filters because a sender is blocked on them.
    // Serving one is not a result; the loop starts over, as the handler may have changed anything
    // in the queue.
    if (kinds.sent && !q->incoming.empty()) {
      auto rec = q->incoming.front();
      q->incoming.pop_front();
      // The handler may post to this same queue, so its lock must be free.
      lock.unlock();
      Serve(q, rec);
      continue;
    }
    const QueuedMessage* found = nullptr;
    for (const auto& qm : q->posted)
      if (kinds.posted && Matches(qm.msg, filter, lo, hi)) {
        found = &qm;
        break;
      }
    if (found) {
      // Copied because the pointer into `posted` may dangle once the lock is released.
      QueuedMessage qm = *found;
      lock.unlock();
      // A message for a window destroyed meanwhile is dropped.
      bool alive = !qm.msg.hwnd || Find(qm.msg.hwnd);
      // A message for a dead window is erased even on a peek without removal; a live one then
      // stays queued.
      if (!alive || remove) {
        lock.lock();
        bool taken = false;
        // The deque may have changed while unlocked, so the entry is looked up again by its
        // sequence number.
        for (auto it = q->posted.begin(); it != q->posted.end(); ++it)
          if (it->seq == qm.seq) {
            q->posted.erase(it);
            taken = true;
            break;
          }
        lock.unlock();
        // Gone meanwhile: whoever took it dropped it and released its payload.
        if (!taken) continue;
        if (!alive) {
          // No handler will see this message, so its payload is released here.
          if (qm.release) qm.release(qm.msg.lParam);
          continue;
        }
      }
      *out = qm.msg;
      return true;
    }
    // Quit is a flag given out once no matching posted message is left, whatever the filters. A
    // peek without removal leaves it set.
    if (q->quit) {
      *out = MSG{nullptr, WM_QUIT, WPARAM(q->quitCode), 0, plat::GetTickCount(), {}};
      if (remove) q->quit = false;
      return true;
    }
    if (kinds.paint && q->paintPending && InRange(WM_PAINT, lo, hi)) {
      // Remembers which invalidations the search covers. The queue's lock is then dropped before
      // the tree lock is taken.
      uint64_t serial = q->paintSerial;
      lock.unlock();
      std::shared_ptr<WindowNode> node;
      {
        std::lock_guard tree(TreeLock());
        for (const auto& top : TopLevelsLocked())
          if ((node = FindPaintLocked(*top, q.get(), filter))) break;
      }
      if (node) {
        *out = MSG{node->handle, WM_PAINT, 0, 0, plat::GetTickCount(), {}};
        // paintPending stays set, so WM_PAINT is made again until the window's invalid rectangle
        // is empty.
        return true;
      }
      lock.lock();
      // Only an unfiltered search shows that nothing needs painting, and only if the serial has
      // not moved: a window made invalid during the search must keep the flag set.
      if (!filter && q->paintSerial == serial) q->paintPending = false;
    }
    if (kinds.posted && InRange(WM_TIMER, lo, hi)) {
      const uint64_t now = ActiveClock().SteadyMs();
      TimerRecord* due = nullptr;
      // The earliest due timer wins, so a short timer cannot starve a longer one; on a tie the
      // first in the list is taken.
      for (auto& t : q->timers)
        if (t.due <= now && (!filter || t.hwnd == filter) && (!due || t.due < due->due)) due = &t;
      if (due) {
        *out = MSG{due->hwnd, WM_TIMER, due->id, reinterpret_cast<LPARAM>(due->proc), plat::GetTickCount(), {}};
        // Counted from now, so missed ticks are not made up: a 100 ms timer due at 500 and fetched
        // at 830 fires once and is next due at 930.
        if (remove) due->due = now + due->elapse;
        return true;
      }
    }
    return false;
  }
}

// What a filtered wait looks for; the paint serial seen before the last
// retrieval tells whether some window became invalid since.
struct WaitFilter {
  HWND hwnd = nullptr;
  UINT lo = 0;
  UINT hi = 0;
  uint64_t paintSerial = 0;
  bool paints = true;  // a window becoming invalid ends the wait
};

bool HasWorkLocked(const ThreadQueue& q, const WaitFilter& f) {
  if (!q.incoming.empty() || q.quit) return true;
  for (const auto& m : q.posted)
    if (Matches(m.msg, f.hwnd, f.lo, f.hi)) return true;
  // An invalidation from before the last retrieval does not count; otherwise an invalid window
  // that the filter passes over would keep GetMessage spinning.
  if (f.paints && q.paintPending && q.paintSerial != f.paintSerial) return true;
  const uint64_t now = ActiveClock().SteadyMs();
  for (const auto& t : q.timers)
    if (t.due <= now && (!f.hwnd || t.hwnd == f.hwnd)) return true;
  return false;
}

uint64_t PaintSerial(ThreadQueue& q) {
  std::lock_guard lock(q.m);
  return q.paintSerial;
}

// Waits until something may be ready or timeoutMs pass on the active clock.
void WaitForWork(const std::shared_ptr<ThreadQueue>& q, uint32_t timeoutMs, const WaitFilter& filter) {
  std::unique_lock lock(q->m);
  uint64_t due = std::numeric_limits<uint64_t>::max();
  for (const auto& t : q->timers)
    if (!filter.hwnd || t.hwnd == filter.hwnd) due = std::min(due, t.due);
  uint64_t now = ActiveClock().SteadyMs();
  uint32_t wait = timeoutMs;
  if (due != std::numeric_limits<uint64_t>::max()) {
    // Guards the unsigned subtraction: an overdue timer gives 0, not a huge wait.
    uint64_t untilDue = due > now ? due - now : 0;
    // The nearest timer shortens the wait: 1000 ms asked with a timer due in 40 waits 40. The cap
    // keeps a long finite wait from turning into INFINITE.
    if (wait == INFINITE || untilDue < wait) wait = uint32_t(std::min<uint64_t>(untilDue, INFINITE - 1));
  }
  WaitOn(lock, q->cv, wait, [&] { return HasWorkLocked(*q, filter); });
}

}  // namespace

// Made on a thread's first use and ended by t_queue's destructor. Others may hold the pointer
// longer, so they must check `alive` before queueing a send.
std::shared_ptr<ThreadQueue> CurrentQueue() {
  if (!t_queue.queue) {
    t_queue.queue = std::make_shared<ThreadQueue>();
    t_queue.queue->threadId = CurrentThreadId();
  }
  return t_queue.queue;
}

// Window destruction: timers die, queued messages are dropped and waiting
// senders are released with 0.
void DropWindowFromQueue(const std::shared_ptr<ThreadQueue>& q, HWND hwnd) {
  std::vector<std::shared_ptr<SentRecord>> released;
  std::vector<QueuedMessage> dropped;
  {
    std::lock_guard lock(q->m);
    std::erase_if(q->timers, [&](const TimerRecord& t) { return t.hwnd == hwnd; });
    std::erase_if(q->posted, [&](const QueuedMessage& m) {
      if (m.msg.hwnd != hwnd) return false;
      // Only messages with a release function are collected; the others just need erasing.
      if (m.release) dropped.push_back(m);
      return true;
    });
    for (auto it = q->incoming.begin(); it != q->incoming.end();) {
      if ((*it)->hwnd == hwnd) {
        released.push_back(*it);
        it = q->incoming.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Run outside q's lock, as Complete locks the sender's queue.
  for (auto& rec : released) Complete(rec, 0);
  ReleaseDropped(dropped);
}

void ReleaseDropped(std::vector<QueuedMessage>& dropped) {
  for (auto& m : dropped)
    if (m.release) m.release(m.msg.lParam);
  // Emptied so that a payload cannot be released twice through the same list.
  dropped.clear();
}

void WakeForPaint(const std::shared_ptr<ThreadQueue>& q) {
  std::lock_guard lock(q->m);
  q->paintPending = true;
  // Raised even when a paint is already pending, so that a waiting thread can tell a new
  // invalidation from one it has seen.
  ++q->paintSerial;
  q->cv.notify_all();
}

}  // namespace plat::detail

using namespace plat::detail;

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto node = Find(hwnd);
  if (!node) return 0;
  // On the window's own thread the handler is called directly, ahead of anything queued.
  if (node->ownerThread == plat::CurrentThreadId()) return CallHandler(node, message, wParam, lParam);
  // A worker that sends can deadlock a teardown that joins it.
  assert(!t_worker && "a worker thread sends across threads; post instead");
#ifdef NDEBUG
  if (t_worker) OutputDebugStringA("SendMessage: a worker thread sends across threads; post instead\n");
#endif
  auto self = CurrentQueue();
  auto rec = std::make_shared<SentRecord>();
  rec->hwnd = hwnd;
  rec->message = message;
  rec->wParam = wParam;
  rec->lParam = lParam;
  rec->sender = self;
  {
    std::lock_guard lock(node->queue->m);
    // A dead queue is served no more, so waiting on it would never end.
    if (!node->queue->alive) return 0;
    node->queue->incoming.push_back(rec);
    node->queue->cv.notify_all();
  }
  std::unique_lock lock(self->m);
  // Sends to this thread are still served during the wait. If the receiver's handler sends back
  // here, the two threads would otherwise wait on each other. Posted messages, paints and timers
  // stay where they are.
  while (!rec->done) {
    if (!self->incoming.empty()) {
      auto in = self->incoming.front();
      self->incoming.pop_front();
      lock.unlock();
      Serve(self, in);
      // The loop tests done again before sleeping, since the answer may have come while the lock
      // was free.
      lock.lock();
      continue;
    }
    self->cv.wait(lock);
  }
  return rec->result;
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return PostMessageWithPayload(hwnd, message, wParam, lParam, nullptr);
}

// Takes over the payload on failure too: with a dead window or a full queue, release runs here
// before FALSE is returned, so the caller must not free it again.
BOOL PostMessageWithPayload(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, plat::PayloadRelease release) {
  bool posted = false;
  if (!hwnd) {
    auto q = CurrentQueue();
    std::lock_guard lock(q->m);
    if (q->posted.size() < kPostedLimit) {
      q->posted.push_back({MSG{nullptr, message, wParam, lParam, plat::GetTickCount(), {}}, q->nextSeq++, release});
      q->cv.notify_all();
      posted = true;
    }
  } else if (auto node = Find(hwnd)) {
    posted = Post(node, message, wParam, lParam, false, release);
  }
  if (!posted && release) release(lParam);
  return posted ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
  auto q = CurrentQueue();
  std::lock_guard lock(q->m);
  // A second call before the quit is fetched only replaces the exit code.
  q->quit = true;
  q->quitCode = exitCode;
  q->cv.notify_all();
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  MSG m;
  if (!Retrieve(&m, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0, Kinds::FromFlags(removeFlags)))
    return FALSE;
  if (msg) *msg = m;
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  auto q = CurrentQueue();
  MSG m;
  for (;;) {
    // Read before Retrieve: a window made invalid during the retrieval moves the serial past this
    // value and ends the wait at once.
    const uint64_t serial = PaintSerial(*q);
    if (Retrieve(&m, hwnd, filterMin, filterMax, true)) break;
    WaitForWork(q, INFINITE, {hwnd, filterMin, filterMax, serial});
  }
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  // Retrieve put the timer's callback in lParam. It is called in place of the window's handler,
  // and also for thread timers, which have no window.
  if (msg->message == WM_TIMER && msg->lParam) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  if (!msg->hwnd) return 0;
  auto node = Find(msg->hwnd);
  if (!node && msg->message == WM_TIMER) {
    // Set by another thread while the window was going away.
    DropWindowFromQueue(CurrentQueue(), msg->hwnd);
    return 0;
  }
  // A window of another thread is not called from here; its message is dropped with 0.
  if (!node || node->ownerThread != plat::CurrentThreadId()) return 0;
  return CallHandler(node, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto node = Find(hwnd);
    if (!node) return 0;
    // The timer goes into the queue of the window's thread, whichever thread sets it, so that
    // WM_TIMER arrives there.
    q = node->queue;
  } else {
    q = CurrentQueue();
  }
  elapseMs = std::clamp<UINT>(elapseMs, USER_TIMER_MINIMUM, 0x7FFFFFFF);
  const uint64_t due = plat::ActiveClock().SteadyMs() + elapseMs;
  std::lock_guard lock(q->m);
  // Setting the same window and id again replaces period and callback and restarts the count from
  // now.
  for (auto& t : q->timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapseMs;
      t.due = due;
      t.proc = proc;
      q->cv.notify_all();
      return hwnd ? id : t.id;
    }
  // A new thread timer ignores the id passed in and gets the queue's next number; the caller needs
  // the returned id to kill it.
  if (!hwnd) id = q->nextThreadTimerId++;
  q->timers.push_back({hwnd, id, elapseMs, due, proc});
  q->cv.notify_all();
  return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<ThreadQueue> q;
  if (hwnd) {
    auto node = Find(hwnd);
    if (!node) return FALSE;
    q = node->queue;
  } else {
    q = CurrentQueue();
  }
  std::lock_guard lock(q->m);
  // Retrieve makes WM_TIMER from these records, so erasing the record is enough to stop a tick not
  // yet fetched.
  auto n = std::erase_if(q->timers, [&](const TimerRecord& t) { return t.hwnd == hwnd && t.id == id; });
  return n ? TRUE : FALSE;
}

namespace plat {

int PumpUntilIdle() {
  // A handler that never validates its window would repaint for ever.
  constexpr int kLimit = 100000;
  int count = 0;
  MSG msg;
  while (count < kLimit && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The peek above took the quit, so it is set again for the outer loop to find. It is not
      // counted.
      PostQuitMessage(int(msg.wParam));
      break;
    }
    DispatchMessage(&msg);
    ++count;
  }
  if (count == kLimit) OutputDebugStringA("PumpUntilIdle: stopped after 100000 messages\n");
  return count;
}

bool AdvanceClock(uint64_t ms) {
  // Only a virtual clock can be moved; with any other, nothing is pumped and the result is false.
  auto* clock = dynamic_cast<VirtualClock*>(&ActiveClock());
  if (!clock) return false;
  auto q = CurrentQueue();
  // Handles what is already waiting first, so that timers set by it count from the present time.
  PumpUntilIdle();
  uint64_t remaining = ms;
  for (;;) {
    uint64_t due;
    {
      std::lock_guard lock(q->m);
      due = EarliestDueLocked(*q);
    }
    const uint64_t now = clock->SteadyMs();
    // Moves from timer to timer so that each fires at its own time: 250 ms with one 100 ms timer
    // goes in steps of 100, 100 and 50. Without timers one step covers the rest.
    uint64_t step = due <= now ? 0 : std::min(due - now, remaining);
    clock->Advance(step);
    remaining -= step;
    PumpUntilIdle();
    if (remaining == 0) {
      // Timers due exactly at the end have fired; anything due now as well.
      return true;
    }
  }
}

bool PumpFor(uint32_t ms) {
  auto q = CurrentQueue();
  const uint64_t deadline = ActiveClock().SteadyMs() + ms;
  for (;;) {
    PumpUntilIdle();
    {
      std::lock_guard lock(q->m);
      // PumpUntilIdle left the quit set; it stays for the caller's loop to fetch.
      if (q->quit) return false;
    }
    const uint64_t now = ActiveClock().SteadyMs();
    if (now >= deadline) return true;
    // The difference is at most ms, so the cast loses nothing.
    WaitForWork(q, uint32_t(deadline - now), {nullptr, 0, 0, PaintSerial(*q)});
  }
}

void WaitForMessage(uint32_t ms) {
  auto q = CurrentQueue();
  // With paints off, a pending paint does not end the wait and the serial of 0 goes unused.
  // Nothing is retrieved here.
  WaitForWork(q, ms, {nullptr, 0, 0, 0, false});
}

std::vector<TimerInfo> ListTimers(HWND hwnd) {
  std::vector<TimerInfo> out;
  auto node = Find(hwnd);
  // Null lists the calling thread's own timers; a handle that is no longer a window gives an empty
  // list.
  auto q = node ? node->queue : (hwnd ? nullptr : CurrentQueue());
  if (!q) return out;
  std::lock_guard lock(q->m);
  for (const auto& t : q->timers)
    if (t.hwnd == hwnd) out.push_back({t.id, t.elapse});
  return out;
}

// Marks the calling thread only; SendMessage reads the mark when a send crosses threads.
void MarkWorkerThread(bool worker) { t_worker = worker; }
bool IsWorkerThread() { return t_worker; }

}  // namespace plat
