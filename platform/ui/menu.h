#pragma once
// Popup menus. A menu is an object behind a handle (HMENU) that, like window
// handles, is never reused: a call on a destroyed menu fails quietly. Items
// are strings, separators and sub-menus; a sub-menu belongs to the menu that
// holds it and is destroyed with it unless it is removed first.
//
// "By command" finds the first item with that id, searching sub-menus too;
// "by position" counts the menu's own items from 0.
//
// TrackPopupMenu asks the installed prompter (message_box.h) which item the
// user chose: a scripted prompter answers by command id or by a text path
// such as "Goto Preset/Door", and records the menu as it was shown. Without a
// prompter the installed menu tracker shows it (the drawn menu of
// platform/gdi/menu_window.h); with neither the menu is cancelled.
//
// Any thread; one lock guards all menus.
#include <string>
#include <vector>

#include "platform/base/types.h"
#include "platform/ui/window.h"

struct HMENU__;
using HMENU = HMENU__*;

constexpr UINT MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000, MF_BYCOMMAND = 0x0000,
               MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010, MF_BYPOSITION = 0x0400,
               MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTALIGN = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_NONOTIFY = 0x0080, TPM_RETURNCMD = 0x0100;
constexpr UINT kMenuStateAbsent = 0xFFFFFFFF;

HMENU CreatePopupMenu();
// Destroys the menu and its sub-menus. FALSE for a handle that is not a menu.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// With MF_POPUP, idOrMenu is the sub-menu's handle; the sub-menu then belongs
// to `menu`. A sub-menu that already sits in a menu, or `menu` itself or one
// of its ancestors, is refused.
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrMenu, const char* text);
// By position (a position past the end appends) or before the item with that
// command id.
BOOL InsertMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR idOrMenu, const char* text);
// Changes an item's kind, id and text in place.
BOOL ModifyMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR idOrMenu, const char* text);
// Removes an item and destroys its sub-menu.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
// Removes an item; its sub-menu is kept (and may be destroyed or appended
// again).
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);
// Both return the previous state (MF_CHECKED, MF_GRAYED | MF_DISABLED), or
// -1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// The item's flags (MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_POPUP,
// MF_SEPARATOR); kMenuStateAbsent when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuItemCount(HMENU menu);              // -1 for a handle that is not a menu
UINT GetMenuItemID(HMENU menu, int position);  // kMenuStateAbsent for a sub-menu or no item
HMENU GetSubMenu(HMENU menu, int position);
// Copies at most size - 1 bytes and a NUL, never cutting a UTF-8 character;
// returns the bytes copied. With a null buffer, the text's length.
int GetMenuStringA(HMENU menu, UINT item, char* buffer, int size, UINT flags);
// Shows the menu at a screen point for `owner` and returns when the user
// chose or cancelled. The choice is posted to `owner` as WM_COMMAND (wParam
// the id), or with TPM_RETURNCMD returned instead of posted. FALSE (0) when
// cancelled.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* ignored);

namespace plat {

// A menu as it was shown: what a prompter chooses from.
struct MenuItemView {
  std::string text;
  UINT id = 0;
  bool checked = false, grayed = false, separator = false;
  std::vector<MenuItemView> sub;  // non-empty or `popup` for a sub-menu
  bool popup = false;
};
struct MenuRequest {
  HWND owner = nullptr;
  POINT point{};
  std::vector<MenuItemView> items;
};
// Shows a menu to the user and returns the chosen command id (0 cancels).
// The program that shows windows on a display installs one; a prompter, when
// installed, is asked instead.
class MenuTracker {
 public:
  virtual ~MenuTracker() = default;
  virtual UINT Track(HMENU menu, HWND owner, POINT screen) = 0;
};
// Null removes it. Returns the previous one.
MenuTracker* SetMenuTracker(MenuTracker* tracker);

// The menu tree behind a handle (empty for one that is not a menu).
std::vector<MenuItemView> MenuView(HMENU menu);
// The id an enabled string item reached by a text path has ("A/B": item B in
// sub-menu A); 0 when there is none.
UINT FindMenuPath(const std::vector<MenuItemView>& items, const std::string& path);
// Whether `id` is an enabled string item of the tree.
bool MenuHasEnabledItem(const std::vector<MenuItemView>& items, UINT id);

}  // namespace plat
