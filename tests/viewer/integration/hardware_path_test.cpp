// The hardware decoding path of a 2x2 grid against the simulator: the CPU
// stand-in for the device, switching while playing, and the fallback where
// there is no device.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/base/byte_io.h"
#include "render/panel_draw_record.h"
#include "tests/viewer/integration/grid_harness.h"

namespace vorn::viewer::test {
namespace {

using Path = CConnectionDecoder::DecodePath;

// Puts VORN_HW_DECODER in place for one scope. The tests declare it before their harness, so it is
// destroyed after it and the variable holds for as long as the harness runs. The destructor
// removes the variable and does not restore an earlier value, so a test that depends on it has to
// set it itself.
class ScopedStandIn {
 public:
  // Null means the variable must be absent, whatever the environment had; any other value replaces
  // what was there.
  explicit ScopedStandIn(const char* value) {
    if (value) setenv("VORN_HW_DECODER", value, 1);
    else unsetenv("VORN_HW_DECODER");
  }
  ~ScopedStandIn() { unsetenv("VORN_HW_DECODER"); }
};

// The error_code overload turns a missing /dev/dri into an empty range, so the result is then
// false and nothing is thrown. The rfind from position 0 is a prefix test: "renderD128" counts,
// "card0" does not.
bool HasRenderNode() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

// Connection key i + 1 plays channel i + 1 in panel i. The tests rely on this numbering when they
// go from a panel index to PathOf, FindByKey or the expected tint.
struct Grid {
  GridHarness h;
  bool Start() {
    if (!h.Start(SimConfig(4, 176, 144, 10), 4, 4, 410, 310)) return false;
    for (int i = 0; i < 4; ++i)
      if (!h.Play(i + 1, i, i + 1)) return false;
    return true;
  }
  // Polls, because a connection changes its path some time after the switch is asked for. One pass
  // has to find all four on `path`; false means that the wait ran out.
  bool AllOn(Path path) {
    return h.PumpUntil([&] {
      for (int i = 0; i < 4; ++i)
        if (h.PathOf(i + 1) != path) return false;
      return true;
    });
  }
  // Every panel gets at least `n` more pictures.
  bool PicturesKeepComing(int n) { return h.CountsGrow(h.counting->drawn, n); }
  // Returns void because ASSERT_NE needs that. A failed assertion ends this helper only, and the
  // calling test goes on.
  void ExpectPanelsShowTheirChannels() {
    for (int i = 0; i < 4; ++i) {
      CVORNViewerPanel* p = h.manager.Panel(i);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->GetState(), 6) << "panel " << i;
      EXPECT_EQ(NearestChannel(p->FramebufferCopy(), 4), i + 1) << "panel " << i;
    }
  }
};

TEST(HardwarePath, StandInPlaysEveryPanelThroughTheHardwareThreadAndSwitchesWhilePlaying) {
  ScopedStandIn standIn("software");
  Grid g;
  g.h.hardwareDecoding = true;
  ASSERT_TRUE(g.Start());
  ASSERT_TRUE(g.AllOn(Path::Hardware));
  ASSERT_TRUE(g.PicturesKeepComing(10));
  g.ExpectPanelsShowTheirChannels();
  // The record is looked up under controlLock, and its decoder is read under the record's own
  // frameLock, taken second. Keep this order wherever both are held.
  EnterCriticalSection(&g.h.controlLock);
  for (int i = 0; i < 4; ++i) {
    CConnectionRecord* r = g.h.core->FindByKey(i + 1);
    ASSERT_NE(r, nullptr);
    std::lock_guard<std::mutex> frames(r->frameLock);
    EXPECT_EQ(r->decoder->ThreadsStarted(), 2) << "the decode and the hardware-decode thread";
  }
  LeaveCriticalSection(&g.h.controlLock);

  // Taken once all four play, so that an equal count at the end shows the switches opened no new
  // session.
  const int sessions = g.h.sim.Sessions();
  // The second round leaves and enters hardware again on connections that have already been
  // through both changes.
  for (int round = 0; round < 2; ++round) {
    g.h.SwitchHardwareDecoding(false);
    ASSERT_TRUE(g.AllOn(Path::Software)) << "round " << round;
    ASSERT_TRUE(g.PicturesKeepComing(10)) << "software, round " << round;
    g.h.SwitchHardwareDecoding(true);
    ASSERT_TRUE(g.AllOn(Path::Hardware)) << "round " << round;
    ASSERT_TRUE(g.PicturesKeepComing(10)) << "hardware, round " << round;
  }
  EXPECT_EQ(g.h.sim.Sessions(), sessions) << "a switch lost a connection";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.h.core->FindByKey(i + 1)->state.load(), kStatePlaying) << i;
  g.ExpectPanelsShowTheirChannels();
}

