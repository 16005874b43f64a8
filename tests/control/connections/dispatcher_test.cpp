// The deferred queue, the reply dispatcher and device errors, fed by the real
// network library from the simulator.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "imports/vornnet/wire.h"
#include "tests/control/connections/connection_doubles.h"

namespace {

namespace w = vornnet::wire;

// Builds the eight-byte start of a reply: the kind, then one further word that is zero unless a
// test needs it.
std::vector<uint8_t> ReplyBody(uint32_t kind, uint32_t word = 0) {
  std::vector<uint8_t> b;
  w::AppendU32(b, kind);
  w::AppendU32(b, word);
  return b;
}

std::vector<uint8_t> ErrorBody(uint32_t code, uint16_t kind = 0, uint8_t channel = 0) {
  vornnet_error_t e;
  e.code = code;
  e.kind = kind;
  e.channel = channel;
  // BuildErrorRecord writes straight into this memory, so the vector has its full size beforehand.
  std::vector<uint8_t> b(kErrorRecordSize);
  BuildErrorRecord(e, b.data());
  return b;
}

TEST(DeferredQueue, EveryEntryOnceInOrderPerProducer) {
  CoreHarness h;
  constexpr int kProducers = 8, kEach = 500;
  // Holds the producers back until all eight threads exist, so that their posts really overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      while (!go.load()) std::this_thread::yield();
      // The value carries both producer and position: entry 42 of producer 3 is 300042, which
      // splits into 3 and 42 again below. This works while kEach stays below 100000.
      for (int i = 0; i < kEach; ++i) h.core->PostDeferredMessage(kMsgCleaned, WPARAM(p * 100000 + i), 0);
    });
  go.store(true);
  const int total = kProducers * kEach;
  // Not an assertion: returning here would destroy threads that have not been joined, which ends
  // the process.
  EXPECT_TRUE(h.PumpUntil([&] { return int(h.events.All().size()) >= total; }, 10000));
  for (auto& t : producers) t.join();
  // With all producers joined, this drain brings out anything left, so a surplus entry would show
  // up in the checks below.
  h.core->DrainDeferredQueue();
  std::vector<int> next(kProducers, 0);
  for (const std::string& e : h.events.All()) {
    // Skips the eight characters of "Cleaned(", and stoi stops at the closing bracket.
    const int v = std::stoi(e.substr(8));
    const int p = v / 100000;
    // The order between producers is left open. Within one producer, a lost, repeated or swapped
    // entry breaks the count at once.
    ASSERT_EQ(v % 100000, next[p]) << "producer " << p << " out of order";
    ++next[p];
  }
  for (int n : next) EXPECT_EQ(n, kEach);
}

// If a drain also took what is posted while it runs, a handler that posts again each time could
// keep it from ending.
TEST(DeferredQueue, PostedDuringADrainRunsOnTheNextOneAndUnknownIdsAreSkipped) {
  CoreHarness h;
  h.events.hook = [&](const std::string& e) {
    if (e == "Cleaned(1)") h.core->PostDeferredMessage(kMsgCleaned, 2, 0);
  };
  // Posted first, so that the event for 1 also proves the drain carries on after an unknown ID.
  h.core->PostDeferredMessage(0x7777, 0, 0x1234);  // not ours: skipped
  h.core->PostDeferredMessage(kMsgCleaned, 1, 0);
  h.core->DrainDeferredQueue();
  EXPECT_EQ(h.events.All(), (std::vector<std::string>{"Cleaned(1)"}));
  h.core->DrainDeferredQueue();
  EXPECT_EQ(h.events.All(), (std::vector<std::string>{"Cleaned(1)", "Cleaned(2)"}));
}

