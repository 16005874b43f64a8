// Panel timers on a virtual clock: statistics texts, frame-rate smoothing,
// stall detection, the connecting watchdog; the state changes that run them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/base/clock.h"
#include "tests/viewer/panel/panel_fixture.h"

namespace vorn::viewer::test {
namespace {

constexpr UINT_PTR kStats = 100, kWatchdog = 104;

struct Timers : testing::Test {
  plat::VirtualClock clock;
  plat::ScopedClock scoped{clock};
  PanelWithLink p;
  void Tick(UINT_PTR id = kStats) { p.panel->ProcessWindowMessage(msg::kTimer, id, 0); }
  int Reconnects() { return p.link->Count(p.link->postedToParent, msg::kReconnect); }
  void DrawFrames(int n) {
    const uint8_t bits[12] = {};
    for (int i = 0; i < n; ++i) p.panel->DrawFrame(decode::Picture::Packed(decode::PixelFormat::Bgr24, bits, 2, 2, 6, decode::RowOrder::BottomUp), false);
  }
};

TEST_F(Timers, SilenceOfMoreThanThirtySecondsAsksForOneReconnection) {
  p.panel->SetChannel(1);
  p.panel->SetState(6, 0, 0, false);
  p.Feed(MakeFrame(Video(6, true), std::vector<uint8_t>(200)));
  clock.Advance(1000);
  Tick();  // the rate text changes to "0 fps": redraw only
  clock.Advance(28999);
  Tick();
  EXPECT_EQ(Reconnects(), 0);  // 29,999 ms
  clock.Advance(2);
  Tick();
  EXPECT_EQ(Reconnects(), 1);  // 30,001 ms
  clock.Advance(5000);
  Tick();
  EXPECT_EQ(Reconnects(), 1);
  EXPECT_EQ(p.link->postedToParent.back(), (Message{msg::kReconnect, 0, 0}));
}

TEST_F(Timers, PlaybackOrStatusTextSuppressTheStallTest) {
  for (int variant = 0; variant < 2; ++variant) {
    PanelWithLink q;
    q.panel->SetState(6, variant == 0 ? 1 : 0, 0, false);
    if (variant == 1) q.panel->SetStatusText("No Video");
    q.Feed(MakeFrame(Video(6, true), std::vector<uint8_t>(200)));
    for (int i = 0; i < 40; ++i) {
      clock.Advance(1000);
      q.panel->OnTimer(kStats);
    }
    EXPECT_EQ(q.link->Count(q.link->postedToParent, msg::kReconnect), 0) << variant;
  }
}

TEST_F(Timers, BitRateAveragesTheLastFiveSeconds) {
  p.panel->SetState(6, 0, 0, false);
  for (int second = 0; second < 5; ++second) {
    p.Feed(MakeFrame(Video(6, true), std::vector<uint8_t>(125000)));
    Tick();
  }
  EXPECT_EQ(p.panel->KbpsText(), "1000 Kbps");
}

TEST_F(Timers, FrameRateSmoothingByVideoStandard) {
  struct Case {
    uint32_t standard;
    int drawn;
    uint16_t style;
    const char* text;
  };
  const Case cases[] = {{1, 24, 1, "30 fps"}, {1, 19, 1, "19 fps"}, {0, 27, 1, "25 fps"},
                        {0, 25, 1, "25 fps"}, {1, 24, 2, "24 fps"}};
  for (const Case& c : cases) {
    PanelWithLink q;
    q.Move(8, 8);
    q.panel->SetIconStyle(c.style);
    q.panel->SetState(6, 1, 0, false);
    vornnet::FrameHeader h = Video(6, true);
    h.standard = c.standard;
    q.Feed(MakeFrame(h, std::vector<uint8_t>(200)));
    const uint8_t bits[12] = {};
    for (int i = 0; i < c.drawn; ++i) q.panel->DrawFrame(decode::Picture::Packed(decode::PixelFormat::Bgr24, bits, 2, 2, 6, decode::RowOrder::BottomUp), false);
    q.panel->OnTimer(kStats);
    EXPECT_EQ(q.panel->FpsText(), c.text) << c.standard << " " << c.drawn << " style " << c.style;
  }
}

// The caption is the pictures drawn in the last second, however late the
// statistics timer comes (a busy user-interface thread), and it equals what
// the counters say was drawn in that second.
TEST_F(Timers, FrameRateIsThePicturesOfTheLastSecondWhenTheTimerComesLate) {
  p.Move(8, 8);
  p.panel->SetState(6, 0, 0, false);
  p.Feed(MakeFrame(Video(6, true), std::vector<uint8_t>(200)));
  struct Case {
    int lateSeconds;
    int perSecond;
  };
  for (const Case c : {Case{1, 25}, Case{4, 25}, Case{10, 10}}) {
    for (int i = 0; i < c.lateSeconds * c.perSecond; ++i) {
      clock.Advance(1000 / c.perSecond);
      DrawFrames(1);
    }
    Tick();
    EXPECT_EQ(p.panel->FpsText(), std::to_string(c.perSecond) + " fps") << c.lateSeconds << " s late";
  }
}

// The live path's throttle holds the drawing to about 33 pictures a second
// on average: a 25 fps stream keeps every picture when a busy machine hands
// two or three over at once, a faster stream and a longer burst are thinned.
TEST_F(Timers, ThrottleSkipsFastStreamsButNotAPictureAfterALateOne) {
  std::vector<uint64_t> fast, bunched, jittered;
  for (uint64_t i = 0; i < 60; ++i) fast.push_back(i * 1000 / 60);  // one second at 60 fps
  for (uint64_t i = 0; i < 10; ++i) bunched.insert(bunched.end(), 3, i * 120);  // 25 fps, three at a time
  for (uint64_t i = 0; i < 25; ++i) jittered.push_back(i * 40 + (i % 2 ? 25 : 0));
  struct Case {
    const char* what;
    std::vector<uint64_t> arrivalsMs;
    int drawn;
  } cases[] = {
      {"25 fps, one picture 12 ms late", {0, 40, 92, 120, 160}, 5},
      {"25 fps, every other picture 25 ms late", jittered, 25},
      {"25 fps, three pictures at a time", bunched, 30},
      {"60 fps for a second", fast, 35},
      {"five at once after a stall", {0, 150, 150, 150, 150, 150}, 4},
  };
  const uint8_t bits[12] = {};
  const auto pic = decode::Picture::Packed(decode::PixelFormat::Bgr24, bits, 2, 2, 6, decode::RowOrder::BottomUp);
  for (const Case& c : cases) {
    PanelWithLink q;
    q.Move(4, 2);  // a panel with an area draws
    q.panel->SetState(6, 0, 0, false);
    clock.Advance(1000);  // far from any earlier draw
    const int before = q.panel->FrameCounter();
    uint64_t at = 0;
    for (uint64_t t : c.arrivalsMs) {
      clock.Advance(t - at);
      at = t;
      EXPECT_EQ(q.panel->DrawFrame(pic, true), 0) << c.what;
    }
    EXPECT_EQ(q.panel->FrameCounter() - before, c.drawn) << c.what;
  }
}

TEST_F(Timers, WatchdogAsksForReconnectionWhenNothingChangesForThirtySeconds) {
  const uint32_t head[4] = {0, 4, 0, 1};
  p.panel->SetChannelTableHead(head);
  p.panel->SetState(4, 0, 0, false);
  EXPECT_TRUE(p.panel->TimerRunning(kWatchdog));
  vornnet::FrameHeader h = Video(6, true);
  h.seconds = 1767225600;  // a new device time stamps the last change
  p.Feed(MakeFrame(h, std::vector<uint8_t>(200)));
  clock.Advance(30000);
  Tick(kWatchdog);
  EXPECT_EQ(Reconnects(), 0);
  clock.Advance(1000);
  Tick(kWatchdog);
  EXPECT_EQ(Reconnects(), 1);
  // An error shown stops the watchdog.
  p.panel->SetErrorShown(1);
  Tick(kWatchdog);
  EXPECT_FALSE(p.panel->TimerRunning(kWatchdog));
}

TEST_F(Timers, StateChangesStartAndStopTheTimers) {
  p.panel->SetState(6, 0, 0, false);
  EXPECT_TRUE(p.panel->TimerRunning(kStats));
  EXPECT_EQ(p.panel->FpsText(), "1 fps");
  EXPECT_EQ(p.link->Count(p.link->postedToSelf, msg::kSetRecordButton), 1);
  p.panel->SetState(6, 0, 0, false);  // same state: nothing
  EXPECT_EQ(p.link->Count(p.link->postedToSelf, msg::kSetRecordButton), 1);
  p.panel->SetRecordingWord(1);
  p.panel->SetState(7, 0, 0, false);
  EXPECT_FALSE(p.panel->TimerRunning(kStats));
  EXPECT_EQ(p.panel->IsPanelRecording(), 0);
  p.panel->SetState(4, 0, 0, false);
  EXPECT_TRUE(p.panel->TimerRunning(kWatchdog));
  for (int s : {0, 8, 9}) {
    p.panel->SetState(6, 0, 0, false);
    p.panel->SetState(s, 0, 0, false);
    for (int b = 0; b < 4; ++b) EXPECT_EQ(p.panel->GetButton(b).image, CVORNViewerPanel::ButtonImage::Disabled) << s;
    EXPECT_EQ(p.panel->GetButton(4).image, CVORNViewerPanel::ButtonImage::Normal) << s;
  }
  // Icon style 1 counts pictures.
  PanelWithLink q;
  q.panel->SetIconStyle(1);
  q.panel->SetState(6, 0, 0, false);
  EXPECT_EQ(q.panel->FpsText(), "1 pps");
  // State 0 frees the resolution map (LeakSanitizer) and the size class falls back.
  const uint8_t head[8] = {2};
  uint8_t entries[48] = {};
  entries[20] = 9;
  entries[44] = 14;
  q.panel->SetResolutionMap(head, entries, sizeof entries);
  EXPECT_EQ(q.panel->UpdateSizeClass(801), 14);
  q.panel->SetState(0, 0, 0, false);
  EXPECT_EQ(q.panel->UpdateSizeClass(801), 20);
  EXPECT_EQ(q.panel->UpdateSizeClass(800), 3);
  // A map whose count exceeds the entries received copies only those received.
  const uint8_t lying[8] = {200};
  q.panel->SetResolutionMap(lying, entries, 24);
  EXPECT_EQ(q.panel->UpdateSizeClass(900), 9);
}

}  // namespace
}  // namespace vorn::viewer::test
