// A host drives the control by name through IDispatch against the device
// simulator on 127.0.0.1, and watches the events on its direct sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "control/services/console.h"
#include "control/vorn_monitor_ctrl.h"
#include "imports/vornnet/wire.h"
#include "platform/base/clock.h"
#include "platform/com/dispatch_table.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"
#include "tests/integration/host_fixture.h"

namespace {

namespace w = vornnet::wire;
using integration_test::HostTest;
using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(HostTest, ConnectPlaysAndFillsThePanelsInTurn) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  panels_.selected = 2;
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  EXPECT_EQ(panels_.selected, 3);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  ASSERT_EQ(Play(7, 1, 5, 15), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying; }));
  const std::vector<std::string> acks = [&] {
    std::vector<std::string> a;
    for (auto& e : Events())
      if (e.rfind("AckReceived2", 0) == 0 && (a.empty() || a.back() != e)) a.push_back(e);
    return a;
  }();
  EXPECT_EQ(acks, (std::vector<std::string>{"AckReceived2(7,1,0)", "AckReceived2(7,4,0)", "AckReceived2(7,6,0)"}));
  EXPECT_EQ(Count("MonLooped()"), 0);
  EXPECT_EQ(ctrl_->Connections().FindByKey(7)->monitor, 2);

  // The last panel: the next free one wraps to 0 and the host hears of it once.
  ASSERT_EQ(ConnectEx2(8, sim.Port()), S_OK);
  EXPECT_EQ(ctrl_->Connections().FindByKey(8)->monitor, 3);
  ASSERT_TRUE(PumpUntil([&] { return Count("MonLooped()") == 1 && State(8) == kStateLoggedIn; }));
  EXPECT_EQ(panels_.selected, 0);
  LONG connected = 0;
  ASSERT_EQ(ctrl_->get_ConnectionOf(8, &connected), S_OK);
  EXPECT_EQ(connected, 1);
}

// The 40-byte request as the device receives it, the refusals, and stop.
TEST_F(HostTest, PlayRequestRefusalsAndStop) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  ASSERT_EQ(Play(7, 1, 5, 15), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying; }));
  auto plays = Sent(sim, w::kReqPlay);
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(plays[0][16], 0) << "video";
  EXPECT_EQ(plays[0][17], 1) << "channel";
  std::vector<uint8_t> want(40, 0);
  want[6] = want[14] = 6;    // H.264, from the channel's content entry
  want[11] = want[19] = 15;  // the frame rate in the top byte of words 2 and 4
  want[13] = want[21] = 10;  // quality
  // A device of several streams with the automatic level: the panel's
  // choice (25 with no stream table) replaces the resolution.
  want[12] = want[20] = 25;
  std::fill(want.begin() + 24, want.begin() + 32, 0xFF);
  EXPECT_EQ(PlayRequest(plays[0]), want);

  struct Refusal {
    int channel, resolution, fps;
  } refusals[] = {{1, 5, 31}, {1, 101, 15}, {1, 5, -1}, {0, 5, 15}};
  for (const Refusal& r : refusals) {
    sink_->ClearCalls();
    EXPECT_EQ(Play(7, r.channel, r.resolution, r.fps), S_FALSE) << r.channel << " " << r.resolution << " " << r.fps;
    EXPECT_EQ(Events(), (std::vector<std::string>{"ErrorReceived2(7,3,0)"}));
  }
  EXPECT_EQ(Play(7, 1, 100, 30), S_OK);
  EXPECT_EQ(Play(99, 1, 5, 15), S_FALSE) << "no record";
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPlay).size() == 2; }));

  // Frame rate 0 pauses: the same request with words 2 and 4 zeroed.
  const size_t before = 2;
  EXPECT_EQ(Play(7, 1, 5, 0), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPlay).size() == before + 1; }));
  const auto paused = PlayRequest(Sent(sim, w::kReqPlay).back());
  auto last = PlayRequest(Sent(sim, w::kReqPlay)[before - 1]);
  for (int i = 8; i < 12; ++i) last[i] = 0;
  for (int i = 16; i < 20; ++i) last[i] = 0;
  EXPECT_EQ(paused, last);

  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying; }));
  EXPECT_EQ(Call(u"Stop", {Variant(int32_t(7))}), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return !Sent(sim, w::kReqStop).empty() && State(7) == kStateStopped; }));
  const auto stop = Sent(sim, w::kReqStop).back();
  EXPECT_EQ(stop[16], 0);
  EXPECT_EQ(stop[17], 1);
  EXPECT_EQ(Call(u"Stop", {Variant(int32_t(99))}), S_FALSE);
}