// The simulator is declared before the harness, so it outlives the core that is connected to it.
class DispatcherTest : public ::testing::Test {
 protected:
  void Start(uint32_t deviceType = 1, int32_t key = 7) {
    devsim::SimConfig c = SimConfigWithAdmin();
    c.deviceType = deviceType;
    ASSERT_TRUE(sim.Start(c));
    h.core->OpenConnection({.lKey = key, .address = "127.0.0.1", .port = sim.Port(),
                            .user = "admin", .password = "pw"});
  }
  // Waits for two events as well as the state, because the login reports Ack2(7,1) and Ack2(7,4),
  // and a test that clears the events too early would find the second among its own.
  bool LoggedIn(int32_t key = 7) {
    return h.PumpUntil([&] { return h.State(key) == kStateLoggedIn && h.events.All().size() >= 2; });
  }
  // Sends a reply and drains until the library has delivered it and the
  // dispatcher has had it.
  void Deliver(uint16_t type, const std::vector<uint8_t>& body) {
    const long before = CNetCtrlBase::OutstandingMessages();
    (void)before;
    sim.SendToAll(type, body);
    // Just after sending, the queue is empty and no message is outstanding, so the condition below
    // would hold before the reply had arrived. The pause gives the library time to receive it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    h.PumpUntil([&] { return h.queue->Size() == 0 && CNetCtrlBase::OutstandingMessages() == 0; }, 2000);
    // What is posted during a drain runs on the next one, so two more drains carry out follow-up
    // work.
    h.core->DrainDeferredQueue();
    h.core->DrainDeferredQueue();
  }
  void TearDown() override {
    // The core goes first, so the count shows whether every message the library handed out was
    // freed.
    h.core.reset();
    EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
  }
  devsim::DeviceSimulator sim;
  CoreHarness h;
};

TEST_F(DispatcherTest, StateTable) {
  Start();
  ASSERT_TRUE(LoggedIn());
  // The login itself was the row (1, ACK_CONNECT) -> 4.
  EXPECT_EQ(h.events.All(), (std::vector<std::string>{"Ack2(7,1)", "Ack2(7,4)"}));
  // Each row gives the state before the reply, the reply, the state after it and the events
  // expected. The number in the event is not the new state: a stop acknowledgement in state 7
  // leads to state 8 but reports 7. The rows with no events hold replies that come in the wrong
  // state and must change nothing.
  struct Row {
    int state;
    uint32_t kind;
    int want;
    std::vector<std::string> events;
  } rows[] = {
      {5, ACK_PLAYVIDEO, 6, {"Ack2(7,6)"}},
      {4, ACK_PLAYVIDEO, 4, {}},
      {7, ACK_STOPVIDEO, 8, {"Ack2(7,7)"}},
      {3, ACK_STOPVIDEO, 3, {}},
      {6, ACK_DISCONNECT, 9, {"Ack2(7,2)"}},
  };
  for (const Row& row : rows) {
    // The state is forced for each row, so no row depends on the one before it.
    h.core->FindByKey(7)->state.store(row.state);
    h.events.Clear();
    Deliver(w::kReply, ReplyBody(row.kind));
    EXPECT_EQ(h.State(7), row.want) << "state " << row.state << " kind " << row.kind;
    EXPECT_EQ(h.events.All(), row.events) << "state " << row.state << " kind " << row.kind;
  }
}

// The same reply in the same state is ignored for device type 1, as the row with state 4 in
// StateTable shows. Only the device type differs here.
TEST_F(DispatcherTest, PlayAcknowledgementOfAnotherDeviceTypePlaysFromLoggedIn) {
  Start(2);
  ASSERT_TRUE(LoggedIn());
  h.events.Clear();
  Deliver(w::kReply, ReplyBody(ACK_PLAYVIDEO));
  EXPECT_EQ(h.State(7), kStatePlaying);
  EXPECT_EQ(h.events.All(), (std::vector<std::string>{"Ack2(7,6)"}));
}

// The play acknowledgement of a device whose content list offers the played
// channel as an MPEG-4 stream is reported twice while the panel has no
// stream table; other devices report it once.
TEST(PlayAcknowledgement, AnMpeg4StreamOfTheChannelReportsThePlayTwice) {
  // Pairs each codec with the number of play reports it should cause.
  for (auto [codec, reports] : {std::pair{devsim::Codec::H264, 1}, std::pair{devsim::Codec::Mpeg4, 2}}) {
    devsim::DeviceSimulator sim;
    devsim::SimConfig c = SimConfigWithAdmin();
    c.codec = codec;
    ASSERT_TRUE(sim.Start(c));
    CoreHarness h;
    h.core->OpenConnection({.lKey = 7, .address = "127.0.0.1", .port = sim.Port(), .user = "admin", .password = "pw"});
    ASSERT_TRUE(h.PumpUntil([&] { return h.State(7) == kStateLoggedIn && h.events.All().size() >= 2; }));
    h.events.Clear();
    // PlayChannel works on a record, so the control lock is held from the lookup until the call
    // returns.
    EnterCriticalSection(&h.controlLock);
    video_req_param p;
    ASSERT_TRUE(h.core->PlayChannel(h.core->FindByKey(7), 1, p, true));
    LeaveCriticalSection(&h.controlLock);
    ASSERT_TRUE(h.PumpUntil([&] { return h.State(7) == kStatePlaying; }));
    // The playing state may be seen before the second report is, so counting waits the full 300
    // ms.
    h.PumpUntil([] { return false; }, 300);  // nothing more comes
    int seen = 0;
    for (const std::string& e : h.events.All()) seen += e == "Ack2(7,6)";
    EXPECT_EQ(seen, reports) << "codec " << int(codec);
    h.core.reset();
  }
}

