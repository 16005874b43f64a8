/*
 * Connects the manager and its panels to real windows, in both directions. Window messages enter
 * through the two WindowProc methods, which answer painting themselves and hand most of the rest
 * to the panel or manager; calls the other way come in through the link methods and the line
 * canvas. CManagerWindow::Create has to run first, since the panel windows are made as children of
 * its handle.
 */
#include "viewer/viewer_windows.h"

#include "platform/gdi/bitmap_info.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "viewer/panel_dialogs.h"

namespace vorn::viewer {

// --- Links ----------------------------------------------------------------------

LRESULT CLinkedWindow::SendToParent(UINT m, WPARAM w, LPARAM l) { return ::SendMessage(GetParent(m_hWnd), m, w, l); }
void CLinkedWindow::PostToParent(UINT m, WPARAM w, LPARAM l) { ::PostMessage(GetParent(m_hWnd), m, w, l); }
void CLinkedWindow::PostToSelf(UINT m, WPARAM w, LPARAM l) { ::PostMessage(m_hWnd, m, w, l); }
// The payload has one owner at a time: it goes with the post, or is released here when there is no
// parent. The caller must not touch it afterwards.
void CLinkedWindow::PostToParentWithPayload(UINT m, WPARAM w, LPARAM l, plat::PayloadRelease release) {
  // Without a parent the post would become a thread message nobody frees.
  if (HWND parent = GetParent(m_hWnd)) ::PostMessageWithPayload(parent, m, w, l, release);
  else if (release) release(l);
}
// With no callback given, the timer arrives as a WM_TIMER message at this window.
void CLinkedWindow::SetTimer(UINT_PTR id, UINT ms) { ::SetTimer(m_hWnd, id, ms, nullptr); }
void CLinkedWindow::KillTimer(UINT_PTR id) { ::KillTimer(m_hWnd, id); }
void CLinkedWindow::Invalidate() { ::InvalidateRect(m_hWnd, nullptr, FALSE); }
int CLinkedWindow::ShowMessage(const char* text, UINT type) { return ::MessageBoxA(m_hWnd, text, "", type); }

// --- Panel window -----------------------------------------------------------------

CPanelWindow::~CPanelWindow() {
  // Destroying a window sends it messages at once, so it is done while this class's WindowProc and
  // panel_ are still usable. The handle is null if the window was never made.
  if (m_hWnd) DestroyWindow();
}

LRESULT CPanelWindow::WindowProc(UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint covers the whole panel
    case msg::kPanelMove:  // the panel moves its window and resizes its back buffer
      return panel_.ProcessWindowMessage(m, w, l);
    // The panel hears of the change before the window does. The same w then serves as the
    // ShowWindow command, so senders must put an SW_ value in it.
    case msg::kPanelShow:
      panel_.ProcessWindowMessage(m, w, l);
      ::ShowWindow(m_hWnd, int(w));
      return 0;
    default:
      // 0x400 is WM_USER, where application-defined messages begin; the system messages the panel
      // handles are listed by name, and others get the default treatment.
      if (m == msg::kTimer || m == msg::kLButtonDown || m == msg::kLButtonUp || m == msg::kMouseMove ||
          m == msg::kMouseWheel || m == msg::kLButtonDblClk || m == msg::kMButtonDown || m == msg::kMButtonUp ||
          m == msg::kRButtonDown || m == msg::kCommand ||
          m >= 0x400)
        return panel_.ProcessWindowMessage(m, w, l);
      return DefWindowProc(m, w, l);
  }
}

void CPanelWindow::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  // BeginPaint and EndPaint run on this path too, because without them the area stays invalid and
  // WM_PAINT keeps coming back.
  if (panel_.Fisheye().Draws()) {
    // The fisheye view's drawing thread paints the panel again.
    EndPaint(m_hWnd, &ps);
    panel_.Fisheye().Redraw();
    return;
  }
  if (dc) panel_.Drawing().OnPaint(dc);
  EndPaint(m_hWnd, &ps);
  // The paint shows the back buffer; the renderer's path puts its picture
  // and captions back over it.
  if (panel_.Drawing().HasPicture()) panel_.Drawing().Redraw();
}


