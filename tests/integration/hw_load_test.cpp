// Load shedding over real decode work: sixteen small simulator channels in a
// 4 x 4 grid with hardware decoding on, the hardware path's stand-in made
// slow, and the host's tick once a second. Under 4 x 10^9 bytes only two
// large pictures fit the capacity rule; the overloaded two are turned back
// to software one tick after another, and none comes back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "bench/automation/hw_load_run.h"

namespace {

class HwLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (hw_load::HasRenderNode()) GTEST_SKIP() << "a VAAPI render node: the stand-in cannot be made slow";
    setenv("VORN_HW_STANDIN_DELAY_MS", "40", 1);
  }
  void TearDown() override {
    unsetenv("VORN_HW_STANDIN_DELAY_MS");
    unsetenv("VORN_HW_DECODER");
  }
  static hw_load::Options Small(bool shedding, int seconds) {
    hw_load::Options o;
    o.channels = 16;
    o.width = 176;
    o.height = 144;
    o.fps = 10;
    o.resolution = 5;  // a large picture to the capacity rule
    o.memory = 3900000000u;
    o.shedding = shedding;
    o.seconds = seconds;
    return o;
  }
};

TEST_F(HwLoadTest, TheHostsTicksTurnOverloadedConnectionsBackAndNoneThatTheRuleRefusesComesOn) {
  hw_load::Result r;
  std::string error;
  ASSERT_TRUE(hw_load::Run(Small(true, 7), &r, &error)) << error;
  ASSERT_TRUE(r.standIn);
  EXPECT_GE(r.maxHardware, 1) << "the rule lets some on";
  EXPECT_LE(r.maxHardware, 2) << "never more than the capacity rule allows";
  EXPECT_GE(r.overloadMarks, 1);
  EXPECT_EQ(r.sheds, r.maxHardware) << "each overloaded connection goes back once";
  EXPECT_EQ(r.hardwarePerSecond.back(), 0);
  EXPECT_FALSE(r.roseAfterShedding);
  EXPECT_GT(r.handedOff, 0u);

  hw_load::Result plain;
  ASSERT_TRUE(hw_load::Run(Small(false, 3), &plain, &error)) << error;
  EXPECT_LE(plain.maxHardware, 2);
  EXPECT_EQ(plain.sheds, 0);
  EXPECT_EQ(plain.hardwarePerSecond.back(), plain.maxHardware) << "without ticks nothing is shed";
}

}  // namespace
