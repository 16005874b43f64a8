/*
 * Runs a popup menu as a modal loop on the calling thread. Track reads the items once through
 * MenuView, covers the top-level window's client area with a Root window that gets the focus and
 * the mouse capture, and opens the first Level. Root turns mouse and key messages into calls on
 * the Session, which opens and closes Levels and records the chosen id, while a Level only finds
 * hits and paints itself. The loop ends when the Session is done, or when the frame callback, the
 * message pump or the loss of the top-level window stops it.
 */
#include "platform/gdi/menu_window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"

namespace plat {
namespace {

constexpr COLORREF kBack = RGB(240, 240, 240), kText = RGB(0, 0, 0), kGrey = RGB(150, 150, 150),
                   kHot = RGB(0, 120, 215), kHotText = RGB(255, 255, 255), kFrame = RGB(120, 120, 120);

struct Level;

// The menu as the user works it: its open levels, innermost last.
struct Session {
  HWND top = nullptr;
  // A level's index here equals its depth. The unique_ptr keeps each Level at one address while
  // the vector grows, so references held by Choose and the key handler survive an Open.
  std::vector<std::unique_ptr<Level>> levels;
  bool done = false;
  // Stays 0 until an item is chosen, so a cancelled menu yields 0.
  UINT chosen = 0;
  void Open(const std::vector<MenuItemView>& items, POINT topClient);
  void CloseFrom(size_t depth);
  // The innermost level under a point of the top-level client area.
  Level* At(POINT topClient, size_t* depth);
  void Choose(size_t depth, int index);
};

struct Level final : Window {
  Session* session = nullptr;
  size_t depth = 0;
  std::vector<MenuItemView> items;
  // Parallel to items, in the level's own client coordinates; each row starts where the one before
  // it ends.
  std::vector<RECT> rows;
  // -1 when nothing is hot. The mouse can make a grayed item hot, but Paint does not highlight it.
  int hot = -1;
  RECT place{};  // in the top-level client area

