/*
 * Keeps menus as a forest of handle-keyed records, edits them through Win32-style calls, and runs
 * popup selection on a copied view. Public calls take g_lock and resolve an item with Locate,
 * which may land in a nested sub-menu; insertion and modification then build the new item through
 * MakeItem. Parent links and sub-menu handles must agree, because destruction, searches and the
 * cycle check follow them. TrackPopupMenu copies the tree first, lets a prompter or tracker choose
 * without the lock, and checks the answer against that copy.
 */
#include "platform/ui/menu.h"

#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/codepage.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/messages.h"

namespace {

// An item that opens a sub-menu keeps id 0, whatever number its creator passed, since that
// argument was the menu handle.
struct Item {
  std::string text;
  UINT id = 0;
  UINT flags = 0;     // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_SEPARATOR
  uintptr_t sub = 0;  // the sub-menu's handle value, 0 for none
};

// The parent field mirrors the sub field of the item holding this menu. Change both under the same
// lock, or the menu is refused elsewhere or reached after removal.
struct Menu {
  std::vector<Item> items;
  uintptr_t parent = 0;  // the menu that holds this one as a sub-menu
};

constexpr UINT kStateFlags = MF_CHECKED | MF_GRAYED | MF_DISABLED;

// Read without g_lock, hence atomic. The pointer is not owned here, so the tracker must outlive
// its registration and any call still using it.
std::atomic<plat::MenuTracker*> g_tracker{nullptr};
std::mutex g_lock;
// Map nodes do not move when other entries come or go, so a Menu pointer stays valid until its own
// entry is erased.
std::map<uintptr_t, Menu> g_menus;  // guarded by g_lock
uintptr_t g_next = 0x10000;         // guarded by g_lock; handles are never reused

// The caller must hold g_lock for as long as it uses the returned pointer.
Menu* Find(HMENU h) {
  auto it = g_menus.find(reinterpret_cast<uintptr_t>(h));
  return it == g_menus.end() ? nullptr : &it->second;
}

void DestroyLocked(uintptr_t h) {
  auto it = g_menus.find(h);
  if (it == g_menus.end()) return;
  // The items are moved out and the entry erased before the recursion, which then needs neither
  // the iterator nor the menu itself.
  std::vector<Item> items = std::move(it->second.items);
  g_menus.erase(it);
  for (const Item& i : items)
    if (i.sub) DestroyLocked(i.sub);
}

// The item an address names: the menu that holds it and its position.
struct Where {
  Menu* menu = nullptr;
  size_t pos = 0;
};

// A position refers to this menu alone. An id is searched depth first and the first match wins:
// with a sub-menu holding id 5 followed by a direct item 5, the one in the sub-menu is returned.
// An item that opens a sub-menu cannot be found by id, only by position.
Where Locate(Menu* m, UINT item, UINT flags) {
  if (!m) return {};
  if (flags & MF_BYPOSITION) return item < m->items.size() ? Where{m, item} : Where{};
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    if (it.sub) {
      if (Where w = Locate(Find(reinterpret_cast<HMENU>(it.sub)), item, flags); w.menu) return w;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
      return {m, i};
    }
  }
  return {};
}

// Walks up the parent links from `of`. Refusing such a link keeps the menus a tree, which the
// recursion in Locate and DestroyLocked needs in order to end.
bool IsAncestorOrSelf(uintptr_t candidate, uintptr_t of) {
  for (uintptr_t h = of; h;) {
    if (h == candidate) return true;
    auto it = g_menus.find(h);
    h = it == g_menus.end() ? 0 : it->second.parent;
  }
  return false;
}

// Builds an item from the arguments of Append/Insert/Modify; false when they
// are refused. A sub-menu is adopted by `owner`.
bool MakeItem(uintptr_t owner, UINT flags, UINT_PTR idOrMenu, const char* text, uintptr_t previousSub, Item* out) {
  Item it;
  it.flags = flags & (kStateFlags | MF_SEPARATOR);
  if (!(flags & MF_SEPARATOR)) it.text = text ? text : "";
  if (flags & MF_POPUP) {
    auto sub = g_menus.find(idOrMenu);
    // Refused are an unknown handle, a menu already held by another item, and a menu that would
    // contain itself. If A holds B, adding A to B walks from B up to A and fails. previousSub lets
    // ModifyMenuA keep the sub-menu its item already has.
    if (sub == g_menus.end() || (sub->second.parent && idOrMenu != previousSub) || IsAncestorOrSelf(idOrMenu, owner))
      return false;
    // Adoption happens here, before the item is stored, so callers must insert it without another
    // way to refuse.
    sub->second.parent = owner;
    it.sub = idOrMenu;
  } else if (!(flags & MF_SEPARATOR)) {
    it.id = UINT(idOrMenu);
  }
  *out = std::move(it);
  return true;
}

