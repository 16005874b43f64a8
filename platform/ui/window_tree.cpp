/*
 * Holds the window tree itself: the map from handles to nodes, the list of top-level windows and
 * the lock over both. RegisterLocked links a node in and UnregisterLocked takes it out and marks
 * it dead, while other holders may keep the node alive. Functions ending in Locked expect the
 * caller to hold TreeLock(). Post and CallHandler are the two ways to a window: through its
 * owner's queue, or directly on the calling thread.
 */
#include <atomic>
#include <unordered_map>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/thread.h"
#include "platform/ui/window_internal.h"

namespace plat::detail {
namespace {

// Allocated once and not freed, like the lock and list below, so windows destroyed during static
// destruction can still use it.
std::unordered_map<uintptr_t, std::shared_ptr<WindowNode>>& Map() {
  static auto* map = new std::unordered_map<uintptr_t, std::shared_ptr<WindowNode>>();
  return *map;
}

// Handles are never reused; even values, so they never collide with the
// small markers such as HWND_BOTTOM.
std::atomic<uintptr_t> g_nextHandle{0x10000};


}  // namespace

std::mutex& TreeLock() {
  static auto* lock = new std::mutex();
  return *lock;
}

std::vector<std::shared_ptr<WindowNode>>& TopLevelsLocked() {
  static auto* list = new std::vector<std::shared_ptr<WindowNode>>();
  return *list;
}

std::shared_ptr<WindowNode> FindLocked(HWND hwnd) {
  auto it = Map().find(reinterpret_cast<uintptr_t>(hwnd));
  if (it == Map().end() || it->second->dead) return nullptr;
  return it->second;
}

std::shared_ptr<WindowNode> Find(HWND hwnd) {
  if (!hwnd) return nullptr;
  std::lock_guard lock(TreeLock());
  return FindLocked(hwnd);
}

bool IsVisibleLocked(const WindowNode& node) {
  const WindowNode* n = &node;
  while (n) {
    if (n->dead || !(n->style & WS_VISIBLE)) return false;
    auto p = n->parent.lock();
    // A child whose parent no longer exists ends here too and counts as hidden, because only a
    // real top-level window may end the chain.
    if (!p) return n->topLevel;
    n = p.get();
  }
  return false;
}

POINT ScreenOriginLocked(const WindowNode& node) {
  POINT o{};
  const WindowNode* n = &node;
  // Keeps the current ancestor alive while n points at it, as parent links are weak.
  std::shared_ptr<WindowNode> hold;
  while (n) {
    o.x += n->rect.left;
    o.y += n->rect.top;
    hold = n->parent.lock();
    n = hold.get();
  }
  return o;
}

bool IsInSubtreeLocked(const WindowNode& root, HWND hwnd) {
  if (root.handle == hwnd) return true;
  for (const auto& c : root.children)
    if (IsInSubtreeLocked(*c, hwnd)) return true;
  return false;
}

LRESULT CallHandler(const std::shared_ptr<WindowNode>& node, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* object;
  {
    std::lock_guard lock(TreeLock());
    // The pointer is read under the lock but called after it, so the handler can use functions
    // that take TreeLock(). A dead window yields 0.
    object = node->dead ? nullptr : node->object;
  }
  return object ? object->WindowProc(message, wParam, lParam) : 0;
}

bool Post(const std::shared_ptr<WindowNode>& node, UINT message, WPARAM wParam, LPARAM lParam, bool coalesceMove,
          PayloadRelease release) {
  ThreadQueue& q = *node->queue;
  std::lock_guard lock(q.m);
  if (!q.alive) return false;
  MSG msg{node->handle, message, wParam, lParam, plat::GetTickCount(), {}};
  // Comes before the limit check, so a move can replace the last one even in a full queue. The
  // entry keeps its sequence number.
  if (coalesceMove && !q.posted.empty()) {
    MSG& last = q.posted.back().msg;
    if (last.hwnd == node->handle && last.message == WM_MOUSEMOVE && message == WM_MOUSEMOVE) {
      last = msg;
      return true;
    }
  }
  if (q.posted.size() >= kPostedLimit) return false;
  q.posted.push_back({msg, q.nextSeq++, release});
  q.cv.notify_all();
  return true;
}

// Registration of a new node (window.cpp side helpers below).
HWND RegisterLocked(const std::shared_ptr<WindowNode>& node, const std::shared_ptr<WindowNode>& parent) {
  // Handles run 0x10000, 0x10002 and so on. A new node goes to the front of its list, on top of
  // its siblings.
  node->handle = reinterpret_cast<HWND>(g_nextHandle.fetch_add(2));
  Map()[reinterpret_cast<uintptr_t>(node->handle)] = node;
  if (parent) {
    node->parent = parent;
    parent->children.insert(parent->children.begin(), node);
  } else {
    TopLevelsLocked().insert(TopLevelsLocked().begin(), node);
  }
  return node->handle;
}

void UnregisterLocked(const std::shared_ptr<WindowNode>& node) {
  // Tells code still holding the node, such as ShowWindow after its message, that the window is
  // gone.
  node->dead = true;
  node->object = nullptr;
  Map().erase(reinterpret_cast<uintptr_t>(node->handle));
  auto remove = [&](std::vector<std::shared_ptr<WindowNode>>& list) {
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == node.get()) {
        list.erase(it);
        return;
      }
  };
  if (auto p = node->parent.lock())
    remove(p->children);
  else
    remove(TopLevelsLocked());
}

}  // namespace plat::detail