// A connection switched off while its decode thread waits for the capacity
// test stays off: the test's answer does not switch it on again.
TEST(HardwarePath, ASwitchOffDuringTheCapacityTestStands) {
  ScopedStandIn standIn("software");
  Grid g;
  std::atomic<bool> asked{false}, answer{false};
  // Starts the harness directly and not through Grid::Start, because the switch callback below has
  // to be installed before the first Play.
  ASSERT_TRUE(g.h.Start(SimConfig(4, 176, 144, 10), 4, 4, 410, 310));
  // Stands in for the capacity test: it holds the asking thread until the test sets `answer` or
  // the decoder gives up, then grants whatever was asked. The grant therefore arrives after the
  // switch-off, which is the case under test.
  g.h.core->SetHardwareSwitch(nullptr, [&](CConnectionRecord&, bool on, const std::function<bool()>& giveUp) {
    asked = true;
    while (!answer && !giveUp()) plat::SleepMs(1);
    return on;
  });
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(g.h.Play(i + 1, i, i + 1));
  ASSERT_TRUE(g.AllOn(Path::Software));
  g.h.SwitchHardwareDecoding(true);
  ASSERT_TRUE(g.h.PumpUntil([&] { return asked.load(); }));
  // The switch-off has to come before `answer` is set. The other way round, the grant could be
  // applied first and the late answer would never be tried.
  g.h.SwitchHardwareDecoding(false);
  answer = true;
  // Five more pictures in every panel give the released threads time to act on the late answer
  // before the path is checked.
  ASSERT_TRUE(g.PicturesKeepComing(5));
  EXPECT_TRUE(g.AllOn(Path::Software));
  EnterCriticalSection(&g.h.controlLock);
  for (int i = 0; i < 4; ++i) {
    CConnectionRecord* r = g.h.core->FindByKey(i + 1);
    ASSERT_NE(r, nullptr);
    std::lock_guard<std::mutex> frames(r->frameLock);
    // The flag is checked as well as the path, since a connection could still be decoding in
    // software with its flag turned on again.
    EXPECT_FALSE(r->decoder->HardwareDecodingFlag()) << "panel " << i;
  }
  LeaveCriticalSection(&g.h.controlLock);
}

// With the grid's hardware-decoding mark on, each panel's frame-rate caption
// ends with " HW" exactly while its connection decodes in hardware.
TEST(HardwarePath, TheCaptionMarkFollowsEachConnectionsPathThroughSwitches) {
  ScopedStandIn standIn("software");
  Grid g;
  g.h.hardwareDecoding = true;
  ASSERT_TRUE(g.Start());
  int32_t switches[12];
  // Copies the current switches and changes one entry, so the other captions keep their settings.
  ASSERT_TRUE(g.h.manager.CopyCaptionFlags(switches));
  switches[8] = 1;
  g.h.manager.SetCaptionFlags(switches);
  // Reads the caption text from a freshly filled draw record, under the drawing's lock, and not
  // from pixels. The size test comes first because size() - 3 would wrap on a line shorter than
  // three characters.
  const auto marked = [&](int panel) {
    PanelDrawRecord record;
    render::CPanelDrawing& drawing = g.h.manager.Panel(panel)->Drawing();
    EnterCriticalSection(drawing.Lock());
    drawing.FillCaptions(&record);
    LeaveCriticalSection(drawing.Lock());
    const std::string line = record.bottomRightLine1;
    return line.size() >= 3 && line.compare(line.size() - 3, 3, " HW") == 0;
  };
  for (bool on : {true, false, true}) {
    g.h.SwitchHardwareDecoding(on);
    ASSERT_TRUE(g.AllOn(on ? Path::Hardware : Path::Software));
    ASSERT_TRUE(g.PicturesKeepComing(2));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(marked(i), on) << "panel " << i << (on ? ", hardware" : ", software");
  }
  // A stopped connection takes its mark with it.
  EnterCriticalSection(&g.h.controlLock);
  // Only connection 1 is released: panel 0 must lose its mark while panel 1 keeps its own.
  g.h.core->ReleaseConnection(g.h.core->FindByKey(1), {.clearPanel = true});
  LeaveCriticalSection(&g.h.controlLock);
  g.h.Pump(50);
  EXPECT_FALSE(marked(0));
  EXPECT_TRUE(marked(1));
}