// With the parent cleared, the sub-menu lives on as a top-level menu and can be attached again.
void Detach(const Item& it) {
  if (!it.sub) return;
  auto sub = g_menus.find(it.sub);
  if (sub != g_menus.end()) sub->second.parent = 0;
}

std::vector<plat::MenuItemView> ViewLocked(uintptr_t h, int depth) {
  std::vector<plat::MenuItemView> out;
  auto m = g_menus.find(h);
  // The top menu is depth 0, so 17 levels are copied and anything deeper appears as a popup with
  // no items.
  if (m == g_menus.end() || depth > 16) return out;
  for (const Item& i : m->second.items) {
    plat::MenuItemView v;
    v.text = i.text;
    v.id = i.id;
    v.checked = (i.flags & MF_CHECKED) != 0;
    v.grayed = (i.flags & (MF_GRAYED | MF_DISABLED)) != 0;
    v.separator = (i.flags & MF_SEPARATOR) != 0;
    v.popup = i.sub != 0;
    if (i.sub) v.sub = ViewLocked(i.sub, depth + 1);
    out.push_back(std::move(v));
  }
  return out;
}

}  // namespace

HMENU CreatePopupMenu() {
  std::lock_guard g(g_lock);
  const uintptr_t h = g_next++;
  g_menus[h] = Menu{};
  return reinterpret_cast<HMENU>(h);
}

BOOL DestroyMenu(HMENU menu) {
  std::lock_guard g(g_lock);
  Menu* m = Find(menu);
  if (!m) return FALSE;
  // A sub-menu destroyed on its own leaves its parent's item without a menu.
  if (Menu* parent = m->parent ? Find(reinterpret_cast<HMENU>(m->parent)) : nullptr) {
    for (size_t i = 0; i < parent->items.size(); ++i)
      if (parent->items[i].sub == reinterpret_cast<uintptr_t>(menu)) {
        parent->items.erase(parent->items.begin() + long(i));
        break;
      }
  }
  DestroyLocked(reinterpret_cast<uintptr_t>(menu));
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  std::lock_guard g(g_lock);
  return Find(menu) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrMenu, const char* text) {
  // The largest position is clamped to the item count, which makes this an append. The lock is
  // left to InsertMenuA, as taking it here too would deadlock.
  return InsertMenuA(menu, 0xFFFFFFFF, flags | MF_BYPOSITION, idOrMenu, text);
}

BOOL InsertMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR idOrMenu, const char* text) {
  std::lock_guard g(g_lock);
  Menu* m = Find(menu);
  if (!m) return FALSE;
  Menu* target = m;
  size_t pos = m->items.size();
  if (flags & MF_BYPOSITION) {
    pos = std::min<size_t>(item, m->items.size());
  } else {
    Where w = Locate(m, item, flags);
    if (!w.menu) return FALSE;
    // By id, the new item goes in front of the match, in whichever nested menu holds it.
    target = w.menu;
    pos = w.pos;
  }
  uintptr_t owner = 0;
  // Locate returns a record, not a handle, so the owner's handle is recovered by comparing
  // addresses.
  for (auto& [h, mm] : g_menus)
    if (&mm == target) owner = h;
  Item it;
  if (!MakeItem(owner, flags, idOrMenu, text, 0, &it)) return FALSE;
  target->items.insert(target->items.begin() + long(pos), std::move(it));
  return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT item, UINT flags, UINT_PTR idOrMenu, const char* text) {
  std::lock_guard g(g_lock);
  Where w = Locate(Find(menu), item, flags);
  if (!w.menu) return FALSE;
  uintptr_t owner = 0;
  for (auto& [h, mm] : g_menus)
    if (&mm == w.menu) owner = h;
  Item& old = w.menu->items[w.pos];
  Item it;
  if (!MakeItem(owner, flags, idOrMenu, text, old.sub, &it)) return FALSE;
  // A replaced sub-menu is destroyed, as the item it belonged to is gone.
  if (old.sub && old.sub != it.sub) DestroyLocked(old.sub);
  w.menu->items[w.pos] = std::move(it);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
  std::lock_guard g(g_lock);
  Where w = Locate(Find(menu), item, flags);
  if (!w.menu) return FALSE;
  // Read before the erase, which destroys the item. Unlike RemoveMenu, this takes the whole
  // sub-menu tree along.
  const uintptr_t sub = w.menu->items[w.pos].sub;
  w.menu->items.erase(w.menu->items.begin() + long(w.pos));
  if (sub) DestroyLocked(sub);
  return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) {
  std::lock_guard g(g_lock);
  Where w = Locate(Find(menu), item, flags);
  if (!w.menu) return FALSE;
  // Must come before the erase, while the item still names its sub-menu.
  Detach(w.menu->items[w.pos]);
  w.menu->items.erase(w.menu->items.begin() + long(w.pos));
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard g(g_lock);
  Where w = Locate(Find(menu), item, flags);
  if (!w.menu) return DWORD(-1);
  Item& it = w.menu->items[w.pos];
  const DWORD previous = it.flags & MF_CHECKED;
  // Flags without MF_CHECKED clear the mark; the other state bits stay as they were.
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::lock_guard g(g_lock);
  Where w = Locate(Find(menu), item, flags);
  // Zero already means the item was enabled before, so a missing item needs a different value.
  if (!w.menu) return -1;
  Item& it = w.menu->items[w.pos];
  const BOOL previous = BOOL(it.flags & (MF_GRAYED | MF_DISABLED));
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return previous;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::lock_guard g(g_lock);
  Where w = Locate(Find(menu), item, flags);
  if (!w.menu) return kMenuStateAbsent;
  const Item& it = w.menu->items[w.pos];
  UINT state = it.flags;
  if (it.sub) {
    // A sub-menu's state carries its item count in the high byte.
    Menu* sub = Find(reinterpret_cast<HMENU>(it.sub));
    // The count is capped at 255 to fit eight bits: 3 items add 0x300, and 300 items add 0xFF00.
    state |= MF_POPUP | (UINT(sub ? std::min<size_t>(sub->items.size(), 255) : 0) << 8);
  }
  return state;
}

