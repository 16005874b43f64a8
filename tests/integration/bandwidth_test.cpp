// The decoding load of the playing connections and low-bandwidth play.
#include <gtest/gtest.h>

#include "platform/base/my_lock.h"
#include "platform/base/sysinfo.h"
#include "tests/integration/host_fixture.h"

namespace {

using integration_test::HostTest;
using plat::com::Variant;
namespace w = vornnet::wire;

TEST(StreamWeight, ByResolutionEncodingAndDecoder) {
  const struct { int enc, res; bool ds, avcodec; int want; } rows[] = {
      {6, 9, false, true, 128}, {6, 9, false, false, 170}, {6, 9, true, false, 64}, {4, 0, false, false, 1},
      {4, 5, false, false, 16}, {4, 6, false, false, 32}, {4, 7, false, false, 48}, {4, 8, false, false, 64},
      {4, 11, false, false, 256},
  };
  for (const auto& r : rows)
    EXPECT_EQ(CVORNMonitorCtrl::GetStreamWeight(r.enc, r.res, r.ds, r.avcodec), r.want) << r.res;
}

TEST_F(HostTest, OnOneProcessorTheThirdLargeStreamSwitchesEveryConnectionToLowBandwidth) {
  plat::SystemFacts one = plat::GetSystemFacts();
  one.processorCount = 1;
  plat::OverrideSystemFacts(one);
  devsim::SimConfig c = SimConfigWithAdmin();
  c.channels = 3;
  c.streams = {{1, 6, 30, 9, 5, false}};  // each channel's stream: code 9 at 30 frames a second
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(c));
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"AutoPerformanceMode", Variant(int16_t(1))), S_OK);
  for (int key = 1; key <= 3; ++key) ASSERT_EQ(ConnectEx2(key, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] {
    return Count("AckReceived2(1,4,0)") == 1 && Count("AckReceived2(2,4,0)") == 1 && Count("AckReceived2(3,4,0)") == 1;
  }));
  // 128 x 30 = 3,840 a stream with the FFmpeg decoder present: the third
  // passes 8,640; 170 x 30 = 5,100 without it: the second does.
  const int64_t weight = CVORNMonitorCtrl::GetStreamWeight(6, 9, false, ctrl_->FfmpegPresent()) * 30;
  const int crossing = int(8640 / weight) + 1;
  Variant v;
  for (int key = 1; key <= crossing; ++key) {
    EXPECT_TRUE(Sent(sim, w::kReqPullingMode).empty()) << key;
    ASSERT_EQ(Play(key, key, 9, 30), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return State(key) == kStatePlaying; }));
    ASSERT_EQ(plat::com::GetProperty(Dispatch(), u"Weight", &v), S_OK);
    EXPECT_EQ(v.lVal, key * weight);
  }
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPullingMode).size() == size_t(crossing); }));
  for (const auto& m : Sent(sim, w::kReqPullingMode)) {
    EXPECT_EQ(m[16], 1);  // pulling
    EXPECT_EQ(m[17], 1);  // low bandwidth
  }
  ASSERT_EQ(plat::com::GetProperty(Dispatch(), u"LowBandwidthMode", &v), S_OK);
  EXPECT_EQ(v.iVal, 1);
  // Refused while low-bandwidth play is on; with it off, nothing to switch
  // answers 0.
  EXPECT_EQ(Call(u"SetClientPullingValue", {Variant(int32_t(1)), Variant(int32_t(0))}), S_FALSE);
  plat::OverrideSystemFacts(std::nullopt);
}

TEST_F(HostTest, ClientPullingModeAndLowBandwidthModeSwitchPlayingConnections) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(ConnectEx2(1, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(1,4,0)") == 1; }));
  ASSERT_EQ(Play(1, 1, 5, 10), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(1) == kStatePlaying; }));
  EXPECT_EQ(Call(u"SetClientPullingValue", {Variant(int32_t(1)), Variant(int32_t(0))}), S_OK);
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"LowBandwidthMode", Variant(int16_t(1))), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPullingMode).size() == 1; }));
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"LowBandwidthMode", Variant(int16_t(0))), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPullingMode).size() == 2; }));
  EXPECT_EQ(Sent(sim, w::kReqPullingMode)[1][16], 0);
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"ClientPullingMode", Variant(int16_t(1))), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPullingMode).size() == 3; }));
  EXPECT_EQ(Sent(sim, w::kReqPullingMode)[2][16], 1);
  Variant v;
  ASSERT_EQ(plat::com::GetProperty(Dispatch(), u"ClientPullingMode", &v), S_OK);
  EXPECT_EQ(v.iVal, 0x12);  // a playing connection pulls
}

}  // namespace

