// The grid's layout and selection members, by name, with connections at the
// simulator.
#include <gtest/gtest.h>

#include <string>

#include "tests/integration/host_fixture.h"

namespace {

using integration_test::HostTest;
using plat::com::Variant;
namespace w = vornnet::wire;

// Four playing connections fill a division of four. Going to one panel must stop three of them,
// and going back must play those three again without the host calling Play.
TEST_F(HostTest, DivisionStopsPanelsThatLeaveAndReplaysThemWhenTheyReturn) {
  devsim::SimConfig c = SimConfigWithAdmin();
  c.channels = 4;
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(c));
  ASSERT_EQ(Call(u"SetMaxDivision", {Variant(int32_t(16))}), S_OK);
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"Division", Variant(int16_t(4))), S_OK);
  for (int key = 1; key <= 4; ++key) {
    // A new connection lands on the selected panel. Panels count from 0 and keys from 1, so keys 1
    // to 4 take panels 0 to 3.
    panels_.selected = key - 1;
    ASSERT_EQ(ConnectEx2(key, sim.Port()), S_OK);
  }
  ASSERT_TRUE(PumpUntil([&] {
    for (int key = 1; key <= 4; ++key)
      if (Count("AckReceived2(" + std::to_string(key) + ",4,0)") != 1) return false;
    return true;
  }));
  for (int key = 1; key <= 4; ++key) ASSERT_EQ(Play(key, key, 5, 10), S_OK);
  ASSERT_TRUE(PumpUntil([&] {
    for (int key = 1; key <= 4; ++key)
      if (State(key) != kStatePlaying) return false;
    return true;
  }));
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"Division", Variant(int16_t(1))), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqStop).size() == 3; })) << Sent(sim, w::kReqStop).size();
  // A stop request at the simulator does not yet mean that the control has handled the answer.
  // Waiting for key 4's event lets the stop finish before the division changes back.
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(4,7,0)") == 1; }));
  // A baseline, so that the check below counts only the replays: with one request for each Play
  // above, 4 must become 7.
  const size_t plays = Sent(sim, w::kReqPlay).size();
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"Division", Variant(int16_t(4))), S_OK);
  EXPECT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPlay).size() == plays + 3; })) << Sent(sim, w::kReqPlay).size();
  // Two panels is no layout: accepted, nothing changes.
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"Division", Variant(int16_t(2))), S_OK);
  // Read back because S_OK alone does not show that the division stayed at 4.
  Variant division;
  ASSERT_EQ(plat::com::GetProperty(Dispatch(), u"Division", &division), S_OK);
  EXPECT_EQ(division.iVal, 4);
}

// The simulator belongs to the test and is passed in, since it must go on running after the helper
// returns. A failed ASSERT leaves only the helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
class FillOrderTest : public HostTest {
 protected:
  // Key 1 on panel 2 and key 2 on panel 5 of nine.
  void ConnectOnPanelsTwoAndFive(devsim::DeviceSimulator& sim) {
    // Set before any panel is selected: nine panels make 0 to 8 the valid numbers, which the
    // selection checks also rely on.
    panels_.count = 9;
    ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
    panels_.selected = 2;
    ASSERT_EQ(ConnectEx2(1, sim.Port()), S_OK);
    panels_.selected = 5;
    ASSERT_EQ(ConnectEx2(2, sim.Port()), S_OK);
  }
};