TEST_F(HostTest, WrongPasswordKeepsTheRecordAndTellsThePanel) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(ConnectEx2(7, sim.Port(), u"admin", u"wrong"), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("ErrorReceived2(7,2,0)") == 1; }));
  EXPECT_EQ(panels_.texts[0], "Unauthorized User");
  EXPECT_EQ(panels_.marked[0], 1);
  EXPECT_NE(ctrl_->Connections().FindByKey(7), nullptr);
  LONG connected = 1;
  ctrl_->get_ConnectionOf(7, &connected);
  EXPECT_EQ(connected, 0);
}

TEST_F(HostTest, TextLimitsRefuseBeforeAnythingReachesTheDevice) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  const std::u16string hangul(20, u'\uD55C');
  struct Row {
    std::u16string address, user, password, code;
    HRESULT want;
  } rows[] = {
      {u"127.0.0.1", std::u16string(23, u'u'), u"pw", u"", S_OK},
      {u"127.0.0.1", std::u16string(24, u'u'), u"pw", u"", S_FALSE},
      {u"127.0.0.1", u"admin", std::u16string(127, u'p'), u"", S_OK},
      {u"127.0.0.1", u"admin", std::u16string(128, u'p'), u"", S_FALSE},
      {u"127.0.0.1" + std::u16string(118, u'x'), u"admin", u"pw", u"", S_OK},
      {u"127.0.0.1" + std::u16string(119, u'x'), u"admin", u"pw", u"", S_FALSE},
      {u"127.0.0.1", u"admin", u"pw", std::u16string(20, u'c'), S_OK},
      {u"127.0.0.1", u"admin", u"pw", std::u16string(21, u'c'), S_FALSE},
      {u"127.0.0.1", hangul, u"pw", u"", S_FALSE},  // 20 characters, more than 24 bytes converted
  };
  int key = 100;
  for (const Row& row : rows) {
    ++key;
    const int sessions = sim.Sessions();
    const HRESULT hr = Call(u"ConnectEx3", {Variant(int32_t(key)), Variant(int32_t(0)), Variant(row.address),
                                            Variant(int32_t(sim.Port())), Variant(row.user), Variant(row.password),
                                            Variant(int32_t(1)), Variant(int32_t(1)), Variant(row.code)});
    EXPECT_EQ(hr, row.want) << key;
    if (row.want == S_FALSE) {
      EXPECT_EQ(ctrl_->Connections().FindByKey(key), nullptr) << key;
      EXPECT_EQ(sim.Sessions(), sessions) << key;
    } else {
      EXPECT_NE(ctrl_->Connections().FindByKey(key), nullptr) << key;
    }
    EXPECT_EQ(Call(u"DisconnectEx", {Variant(int32_t(key))}), S_OK);
  }
  // ConnectEx answers what ConnectEx2 answered: a negative selected panel refuses.
  panels_.selected = -1;
  EXPECT_EQ(Call(u"ConnectEx", {Variant(int32_t(5)), Variant(int32_t(0)), Variant(u"rtsp://127.0.0.1/x"),
                                Variant(int32_t(554)), Variant(u"admin"), Variant(u"pw")}),
            S_FALSE);
  EXPECT_EQ(Call(u"Disconnect", {}), S_FALSE);
}

