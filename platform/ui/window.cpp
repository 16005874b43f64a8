/*
 * Creates, moves, shows, paints and destroys windows that live as nodes in one shared tree guarded
 * by TreeLock(). Public calls look a handle up, change the node under that lock, collect the
 * queues that owe a repaint in a Wakes list, and wake them after unlocking. Messages to handlers
 * also go out unlocked, because a handler may call straight back into these functions and the
 * mutex is not recursive. After such a message the window may be gone, so its state has to be
 * checked again. Drawing code gets its surface, origin and clip region from GetDrawTarget.
 */
#include "platform/ui/window.h"

#include <cstring>

#include "platform/base/debug.h"
#include "platform/base/thread.h"
#include "platform/ui/window_internal.h"

using namespace plat::detail;

namespace {

using Wakes = std::vector<std::shared_ptr<ThreadQueue>>;

RECT ClientRectOf(const WindowNode& n) { return {0, 0, RectWidth(n.rect), RectHeight(n.rect)}; }

// r is in the node's client coordinates and is shifted by each child's position on the way down:
// {25,10,60,50} becomes {-5,-10,30,30} for a child at (30,20), then is clipped to that child. An
// empty intersection ends the descent. Children that WS_CLIPCHILDREN would shield are reached only
// with allChildren.
void InvalidateLocked(WindowNode& node, RECT r, bool erase, bool allChildren, Wakes& wakes) {
  r = IntersectRect(r, ClientRectOf(node));
  if (IsRectEmpty(r) || node.dead) return;
  // One bounding rectangle is kept, not a region: {0,0,10,10} joined with {90,90,100,100} makes
  // all of {0,0,100,100} invalid.
  node.invalid = UnionRect(node.invalid, r);
  node.erase = node.erase || erase;
  wakes.push_back(node.queue);
  if (allChildren || !(node.style & WS_CLIPCHILDREN))
    for (auto& c : node.children)
      InvalidateLocked(*c, OffsetRect(r, -c->rect.left, -c->rect.top), erase, allChildren, wakes);
}

// One invalidation can list the same queue once per window, so each distinct queue is woken just
// once. Call it after TreeLock() is released.
void Wake(const Wakes& wakes) {
  for (size_t i = 0; i < wakes.size(); ++i) {
    bool seen = false;
    for (size_t j = 0; j < i; ++j) seen = seen || wakes[j] == wakes[i];
    if (!seen) WakeForPaint(wakes[i]);
  }
}

// The area is in the parent's client coordinates, the same space as node->rect. A top-level window
// has no parent, so nothing happens for it.
void InvalidateParentArea(const std::shared_ptr<WindowNode>& node, const RECT& area, Wakes& wakes) {
  if (auto p = node->parent.lock()) InvalidateLocked(*p, area, true, false, wakes);
}

// Removes a window and its subtree without running any handler.
void TeardownSilentlyLocked(const std::shared_ptr<WindowNode>& node, std::vector<std::shared_ptr<WindowNode>>& gone) {
  // A copy, because UnregisterLocked erases each child from node->children during the loop.
  auto children = node->children;
  for (auto& c : children) TeardownSilentlyLocked(c, gone);
  // Must come before UnregisterLocked, which clears node->object. With m_hWnd null, the object's
  // destructor returns at once and its Create can be used again.
  if (node->object) node->object->m_hWnd = nullptr;
  UnregisterLocked(node);
  gone.push_back(node);
}

// Second half of the silent teardown, run once TreeLock() is released: clears the input state and
// queue entries that still name the removed handles.
void FinishSilentTeardown(const std::vector<std::shared_ptr<WindowNode>>& gone) {
  for (auto& n : gone) {
    ForgetInputWindow(n->handle);
    DropWindowFromQueue(n->queue, n->handle);
  }
}

// Runs on the owner's thread. The order is WM_DESTROY for the window, full destruction of its
// children, then WM_NCDESTROY, so a parent's last message comes when the children it had are gone.
BOOL DestroyNode(const std::shared_ptr<WindowNode>& node) {
  plat::Window* object;
  {
    std::lock_guard lock(TreeLock());
    // The destroying flag makes a nested call, such as DestroyWindow from a WM_DESTROY handler,
    // return FALSE instead of starting over.
    if (node->dead || node->destroying) return FALSE;
    node->destroying = true;
    // Kept in a local because UnregisterLocked clears node->object before OnFinalMessage is due.
    object = node->object;
  }
  const HWND hwnd = node->handle;
  if (GetCapture() && Find(GetCapture())) {
    bool inside;
    {
      std::lock_guard lock(TreeLock());
      inside = IsInSubtreeLocked(*node, GetCapture());
    }
    if (inside) ReleaseCapture();
  }
  CallHandler(node, WM_DESTROY, 0, 0);
  std::vector<std::shared_ptr<WindowNode>> children;
  {
    std::lock_guard lock(TreeLock());
    // Copied only after WM_DESTROY, so children that the handler added or removed are accounted
    // for, and the loop is unaffected when each child leaves the list.
    children = node->children;
  }
  for (auto& c : children) {
    // CallHandler runs a handler on the calling thread, so a child owned by another thread is
    // removed without any messages.
    if (c->ownerThread == plat::CurrentThreadId()) {
      DestroyNode(c);
    } else {
      std::vector<std::shared_ptr<WindowNode>> gone;
      {
        std::lock_guard lock(TreeLock());
        TeardownSilentlyLocked(c, gone);
      }
      FinishSilentTeardown(gone);
    }
  }
  CallHandler(node, WM_NCDESTROY, 0, 0);
  Wakes wakes;
  {
    std::lock_guard lock(TreeLock());
    // Must precede UnregisterLocked: a dead node counts as invisible, and the parent would not
    // repaint the uncovered area.
    if (IsVisibleLocked(*node)) InvalidateParentArea(node, node->rect, wakes);
    UnregisterLocked(node);
  }
  Wake(wakes);
  ForgetInputWindow(hwnd);
  DropWindowFromQueue(node->queue, hwnd);
  if (object) {
    object->m_hWnd = nullptr;
    // Last use of the object in this function, after the handle has left the tree and the queue.
    object->OnFinalMessage(hwnd);
  }
  return TRUE;
}

// Sets the rectangle; a top-level framebuffer follows the size, keeping what
// still fits.
void SetRectLocked(WindowNode& node, const RECT& r) {
  const bool resized = RectWidth(r) != RectWidth(node.rect) || RectHeight(r) != RectHeight(node.rect);
  node.rect = r;
  if (node.topLevel && resized) {
    auto fresh = plat::Surface::Create(RectWidth(r), RectHeight(r));
    // Growing 800x600 to 1000x500 copies 800x500 pixels, and the new columns stay 0. Only the old
    // surface needs locking, since no other thread can reach the fresh one yet. The lock ends with
    // this block, before the assignment below can free the old surface and its mutex.
    if (fresh && node.framebuffer) {
      // Workers may still be drawing into the old one through their contexts.
      auto lock = node.framebuffer->Lock();
      int w = std::min(fresh->Width(), node.framebuffer->Width());
      int h = std::min(fresh->Height(), node.framebuffer->Height());
      for (int y = 0; y < h; ++y) std::memcpy(fresh->Row(y), node.framebuffer->Row(y), size_t(w) * 4);
    }
    node.framebuffer = fresh;
  }
}

// Shared by MoveWindow and SetWindowPos. The target is in parent coordinates, or screen
// coordinates for a top-level window. insertAfter matters only when zorder is set.
BOOL Reposition(HWND hwnd, const RECT& target, bool repaint, bool zorder, HWND insertAfter) {
  auto node = Find(hwnd);
  if (!node) return FALSE;
  RECT old;
  Wakes wakes;
  {
    std::lock_guard lock(TreeLock());
    old = node->rect;
    if (zorder) {
      auto parent = node->parent.lock();
      auto& list = parent ? parent->children : TopLevelsLocked();
      // The node is taken out before the position is searched, so indexes refer to the list
      // without it. Putting A after C in A,B,C leaves B,C, finds C at 1, inserts at 2 and gives
      // B,C,A. A handle that is not in the list leaves the position at 0, the top.
      std::erase_if(list, [&](const std::shared_ptr<WindowNode>& n) { return n.get() == node.get(); });
      size_t at = 0;
      if (insertAfter == HWND_BOTTOM) {
        at = list.size();
      } else if (insertAfter != HWND_TOP) {
        for (size_t i = 0; i < list.size(); ++i)
          if (list[i]->handle == insertAfter) at = i + 1;
      }
      list.insert(list.begin() + long(at), node);
    }
    SetRectLocked(*node, target);
    // The window repaints wholly at its new place, and the parent repaints the old rectangle that
    // may now be uncovered. A hidden window is skipped here, as ShowWindow invalidates it when it
    // appears.
    if (repaint && IsVisibleLocked(*node)) {
      InvalidateLocked(*node, ClientRectOf(*node), true, true, wakes);
      InvalidateParentArea(node, old, wakes);
    }
  }
  Wake(wakes);
  const bool moved = old.left != target.left || old.top != target.top;
  const bool sized = RectWidth(old) != RectWidth(target) || RectHeight(old) != RectHeight(target);
  // Sent only for what really changed, size before position, and with TreeLock() released so that
  // handlers can query the window.
  if (sized)
    SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MakePointParam(RectWidth(target), RectHeight(target)));
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MakePointParam(target.left, target.top));
  return TRUE;
}

}  // namespace