TEST_F(FillOrderTest, MovesConnectionsToTheLowestFreePanels) {
  devsim::DeviceSimulator sim;
  ASSERT_NO_FATAL_FAILURE(ConnectOnPanelsTwoAndFive(sim));
  Variant mon;
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"MonOfKey", DISPATCH_PROPERTYGET, std::vector<Variant>{Variant(int32_t(2))},
                                    &mon), S_OK);
  EXPECT_EQ(mon.lVal, 5);
  // An unknown key gives S_FALSE, which is a success code, so the result is compared exactly. The
  // 65535 replaces the 5 left in mon by the call before.
  EXPECT_EQ(plat::com::InvokeByName(Dispatch(), u"MonOfKey", DISPATCH_PROPERTYGET,
                                    std::vector<Variant>{Variant(int32_t(99))}, &mon), S_FALSE);
  EXPECT_EQ(mon.lVal, 65535);
  ASSERT_EQ(Call(u"FillOrder", {}), S_OK);
  // MonSwapped carries the old panel, then the new one. Key 1 goes from 2 to 0, and key 2 from 5
  // to 1 because 0 is taken by then.
  EXPECT_EQ(Count("MonSwapped(2,0)"), 1);
  EXPECT_EQ(Count("MonSwapped(5,1)"), 1);
  EXPECT_EQ(ctrl_->Connections().FindByKey(1)->monitor, 0);
  EXPECT_EQ(ctrl_->Connections().FindByKey(2)->monitor, 1);
  // The lookup by panel must find the same record as the lookup by key, not just a matching
  // number.
  EXPECT_EQ(ctrl_->Connections().FindByMonitor(1), ctrl_->Connections().FindByKey(2));

  ASSERT_EQ(Call(u"SetCurrentSelMonByKey", {Variant(int32_t(2))}), S_OK);
  // Key 2 sits on panel 1 since FillOrder, so selecting by key must select 1 and not its former
  // panel 5.
  EXPECT_EQ(panels_.selected, 1);
  EXPECT_EQ(plat::com::PutProperty(Dispatch(), u"CurSelectedMon", Variant(int16_t(9))), S_FALSE);  // one past the last
  EXPECT_EQ(plat::com::PutProperty(Dispatch(), u"CurSelectedMon", Variant(int16_t(8))), S_OK);
  EXPECT_EQ(panels_.selected, 8);
}

// A host that disconnects the other connection inside the first MonSwapped:
// FillOrder goes on with what is left and touches nothing that went.
TEST_F(FillOrderTest, GoesOnWhenTheHostDisconnectsInsideItsEvent) {
  devsim::DeviceSimulator sim;
  ASSERT_NO_FATAL_FAILURE(ConnectOnPanelsTwoAndFive(sim));
  bool once = false;
  sink_->onCall = [&] {
    if (once || Count("MonSwapped(2,0)") != 1) return;
    // Set before DisconnectEx, so that an event raised during that call finds it set and does not
    // disconnect a second time.
    once = true;
    EXPECT_EQ(Call(u"DisconnectEx", {Variant(int32_t(2))}), S_OK);
  };
  ASSERT_EQ(Call(u"FillOrder", {}), S_OK);
  // The handler refers to a local of this test, while the sink lives on into TearDown, so it is
  // taken off before the local goes.
  sink_->onCall = nullptr;
  EXPECT_TRUE(once);
  EXPECT_EQ(Count("MonSwapped(5,1)"), 0) << "the connection that went is not moved";
  EXPECT_EQ(ctrl_->Connections().FindByKey(1)->monitor, 0);
  EXPECT_EQ(ctrl_->Connections().FindByKey(2), nullptr);
}

// An overlong format is treated in two ways: a moderately long one is accepted and cut, a very
// long one is refused.
TEST_F(HostTest, DateFormatKeepsTwentyThreeBytes) {
  Variant text;
  ASSERT_EQ(plat::com::GetProperty(Dispatch(), u"DateFormat", &text), S_OK);
  EXPECT_EQ(std::u16string(text.Text()), u"%Y.%m.%d %H:%M:%S");
  const std::u16string thirty = u"%d/%m/%Y %H:%M:%S -- %%n %%s%";
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"DateFormat", Variant(thirty.c_str())), S_OK);
  ASSERT_EQ(plat::com::GetProperty(Dispatch(), u"DateFormat", &text), S_OK);
  // The text has 29 characters, one byte each. The first 23 end just after the "%%" that follows
  // the dashes, so the cut may fall in the middle of the format.
  EXPECT_EQ(std::u16string(text.Text()), thirty.substr(0, 23));
  std::u16string tooLong(260, u'x');
  EXPECT_EQ(plat::com::PutProperty(Dispatch(), u"DateFormat", Variant(tooLong.c_str())), S_FALSE);
}

}  // namespace