// A drop with automatic reconnection: an attempt on the next timer-1 tick,
// then one every 30 s, until the device answers again.
TEST_F(HostTest, DropReconnectsOnTheControlTimers) {
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  ASSERT_EQ(Play(7, 1, 5, 15), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying; }));
  const auto first = PlayRequest(Sent(sim, w::kReqPlay).back());
  sink_->ClearCalls();

  sim.Inject(devsim::Fault::Restart, 2500);
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->Connections().FindByKey(7)->reconnect.reconnecting; }));
  CConnectionCore& core = ctrl_->Connections();
  core.OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 1);
  // The refused attempt retries silently, and not before 30 s.
  ASSERT_TRUE(PumpUntil([&] { return !core.FindByKey(7)->reconnect.attempt; }));
  clock.Advance(10000);
  core.OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 1);
  clock.Advance(20000);
  core.OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 2);
  ASSERT_TRUE(PumpUntil([&] { return !core.FindByKey(7)->reconnect.attempt; }));
  // The device is back: the third attempt goes through.
  std::this_thread::sleep_for(std::chrono::milliseconds(2700));
  clock.Advance(30000);
  core.OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 3);
  ASSERT_TRUE(PumpUntil([&] { return Count("Reconnected2(7)") == 1 && State(7) == kStatePlaying; }));
  for (const std::string& e : Events()) EXPECT_EQ(e.find("ErrorReceived"), std::string::npos) << e;
  EXPECT_EQ(PlayRequest(Sent(sim, w::kReqPlay).back()), first) << "the saved request, byte for byte";
  clock.Advance(60000);
  core.OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 3);
}

// The host points the console log at a folder below the log base and turns it
// on by name; a reconnection attempt is written there, without the password.
TEST_F(HostTest, ReconnectAttemptsAreWrittenToTheConsoleLog) {
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  const std::string base = dir_ + "/log";
  Console().Configure(base, 1 << 20);
  const std::string folder = base + "/site";
  const std::u16string folder16(folder.begin(), folder.end());
  EXPECT_EQ(host_test::Invoke(ctrl_.Get(), u"PrintLogPath", DISPATCH_PROPERTYPUT, {Variant(u"/etc")}), E_INVALIDARG);
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"PrintLogPath", DISPATCH_PROPERTYPUT, {Variant(folder16.c_str())}), S_OK);
  const std::u16string tooLong = folder16 + u"/" + std::u16string(259 - folder16.size(), u'x');
  EXPECT_EQ(host_test::Invoke(ctrl_.Get(), u"PrintLogPath", DISPATCH_PROPERTYPUT, {Variant(tooLong.c_str())}), S_FALSE);
  EXPECT_EQ(Console().GetFolder(), folder) << "a refused path leaves the folder";
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"PrintLog", DISPATCH_PROPERTYPUT, {Variant(int16_t(1))}), S_OK);
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"PrintLog", DISPATCH_PROPERTYPUT, {Variant(int16_t(1))}), S_OK);
  EXPECT_TRUE(Console().IsEnabled());

  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  ASSERT_EQ(Play(7, 1, 5, 15), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying; }));
  sim.Inject(devsim::Fault::Restart, 500);
  ASSERT_TRUE(PumpUntil([&] { return ctrl_->Connections().FindByKey(7)->reconnect.reconnecting; }));
  ctrl_->Connections().OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 1);
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"PrintLog", DISPATCH_PROPERTYPUT, {Variant(int16_t(0))}), S_OK);
  EXPECT_FALSE(Console().IsEnabled());

  std::string text;
  for (const auto& e : std::filesystem::directory_iterator(folder)) text += ReadWhole(e.path());
  EXPECT_NE(text.find(" Try Reconnect : 127.0.0.1, 1, "), std::string::npos) << text;
  EXPECT_EQ(text.find("pw"), std::string::npos) << text;
  Console().Configure(base, 1 << 20);
}

