#include "viewer/ptz_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>

#include "platform/base/debug.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"

namespace vorn::viewer {
namespace {

using plat::ControlClass;

plat::DialogTemplate StripTemplate() {
  plat::DialogTemplate t;
  t.id = 202;
  t.child = true;
  t.size = {17, 167};
  t.face = "System";
  t.pointSize = 10;
  return t;
}

plat::DialogTemplate KeypadTemplate() {
  plat::DialogTemplate t;
  t.id = CDlgCameraSetupPanel::kTemplate;
  t.caption = "PTZ";
  t.size = {138, 166};
  t.face = "MS Sans Serif";
  const DWORD b = WS_VISIBLE | WS_TABSTOP;
  using P = CDlgCameraSetupPanel;
  auto key = [&](int id, const char* text, LONG x, LONG y, LONG w = 30) {
    return plat::DialogItem{id, ControlClass::Button, text, {x, y, x + w, y + 14}, b};
  };
  t.items = {
      {P::kModeLabel, ControlClass::Edit, "", {7, 7, 67, 19}, WS_VISIBLE | ES_READONLY},
      key(P::kF1, "F1", 71, 6), key(P::kF2, "F2", 103, 6),
      key(P::kMenu, "MENU", 7, 24), key(P::kUp, "UP", 39, 24), key(P::kEsc, "ESC", 71, 24),
      key(P::kLeft, "LEFT", 7, 40), key(P::kEnter, "ENTER", 39, 40), key(P::kRight, "RIGHT", 71, 40),
      key(P::kDown, "Down", 39, 56), key(P::kWide, "WIDE", 103, 24), key(P::kTele, "TELE", 103, 40),
      key(P::kPreset, "PRESET", 7, 76), key(P::kTour, "TOUR", 39, 76), key(P::kPattern, "PTRN", 71, 76),
      key(P::kScan, "SCAN", 103, 76), key(P::kHome, "HOME", 7, 92), key(P::kSpeed, "SPD", 39, 92),
      key(P::kAutoFocus, "AF/AI", 71, 92), key(P::kDelete, "DEL", 103, 92),
      key(P::kClose, "PTZ", 7, 108), key(P::kMode, "MODE", 39, 108), key(P::kShift, "SHIFT", 71, 108),
      {P::kNumber, ControlClass::Edit, "0", {7, 126, 67, 138}, b | ES_NUMBER | SS_CENTER},
      key(P::kClear, "Clear", 71, 125, 62),
      {P::kShiftIndicator, ControlClass::Static, "SHIFT", {7, 145, 45, 157}, WS_VISIBLE | SS_SUNKEN | SS_CENTER},
      {P::kBlank, ControlClass::Static, "", {49, 145, 87, 157}, WS_VISIBLE | SS_SUNKEN},
      {P::kSpeedText, ControlClass::Static, "", {91, 145, 133, 157}, WS_VISIBLE | SS_SUNKEN | SS_CENTER},
  };
  return t;
}

bool Repeating(int id) {
  using P = CDlgCameraSetupPanel;
  switch (id) {
    case P::kUp: case P::kDown: case P::kLeft: case P::kRight: case P::kWide: case P::kTele: case P::kF1: case P::kF2:
      return true;
  }
  return false;
}

plat::DialogTemplate SetupTemplate() {
  plat::DialogTemplate t;
  t.id = CDlgCameraSetup::kTemplate;
  t.child = true;
  t.size = {78, 55};
  t.face = "Arial";
  using C = CDlgCameraSetup;
  const DWORD b = WS_VISIBLE | WS_TABSTOP;
  auto key = [&](int id, const char* text, LONG x, LONG y, DWORD style, LONG w = 17) {
    return plat::DialogItem{id, ControlClass::Button, text, {x, y, x + w, y + 12}, style};
  };
  t.items = {
      {C::kFrame, ControlClass::Static, "", {0, 0, 78, 42}, WS_VISIBLE | SS_ETCHEDFRAME},
      key(C::kU, "U", 19, 2, b), key(C::kL, "L", 1, 15, b), key(C::kR, "R", 37, 15, b), key(C::kD, "D", 19, 28, b),
      key(C::kSet, "SET", 56, 2, b, 21), key(C::kEsc, "ESC", 56, 15, b, 21),
      key(C::kMenu, "MENU", 56, 28, b & ~WS_VISIBLE, 21),
      key(C::kWide, "WIDE", 1, 42, b, 19), key(C::kTele, "TELE", 20, 42, b, 19), key(C::kNear, "NEAR", 39, 42, b, 19),
      key(C::kFar, "FAR", 58, 42, b, 19),
  };
  return t;
}

RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(child), &p);
  return {p.x, p.y, p.x + RectWidth(r), p.y + RectHeight(r)};
}

