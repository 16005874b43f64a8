#pragma once
// Per-thread message queues, SendMessage/PostMessage, the pump and timers.
//
// Each thread that owns windows (or calls these functions) has one queue.
// Order of retrieval, as the system's code expects: sent messages from other
// threads are served first (inside GetMessage, PeekMessage and a waiting
// SendMessage only), then posted messages in posting order, then WM_QUIT,
// then WM_PAINT of an invalid window, then WM_TIMER of a due timer.
#include <cstdint>

#include "platform/ui/payload.h"
#include "platform/ui/window.h"

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt{};
};

// On the owner thread: a direct, re-entrant call of the handler. From another
// thread: handed to the owner, which serves it the next time it retrieves
// messages; the caller blocks until then and meanwhile serves messages sent
// to its own thread, so two threads sending to each other do not deadlock.
// 0 for an invalid window, or when the window dies before it is served.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Any thread. FALSE for an invalid window or a full queue (10000 messages,
// the newest is refused). A null window posts to the calling thread.
// Messages queued for a window that is destroyed are dropped.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// PostMessage for a message whose lParam owns a payload that the handler
// frees. The payload is never lost: when the message is dropped instead of
// dispatched, release(lParam) runs exactly once, on the thread that drops it:
//   - at the post (invalid window, full queue, owner thread ended): before
//     this returns FALSE;
//   - later (window destroyed or owner thread ended with it still queued).
// Once retrieved by GetMessage or PeekMessage(PM_REMOVE) the message and its
// payload are the retriever's; dispatching it never calls release. A null
// release makes this PostMessage.
BOOL PostMessageWithPayload(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, plat::PayloadRelease release);
void PostQuitMessage(int exitCode);

// Blocks until a message is retrieved; FALSE (0) for WM_QUIT. Filters: a
// window (null: any) and a message range (0, 0: any).
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// removeFlags: PM_REMOVE or PM_NOREMOVE, with PM_QS_* to take only those
// kinds (a host loop that paints once per refresh leaves out PM_QS_PAINT).
// Sent messages are served whenever they are asked for or no kind is named.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);  // characters come as WM_CHAR already
LRESULT DispatchMessage(const MSG* msg);

using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);
// Timers run on the calling thread's queue, on the active clock. Setting a
// running id again replaces it (new period, counted from now). Periods below
// USER_TIMER_MINIMUM are raised to it. A timer is reported once when due,
// however late, and then counts its period again from that moment. Returns
// the id (for a null window a new id), 0 for an invalid window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
// FALSE when no such timer runs; harmless.
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace plat {

// Dispatches everything that is ready on the calling thread (sent, posted,
// paint, due timers) until nothing is. Returns the number dispatched. A
// WM_QUIT stops it and stays pending for the real loop.
int PumpUntilIdle();
// With a VirtualClock active: moves it forward by ms in steps, pumping at
// each due timer so that timers fire in due order and as often as they would
// in real time. False (and nothing moves) when the clock is not virtual.
bool AdvanceClock(uint64_t ms);
// Pumps for ms on the active clock (the host's "wait"); false when WM_QUIT
// arrived, which stays pending.
bool PumpFor(uint32_t ms);
// Waits until something other than a paint may be ready on the calling
// thread (a sent or posted message, WM_QUIT, a due timer) or ms pass on the
// active clock. Windows becoming invalid do not end it: a host loop paints
// them at its next refresh.
void WaitForMessage(uint32_t ms);
// Timer periods of a window, by id (tests and diagnostics).
struct TimerInfo {
  UINT_PTR id;
  UINT elapseMs;
};
std::vector<TimerInfo> ListTimers(HWND hwnd);

// Marks the calling thread as a worker (decode and library threads). In
// debug builds a cross-thread SendMessage from a worker asserts: the
// user-interface thread joins workers without serving sends, so such a send
// can deadlock the teardown; workers post instead.
void MarkWorkerThread(bool worker = true);
bool IsWorkerThread();

}  // namespace plat
