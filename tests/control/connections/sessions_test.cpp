// Sessions on the real library against the simulator: connect rules, the
// play request's resolution choice, the decode worker, and the frame check.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "imports/vornnet/wire.h"
#include "tests/control/connections/connection_doubles.h"

namespace {

namespace w = vornnet::wire;

// Stands in for the decode worker: it tallies the frames offered and refuses every one by
// returning false. The tally is borrowed from the link, so it can still be read after the decoder
// is destroyed. It is atomic because frames may be pushed on a library thread while the test reads
// the count.
class CountingDecoder : public CConnectionDecoder {
 public:
  explicit CountingDecoder(std::atomic<int>* pushes) : pushes_(pushes) {}
  bool PushFrame(FrameHandOff*) override {
    ++*pushes_;
    return false;
  }
  void Stop() override {}
  int ThreadsStarted() const override { return 1; }

 private:
  std::atomic<int>* pushes_;
};
// Replaces the decoding side of the core. `started` counts workers created, `decoded` counts
// synchronous decodes, and `pictureReady` is the answer the next DecodeFrame gives, so a test can
// steer HandleFrameStatus through it.
class CountingLink : public CDecodeLink {
 public:
  int started = 0, decoded = 0;
  std::atomic<int> pushes{0};
  bool pictureReady = true;
  std::unique_ptr<CConnectionDecoder> StartDecoding(CConnectionRecord&) override {
    ++started;
    return std::make_unique<CountingDecoder>(&pushes);
  }
  bool DecodeFrame(CConnectionRecord&, const FrameHandOff&) override {
    ++decoded;
    return pictureReady;
  }
};

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sim.Start(SimConfigWithAdmin())); }
  // The core has to go first: whatever messages it still holds are released with it, and only then
  // does a count of zero show that no message leaked. This check closes every test of the fixture.
  void TearDown() override {
    h.core.reset();
    EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
  }
  // The default panel is 0, so two keys opened without a panel compete for the same one. Opening
  // the same key with another password asks for a new connection.
  void Open(int32_t key, int monitor = 0, const char* password = "pw") {
    h.core->OpenConnection({.lKey = key, .address = "127.0.0.1", .port = sim.Port(),
                            .user = "admin", .password = password, .monitor = monitor});
  }
  bool LoggedIn(int32_t key) { return h.PumpUntil([&] { return h.State(key) == kStateLoggedIn; }); }
  // Picks the play requests out of everything the simulator received, oldest first. The size test
  // comes before the indexing and also covers the offsets up to 44 read by the resolution test.
  // The command is a little-endian 16-bit value: bytes 0x34, 0x12 read as 0x1234.
  std::vector<std::vector<uint8_t>> Plays() {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& r : sim.Requests())
      if (r.type == w::kRequest && r.bytes.size() >= 64 && (r.bytes[12] | r.bytes[13] << 8) == w::kReqPlay)
        out.push_back(r.bytes);
    return out;
  }
  // Plays channel 1 with the control lock held across both the lookup and the call, so the record
  // found is the one played. Words 3 and 5 start as 5, a value that the resolution test expects
  // the core to replace.
  bool PlayChannel(int32_t key) {
    EnterCriticalSection(&h.controlLock);
    video_req_param p;
    p.words[3] = 5;
    p.words[5] = 5;
    const bool ok = h.core->PlayChannel(h.core->FindByKey(key), 1, p, true);
    LeaveCriticalSection(&h.controlLock);
    return ok;
  }
  devsim::DeviceSimulator sim;
  CountingLink link;  // outlives the core
  CoreHarness h;
};