void Place(HWND w, const RECT& r) { MoveWindow(w, r.left, r.top, RectWidth(r), RectHeight(r), TRUE); }

// The strip's ground with a frame in the context's pen; the frame is drawn
// hollow, as the context's white brush would cover the ground.
void PaintBackground(HDC dc, const RECT& client) {
  HBRUSH bg = CreateSolidBrush(0xE3E3D9);
  FillRect(dc, &client, bg);
  DeleteObject(bg);
  HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 0, 0, client.right, client.bottom);
  SelectObject(dc, old);
}

}  // namespace

// ---- The strip

CDlgFZ::CDlgFZ() : CDialog(StripTemplate()) {}

CDlgFZ::~CDlgFZ() {
  if (m_hWnd) KillTimer(m_hWnd, kRepeatTimer);
}

int CDlgFZ::Height() const {
  RECT r{};
  if (m_hWnd) GetClientRect(m_hWnd, &r);
  return r.bottom;
}

int CDlgFZ::RestTop() const { return Height() / 2 - 9; }

int CDlgFZ::PositionFromY(int y) const {
  const int h = Height();
  // A strip not yet sized has no scale: it reports the rest position.
  if (h <= 0) return 64;
  if (y < 0) y = 0;
  if (y + kThumbHeight > h) y = h - 1;
  return int(127.0 / h * y + 0.5);
}

void CDlgFZ::DrawStrip(HDC dc, int t) {
  RECT client{};
  GetClientRect(m_hWnd, &client);
  const int h = client.bottom, w = client.right;
  if (kind >= 1) {
    PaintBackground(dc, client);
  }
  CSldDrawer painter;
  painter.SetFaceColor(kind == 0 ? 0x8A5839 : 0xDCBEB4);
  painter.SetChannelColor(0xE6E6E1);
  if (t < 0) {
    t = 0;
    position = 0;
  } else if (t + kThumbHeight > h) {
    t = h - kThumbHeight;
    position = 127;
  } else {
    position = h > 0 ? int(127.0 / h * (t + 9) + 0.5) : 64;
  }
  painter.DrawChannel(dc, {4, 2, w - 4, h - 2});
  painter.DrawThumb(dc, {2, t, w - 2, t + kThumbHeight}, kind == 0 ? "Z0" : kind == 2 ? "Z" : "F");
}

void CDlgFZ::Report(int action) {
  if (owner) SendMessage(owner, kReportMessage, ReportParam(kind, action), LPARAM(position & 0xFFFF));
}

void CDlgFZ::ShowChildStrip() {
  if (!childStrip_) {
    childStrip_ = std::make_unique<CDlgFZ>();
    childStrip_->Create(nullptr, true);
  }
  if (childStrip_->m_hWnd) ShowWindow(childStrip_->m_hWnd, SW_SHOW);
}

LRESULT CDlgFZ::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND: {
      if (kind >= 1) {
        HDC dc = HDC(wParam);
        RECT client;
        GetClientRect(m_hWnd, &client);
        PaintBackground(dc, client);
      }
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(m_hWnd, &ps);
      DrawStrip(dc, RestTop());
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      const int y = GetYParam(lParam);
      dragging = 1;
      SetCapture(m_hWnd);
      position = PositionFromY(y);
      if (kind > 0) {
        Report(kPress);
        SetTimer(m_hWnd, kRepeatTimer, 500, nullptr);
        HDC dc = GetDC(m_hWnd);
        DrawStrip(dc, y - 9);
        ReleaseDC(m_hWnd, dc);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (wParam == MK_LBUTTON && dragging) {
        HDC dc = GetDC(m_hWnd);
        DrawStrip(dc, GetYParam(lParam) - 9);
        ReleaseDC(m_hWnd, dc);
      }
      return 0;
    case WM_TIMER:
      if (wParam == kRepeatTimer) Report(kRepeat);
      return 0;
    case WM_LBUTTONUP: {
      ReleaseCapture();
      dragging = 0;
      HDC dc = GetDC(m_hWnd);
      DrawStrip(dc, RestTop());
      ReleaseDC(m_hWnd, dc);
      KillTimer(m_hWnd, kRepeatTimer);
      position = PositionFromY(GetYParam(lParam));
      Report(kRelease);
      return 0;
    }
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- The PTZ keypad

CDlgCameraSetupPanel::CDlgCameraSetupPanel(HWND panelWindow)
    : CDialog(KeypadTemplate(), panelWindow), panelWindow_(panelWindow) {}

std::unique_ptr<plat::Control> CDlgCameraSetupPanel::CreateControl(const plat::DialogItem& item) {
  if (item.cls == ControlClass::Button && Repeating(item.id)) return std::make_unique<CMyButton>();
  return nullptr;
}

void CDlgCameraSetupPanel::DoDataExchange(plat::DataExchange& dx) {
  plat::DDX_TextShort(dx, kNumber, presetNumber, 0, 255);
}

BOOL CDlgCameraSetupPanel::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int id : {kUp, kDown, kLeft, kRight, kWide, kTele, kF1, kF2})
    if (auto* b = Item<CMyButton>(id)) b->SetRepeat(kRepeatBase + UINT(id), 300, m_hWnd);
  SetDlgItemText(kShiftIndicator, "SHIFT");
  speed = 9;
  SetDlgItemText(kSpeedText, "SPEED x9");
  Refresh();
  return TRUE;
}

