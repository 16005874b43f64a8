/*
 * A popup menu is tracked in a real window while scripted mouse and key input is fed to it, and
 * the chosen command id is checked. The fixture builds the menu with a submenu, and each test
 * fills `steps`. Track runs the tracker's modal loop, whose callback first pumps messages, so the
 * effect of one step is handled before the next is injected.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/menu_window.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/surface.h"

namespace {

// A drawn menu worked by injected input, one step a round of its loop.
struct DrawnMenu : testing::Test {
  plat::Window top;
  HMENU menu = CreatePopupMenu(), presets = CreatePopupMenu();
  std::vector<std::function<void()>> steps;
  uint32_t pixelAtMenu = 0;
  void SetUp() override {
    ASSERT_TRUE(top.Create(nullptr, RECT{0, 0, 400, 300}, WS_POPUP | WS_VISIBLE));
    AppendMenuA(menu, MF_STRING | MF_CHECKED, 10, "Show All");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 11, "Greyed");
    AppendMenuA(presets, MF_STRING, 4001, "Door");
    AppendMenuA(presets, MF_STRING, 4003, "Gate");
    AppendMenuA(menu, MF_POPUP, UINT_PTR(presets), "Goto Preset");
  }
  void TearDown() override {
    DestroyMenu(menu);
    top.DestroyWindow();
    plat::PumpUntilIdle();
  }
  UINT Track() {
    size_t next = 0;
    plat::DrawnMenuTracker tracker([&] {
      plat::PumpUntilIdle();
      // The sample is taken after the first step and before the second, inside the "Show All" row
      // of a menu opened at (50, 50).
      if (next == 1) pixelAtMenu = plat::GetFramebuffer(top)->Pixel(150, 55);
      if (next < steps.size()) steps[next++]();
      return next <= steps.size() + 20;  // gives up if the menu never closes
    });
    return tracker.Track(menu, top, POINT{50, 50});
  }
  static void Click(int x, int y, plat::MouseButton b = plat::MouseButton::Left) {
    for (auto a : {plat::MouseAction::Down, plat::MouseAction::Up}) {
      plat::MouseInput in;
      in.action = a;
      in.button = b;
      in.screen = POINT{x, y};
      plat::InjectMouse(in);
    }
  }
  static void MoveTo(int x, int y) {
    plat::MouseInput in;
    in.screen = POINT{x, y};
    plat::InjectMouse(in);
  }
  void Key(WPARAM k) { plat::InjectKey(WM_KEYDOWN, k, top); }
};

// Rows from y = 52: Show All 52..72, separator 72..79, Greyed 79..99, Goto Preset 99..119.
TEST_F(DrawnMenu, ClickOnASubMenuItemChoosesIt) {
  steps = {[] {}, [] { MoveTo(70, 105); }, [] { Click(70 + 120, 105); }};
  EXPECT_EQ(Track(), 4001u);
  EXPECT_EQ(plat::ColorFromPixel(pixelAtMenu), RGB(240, 240, 240));  // the menu was drawn
}

TEST_F(DrawnMenu, GreyedItemsSeparatorsAndOutsideClicks) {
  // Clicks on the greyed row and on the separator leave the menu open; the one outside closes it
  // with 0, meaning no choice.
  steps = {[] { Click(70, 85); }, [] { Click(70, 75); }, [] { Click(390, 290); }};
  EXPECT_EQ(Track(), 0u);
  steps = {[] { Click(70, 60, plat::MouseButton::Right); }};
  EXPECT_EQ(Track(), 10u);
}

TEST_F(DrawnMenu, ArrowKeysEnterAndEscape) {
  // VK_RIGHT opens the submenu with nothing highlighted, so it takes two more VK_DOWN presses to
  // reach Gate.
  steps = {[this] { Key(VK_DOWN); }, [this] { Key(VK_DOWN); }, [this] { Key(VK_RIGHT); },
           [this] { Key(VK_DOWN); }, [this] { Key(VK_DOWN); }, [this] { Key(VK_RETURN); }};
  EXPECT_EQ(Track(), 4003u);  // Show All, Goto Preset (skipping the greyed one), then Door, Gate
  steps = {[this] { Key(VK_ESCAPE); }};
  EXPECT_EQ(Track(), 0u);
}

}  // namespace
