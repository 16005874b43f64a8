/*
 * Places a control in a plain host window and checks its timers, message map, deferred queue,
 * keyboard forwarding, painting and teardown. Time comes from a virtual clock, so a periodic timer
 * fires when a test advances it and not through real waiting. The usual path is to register
 * handlers or advise sinks, call Place, post entries into the control's queue, advance the clock
 * by at least one 10 ms drain period and then read what the handlers or sinks recorded. Handlers
 * and release callbacks write to locals of the test, while the sinks are fixture members and can
 * still be read after the control is gone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/clock.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/message_loop.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"

namespace {

using events_test::DirectSink;
using events_test::DispatchSink;
using plat::com::ComPtr;
using plat::com::MakeObject;

// The host's top-level window: it paints nothing itself.
class HostWindow : public plat::Window {};

// A host with a control placed in its window, on the virtual clock.
class ControlWindowTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    // A fatal assertion in SetUp makes gtest skip the test body, so the tests can rely on the host
    // window.
    ASSERT_NE(host_.Create(nullptr, RECT{0, 0, 200, 150}, WS_VISIBLE), nullptr);
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
  }
  // Lets the control go before its parent window, then pumps what both left in the message queue
  // while the virtual clock is still installed. The teardown tests may already have reset the
  // control or destroyed the host, so both calls must tolerate a repeat.
  void TearDown() override {
    ctrl_.Reset();
    host_.DestroyWindow();
    plat::PumpUntilIdle();
    TempRegistryFolderTest::TearDown();
  }

  // Activates the control in place and returns its window. The pump lets creation and the first
  // paint finish before the test looks at anything. A failed DoVerb is only recorded, so the
  // caller still gets whatever handle the control reports.
  HWND Place() {
    ComPtr<IOleObject> ole = ctrl_.As<IOleObject>();
    // Right and bottom are exclusive: the control is 100 wide and 80 high and covers x 10 to 109,
    // y 10 to 89 of the host.
    const RECT where{10, 10, 110, 90};
    EXPECT_EQ(ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host_.m_hWnd, &where), S_OK);
    plat::PumpUntilIdle();
    return ctrl_->WindowHandle();
  }

  // Advises a recording sink on each route, as a host does through the
  // container it finds by QueryInterface.
  void AdviseSinks() {
    ComPtr<IConnectionPointContainer> container = ctrl_.As<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    // The first pair spells out its type because the element type is deduced from it; the second
    // can then be a bare brace list.
    for (auto [iid, sink] : {std::pair<const IID*, IUnknown*>{&vorn::DIID__IVORNMonitorCtrlEvents,
                                                                 static_cast<IDispatch*>(dispatchSink_.Get())},
                             {&vorn::IID_IVORNMonitorCtrlEvents, static_cast<IDispatch*>(directSink_.Get())}}) {
      ComPtr<IConnectionPoint> point;
      ASSERT_EQ(container->FindConnectionPoint(*iid, point.Receive()), S_OK);
      DWORD cookie = 0;
      ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
    }
  }

  // Declared first so that it outlives the rest: members are destroyed in reverse order, and
  // scoped_ refers to clock_ while the window and control may still use the time.
  plat::VirtualClock clock_;
  plat::ScopedClock scoped_{clock_};
  HostWindow host_;
  ComPtr<CVORNMonitorCtrl> ctrl_;
  ComPtr<DispatchSink> dispatchSink_ = MakeObject<DispatchSink>("dispatch", nullptr);
  ComPtr<DirectSink> directSink_ = MakeObject<DirectSink>("direct", nullptr);
};

TEST_F(ControlWindowTest, CreationStartsTheTimersAndTimer100DrainsEvery10Ms) {
  const HWND hwnd = Place();
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(GetParent(hwnd), host_.m_hWnd);
  EXPECT_EQ(ctrl_->DisplayBitDepth(), 32);

  std::vector<std::pair<UINT_PTR, UINT>> timers;
  // Sorted below by id, so the check does not depend on the order in which the timers are listed.
  for (const plat::TimerInfo& t : plat::ListTimers(hwnd)) timers.emplace_back(t.id, t.elapseMs);
  std::sort(timers.begin(), timers.end());
  EXPECT_EQ(timers, (std::vector<std::pair<UINT_PTR, UINT>>{{1, 10000}, {2, 2000}, {3, 3000}, {100, 10}}));

  // One entry before each 10 ms step: each step's drain dispatches it.
  int drained = 0;
  ctrl_->MessageMap().Add(0x42B, [&](UINT, WPARAM, LPARAM, BOOL&) -> LRESULT { return ++drained, 0; });
  for (int step = 1; step <= 10; ++step) {
    ctrl_->DeferredQueue().Post(0x42B, WPARAM(-1), 0);
    // One period of timer 100 passes per step, so the count equals the step number: after step 3
    // it must be 3, neither 2 nor 4.
    ASSERT_TRUE(plat::AdvanceClock(10));
    EXPECT_EQ(drained, step);
  }

  ASSERT_EQ(ctrl_.As<IOleObject>()->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_TRUE(plat::ListTimers(hwnd).empty());
  // The queue still takes entries after Close, but the timer that drained it went with the window,
  // so the count stays at 10.
  ctrl_->DeferredQueue().Post(0x42B, WPARAM(-1), 0);
  plat::AdvanceClock(100);
  EXPECT_EQ(drained, 10);
}

TEST_F(ControlWindowTest, OtherTimersAndClearedHandledFlagsGoOnToLaterEntries) {
  std::vector<std::string> seen;
  ctrl_->MessageMap().Add(WM_TIMER, [&](UINT, WPARAM id, LPARAM, BOOL&) -> LRESULT {
    seen.push_back("timer " + std::to_string(id));
    return 0;
  });
  // Clearing handled passes the message on to the next entry with the same id, and this entry's
  // result is dropped: the sender gets the 7 of the second one, not this 1.
  ctrl_->MessageMap().Add(0x4E5, [&](UINT, WPARAM, LPARAM, BOOL& handled) -> LRESULT {
    seen.push_back("first");
    handled = FALSE;
    return 1;
  });
  ctrl_->MessageMap().Add(0x4E5, [&](UINT, WPARAM, LPARAM, BOOL&) -> LRESULT { return seen.push_back("second"), 7; });
  const HWND hwnd = Place();

  plat::AdvanceClock(2000);  // timer 2 once, timer 100 many times
  // Timers 1 and 3 are not due before 10000 and 3000 ms. Timer 100 did fire, but the control's own
  // entry takes it, so this later handler does not see it.
  EXPECT_EQ(seen, (std::vector<std::string>{"timer 2"}));
  seen.clear();
  EXPECT_EQ(SendMessage(hwnd, 0x4E5, 0, 0), 7);
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
  // A private id without a handler is answered 0 and otherwise ignored.
  EXPECT_EQ(SendMessage(hwnd, 0x4FE, 1, 2), 0);
  EXPECT_TRUE(PostMessage(hwnd, 0x4FE, 1, 2));
  plat::PumpUntilIdle();
  EXPECT_EQ(dispatchSink_->CallCount(), 0u);
}

TEST_F(ControlWindowTest, DrainedEntriesFireThroughTheSinksAHostAdvised) {
  AdviseSinks();
  Place();
  int freed = 0;
  // The release callback runs for an entry that is given back instead of dispatched, which is how
  // its payload can be freed.
  ctrl_->DeferredQueue().SetRelease(0x1300, [&](const DeferredMessage&) { ++freed; });
  ctrl_->DeferredQueue().Post(0x436, 7, 0);
  // A wParam of -1 selects the event without that number; the next entry's 3 selects
  // ErrorReceived2, which passes it as first argument.
  ctrl_->DeferredQueue().Post(0x415, WPARAM(LONG(-1)), 0x11001);
  ctrl_->DeferredQueue().Post(0x415, 3, 5);
  ctrl_->DeferredQueue().Post(0x1300, 1, 0x1234);  // no handler yet: given back
  ctrl_->DeferredQueue().Post(0x435, 0, 0);
  ctrl_->DeferredQueue().Post(0x999, 0, 0);  // not a queue id: skipped
  // A single tick empties the whole queue in posting order: six entries give four events, one
  // release and one skip.
  plat::AdvanceClock(10);

  std::vector<std::string> direct;
  for (const auto& call : directSink_->Calls()) direct.push_back(call.name);
  EXPECT_EQ(direct, (std::vector<std::string>{"MonCleaned", "ErrorReceived", "ErrorReceived2", "MonLooped"}));
  const auto calls = dispatchSink_->Calls();
  // Fatal, because the lines below index into the vector. Dispatch arguments are stored in
  // reverse, so ErrorReceived2(3, 5, 0) has 3 in element 2, 5 in element 1 and 0 in element 0.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].dispid, 0x9);  // MonCleaned(7)
  EXPECT_EQ(calls[0].args[0].lVal, 7);
  EXPECT_EQ(calls[1].dispid, 0x2);  // ErrorReceived(0x11001, 0): param last, in element 0
  EXPECT_EQ(calls[1].args[1].lVal, 0x11001);
  EXPECT_EQ(calls[2].dispid, 0x6);  // ErrorReceived2(3, 5, 0)
  EXPECT_EQ(calls[2].args[2].lVal, 3);
  EXPECT_EQ(calls[2].args[1].lVal, 5);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(ctrl_->DeferredQueue().Size(), 0u);
}

// Queued payloads at teardown: three library messages and one reply copy.
struct Copy {
  int bytes[8] = {};
};

// Ways the window can go while entries are still queued: the host deactivates the control but
// keeps it, drops its last reference, or loses its own window.
enum class Teardown { CloseWindow, ReleaseControl, DestroyHostWindow };

std::string TeardownName(Teardown way) {
  switch (way) {
    case Teardown::CloseWindow: return "CloseWindow";
    case Teardown::ReleaseControl: return "ReleaseControl";
    case Teardown::DestroyHostWindow: return "DestroyHostWindow";
  }
  // The switch has no default, so a compiler can warn when a new enumerator lacks a case; this
  // return only satisfies the function's result.
  return "?";
}

class TeardownTest : public ControlWindowTest, public ::testing::WithParamInterface<Teardown> {};

TEST_P(TeardownTest, QueuedEntriesGoBackOnceAndNothingFires) {
  AdviseSinks();
  const HWND hwnd = Place();
  int libraryFrees = 0, copyFrees = 0, dispatched = 0;
  // This reference dies with the control in the ReleaseControl case, so after the switch only
  // locals and the sinks may be used.
  CDeferredQueue& queue = ctrl_->DeferredQueue();
  queue.SetRelease(0x1300, [&](const DeferredMessage&) { ++libraryFrees; });
  // The queue entry owns the heap copy and this callback is its only delete. A second call for the
  // same entry would free it twice.
  queue.SetRelease(0x431, [&](const DeferredMessage& e) {
    delete reinterpret_cast<Copy*>(e.lParam);
    ++copyFrees;
  });
  // With a handler registered, a drain would dispatch these entries and count here, so zero shows
  // that teardown did not drain the queue.
  ctrl_->MessageMap().Add(0x1300, [&](UINT, WPARAM, LPARAM, BOOL&) -> LRESULT { return ++dispatched, 0; });
  // These lParams are plain numbers that nothing dereferences. The clock has not moved since
  // Place, so everything posted here is still queued at the switch.
  for (int i = 0; i < 3; ++i) queue.Post(0x1300, 1, 0x100 + i);
  queue.Post(0x431, 4, reinterpret_cast<LPARAM>(new Copy));
  queue.Post(0x435, 0, 0);
  queue.Post(0x436, 4, 0);

  switch (GetParam()) {
    case Teardown::CloseWindow:
      ASSERT_EQ(ctrl_.As<IOleInPlaceObject>()->InPlaceDeactivate(), S_OK);
      break;
    case Teardown::ReleaseControl:
      ctrl_.Reset();  // the last reference: the window goes before the locks
      break;
    case Teardown::DestroyHostWindow:
      host_.DestroyWindow();  // the user closed the host: children go with it
      break;
  }
  EXPECT_FALSE(IsWindow(hwnd));
  // Ten drain periods pass, enough to expose a timer or a queue that survived the window.
  plat::AdvanceClock(100);
  EXPECT_EQ(libraryFrees, 3);
  EXPECT_EQ(copyFrees, 1);
  EXPECT_EQ(dispatched, 0);
  EXPECT_EQ(dispatchSink_->CallCount(), 0u);
  EXPECT_EQ(directSink_->CallCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryWay, TeardownTest,
                         ::testing::Values(Teardown::CloseWindow, Teardown::ReleaseControl,
                                           Teardown::DestroyHostWindow),
                         [](const auto& info) { return TeardownName(info.param); });

TEST_F(ControlWindowTest, TranslateAcceleratorSendsNavigationKeysAndLeftButtonAndAnswersSFalse) {
  std::vector<std::pair<UINT, WPARAM>> received;
  auto record = [&](UINT m, WPARAM w, LPARAM, BOOL&) -> LRESULT { return received.emplace_back(m, w), 0; };
  ctrl_->MessageMap().Add(WM_KEYDOWN, record);
  // The range takes in the right button messages too, so one forwarded by mistake would be
  // recorded and fail its row.
  ctrl_->MessageMap().AddRange(WM_LBUTTONDOWN, WM_RBUTTONUP, record);
  const HWND hwnd = Place();
  ComPtr<IOleInPlaceActiveObject> active = ctrl_.As<IOleInPlaceActiveObject>();

  const struct {
    UINT message;
    WPARAM key;
    bool reaches;
  } rows[] = {
      {WM_KEYDOWN, VK_TAB, true},  {WM_KEYDOWN, VK_PRIOR, true}, {WM_KEYDOWN, VK_NEXT, true},
      {WM_KEYDOWN, VK_LEFT, true}, {WM_KEYDOWN, VK_UP, true},    {WM_KEYDOWN, VK_RIGHT, true},
      {WM_KEYDOWN, VK_DOWN, true}, {WM_LBUTTONDOWN, MK_LBUTTON, true}, {WM_LBUTTONUP, 0, true},
      {WM_KEYDOWN, 'A', false},    {WM_KEYUP, VK_TAB, false},    {WM_RBUTTONDOWN, MK_RBUTTON, false},
  };
  for (const auto& row : rows) {
    received.clear();
    // The message is addressed to the host, so it can reach the control's map only if
    // TranslateAccelerator forwards it. S_FALSE tells the host to go on processing it as well.
    MSG msg{host_.m_hWnd, row.message, row.key, 0};
    EXPECT_EQ(active->TranslateAccelerator(&msg), S_FALSE) << row.message << " " << row.key;
    // Sent, not posted: it has arrived before the call returned.
    const std::vector<std::pair<UINT, WPARAM>> expected =
        row.reaches ? std::vector<std::pair<UINT, WPARAM>>{{row.message, row.key}}
                    : std::vector<std::pair<UINT, WPARAM>>{};
    EXPECT_EQ(received, expected) << row.message << " " << row.key;
  }
  (void)hwnd;
}

TEST_F(ControlWindowTest, PaintFillsTheControlWithItsBackgroundAndMovesWithItsPlace) {
  auto framebuffer = plat::GetFramebuffer(host_.m_hWnd);
  ASSERT_TRUE(framebuffer);
  // Painted white before the control exists, so a black pixel later can only come from the
  // control.
  framebuffer->Fill(plat::PixelFromColor(RGB(255, 255, 255)));
  const HWND hwnd = Place();
  // In host coordinates (50, 50) lies inside the control, while (5, 5) and (150, 50) lie outside
  // and must stay white.
  EXPECT_EQ(plat::ColorFromPixel(framebuffer->Pixel(50, 50)), RGB(0, 0, 0));
  EXPECT_EQ(plat::ColorFromPixel(framebuffer->Pixel(5, 5)), RGB(255, 255, 255));
  EXPECT_EQ(plat::ColorFromPixel(framebuffer->Pixel(150, 50)), RGB(255, 255, 255));

  const RECT moved{100, 20, 190, 140};
  ASSERT_EQ(ctrl_.As<IOleInPlaceObject>()->SetObjectRects(&moved, &moved), S_OK);
  plat::PumpUntilIdle();
  RECT client{};
  GetClientRect(hwnd, &client);
  // The size follows from the new place: 190 - 100 = 90 and 140 - 20 = 120. Pixel (150, 50), white
  // before, is now covered.
  EXPECT_EQ(client, (RECT{0, 0, 90, 120}));
  EXPECT_EQ(plat::ColorFromPixel(framebuffer->Pixel(150, 50)), RGB(0, 0, 0));

  // A second activation keeps the window; a bad parent is refused.
  ComPtr<IOleObject> ole = ctrl_.As<IOleObject>();
  EXPECT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, host_.m_hWnd, &moved), S_OK);
  EXPECT_EQ(ctrl_->WindowHandle(), hwnd);
  // Closing first matters: the next DoVerb then has no window to keep and needs a parent to create
  // one.
  ole->Close(OLECLOSE_NOSAVE);
  EXPECT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, nullptr, 0, nullptr, &moved), E_INVALIDARG);
  // Starts as a non-null handle to show that a failing GetWindow also clears the result.
  HWND none = reinterpret_cast<HWND>(1);
  EXPECT_EQ(ctrl_.As<IOleInPlaceObject>()->GetWindow(&none), E_FAIL);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