void CDlgCameraSetupPanel::SetShift(int on) {
  shift = on;
  if (plat::Control* c = GetDlgItem(kShiftIndicator)) {
    const DWORD s = GetWindowStyle(c->m_hWnd);
    SetWindowStyle(c->m_hWnd, on ? (s & ~WS_DISABLED) : (s | WS_DISABLED));
    InvalidateRect(c->m_hWnd, nullptr, TRUE);
  }
}

void CDlgCameraSetupPanel::Refresh() {
  static const char* const kLabels[3][3] = {{"FOCUS", "FAR", "NEAR"}, {"AUX", "ON", "OFF"}, {"IRIS", "OPEN", "CLOSE"}};
  const auto& l = kLabels[std::clamp(functionMode, 0, 2)];
  SetDlgItemText(kModeLabel, l[0]);
  SetDlgItemText(kF1, l[1]);
  SetDlgItemText(kF2, l[2]);
  SetShift(0);
  SetDlgItemText(kNumber, "0");
}

int CDlgCameraSetupPanel::ReadNumber() {
  UpdateData(TRUE);
  const std::string text = GetDlgItemText(kNumber);
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = std::min<long>(n * 10 + (c - '0'), 1L << 20);
  }
  return int(n);
}

void CDlgCameraSetupPanel::Send(uint16_t code, uint16_t a1, uint16_t a2, uint16_t a3) {
  if (sendPtz) sendPtz(code, a1, a2, a3);
}

void CDlgCameraSetupPanel::Key(int id) {
  const auto s = uint16_t(shift);
  switch (id) {
    case kMenu: Send(1, 0, 0, 0); return;
    case kEsc: Send(2, 0, 0, 0); return;
    case kUp: case kDown: case kLeft: case kRight: case kWide: case kTele: {
      const uint16_t code = id == kUp ? 3 : id == kDown ? 4 : id == kLeft ? 5 : id == kRight ? 6 : id == kWide ? 7 : 8;
      char line[32];
      std::snprintf(line, sizeof line, "got MSG: %d\n", int(code));
      OutputDebugStringA(line);
      Send(code, 0, 0, 0);
      return;
    }
    case kPreset: case kTour: case kPattern: case kScan: case kHome: {
      const uint16_t code = uint16_t(9 + (id - kPreset));
      Send(code, uint16_t(ReadNumber()), s, 0);
      Refresh();
      return;
    }
    case kSpeed: {
      speed = std::clamp(ReadNumber(), 1, 16);
      char text[24];
      std::snprintf(text, sizeof text, "SPEED x%d", speed);
      SetDlgItemText(kSpeedText, text);
      Send(14, uint16_t(speed), 0, 0);
      Refresh();
      return;
    }
    case kDelete:
      Send(16, uint16_t(ReadNumber()), 0, 0);
      Refresh();
      return;
    case kF1: case kF2: {
      static const uint16_t kCodes[3][2] = {{17, 18}, {23, 24}, {20, 21}};
      const uint16_t code = kCodes[std::clamp(functionMode, 0, 2)][id == kF2];
      char line[32];
      std::snprintf(line, sizeof line, "got MSG: %d\n", int(code));
      OutputDebugStringA(line);
      Send(code, uint16_t(ReadNumber()), s, 0);
      return;
    }
    case kAutoFocus:
      if (functionMode == 1) return;
      Send(functionMode == 0 ? 19 : 22, 0, 0, 0);
      Refresh();
      return;
    case kMode:
      functionMode = (functionMode + 1) % 3;
      Refresh();
      return;
    case kShift: SetShift(shift ? 0 : 1); return;
    case kClear: Refresh(); return;
    case kClose: PostMessage(m_hWnd, WM_CLOSE, 0, 0); return;
  }
}

