#include "viewer/widgets.h"

#include <algorithm>
#include <cstdio>

#include "platform/base/debug.h"
#include "platform/base/settings.h"
#include "platform/ui/message_loop.h"
#include "record/panel_snapshot.h"

namespace vorn::viewer {
namespace {

bool JapaneseLocale() {
  const std::string lang = plat::Setting("LC_ALL", plat::Setting("LC_MESSAGES", plat::Setting("LANG")));
  return lang.rfind("ja", 0) == 0 && (lang.size() == 2 || lang[2] == '_' || lang[2] == '.');
}

int Channel(COLORREF c, int shift) { return int((c >> shift) & 0xFF); }
COLORREF Join(int r, int g, int b) { return RGB(uint8_t(r), uint8_t(g), uint8_t(b)); }

void Replace(HPEN& pen, COLORREF c) {
  if (pen) DeleteObject(pen);
  pen = CreatePen(PS_SOLID, 1, c);
}

}  // namespace

// ---- CMyButton

CMyButton::~CMyButton() {
  if (m_hWnd) KillTimer(m_hWnd, kRepeatTimer);
}

void CMyButton::SetRepeat(UINT id, UINT ms, HWND to) {
  messageId = id;
  repeatMs = ms;
  target = to;
}

LRESULT CMyButton::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_LBUTTONDOWN:
      if (repeatMs && Enabled()) SetTimer(m_hWnd, kRepeatTimer, repeatMs, nullptr);
      break;
    case WM_TIMER:
      if (wParam == kRepeatTimer) {
        PostMessage(target ? target : GetParent(m_hWnd), messageId, m_wParam, m_lParam);
        char line[40];
        std::snprintf(line, sizeof line, "MyButton MSG: %d\n", int(messageId));
        OutputDebugStringA(line);
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: KillTimer(m_hWnd, kRepeatTimer); break;
    case WM_DESTROY: KillTimer(m_hWnd, kRepeatTimer); break;
  }
  return plat::ButtonControl::WindowProc(message, wParam, lParam);
}

// ---- CSldDrawer

CSldDrawer::CSldDrawer() {
  faceNames_[0] = "MS Shell Dlg";
  faceNames_[1] = "\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";  // ＭＳ Ｐゴシック
  japanese_ = JapaneseLocale() ? 1 : 0;
  Recompute();
}

CSldDrawer::~CSldDrawer() {
  for (HPEN p : {light1Pen_, light2Pen_, dark1Pen_, dark2Pen_, faceMidPen_, highlightPen_, facePen_, outlinePen_})
    if (p) DeleteObject(p);
}

COLORREF CSldDrawer::Lighten(COLORREF c, int d) {
  auto f = [d](int v) { return v + d < 256 ? v + d : v; };
  return Join(f(Channel(c, 0)), f(Channel(c, 8)), f(Channel(c, 16)));
}

COLORREF CSldDrawer::Darken(COLORREF c, int d) {
  auto f = [d](int v) { return v >= d ? v - d : v; };
  return Join(f(Channel(c, 0)), f(Channel(c, 8)), f(Channel(c, 16)));
}

COLORREF CSldDrawer::Mid(COLORREF a, COLORREF b) {
  auto f = [](int x, int y) { return x + ((y - x) >> 1); };
  return Join(f(Channel(a, 0), Channel(b, 0)), f(Channel(a, 8), Channel(b, 8)), f(Channel(a, 16), Channel(b, 16)));
}

void CSldDrawer::Recompute() {
  light1_ = Lighten(faceColor_, 51);
  light2_ = Lighten(light1_, 51);
  dark1_ = Darken(faceColor_, 51);
  dark2_ = Darken(dark1_, 51);
  shadowMid_ = Mid(kSysButtonShadow, kSysDarkShadow);
  faceMid_ = Mid(kSysButtonFace, kSysButtonShadow);
  Replace(light1Pen_, light1_);
  Replace(light2Pen_, light2_);
  Replace(dark1Pen_, dark1_);
  Replace(dark2Pen_, dark2_);
  Replace(faceMidPen_, faceMid_);
  Replace(highlightPen_, kSysButtonHighlight);
  Replace(facePen_, faceColor_);
  Replace(outlinePen_, 0x282828);
}

void CSldDrawer::SetChannelColor(COLORREF c) {
  channelColor_ = c;
  Recompute();
}

void CSldDrawer::SetFaceColor(COLORREF c) {
  faceColor_ = c;
  Recompute();
}