TEST_F(HostTest, ReconnectLimitGivesUpOnce) {
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"ReconnectTimeout", Variant(int32_t(60))), S_OK);
  auto sim = std::make_unique<devsim::DeviceSimulator>();
  ASSERT_TRUE(sim->Start(SimConfigWithAdmin()));
  ASSERT_EQ(ConnectEx2(7, sim->Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  ASSERT_EQ(Play(7, 1, 5, 15), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying; }));
  sim.reset();  // gone for good
  CConnectionCore& core = ctrl_->Connections();
  ASSERT_TRUE(PumpUntil([&] { return core.FindByKey(7)->reconnect.reconnecting; }));
  for (int tick = 0; tick < 4; ++tick) {
    core.OnTimer(1);
    PumpUntil([&] { return !core.FindByKey(7) || !core.FindByKey(7)->reconnect.attempt; });
    clock.Advance(30000);
  }
  EXPECT_EQ(Count("TryReconnect2(7)"), 3);
  EXPECT_EQ(Count("ErrorReceived2(7,0xF0000001,0)"), 1);
  EXPECT_EQ(core.FindByKey(7), nullptr);
  EXPECT_EQ(panels_.texts[0], "Connection Closed");
  clock.Advance(60000);
  core.OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 3);
}

// Many connections come and go in random order while frames flow.
TEST_F(HostTest, ManyConnectionsInRandomOrder) {
  devsim::DeviceSimulator sim;
  devsim::SimConfig c = SimConfigWithAdmin();
  c.fps = 15;
  ASSERT_TRUE(sim.Start(c));
  panels_.count = 36;
  constexpr int kConnections = 32;
  std::vector<int> keys;
  for (int k = 1; k <= kConnections; ++k) {
    ASSERT_EQ(ConnectEx2(k, sim.Port()), S_OK);
    keys.push_back(k);
  }
  ASSERT_TRUE(PumpUntil([&] { return sim.LoggedIn() == kConnections; }, 20000));
  ASSERT_TRUE(PumpUntil([&] {
    for (int k : keys)
      if (State(k) != kStateLoggedIn) return false;
    return true;
  }, 20000));
  for (int k : keys) ASSERT_EQ(Play(k, 1, 5, 15), S_OK) << k;
  ASSERT_TRUE(PumpUntil([&] { return sim.FramesSent() > 200; }, 20000));
  std::mt19937 random(12345);
  std::shuffle(keys.begin(), keys.end(), random);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(Call(u"DisconnectEx", {Variant(int32_t(keys[i]))}), S_OK);
    // Some come back at once, on another panel.
    if (i % 5 == 0) {
      ASSERT_EQ(ConnectEx2(keys[i], sim.Port()), S_OK);
    }
    PumpUntil([] { return false; }, 10);
  }
  EXPECT_EQ(Call(u"DisconnectAll", {}), S_OK);
  EXPECT_EQ(ctrl_->Connections().Head(), nullptr);
  PumpUntil([] { return false; }, 50);
}

// The host's video-type object, as a script builds one: named properties.
class VideoType final : public events_test::PlainDispatch<VideoType, IDispatch> {
 public:
  static std::span<const plat::com::InterfaceEntry<VideoType>> InterfaceTable() {
    static const plat::com::InterfaceEntry<VideoType> table[] = {plat::com::Entry<VideoType, IDispatch>()};
    return table;
  }
  std::vector<std::pair<std::u16string, int32_t>> values = {
      {u"nChannelNumber", 1}, {u"nFrameRate", 10},          {u"nAlarmFrameRate", 10},    {u"byResolution", 5},
      {u"byAlarmResolution", 5}, {u"nServiceStartTimeSec", 0}, {u"nServiceStartTimeMSec", 0}, {u"nAlarmDuration", 0},
      {u"baAlarmMask", 0xFF}};
  void Set(std::u16string_view name, int32_t v) {
    for (auto& [n, value] : values)
      if (n == name) value = v;
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* ids) override {
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      for (size_t k = 0; k < values.size(); ++k)
        if (values[k].first == std::u16string_view(names[i])) ids[i] = DISPID(k + 1);
      if (ids[i] == DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
    }
    return S_OK;
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (id < 1 || size_t(id) > values.size() || !result) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_I4;
    result->lVal = values[size_t(id) - 1].second;
    return S_OK;
  }
};

