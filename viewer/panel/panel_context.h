#pragma once
// What every part of a viewer panel shares: its index and window side, the
// timers it runs on that window, and the panel state that more than one part
// reads (state, channel, host style, caption flags, status text, geometry).
// The parts of the panel take it by reference and read it; the panel's state
// change and setters write it. Two parts write one field each: the drawing
// clears the status text, the statistics ask for a redraw.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/viewer_layout.h"
#include "viewer/window_link.h"

namespace vorn::viewer {

class CPanelContext {
 public:
  explicit CPanelContext(int index) : index(index), panelNumber(index) {}
  CPanelContext(const CPanelContext&) = delete;
  CPanelContext& operator=(const CPanelContext&) = delete;

  // User-interface thread. The window side; null before Create. Posts and
  // sends through it do nothing without one.
  std::unique_ptr<CWindowLink> link;
  void PostToParent(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (link) link->PostToParent(msg, wParam, lParam);
  }
  void PostToSelf(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (link) link->PostToSelf(msg, wParam, lParam);
  }
  void SendToParent(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (link) link->SendToParent(msg, wParam, lParam);
  }

  // User-interface thread. Timers on the panel's window; the panel keeps its
  // own list so that a kill of a timer it never started does not reach the
  // window, and tests can ask what runs.
  void SetTimer(UINT_PTR id, UINT ms);
  void KillTimer(UINT_PTR id);
  bool TimerRunning(UINT_PTR id) const;

  // User-interface thread only.
  int index;                      // every message to the parent carries it
  PanelRect rect;                 // in the manager's window
  int state = 0;                  // 0 no video, 4 connecting, 6 playing, 8, 9 stopped
  uint8_t playback = 0;
  bool errorShown = false;
  int channel = -1;               // -1 none yet, 0 none, 254 remote control, 255 service group
  int modelClass = 1;             // 3 shows the caption-bar buttons
  uint16_t iconStyle = 0;
  int32_t captionFlags[12] = {1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1};
  uint16_t viewMode = 1;
  double recDuration = 600.0;
  std::string statusText;
  bool redrawNeeded = false;
  int HostStyle() const { return iconStyle & 0xFFF; }

  // Copies that the recording and the drawing read on the frame thread.
  std::atomic<int> panelNumber, stateAtomic{0}, channelAtomic{-1}, iconStyleAtomic{0};

 private:
  std::vector<UINT_PTR> runningTimers_;  // user-interface thread only
};

}  // namespace vorn::viewer
