#pragma once
// Internal state of the window tree and the thread queues, shared by the
// window, queue and input code of this folder.
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"

namespace plat::detail {

struct ThreadQueue;

// Every field but the first four is guarded by TreeLock().
struct WindowNode {
  HWND handle = nullptr;
  uint64_t ownerThread = 0;
  std::shared_ptr<ThreadQueue> queue;
  bool topLevel = false;

  Window* object = nullptr;  // null once destroyed
  bool dead = false;
  bool destroying = false;
  std::weak_ptr<WindowNode> parent;
  std::vector<std::shared_ptr<WindowNode>> children;  // z-order, index 0 on top
  RECT rect{};
  DWORD style = 0;
  DWORD exStyle = 0;
  std::string text;
  void* userData = nullptr;
  HCURSOR cursor = nullptr;
  RECT invalid{};
  bool erase = false;
  std::shared_ptr<Surface> framebuffer;  // top-level windows only
};

struct SentRecord {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;  // guarded by sender->m
  std::shared_ptr<ThreadQueue> sender;
};

struct TimerRecord {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  uint64_t due = 0;
  TIMERPROC proc = nullptr;
};

struct QueuedMessage {
  MSG msg;
  uint64_t seq = 0;
  PayloadRelease release = nullptr;  // called when the message is dropped
};
// Calls the releases of dropped messages. Outside every queue lock: a release
// is the poster's code.
void ReleaseDropped(std::vector<QueuedMessage>& dropped);

struct ThreadQueue {
  uint64_t threadId = 0;
  std::mutex m;
  std::condition_variable cv;
  // All guarded by m.
  std::deque<QueuedMessage> posted;
  std::deque<std::shared_ptr<SentRecord>> incoming;
  std::vector<TimerRecord> timers;
  uint64_t nextSeq = 1;
  bool quit = false;
  int quitCode = 0;
  bool paintPending = false;
  uint64_t paintSerial = 0;
  bool alive = true;
  UINT_PTR nextThreadTimerId = 0x10000;
};

// The queue posted messages are refused beyond, as Win32's quota does.
constexpr size_t kPostedLimit = 10000;

// Lock order: TreeLock before any ThreadQueue::m, never the other way.
// A framebuffer's lock may be taken under TreeLock (the resize copy), never
// TreeLock under it (surface.h).
std::mutex& TreeLock();
std::shared_ptr<WindowNode> FindLocked(HWND hwnd);
std::shared_ptr<WindowNode> Find(HWND hwnd);
std::vector<std::shared_ptr<WindowNode>>& TopLevelsLocked();  // newest first
std::shared_ptr<ThreadQueue> CurrentQueue();
bool IsVisibleLocked(const WindowNode& node);
POINT ScreenOriginLocked(const WindowNode& node);
LRESULT CallHandler(const std::shared_ptr<WindowNode>& node, UINT message, WPARAM wParam, LPARAM lParam);
// Posts to the window's owner; a mouse move replaces a mouse move to the same
// window still at the end of the queue.
// False when refused (the caller then owns any payload).
bool Post(const std::shared_ptr<WindowNode>& node, UINT message, WPARAM wParam, LPARAM lParam, bool coalesceMove,
          PayloadRelease release = nullptr);
HWND RegisterLocked(const std::shared_ptr<WindowNode>& node, const std::shared_ptr<WindowNode>& parent);
void UnregisterLocked(const std::shared_ptr<WindowNode>& node);
void DropWindowFromQueue(const std::shared_ptr<ThreadQueue>& q, HWND hwnd);
void WakeForPaint(const std::shared_ptr<ThreadQueue>& q);
// Input state that destruction clears (input.cpp).
void ForgetInputWindow(HWND hwnd);
bool IsInSubtreeLocked(const WindowNode& root, HWND hwnd);

}  // namespace plat::detail