  // Returns -1 for separators, the border and points outside. A grayed item still returns its
  // index, so callers must check for that. Rows are half-open: with rows 2..22 and 22..42, y = 22
  // belongs to the second.
  int Hit(POINT client) const {
    for (size_t i = 0; i < rows.size(); ++i)
      if (client.x >= rows[i].left && client.x < rows[i].right && client.y >= rows[i].top && client.y < rows[i].bottom)
        return items[i].separator ? -1 : int(i);
    return -1;
  }
  void SetHot(int i) {
    if (i == hot) return;
    hot = i;
    InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  void Paint() {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    if (dc) {
      RECT all{0, 0, place.right - place.left, place.bottom - place.top};
      HBRUSH back = CreateSolidBrush(kBack), hotBrush = CreateSolidBrush(kHot), frame = CreateSolidBrush(kFrame);
      FillRect(dc, &all, back);
      FrameRect(dc, &all, frame);
      // A new context is OPAQUE with a white background, which would paint a white cell over the
      // hot row's highlight.
      SetBkMode(dc, TRANSPARENT);
      HPEN pen = CreatePen(PS_SOLID, 1, kFrame);
      HGDIOBJ oldPen = SelectObject(dc, pen);
      for (size_t i = 0; i < items.size(); ++i) {
        const MenuItemView& v = items[i];
        const RECT& r = rows[i];
        if (v.separator) {
          MoveToEx(dc, r.left + 4, (r.top + r.bottom) / 2, nullptr);
          LineTo(dc, r.right - 4, (r.top + r.bottom) / 2);
          continue;
        }
        const bool isHot = int(i) == hot && !v.grayed;
        if (isHot) FillRect(dc, &r, hotBrush);
        SetTextColor(dc, v.grayed ? kGrey : isHot ? kHotText : kText);
        if (v.checked) TextOutA(dc, r.left + 5, r.top + 2, "\xE2\x9C\x93", 3);  // a check mark
        TextOutA(dc, r.left + 22, r.top + 2, v.text.c_str(), int(v.text.size()));
        if (v.popup) TextOutA(dc, r.right - 14, r.top + 2, ">", 1);
      }
      SelectObject(dc, oldPen);
      DeleteObject(pen);
      DeleteObject(back);
      DeleteObject(hotBrush);
      DeleteObject(frame);
    }
    EndPaint(m_hWnd, &ps);
  }
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_PAINT) {
      Paint();
      return 0;
    }
    return DefWindowProc(m, w, l);
  }
};

// The root level holds the mouse and the keys for the whole menu.
struct Root final : Window {
  Session* session = nullptr;
  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override;
};

// Lays out, places and shows one more level behind the existing ones. The items are copied, so the
// level does not depend on the caller's vector.
void Session::Open(const std::vector<MenuItemView>& items, POINT at) {
  auto level = std::make_unique<Level>();
  level->session = this;
  level->depth = levels.size();
  level->items = items;
  // This context and the one from BeginPaint both start with the stock font, so widths measured
  // here match what Paint draws.
  HDC dc = GetDC(top);
  int width = DrawnMenuTracker::kMinWidth, y = 2;
  for (const MenuItemView& v : items) {
    SIZE size{};
    if (dc && !v.separator) GetTextExtentPoint32A(dc, v.text.c_str(), int(v.text.size()), &size);
    // The 44 pixels are 22 left of the text for the check mark and 22 right of it for the sub-menu
    // arrow. A 50-pixel text needs 94, so the minimum of 120 wins; a 100-pixel text gives 144.
    width = std::max(width, int(size.cx) + 44);
  }
  if (dc) ReleaseDC(top, dc);
  for (const MenuItemView& v : items) {
    const int h = v.separator ? DrawnMenuTracker::kSeparatorHeight : DrawnMenuTracker::kItemHeight;
    level->rows.push_back(RECT{2, y, width - 2, y + h});
    // Starting at 2, an item, a separator and an item take 2..22, 22..29 and 29..49; the closing
    // border makes the height 51.
    y += h;
  }
  // Kept inside the top-level window where it fits.
  RECT client{};
  GetClientRect(top, &client);
  const int height = y + 2;
  // In a client area 300 wide, a 120-pixel menu asked for at x = 250 moves to 180. One larger than
  // the client area starts at 0 and is cut off at the far edge.
  if (at.x + width > client.right) at.x = std::max<LONG>(0, client.right - width);
  if (at.y + height > client.bottom) at.y = std::max<LONG>(0, client.bottom - height);
  level->place = RECT{at.x, at.y, at.x + width, at.y + height};
  level->Create(top, level->place, WS_CHILD | WS_VISIBLE);
  SetWindowPos(level->m_hWnd, HWND_TOP, 0, 0, 0, 0, 0x0001 | 0x0002);  // no size, no move: raise only
  levels.push_back(std::move(level));
}

// Closes from the innermost level down to `depth`, and 0 closes them all. The top level is
// invalidated to repaint what the closed levels covered; when no level remains, Track does that
// itself.
void Session::CloseFrom(size_t depth) {
  while (levels.size() > depth) {
    levels.back()->DestroyWindow();
    levels.pop_back();
  }
  if (!levels.empty()) InvalidateRect(top, nullptr, FALSE);
}

Level* Session::At(POINT p, size_t* depth) {
  // Innermost first, because a sub-menu overlaps its parent by 2 pixels or more and must win
  // there.
  for (size_t i = levels.size(); i-- > 0;) {
    const RECT& r = levels[i]->place;
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
      *depth = i;
      return levels[i].get();
    }
  }
  return nullptr;
}

// Accepts the -1 that Hit returns and ignores it, as it does grayed items and separators. A popup
// item replaces any deeper levels with its own sub-menu and leaves the menu running; any other
// item ends it.
void Session::Choose(size_t depth, int index) {
  Level& level = *levels[depth];
  if (index < 0 || size_t(index) >= level.items.size()) return;
  const MenuItemView& v = level.items[size_t(index)];
  if (v.grayed || v.separator) return;
  if (v.popup) {
    CloseFrom(depth + 1);
    const RECT& row = level.rows[size_t(index)];
    Open(v.sub, POINT{level.place.right - 2, level.place.top + row.top});
    return;
  }
  chosen = v.id;
  done = true;
}