bool CDlgCameraSetupPanel::OnCommand(int id, WORD code, HWND from) {
  if (id == kNumber && code == EN_CHANGE) {
    if (adjusting_) return true;
    auto* e = Item<plat::EditControl>(kNumber);
    if (!e) return true;
    std::string text = e->Text();
    // Characters go from the end until the number is at most 255, however
    // many came at once.
    auto number = [](const std::string& t) {
      long n = 0;
      for (char c : t) {
        if (c < '0' || c > '9') break;
        n = std::min<long>(n * 10 + (c - '0'), 1L << 20);
      }
      return n;
    };
    if (number(text) <= 255) return true;
    while (!text.empty() && number(text) > 255) text.pop_back();
    adjusting_ = true;
    e->SetText(text);
    e->SetSel(text.size(), text.size());
    adjusting_ = false;
    return true;
  }
  if (code == BN_CLICKED && id != IDOK && id != IDCANCEL) {
    Key(id);
    return true;
  }
  return CDialog::OnCommand(id, code, from);
}

LRESULT CDlgCameraSetupPanel::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message > kRepeatBase && message <= kRepeatBase + 0xFFFF && Repeating(int(message - kRepeatBase))) {
    Key(int(message - kRepeatBase));
    return 0;
  }
  if (message == WM_CLOSE) {
    if (panelWindow_) PostMessage(panelWindow_, kClosedMessage, 0, 0);
    DestroyWindow();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

// ---- The on-screen-menu keypad

CDlgCameraSetup::CDlgCameraSetup() : CDialog(SetupTemplate()) {}

bool CDlgCameraSetup::OnCommand(int id, WORD code, HWND from) {
  if (code != BN_CLICKED) return CDialog::OnCommand(id, code, from);
  auto ptz = [&](int key) {
    if (sendPtzKey) sendPtzKey(key);
  };
  switch (id) {
    case kU: case kD: case kL: case kR: case kSet: case kEsc: {
      const int n = id == kU ? 2 : id == kD ? 3 : id == kL ? 4 : id == kR ? 5 : id == kSet ? 6 : 7;
      if (keyMode) ptz(n);
      else if (sendOsd) sendOsd(n);
      return true;
    }
    case kMenu: ptz(0); return true;
    case kNear: ptz(13); return true;
    case kFar: ptz(14); return true;
    case kWide: ptz(25); return true;
    case kTele: ptz(42); return true;
  }
  return CDialog::OnCommand(id, code, from);
}

LRESULT CDlgCameraSetup::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    if (keyMode && sendPtzKey) sendPtzKey(1);
    DestroyWindow();
    return 0;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void CDlgCameraSetup::SetKeyLayout(uint8_t mode, int showLensKeys) {
  auto item = [&](int id) { return GetDlgItem(id) ? GetDlgItem(id)->m_hWnd : nullptr; };
  ShowWindow(item(kMenu), SW_SHOW);
  const int lens[] = {kWide, kTele, kNear, kFar};
  if (showLensKeys) {
    const RECT f = ChildRect(item(kFrame));
    Place(item(kFrame), {f.left, f.top, f.right, f.bottom + 20});
    for (int id : lens) ShowWindow(item(id), SW_SHOW);
  } else {
    for (int id : lens) ShowWindow(item(id), SW_HIDE);
  }
  if (mode && mode != keyMode) {
    keyMode = mode;
    const RECT set = ChildRect(item(kSet)), esc = ChildRect(item(kEsc)), menu = ChildRect(item(kMenu));
    Place(item(kSet), esc);
    Place(item(kEsc), menu);
    Place(item(kMenu), set);
    if (showLensKeys == 1) {
      const int down = std::abs(esc.bottom - menu.bottom) / 2;
      for (int id : {int(kU), int(kD), int(kL), int(kR), int(kWide), int(kTele), int(kNear), int(kFar)}) {
        const RECT r = ChildRect(item(id));
        Place(item(id), OffsetRect(r, 0, down));
      }
    }
    RECT all;
    GetClientRect(m_hWnd, &all);
    Place(item(kFrame), all);
  }
}

}  // namespace vorn::viewer
