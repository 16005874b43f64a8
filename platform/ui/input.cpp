/*
 * Turns injected mouse and key events into posted window messages, and keeps the capture, focus,
 * key, click and cursor state that those events and the Win32-style calls share. InjectMouse
 * chooses a target, updates the key table and click record under the state lock, then posts after
 * releasing it; InjectKey does the same with the focus window. SetCapture, ReleaseCapture and
 * SetFocus store the new window first and notify the old one afterwards, outside the lock. Cursor
 * shapes live on the window nodes instead, under the tree lock.
 */
#include "platform/ui/input.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/base/clock.h"
#include "platform/base/settings.h"
#include "platform/ui/window_internal.h"

using namespace plat::detail;

namespace {

// Input state is process-wide, as one user drives one display.
struct InputState {
  // Guards the fields below. It is not recursive, so it has to be released before a message is
  // sent: a window procedure that calls GetFocus or GetKeyState would otherwise block on it.
  std::mutex m;
  HWND capture = nullptr;
  HWND focus = nullptr;
  HWND lastMouseWindow = nullptr;
  // Indexed by virtual key code; mouse buttons use their VK_ codes in the same table.
  std::array<bool, 256> keys{};
  // The last button press, for double clicks.
  UINT lastDownMessage = 0;
  HWND lastDownWindow = nullptr;
  uint64_t lastDownTime = 0;
  POINT lastDownPoint{};
  int cursorCount = 0;
  POINT cursor{};
  // Zero until SetScreenSize or the first size query fills it in.
  int screenWidth = 0;
  int screenHeight = 0;
};

InputState& State() {
  // Allocated once and not deleted, so the mutex stays usable while other static objects are being
  // destroyed at exit.
  static auto* state = new InputState();
  return *state;
}

constexpr int kDoubleClickDistance = 4;

// The caller holds the state lock. The result reflects the table at that moment, so key changes
// must be stored first.
WPARAM KeyFlagsLocked(const InputState& s) {
  WPARAM w = 0;
  if (s.keys[VK_LBUTTON]) w |= MK_LBUTTON;
  if (s.keys[VK_RBUTTON]) w |= MK_RBUTTON;
  if (s.keys[VK_MBUTTON]) w |= MK_MBUTTON;
  if (s.keys[VK_SHIFT]) w |= MK_SHIFT;
  if (s.keys[VK_CONTROL]) w |= MK_CONTROL;
  return w;
}

void ScreenSizeLocked(InputState& s) {
  // A positive width marks both dimensions as settled, so a size given by SetScreenSize wins over
  // the setting.
  if (s.screenWidth > 0) return;
  // "WIDTHxHEIGHT"; the display's size is set by the presenter.
  std::string v = plat::Setting("VORN_SCREEN_SIZE", "1920x1080");
  // atoi stops at the "x", so "800x600" gives 800 and 600. A plain "800" leaves the height at 0,
  // which falls back to 1080 below.
  int w = std::atoi(v.c_str());
  auto x = v.find('x');
  int h = x == std::string::npos ? 0 : std::atoi(v.c_str() + x + 1);
  s.screenWidth = w > 0 ? w : 1920;
  s.screenHeight = h > 0 ? h : 1080;
}

}  // namespace

namespace plat::detail {

// Clears every reference to the window without sending it capture or focus messages. Dropping
// lastDownWindow also keeps an earlier press from pairing with a later one as a double click.
void ForgetInputWindow(HWND hwnd) {
  auto& s = State();
  std::lock_guard lock(s.m);
  if (s.capture == hwnd) s.capture = nullptr;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.lastMouseWindow == hwnd) s.lastMouseWindow = nullptr;
  if (s.lastDownWindow == hwnd) s.lastDownWindow = nullptr;
}

}  // namespace plat::detail

HWND SetCapture(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  HWND previous;
  {
    auto& s = State();
    std::lock_guard lock(s.m);
    previous = s.capture;
    s.capture = hwnd;
  }
  // Capturing the same window again sends nothing. The new capture is already stored, so a handler
  // that calls GetCapture sees the new state.
  if (previous && previous != hwnd) SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
  return previous;
}

BOOL ReleaseCapture() {
  HWND previous;
  {
    auto& s = State();
    std::lock_guard lock(s.m);
    previous = s.capture;
    s.capture = nullptr;
  }
  if (previous) SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
  return TRUE;
}

HWND GetCapture() {
  auto& s = State();
  std::lock_guard lock(s.m);
  return s.capture;
}