// Mean luma of rows [from, to) of the picture rectangle, as fractions of its height.
double BandLuma(const std::vector<uint32_t>& shown, int shownWidth, const RECT& pic, double from, double to) {
  const int h = RectHeight(pic);
  double sum = 0;
  long n = 0;
  // Row limits are truncated: at a height of 240, 0.05 to 0.25 covers rows 12 to 59.
  for (int y = pic.top + int(h * from); y < pic.top + int(h * to); ++y)
    for (int x = pic.left; x < pic.right; ++x) {
      // `pic` lies within the panel's framebuffer, so the row stride is the panel's width, not the
      // picture's.
      const uint32_t p = shown[size_t(y) * size_t(shownWidth) + size_t(x)];
      sum += 0.299 * ((p >> 16) & 0xFF) + 0.587 * ((p >> 8) & 0xFF) + 0.114 * (p & 0xFF);
      ++n;
    }
  return n ? sum / double(n) : -1;
}

// A picture white in its top third and dark below stays so on both decoding
// paths, drawn by the DirectDraw renderer (panel 0) and by GDI (panel 1).
TEST(HardwarePath, PicturesStayUprightOnDirectDrawAndGdi) {
  ScopedStandIn standIn("software");
  // The white box is 96 of 288 rows, exactly the top third.
  const std::string clip = MakeClip("upright.mp4",
                                    "color=c=0x202020:s=352x288:r=10,drawbox=x=0:y=0:w=352:h=96:color=white:t=fill");
  ASSERT_FALSE(clip.empty()) << "ffmpeg made no clip";
  GridHarness h;
  devsim::SimConfig config = SimConfig(2, 352, 288, 10);
  config.clipPath = clip;
  ASSERT_TRUE(h.Start(config, 2, 4, 410, 310));
  // All captions off, so that their text does not enter the measured bands.
  int32_t none[12] = {};
  h.manager.SetCaptionFlags(none);
  h.manager.Panel(1)->SetUseDirectX(0);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(h.Play(i + 1, i, i + 1));
  for (const bool hardware : {false, true}) {
    SCOPED_TRACE(hardware ? "hardware path" : "software path");
    h.SwitchHardwareDecoding(hardware);
    ASSERT_TRUE(h.PumpUntil([&] {
      return h.PathOf(1) == (hardware ? Path::Hardware : Path::Software) &&
             h.PathOf(2) == (hardware ? Path::Hardware : Path::Software);
    }));
    // Counted after the path has changed, so the pictures measured below come from the new path
    // and not from the one before.
    const int before[2] = {h.counting->drawn[0].load(), h.counting->drawn[1].load()};
    ASSERT_TRUE(
        h.PumpUntil([&] { return h.counting->drawn[0] > before[0] + 5 && h.counting->drawn[1] > before[1] + 5; }));
    for (int i = 0; i < 2; ++i) {
      CVORNViewerPanel* p = h.manager.Panel(i);
      EXPECT_EQ(p->Drawing().Display() != nullptr, i == 0) << "panel " << i << ": DirectDraw on panel 0 only";
      const RECT pic = p->Drawing().PictureRect();
      ASSERT_GT(RectHeight(pic), 100);
      const std::vector<uint32_t> shown = p->FramebufferCopy();
      ASSERT_EQ(shown.size(), size_t(p->Rect().width) * size_t(p->Rect().height));
      // Both bands keep clear of the edge at one third. Upright, they measure about 255 and 32;
      // upside down, the top would fall to 32 and the bottom rise to about 172, failing both
      // limits.
      const double top = BandLuma(shown, p->Rect().width, pic, 0.05, 0.25);
      const double bottom = BandLuma(shown, p->Rect().width, pic, 0.5, 0.95);
      std::printf("%s, panel %d: top %.1f, bottom %.1f\n", hardware ? "hardware" : "software", i, top, bottom);
      EXPECT_GT(top, 200) << "panel " << i;
      EXPECT_LT(bottom, 60) << "panel " << i;
    }
  }
}