// Frames that wait in the deferred queue while their connection is replaced
// under the same key come from a network object that is gone: they are
// freed, not handled as the new connection's.
TEST_F(SessionTest, QueuedFramesOfAReplacedConnectionAreOnlyFreed) {
  h.Set([](ConnectionSettings& s) { s.UseDirectShow = true; });  // frames go through the queue
  Open(7);
  ASSERT_TRUE(LoggedIn(7));
  ASSERT_TRUE(PlayChannel(7));
  // Frames pile up undrained.
  const auto start = std::chrono::steady_clock::now();
  // Waits by sleeping, since draining here would consume the very frames the test needs. After
  // five seconds the loop gives up and the size assertion fails instead of the test hanging.
  while (h.queue->Size() < 5 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(h.queue->Size(), 5u);
  const CConnectionRecord* old = h.core->FindByKey(7);
  // Copied now because `old` must not be read once the release is finished. The key stays 7 for
  // both connections, so the serial is what tells them apart.
  const uint64_t serial = old->serial;
  Open(7, 0, "other");     // a changed password: a new connection under the key
  h.core->FinishReleases();  // as the control's connect does: the old object goes now
  ASSERT_NE(h.core->FindByKey(7)->serial, serial);
  h.core->DrainDeferredQueue();
  // With DirectShow off, frames in this mode bypass the queue, so it can run empty instead of
  // being refilled by new ones.
  h.Set([](ConnectionSettings& s) { s.UseDirectShow = false; });
  ASSERT_TRUE(h.PumpUntil([&] { return h.queue->Size() == 0; }));
}

TEST_F(SessionTest, ConnectRules) {
  // The same endpoint while the first login runs: nothing new.
  Open(7);
  CConnectionRecord* first = h.core->FindByKey(7);
  Open(7);
  // The same record and a single login at the simulator together show that the repeated connect
  // was absorbed, not restarted.
  EXPECT_EQ(h.core->FindByKey(7), first);
  ASSERT_TRUE(LoggedIn(7));
  EXPECT_EQ(sim.LoggedIn(), 1);

  // Another record on the same panel replaces the holder...
  Open(8, 0);
  EXPECT_EQ(h.core->FindByKey(7), nullptr);
  ASSERT_TRUE(LoggedIn(8));
  // ...but not in the panel-less modes.
  h.Set([](ConnectionSettings& s) { s.VideoReceivingMode = 5; });
  // Keys 8 and 9 share panel 0 here and both stay, where in mode 1 the later one would have
  // evicted the earlier.
  Open(9, 0);
  EXPECT_NE(h.core->FindByKey(8), nullptr);
  EXPECT_NE(h.core->FindByKey(9), nullptr);
  h.Set([](ConnectionSettings& s) { s.VideoReceivingMode = 1; });

  // A changed password ends the old connection before the new login.
  ASSERT_TRUE(LoggedIn(9));
  // Serials are compared rather than pointers, because a new record could be placed at the address
  // of a freed one.
  const uint64_t before = h.core->FindByKey(9)->serial;
  Open(9, 0, "other");
  EXPECT_NE(h.core->FindByKey(9)->serial, before);
  ASSERT_TRUE(h.PumpUntil([&] { return h.events.Has("Err2(9,0x2,0)"); }));

  // The per-key security type is used by one connect only.
  h.core->SetSecurityType(11, 5);
  Open(11, 3);
  EXPECT_EQ(h.core->FindByKey(11)->securityType, 5);
  EXPECT_EQ(h.core->FindByKey(11)->net->GetSecurityType(), 5);
  Open(11, 3, "again");
  EXPECT_EQ(h.core->FindByKey(11)->securityType, 0);
}

TEST_F(SessionTest, DecodeWorkerStartsWithTheFirstPlayOnly) {
  h.core->SetDecodeLink(&link);
  Open(7);
  ASSERT_TRUE(LoggedIn(7));
  EXPECT_EQ(link.started, 0) << "a connect starts no worker";
  ASSERT_TRUE(PlayChannel(7));
  // A second play on the same connection must reuse the running worker, so the count stays at 1.
  ASSERT_TRUE(PlayChannel(7));
  EXPECT_EQ(link.started, 1);
}

TEST_F(SessionTest, ResolutionChoiceOfThePlayRequest) {
  // Neighbouring rows pin the limits. With entry 3 and division 4, width 870 gives 4 and 871 gives
  // 9. With entry 20 and width 400, division 8 keeps 20 while division 9 gives 2.
  struct Row {
    int entryValue, width, division, want;
  } rows[] = {
      {-1, 400, 4, 25}, {3, 870, 4, 4}, {3, 871, 4, 9}, {20, 400, 8, 20}, {20, 400, 9, 2},
  };
  Open(7);
  ASSERT_TRUE(LoggedIn(7));
  size_t sent = 0;
  for (const Row& row : rows) {
    h.panels.entryValue = row.entryValue;
    h.panels.width = row.width;
    h.panels.division = row.division;
    ASSERT_TRUE(PlayChannel(7));
    ++sent;
    // The request arrives at the simulator asynchronously. Waiting for the exact count guarantees
    // that back() is this row's request and not the previous one.
    ASSERT_TRUE(h.PumpUntil([&] { return Plays().size() == sent; }));
    const std::vector<uint8_t> play = Plays().back();
    // Offsets 12 and 20 are words 3 and 5 of the parameters, four bytes apiece, behind the first
    // 24 bytes. PlayChannel filled both with 5 and no row wants 5, so a match means the core wrote
    // its own choice.
    EXPECT_EQ(play[24 + 12], row.want) << row.entryValue << " " << row.width << " " << row.division;
    EXPECT_EQ(play[24 + 20], row.want) << row.entryValue << " " << row.width << " " << row.division;
  }
}

TEST_F(SessionTest, FrameCheck) {
  h.core->SetDecodeLink(&link);
  Open(7);
  ASSERT_TRUE(LoggedIn(7));
  CConnectionRecord* r = h.core->FindByKey(7);
  r->channel = 1;
  // The state is forced without sending a play, so the frames judged below are the handmade ones.
  // The drain that follows clears what the login left in the queue.
  r->state.store(kStatePlaying);
  h.core->DrainDeferredQueue();
  uint8_t data[64] = {};
  auto frame = [&](uint8_t channel, uint32_t status, bool withData = true) {
    FrameHandOff f;
    f.header.channel = channel;
    f.header.status = status;
    f.data = withData ? data : nullptr;
    return f;
  };
  // Takes everything out of the queue, so each comparison sees just what was posted since the
  // previous one.
  auto posted = [&] {
    std::vector<std::pair<UINT, LPARAM>> out;
    for (const DeferredMessage& m : h.queue->TakeAll()) out.emplace_back(m.message, m.lParam);
    return out;
  };
  using Posted = std::vector<std::pair<UINT, LPARAM>>;

  FrameHandOff f = frame(1, 0, false);
  EXPECT_EQ(h.core->HandleFrameStatus(&f, r), 0);
  f = frame(2, 0);
  EXPECT_EQ(h.core->HandleFrameStatus(&f, r), 0) << "another channel on device type 1";
  // A connection that is idle or stopping ignores even a good frame. Playing is restored each time
  // so the next case fails for its own reason.
  for (int32_t state : {kStateIdle, kStateStopping}) {
    r->state.store(state);
    f = frame(1, 0);
    EXPECT_EQ(h.core->HandleFrameStatus(&f, r), 0);
    r->state.store(kStatePlaying);
  }
  // None of the refused frames may have reached the decoder or posted anything.
  EXPECT_EQ(link.decoded, 0);
  EXPECT_TRUE(posted().empty());

  f = frame(1, 0);
  EXPECT_EQ(h.core->HandleFrameStatus(&f, r), 1) << "a decoded picture is ready";
  link.pictureReady = false;
  EXPECT_EQ(h.core->HandleFrameStatus(&f, r), 0);

  f = frame(1, 0x11001);
  EXPECT_EQ(h.core->HandleFrameStatus(&f, r), 0);
  EXPECT_EQ(posted(), (Posted{{kMsgLayout, 1}, {kMsgFrameStatus, 0x11001}}));
  EXPECT_EQ(h.panels.texts[0], "No Video");
  // The same status again repeats the status message but not the layout message, which belongs to
  // the first change.
  EXPECT_EQ(h.core->HandleFrameStatus(&f, r), 0);
  EXPECT_EQ(posted(), (Posted{{kMsgFrameStatus, 0x11001}}));

  // Status 7 replaces the earlier "No Video" with an empty text and marks nothing, yet is still
  // posted. The other two set a text and mark the panel.
  struct Row {
    uint32_t status;
    const char* text;
    bool marks;
  } rows[] = {{7, "", false}, {0x11002, "Disabled channel", true},
              {0x11003, "Maximum number of users are connected.", true}};
  for (const Row& row : rows) {
    h.panels.marked.clear();
    f = frame(1, row.status);
    EXPECT_EQ(h.core->HandleFrameStatus(&f, r), 0);
    EXPECT_EQ(h.panels.texts[0], row.text) << std::hex << row.status;
    EXPECT_EQ(h.panels.marked[0] > 0, row.marks) << std::hex << row.status;
    EXPECT_EQ(posted(), (Posted{{kMsgFrameStatus, LPARAM(row.status)}}));
  }
}

// Where a library message is handled: frames at once on the library thread
// unless the mode or DirectShow sends them through the queue; everything at
// once without a window.
TEST_F(SessionTest, MessageRouting) {
  h.core->SetDecodeLink(&link);
  struct Row {
    int mode;
    bool directShow, window;
    bool framesQueued;
  } rows[] = {{1, false, true, false}, {5, false, true, true}, {1, true, true, true}, {1, false, false, false}};
  int32_t key = 20;
  for (const Row& row : rows) {
    // A fresh key per row gives each combination its own connection, opened after the settings are
    // in place.
    ++key;
    h.Set([&](ConnectionSettings& s) {
      s.VideoReceivingMode = row.mode;
      s.UseDirectShow = row.directShow;
      s.HasWindow = row.window;
    });
    Open(key, 1);
    ASSERT_TRUE(LoggedIn(key));
    link.pushes.store(0);
    ASSERT_TRUE(PlayChannel(key));
    // Collect what the library threads queue while frames flow.
    int framesQueued = 0, repliesQueued = 0, libraryQueued = 0;
    // Runs for about a second at most (100 rounds of 10 ms) and stops early once three frames were
    // seen by either route.
    for (int i = 0; i < 100 && framesQueued + link.pushes.load() < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      for (const DeferredMessage& m : h.queue->TakeAll()) {
        // The cast is meaningful just for kMsgNetMessage, so the type is read inside that branch.
        // Other messages carry something else in lParam.
        auto* msg = reinterpret_cast<vornnet_msg_t*>(m.lParam);
        if (m.message == kMsgNetMessage) {
          ++libraryQueued;
          framesQueued += msg->type == VORNNET_MSG_FRAME;
        }
        repliesQueued += m.message == kMsgReply;
        // TakeAll has removed these from the queue, so the loop must dispatch them itself or login
        // and play replies would go unhandled.
        h.core->DispatchDeferred(m.message, m.wParam, m.lParam);
      }
    }
    EXPECT_EQ(framesQueued > 0, row.framesQueued) << "mode " << row.mode;
    if (row.mode == 1 && !row.directShow) {
      EXPECT_GT(link.pushes.load(), 0) << "frames handled on the library thread";
    }
    if (!row.window) {
      EXPECT_EQ(libraryQueued, 0) << "without a window nothing waits for the drain";
      EXPECT_GT(repliesQueued, 0) << "replies still reach the dispatcher through the queue";
    }
    EnterCriticalSection(&h.controlLock);
    // Ends the row's stream, under the control lock, before the next row changes the settings.
    h.core->ReleaseConnection(h.core->FindByKey(key), {.clearPanel = true});
    LeaveCriticalSection(&h.controlLock);
  }
}

TEST(FrameRateLevels, TimerOneMovesOneLevelByTheAverage) {
  CoreHarness h;
  h.Set([](ConnectionSettings& s) { s.FrameRateAdaptation = true; });
  h.core->OnTimer(1);
  EXPECT_EQ(h.core->FrameRateLevel(), 8) << "no playing record: no change";
  EnterCriticalSection(&h.controlLock);
  CConnectionRecord* r = h.core->AllocConnection(1, 0);
  r->state.store(kStatePlaying);
  LeaveCriticalSection(&h.controlLock);
  // Timer 2 takes a sample and timer 1 judges the average. A sample of 0 fps lowers the level from
  // 8 to 7.
  h.core->OnTimer(2);  // the panel shows 0 fps
  h.core->OnTimer(1);
  EXPECT_EQ(h.core->FrameRateLevel(), 7);
  // Level 7 has its limits at index 6. With a count of 1 the average equals the sum, one above the
  // `up` limit, so the level climbs back to 8.
  r->fpsSum = kFrameRateLevels[6].up + 1.0;
  r->fpsCount = 1;
  h.core->OnTimer(1);
  EXPECT_EQ(h.core->FrameRateLevel(), 8);
}

}  // namespace
