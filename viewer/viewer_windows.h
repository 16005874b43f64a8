#pragma once
// The viewer in real windows: the manager window (child of the control's
// window) and one window per panel (children of the manager). Each window
// forwards its messages to its manager or panel and is that object's link to
// the window system. A panel's window is where its renderer draws the
// pictures and captions; its paint shows the renderer's back buffer.
//
// Threads: created, pumped and destroyed on the user-interface thread; the
// links' posts and Invalidate are safe from the decode threads.
#include <memory>

#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"
#include "viewer/vorn_viewer_manager.h"
#include "viewer/window_link.h"

namespace vorn::viewer {

// A window that is its object's link: messages and timers on its own handle.
class CLinkedWindow : public plat::Window, public CWindowLink {
 public:
  LRESULT SendToParent(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostToParent(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostToSelf(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void PostToParentWithPayload(UINT msg, WPARAM wParam, LPARAM lParam, plat::PayloadRelease release) override;
  void SetTimer(UINT_PTR id, UINT periodMs) override;
  void KillTimer(UINT_PTR id) override;
  bool HasWindow() const override { return m_hWnd != nullptr; }
  HWND Handle() const override { return m_hWnd; }
  void Invalidate() override;
  int ShowMessage(const char* text, UINT type) override;
};

class CPanelWindow final : public CLinkedWindow {
 public:
  explicit CPanelWindow(CVORNViewerPanel& panel) : panel_(panel) {}
  ~CPanelWindow() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void Paint();
  CVORNViewerPanel& panel_;
};

class CManagerWindow final : public CLinkedWindow, public CLineCanvas {
 public:
  CManagerWindow() = default;
  ~CManagerWindow() override;
  // Creates the window as a child of `parent` filling `rect`, and the manager's
  // side of it; panels get windows of their own as CreatePanels makes them.
  bool Create(HWND parent, const RECT& rect);
  CVORNViewerManager& Manager() { return manager_; }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void SelectPen(PenStyle style, int width, COLORREF colour) override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void FrameRect(int left, int top, int right, int bottom) override;
  void FillSolid(int left, int top, int right, int bottom, COLORREF colour) override;

 private:
  CVORNViewerManager manager_;  // destroyed first: its panels' windows are children of this one
  HPEN pen_ = nullptr;
  int x_ = 0, y_ = 0;
};

}  // namespace vorn::viewer