namespace plat {

Window::~Window() {
  if (!m_hWnd) return;
  auto node = Find(m_hWnd);
  // Only the owner's thread may run the destroy handlers; on any other thread the subtree is
  // removed silently.
  if (node && node->ownerThread == CurrentThreadId()) {
    DestroyNode(node);
  } else if (node) {
    std::vector<std::shared_ptr<WindowNode>> gone;
    {
      std::lock_guard lock(TreeLock());
      TeardownSilentlyLocked(node, gone);
    }
    FinishSilentTeardown(gone);
  }
  m_hWnd = nullptr;
}

HWND Window::Create(HWND parent, const RECT& rect, DWORD style) {
  CreateParams p;
  p.parent = parent;
  p.rect = rect;
  p.style = style;
  return Create(p);
}

// Sends WM_CREATE, WM_SIZE, WM_MOVE and, for a dialog, WM_INITDIALOG before returning. Returns
// null when a check fails, WM_CREATE answers -1 or a handler destroys the window.
HWND Window::Create(const CreateParams& params) {
  if (m_hWnd) return nullptr;
  const bool child = (params.style & WS_CHILD) != 0;
  // WS_CHILD and a parent must come together; either one alone is refused.
  if (child != (params.parent != nullptr)) return nullptr;
  RECT r = params.rect;
  // An inverted rectangle becomes an empty one: {10,10,5,40} turns into {10,10,10,40}, so width
  // and height are not negative.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  auto node = std::make_shared<WindowNode>();
  node->ownerThread = CurrentThreadId();
  node->queue = CurrentQueue();
  node->topLevel = !child;
  node->object = this;
  node->style = params.style;
  node->exStyle = params.exStyle;
  node->text = params.text;
  node->rect = r;
  if (!child) {
    // Allocated before registration, so that a thread finding the new handle also finds its
    // framebuffer.
    node->framebuffer = Surface::Create(RectWidth(r), RectHeight(r));
    if (!node->framebuffer) return nullptr;
  }
  {
    std::lock_guard lock(TreeLock());
    std::shared_ptr<WindowNode> parentNode;
    if (child) {
      // Looked up under the same lock as the registration, so the parent cannot die in between.
      parentNode = FindLocked(params.parent);
      if (!parentNode) return nullptr;
    }
    m_hWnd = RegisterLocked(node, parentNode);
  }
  const HWND hwnd = m_hWnd;
  CreateParams copy = params;
  // The handler gets a pointer to a local copy, valid only while this function runs; it must not
  // be kept.
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&copy)) == -1) {
    ::DestroyWindow(hwnd);
    m_hWnd = nullptr;
    return nullptr;
  }
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MakePointParam(RectWidth(r), RectHeight(r)));
  SendMessage(hwnd, WM_MOVE, 0, MakePointParam(r.left, r.top));
  if (params.dialog && IsWindow(hwnd)) SendMessage(hwnd, WM_INITDIALOG, 0, params.initParam);
  if (IsWindowVisible(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL Window::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

LRESULT Window::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(message, wParam, lParam);
}

LRESULT Window::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      // Clears the invalid area even though nothing is drawn; otherwise the window would still
      // count as needing paint.
      ValidateRect(m_hWnd, nullptr);
      return 0;
    case WM_CLOSE:
      ::DestroyWindow(m_hWnd);
      return 0;
    case WM_MOUSEWHEEL:
      // An unhandled wheel message climbs parent by parent until some WindowProc handles it or the
      // top-level window returns 0.
      if (HWND parent = GetParent(m_hWnd)) return SendMessage(parent, message, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}

// Reads and clears in one locked step, so an invalidation from another thread lands either in this
// update or in the next one.
PaintUpdate TakePaintUpdate(HWND hwnd) {
  PaintUpdate u;
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node) return u;
  u.rect = node->invalid;
  u.erase = node->erase;
  node->invalid = {};
  node->erase = false;
  return u;
}