TEST_F(DispatcherTest, ReplyForAKeyReleasedBeforeTheDrainIsOnlyFreed) {
  Start();
  ASSERT_TRUE(LoggedIn());
  h.events.Clear();
  // No stop was requested, so the state is set by hand to make the reply one that belongs to it.
  h.core->FindByKey(7)->state.store(kStateStopping);
  sim.SendToAll(w::kReply, ReplyBody(ACK_STOPVIDEO));
  // Sleeps without draining, for up to two seconds, so the reply stays in the queue until the
  // record is released.
  for (int i = 0; i < 400 && h.queue->Size() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(h.queue->Size(), 0u);
  EnterCriticalSection(&h.controlLock);
  // The queued reply now carries a key without a record. The drains that follow must free the
  // message without raising an event or touching the old record.
  h.core->ReleaseConnection(h.core->FindByKey(7), {.clearPanel = true});
  LeaveCriticalSection(&h.controlLock);
  h.core->DrainDeferredQueue();
  h.core->DrainDeferredQueue();
  EXPECT_TRUE(h.events.All().empty());
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
}

TEST_F(DispatcherTest, NegativeKeyGoesOutAsKeylessAcknowledgements) {
  Start(1, -1);
  // LoggedIn() does not fit here, because it waits for two events and a negative key gets a
  // different set.
  ASSERT_TRUE(h.PumpUntil([&] { return h.events.Has("Ack(1)"); }));
  Deliver(w::kReply, ReplyBody(ACK_OPENSITE));
  EXPECT_EQ(h.events.Count("Ack(1)"), 1) << "content info only; the login fires nothing for a negative key";
  // The loop rejects any keyed acknowledgement but this one, yet would also pass with none at all,
  // so the check after it makes sure that it came.
  for (const std::string& e : h.events.All())
    if (e.rfind("Ack2(", 0) == 0) {
      EXPECT_EQ(e, "Ack2(-1,4099)");
    }
  EXPECT_TRUE(h.events.Has("Ack2(-1,4099)"));
}

TEST_F(DispatcherTest, SilentConnectionPlaysWithoutAcknowledgements) {
  Start();
  EnterCriticalSection(&h.controlLock);
  // Set before the first drain, so the play values are already saved when the login reply is
  // handled.
  h.core->SetAutoPlay(h.core->FindByKey(7), 1, 5, 15);
  LeaveCriticalSection(&h.controlLock);
  ASSERT_TRUE(h.PumpUntil([&] { return h.State(7) == kStatePlaying; }));
  // Keeps draining after the play has begun, so a late acknowledgement would still be recorded.
  h.PumpUntil([] { return false; }, 200);
  // Searching backwards from position 0 can match at the start only, which makes this a prefix
  // test.
  for (const std::string& e : h.events.All()) EXPECT_EQ(e.rfind("Ack2(", 0), std::string::npos) << e;
  // Each play request found overwrites the result, so the last one decides. The request code sits
  // in bytes 12 and 13, low byte first, and the values 1 and 15 given to SetAutoPlay are expected
  // in bytes 17 and 35.
  bool played = false;
  for (const auto& r : sim.Requests())
    if (r.type == w::kRequest && r.bytes.size() >= 14 && r.bytes[12] == (w::kReqPlay & 0xFF) &&
        r.bytes[13] == (w::kReqPlay >> 8))
      played = r.bytes[16] == 0 && r.bytes[17] == 1 && r.bytes[24 + 11] == 15;
  EXPECT_TRUE(played) << "the control's own play with the saved values";
}

TEST_F(DispatcherTest, DeviceErrorCodes) {
  Start();
  ASSERT_TRUE(LoggedIn());
  // The columns vary separately: a busy server shows text without marking the panel, and the two
  // codes without text mark it all the same. Just the last row ends with the record gone.
  struct Row {
    uint32_t code;
    uint16_t kind;
    uint8_t channel;
    const char* text;  // null: no text shown
    bool marked;
    const char* event;
    bool kept;
  } rows[] = {
      {0x1, 0, 0, "Unauthorized IP Address", true, "Err2(7,0x1,0)", true},
      {0x2, 0, 0, "Unauthorized User", true, "Err2(7,0x2,0)", true},
      {0x7, 0, 0, "Server Busy", false, "Err2(7,0x7,0)", true},
      {0x6, 0, 0, "ERR_UNDEFINED : 0x6", true, "Err2(7,0x6,0)", true},
      {0x11002, 6, 1, nullptr, true, "Err2(7,0x11002,0)", true},
      {0xF0003, 0, 0, nullptr, true, "Err2(7,0xF0003,0)", false},
  };
  for (const Row& row : rows) {
    // A row whose error removes the record leaves nothing for the next, so the connection is
    // opened again when needed.
    if (!h.core->FindByKey(7)) {
      h.core->OpenConnection({.lKey = 7, .address = "127.0.0.1", .port = sim.Port(),
                              .user = "admin", .password = "pw"});
      ASSERT_TRUE(h.PumpUntil([&] { return h.State(7) == kStateLoggedIn; }));
    }
    // Cleared after any new login, because connecting writes panel text and events of its own.
    h.events.Clear();
    h.panels.texts.clear();
    h.panels.marked.clear();
    Deliver(w::kError, ErrorBody(row.code, row.kind, row.channel));
    EXPECT_TRUE(h.events.Has(row.event)) << std::hex << row.code;
    const std::string shown = h.panels.texts.count(0) ? h.panels.texts[0] : "";
    EXPECT_EQ(shown, row.text ? row.text : "") << std::hex << row.code;
    EXPECT_EQ(h.panels.marked[0] > 0, row.marked) << std::hex << row.code;
    EXPECT_EQ(h.core->FindByKey(7) != nullptr, row.kept) << std::hex << row.code;
  }
}

TEST_F(DispatcherTest, RefusedLoginClosesAndReportsConnectFailure) {
  // The fault is in place before the connection opens, since the login follows at once.
  sim.Inject(devsim::Fault::RefuseLogin);
  Start();
  ASSERT_TRUE(h.PumpUntil([&] { return h.events.Has("Err2(7,0xF0000000,0)"); }));
  EXPECT_EQ(h.core->FindByKey(7), nullptr);
  // The text is still the one set when the connection was opened: the error removes the record and
  // leaves the panel text alone.
  EXPECT_EQ(h.panels.texts.count(0) ? h.panels.texts[0] : "", "Connecting ...")
      << "no text after the record is gone";
}

TEST_F(DispatcherTest, ConnectFailureWhileReconnectingRetriesSilently) {
  Start();
  ASSERT_TRUE(LoggedIn());
  CConnectionRecord* r = h.core->FindByKey(7);
  // Setting the flags by hand puts the record in the middle of a reconnect without having to break
  // the real connection.
  r->reconnect.reconnecting = true;
  r->playSaved = true;
  h.events.Clear();
  h.panels.texts.clear();
  Deliver(w::kError, ErrorBody(0xF0000000));
  for (const std::string& e : h.events.All()) EXPECT_EQ(e.rfind("Err", 0), std::string::npos) << e;
  // The same code reported an error in the refused login above. During a reconnect it leads to
  // another attempt instead.
  EXPECT_TRUE(h.events.Has("Try2(7)")) << "a new attempt";
  EXPECT_NE(h.panels.texts[0], "Connection Failed");
}

// A host that disconnects inside an event handler does not bring the
// dispatcher down.
TEST_F(DispatcherTest, HostDisconnectingInsideAnEvent) {
  Start();
  h.events.hook = [&](const std::string& e) {
    if (e == "Ack2(7,1)") {
      // The hook runs on the draining thread. A critical section can be entered again by the
      // thread that holds it, so this works even if the dispatcher has the lock.
      EnterCriticalSection(&h.controlLock);
      h.core->ReleaseConnection(h.core->FindByKey(7), {.clearPanel = true});
      LeaveCriticalSection(&h.controlLock);
    }
  };
  ASSERT_TRUE(h.PumpUntil([&] { return h.events.Has("Ack2(7,1)"); }));
  h.PumpUntil([] { return false; }, 200);
  EXPECT_EQ(h.core->FindByKey(7), nullptr);
  // A login normally reports this right after Ack2(7,1). Its absence shows that the dispatcher
  // stops working for the record once the handler has released it.
  EXPECT_FALSE(h.events.Has("Ack2(7,4)"));
}

TEST_F(DispatcherTest, RedirectLogsInAtTheNamedEndpoint) {
  devsim::DeviceSimulator second;
  devsim::SimConfig c = SimConfigWithAdmin();
  // The redirect names a user that just the second simulator has, so the login there must use the
  // credentials from the redirect.
  c.users.push_back(devsim::MakeUser("other", "secret2"));
  ASSERT_TRUE(second.Start(c));
  Start();
  ASSERT_TRUE(LoggedIn());
  h.events.Clear();
  sim.SetRedirect("127.0.0.1", second.Port(), "other", "secret2");
  sim.Inject(devsim::Fault::Redirect);
  // The session count of the second simulator proves where the login happened, as the key and
  // state look the same for either device.
  ASSERT_TRUE(h.PumpUntil([&] { return second.LoggedIn() == 1 && h.events.Has("Ack2(7,4)"); }));
  for (const std::string& e : h.events.All()) EXPECT_EQ(e.rfind("Err", 0), std::string::npos) << e;
  EXPECT_EQ(h.State(7), kStateLoggedIn);
  // The second simulator is local and would be gone by TearDown, so its connection is closed here.
  h.core.reset();
}

}  // namespace

