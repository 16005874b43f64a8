// RTSP cameras played into real panels (GStreamer's RTSP server on
// 127.0.0.1, the viewer's decode workers and panels): the pictures each
// kind of stream gives the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/imports/vornnet/rtsp_server.h"
#include "tests/viewer/integration/grid_harness.h"

namespace {

using rtsp_test::RtspServer;
using rtsp_test::ServerAvailable;
using vorn::viewer::test::GridHarness;

int Leading(const std::string& text) { return text.empty() ? -1 : std::atoi(text.c_str()); }

// Plays the server's stream into panel 0; the frames the panel drew in each
// of `seconds` one-second ticks after a warm-up.
std::vector<int> DrawnPerSecond(const RtspServer& server, int seconds) {
  GridHarness h;
  if (!h.Start(vorn::viewer::test::SimConfig(1, 176, 144, 1), 1, 1, 410, 310)) return {};
  const std::string url = server.Url();
  h.core->OpenConnection({.unitCompany = UNIT_COMPANY_RTSP, .lKey = 1, .address = url.c_str(), .port = 554,
                          .user = "viewer", .password = "pw", .monitor = 0});
  if (!h.PumpUntil([&] {
        CConnectionRecord* r = h.core->FindByKey(1);
        return r && r->state.load() == kStateLoggedIn;
      }, 20000))
    return {};
  EnterCriticalSection(&h.controlLock);
  video_req_param p;
  p.words[2] = 25u << 24;
  h.core->PlayChannel(h.core->FindByKey(1), 1, p, true);
  LeaveCriticalSection(&h.controlLock);
  std::vector<int> counts;
  int ticks = 0;
  h.onTick = [&] {
    if (++ticks > 2) counts.push_back(Leading(h.manager.Panel(0)->FpsText()));
  };
  h.PumpUntil([&] { return int(counts.size()) >= seconds; }, (seconds + 10) * 1000);
  return counts;
}

// An intra-refresh camera (no IDR after the first picture, a recovery
// point every 250 frames) plays at its 25 frames a second from the start,
// as other streams of the same server do: its only key frame goes by while
// the stream is probed, before play starts.
TEST(RtspPanel, IntraRefreshStreamPlaysAtItsFrameRate) {
  std::string why;
  if (!ServerAvailable(why)) GTEST_SKIP() << why;
  // Measured against a stream with key frames from the same server in the
  // same run, so a loaded machine slows both alike.
  auto drawn = [](const char* stream, std::string& all) {
    RtspServer server;
    if (!server.Start("viewer", "pw", {.stream = stream})) return -1;
    int sum = 0;
    for (int c : DrawnPerSecond(server, 4)) sum += c, all += std::to_string(c) + " ";
    return sum;
  };
  std::string reference, intra;
  const int keyed = drawn("h264", reference);
  const int refreshed = drawn("intra-refresh", intra);
  ASSERT_GT(keyed, 0) << "the stream with key frames drew nothing";
  EXPECT_NEAR(refreshed, keyed, std::max(10, keyed / 10))
      << "pictures drawn in each second: intra refresh " << intra << "; with key frames " << reference;
  EXPECT_GE(keyed, 75) << "with key frames: " << reference;
}

}  // namespace