TEST_F(HostTest, MethodsOnTheControl) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  // Connect replaces the one connection of the key-less interface.
  const Variant connect[] = {Variant(u"127.0.0.1"), Variant(int32_t(sim.Port())), Variant(u"admin"), Variant(u"pw")};
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"Connect", DISPATCH_METHOD, connect), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(-1) == kStateLoggedIn; }));
  const uint64_t first = ctrl_->Connections().FindByKey(-1)->serial;
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"Connect", DISPATCH_METHOD, connect), S_OK);
  EXPECT_NE(ctrl_->Connections().FindByKey(-1)->serial, first);
  EXPECT_EQ(ctrl_->Connections().RecordCount(), 1);
  ASSERT_TRUE(PumpUntil([&] { return State(-1) == kStateLoggedIn; }));
  ASSERT_EQ(Call(u"PlayVideo", {Variant(int32_t(1)), Variant(int32_t(5)), Variant(int32_t(10))}), S_OK);
  EXPECT_EQ(Call(u"PlayVideo", {Variant(int32_t(1)), Variant(int32_t(5)), Variant(int32_t(31))}), S_FALSE);
  EXPECT_EQ(Count("ErrorReceived(3,0)"), 1);

  // Panel-less modes put the record on panel 0 and leave the selection.
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"VideoReceivingMode", Variant(int16_t(2))), S_OK);
  panels_.selected = 2;
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  EXPECT_EQ(ctrl_->Connections().FindByKey(7)->monitor, 0);
  EXPECT_EQ(panels_.selected, 2);
  EXPECT_TRUE(panels_.selections.empty());
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"VideoReceivingMode", Variant(int16_t(1))), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStateLoggedIn; }));

  // Resolution -1: the automatic flag, kept by the next play.
  EXPECT_EQ(Play(7, 1, -1, 15), S_OK);
  EXPECT_EQ(Play(7, 1, 500, 15), S_OK) << "the automatic flag holds";
  EXPECT_EQ(ctrl_->Connections().FindByKey(7)->autoResolution, 1);

  // PlayEx refuses a negative alarm duration without an event.
  ComPtr<VideoType> type = MakeObject<VideoType>();
  sink_->ClearCalls();
  type->Set(u"nAlarmDuration", -1);
  EXPECT_EQ(Call(u"PlayEx", {Variant(int32_t(7)), Variant(static_cast<IDispatch*>(type.Get()))}), S_FALSE);
  type->Set(u"nAlarmDuration", 5);
  EXPECT_EQ(Call(u"PlayEx", {Variant(int32_t(7)), Variant(static_cast<IDispatch*>(type.Get()))}), S_OK);
  EXPECT_TRUE(Events().empty());

  // StopVideo stops every playing record, once each.
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying && State(-1) == kStatePlaying; }));
  const size_t stops = Sent(sim, w::kReqStop).size();
  EXPECT_EQ(Call(u"StopVideo", {}), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqStop).size() == stops + 2; }));
  PumpUntil([] { return false; }, 50);
  EXPECT_EQ(Sent(sim, w::kReqStop).size(), stops + 2);

  // A closed connection is not connected; RTSP addresses go to the RTSP client.
  ctrl_->Connections().FindByKey(7)->state.store(kStateClosed);
  LONG connected = 1;
  ASSERT_EQ(ctrl_->get_ConnectionOf(7, &connected), S_OK);
  EXPECT_EQ(connected, 0);
  panels_.selected = 1;
  EXPECT_EQ(Call(u"ConnectEx", {Variant(int32_t(9)), Variant(int32_t(0)), Variant(u"rtsp://127.0.0.1:1/none"),
                                Variant(int32_t(554)), Variant(u"admin"), Variant(u"pw")}),
            S_OK);
  EXPECT_EQ(ctrl_->Connections().FindByKey(9)->unitCompany, 100);

  // DisconnectAll leaves single view.
  panels_.single = true;
  EXPECT_EQ(Call(u"DisconnectAll", {}), S_OK);
  EXPECT_FALSE(panels_.single);
  EXPECT_EQ(ctrl_->Connections().Head(), nullptr);
  EXPECT_EQ(Call(u"Disconnect", {}), S_FALSE);
}

}  // namespace
