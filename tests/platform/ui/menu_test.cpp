/*
 * Exercises the menu functions on real handles: building and changing a tree, finding items by
 * position or command, reading strings into short buffers, and tracking a popup. Tracking takes
 * its choices from a scripted prompter and cancels when there is none. A sub-menu belongs to at
 * most one parent and dies with it, and many of the checks follow from that rule.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/menu.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "recording_window.h"

namespace {

// The size handed on must not exceed the 128 bytes of the buffer. The buffer starts zeroed, so a
// call that writes nothing gives an empty string.
std::string Text(HMENU m, UINT item, UINT flags = MF_BYPOSITION, int size = 128) {
  char buf[128] = {};
  GetMenuStringA(m, item, buf, size, flags);
  return buf;
}

TEST(MenuTest, ItemsByPositionAndCommandWithSubMenus) {
  HMENU top = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuA(top, MF_STRING, 10, "Ten"));
  ASSERT_TRUE(AppendMenuA(sub, MF_STRING, 20, "Twenty"));
  ASSERT_TRUE(AppendMenuA(top, MF_POPUP, UINT_PTR(sub), "Sub"));
  ASSERT_TRUE(AppendMenuA(top, MF_SEPARATOR, 0, nullptr));
  // A position past the end appends; a sub-menu cannot sit in two menus.
  ASSERT_TRUE(InsertMenuA(top, 99, MF_BYPOSITION | MF_STRING, 30, "Thirty"));
  // The order is now Five, Ten, Sub, separator, Thirty, which the positions below rely on.
  ASSERT_TRUE(InsertMenuA(top, 0, MF_BYPOSITION | MF_STRING, 5, "Five"));
  EXPECT_FALSE(AppendMenuA(top, MF_POPUP, UINT_PTR(sub), "Again"));
  // Refused because top already holds sub, and the tree would contain itself. Neither refused call
  // adds an item, so the count stays at five.
  EXPECT_FALSE(AppendMenuA(sub, MF_POPUP, UINT_PTR(top), "Loop"));
  EXPECT_EQ(GetMenuItemCount(top), 5);
  EXPECT_EQ(Text(top, 0), "Five");
  EXPECT_EQ(Text(top, 4), "Thirty");
  EXPECT_EQ(GetSubMenu(top, 2), sub);

  // By command reaches into sub-menus and reports the previous state.
  EXPECT_EQ(CheckMenuItem(top, 20, MF_CHECKED), 0u);
  // The return value is the state before the call, so it shows that the first call did set the
  // check.
  EXPECT_EQ(CheckMenuItem(top, 20, MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(top, 10, MF_GRAYED), 0);
  EXPECT_EQ(GetMenuState(top, 10, MF_BYCOMMAND), UINT(MF_GRAYED));
  // Masked, because the state of a sub-menu item can carry other bits as well.
  EXPECT_EQ(GetMenuState(top, 2, MF_BYPOSITION) & MF_POPUP, UINT(MF_POPUP));
  // Absent items: quiet failure values.
  EXPECT_EQ(CheckMenuItem(top, 777, MF_CHECKED), DWORD(-1));
  EXPECT_EQ(EnableMenuItem(top, 777, MF_GRAYED), -1);
  EXPECT_EQ(GetMenuState(top, 777, MF_BYCOMMAND), kMenuStateAbsent);
  EXPECT_EQ(GetMenuState(top, 9, MF_BYPOSITION), kMenuStateAbsent);

  // The id changes along with the text, so the item is found under 31 from here on.
  ASSERT_TRUE(ModifyMenuA(top, 30, MF_BYCOMMAND | MF_STRING, 31, "Thirty-one"));
  EXPECT_EQ(Text(top, 31, MF_BYCOMMAND), "Thirty-one");
  ASSERT_TRUE(DeleteMenu(top, 5, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(top), 4);

  // RemoveMenu keeps the sub-menu, DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(top, 1, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  // Possible only because the removal freed sub from its parent. It becomes the last item, which
  // the next line deletes.
  ASSERT_TRUE(AppendMenuA(top, MF_POPUP, UINT_PTR(sub), "Sub again"));
  ASSERT_TRUE(DeleteMenu(top, GetMenuItemCount(top) - 1, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));

  // Destroying the top menu takes its sub-menus; a second destroy fails quietly.
  HMENU sub2 = CreatePopupMenu();
  AppendMenuA(top, MF_POPUP, UINT_PTR(sub2), "Sub2");
  EXPECT_TRUE(DestroyMenu(top));
  EXPECT_FALSE(IsMenu(sub2));
  EXPECT_FALSE(DestroyMenu(top));
  // Already destroyed along with top, so its handle is dead too.
  EXPECT_FALSE(DestroyMenu(sub2));
  EXPECT_EQ(GetMenuItemCount(top), -1);
}

TEST(MenuTest, MenuStringIsCutAtACharacterBoundary) {
  HMENU m = CreatePopupMenu();
  // The literal is split after the accented letter because c and d are hex digits and would be
  // read as part of the escape.
  AppendMenuA(m, MF_STRING, 1,
              "ab\xC3\xA9"
              "cd");  // "abécd"
  // The size includes the terminator, and the accented letter takes two bytes. A size of 4 leaves
  // room for three bytes, which would cut that letter in half, so only "ab" is copied; 5 fits it
  // whole.
  struct Case {
    int size;
    const char* expected;
  } cases[] = {{1, ""},
               {3, "ab"},
               {4, "ab"},
               {5, "ab\xC3\xA9"},
               {128,
                "ab\xC3\xA9"
                "cd"}};
  for (const Case& c : cases) EXPECT_EQ(Text(m, 0, MF_BYPOSITION, c.size), c.expected) << c.size;
  // Without a buffer the call returns the length in bytes, 6 for five characters, with no
  // terminator counted.
  EXPECT_EQ(GetMenuStringA(m, 0, nullptr, 0, MF_BYPOSITION), 6);
  DestroyMenu(m);
}

TEST(MenuTest, TrackChoosesByIdOrPathAndCancelsWithoutAScript) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 10, 10}, WS_VISIBLE));
  HMENU top = CreatePopupMenu();
  HMENU presets = CreatePopupMenu();
  AppendMenuA(presets, MF_STRING, 4001, "Door");
  AppendMenuA(presets, MF_STRING | MF_GRAYED, 4002, "Gate");
  AppendMenuA(top, MF_STRING | MF_CHECKED, 32770, "Unit Name");
  AppendMenuA(top, MF_POPUP, UINT_PTR(presets), "Goto Preset");

  // No prompter: cancelled, nothing posted.
  EXPECT_FALSE(TrackPopupMenu(top, TPM_RIGHTBUTTON, 5, 6, 0, w, nullptr));

  plat::ScriptedPrompter prompter;
  plat::ScopedPrompter scoped(&prompter);
  // Four answers for five calls, used up in the order they were pushed.
  prompter.PushMenuPath("Goto Preset/Door");
  prompter.PushMenuChoice(32770);
  prompter.PushMenuChoice(4002);  // greyed: cancels
  prompter.PushMenuPath("Goto Preset/Nope");
  EXPECT_TRUE(TrackPopupMenu(top, TPM_RIGHTBUTTON, 5, 6, 0, w, nullptr));
  // With TPM_RETURNCMD the id is the return value. This one is above 32767, so it must not pass
  // through a signed 16-bit type.
  EXPECT_EQ(TrackPopupMenu(top, TPM_RIGHTBUTTON | TPM_RETURNCMD, 5, 6, 0, w, nullptr), 32770);
  EXPECT_FALSE(TrackPopupMenu(top, TPM_RIGHTBUTTON | TPM_RETURNCMD, 5, 6, 0, w, nullptr));
  EXPECT_FALSE(TrackPopupMenu(top, TPM_RIGHTBUTTON | TPM_RETURNCMD, 5, 6, 0, w, nullptr));
  EXPECT_FALSE(TrackPopupMenu(top, TPM_RIGHTBUTTON | TPM_RETURNCMD, 5, 6, 0, w, nullptr));  // script used up
  plat::PumpUntilIdle();
  auto commands = w.Of(WM_COMMAND);
  // Only the first call posts its command; those with TPM_RETURNCMD post nothing, even when an
  // item is chosen.
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0].wParam, 4001u);

  // The tree is recorded as shown.
  auto shown = prompter.MenuRequests();
  // Cancelled calls are recorded as well, but not the one made before the prompter was in place.
  ASSERT_EQ(shown.size(), 5u);
  EXPECT_EQ(shown[0].point.x, 5);
  ASSERT_EQ(shown[0].items.size(), 2u);
  EXPECT_TRUE(shown[0].items[0].checked);
  EXPECT_TRUE(shown[0].items[1].popup);
  ASSERT_EQ(shown[0].items[1].sub.size(), 2u);
  EXPECT_TRUE(shown[0].items[1].sub[1].grayed);
  DestroyMenu(top);
}

}  // namespace