// Origin and clip region are in framebuffer coordinates. An unknown handle gives an empty target;
// a hidden window gets its surface and origin but an empty region.
DrawTarget GetDrawTarget(HWND hwnd) {
  DrawTarget t;
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node) return t;
  // Walk up to the top-level window: its framebuffer, our origin in it.
  std::vector<std::shared_ptr<WindowNode>> chain{node};
  while (auto p = chain.back()->parent.lock()) chain.push_back(p);
  auto top = chain.back();
  t.surface = top->framebuffer;
  POINT o{};
  // Stops short of the top-level window, whose own position is on the screen and not in its
  // framebuffer. A panel at (10,20) inside a view at (100,50) gets origin (110,70).
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    o.x += chain[i]->rect.left;
    o.y += chain[i]->rect.top;
  }
  t.origin = o;
  if (!IsVisibleLocked(*node)) return t;
  t.visible = Region(OffsetRect(ClientRectOf(*node), o.x, o.y));
  // Ancestors' client areas, and siblings above each window that clips them.
  POINT childOrigin = o;
  for (size_t i = 0; i + 1 < chain.size(); ++i) {
    const auto& n = chain[i];
    const auto& parent = chain[i + 1];
    // Undoes one level of the sum above: (110,70) less the panel's (10,20) gives the view's origin
    // (100,50).
    POINT parentOrigin{childOrigin.x - n->rect.left, childOrigin.y - n->rect.top};
    t.visible.Intersect(OffsetRect(ClientRectOf(*parent), parentOrigin.x, parentOrigin.y));
    if (n->style & WS_CLIPSIBLINGS) {
      for (const auto& s : parent->children) {
        // Children are ordered from the top down, so the siblings before this window are the ones
        // covering it.
        if (s.get() == n.get()) break;
        if (s->style & WS_VISIBLE) t.visible.Subtract(OffsetRect(s->rect, parentOrigin.x, parentOrigin.y));
      }
    }
    childOrigin = parentOrigin;
  }
  if (node->style & WS_CLIPCHILDREN)
    for (const auto& c : node->children)
      if (c->style & WS_VISIBLE) t.visible.Subtract(OffsetRect(c->rect, o.x, o.y));
  // Surface::Row does no bounds check, so the region is also limited to the surface's real size.
  if (t.surface) t.visible.Intersect({0, 0, t.surface->Width(), t.surface->Height()});
  return t;
}

