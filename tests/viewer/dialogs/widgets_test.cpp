/*
 * Checks the viewer's small widgets: the slider's colours, font and drawing, a button that repeats
 * while held, the volume popup and the tooltips. Drawing is tested by reading pixels from an
 * in-memory bitmap, the others by sending window messages and looking at what a recording host
 * receives. The window tests run on a virtual clock, so timers move on only when a test advances
 * it, and posted messages are pumped before they are counted.
 */
#include <gtest/gtest.h>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "viewer/widgets.h"

namespace {

using vorn::viewer::CMyButton;
using vorn::viewer::CSldDrawer;
using vorn::viewer::CVolume;

class Host : public plat::Window {
 public:
  std::vector<std::pair<UINT, WPARAM>> got;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    // Keeps messages from WM_USER up, which leaves out the system's own low-numbered traffic.
    if (m >= WM_USER) got.emplace_back(m, w);
    return DefWindowProc(m, w, l);
  }
};

class WidgetTest : public ::testing::Test {
 protected:
  plat::VirtualClock clock;
  plat::ScopedClock scoped{clock};
  void TearDown() override { plat::PumpUntilIdle(); }
};

// A channel that would leave 0 to 255 stays as it was instead of being clamped: 0xF0 + 51 is 291,
// so it remains 0xF0, while 0x80 + 51 is 0xB3. Channels are handled one by one, and Mid rounds
// down, so 5 and 4 give 4.
TEST(SldDrawerColours, LightenDarkenAndMid) {
  struct Case {
    const char* rule;
    COLORREF got, want;
  } cases[] = {
      {"Lighten F0 stays", CSldDrawer::Lighten(0xF0F0F0, 51), 0xF0F0F0},
      {"Lighten 80", CSldDrawer::Lighten(0x808080, 51), 0xB3B3B3},
      {"Lighten per channel", CSldDrawer::Lighten(0x10F010, 51), 0x43F043},
      {"Darken 30 stays", CSldDrawer::Darken(0x303030, 51), 0x303030},
      {"Darken 80", CSldDrawer::Darken(0x808080, 51), 0x4D4D4D},
      {"Mid 80 40", CSldDrawer::Mid(0x808080, 0x404040), 0x606060},
      {"Mid 5 4", CSldDrawer::Mid(0x050505, 0x040404), 0x040404},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.rule;
  CSldDrawer d;
  // With this face Light1 equals the face itself, as 0xE3 + 51 and 0xD9 + 51 both pass 255.
  // Darkening twice does take effect and gives 0x7D7D73.
  d.SetFaceColor(0xE3E3D9);
  EXPECT_EQ(d.Light1(), CSldDrawer::Lighten(0xE3E3D9, 51));
  EXPECT_EQ(d.Dark2(), CSldDrawer::Darken(CSldDrawer::Darken(0xE3E3D9, 51), 51));
}

// "jam" shares the first two letters with the Japanese locale but must not match it. A new drawer
// is made after each change of the variable.
TEST(SldDrawerFace, JapaneseLocaleChoosesTheJapaneseFace) {
  const char* old = getenv("LC_ALL");
  // A copy is needed because setenv may invalidate the old pointer; afterwards that pointer is
  // only tested for null.
  const std::string keep = old ? old : "";
  setenv("LC_ALL", "ja_JP.UTF-8", 1);
  EXPECT_EQ(CSldDrawer().FaceName(), "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF");
  setenv("LC_ALL", "jam", 1);
  EXPECT_EQ(CSldDrawer().FaceName(), "MS Shell Dlg");
  if (old) setenv("LC_ALL", keep.c_str(), 1);
  else unsetenv("LC_ALL");
}

TEST(SldDrawerPaint, ChannelOutlineAndThumbCorners) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 40;
  // A negative height makes the bitmap top-down, with row 0 at the top.
  bi.bmiHeader.biHeight = -100;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(dc, &bi, 0, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bmp);
  CSldDrawer d;
  d.SetFaceColor(0xE3E3D9);
  d.SetChannelColor(0xE6E6E1);
  d.DrawChannel(dc, {0, 0, 40, 100});
  EXPECT_EQ(GetPixel(dc, 20, 1), 0x282828u);     // outline, top edge of the shrunk copy
  EXPECT_EQ(GetPixel(dc, 20, 30), 0xE6E6E1u);    // channel
  EXPECT_EQ(GetPixel(dc, 20, 50), d.FaceMid());  // the middle line
  // The thumb covers rows 40 to 59 and so paints over the middle line at 50, which is why that
  // pixel is read first. Samples lie one pixel inside the edge; right and bottom are exclusive,
  // hence 36 and 58.
  d.DrawThumb(dc, {2, 40, 38, 60}, "");
  EXPECT_EQ(GetPixel(dc, 3, 41), d.Light2());
  EXPECT_EQ(GetPixel(dc, 36, 41), 0xE3E3D9u);
  EXPECT_EQ(GetPixel(dc, 36, 58), d.Dark2());
  EXPECT_EQ(GetPixel(dc, 3, 58), 0xE3E3D9u);
  EXPECT_EQ(GetPixel(dc, 20, 41), d.Light1());
  EXPECT_EQ(GetPixel(dc, 20, 58), d.Dark1());
  // The bitmap must be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// A held button posts once per full interval: 650 ms at 300 gives posts at 300 and 600, 950 gives
// three, 100 gives none. An interval of 0 turns repeating off. With a null target the posts go to
// the parent, here the same host.
TEST_F(WidgetTest, MyButtonRepeatsWhileHeld) {
  Host host;
  ASSERT_TRUE(host.Create(nullptr, {0, 0, 200, 200}, WS_VISIBLE));
  plat::DebugCapture debug;
  struct Case {
    UINT repeatMs;
    uint64_t holdMs;
    bool nullTarget;
    size_t posts;
  } cases[] = {{0, 1000, false, 0}, {300, 650, false, 2}, {300, 100, true, 0}, {300, 950, true, 3}};
  for (const auto& c : cases) {
    CMyButton b;
    ASSERT_TRUE(b.Create(host, {10, 10, 60, 40}, WS_CHILD | WS_VISIBLE));
    b.SetRepeat(0x8000 + 5, c.repeatMs, c.nullTarget ? nullptr : HWND(host));
    host.got.clear();
    SendMessage(b, WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(5, 5));
    plat::AdvanceClock(c.holdMs);
    SendMessage(b, WM_LBUTTONUP, 0, MakePointParam(5, 5));
    // A timer left running after the release would add posts here and break the count.
    plat::AdvanceClock(1000);  // nothing after the release
    plat::PumpUntilIdle();
    size_t posts = 0;
    for (auto& g : host.got) posts += g.first == 0x8000 + 5;
    EXPECT_EQ(posts, c.posts) << c.repeatMs << " " << c.holdMs;
  }
  EXPECT_TRUE(debug.Contains("MyButton MSG: 32773\n"));
}

// Slider and volume run in opposite directions: position = 128 - volume, so 100 sits at 28. Volume
// is held to 0 to 127, which puts 200 at position 1 and -5 at 128.
TEST_F(WidgetTest, VolumePopupMapsTheSliderAndPostsChanges) {
  Host host;
  ASSERT_TRUE(host.Create(nullptr, {0, 0, 300, 300}, WS_VISIBLE));
  CVolume v(host);
  ASSERT_TRUE(v.Create(host));
  auto* slider = v.Item<plat::TrackbarControl>(CVolume::kSliderId);
  EXPECT_EQ(slider->Pos(), 28);  // volume 100
  EXPECT_EQ(slider->RangeMin(), 1);
  EXPECT_EQ(slider->RangeMax(), 128);
  for (auto [set, pos] : {std::pair{200, 1}, {-5, 128}, {64, 64}}) {
    v.SetVolume(set);
    EXPECT_EQ(slider->Pos(), pos) << set;
  }
  for (auto [pos, volume] : {std::pair{1, 127}, {128, 0}}) {
    // Releasing the slider hides the popup, so it is shown again for each pass.
    ShowWindow(v, SW_SHOW);
    slider->SetPos(pos);
    // SetPos alone does not stand for a user's drag; this notification plays the mouse release, on
    // which the popup takes over the volume.
    NMHDR hdr{slider->m_hWnd, CVolume::kSliderId, NM_RELEASEDCAPTURE};
    SendMessage(v, WM_NOTIFY, CVolume::kSliderId, LPARAM(&hdr));
    plat::PumpUntilIdle();
    EXPECT_EQ(v.volume, volume);
    EXPECT_FALSE(IsWindowVisible(v));
  }
  // Drops what the slider part sent, so the single entry checked below comes from the mute click.
  host.got.clear();
  ShowWindow(v, SW_SHOW);
  v.Item<plat::ButtonControl>(CVolume::kMuteId)->Click();
  plat::PumpUntilIdle();
  EXPECT_EQ(v.mute, 1);
  ASSERT_EQ(host.got.size(), 1u);
  EXPECT_EQ(host.got[0].first, CVolume::kChangedMessage);
  // Enter and Escape leave it open; the owner destroys it.
  ShowWindow(v, SW_SHOW);
  v.OnDialogKey(VK_ESCAPE);
  v.OnDialogKey(VK_RETURN);
  EXPECT_TRUE(IsWindow(v));
  v.DestroyWindow();
  EXPECT_FALSE(IsWindow(v.m_hWnd));
}

// A failed add leaves no entry behind. Text is looked up per window and point: a window tool
// answers for its own window, a rectangle tool only inside its area, and elsewhere the text is
// empty.
TEST_F(WidgetTest, ToolTipsAddOnlyToolsWithWindows) {
  Host host;
  ASSERT_TRUE(host.Create(nullptr, {0, 0, 300, 300}, WS_VISIBLE));
  Host child;
  ASSERT_TRUE(child.Create(host, {0, 0, 20, 20}, WS_CHILD | WS_VISIBLE));
  vorn::viewer::CMyToolTipCtrl tips;
  EXPECT_FALSE(tips.AddWindowTool(child, "PTZ"));  // no tooltip window yet
  ASSERT_TRUE(tips.Create(host));
  EXPECT_FALSE(tips.AddWindowTool(nullptr, "PTZ"));
  EXPECT_TRUE(tips.Tools().empty());
  EXPECT_TRUE(tips.AddWindowTool(child, "PTZ"));
  EXPECT_TRUE(tips.AddRectTool(host, "Close", {100, 0, 120, 20}, 7));
  EXPECT_EQ(tips.TextAt(child, {1, 1}), "PTZ");
  EXPECT_EQ(tips.TextAt(host, {110, 5}), "Close");
  EXPECT_EQ(tips.TextAt(host, {50, 50}), "");
  EXPECT_EQ(vorn::viewer::CaptionButtonTips(),
            (std::vector<std::string>{"Quick Recording", "PTZ", "Listen", "Microphone", "Close"}));
  // The tip shows after the hover delay and hides when the mouse leaves.
  tips.RelayMouse(child, {2, 2});
  plat::AdvanceClock(400);
  EXPECT_EQ(tips.Showing(), "");
  plat::AdvanceClock(200);
  EXPECT_EQ(tips.Showing(), "PTZ");
  EXPECT_TRUE(IsWindowVisible(tips));
  tips.RelayMouse(host, {50, 50});
  EXPECT_EQ(tips.Showing(), "");
  EXPECT_FALSE(IsWindowVisible(tips));
}

}  // namespace
