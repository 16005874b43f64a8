// A host views RTSP cameras (GStreamer's RTSP server on 127.0.0.1) through
// the control: what it hears when a camera goes away and comes back, and
// when a source has no picture to show.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/base/clock.h"
#include "tests/imports/vornnet/rtsp_server.h"
#include "tests/integration/host_fixture.h"

namespace {

using integration_test::HostTest;
using rtsp_test::RtspServer;
using rtsp_test::ServerAvailable;

class RtspHostTest : public HostTest {
 protected:
  void SetUp() override {
    std::string why;
    if (!ServerAvailable(why)) GTEST_SKIP() << why;
    HostTest::SetUp();
  }
};

TEST_F(RtspHostTest, CameraRestartReconnectsAndTellsTheHost) {
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  RtspServer server;
  ASSERT_TRUE(server.Start("admin", "pw"));
  const uint16_t port = server.Port();
  ASSERT_EQ(ConnectUrl(7, server.Url()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }, 20000));
  ASSERT_EQ(Play(7, 1, 5, 15), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying; }, 20000));
  sink_->ClearCalls();

  server.Stop();
  CConnectionCore& core = ctrl_->Connections();
  ASSERT_TRUE(PumpUntil([&] { return core.FindByKey(7)->reconnect.reconnecting; }, 20000));
  ASSERT_TRUE(server.Start("admin", "pw", {.port = port}));
  clock.Advance(30000);
  core.OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 1);
  ASSERT_TRUE(PumpUntil([&] { return State(7) == kStatePlaying && !core.FindByKey(7)->reconnect.reconnecting; },
                        20000));
  PumpUntil([] { return false; }, 200);
  EXPECT_EQ(Count("Reconnected2(7)"), 1);
  for (const std::string& e : Events()) EXPECT_EQ(e.find("ErrorReceived"), std::string::npos) << e;
  // The reconnection is over: a later timer starts no attempt.
  clock.Advance(60000);
  core.OnTimer(1);
  EXPECT_EQ(Count("TryReconnect2(7)"), 1);
}

// A source that answers but has no picture to show (audio only, or RTP
// that does not decode) is told once as a failed connection, and the panel
// keeps saying so: no acknowledgement, no reconnection loop.
TEST_F(RtspHostTest, SourcesWithoutAPictureFailOnce) {
  plat::VirtualClock clock;
  plat::ScopedClock scoped(clock);
  CConnectionCore& core = ctrl_->Connections();
  int key = 7;
  for (const char* stream : {"audio-only", "garbage"}) {
    RtspServer server;
    ASSERT_TRUE(server.Start("admin", "pw", {.stream = stream})) << stream;
    sink_->ClearCalls();
    ASSERT_EQ(ConnectUrl(key, server.Url()), S_OK);
    const int monitor = core.FindByKey(key)->monitor;
    const std::string failed = "ErrorReceived2(" + std::to_string(key) + ",0xF0000000,0)";
    ASSERT_TRUE(PumpUntil([&] { return Count(failed) == 1; }, 20000)) << stream;
    for (int tick = 0; tick < 2; ++tick) {
      clock.Advance(30000);
      core.OnTimer(1);
      PumpUntil([] { return false; }, 2000);
    }
    EXPECT_EQ(Events(), std::vector<std::string>{failed}) << stream;
    EXPECT_EQ(panels_.texts[monitor], "Connection Failed") << stream;
    ++key;
  }
}

}  // namespace
