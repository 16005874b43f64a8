#pragma once
// Mouse and keyboard input, capture, focus, cursors and screen facts.
// The presenter and tests feed input here; it reaches the windows as posted
// messages, on their owner threads.
#include "platform/ui/window.h"

HWND SetCapture(HWND hwnd);  // returns the previous capture window
BOOL ReleaseCapture();
HWND GetCapture();
HWND SetFocus(HWND hwnd);  // WM_KILLFOCUS and WM_SETFOCUS are sent; returns the previous focus
HWND GetFocus();
// High bit set while the key (or mouse button) is down.
SHORT GetKeyState(int virtualKey);

// Cursors are shapes recorded per window; the presenter shows the shape of
// the window under the mouse.
struct HCURSOR__;
using HCURSOR = HCURSOR__*;
constexpr int IDC_ARROW = 32512;
constexpr int IDC_IBEAM = 32513;
constexpr int IDC_WAIT = 32514;
constexpr int IDC_CROSS = 32515;
constexpr int IDC_UPARROW = 32516;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;
constexpr int IDC_SIZEALL = 32646;
constexpr int IDC_NO = 32648;
constexpr int IDC_HAND = 32649;
// A system cursor (module null; null for an unknown id) or a module's own
// cursor resource, which the presenter shows as the arrow.
HCURSOR LoadCursor(void* module, int id);
int CursorShape(HCURSOR cursor);  // the IDC_ or resource id, IDC_ARROW for null
// Sets the cursor of the window that last received mouse input; returns the
// previous one of that window.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetWindowCursor(HWND hwnd);  // null when never set (arrow)
void SetWindowCursor(HWND hwnd, HCURSOR cursor);
int ShowCursor(BOOL show);  // the display counter; shown while >= 0
BOOL GetCursorPos(POINT* screen);  // where the last mouse input was

int GetSystemMetrics(int index);

// The display: 32 bits a pixel at the screen size.
constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFF;
struct DEVMODEA {
  DWORD dmBitsPerPel = 0;
  DWORD dmPelsWidth = 0;
  DWORD dmPelsHeight = 0;
  DWORD dmDisplayFrequency = 0;
};
BOOL EnumDisplaySettingsA(const char* device, DWORD mode, DEVMODEA* out);  // the current mode only
inline BOOL EnumDisplaySettings(const char* device, DWORD mode, DEVMODEA* out) {
  return EnumDisplaySettingsA(device, mode, out);
}
UINT GetDoubleClickTime();  // 500 ms

namespace plat {

void SetScreenSize(int width, int height);  // the presenter's display

enum class MouseButton { None, Left, Right, Middle };
enum class MouseAction { Move, Down, Up, Wheel };
struct MouseInput {
  MouseAction action = MouseAction::Move;
  MouseButton button = MouseButton::None;
  POINT screen{};        // screen coordinates
  int wheelDelta = 0;    // WHEEL_DELTA a notch, positive away from the user
  bool shift = false;
  bool control = false;
};
// Routes to the capture window, else to the window under the point; mouse
// messages carry client coordinates (negative outside the window under
// capture), the wheel carries screen coordinates. A second down of the same
// button on the same window within GetDoubleClickTime() and 4 pixels becomes
// a double click. False when no window takes it.
bool InjectMouse(const MouseInput& input);

// WM_KEYDOWN / WM_KEYUP of a virtual key, or WM_CHAR of a character, to the
// focus window, else to `fallback`. False when neither is a window.
bool InjectKey(UINT message, WPARAM key, HWND fallback);

}  // namespace plat