std::shared_ptr<Surface> GetFramebuffer(HWND hwnd) { return GetDrawTarget(hwnd).surface; }

}  // namespace plat

BOOL IsWindow(HWND hwnd) { return Find(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  return node && IsVisibleLocked(*node) ? TRUE : FALSE;
}

BOOL DestroyWindow(HWND hwnd) {
  auto node = Find(hwnd);
  if (!node || node->ownerThread != plat::CurrentThreadId()) return FALSE;
  return DestroyNode(node);
}

HWND GetParent(HWND hwnd) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node) return nullptr;
  auto p = node->parent.lock();
  return p ? p->handle : nullptr;
}

HWND GetAncestorTopLevel(HWND hwnd) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node) return nullptr;
  while (auto p = node->parent.lock()) node = p;
  return node->handle;
}

// Returns null on any thread but the owner's, so the raw object pointer is handed out only where
// its handlers run.
plat::Window* GetWindowObject(HWND hwnd) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  return node && node->ownerThread == plat::CurrentThreadId() ? node->object : nullptr;
}

DWORD GetWindowStyle(HWND hwnd) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  return node ? node->style : 0;
}

void SetWindowStyle(HWND hwnd, DWORD style) {
  std::lock_guard lock(TreeLock());
  // Visibility and the child flag keep their present values: ShowWindow changes the first with its
  // messages and repaints, and the second must match the parent link made at creation.
  if (auto node = FindLocked(hwnd)) node->style = (style & ~(WS_VISIBLE | WS_CHILD)) | (node->style & (WS_VISIBLE | WS_CHILD));
}

