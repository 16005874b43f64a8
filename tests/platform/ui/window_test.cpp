/*
 * Runs the platform layer's windows, message queue, timers, injected input and message boxes
 * against Win32 rules, reading the results from the log and hook of RecordingWindow. A test
 * creates its windows, acts on them, then either pulls messages by hand, when the order of
 * retrieval matters, or lets plat::PumpUntilIdle or plat::AdvanceClock deliver them before it
 * checks the log. Timers run on the fixture's virtual clock, so due times are compared exactly.
 * Tests with a second thread join it before the windows and locals it uses go out of scope.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/base/clock.h"
#include "platform/base/thread.h"
#include "platform/ui/input.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "recording_window.h"

namespace {

// The clock is declared before the scope object that refers to it, so it is built first and
// destroyed last. A test's local windows are already gone when TearDown pumps, while the member
// windows of InputTest are still alive.
class WindowTest : public ::testing::Test {
 protected:
  plat::VirtualClock clock;
  plat::ScopedClock scoped{clock};
  void TearDown() override { plat::PumpUntilIdle(); }
  // A window with one of each kind ready: a due timer, a paint, a post.
  bool ReadyTimerPaintAndPost(RecordingWindow& w);
};

// The tests also use kWork + 1 and kWork + 5, so a new private message must keep clear of those.
constexpr UINT kWork = WM_USER + 1;

// Dispatches none of the three, so the caller can pull them and see the order the queue picks.
// False means that the window could not be created.
bool WindowTest::ReadyTimerPaintAndPost(RecordingWindow& w) {
  if (!w.Create(nullptr, {0, 0, 10, 10}, WS_VISIBLE)) return false;
  // Takes away what creation left behind, the first paint included, so that only the three items
  // below are pending.
  plat::PumpUntilIdle();
  SetTimer(w, 9, 10, nullptr);
  // Moves time by exactly one timer period without going through plat::AdvanceClock, so the timer
  // is due but has not been delivered.
  clock.Advance(10);
  InvalidateRect(w, nullptr, FALSE);
  PostMessage(w, kWork, 0, 0);
  return true;
}

// Each post carries its sender in wParam and its sequence number in lParam. Order is checked
// within a sender only; the four streams may interleave freely.
TEST_F(WindowTest, PostsFromFourThreadsArriveOnceAndInOrderPerSender) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 10, 10}, 0));
  constexpr int kThreads = 4, kEach = 2000;
  std::vector<std::unique_ptr<plat::Thread>> threads;
  // The thread number is captured by value because the loop variable changes while the threads
  // run. Everything else is captured by reference and must outlive the joins below.
  for (int t = 0; t < kThreads; ++t)
    threads.push_back(plat::Thread::Start([&, t] {
      // The number moves on only after its post was accepted, so a full queue delays a sender but
      // neither skips nor reorders its messages.
      for (int i = 0; i < kEach; ++i)
        while (!PostMessage(w, kWork, WPARAM(t), LPARAM(i))) std::this_thread::yield();  // full queue
    }));
  std::vector<std::vector<int>> seen(kThreads);
  int total = 0;
  MSG msg;
  // The total is tested first: once all 8000 posts have been counted, GetMessage is not called
  // again, as it would block with nothing left to come.
  while (total < kThreads * kEach && GetMessage(&msg, nullptr, 0, 0)) {
    if (msg.message == kWork) {
      seen[msg.wParam].push_back(int(msg.lParam));
      ++total;
    }
    DispatchMessage(&msg);
  }
  // Joining comes after the drain. A sender facing a full queue spins until this thread removes
  // messages, so joining earlier could wait forever.
  for (auto& t : threads) t->Join(INFINITE);
  EXPECT_EQ(plat::PumpUntilIdle(), 0);  // nothing twice
  for (int t = 0; t < kThreads; ++t) {
    // Stops here on a lost message, before the loop below indexes up to kEach.
    ASSERT_EQ(seen[t].size(), size_t(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i) << "sender " << t;
  }
}

TEST_F(WindowTest, SameThreadSendIsADirectReentrantCall) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 10, 10}, 0));
  std::vector<std::string> trace;
  // The hook sends to its own window from inside the handler, so calls nest four deep, and each
  // "leave" is logged only after the inner send has returned.
  w.hook = [&](UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m != kWork) return false;
    trace.push_back("enter " + std::to_string(wp));
    *r = wp < 3 ? SendMessage(w, kWork, wp + 1, 0) + 1 : 100;
    trace.push_back("leave " + std::to_string(wp));
    return true;
  };
  // The innermost call, with wParam 3, answers 100; the calls with 2, 1 and 0 each add one, giving
  // 101, 102 and 103.
  EXPECT_EQ(SendMessage(w, kWork, 0, 0), 103);
  EXPECT_EQ(trace, (std::vector<std::string>{"enter 0", "enter 1", "enter 2", "enter 3", "leave 3", "leave 2",
                                             "leave 1", "leave 0"}));
  // A handle that names no window makes the send return 0 at once.
  EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(uintptr_t(12345)), kWork, 0, 0), 0);
}

TEST_F(WindowTest, CrossThreadSendRunsOnTheOwnerAndServesSendsBack) {
  // The UI thread owns `ui`; a helper thread owns `other`. The helper sends to
  // ui, whose handler sends back to other while the helper waits: the waiting
  // helper must serve it, or both threads would hang.
  RecordingWindow ui;
  ASSERT_TRUE(ui.Create(nullptr, {0, 0, 10, 10}, 0));
  std::atomic<HWND> otherHandle{nullptr};
  std::atomic<uint64_t> servedOn{0};
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  ui.hook = [&](UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != kWork) return false;
    // Notes which thread runs the handler, to be compared with the test's own thread at the end.
    servedOn = plat::CurrentThreadId();
    *r = SendMessage(otherHandle.load(), kWork + 1, 0, 0) + 1;
    return true;
  };
  auto helper = plat::Thread::Start([&] {
    // Created inside the helper so that the helper thread owns it; the send back from ui then has
    // to cross threads.
    RecordingWindow other;
    other.hook = [](UINT m, WPARAM, LPARAM, LRESULT* r) {
      if (m != kWork + 1) return false;
      *r = 41;
      return true;
    };
    other.Create(nullptr, {0, 0, 5, 5}, 0);
    // Must be stored before the send below, because ui's handler reads it while that send is in
    // progress.
    otherHandle = other.m_hWnd;
    // Returns only after the UI thread has pumped and run ui's hook: other answers 41, the hook
    // adds one, and 42 comes back.
    result = SendMessage(ui, kWork, 0, 0);
    // Set last, so when the pumping loop sees it the result is already stored.
    done = true;
  });
  while (!done) plat::PumpUntilIdle();
  helper->Join(INFINITE);
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(servedOn.load(), plat::CurrentThreadId());
}

TEST_F(WindowTest, TimersFireInDueOrderAndAKilledTimerNeverAgain) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 10, 10}, 0));
  std::vector<std::pair<uint64_t, WPARAM>> fired;
  // Returning false lets the timer message go on to DefWindowProc; the hook only notes the time
  // and the id.
  w.hook = [&](UINT m, WPARAM id, LPARAM, LRESULT*) {
    if (m == WM_TIMER) fired.push_back({clock.SteadyMs(), id});
    return false;
  };
  const uint64_t start = clock.SteadyMs();
  EXPECT_EQ(SetTimer(w, 1, 50, nullptr), 1u);
  EXPECT_EQ(SetTimer(w, 2, 300, nullptr), 2u);
  ASSERT_TRUE(plat::AdvanceClock(1000));
  std::map<WPARAM, std::vector<uint64_t>> byId;
  for (size_t i = 0; i < fired.size(); ++i) {
    if (i) {
      // Equal times are allowed: at 300 ms both timers are due together, and the test does not fix
      // which comes first.
      EXPECT_LE(fired[i - 1].first, fired[i].first) << "out of due order at " << i;
    }
    byId[fired[i].second].push_back(fired[i].first - start);
  }
  // 1000 ms hold twenty periods of 50 ms, the last ending exactly at 1000. Timer 2 fires at 300,
  // 600 and 900, as its next due time, 1200, lies beyond.
  ASSERT_EQ(byId[1].size(), 20u);
  for (size_t i = 0; i < 20; ++i) EXPECT_EQ(byId[1][i], 50 * (i + 1));
  EXPECT_EQ(byId[2], (std::vector<uint64_t>{300, 600, 900}));

  EXPECT_TRUE(KillTimer(w, 1));
  EXPECT_FALSE(KillTimer(w, 1));   // harmless when not running
  EXPECT_FALSE(KillTimer(w, 77));
  fired.clear();
  ASSERT_TRUE(plat::AdvanceClock(1000));
  for (auto& f : fired) EXPECT_EQ(f.second, 2u);
  // Timer 2 keeps its rhythm from the start, so the second 1000 ms bring it at 1200, 1500 and
  // 1800.
  EXPECT_EQ(fired.size(), 3u);

  // Setting a running id again restarts it with the new period.
  fired.clear();
  // The new period counts from now, at 2000 ms. The old schedule would have fired at 2100; the new
  // one stays silent through 2399 and fires at 2400.
  SetTimer(w, 2, 400, nullptr);
  ASSERT_TRUE(plat::AdvanceClock(399));
  EXPECT_TRUE(fired.empty());
  ASSERT_TRUE(plat::AdvanceClock(1));
  EXPECT_EQ(fired.size(), 1u);
  // Setting the id again replaced the timer and did not add a second one.
  EXPECT_EQ(plat::ListTimers(w).size(), 1u);
}

TEST_F(WindowTest, PostedMessagesComeBeforeTimersAndPaint) {
  RecordingWindow w;
  ASSERT_TRUE(ReadyTimerPaintAndPost(w));
  // Posted after the timer fell due and the window was invalidated, yet expected before both.
  PostMessage(w, kWork + 1, 0, 0);
  MSG m;
  std::vector<UINT> order;
  // The size limit ends the loop even if a paint or timer kept coming back.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE) && order.size() < 4) {
    order.push_back(m.message);
    DispatchMessage(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{kWork, kWork + 1, WM_PAINT, WM_TIMER}));
}

// A host loop that paints once per refresh takes everything but paints
// first, and an invalidation does not end its wait for messages.
TEST_F(WindowTest, PeekByKindLeavesPaintsForTheRefresh) {
  RecordingWindow w;
  ASSERT_TRUE(ReadyTimerPaintAndPost(w));
  MSG m;
  std::vector<UINT> order;
  // The flags leave out PM_QS_PAINT, so the loop ends with the paint still pending. Timers count
  // as posted messages here, which is why WM_TIMER is taken too.
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
    order.push_back(m.message);
    DispatchMessage(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{kWork, WM_TIMER}));
  std::atomic<bool> waited{false};
  std::thread invalidator([&] {
    // If this invalidation ended the wait below, the wait would return during the sleep and find
    // the flag still false.
    InvalidateRect(w, nullptr, FALSE);
    plat::SleepMs(30);
    // Set before the post, so a wait ended by the post sees it as true.
    waited = true;
    PostMessage(w, kWork, 0, 0);
  });
  plat::WaitForMessage(INFINITE);  // only the post ends it
  EXPECT_TRUE(waited);
  invalidator.join();
  // The paint held back so far is fetched by asking for its kind.
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT));
  EXPECT_EQ(m.message, UINT(WM_PAINT));
}

TEST_F(WindowTest, DestroyedWindowDropsItsQueueAndTimers) {
  RecordingWindow keep, gone;
  ASSERT_TRUE(keep.Create(nullptr, {0, 0, 10, 10}, 0));
  // The handle is kept in a local because gone.m_hWnd becomes null on destruction, and the dead
  // handle is still needed for the checks.
  HWND h = gone.Create(nullptr, {0, 0, 10, 10}, 0);
  ASSERT_TRUE(h);
  SetTimer(h, 1, 10, nullptr);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(PostMessage(h, kWork, i, 0));
  // A post for another window, queued behind the three, shows that destruction removes entries by
  // window and does not empty the whole queue.
  EXPECT_TRUE(PostMessage(keep, kWork, 7, 0));
  EXPECT_TRUE(DestroyWindow(h));
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(gone.m_hWnd, nullptr);
  EXPECT_FALSE(PostMessage(h, kWork, 0, 0));
  EXPECT_FALSE(SetTimer(h, 2, 10, nullptr));
  // Forgets the messages of the destruction itself; anything logged from here on would have
  // reached a dead window.
  gone.log.clear();
  // Ten periods of the destroyed window's timer, enough for it to show if it still ran.
  ASSERT_TRUE(plat::AdvanceClock(100));
  EXPECT_TRUE(gone.log.empty());
  ASSERT_EQ(keep.Of(kWork).size(), 1u);
  EXPECT_EQ(keep.Of(kWork)[0].wParam, 7u);
}

TEST_F(WindowTest, DestructionOrderAndChildren) {
  RecordingWindow parent, child;
  std::vector<std::string> order;
  auto tracer = [&](const char* name) {
    // The name is captured by value because the outer lambda's parameter is gone once it returns;
    // the order list is shared by reference.
    return [&, name](UINT m, WPARAM, LPARAM, LRESULT*) {
      if (m == WM_DESTROY) order.push_back(std::string(name) + " destroy");
      if (m == WM_NCDESTROY) order.push_back(std::string(name) + " ncdestroy");
      return false;
    };
  };
  parent.hook = tracer("parent");
  child.hook = tracer("child");
  ASSERT_TRUE(parent.Create(nullptr, {0, 0, 100, 100}, WS_VISIBLE));
  HWND c = child.Create(parent, {10, 10, 20, 20}, WS_CHILD | WS_VISIBLE);
  ASSERT_TRUE(c);
  EXPECT_EQ(GetParent(c), parent.m_hWnd);
  EXPECT_TRUE(DestroyWindow(parent));
  EXPECT_FALSE(IsWindow(c));
  // WM_DESTROY goes from parent to child, WM_NCDESTROY from child to parent, so a parent's last
  // message comes after its children are finished.
  EXPECT_EQ(order, (std::vector<std::string>{"parent destroy", "child destroy", "child ncdestroy",
                                             "parent ncdestroy"}));
  // A child without a parent, or a parent without WS_CHILD, is refused.
  RecordingWindow bad;
  EXPECT_FALSE(bad.Create(nullptr, {0, 0, 1, 1}, WS_CHILD));
}

TEST_F(WindowTest, MoveAndShowSendSizeMoveAndRepaint) {
  RecordingWindow top, child;
  ASSERT_TRUE(top.Create(nullptr, {50, 60, 250, 260}, WS_VISIBLE));
  ASSERT_TRUE(child.Create(top, {10, 10, 30, 30}, WS_CHILD | WS_VISIBLE));
  plat::PumpUntilIdle();
  child.log.clear();
  // Create takes a rectangle of edges, while MoveWindow takes a position and a size: the child
  // goes from 20 x 20 at (10, 10) to 40 x 30 at (20, 25) in its parent.
  EXPECT_TRUE(MoveWindow(child, 20, 25, 40, 30, TRUE));
  ASSERT_EQ(child.Of(WM_SIZE).size(), 1u);
  EXPECT_EQ(GetXParam(child.Of(WM_SIZE)[0].lParam), 40);
  EXPECT_EQ(GetYParam(child.Of(WM_SIZE)[0].lParam), 30);
  ASSERT_EQ(child.Of(WM_MOVE).size(), 1u);
  EXPECT_EQ(GetXParam(child.Of(WM_MOVE)[0].lParam), 20);
  RECT r;
  GetWindowRect(child, &r);
  // Screen edges add the parent's origin (50, 60): left 50 + 20 = 70, top 60 + 25 = 85, right 70 +
  // 40 = 110, bottom 85 + 30 = 115. The point (75, 90) is therefore (5, 5) in the child.
  EXPECT_EQ(r, (RECT{70, 85, 110, 115}));
  POINT p{75, 90};
  ScreenToClient(child, &p);
  EXPECT_EQ(p, (POINT{5, 5}));
  plat::PumpUntilIdle();
  EXPECT_EQ(child.Of(WM_PAINT).size(), 1u);

  // Moving to the same place sends nothing.
  child.log.clear();
  MoveWindow(child, 20, 25, 40, 30, FALSE);
  EXPECT_TRUE(child.log.empty());

  EXPECT_TRUE(ShowWindow(child, SW_HIDE));
  EXPECT_FALSE(IsWindowVisible(child));
  // ShowWindow returns whether the window was visible before, so the second hide answers false and
  // sends no further WM_SHOWWINDOW.
  EXPECT_FALSE(ShowWindow(child, SW_HIDE));
  ASSERT_EQ(child.Of(WM_SHOWWINDOW).size(), 1u);
  InvalidateRect(child, nullptr, TRUE);
  child.log.clear();
  plat::PumpUntilIdle();
  EXPECT_TRUE(child.Of(WM_PAINT).empty());  // hidden windows are not painted
  ShowWindow(child, SW_SHOW);
  plat::PumpUntilIdle();
  EXPECT_EQ(child.Of(WM_PAINT).size(), 1u);

  // A top-level framebuffer follows the window's size.
  MoveWindow(top, 0, 0, 320, 240, TRUE);
  // Asked for through the child, but its size is that of the top-level window.
  auto fb = plat::GetFramebuffer(child);
  ASSERT_TRUE(fb);
  EXPECT_EQ(fb->Width(), 320);
  EXPECT_EQ(fb->Height(), 240);
}

// On screen, a covers 110 to 160 and b covers 200 to 250 in both directions, as children are
// placed relative to top at (100, 100).
class InputTest : public WindowTest {
 protected:
  RecordingWindow top, a, b;
  void SetUp() override {
    ASSERT_TRUE(top.Create(nullptr, {100, 100, 300, 300}, WS_VISIBLE));
    ASSERT_TRUE(a.Create(top, {10, 10, 60, 60}, WS_CHILD | WS_VISIBLE));
    ASSERT_TRUE(b.Create(top, {100, 100, 150, 150}, WS_CHILD | WS_VISIBLE));
    plat::PumpUntilIdle();
  }
  // Takes screen coordinates and pumps after each event, so a handler that sets or releases the
  // capture has run before the next event is injected.
  void Mouse(plat::MouseAction action, LONG x, LONG y, plat::MouseButton button = plat::MouseButton::Left) {
    plat::MouseInput in;
    in.action = action;
    in.button = button;
    in.screen = {x, y};
    plat::InjectMouse(in);
    plat::PumpUntilIdle();
  }
};

TEST_F(InputTest, DragUnderCaptureEndsAtTheSourceWithNegativeCoordinates) {
  a.hook = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_LBUTTONDOWN) SetCapture(a);
    if (m == WM_LBUTTONUP) ReleaseCapture();
    return false;
  };
  Mouse(plat::MouseAction::Down, 115, 115);                  // a's client (5, 5)
  Mouse(plat::MouseAction::Move, 220, 220);                  // over b
  Mouse(plat::MouseAction::Up, 105, 103);                    // left of and above a
  ASSERT_EQ(a.Of(WM_LBUTTONUP).size(), 1u);
  // Client coordinates are the screen point less a's origin (110, 110): 105 - 110 = -5 and 103 -
  // 110 = -7. They must be read as signed 16-bit values.
  EXPECT_EQ(GetXParam(a.Of(WM_LBUTTONUP)[0].lParam), -5);
  EXPECT_EQ(GetYParam(a.Of(WM_LBUTTONUP)[0].lParam), -7);
  ASSERT_EQ(a.Of(WM_MOUSEMOVE).size(), 1u);
  // 220 - 110 = 110, outside a's width of 50; only the capture brings the move here.
  EXPECT_EQ(GetXParam(a.Of(WM_MOUSEMOVE)[0].lParam), 110);
  EXPECT_EQ(a.Of(WM_MOUSEMOVE)[0].wParam & MK_LBUTTON, MK_LBUTTON);
  EXPECT_TRUE(b.Of(WM_MOUSEMOVE).empty());
  EXPECT_EQ(GetCapture(), nullptr);
  // Without capture, input goes to the window under the point.
  Mouse(plat::MouseAction::Move, 220, 220);
  EXPECT_EQ(b.Of(WM_MOUSEMOVE).size(), 1u);
}

TEST_F(InputTest, DoubleClickNeedsTimeAndDistance) {
  struct Case {
    uint64_t gapMs;
    LONG dx;
    // Both limits are inclusive: 500 ms and 4 pixels still make a double click, 501 ms or 5 pixels
    // do not.
    bool dbl;
  } cases[] = {{100, 0, true}, {500, 4, true}, {501, 0, false}, {100, 5, false}};
  for (const auto& c : cases) {
    a.log.clear();
    clock.Advance(1000);  // forget the last click
    Mouse(plat::MouseAction::Down, 120, 120);
    Mouse(plat::MouseAction::Up, 120, 120);
    clock.Advance(c.gapMs);
    Mouse(plat::MouseAction::Down, 120 + c.dx, 120);
    Mouse(plat::MouseAction::Up, 120 + c.dx, 120);
    EXPECT_EQ(a.Of(WM_LBUTTONDBLCLK).size(), c.dbl ? 1u : 0u) << c.gapMs << " ms, " << c.dx << " px";
    // The second press of a double click arrives as WM_LBUTTONDBLCLK in place of WM_LBUTTONDOWN,
    // so only one plain press is logged.
    EXPECT_EQ(a.Of(WM_LBUTTONDOWN).size(), c.dbl ? 1u : 2u);
  }
}

TEST_F(InputTest, WheelCarriesSignedDeltaAndScreenPointAndBubbles) {
  plat::MouseInput in;
  in.action = plat::MouseAction::Wheel;
  in.screen = {120, 130};
  in.wheelDelta = -WHEEL_DELTA;
  in.control = true;
  plat::InjectMouse(in);
  plat::PumpUntilIdle();
  ASSERT_EQ(a.Of(WM_MOUSEWHEEL).size(), 1u);
  auto wheel = top.Of(WM_MOUSEWHEEL);  // DefWindowProc passes it up
  ASSERT_EQ(wheel.size(), 1u);
  // The high word of wParam is the signed delta and the low word holds the key flags.
  EXPECT_EQ(GetWheelDelta(wheel[0].wParam), -120);
  EXPECT_EQ(LOWORD(wheel[0].wParam) & MK_CONTROL, MK_CONTROL);
  // Unlike the other mouse messages, the wheel keeps screen coordinates; in a's client area the
  // point would be (10, 20).
  EXPECT_EQ(GetXParam(wheel[0].lParam), 120);
  EXPECT_EQ(GetYParam(wheel[0].lParam), 130);
}

TEST_F(InputTest, KeysGoToTheFocusWindow) {
  SetFocus(b);
  EXPECT_EQ(b.Of(WM_SETFOCUS).size(), 1u);
  // The key is injected with top as its window, yet b receives it because b has the focus.
  plat::InjectKey(WM_KEYDOWN, VK_TAB, top);
  plat::PumpUntilIdle();
  EXPECT_EQ(b.Of(WM_KEYDOWN).size(), 1u);
  // The high bit of the 16-bit state means "down", which makes the value negative.
  EXPECT_LT(GetKeyState(VK_TAB), 0);
  plat::InjectKey(WM_KEYUP, VK_TAB, top);
  EXPECT_EQ(GetKeyState(VK_TAB), 0);
  // SetCursor marks the window under the mouse.
  Mouse(plat::MouseAction::Move, 115, 115);
  // SetCursor names no window, so the mouse is first moved over a; b must keep its arrow.
  SetCursor(LoadCursor(nullptr, IDC_CROSS));
  EXPECT_EQ(CursorShape(GetWindowCursor(a)), IDC_CROSS);
  EXPECT_EQ(CursorShape(GetWindowCursor(b)), IDC_ARROW);
  POINT at;
  ASSERT_TRUE(GetCursorPos(&at));
  EXPECT_EQ(at, (POINT{115, 115}));
  EXPECT_FALSE(LoadCursor(nullptr, 4242));
}

TEST(MessageBoxTest, ScriptedAnswersThenDefaults) {
  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  // Only one answer is queued. Later boxes get the default button: the second one, No, under
  // MB_DEFBUTTON2, and OK for a plain box.
  prompter.Push(IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Delete?", "Title", MB_YESNO | MB_ICONEXCLAMATION), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Again?", "Title", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBox(nullptr, "Fine", "Title", MB_OK), IDOK);
  ASSERT_EQ(prompter.Requests().size(), 3u);
  EXPECT_EQ(prompter.Requests()[0].text, "Delete?");
  EXPECT_EQ(plat::DefaultMessageBoxAnswer(MB_YESNOCANCEL), IDYES);
}

#ifndef NDEBUG
// Built only where NDEBUG is not defined, since assertions vanish otherwise and the child process
// would not die.
TEST(WorkerThreadTest, CrossThreadSendFromAWorkerAsserts) {
  // This style runs the test again in a new process, which is more reliable than a bare fork when
  // threads are involved.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        RecordingWindow w;
        w.Create(nullptr, {0, 0, 1, 1}, 0);
        HWND h = w.m_hWnd;
        auto t = plat::Thread::Start([h] {
          // The mark belongs to the current thread, so it is set inside the thread that sends.
          plat::MarkWorkerThread();
          SendMessage(h, WM_USER, 0, 0);
        });
        t->Join(INFINITE);
      },
      "worker");
}
#endif

}  // namespace

namespace {

TEST_F(WindowTest, FilteredGetMessageWaitsForItsOwnWindow) {
  // Posts, paint and due timers of another window are left alone while the
  // filtered wait blocks for its own window's message.
  RecordingWindow mine, other;
  ASSERT_TRUE(mine.Create(nullptr, {0, 0, 10, 10}, WS_VISIBLE));
  ASSERT_TRUE(other.Create(nullptr, {0, 0, 10, 10}, WS_VISIBLE));
  plat::PumpUntilIdle();
  PostMessage(other, kWork, 0, 0);
  InvalidateRect(other, nullptr, TRUE);
  SetTimer(other, 1, 10, nullptr);
  // Makes the other window's 10 ms timer overdue before the filtered wait begins.
  clock.Advance(20);
  // The thread captures the plain handle, not the window object.
  HWND target = mine;
  auto poster = plat::Thread::Start([target] {
    plat::SleepMs(50);
    PostMessage(target, kWork + 5, 1, 2);
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, mine, 0, 0));
  EXPECT_EQ(m.message, kWork + 5);
  poster->Join(INFINITE);
  // Nothing in this test dispatches after the setup, so an entry here would mean that GetMessage
  // delivered another window's post by itself.
  EXPECT_TRUE(other.Of(kWork).empty());
}

}  // namespace
