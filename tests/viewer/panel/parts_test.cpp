// The panel's plain settings, the listen button and the mouse's middle
// button, each reached the way the manager or the window reaches it.
#include <gtest/gtest.h>

#include "tests/viewer/panel/panel_fixture.h"

namespace vorn::viewer::test {
namespace {

using Image = ButtonImage;

TEST(PanelButtons, ImagesFollowTheLoginCapabilitiesAndThePtzReport) {
  struct Case {
    const char* name;
    bool quickRecProhibited, audioProhibited, ptzSupported, channelPtz;
    Image record, ptz, listen;
  } cases[] = {
      {"all allowed, channel with PTZ", false, false, true, true, Image::Normal, Image::Normal, Image::Listening},
      {"quick recording prohibited", true, false, true, true, Image::Disabled, Image::Normal, Image::Listening},
      {"audio prohibited", false, true, true, true, Image::Normal, Image::Normal, Image::Disabled},
      {"device without PTZ", false, false, false, true, Image::Normal, Image::Disabled, Image::Listening},
      {"channel without PTZ", false, false, true, false, Image::Normal, Image::Disabled, Image::Listening},
  };
  for (const Case& c : cases) {
    PanelWithLink p;
    p.panel->SetChannel(1);
    p.panel->SetQuickRecProhibited(c.quickRecProhibited);
    p.panel->SetAudioProhibited(c.audioProhibited);
    p.panel->SetCameraCapabilities(true, c.ptzSupported);
    // The intake learns the channel's PTZ from word 96 and posts 0x4DC.
    vornnet::FrameHeader h = Video(6, true);
    h.attribute = c.channelPtz ? 1 : 0;
    p.Feed(MakeFrame(h, std::vector<uint8_t>(200, 0)));
    p.link->Pump([&](UINT m, WPARAM w, LPARAM l) { p.panel->ProcessWindowMessage(m, w, l); });
    EXPECT_EQ(p.panel->GetButton(0).image, c.record) << c.name;
    EXPECT_EQ(p.panel->GetButton(1).image, c.ptz) << c.name;
    EXPECT_EQ(p.panel->GetButton(2).image, c.listen) << c.name;
  }
}

TEST(PanelButtons, ListenBlinkHoldAndTheControlsSwitch) {
  PanelWithLink p;
  p.panel->ApplyPanelOption(1);  // listen on: muted, volume 100, listening image
  EXPECT_EQ(p.panel->GetButton(2).image, Image::Listening);
  p.panel->StartPanelTimer(true);
  EXPECT_TRUE(p.panel->TimerRunning(101));
  p.panel->OnTimer(101);
  EXPECT_EQ(p.panel->GetButton(2).image, Image::Alternative);
  p.panel->OnTimer(101);
  EXPECT_EQ(p.panel->GetButton(2).image, Image::Listening);
  p.panel->SetTimerHold(true, 40);  // muting stops the blink
  EXPECT_FALSE(p.panel->TimerRunning(101));
  p.panel->StartPanelTimer(true);
  p.panel->StartPanelTimer(false);
  EXPECT_FALSE(p.panel->TimerRunning(101));
  p.panel->ApplyPanelOption(0);
  EXPECT_EQ(p.panel->GetButton(2).image, Image::Normal);
  p.panel->SetAudioProhibited(true);
  p.panel->StartPanelTimer(true);
  p.panel->SetAudioProhibited(true);  // forbidding audio stops the blink too
  EXPECT_FALSE(p.panel->TimerRunning(101));
}

TEST(PanelMouse, MiddleButtonAndTheSecondButtonUpForwardWithoutAChannel) {
  struct Case {
    UINT message;
    WPARAM code;
  } cases[] = {{msg::kMButtonDown, 5}, {msg::kMButtonUp, 6}};
  for (const Case& c : cases) {
    PanelWithLink p;
    p.panel->SetChannel(0);
    p.panel->ProcessWindowMessage(c.message, 0, LPARAM(PackPoint(7, 9)));
    ASSERT_EQ(p.link->sent.size(), 1u);
    EXPECT_EQ(p.link->sent[0].msg, msg::kMouseForward);
    EXPECT_EQ(p.link->sent[0].w, c.code);
    p.link->sent.clear();
    p.panel->SetChannel(3);  // with a channel nothing goes to the control
    p.panel->ProcessWindowMessage(c.message, 0, LPARAM(PackPoint(7, 9)));
    EXPECT_TRUE(p.link->sent.empty());
  }
  PanelWithLink p;
  p.panel->SetChannel(0);
  p.panel->ForwardLButtonUp(4, 5);
  ASSERT_EQ(p.link->sent.size(), 1u);
  EXPECT_EQ(p.link->sent[0].w, 2u);
  p.panel->SetChannel(2);
  p.panel->ForwardLButtonUp(4, 5);
  EXPECT_EQ(p.link->sent.size(), 1u);
}

TEST(PanelSettings, ServiceEntriesTakeOneEntryOrAnAudioSecond) {
  const auto entry = [](uint8_t type) {
    uint8_t e[CVORNViewerPanel::kServiceEntrySize] = {};
    e[0] = type;
    e[12] = 'x';
    return std::to_array(e);
  };
  struct Case {
    const char* name;
    std::vector<uint8_t> types;
    size_t kept;
  } cases[] = {
      {"video then video", {0, 0}, 1}, {"video then audio", {0, 1}, 2},
      {"audio, audio, audio", {1, 1, 1}, 2}, {"video, audio, video", {0, 1, 0}, 2},
  };
  for (const Case& c : cases) {
    PanelWithLink p;
    p.panel->SetChannel(254);
    for (uint8_t t : c.types) {
      auto e = entry(t);
      p.panel->AddServiceEntry(*reinterpret_cast<const uint8_t(*)[CVORNViewerPanel::kServiceEntrySize]>(e.data()));
    }
    ASSERT_EQ(p.panel->ServiceEntries().size(), c.kept) << c.name;
    const auto& first = p.panel->ServiceEntries()[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data() + 12)), "Remote Channel") << c.name;
    EXPECT_EQ(first[8], 1) << c.name;
  }
}

TEST(PanelSettings, CaptionAndMenuButtonBlocksRoundTrip) {
  PanelWithLink p;
  const int32_t caption[12] = {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};
  p.panel->SetCaptionSwitches(caption);
  int32_t back[12];
  p.panel->GetCaptionSwitches(back);
  EXPECT_TRUE(std::equal(caption, caption + 12, back));
  // Hiding the PTZ and close buttons: the visibility pass shows the others.
  const int32_t menu[5] = {1, 0, 1, 1, 0};
  p.panel->SetModelClass(3);
  p.panel->SetChannel(1);
  p.panel->SetStateValue(6);
  p.panel->SetMenuButtonSwitches(menu);
  int32_t menuBack[5];
  p.panel->GetMenuButtonSwitches(menuBack);
  EXPECT_TRUE(std::equal(menu, menu + 5, menuBack));
  EXPECT_TRUE(p.panel->TimerRunning(CPanelCaptionButtons::kTimerButtonVisibility));
  p.panel->OnTimer(CPanelCaptionButtons::kTimerButtonShow);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.panel->GetButton(i).visible, menu[i] != 0) << "button " << i;
  EXPECT_EQ(p.panel->GetState(), 6);
  EXPECT_FALSE(p.panel->TimerRunning(100));  // the state field alone: no statistics
}

}  // namespace
}  // namespace vorn::viewer::test