void CSldDrawer::SetHighlightColor(COLORREF c, HWND window) {
  highlightColor_ = c;
  Recompute();
  if (window && IsWindow(window)) {
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
}

HFONT CSldDrawer::MakeFont(int weight) const {
  return CreateFontA(-11, 0, 0, 0, weight, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, FaceName().c_str());
}

void CSldDrawer::DrawChannel(HDC dc, const RECT& rect) const {
  const RECT r{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  HBRUSH brush = CreateSolidBrush(channelColor_);
  HGDIOBJ oldPen = SelectObject(dc, outlinePen_);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  RoundRect(dc, r.left, r.top, r.right, r.bottom, 2, 2);
  SelectObject(dc, faceMidPen_);
  MoveToEx(dc, r.left + 1, rect.bottom - 1, nullptr);
  LineTo(dc, r.right, rect.bottom - 1);
  const int cy = (rect.top + rect.bottom) / 2;
  MoveToEx(dc, r.left + 1, cy, nullptr);
  LineTo(dc, r.right - 1, cy);
  HFONT font = MakeFont(FW_BOLD);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 6, 1, "+", 1);
  TextOutA(dc, 7, rect.bottom - 15, "-", 1);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(font);
  DeleteObject(brush);
}

void CSldDrawer::DrawThumb(HDC dc, const RECT& rect, const std::string& label) const {
  HPEN pen = CreatePen(PS_SOLID, 1, 0x5A0A14);
  HBRUSH brush = CreateSolidBrush(faceColor_);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 2, 2);
  const RECT r{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
  // The 3-D frame: light top-left, dark bottom-right.
  SelectObject(dc, light1Pen_);
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.left, r.top);
  LineTo(dc, r.right - 1, r.top);
  SelectObject(dc, dark1Pen_);
  LineTo(dc, r.right - 1, r.bottom - 1);
  LineTo(dc, r.left, r.bottom - 1);
  SetPixel(dc, r.left, r.top, light2_);
  SetPixel(dc, r.right - 1, r.top, faceColor_);
  SetPixel(dc, r.right - 1, r.bottom - 1, dark2_);
  SetPixel(dc, r.left, r.bottom - 1, faceColor_);
  HFONT font = MakeFont(FW_NORMAL);
  HGDIOBJ oldFont = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  TextOutA(dc, 6, rect.top + 2, label.c_str(), int(label.size()));
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(font);
  DeleteObject(pen);
  DeleteObject(brush);
}

// ---- CMyToolTipCtrl

BOOL CMyToolTipCtrl::Create(HWND parent) {
  HWND top = parent ? GetAncestorTopLevel(parent) : nullptr;
  if (!top || m_hWnd) return FALSE;
  return Window::Create(top, {0, 0, 1, 1}, WS_CHILD) ? TRUE : FALSE;
}

BOOL CMyToolTipCtrl::AddWindowTool(HWND tool, const std::string& text) {
  if (!HasWindow() || !tool || !IsWindow(tool)) return FALSE;
  Tool t;
  t.owner = GetParent(tool);
  t.id = UINT_PTR(tool);
  t.isWindow = true;
  t.text = text;
  tools_.push_back(t);
  return TRUE;
}

BOOL CMyToolTipCtrl::AddRectTool(HWND window, const std::string& text, const RECT& rect, UINT_PTR id) {
  if (!HasWindow() || !IsWindow(window)) return FALSE;
  tools_.push_back({window, id, false, rect, text});
  return TRUE;
}

std::string CMyToolTipCtrl::TextAt(HWND window, POINT client) const {
  for (const Tool& t : tools_) {
    if (t.isWindow && HWND(t.id) == window && IsWindowVisible(window)) return t.text;
    if (!t.isWindow && t.owner == window && PtInRect(t.rect, client)) return t.text;
  }
  return {};
}

void CMyToolTipCtrl::Hide() {
  showing_.clear();
  if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
}

void CMyToolTipCtrl::RelayMouse(HWND window, POINT client) {
  if (!HasWindow()) return;
  const std::string text = TextAt(window, client);
  if (text == showing_ && !text.empty()) return;
  Hide();
  pending_ = text;
  if (text.empty()) {
    KillTimer(m_hWnd, kHoverTimer);
    return;
  }
  POINT screen = client;
  ClientToScreen(window, &screen);
  ScreenToClient(GetParent(m_hWnd), &screen);
  pendingAt_ = screen;
  SetTimer(m_hWnd, kHoverTimer, kHoverMs, nullptr);
}

