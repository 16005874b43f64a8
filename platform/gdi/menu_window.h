#pragma once
// The drawn popup menu: a child window of the owner's top-level window, drawn
// into its framebuffer, that holds the mouse while it is open. Items highlight
// under the mouse and with the arrow keys; a sub-menu opens beside its item
// on hover, a click or the right arrow; a click on an item or Enter chooses
// it; Escape, the left arrow (in a sub-menu) or a click outside closes.
//
// User-interface thread. Track runs its own loop until the menu closes,
// calling `frame` once per round so the program can feed input and present
// (false from it cancels the menu).
#include <functional>

#include "platform/ui/menu.h"

namespace plat {

class DrawnMenuTracker final : public MenuTracker {
 public:
  explicit DrawnMenuTracker(std::function<bool()> frame) : frame_(std::move(frame)) {}
  UINT Track(HMENU menu, HWND owner, POINT screen) override;

  static constexpr int kItemHeight = 20, kSeparatorHeight = 7, kMinWidth = 120;

 private:
  std::function<bool()> frame_;
};

}  // namespace plat
