#pragma once
// The control's window, as far as the control object needs it now: whether it
// exists and how to destroy it. The window itself (message map, timers,
// panels) comes with the window work; until then a control has none.
class CControlWindow {
 public:
  virtual ~CControlWindow() = default;
  // User-interface thread. Runs the window's destruction: kills its timers,
  // disconnects every connection and drains the deferred queue, freeing each
  // queued network message. Called once, while the control's locks are alive.
  virtual void Destroy() = 0;
};