// --- Manager window ---------------------------------------------------------------

CManagerWindow::~CManagerWindow() {
  // The drawing methods select the pen out again before releasing their DC, so it can be deleted
  // here. The window follows, taking its child windows with it, while manager_ still exists:
  // members are destroyed after this body.
  if (pen_) DeleteObject(pen_);
  if (m_hWnd) DestroyWindow();
}

bool CManagerWindow::Create(HWND parent, const RECT& rect) {
  if (!plat::Window::Create(parent, rect, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS)) return false;
  // The factory captures this object and reads m_hWnd when it runs, so the window has to exist
  // before the manager makes a panel. The object goes in twice, as window link and as line canvas.
  manager_.CreateWindow(this, [this](int index) -> std::unique_ptr<CWindowLink> {
    CVORNViewerPanel* panel = manager_.Panel(index);
    if (!panel) return nullptr;
    // A panel in a real window opens real dialogs.
    panel->SetDialogFactory(std::make_shared<CPanelDialogs>(*panel));
    auto window = std::make_unique<CPanelWindow>(*panel);
    // A panel window starts with no size and gets its place later through kPanelMove.
    if (!window->Create(m_hWnd, RECT{0, 0, 0, 0}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN))
      return nullptr;
    return window;
  }, this, rect.right - rect.left, rect.bottom - rect.top);
  return true;
}

LRESULT CManagerWindow::WindowProc(UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // This pair only marks the area as painted. The canvas methods below take their own DC,
      // which is not limited to the update region.
      BeginPaint(m_hWnd, &ps);
      EndPaint(m_hWnd, &ps);
      manager_.PaintBackground();
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
    case msg::kKeyDown:
      return manager_.ProcessWindowMessage(m, w, l);
    default:
      if (m >= 0x400) return manager_.ProcessWindowMessage(m, w, l);
      return DefWindowProc(m, w, l);
  }
}


void CManagerWindow::SelectPen(PenStyle style, int width, COLORREF colour) {
  // Deleting a pen that is still selected into a DC fails, which is why LineTo and FrameRect
  // restore the old one.
  if (pen_) DeleteObject(pen_);
  pen_ = CreatePen(int(style), width, colour);
}

void CManagerWindow::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void CManagerWindow::LineTo(int x, int y) {
  HDC dc = GetDC(m_hWnd);
  if (dc) {
    HGDIOBJ old = SelectObject(dc, pen_);
    // Each call gets a fresh DC with no memory of the last position, so the start is set from x_
    // and y_. GDI leaves out the end pixel: a line from 1 to 5 paints 1 to 4.
    MoveToEx(dc, x_, y_, nullptr);
    ::LineTo(dc, x, y);
    SelectObject(dc, old);
    ReleaseDC(m_hWnd, dc);
  }
  // The position moves on even when no DC was available, so the next segment still starts in the
  // right place.
  x_ = x;
  y_ = y;
}

void CManagerWindow::FillSolid(int left, int top, int right, int bottom, COLORREF colour) {
  HDC dc = GetDC(m_hWnd);
  if (!dc) return;
  const RECT r{left, top, right, bottom};
  // Black borrows the stock brush, which needs no deleting; other colours create a brush that is
  // freed after the fill. FillRect leaves out the right and bottom edges.
  HBRUSH brush = colour == RGB(0, 0, 0) ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  if (colour != RGB(0, 0, 0)) DeleteObject(brush);
  ReleaseDC(m_hWnd, dc);
}

void CManagerWindow::FrameRect(int left, int top, int right, int bottom) {
  HDC dc = GetDC(m_hWnd);
  if (!dc) return;
  HGDIOBJ oldPen = SelectObject(dc, pen_);
  // The null brush leaves the inside of the rectangle untouched, so just the outline is drawn.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, left, top, right, bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  ReleaseDC(m_hWnd, dc);
}

}  // namespace vorn::viewer