LRESULT Root::WindowProc(UINT m, WPARAM w, LPARAM l) {
  Session& s = *session;
  const auto topPoint = [&] {
    // The casts keep the sign: under capture the mouse can be left of or above the window, and
    // 0xFFFF must read as -1, not 65535.
    POINT p{int16_t(uint16_t(l & 0xFFFF)), int16_t(uint16_t((l >> 16) & 0xFFFF))};
    ClientToScreen(m_hWnd, &p);
    ScreenToClient(s.top, &p);
    return p;
  };
  switch (m) {
    case WM_MOUSEMOVE: {
      size_t depth = 0;
      const POINT p = topPoint();
      if (Level* level = s.At(p, &depth)) {
        const int hit = level->Hit(POINT{p.x - level->place.left, p.y - level->place.top});
        level->SetHot(hit);
        if (hit >= 0 && level->items[size_t(hit)].popup && !level->items[size_t(hit)].grayed) {
          // The open sub-menu is recognised by its top edge matching this row's; if it matches, it
          // is left as it is.
          if (s.levels.size() <= depth + 1 ||
              s.levels[depth + 1]->place.top != level->place.top + level->rows[size_t(hit)].top)
            s.Choose(depth, hit);
        } else if (hit >= 0) {
          // Moving to an item without a usable sub-menu closes the deeper levels. Separators and
          // borders give -1 and leave them open.
          s.CloseFrom(depth + 1);
        }
      }
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      size_t depth = 0;
      if (!s.At(topPoint(), &depth)) s.done = true;  // a click outside closes the menu
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      size_t depth = 0;
      const POINT p = topPoint();
      // Choosing happens on release. A release outside every level does nothing, and so does one
      // at the corner where a menu opened, since the first row starts 2 pixels in.
      if (Level* level = s.At(p, &depth))
        s.Choose(depth, level->Hit(POINT{p.x - level->place.left, p.y - level->place.top}));
      return 0;
    }
    case WM_KEYDOWN: {
      // Keys go to the innermost level. levels is never empty here: Track opens the first level
      // before giving Root the focus, and Left and Escape close a level only when another remains.
      Level& level = *s.levels.back();
      const int n = int(level.items.size());
      const auto step = [&](int d) {
        for (int k = 1; k <= n; ++k) {
          // Wraps round and skips separators and grayed items. With n = 5 and nothing hot, Down
          // gives (-1 + 1 + 5) % 5 = 0 and Up gives (0 - 1 + 5) % 5 = 4. The n * k term keeps the
          // dividend from going negative, and an empty level never enters the loop.
          const int i = ((level.hot < 0 ? (d > 0 ? -1 : 0) : level.hot) + d * k + n * k) % n;
          if (!level.items[size_t(i)].separator && !level.items[size_t(i)].grayed) return level.SetHot(i);
        }
      };
      if (w == VK_DOWN) step(1);
      else if (w == VK_UP) step(-1);
      else if (w == VK_RETURN || (w == VK_RIGHT && level.hot >= 0 && level.items[size_t(level.hot)].popup)) {
        if (level.hot >= 0) s.Choose(level.depth, level.hot);
        if (!s.done && s.levels.back()->depth > level.depth) s.levels.back()->SetHot(-1);
      } else if (w == VK_ESCAPE || w == VK_LEFT) {
        if (s.levels.size() > 1) s.CloseFrom(s.levels.size() - 1);
        else if (w == VK_ESCAPE) s.done = true;
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // lParam names the window gaining the capture; if it is another one, the menu would no
      // longer see the mouse, so it ends.
      if (ParamToHandle(uintptr_t(l)) != m_hWnd) s.done = true;
      return 0;
    default: return DefWindowProc(m, w, l);
  }
}

}  // namespace

UINT DrawnMenuTracker::Track(HMENU menu, HWND owner, POINT screen) {
  Session s;
  s.top = GetAncestorTopLevel(owner);
  const std::vector<MenuItemView> items = MenuView(menu);
  if (!s.top || items.empty()) return 0;
  // An invisible window over the whole top level takes the mouse and keys.
  Root root;
  // Set before Create, because WindowProc dereferences it for every message, including those sent
  // during creation.
  root.session = &s;
  RECT client{};
  GetClientRect(s.top, &client);
  if (!root.Create(s.top, client, WS_CHILD | WS_VISIBLE)) return 0;
  POINT at = screen;
  ScreenToClient(s.top, &at);
  s.Open(items, at);
  const HWND previousFocus = SetFocus(root.m_hWnd);
  SetCapture(root.m_hWnd);
  while (!s.done) {
    if (frame_ && !frame_()) break;
    // The pump may run code that destroys the top-level window, so it is checked again each round.
    if (!PumpFor(10) || !IsWindow(s.top)) break;
  }
  // Only the menu's own capture is released; one taken by another window stays.
  if (GetCapture() == root.m_hWnd) ReleaseCapture();
  s.CloseFrom(0);
  root.DestroyWindow();
  if (IsWindow(previousFocus)) SetFocus(previousFocus);
  InvalidateRect(s.top, nullptr, FALSE);
  return s.done ? s.chosen : 0;
}

}  // namespace plat
