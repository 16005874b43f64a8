#pragma once
// The control's window: a child of the host's window, created as a dialog so
// that it receives WM_INITDIALOG after WM_CREATE, WM_SIZE and WM_MOVE. Every
// message goes to the control's message map; what no entry handles goes to
// the default handling, except private ids (WM_USER and above), which are
// answered 0 and otherwise ignored.
//
// User-interface thread only: the window belongs to the thread that creates
// it, and the control is created and driven on that thread.
#include "control/message_map.h"
#include "platform/ui/window.h"

// Private window and deferred-queue messages the window serves itself.
namespace ctrlmsg {
constexpr UINT NetworkMessage = 0x1300;   // wParam 1, lParam the library's message
constexpr UINT DeviceErrorCode = 0x415;   // key, error code
constexpr UINT ResizeMonitor = 0x417;     // width, height (ResizeMonitor)
constexpr UINT MonitorLooped = 0x435;     // 0, 0
constexpr UINT MonitorCleaned = 0x436;    // key, 0
// What the viewer manager tells the control of the user's mouse on the panels.
constexpr UINT PanelSelected = 0x4C9;     // panel index, 0
constexpr UINT PanelDoubleClicked = 0x4CA;  // the focused panel, 0; sent only when the grid switched
constexpr UINT PanelsSwapped = 0x4CB;     // source panel, target panel of a drop
constexpr UINT MousePosition = 0x4CC;     // 0, address of {x, y} valid during the send
constexpr UINT DroppedOutside = 0x4CD;    // source panel, address of {x, y} valid during the send
constexpr UINT ServiceGroupChanged = 0x4F9;  // WM_USER+249: panel, a std::string* group text the sender frees
// Remote mouse control and bookmarks, from the panels (through the manager)
// and from the bookmark dialog.
constexpr UINT RequestBookmarks = 0x4F1;     // WM_USER+241: panel, the panel's bookmark time
constexpr UINT AddBookmark = 0x4F2;          // WM_USER+242: a new bookmarkInfo the handler deletes, the connection's key
constexpr UINT RemoteMouse = 0x4F8;          // WM_USER+248: button code, packed client position
constexpr UINT RemoteControlToggle = 0x4FB;  // WM_USER+251: panel, 1 on or 0 off
}  // namespace ctrlmsg

// The control window's timers and their periods in milliseconds.
namespace ctrltimer {
constexpr UINT_PTR FrameRateCheck = 1;
constexpr UINT FrameRateCheckMs = 10000;  // long enough for five rate samples
constexpr UINT_PTR FrameRateSample = 2;
constexpr UINT FrameRateSampleMs = 2000;
constexpr UINT_PTR UserStatus = 3;
constexpr UINT UserStatusMs = 3000;       // one-user devices are asked for their user count this often
constexpr UINT_PTR RestartPlay = 4;       // set when a restart is due
constexpr UINT_PTR DefaultFrameRate = 5;  // 500, once; set by the play path
constexpr UINT_PTR DrainQueue = 100;
constexpr UINT DrainQueueMs = 10;         // how long a reply or an error may wait for the user-interface thread
constexpr UINT_PTR RemoteControl = 101;   // 1000; set while remote control runs
}  // namespace ctrltimer

class CControlWindow : public plat::Window {
 public:
  CControlWindow() = default;
  // `map` belongs to the control and outlives the window.
  explicit CControlWindow(const CMessageMap* map) : m_map(map) {}

  // Creates the window as a visible child of `parent` at `rect` (parent
  // client coordinates). Null when the parent is not a window of this thread.
  HWND CreateIn(HWND parent, const RECT& rect);
  // Destroys the window when it still exists (WM_DESTROY runs the control's
  // teardown of the window); harmless afterwards. Called while the control's
  // locks are alive.
  virtual void Destroy();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  const CMessageMap* m_map = nullptr;
};