HWND SetFocus(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  HWND previous;
  {
    auto& s = State();
    std::lock_guard lock(s.m);
    previous = s.focus;
    s.focus = hwnd;
  }
  // Without this check, setting the same focus again would send the window a loss and a gain.
  if (previous == hwnd) return previous;
  // The loss is sent before the gain, and both come after the state change, so GetFocus inside
  // either handler no longer reports the old window unless focus was set again.
  if (previous) SendMessage(previous, WM_KILLFOCUS, HandleToParam(hwnd), 0);
  if (hwnd) SendMessage(hwnd, WM_SETFOCUS, HandleToParam(previous), 0);
  return previous;
}

HWND GetFocus() {
  auto& s = State();
  std::lock_guard lock(s.m);
  return s.focus;
}

SHORT GetKeyState(int virtualKey) {
  auto& s = State();
  std::lock_guard lock(s.m);
  // 0x8000 is the sign bit of a SHORT, so a key that is down also tests as negative.
  return virtualKey >= 0 && virtualKey < 256 && s.keys[size_t(virtualKey)] ? SHORT(0x8000) : 0;
}

HCURSOR LoadCursor(void* module, int id) {
  // The handle is the id itself, not a pointer to anything. Id 0 is refused because it would look
  // like a null handle; CursorShape turns the value back into the id.
  if (module) return id > 0 && id < 0x10000 ? reinterpret_cast<HCURSOR>(uintptr_t(id)) : nullptr;
  switch (id) {
    case IDC_ARROW: case IDC_IBEAM: case IDC_WAIT: case IDC_CROSS: case IDC_UPARROW: case IDC_SIZENWSE:
    case IDC_SIZENESW: case IDC_SIZEWE: case IDC_SIZENS: case IDC_SIZEALL: case IDC_NO: case IDC_HAND:
      return reinterpret_cast<HCURSOR>(uintptr_t(id));
    default:
      return nullptr;
  }
}

int CursorShape(HCURSOR cursor) { return cursor ? int(reinterpret_cast<uintptr_t>(cursor)) : IDC_ARROW; }

HCURSOR SetCursor(HCURSOR cursor) {
  HWND target;
  {
    auto& s = State();
    std::lock_guard lock(s.m);
    // The target is read under the state lock, which is released before the cursor calls take the
    // tree lock, so the two are not nested here.
    target = s.capture ? s.capture : s.lastMouseWindow;
  }
  HCURSOR previous = GetWindowCursor(target);
  SetWindowCursor(target, cursor);
  return previous;
}

HCURSOR GetWindowCursor(HWND hwnd) {
  std::lock_guard lock(TreeLock());
  auto node = FindLocked(hwnd);
  return node ? node->cursor : nullptr;
}

void SetWindowCursor(HWND hwnd, HCURSOR cursor) {
  std::lock_guard lock(TreeLock());
  if (auto node = FindLocked(hwnd)) node->cursor = cursor;
}

int ShowCursor(BOOL show) {
  auto& s = State();
  std::lock_guard lock(s.m);
  s.cursorCount += show ? 1 : -1;
  return s.cursorCount;
}

BOOL GetCursorPos(POINT* screen) {
  if (!screen) return FALSE;
  auto& s = State();
  std::lock_guard lock(s.m);
  *screen = s.cursor;
  return TRUE;
}

int GetSystemMetrics(int index) {
  auto& s = State();
  std::lock_guard lock(s.m);
  switch (index) {
    case SM_CXSCREEN:
      ScreenSizeLocked(s);
      return s.screenWidth;
    case SM_CYSCREEN:
      ScreenSizeLocked(s);
      return s.screenHeight;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
      return kDoubleClickDistance;
    default:
      return 0;
  }
}

UINT GetDoubleClickTime() { return 500; }

BOOL EnumDisplaySettingsA(const char*, DWORD mode, DEVMODEA* out) {
  if (!out || (mode != ENUM_CURRENT_SETTINGS && mode != 0)) return FALSE;
  out->dmBitsPerPel = 32;
  out->dmPelsWidth = DWORD(GetSystemMetrics(SM_CXSCREEN));
  out->dmPelsHeight = DWORD(GetSystemMetrics(SM_CYSCREEN));
  out->dmDisplayFrequency = 60;
  return TRUE;
}