LRESULT CMyToolTipCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == kHoverTimer) {
        KillTimer(m_hWnd, kHoverTimer);
        if (pending_.empty()) return 0;
        showing_ = pending_;
        HDC dc = GetDC(m_hWnd);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        GetTextExtentPoint32A(dc, showing_.c_str(), int(showing_.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(m_hWnd, dc);
        MoveWindow(m_hWnd, pendingAt_.x + 2, pendingAt_.y + 20, size.cx + 8, size.cy + 4, TRUE);
        SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ShowWindow(m_hWnd, SW_SHOWNA);
        InvalidateRect(m_hWnd, nullptr, TRUE);
        return 0;
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      RECT r;
      GetClientRect(m_hWnd, &r);
      HBRUSH face = CreateSolidBrush(0x00E1FFFF);
      FillRect(dc, &r, face);
      DeleteObject(face);
      HBRUSH frame = CreateSolidBrush(0x00646464);
      FrameRect(dc, &r, frame);
      DeleteObject(frame);
      HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, 0);
      DrawTextA(dc, showing_.c_str(), int(showing_.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      SelectObject(dc, old);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
  }
  return DefWindowProc(message, wParam, lParam);
}

std::vector<std::string> CaptionButtonTips() {
  return {record::LanguageText(61610, "Quick Recording"), record::LanguageText(61620, "PTZ"),
          record::LanguageText(61621, "Listen"), record::LanguageText(61684, "Microphone"),
          record::LanguageText(61622, "Close")};
}

// ---- CVolume

namespace {
plat::DialogTemplate VolumeTemplate() {
  plat::DialogTemplate t;
  t.id = 166;
  t.size = {30, 43};
  t.face = "MS Sans Serif";
  t.items = {
      {CVolume::kSliderId, plat::ControlClass::Trackbar, "", {10, 0, 24, 30}, WS_VISIBLE | WS_TABSTOP | TBS_VERT},
      {CVolume::kMuteId, plat::ControlClass::Button, "&Mute", {0, 30, 30, 43}, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
  };
  return t;
}
}  // namespace

CVolume::CVolume(HWND owner) : CDialog(VolumeTemplate(), owner), owner_(owner) {}

void CVolume::SetMute(int m) {
  mute = m;
  if (auto* b = Item<plat::ButtonControl>(kMuteId)) b->SetCheck(m ? BST_CHECKED : BST_UNCHECKED);
}

void CVolume::SetVolume(int v) {
  volume = std::clamp(v, 0, 127);
  if (auto* s = Item<plat::TrackbarControl>(kSliderId)) s->SetPos(128 - volume);
}

BOOL CVolume::OnInitDialog() {
  CDialog::OnInitDialog();
  Layout();
  auto* slider = Item<plat::TrackbarControl>(kSliderId);
  auto* box = Item<plat::ButtonControl>(kMuteId);
  slider->SetRange(1, 128);
  slider->SetPos(128 - volume);
  box->SetCheck(mute ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CVolume::Layout() {
  RECT r;
  GetClientRect(m_hWnd, &r);
  const int w = r.right, h = r.bottom;
  auto* slider = Item<plat::TrackbarControl>(kSliderId);
  auto* box = Item<plat::ButtonControl>(kMuteId);
  if (!slider || !box) return;
  MoveWindow(slider->m_hWnd, 15, 0, 20, std::max(h - 20, 0), TRUE);
  MoveWindow(box->m_hWnd, 0, h - 20, w, 20, TRUE);
}

void CVolume::Changed() {
  ShowWindow(m_hWnd, SW_HIDE);
  if (owner_) PostMessage(owner_, kChangedMessage, 0, 0);
}

bool CVolume::OnCommand(int id, WORD code, HWND from) {
  if (id == kMuteId && code == BN_CLICKED) {
    mute = Item<plat::ButtonControl>(kMuteId)->Check();
    Changed();
    return true;
  }
  return CDialog::OnCommand(id, code, from);
}

LRESULT CVolume::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
      if (hdr && hdr->idFrom == UINT_PTR(kSliderId) && hdr->code == NM_RELEASEDCAPTURE) {
        volume = 128 - Item<plat::TrackbarControl>(kSliderId)->Pos();
        Changed();
      }
      return 0;
    }
    case WM_SIZE:
      // The panel sizes the pop-up when it places it.
      Layout();
      break;
    case WM_LBUTTONDOWN:
      if (PtInRect(hotRect, POINT{GetXParam(lParam), GetYParam(lParam)})) {
        pressed = 1;
        InvalidateRect(m_hWnd, &hotRect, TRUE);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
      if (pressed) {
        pressed = 0;
        ShowWindow(m_hWnd, SW_HIDE);
      }
      return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

}  // namespace vorn::viewer