TEST(HardwarePath, WithoutADeviceEveryConnectionFallsBackToSoftware) {
  // With a render node a real device might decode, and the fallback would not be exercised.
  if (HasRenderNode()) GTEST_SKIP() << "this machine has a VAAPI render node";
  ScopedStandIn none(nullptr);
  Grid g;
  g.h.hardwareDecoding = true;
  ASSERT_TRUE(g.Start());
  ASSERT_TRUE(g.PicturesKeepComing(10));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g.h.PathOf(i + 1), Path::Software) << "connection " << i + 1;
  g.ExpectPanelsShowTheirChannels();
}

}  // namespace
}  // namespace vorn::viewer::test

namespace vorn::viewer::test {
namespace {

// FetchPicture on either path: the connection's last picture as a bottom-up
// 32-bit bitmap of the stream's size and its channel's tint.
TEST(FetchPicture, HandsTheLastPictureOfEachPathAsABitmap) {
  for (const char* standIn : {static_cast<const char*>(nullptr), "software"}) {
    ScopedStandIn setting(standIn);
    GridHarness h;
    h.hardwareDecoding = standIn != nullptr;
    ASSERT_TRUE(h.Start(SimConfig(2, 176, 144, 10), 2, 4, 410, 310));
    // Connection 1 plays channel 2, so a mix-up of key and channel would show in the tint.
    ASSERT_TRUE(h.Play(1, 0, 2));
    ASSERT_TRUE(h.PumpUntil([&] { return h.counting->drawn[0].load() > 3; }));
    std::vector<uint8_t> bitmap;
    EnterCriticalSection(&h.controlLock);
    CConnectionRecord* r = h.core->FindByKey(1);
    {
      std::lock_guard<std::mutex> frames(r->frameLock);
      EXPECT_TRUE(r->decoder->FetchPicture(bitmap));
    }
    LeaveCriticalSection(&h.controlLock);
    // A 40-byte header and 101376 bytes of pixels, 101416 in all. Rows of four-byte pixels need no
    // padding.
    ASSERT_EQ(bitmap.size(), 40u + 176u * 144u * 4u) << (standIn ? "stand-in" : "software");
    EXPECT_EQ(plat::ReadLE32(bitmap.data()), 40u);
    EXPECT_EQ(plat::ReadLE32(bitmap.data() + 4), 176u);
    EXPECT_EQ(plat::ReadLE32(bitmap.data() + 8), 144u) << "positive: bottom-up rows";
    EXPECT_EQ(plat::ReadLE16(bitmap.data() + 14), 32u);
    std::vector<uint32_t> pixels(176 * 144);
    std::memcpy(pixels.data(), bitmap.data() + 40, pixels.size() * 4);
    EXPECT_EQ(NearestChannel(pixels, 2), 2);
    EXPECT_EQ(h.PathOf(1), standIn ? Path::Hardware : Path::Software);
  }
}

// The GPS block stands before the title; the panel's GPS text follows the
// last frame, and a frame without a block leaves it empty.
TEST(GpsCaption, FramesWithAGpsBlockShowItsTextAndOthersNone) {
  vornnet::GpsBlock block;
  block.state = 'A';
  block.unitId = "BUS-7";
  block.driverId = "D42";
  // Each 600 units add 0.0001 to the displayed degrees: 33 * 600 shows as .0033 and the
  // longitude's 1200 as .0002. The speed is in thousandths, rounded to two decimals: 12345 shows
  // as 12.35.
  block.latitude = 370000000u + 33u * 600u;
  block.longitude = 1270000000u + 1200u;
  block.speedMilli = 12345;
  for (bool withGps : {true, false}) {
    GridHarness h;
    devsim::SimConfig c = SimConfig(1, 176, 144, 10);
    c.headerVersion = 5;
    c.title = "Gate";
    if (withGps) c.gps = block;
    ASSERT_TRUE(h.Start(c, 1, 1, 200, 160));
    ASSERT_TRUE(h.Play(1, 0, 1));
    ASSERT_TRUE(h.PumpUntil([&] { return h.counting->drawn[0].load() > 3; })) << "the block must not reach the codec";
    CVORNViewerPanel* p = h.manager.Panel(0);
    // On in both passes, so an empty text comes from the missing block and not from a display that
    // is switched off.
    p->SetGpsDisplay(true);
    PanelDrawRecord record;
    p->Drawing().FillCaptions(&record);
    EXPECT_STREQ(record.infoText, withGps ? "[A] ID: BUS-7\nDriver ID : D42\nLA : 37.0033\nLO : 127.0002\nSPEED: 12.35" : "");
    EXPECT_EQ(p->CameraTitle(), "Gate") << "the title still ends the data";
  }
}

}  // namespace
}  // namespace vorn::viewer::test
