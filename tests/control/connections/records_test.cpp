// Records, their list and maps, release and the panel choice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/control/connections/connection_doubles.h"

namespace {

// Returns the panel numbers in list order and checks each back link on the way, so a bad unlink is
// caught even when the forward order looks right.
std::vector<int> Monitors(CConnectionCore& core) {
  std::vector<int> out;
  for (CConnectionRecord* p = core.Head(); p; p = p->next) {
    if (p->next) {
      EXPECT_EQ(p->next->prev, p);
    }
    out.push_back(p->monitor);
  }
  if (core.Head()) {
    EXPECT_EQ(core.Head()->prev, nullptr);
  }
  return out;
}

// Both maps and the count agree with the list.
void ExpectIndexesAgree(CConnectionCore& core) {
  int n = 0;
  // Keys must be unique for this to hold, since a lookup can return just one record for a key.
  for (CConnectionRecord* p = core.Head(); p; p = p->next, ++n) EXPECT_EQ(core.FindByKey(p->lKey), p);
  EXPECT_EQ(core.RecordCount(), n);
}

// The list runs from the highest monitor number to the lowest, and equal numbers keep their order
// of arrival. Adding 3, 7, 5, 7 therefore gives 7, 7, 5, 3.
TEST(ConnectionRecords, ListOrderAndUnlinking) {
  CoreHarness h;
  CConnectionCore& core = *h.core;
  EnterCriticalSection(&h.controlLock);
  CConnectionRecord* a = core.AllocConnection(1, 3);
  CConnectionRecord* b = core.AllocConnection(2, 7);
  CConnectionRecord* c = core.AllocConnection(3, 5);
  CConnectionRecord* d = core.AllocConnection(4, 7);
  EXPECT_EQ(Monitors(core), (std::vector<int>{7, 7, 5, 3}));
  EXPECT_EQ(core.Head(), b);
  EXPECT_EQ(b->next, d) << "the second 7 goes after the first";
  ExpectIndexesAgree(core);

  // The releases cover each place in the list, because the head, a middle record, the tail and the
  // sole record need different links repaired.
  core.ReleaseConnection(b, {});  // head
  EXPECT_EQ(Monitors(core), (std::vector<int>{7, 5, 3}));
  ExpectIndexesAgree(core);
  core.ReleaseConnection(c, {});  // middle
  EXPECT_EQ(Monitors(core), (std::vector<int>{7, 3}));
  ExpectIndexesAgree(core);
  core.ReleaseConnection(a, {});  // tail
  EXPECT_EQ(Monitors(core), (std::vector<int>{7}));
  // The first record on monitor 7 is long gone, and its release must not have taken this one out
  // of the monitor map.
  EXPECT_EQ(core.FindByMonitor(7), d);
  core.ReleaseConnection(d, {});
  EXPECT_EQ(core.Head(), nullptr);
  ExpectIndexesAgree(core);

  // Filling the emptied list again shows that no old link is left. The last record has to go
  // between the other two.
  core.AllocConnection(5, 5);
  core.AllocConnection(6, 2);
  core.AllocConnection(7, 3);
  EXPECT_EQ(Monitors(core), (std::vector<int>{5, 3, 2}));
  LeaveCriticalSection(&h.controlLock);
}

TEST(ConnectionRecords, ReleaseOutsideTheMonitorRangeDoesNothing) {
  CoreHarness h;
  EnterCriticalSection(&h.controlLock);
  // The offset turns the monitors into the distinct keys 49998 and 60001, so each record can be
  // looked up after the refused release.
  for (int monitor : {-2, 10001}) {
    CConnectionRecord* r = h.core->AllocConnection(monitor + 50000, monitor);
    h.core->ReleaseConnection(r, {.notify = true, .clearPanel = true});
    EXPECT_EQ(h.core->FindByKey(monitor + 50000), r);
  }
  EXPECT_EQ(h.core->RecordCount(), 2);
  LeaveCriticalSection(&h.controlLock);
  // The core's own teardown cannot release them either: free by hand.
  EnterCriticalSection(&h.controlLock);
  // Release frees the record, so the loop starts from the head each time and does not follow a
  // link out of it. Monitor 0 is in range, and without that change the loop would not end.
  for (CConnectionRecord* r = h.core->Head(); r; r = h.core->Head()) {
    r->monitor = 0;
    h.core->ReleaseConnection(r, {});
  }
  LeaveCriticalSection(&h.controlLock);
}

// In panel-less modes several records sit on panel 0; none of them owns the
// monitor map, so releasing one leaves no stale entry and loses no other.
TEST(ConnectionRecords, PanelLessRecordsShareMonitorZeroSafely) {
  CoreHarness h;
  // Chosen before the records are made, as the mode decides whether they enter the monitor map.
  h.Set([](ConnectionSettings& s) { s.VideoReceivingMode = 2; });
  EnterCriticalSection(&h.controlLock);
  CConnectionRecord* first = h.core->AllocConnection(10, 0);
  CConnectionRecord* second = h.core->AllocConnection(11, 0);
  h.core->ReleaseConnection(first, {.clearPanel = true});
  EXPECT_EQ(h.core->FindByKey(11), second);
  // Null although the second record sits on monitor 0: lookups by monitor do not work in this
  // mode, so use the key.
  EXPECT_EQ(h.core->FindByMonitor(0), nullptr);
  EXPECT_EQ(h.core->RecordCount(), 1);
  LeaveCriticalSection(&h.controlLock);

  // Outside those modes a released record removes only its own entry.
  CoreHarness g;
  EnterCriticalSection(&g.controlLock);
  CConnectionRecord* x = g.core->AllocConnection(1, 2);
  CConnectionRecord* y = g.core->AllocConnection(2, 2);  // the newer holder
  // The entry for monitor 2 already points at y, so removing it by number alone would lose a live
  // connection.
  g.core->ReleaseConnection(x, {.clearPanel = true});
  EXPECT_EQ(g.core->FindByMonitor(2), y);
  LeaveCriticalSection(&g.controlLock);
}

// A decode worker that holds the library thread inside the record's message.
class SlowDecoder : public CConnectionDecoder {
 public:
  explicit SlowDecoder(std::atomic<int>* inside) : inside_(inside) {}
  // Runs on the library thread. The shared value is 0 before any frame, 1 while a call is inside
  // and 2 when it is about to return, and the sleep leaves 50 ms in which the release can meet it.
  bool PushFrame(FrameHandOff*) override {
    inside_->store(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    inside_->store(2);
    return false;
  }
  void Stop() override {}
  int ThreadsStarted() const override { return 0; }

 private:
  // Points into the SlowLink, which therefore has to live longer than any decoder it made.
  std::atomic<int>* inside_;
};
class SlowLink : public CDecodeLink {
 public:
  std::atomic<int> inside{0};
  std::unique_ptr<CConnectionDecoder> StartDecoding(CConnectionRecord&) override {
    return std::make_unique<SlowDecoder>(&inside);
  }
};

TEST(ConnectionRecords, ReleaseWaitsForTheLibraryThreadHoldingTheRecord) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  SlowLink link;  // outlives the core
  CoreHarness h;
  h.core->SetDecodeLink(&link);
  h.core->OpenConnection({.lKey = 7, .address = "127.0.0.1", .port = sim.Port(), .user = "admin", .password = "pw"});
  ASSERT_TRUE(h.PumpUntil([&] { return h.State(7) == kStateLoggedIn && h.events.Has("Ack2(7,4)"); }));
  EnterCriticalSection(&h.controlLock);
  video_req_param p;
  p.words[2] = 10u << 24;
  ASSERT_TRUE(h.core->PlayChannel(h.core->FindByKey(7), 1, p, true));
  LeaveCriticalSection(&h.controlLock);
  // Yields rather than sleeps, because the moment to catch lasts just 50 ms. The deadline ends the
  // wait if no frame comes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (link.inside.load() != 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_EQ(link.inside.load(), 1) << "no frame reached the decode worker";
  EnterCriticalSection(&h.controlLock);
  // The worker is asleep inside PushFrame at this point. Release has to block until that call is
  // over, or the library thread would go on with a freed record.
  h.core->ReleaseConnection(h.core->FindByKey(7), {.clearPanel = true});
  EXPECT_EQ(link.inside.load(), 2) << "release returned while the library thread held the record";
  EXPECT_EQ(h.core->FindByKey(7), nullptr);
  LeaveCriticalSection(&h.controlLock);
  h.core.reset();
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
}

TEST(ConnectionRecords, NextFreePanel) {
  // The search starts at selected + skip and takes the first unused panel. With panel 1 selected,
  // skip 1 and panel 2 in use, it tries 2 and settles on 3. Running past the end gives 0 without
  // another look, even if 0 is in use. An enlarged panel or an empty grid also gives 0.
  struct Row {
    int count, selected, skip;
    std::vector<int> used;
    bool enlarged;
    int want;
  } rows[] = {
      {4, 3, 1, {0, 1, 2}, false, 0},  // wraps to the start although 3 is free
      {4, 2, 0, {0, 1}, false, 2},     // the selected panel when it is free
      {4, 1, 1, {2}, false, 3},
      {4, 1, 1, {}, true, 0},          // a panel enlarged
      {4, -1, 1, {}, false, 0},
      {0, 0, 1, {}, false, 0},
  };
  for (const Row& row : rows) {
    CoreHarness h;
    h.panels.count = row.count;
    h.panels.selected = row.selected;
    h.panels.enlarged = row.enlarged;
    EnterCriticalSection(&h.controlLock);
    int key = 1;
    // The record is moved to the connecting state so that it stands for a panel in use.
    for (int m : row.used) h.core->AllocConnection(key++, m)->state.store(kStateConnecting);
    LeaveCriticalSection(&h.controlLock);
    EXPECT_EQ(h.core->FindNextFreePanel(row.skip), row.want)
        << "count " << row.count << " selected " << row.selected << " skip " << row.skip;
  }
}

TEST(ConnectionRecords, ClearReconnectZeroesTheBlockOnlyWhileReconnecting) {
  using Block = CConnectionRecord::Reconnect;
  // The last row has times set but is not reconnecting, so it must come through unchanged. The
  // other two end up all zero.
  const struct {
    Block before, after;
  } rows[] = {
      {{true, true, 5000, 3000}, {}},
      {{true, false, 0, 3000}, {}},
      {{false, true, 5000, 3000}, {false, true, 5000, 3000}},
  };
  for (const auto& row : rows) {
    // ClearReconnect needs nothing but the record, so no core is set up.
    CConnectionRecord r;
    r.reconnect = row.before;
    r.ClearReconnect();
    EXPECT_EQ(r.reconnect.reconnecting, row.after.reconnecting);
    EXPECT_EQ(r.reconnect.attempt, row.after.attempt);
    EXPECT_EQ(r.reconnect.lastAttemptMs, row.after.lastAttemptMs);
    EXPECT_EQ(r.reconnect.firstAttemptMs, row.after.firstAttemptMs);
  }
}

// Panels trading places: both connections take each other's numbers; with
// one side empty only the other moves, and the empty number stays free.
TEST(ConnectionRecords, SwapPanelNumbersMovesWhatIsThere) {
  CoreHarness h;
  CConnectionCore& core = *h.core;
  EnterCriticalSection(&h.controlLock);
  CConnectionRecord* a = core.AllocConnection(1, 2);
  CConnectionRecord* b = core.AllocConnection(2, 5);
  // The playing numbers 1 and 2 serve as labels that show which stream list went where.
  for (const auto& [panel, playing] : {std::pair{2, 1}, std::pair{5, 2}}) {
    PanelStreams streams;
    streams.playing = uint8_t(playing);
    core.SetStreams(panel, streams);
  }
  core.SwapPanelNumbers(2, 5);
  // An assertion, because the next line reads through the pointer.
  ASSERT_NE(core.StreamsOf(5), nullptr);
  EXPECT_EQ(core.StreamsOf(5)->playing, 1) << "the stream list goes with its connection";
  EXPECT_EQ(core.StreamsOf(2)->playing, 2);
  EXPECT_EQ(a->monitor, 5);
  EXPECT_EQ(b->monitor, 2);
  EXPECT_EQ(core.FindByMonitor(5), a);
  EXPECT_EQ(core.FindByMonitor(2), b);
  // The list is ordered by monitor number, so a swap must also move the records within it.
  EXPECT_EQ(Monitors(core), (std::vector<int>{5, 2}));

  core.SwapPanelNumbers(5, 9);  // nothing in panel 9
  EXPECT_EQ(a->monitor, 9);
  EXPECT_EQ(core.StreamsOf(5), nullptr);
  EXPECT_EQ(core.StreamsOf(9)->playing, 1);
  EXPECT_EQ(core.FindByMonitor(9), a);
  EXPECT_EQ(core.FindByMonitor(5), nullptr);
  EXPECT_EQ(core.FindByMonitor(2), b);
  // The empty panel comes first this time, so both argument orders are covered. The record b goes
  // from 2 to 7 and stays behind a, which is on 9.
  core.SwapPanelNumbers(7, 2);  // nothing in panel 7: b moves there
  EXPECT_EQ(b->monitor, 7);
  EXPECT_EQ(core.FindByMonitor(2), nullptr);
  EXPECT_EQ(Monitors(core), (std::vector<int>{9, 7}));
  core.SwapPanelNumbers(3, 4);  // neither side: nothing changes
  EXPECT_EQ(Monitors(core), (std::vector<int>{9, 7}));
  // Swapping changes panel numbers but not keys, so each key must still lead to its record.
  ExpectIndexesAgree(core);
  LeaveCriticalSection(&h.controlLock);
}

}  // namespace
