#pragma once
// A window that logs what it receives and lets a test hook any message.
#include <functional>
#include <vector>

#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class RecordingWindow : public plat::Window {
 public:
  std::vector<Received> log;
  std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> hook;  // true: handled

  LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
    log.push_back({m, w, l});
    LRESULT r = 0;
    if (hook && hook(m, w, l, &r)) return r;
    return DefWindowProc(m, w, l);
  }
  std::vector<Received> Of(UINT message) const {
    std::vector<Received> out;
    for (const auto& r : log)
      if (r.message == message) out.push_back(r);
    return out;
  }
};
