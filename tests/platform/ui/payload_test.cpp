/*
 * Checks who frees a heap payload that travels with a posted message. If the message is
 * dispatched, the handler owns the payload; in every other outcome tested, the release function
 * given with the post gets it exactly once. The tests count both sides, for posts from the same
 * thread, from another thread and to a thread without a window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/ui/message_loop.h"
#include "recording_window.h"

namespace {

constexpr UINT kCarry = WM_USER + 7;

// A real heap payload, so that a leak or a second free shows under ASan.
struct Payload {
  int value = 0;
};
// Atomic because a refused post made on another thread can release there, while this thread
// releases what was queued.
std::atomic<int> g_released{0};
void CountingRelease(LPARAM l) {
  ++g_released;
  delete reinterpret_cast<Payload*>(l);
}

LPARAM NewPayload() { return reinterpret_cast<LPARAM>(new Payload{42}); }

class PayloadTest : public ::testing::Test {
 protected:
  plat::VirtualClock clock;
  plat::ScopedClock scoped{clock};
  void SetUp() override { g_released = 0; }
  void TearDown() override { plat::PumpUntilIdle(); }
};

// The handler owns what it receives, as the system's handlers do.
void TakeCarried(RecordingWindow& w, int& taken) {
  // Holds taken by reference, so the counter must outlive the window; the tests declare it first.
  // Other messages return false and are left to the window.
  w.hook = [&taken](UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m != kCarry) return false;
    EXPECT_EQ(reinterpret_cast<Payload*>(l)->value, 42);
    delete reinterpret_cast<Payload*>(l);
    ++taken;
    return true;
  };
}

TEST_F(PayloadTest, ReleasedOnceExactlyWhenTheMessageIsNotDispatched) {
  struct Case {
    const char* name;
    // Posts one payload message to a fresh window; returns the post's result.
    std::function<BOOL(RecordingWindow&)> post;
    // What the post returns, then how many payloads the handler took and how many were released.
    // The last two add up to one in each case.
    BOOL posted;
    int dispatched;
    int released;
  };
  const Case cases[] = {
      {"dispatched", [](RecordingWindow& w) { return PostMessageWithPayload(w, kCarry, 0, NewPayload(), CountingRelease); },
       TRUE, 1, 0},
      {"window destroyed while queued",
       [](RecordingWindow& w) {
         // The post succeeds because the message was queued; its release comes only with the
         // window's end.
         BOOL r = PostMessageWithPayload(w, kCarry, 0, NewPayload(), CountingRelease);
         w.DestroyWindow();
         return r;
       },
       TRUE, 0, 1},
      {"window already dead",
       [](RecordingWindow& w) {
         // The handle is copied first, since w no longer holds it once the window is destroyed.
         HWND gone = w;
         w.DestroyWindow();
         return PostMessageWithPayload(gone, kCarry, 0, NewPayload(), CountingRelease);
       },
       FALSE, 0, 1},
      {"full queue",
       [](RecordingWindow& w) {
         // Fills the queue until a post is refused. The hook ignores these messages, as they are
         // not kCarry.
         while (PostMessage(w, WM_USER, 0, 0)) {
         }
         return PostMessageWithPayload(w, kCarry, 0, NewPayload(), CountingRelease);
       },
       FALSE, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_released = 0;
    int taken = 0;
    RecordingWindow w;
    ASSERT_TRUE(w.Create(nullptr, {0, 0, 10, 10}, 0));
    TakeCarried(w, taken);
    EXPECT_EQ(c.post(w), c.posted);
    // Pumped before the window is destroyed, or the first case would lose its message and count a
    // release instead.
    plat::PumpUntilIdle();
    if (w.m_hWnd) w.DestroyWindow();
    plat::PumpUntilIdle();
    EXPECT_EQ(taken, c.dispatched);
    EXPECT_EQ(g_released.load(), c.released);
  }
}

TEST_F(PayloadTest, PostsFromAnotherThreadAreReleasedWhenTheWindowGoesFirst) {
  int taken = 0;
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 10, 10}, 0));
  TakeCarried(w, taken);
  // The thread gets a copy of the handle and never touches w, which this thread is destroying.
  const HWND target = w;
  constexpr int kPosts = 200;
  auto poster = plat::Thread::Start([target] {
    for (int i = 0; i < kPosts; ++i) PostMessageWithPayload(target, kCarry, 0, NewPayload(), CountingRelease);
  });
  // Some arrive before the window goes, some are queued then, some find it gone.
  plat::PumpUntilIdle();
  w.DestroyWindow();
  // All posts must be over before the last pump and the sum.
  poster->Join(INFINITE);
  plat::PumpUntilIdle();
  // How the 200 split depends on timing, so only the total is fixed. The plain int is enough for
  // taken, as the handler runs on the window's thread.
  EXPECT_EQ(taken + g_released.load(), kPosts);
}

TEST_F(PayloadTest, ThreadMessagesAreReleasedWhenTheirThreadEnds) {
  auto thread = plat::Thread::Start([] {
    // With no window the message goes to the posting thread's own queue. Nothing pumps it, so it
    // is still held at the next check and released when the thread ends.
    EXPECT_TRUE(PostMessageWithPayload(nullptr, kCarry, 0, NewPayload(), CountingRelease));
    EXPECT_EQ(g_released.load(), 0);
  });
  thread->Join(INFINITE);
  EXPECT_EQ(g_released.load(), 1);
}

TEST_F(PayloadTest, DeletePayloadFreesWhatNewMade) {
  plat::PayloadRelease release = plat::DeletePayload<Payload>;
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 10, 10}, 0));
  EXPECT_TRUE(PostMessageWithPayload(w, kCarry, 0, NewPayload(), release));
  w.DestroyWindow();  // ASan reports the block if it stays
  // The message was dropped with the window and never reached it.
  EXPECT_TRUE(w.Of(kCarry).empty());
}

}  // namespace