uint64_t GetWindowThreadId(HWND hwnd) {
  auto node = Find(hwnd);
  return node ? node->ownerThread : 0;
}

void* GetWindowUserData(HWND hwnd) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  return node ? node->userData : nullptr;
}

void SetWindowUserData(HWND hwnd, void* data) {
  std::lock_guard lock(TreeLock());
  if (auto node = FindLocked(hwnd)) node->userData = data;
}

BOOL SetWindowTextA(HWND hwnd, const char* text) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node) return FALSE;
  node->text = text ? text : "";
  return TRUE;
}

std::string GetWindowTextString(HWND hwnd) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  return node ? node->text : std::string();
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node || !rect) return FALSE;
  POINT o = ScreenOriginLocked(*node);
  *rect = {o.x, o.y, o.x + RectWidth(node->rect), o.y + RectHeight(node->rect)};
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node || !rect) return FALSE;
  *rect = ClientRectOf(*node);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node || !point) return FALSE;
  // A window has no separate frame here: its client area starts at the window's own corner, so the
  // same origin serves GetWindowRect.
  POINT o = ScreenOriginLocked(*node);
  point->x += o.x;
  point->y += o.y;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node || !point) return FALSE;
  POINT o = ScreenOriginLocked(*node);
  point->x -= o.x;
  point->y -= o.y;
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  RECT r{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  return Reposition(hwnd, r, repaint != FALSE, false, nullptr);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  RECT cur;
  {
    std::lock_guard lock(TreeLock());
    auto node = FindLocked(hwnd);
    if (!node) return FALSE;
    cur = node->rect;
  }
  RECT r = cur;
  // Moves first, then sizes from the moved corner: {10,10,110,60} with x=50, y=20, cx=200, cy=80
  // becomes {50,20,150,70}, then {50,20,250,100}.
  if (!(flags & SWP_NOMOVE)) r = OffsetRect(r, x - cur.left, y - cur.top);
  if (!(flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(cx, 0);
    r.bottom = r.top + std::max(cy, 0);
  }
  BOOL ok = Reposition(hwnd, r, !(flags & SWP_NOREDRAW), !(flags & SWP_NOZORDER), insertAfter);
  // Shown only after repositioning, so the window first appears at its new place.
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return ok;
}

// Returns the window's previous own WS_VISIBLE flag, whatever its ancestors' state. Nothing is
// sent or repainted when the flag already matches.
BOOL ShowWindow(HWND hwnd, int command) {
  auto node = Find(hwnd);
  if (!node) return FALSE;
  const bool show = command != SW_HIDE;
  bool was;
  {
    std::lock_guard lock(TreeLock());
    was = (node->style & WS_VISIBLE) != 0;
  }
  if (was == show) return was ? TRUE : FALSE;
  SendMessage(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
  Wakes wakes;
  {
    std::lock_guard lock(TreeLock());
    // The WM_SHOWWINDOW handler may have destroyed the window.
    if (node->dead) return was ? TRUE : FALSE;
    if (show) {
      node->style |= WS_VISIBLE;
      if (IsVisibleLocked(*node)) InvalidateLocked(*node, ClientRectOf(*node), true, true, wakes);
    } else {
      // Read before the flag is cleared, since afterwards the answer would be false and the parent
      // would not repaint the area.
      const bool visible = IsVisibleLocked(*node);
      node->style &= ~WS_VISIBLE;
      if (visible) InvalidateParentArea(node, node->rect, wakes);
    }
  }
  Wake(wakes);
  if (!show && GetCapture()) {
    bool inside;
    {
      std::lock_guard lock(TreeLock());
      inside = IsInSubtreeLocked(*node, GetCapture());
    }
    // A hidden window, or a child inside it, must not go on holding the mouse.
    if (inside) ReleaseCapture();
  }
  return was ? TRUE : FALSE;
}

namespace {

// Descends into the topmost visible child under the point, converting the point at each level, and
// returns the deepest window. Lower siblings at the same point are not tried.
std::shared_ptr<WindowNode> HitLocked(const std::shared_ptr<WindowNode>& node, POINT client) {
  for (const auto& c : node->children) {
    if (!(c->style & WS_VISIBLE) || !PtInRect(c->rect, client)) continue;
    return HitLocked(c, {client.x - c->rect.left, client.y - c->rect.top});
  }
  return node;
}

}  // namespace

HWND WindowFromPoint(POINT screen) {
  std::lock_guard lock(TreeLock());
  for (const auto& top : TopLevelsLocked()) {
    if (!(top->style & WS_VISIBLE) || !PtInRect(top->rect, screen)) continue;
    return HitLocked(top, {screen.x - top->rect.left, screen.y - top->rect.top})->handle;
  }
  return nullptr;
}

// Searches all levels, not just direct children, and returns hwnd itself when no visible child is
// hit.
HWND ChildWindowFromPoint(HWND hwnd, POINT client) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node || !PtInRect(ClientRectOf(*node), client)) return nullptr;
  return HitLocked(node, client)->handle;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  Wakes wakes;
  {
    std::lock_guard lock(TreeLock());
    auto node = FindLocked(hwnd);
    if (!node) return FALSE;
    // Coordinates are relative to the client area, and a null rect means all of it. Children are
    // included only where WS_CLIPCHILDREN is absent.
    InvalidateLocked(*node, rect ? *rect : ClientRectOf(*node), erase != FALSE, false, wakes);
  }
  Wake(wakes);
  return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node) return FALSE;
  // The invalid area is kept as one rectangle: it is cleared when covered.
  if (!rect || RectContains(*rect, node->invalid)) {
    node->invalid = {};
    node->erase = false;
  }
  return TRUE;
}

// Only looks: unlike TakePaintUpdate, it leaves the area invalid.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  if (!node) return FALSE;
  if (rect) *rect = node->invalid;
  return IsRectEmpty(node->invalid) ? FALSE : TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  bool due;
  {
    std::lock_guard lock(TreeLock());
    auto node = FindLocked(hwnd);
    if (!node) return FALSE;
    due = IsVisibleLocked(*node) && !IsRectEmpty(node->invalid);
  }
  // Paints at once through SendMessage, and only if the window is visible and has an invalid area.
  if (due) SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}