int GetMenuItemCount(HMENU menu) {
  std::lock_guard g(g_lock);
  Menu* m = Find(menu);
  return m ? int(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  std::lock_guard g(g_lock);
  Menu* m = Find(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return kMenuStateAbsent;
  const Item& it = m->items[size_t(position)];
  return it.sub ? kMenuStateAbsent : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::lock_guard g(g_lock);
  Menu* m = Find(menu);
  if (!m || position < 0 || size_t(position) >= m->items.size()) return nullptr;
  return reinterpret_cast<HMENU>(m->items[size_t(position)].sub);
}

int GetMenuStringA(HMENU menu, UINT item, char* buffer, int size, UINT flags) {
  std::lock_guard g(g_lock);
  Where w = Locate(Find(menu), item, flags);
  if (!w.menu) {
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  const std::string& text = w.menu->items[w.pos].text;
  // A null buffer asks for the length in bytes, without a terminator.
  if (!buffer) return int(text.size());
  if (size <= 0) return 0;
  return int(plat::CopyUtf8Bounded(buffer, size_t(size), text));
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  plat::MenuRequest request;
  request.owner = owner;
  request.point = POINT{x, y};
  // The copy is made under g_lock, which is free again before the choice, so menu calls made
  // meanwhile do not block. An unknown handle gives an empty copy and fails below.
  request.items = plat::MenuView(menu);
  if (request.items.empty()) return FALSE;
  plat::Prompter* prompter = plat::CurrentPrompter();
  plat::MenuTracker* tracker = g_tracker.load();
  UINT id = 0;
  // A prompter takes precedence over the tracker; with neither, id stays 0 and the call fails.
  if (prompter) id = prompter->ChooseMenuItem(request);
  else if (tracker) id = tracker->Track(menu, owner, request.point);
  // The answer is checked against the copy, so an id that is absent, grayed or under a grayed
  // sub-menu is dropped.
  if (id == 0 || !plat::MenuHasEnabledItem(request.items, id)) return FALSE;
  if (flags & TPM_RETURNCMD) return BOOL(id);
  PostMessage(owner, WM_COMMAND, WPARAM(id), 0);
  return TRUE;
}

namespace plat {

// Returns the previous tracker so that a caller can put it back.
MenuTracker* SetMenuTracker(MenuTracker* tracker) { return g_tracker.exchange(tracker); }

std::vector<MenuItemView> MenuView(HMENU menu) {
  std::lock_guard g(g_lock);
  return ViewLocked(reinterpret_cast<uintptr_t>(menu), 0);
}

UINT FindMenuPath(const std::vector<MenuItemView>& items, const std::string& path) {
  // Item texts may hold "/" themselves ("15 frames/sec"): a leaf matches the
  // whole rest of the path, a sub-menu its title and a "/".
  for (const MenuItemView& v : items) {
    if (v.separator || v.grayed) continue;
    if (!v.popup) {
      if (v.text == path) return v.id;
    } else if (path.size() > v.text.size() && path.compare(0, v.text.size(), v.text) == 0 &&
               path[v.text.size()] == '/') {
      // "View/15 frames/sec" enters "View" and looks for "15 frames/sec" there. A miss moves on to
      // the next sibling, so a second sub-menu with the same title is searched as well. Since 0
      // means not found, an item with id 0 cannot be reported.
      if (UINT id = FindMenuPath(v.sub, path.substr(v.text.size() + 1))) return id;
    }
  }
  return 0;
}

bool MenuHasEnabledItem(const std::vector<MenuItemView>& items, UINT id) {
  for (const MenuItemView& v : items) {
    // Skipping a grayed sub-menu also rules out everything beneath it, even items that are enabled
    // themselves.
    if (v.separator || v.grayed) continue;
    if (v.popup ? MenuHasEnabledItem(v.sub, id) : v.id == id) return true;
  }
  return false;
}

}  // namespace plat
