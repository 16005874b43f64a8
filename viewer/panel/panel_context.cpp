/*
 * Keeps runningTimers_ in step with the calls passed to the window, so TimerRunning() can answer
 * from the list alone.
 */
#include "viewer/panel/panel_context.h"

#include <algorithm>

namespace vorn::viewer {

void CPanelContext::SetTimer(UINT_PTR id, UINT ms) {
  if (!TimerRunning(id)) runningTimers_.push_back(id);
  // Setting a running id again still reaches the link, though it stays listed once.
  if (link) link->SetTimer(id, ms);
}

void CPanelContext::KillTimer(UINT_PTR id) {
  const auto it = std::find(runningTimers_.begin(), runningTimers_.end(), id);
  if (it == runningTimers_.end()) return;
  runningTimers_.erase(it);
  if (link) link->KillTimer(id);
}

bool CPanelContext::TimerRunning(UINT_PTR id) const {
  return std::find(runningTimers_.begin(), runningTimers_.end(), id) != runningTimers_.end();
}

}  // namespace vorn::viewer
