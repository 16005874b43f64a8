#pragma once
// Marks laid over another window as small child windows instead of painting
// into it: each line is a borderless child (CHorizontalLineDlg) that paints
// one horizontal or vertical line and hands every mouse message on to its
// parent, so the overlay never takes a click. CDShowDC combines four of them
// into a rectangle (solid or dotted) or a cross.
//
// User-interface thread only: the thread that owns the parent window.
#include <array>
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

namespace vorn::viewer {

class CHorizontalLineDlg final : public plat::Window {
 public:
  CHorizontalLineDlg() = default;
  ~CHorizontalLineDlg() override;

  // A child of `parent` without caption or border; its owner sizes it.
  bool CreateLine(HWND parent);
  // Pen style (1: dashes drawn as blocks), width and colour; the background
  // becomes white for a non-zero style, the line colour for style 0.
  void SetLineStyle(int style, int width, COLORREF color);

  bool horizontal = true;  // the owner sets it

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  void PassToParent(UINT message, WPARAM wParam, LPARAM lParam);

  int lineStyle = PS_SOLID;
  int lineWidth = 1;
  COLORREF lineColor = 0;
  HBRUSH background = nullptr;  // owned
  void* icon = nullptr;         // never set: a child line is never minimised
};

class CDShowDC {
 public:
  explicit CDShowDC(HWND parent) : parent(parent) {}
  virtual ~CDShowDC() = default;  // the line windows go with it

  void DrawRect(int left, int top, int right, int bottom);        // solid
  void DrawDottedRect(int left, int top, int right, int bottom);  // dotted
  void DrawCross(const RECT& rect);  // through the middle of the rectangle
  void Hide();

  // Tests: a line window, null before it is made.
  CHorizontalLineDlg* Line(int index) const { return lines[size_t(index)].get(); }

 private:
  enum Shape { kNone = -1, kCross = 0, kDottedRect = 1, kSolidRect = 2 };
  void PlaceRect(int left, int top, int right, int bottom, Shape newShape, int penStyle);
  void PlaceLines(int x, int y, int w, int h, int style);
  bool MakeLines();
  void ShowLines(int count);

  std::array<std::unique_ptr<CHorizontalLineDlg>, 4> lines;  // top, left, bottom, right
  Shape shape = kNone;
  int thickness = 1;
  COLORREF color = 0;
  HWND parent;
  RECT rect{0, 0, 1, 1};
};

// The clamp and swap the corner ordering uses.
int ClampValue(int value, int low, int high);
void SwapValues(int& a, int& b);

}  // namespace vorn::viewer
