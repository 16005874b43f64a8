// The view mode set by a host's script reaches the panel's drawing: the
// simulator's picture fills the panel, keeps its aspect, or keeps it below
// the caption strip.
#include <gtest/gtest.h>

#include <string>

#include "automation/monitor_ctrl_tables.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "render/view_mode.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tools/devsim/device_sim.h"
#include "tools/viewer/script.h"

namespace {

constexpr int kWidth = 400, kHeight = 150;  // wider than the picture: a kept aspect leaves bars
constexpr int kPictureWidth = 176, kPictureHeight = 144;

// Where the window shows a picture: the bounding box of the rows and columns
// that are not black through the middle of the window.
RECT ShownPicture(HWND window) {
  // Reads the window's framebuffer, so the result is what was drawn and not what the control
  // reports about its mode.
  const std::shared_ptr<plat::Surface> fb = plat::GetFramebuffer(window);
  // Starts inside out so that the first lit pixel sets every edge through min and max. With no
  // framebuffer or an all-black one it stays {400, 150, 0, 0}, which matches no expected place.
  RECT box{kWidth, kHeight, 0, 0};
  if (!fb) return box;
  const auto lit = [&](int x, int y) {
    const uint32_t p = fb->Pixel(x, y);
    // The three channels are summed, so near-black still counts as dark: 16, 16, 16 gives 48 and
    // is not lit.
    return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 48;
  };
  // Only rows 50 to 99 are searched, and one lit pixel is enough for a column to count. Right and
  // bottom are exclusive, as in a RECT, hence the + 1.
  for (int x = 0; x < kWidth; ++x)
    for (int y = kHeight / 3; y < 2 * kHeight / 3; ++y)
      if (lit(x, y)) {
        box.left = std::min<LONG>(box.left, x), box.right = std::max<LONG>(box.right, x + 1);
        break;
      }
  // The same search for rows, looking at columns 133 to 265.
  for (int y = 0; y < kHeight; ++y)
    for (int x = kWidth / 3; x < 2 * kWidth / 3; ++x)
      if (lit(x, y)) {
        box.top = std::min<LONG>(box.top, y), box.bottom = std::max<LONG>(box.bottom, y + 1);
        break;
      }
  return box;
}

class ViewMode : public TempRegistryFolderTest {
 protected:
  // Needs ctrl_ to be set. A parse error is not checked here; callers look at hr or the formatted
  // result.
  viewer::ScriptCallResult Run(const std::string& text) {
    return viewer::RunScriptCall(static_cast<IVORNMonitorCtrl2*>(ctrl_.Get()),
                                 vorn::IVORNMonitorCtrl2Table<vorn::DescribedControl>(),
                                 viewer::ParseScriptLine(text));
  }
  plat::com::ComPtr<CVORNMonitorCtrl> ctrl_;
};

TEST_F(ViewMode, TheModeRoundTripsAndPlacesThePanelsPicture) {
  devsim::DeviceSimulator sim;
  devsim::SimConfig config;
  config.channels = 1;
  config.width = kPictureWidth;
  config.height = kPictureHeight;
  config.users.push_back(devsim::MakeUser("admin", "pw"));
  std::string error;
  ASSERT_TRUE(sim.Start(config, &error)) << error;

  plat::Window host;
  ASSERT_NE(host.Create(nullptr, RECT{0, 0, kWidth, kHeight}, WS_VISIBLE), nullptr);
  ctrl_ = plat::com::MakeObject<CVORNMonitorCtrl>();
  const RECT all{0, 0, kWidth, kHeight};
  ASSERT_EQ(ctrl_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host.m_hWnd, &all), S_OK);

  // Read before any put, so this pins the default mode.
  EXPECT_EQ(viewer::FormatCallResult(Run("get_ViewMode")), "0x00000000 1");
  ASSERT_EQ(Run("ConnectEx2 1 0 \"127.0.0.1\" " + std::to_string(sim.Port()) + " \"admin\" \"pw\" 1").hr, S_OK);
  bool playing = false;
  // The connection completes while messages are pumped, so Play is retried for up to 40 rounds of
  // 100 ms, about 4 seconds.
  for (int attempt = 0; attempt < 40 && !playing; ++attempt) {
    plat::PumpFor(100);
    playing = Run("Play 1 1 5 25").hr == S_OK;
  }
  ASSERT_TRUE(playing);

  // The places the simulator's picture takes in the window, by mode.
  const auto kept = [](int height) { return height * kPictureWidth / kPictureHeight; };
  // Integer division: 150 * 176 / 144 gives 183, so the ratio mode expects the picture from x =
  // 108 to 291.
  const int ratioWidth = kept(kHeight), captionWidth = kept(kHeight - kCaptionAreaStrip);
  const struct {
    uint16_t mode;
    RECT place;
  } rows[] = {
      {VIEWMODE_RATIO, {(kWidth - ratioWidth) / 2, 0, (kWidth + ratioWidth) / 2, kHeight}},
      {VIEWMODE_FULL, {0, 0, kWidth, kHeight}},
      {VIEWMODE_CAPTIONAREA, {(kWidth - captionWidth) / 2, kCaptionAreaStrip, (kWidth + captionWidth) / 2, kHeight}},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(Run("put_ViewMode " + std::to_string(row.mode)).hr, S_OK);
    EXPECT_EQ(viewer::FormatCallResult(Run("get_ViewMode")), "0x00000000 " + std::to_string(row.mode));
    // Gives the panel time to draw frames in the new mode before the window is measured.
    plat::PumpFor(800);
    const RECT shown = ShownPicture(host.m_hWnd);
    const LONG want[] = {row.place.left, row.place.top, row.place.right, row.place.bottom};
    const LONG got[] = {shown.left, shown.top, shown.right, shown.bottom};
    // Two pixels of slack absorb rounding in the scaled edges.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], want[i], 2) << "mode " << row.mode << " edge " << i;
  }

  // Teardown runs from the inside out: disconnect and pump, release the control, destroy its host
  // window, then stop the simulator it was connected to.
  Run("DisconnectAll");
  plat::PumpFor(100);
  ctrl_.Reset();
  host.DestroyWindow();
  sim.Stop();
}

}  // namespace