namespace {

TEST_F(HostTest, SecurityTypesFreezeAndReconnectAll) {
  Variant v;
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"SecurityType", DISPATCH_PROPERTYGET,
                                    std::vector<Variant>{Variant(int32_t(5))}, &v), S_OK);
  EXPECT_EQ(v.iVal, 0);
  // A security type set by name goes to the network object at connect.
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"SecurityType", DISPATCH_PROPERTYPUT,
                                    std::vector<Variant>{Variant(int32_t(1)), Variant(int16_t(2))}, nullptr), S_OK);
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"SecurityType", DISPATCH_PROPERTYGET,
                                    std::vector<Variant>{Variant(int32_t(1))}, &v), S_OK);
  EXPECT_EQ(v.iVal, 2);
  EXPECT_EQ(ctrl_->FreezeFlag(), 0);
  ASSERT_EQ(Call(u"Freeze", {}), S_OK);
  EXPECT_EQ(ctrl_->FreezeFlag(), 1);
  ASSERT_EQ(Call(u"Freeze", {}), S_OK);
  EXPECT_EQ(ctrl_->FreezeFlag(), 0);
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"UACMode", Variant(int32_t(1))), S_OK);
  // A logged-in connection is left alone by ReconnectAll.
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  ASSERT_EQ(ConnectEx2(1, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(1,4,0)") == 1; }));
  {
    CMyLock lock(ctrl_->ControlLock());
    EXPECT_EQ(ctrl_->Connections().FindByKey(1)->net->GetSecurityType(), 2);
  }
  ASSERT_EQ(Call(u"ReconnectAll", {}), S_OK);
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(sim.LoggedIn(), 1);
  EXPECT_EQ(Count("TryReconnect2(1)"), 0);
}

}  // namespace

namespace {
// The pacing buffer a connection's pipeline holds; -1 without a pipeline.
double PacerSeconds(CVORNMonitorCtrl* ctrl, int key) {
  CMyLock lock(ctrl->ControlLock());
  CConnectionRecord* r = ctrl->Connections().FindByKey(key);
  if (!r) return -1;
  std::lock_guard<std::mutex> frames(r->frameLock);
  return r->decoder ? r->decoder->BufferingTime() : -1;
}
}  // namespace

// Buffering switches one connection's pacing buffer; BufferingTime sets the
// length of every buffering connection's buffer, now and for pipelines made
// later.
TEST_F(HostTest, BufferingSwitchesTheConnectionsPacerToBufferingTime) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  auto put = [&](const char16_t* name, int key, int v) {
    return host_test::Invoke(ctrl_.Get(), name, DISPATCH_PROPERTYPUT, {Variant(int32_t(key)), Variant(int32_t(v))});
  };
  for (int key : {7, 8}) {
    ASSERT_EQ(ConnectEx2(key, sim.Port()), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(" + std::to_string(key) + ",4,0)") == 1; }));
  }
  ASSERT_EQ(Play(7, 1, 6, 10), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return PacerSeconds(ctrl_.Get(), 7) >= 0; }));
  EXPECT_EQ(PacerSeconds(ctrl_.Get(), 7), 0.0);

  EXPECT_EQ(put(u"Buffering", 7, 1), S_OK);
  EXPECT_DOUBLE_EQ(PacerSeconds(ctrl_.Get(), 7), 0.2);
  Variant on;
  ASSERT_EQ(host_test::Invoke(ctrl_.Get(), u"Buffering", DISPATCH_PROPERTYGET, {Variant(int32_t(7))}, &on), S_OK);
  int32_t v = 0;
  on.ToI4(&v);
  EXPECT_EQ(v, 1);
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"BufferingTime", Variant(int32_t(1500))), S_OK);
  EXPECT_DOUBLE_EQ(PacerSeconds(ctrl_.Get(), 7), 1.5);

  // Key 8 asks for buffering before it plays: its pipeline starts with it.
  EXPECT_EQ(put(u"Buffering", 8, 1), S_OK);
  ASSERT_EQ(Play(8, 1, 6, 10), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return PacerSeconds(ctrl_.Get(), 8) >= 0; }));
  EXPECT_DOUBLE_EQ(PacerSeconds(ctrl_.Get(), 8), 1.5);

  EXPECT_EQ(put(u"Buffering", 7, 0), S_OK);
  EXPECT_EQ(PacerSeconds(ctrl_.Get(), 7), 0.0);
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"BufferingTime", Variant(int32_t(0))), S_OK);
  EXPECT_EQ(PacerSeconds(ctrl_.Get(), 7), 0.0) << "a connection without buffering stays unbuffered";
  EXPECT_EQ(PacerSeconds(ctrl_.Get(), 8), 0.0) << "BufferingTime 0: a zero-length buffer";
  EXPECT_EQ(put(u"Buffering", 9, 1), S_FALSE) << "no connection";
  for (int key : {7, 8}) ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(key))}), S_OK);
}
