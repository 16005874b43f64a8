// The decode worker against a scripted frame source: hardware switching
// around the hand-off, the record lock, stopping with frames in flight.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <utility>
#include <deque>
#include <mutex>
#include <thread>

#include "pipeline/decode_worker.h"
#include "platform/base/clock.h"
#include "tests/pipeline/frames.h"

namespace vorn::pipeline {
namespace {

using test::NewFrame;
using test::VideoHeader;

struct ScriptedSource : CFrameSource {
  mutable std::mutex lock;
  std::condition_variable arrived;
  std::deque<FrameHandOff*> frames;
  bool woken = false;
  std::atomic<int> pops{0};
  bool Push(FrameHandOff* f) override {
    std::lock_guard<std::mutex> g(lock);
    frames.push_back(f);
    arrived.notify_all();
    return true;
  }
  int Pop(FrameHandOff** out) override {
    std::lock_guard<std::mutex> g(lock);
    pops.fetch_add(1);
    *out = nullptr;
    if (frames.empty()) return -1;
    *out = frames.front();
    frames.pop_front();
    return 0;
  }
  // Waits with no bound: a wakeup the worker forgets hangs the test.
  void WaitForFrame(uint32_t) override {
    std::unique_lock<std::mutex> g(lock);
    plat::WaitOn(g, arrived, INFINITE, [&] { return !frames.empty() || std::exchange(woken, false); });
  }
  void Wake() override {
    std::lock_guard<std::mutex> g(lock);
    woken = true;
    arrived.notify_all();
  }
  void Reset() override {
    std::lock_guard<std::mutex> g(lock);
    for (FrameHandOff* f : frames) FreeFrameHandOff(f);
    frames.clear();
  }
  int QueuedCount() const override {
    std::lock_guard<std::mutex> g(lock);
    return int(frames.size());
  }
};

bool HeldElsewhere(CRITICAL_SECTION* cs) {
  bool held = false;
  std::thread probe([&] {
    held = !TryEnterCriticalSection(cs);
    if (!held) LeaveCriticalSection(cs);
  });
  probe.join();
  return held;
}

struct Host : CWorkerHost {
  std::atomic<bool> setting{false};
  std::mutex lock;
  std::vector<std::string> calls;
  std::atomic<int> handed{0};
  bool HardwareDecodingSetting() override { return setting.load(); }
  bool SetHardwareDecoding(CDecodeWorker& w, bool on) override {
    std::lock_guard<std::mutex> g(lock);
    calls.push_back(std::string(on ? "hw" : "sw") + (HeldElsewhere(w.RecordLock()) ? "+locked" : ""));
    if (on) w.StartHwDecodeThread();
    return on;
  }
  void HandOff(CDecodeWorker&, int, FrameHandOff* f, std::function<void()>*) override {
    {
      std::lock_guard<std::mutex> g(lock);
      calls.push_back("frame");
    }
    FreeFrameHandOff(f);
    handed.fetch_add(1);
  }
  void HardwarePictureStep(CDecodeWorker&, bool) override {}
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> g(lock);
    return calls;
  }
};

void WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 5000 && !done(); ++i) plat::SleepMs(1);
  ASSERT_TRUE(done());
}

TEST(DecodeWorker, HardwareIsAppliedFromTheFirstNormalFrameUnderTheRecordLock) {
  const long before = VornOutstandingBlocks();
  Host host;
  host.setting = true;
  auto source = std::make_unique<ScriptedSource>();
  ScriptedSource* s = source.get();
  {
    CDecodeWorker worker(3, std::move(source), host);
    // A status frame first: no switch yet.
    worker.PushFrame(NewFrame(VideoHeader(true, 1, 0x11001), 150));
    WaitFor([&] { return host.handed.load() == 1; });
    EXPECT_FALSE(worker.HardwareDecoding());
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"frame"}));
    // The next normal frame switches once, before its hand-off.
    worker.PushFrame(NewFrame(VideoHeader(true, 2), 150));
    worker.PushFrame(NewFrame(VideoHeader(false, 3), 150));
    WaitFor([&] { return host.handed.load() == 3; });
    EXPECT_EQ(host.Calls(), (std::vector<std::string>{"frame", "hw+locked", "frame", "frame"}));
    EXPECT_TRUE(worker.HwDecodeThreadRunning());
    EXPECT_EQ(worker.ThreadsStarted(), 2);
    // A hardware failure: the next normal frame goes back to software and the
    // hardware-decode thread stops.
    worker.OnHwFailure(0);
    worker.PushFrame(NewFrame(VideoHeader(false, 4), 150));
    WaitFor([&] { return host.handed.load() == 4; });
    EXPECT_EQ(host.Calls().at(4), "sw+locked");
    WaitFor([&] { return !worker.HwDecodeThreadRunning(); });
    // Frames still queued when the worker stops are freed, later pushes refused.
    {
      std::lock_guard<std::mutex> g(s->lock);
      s->frames.push_back(NewFrame(VideoHeader(false, 5), 150));
    }
    worker.Stop();
    FrameHandOff* late = NewFrame(VideoHeader(false, 6), 150);
    EXPECT_FALSE(worker.PushFrame(late));
    FreeFrameHandOff(late);
  }
  EXPECT_EQ(VornOutstandingBlocks(), before);
}

// An idle decode thread sleeps on its source instead of asking it every
// millisecond; a push and a stop wake it (the source never times out).
TEST(DecodeWorker, IdleThreadWaitsOnTheSourceAndWakesForAFrameAndForStop) {
  Host host;
  auto source = std::make_unique<ScriptedSource>();
  ScriptedSource* s = source.get();
  CDecodeWorker worker(1, std::move(source), host);
  plat::SleepMs(300);
  EXPECT_LE(s->pops.load(), 10) << "the decode thread polls";
  worker.PushFrame(NewFrame(VideoHeader(true, 1), 150));
  WaitFor([&] { return host.handed.load() == 1; });
  worker.Stop();
}