namespace plat {

// A width of zero or less makes the next size query read both dimensions from the setting again.
void SetScreenSize(int width, int height) {
  auto& s = State();
  std::lock_guard lock(s.m);
  s.screenWidth = width;
  s.screenHeight = height;
}

bool InjectMouse(const MouseInput& input) {
  auto& s = State();
  HWND capture;
  {
    std::lock_guard lock(s.m);
    capture = s.capture;
    s.cursor = input.screen;
  }
  // A capture handle that is no longer a window is ignored and the hit test decides instead.
  HWND target = capture && IsWindow(capture) ? capture : WindowFromPoint(input.screen);
  auto node = Find(target);
  if (!node) return false;
  POINT client = input.screen;
  ScreenToClient(target, &client);

  UINT message = WM_MOUSEMOVE;
  UINT vk = 0;
  if (input.button == MouseButton::Left) vk = VK_LBUTTON;
  if (input.button == MouseButton::Right) vk = VK_RBUTTON;
  if (input.button == MouseButton::Middle) vk = VK_MBUTTON;
  // Both tables are indexed by the value of MouseButton, so their order must follow None, Left,
  // Right, Middle.
  const UINT downs[] = {0, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
  const UINT ups[] = {0, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
  const size_t b = size_t(input.button);
  WPARAM flags;
  {
    std::lock_guard lock(s.m);
    // Each mouse event that finds a window overwrites the modifier state, replacing what InjectKey
    // stored for these two keys.
    s.keys[VK_SHIFT] = input.shift;
    s.keys[VK_CONTROL] = input.control;
    s.lastMouseWindow = target;
    switch (input.action) {
      case MouseAction::Move:
        break;
      case MouseAction::Down: {
        // A press without a button has no key slot or message, so it is refused before the click
        // record changes.
        if (!vk) return false;
        s.keys[vk] = true;
        message = downs[b];
        const uint64_t now = ActiveClock().SteadyMs();
        // Presses at 1000 ms on (100,100) and 1400 ms on (103,98) pair up: 400 is within 500, and
        // the distances 3 and 2 are within 4. Both limits are inclusive.
        const bool twice = s.lastDownMessage == message && s.lastDownWindow == target &&
                           now - s.lastDownTime <= GetDoubleClickTime() &&
                           std::abs(input.screen.x - s.lastDownPoint.x) <= kDoubleClickDistance &&
                           std::abs(input.screen.y - s.lastDownPoint.y) <= kDoubleClickDistance;
        if (twice) {
          message += 2;  // the DBLCLK message follows UP
          // Clearing the record makes a third quick press an ordinary down that starts a new pair.
          s.lastDownMessage = 0;
        } else {
          s.lastDownMessage = message;
          s.lastDownWindow = target;
          s.lastDownTime = now;
          s.lastDownPoint = input.screen;
        }
        break;
      }
      case MouseAction::Up:
        if (!vk) return false;
        s.keys[vk] = false;
        message = ups[b];
        break;
      case MouseAction::Wheel:
        message = WM_MOUSEWHEEL;
        break;
    }
    // Taken after the table update, so a down message includes its own button and an up message
    // does not.
    flags = KeyFlagsLocked(s);
  }
  if (message == WM_MOUSEWHEEL) {
    // The delta goes in the high word as 16 bits: -120 becomes 0xFF88 there, which GetWheelDelta
    // reads back as -120.
    WPARAM wp = (flags & 0xFFFF) | (WPARAM(uint16_t(int16_t(input.wheelDelta))) << 16);
    return Post(node, message, wp, MakePointParam(input.screen.x, input.screen.y), false);
  }
  return Post(node, message, flags, MakePointParam(client.x, client.y), message == WM_MOUSEMOVE);
}

bool InjectKey(UINT message, WPARAM key, HWND fallback) {
  auto& s = State();
  HWND target;
  {
    std::lock_guard lock(s.m);
    // WM_CHAR carries a character rather than a key code, so it must not touch the table. The
    // state changes even if no window takes the message.
    if ((message == WM_KEYDOWN || message == WM_KEYUP) && key < 256) s.keys[key] = message == WM_KEYDOWN;
    target = s.focus;
  }
  auto node = Find(target);
  // Covers both no focus at all and a focus handle that finds no node.
  if (!node) node = Find(fallback);
  if (!node) return false;
  // lParam: repeat count 1; bits 30 and 31 set for a release, as Win32 does.
  LPARAM lp = message == WM_KEYUP ? LPARAM(0xC0000001u) : 1;
  return Post(node, message, key, lp, false);
}

}  // namespace plat