namespace {

// A resolution map runs the control's hardware switch again for a
// connection that asks for hardware decoding, and for no other.
struct HardwareAsking : CConnectionDecoder {
  // Changed by the test between two identical replies, so that the flag is the only difference.
  bool asks = false;
  bool PushFrame(FrameHandOff*) override { return false; }
  void Stop() override {}
  int ThreadsStarted() const override { return 1; }
  bool HardwareDecodingFlag() const override { return asks; }
};

TEST_F(DispatcherTest, AResolutionMapTakesAHardwareAskingConnectionThroughTheSwitch) {
  Start();
  ASSERT_TRUE(LoggedIn());
  std::vector<std::pair<int32_t, bool>> switched;
  // The callback keeps a reference to the local list, which is why the core is reset at the end of
  // the test and not left to TearDown.
  h.core->SetHardwareSwitch(
      [&](CConnectionRecord* r, bool on) {
        switched.emplace_back(r->lKey, on);
        return on;
      },
      nullptr);
  CConnectionRecord* r = h.core->FindByKey(7);
  auto decoder = std::make_unique<HardwareAsking>();
  // The record takes ownership of the decoder, so this pointer is good only while the record keeps
  // it.
  HardwareAsking* asking = decoder.get();
  {
    // The decoder is replaced under the frame lock because frames reach it on a library thread.
    std::lock_guard<std::mutex> frames(r->frameLock);
    r->decoder = std::move(decoder);
  }
  // The map is 40 bytes long: 8 of reply, 8 of header with a 1 in its first byte, and one 24-byte
  // entry. The resolution code therefore lands at byte 36.
  std::vector<uint8_t> map = ReplyBody(ACK_RESOLUTION_MAP);
  std::vector<uint8_t> entries(8, 0);
  entries[0] = 1;
  entries.resize(8 + 24, 0);
  entries[8 + 20] = 9;  // the entry's resolution code
  map.insert(map.end(), entries.begin(), entries.end());
  Deliver(w::kReply, map);
  EXPECT_TRUE(switched.empty()) << "a software connection is left alone";
  asking->asks = true;
  Deliver(w::kReply, map);
  EXPECT_EQ(switched, (std::vector<std::pair<int32_t, bool>>{{7, true}}));
  h.core.reset();
}

}  // namespace
