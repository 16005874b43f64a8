#include "viewer/line_overlay.h"

#include "platform/ui/message_loop.h"

namespace vorn::viewer {

int ClampValue(int value, int low, int high) { return value < low ? low : std::min(value, high); }

void SwapValues(int& a, int& b) {
  const int t = a;
  a = b;
  b = t;
}

CHorizontalLineDlg::~CHorizontalLineDlg() {
  DestroyWindow();
  if (background) DeleteObject(background);
}

bool CHorizontalLineDlg::CreateLine(HWND parentWindow) {
  plat::CreateParams params;
  params.parent = parentWindow;
  params.rect = RECT{0, 0, 1, 1};
  params.style = WS_CHILD;
  params.dialog = true;
  return Create(params) != nullptr;
}

void CHorizontalLineDlg::SetLineStyle(int style, int width, COLORREF colorValue) {
  lineStyle = style;
  lineWidth = width;
  lineColor = colorValue;
  if (background) DeleteObject(background);
  background = CreateSolidBrush(style != 0 ? RGB(255, 255, 255) : colorValue);
}

void CHorizontalLineDlg::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int w = client.right, h = client.bottom;
  HPEN pen = nullptr;
  if (lineStyle != 1) {
    pen = CreatePen(lineStyle, lineWidth, lineColor);
    HGDIOBJ old = SelectObject(dc, pen);
    if (horizontal) {
      MoveToEx(dc, 0, h / 2, nullptr);
      LineTo(dc, w, h / 2);
    } else {
      MoveToEx(dc, w / 2, 0, nullptr);
      LineTo(dc, w / 2, h);
    }
    SelectObject(dc, old);
  } else {
    // Five blocks with gaps of the same length.
    pen = CreatePen(PS_SOLID, lineWidth / 2, lineColor);
    HGDIOBJ old = SelectObject(dc, pen);
    const int length = horizontal ? w : h;
    const double step = length / 5.0;
    for (double p = 0.0; step > 0 && p < length; p += step) {
      if (horizontal) Rectangle(dc, int(p), 0, int(p + step / 2), h);
      else Rectangle(dc, 0, int(p), w, int(p + step / 2));
    }
    SelectObject(dc, old);
  }
  DeleteObject(pen);
  EndPaint(m_hWnd, &ps);
}

void CHorizontalLineDlg::PassToParent(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND parentWindow = GetParent(m_hWnd);
  if (!parentWindow) return;
  POINT corner{0, 0};
  ClientToScreen(m_hWnd, &corner);
  ScreenToClient(parentWindow, &corner);
  SendMessage(parentWindow, message, wParam,
              MakePointParam(GetXParam(lParam) + corner.x, GetYParam(lParam) + corner.y));
}

LRESULT CHorizontalLineDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: {
      if (!background) return DefWindowProc(message, wParam, lParam);
      RECT client{};
      GetClientRect(m_hWnd, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, background);
      return 1;
    }
    case WM_CTLCOLORDLG:
      return background ? LRESULT(reinterpret_cast<uintptr_t>(background)) : DefWindowProc(message, wParam, lParam);
    case WM_QUERYDRAGICON: return LRESULT(reinterpret_cast<uintptr_t>(icon));
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: case WM_MOUSEMOVE:
      PassToParent(message, wParam, lParam);
      return 0;
    default: return DefWindowProc(message, wParam, lParam);
  }
}

bool CDShowDC::MakeLines() {
  for (auto& line : lines) {
    if (line) continue;
    auto made = std::make_unique<CHorizontalLineDlg>();
    if (!made->CreateLine(parent)) return false;
    line = std::move(made);
  }
  return true;
}

void CDShowDC::ShowLines(int count) {
  for (int i = 0; i < count; ++i)
    if (lines[size_t(i)]) ShowWindow(lines[size_t(i)]->m_hWnd, SW_SHOW);
}

void CDShowDC::PlaceLines(int x, int y, int w, int h, int style) {
  if (!MakeLines()) return;
  for (auto& line : lines) line->SetLineStyle(style, thickness, color);
  lines[1]->horizontal = false;
  lines[3]->horizontal = false;
  MoveWindow(lines[0]->m_hWnd, x, y, w, thickness, TRUE);
  MoveWindow(lines[1]->m_hWnd, x, y, thickness, h, TRUE);
  MoveWindow(lines[2]->m_hWnd, x, y + h, w, thickness, TRUE);
  MoveWindow(lines[3]->m_hWnd, x + w, y, thickness, h, TRUE);
  for (auto& line : lines) InvalidateRect(line->m_hWnd, nullptr, TRUE);
}

void CDShowDC::PlaceRect(int left, int top, int right, int bottom, Shape newShape, int penStyle) {
  if (shape == newShape && RECT{left, top, right, bottom} == rect) {
    ShowLines(4);
    return;
  }
  if (top > bottom) SwapValues(top, bottom);
  if (left > right) SwapValues(left, right);
  rect = RECT{left, top, right, bottom};
  shape = newShape;
  PlaceLines(left, top, right - left, bottom - top, penStyle);
  ShowLines(4);
}

void CDShowDC::DrawRect(int left, int top, int right, int bottom) {
  PlaceRect(left, top, right, bottom, kSolidRect, PS_SOLID);
}

void CDShowDC::DrawDottedRect(int left, int top, int right, int bottom) {
  PlaceRect(left, top, right, bottom, kDottedRect, PS_DOT);
}

void CDShowDC::DrawCross(const RECT& r) {
  if (shape == kCross && r == rect) {
    ShowLines(2);
    return;
  }
  int left = r.left, top = r.top, right = r.right, bottom = r.bottom;
  if (top > bottom) SwapValues(top, bottom);
  if (left > right) SwapValues(left, right);
  rect = RECT{left, top, right, bottom};
  shape = kCross;
  if (!MakeLines()) return;
  for (auto& line : lines) line->SetLineStyle(1, thickness, color);
  ShowWindow(lines[2]->m_hWnd, SW_HIDE);
  ShowWindow(lines[3]->m_hWnd, SW_HIDE);
  lines[1]->horizontal = false;
  const int w = right - left, h = bottom - top;
  MoveWindow(lines[0]->m_hWnd, left, top + h / 2, w, thickness, TRUE);
  MoveWindow(lines[1]->m_hWnd, left + w / 2, top, thickness, h, TRUE);
  InvalidateRect(lines[0]->m_hWnd, nullptr, TRUE);
  InvalidateRect(lines[1]->m_hWnd, nullptr, TRUE);
  ShowLines(2);
}

void CDShowDC::Hide() {
  for (auto& line : lines)
    if (line) ShowWindow(line->m_hWnd, SW_HIDE);
}

}  // namespace vorn::viewer
