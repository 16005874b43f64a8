#pragma once
// A window side for viewer tests: records what a window sends, posts and
// times; a send can be routed to a handler (the manager, for a panel). It
// owns a real top-level window for the panel to draw its pictures into.
#include <algorithm>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/ui/window.h"
#include "viewer/window_link.h"

namespace vorn::viewer::test {

struct Message {
  UINT msg;
  WPARAM w;
  LPARAM l;
  bool operator==(const Message&) const = default;
};

class RecordingLink : public CWindowLink {
 public:
  RecordingLink() { window_.Create(nullptr, RECT{0, 0, 0, 0}, WS_POPUP | WS_VISIBLE); }
  ~RecordingLink() override {
    if (window_.m_hWnd) window_.DestroyWindow();
  }
  HWND Handle() const override { return window_.m_hWnd; }
  std::function<LRESULT(UINT, WPARAM, LPARAM)> onSend;
  LRESULT SendToParent(UINT m, WPARAM w, LPARAM l) override {
    {
      std::lock_guard<std::mutex> g(lock);
      sent.push_back({m, w, l});
    }
    return onSend ? onSend(m, w, l) : 0;
  }
  void PostToParent(UINT m, WPARAM w, LPARAM l) override {
    std::lock_guard<std::mutex> g(lock);
    postedToParent.push_back({m, w, l});
  }
  // A payload's post keeps its release, which the test then runs as the
  // receiver (or a queue that drops it) would.
  void PostToParentWithPayload(UINT m, WPARAM w, LPARAM l, plat::PayloadRelease release) override {
    std::lock_guard<std::mutex> g(lock);
    postedToParent.push_back({m, w, l});
    releases.push_back({l, release});
  }
  void PostToSelf(UINT m, WPARAM w, LPARAM l) override {
    std::lock_guard<std::mutex> g(lock);
    postedToSelf.push_back({m, w, l});
  }
  void SetTimer(UINT_PTR id, UINT) override { timersSet.push_back(id); }
  void KillTimer(UINT_PTR id) override { timersKilled.push_back(id); }

  int Count(const std::vector<Message>& list, UINT m) {
    std::lock_guard<std::mutex> g(lock);
    return int(std::count_if(list.begin(), list.end(), [&](const Message& x) { return x.msg == m; }));
  }
  // Hands the queued self-posts to `handler`, as the panel's loop would.
  template <typename Handler>
  void Pump(Handler&& handler) {
    std::vector<Message> pending;
    {
      std::lock_guard<std::mutex> g(lock);
      pending.swap(postedToSelf);
    }
    for (const Message& m : pending) handler(m.msg, m.w, m.l);
  }

  std::mutex lock;
  std::vector<Message> sent, postedToParent, postedToSelf;
  std::vector<std::pair<LPARAM, plat::PayloadRelease>> releases;
  std::vector<UINT_PTR> timersSet, timersKilled;

 private:
  plat::Window window_;
};

}  // namespace vorn::viewer::test
