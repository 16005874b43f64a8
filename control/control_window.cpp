#include "control/control_window.h"

HWND CControlWindow::CreateIn(HWND parent, const RECT& rect) {
  plat::CreateParams params;
  params.parent = parent;
  params.rect = rect;
  params.style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  params.dialog = true;
  return Create(params);
}

void CControlWindow::Destroy() {
  if (m_hWnd) DestroyWindow();
}

LRESULT CControlWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (m_map && m_map->Process(message, wParam, lParam, &result)) return result;
  // A private message nobody serves (a panel message without a handler, a
  // late post) is ignored.
  if (message >= WM_USER) return 0;
  return DefWindowProc(message, wParam, lParam);
}
