// Stream choice and service channels, driven by name against the simulator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/integration/host_fixture.h"

namespace {

using integration_test::HostTest;
using plat::com::Variant;
namespace w = vornnet::wire;

// The channel bytes of each PlayServiceChannel request the device received.
std::vector<std::vector<uint8_t>> ServiceLists(devsim::DeviceSimulator& sim) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& m : host_test::Sent(sim, w::kReqServiceChannels)) {
    const uint32_t n = uint32_t(m[16]) | uint32_t(m[17]) << 8 | uint32_t(m[18]) << 16 | uint32_t(m[19]) << 24;
    out.emplace_back(m.begin() + 20, m.begin() + 20 + n);
  }
  return out;
}

TEST_F(HostTest, PlayStreamBeforeTheListPlaysTheStreamOnceTheListArrives) {
  devsim::SimConfig c = SimConfigWithAdmin();
  c.streams = {{1, 6, 25, 11, 8, false}, {2, 6, 12, 9, 6, false}};
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(c));
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  ASSERT_EQ(Call(u"PlayStream", {Variant(int32_t(7)), Variant(int32_t(1)), Variant(int32_t(1))}), S_OK);
  // A second call before the list only changes the stream asked for.
  ASSERT_EQ(Call(u"PlayStream", {Variant(int32_t(7)), Variant(int32_t(1)), Variant(int32_t(2))}), S_OK);
  EXPECT_TRUE(Sent(sim, w::kReqPlay).empty());
  ASSERT_TRUE(PumpUntil([&] { return !Sent(sim, w::kReqPlay).empty(); }));
  PumpUntil([] { return false; }, 300);
  const auto plays = Sent(sim, w::kReqPlay);
  ASSERT_EQ(plays.size(), 1u);
  const std::vector<uint8_t> q = PlayRequest(plays[0]);
  EXPECT_EQ(q[6], 6);
  EXPECT_EQ(q[11], 12);  // stream 2's frame rate, top byte of word 2
  EXPECT_EQ(q[12], 9);   // its resolution code
  EXPECT_EQ(q[13], 6);   // its quality
  EXPECT_EQ(q[19], 12);
  EXPECT_EQ(q[20], 9);
  EXPECT_GE(Count("StreamListReceived(7,0)"), 1);  // one per list asked for
  // A stream the list lacks plays with the request as it was.
  ASSERT_EQ(Call(u"PlayStream", {Variant(int32_t(7)), Variant(int32_t(1)), Variant(int32_t(9))}), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPlay).size() == 2; }));
  EXPECT_EQ(PlayRequest(Sent(sim, w::kReqPlay)[1]), q);
  // A list is there: an RTSP list changes nothing.
  ASSERT_EQ(Call(u"AddRTSPStream", {Variant(int32_t(7)), Variant(u"rtsp://127.0.0.1/low")}), S_OK);
  EXPECT_EQ(ctrl_->Connections().FindByKey(7)->alternateAddress[0], '\0');
}

TEST_F(HostTest, ServiceChannelsPlayListsAndGroupsWithinWhatTheTextAndTheDeviceHold) {
  devsim::SimConfig c = SimConfigWithAdmin();
  c.serviceChannels = 16;
  c.capabilities |= 1u << 5;
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(c));
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  const Variant key(int32_t(7));
  Variant supported;
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"SupportServiceChannel", DISPATCH_PROPERTYGET,
                                    std::vector<Variant>{key}, &supported), S_OK);
  EXPECT_EQ(supported.lVal, 1);

  const struct { int type; const char16_t* text; int total; std::vector<uint8_t> want; } rows[] = {
      {1, u"4B", 16, {5, 6, 7, 8}},
      {1, u"3", 16, {1, 2, 3}},
      {1, u"99A", 16, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},  // cut to the total
      {0, u"1,2,3", 16, {1, 2, 3}},
      {0, u"1,2,3,4,5,6,7,8,9,10,11,12,13", 16, std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      // Read from its first 32 bytes: the cut number counts as it stands.
      {0, u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", 16,
       std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 1}},
  };
  size_t sent = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text)));
    CConnectionRecord* record = ctrl_->Connections().FindByKey(7);
    (void)r.total;
    ASSERT_EQ(Call(u"PlayServiceChannel", {key, Variant(int32_t(r.type)), Variant(r.text)}), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return ServiceLists(sim).size() == sent + 1; }));
    ++sent;
    EXPECT_EQ(ServiceLists(sim).back(), r.want);
    EXPECT_EQ(record->channel, 255);
    const uint8_t* q = reinterpret_cast<const uint8_t*>(record->savedParams.words);
    EXPECT_EQ(q[6], 6);
    EXPECT_EQ(q[12], 25);
    EXPECT_EQ(q[11], 30);
  }
  std::u16string tooLong(256, u'1');
  EXPECT_EQ(Call(u"PlayServiceChannel", {key, Variant(int32_t(0)), Variant(tooLong.c_str())}), S_FALSE);
  EXPECT_EQ(ServiceLists(sim).size(), sent);

  // A panel's own pick: the group plays and the host hears of it.
  ctrl_->PlayServiceChannelGroup(ctrl_->Connections().FindByKey(7), "2C");
  ASSERT_TRUE(PumpUntil([&] { return ServiceLists(sim).size() == sent + 1; }));
  EXPECT_EQ(ServiceLists(sim).back(), (std::vector<uint8_t>{5, 6}));
  const std::string text = "4B";  // the sender's, read during the call
  BOOL handled = TRUE;
  ctrl_->OnServiceChannelGroupChanged(0, WPARAM(ctrl_->Connections().FindByKey(7)->monitor), LPARAM(&text), handled);
  EXPECT_EQ(Count("ServiceChannelGroupChanged(7,4,1)"), 1);
}

TEST_F(HostTest, ServiceGroupsEndInEmptyPlacesAndListsNeverOutgrowTheirText) {
  // A device of 14 channels, and one of 4 that reports none (the record's
  // fallback count stands in).
  const struct { int reported; int fallback; int type; const char16_t* text; std::vector<uint8_t> want; } rows[] = {
      {14, 16, 1, u"4D", {13, 14, 255, 255}},
      {0, 4, 1, u"4B", {255, 255, 255, 255}},
      {0, 4, 0, u"1,2,3,4,5,6,7,8,9,10", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
  };
  for (const auto& r : rows) {
    devsim::SimConfig c = SimConfigWithAdmin();
    c.serviceChannels = r.reported;
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(c));
    ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
    ctrl_->Connections().FindByKey(7)->fallbackServiceChannels = uint8_t(r.fallback);
    ASSERT_EQ(Call(u"PlayServiceChannel", {Variant(int32_t(7)), Variant(int32_t(r.type)), Variant(r.text)}), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return ServiceLists(sim).size() == 1; }));
    EXPECT_EQ(ServiceLists(sim)[0], r.want);
    ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(7))}), S_OK);
    sink_->ClearCalls();
  }
}

}  // namespace