// Hand-offs on the hardware path are timed: after the switch's warm-up,
// more than three in a row over 35 ms set the overload mark; a quick one
// starts the count again. Slow hand-offs in software never count.
struct SlowHost : Host {
  std::atomic<int> delayMs{0};
  void HandOff(CDecodeWorker& w, int kind, FrameHandOff* f, std::function<void()>* e) override {
    if (const int ms = delayMs.load()) plat::SleepMs(uint32_t(ms));
    Host::HandOff(w, kind, f, e);
  }
};

TEST(DecodeWorker, MoreThanThreeSlowHardwareHandOffsInARowSetTheOverloadMark) {
  SlowHost host;
  auto source = std::make_unique<ScriptedSource>();
  ScriptedSource* s = source.get();
  CDecodeWorker worker(0, std::move(source), host);
  int sent = 0;
  // The worker times a hand-off after it returns, then asks its source again.
  const auto handOff = [&](int delayMs) {
    host.delayMs = delayMs;
    const int pops = s->pops.load();
    worker.PushFrame(NewFrame(VideoHeader(sent == 0, uint32_t(sent + 1)), 150));
    ++sent;
    WaitFor([&] { return host.handed.load() == sent && s->pops.load() >= pops + 2; });
  };
  for (int i = 0; i < 5; ++i) handOff(40);
  EXPECT_FALSE(worker.OverloadMark()) << "software hand-offs are not judged";
  host.setting = true;
  worker.SetHardwareByte(true);
  worker.SetSlowHardwareCounter(-2);  // the switch's warm-up, shortened
  struct Step {
    int delayMs;
    bool marked;
  };
  for (const Step step : {Step{40, false}, Step{40, false},                    // warm-up
                          Step{40, false}, Step{40, false}, Step{40, false},  // three slow
                          Step{1, false},                                     // count starts again
                          Step{40, false}, Step{40, false}, Step{40, false}, Step{40, true}}) {
    handOff(step.delayMs);
    EXPECT_EQ(worker.OverloadMark(), step.marked) << "hand-off " << sent;
  }
  worker.SetOverloadMark(false);
  worker.SetSlowHardwareCounter(0);
  handOff(40);
  EXPECT_FALSE(worker.OverloadMark()) << "cleared by the reader, the count too";
  worker.Stop();
}

// The second thread stays while hardware decoding or the fisheye view
// still needs it.
TEST(DecodeWorker, TheSecondThreadStopsOnlyWhenNeitherNeedsIt) {
  Host host;
  CDecodeWorker worker(0, std::make_unique<ScriptedSource>(), host);
  struct Case {
    bool hardware, fisheye, running;
  };
  for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{true, true, true},
                       Case{false, false, false}}) {
    worker.StartHwDecodeThread();
    worker.SetHardwareByte(c.hardware);
    worker.SetHwDecodeRequested(c.fisheye);
    worker.StopHwDecodeThread();
    EXPECT_EQ(worker.HwDecodeThreadRunning(), c.running) << c.hardware << c.fisheye;
  }
  worker.Stop();
}

struct Records : CFisheyeRecords {
  int count = 0;
  CDecodeWorker* worker = nullptr;
  int messages = 0;
  int CountFisheyePanels() override { return count; }
  CDecodeWorker* FindByKey(LONG) override { return worker; }
  void ShowLimitMessage() override { ++messages; }
  void NotifyFisheyeState(LONG, int, int, int) override {}
};

TEST(DecodeWorker, FisheyeSwitchRefusesTheSeventeenthAndUnknownKeys) {
  Records records;
  int32_t on = 1;
  EXPECT_EQ(SwitchFisheye(records, 7, 0, &on), 0);  // unknown key: refused, no crash
  records.count = 16;
  EXPECT_EQ(SwitchFisheye(records, 7, 0, &on), 0);
  EXPECT_EQ(records.messages, 1);
  Host host;
  CDecodeWorker worker(0, std::make_unique<ScriptedSource>(), host);
  records.worker = &worker;
  on = 0;
  EXPECT_EQ(SwitchFisheye(records, 7, 2, &on), 1);  // switching off is always allowed
  records.count = 2;
  on = 1;
  EXPECT_EQ(SwitchFisheye(records, 7, 0, &on), 1);
  EXPECT_TRUE(worker.HwDecodeThreadRunning());
  on = 0;
  EXPECT_EQ(SwitchFisheye(records, 7, 0, &on), 1);
  EXPECT_FALSE(worker.HwDecodeThreadRunning());
}

}  // namespace
}  // namespace vorn::pipeline

#include "pipeline/pump_wait.h"
#include "platform/ui/message_loop.h"

namespace vorn::pipeline {
namespace {

struct CountingWindow : plat::Window {
  int seen = 0;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == 0x4321) ++seen;
    return DefWindowProc(m, w, l);
  }
};

TEST(PumpWait, DispatchesWhatArrivesWhileWaiting) {
  CountingWindow window;
  ASSERT_TRUE(window.Create(nullptr, RECT{0, 0, 10, 10}, WS_POPUP));
  PostMessage(window, 0x4321, 0, 0);
  std::thread poster([&] { PostMessage(window, 0x4321, 0, 0); });
  poster.join();
  EXPECT_GE(PumpWait(20), 20u);
  EXPECT_EQ(window.seen, 2);
  window.DestroyWindow();
}

}  // namespace
}  // namespace vorn::pipeline
