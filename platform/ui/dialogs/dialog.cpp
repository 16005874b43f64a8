/*
 * Builds dialog boxes from templates out of self-drawn controls and runs them modally or
 * modelessly. MakeWindow measures the dialog font and creates the window, and its WM_CREATE
 * handler then makes one control per template item. Controls report user actions to the parent as
 * messages; the dialog turns button clicks into OnOK or OnCancel, which end it through EndDialog,
 * and UpdateData moves values between controls and members. DoModal takes its answer from scripted
 * steps if AskDialog returns any, else from the message loop when dialogs are interactive, else
 * from OnNoAnswer. Edit text is handled as UTF-8 with byte offsets.
 */
#include "platform/ui/dialogs/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/base/debug.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"

namespace plat {
namespace {

// Process-wide settings that DoModal reads when no scripted steps answer a dialog. An empty g_idle
// is skipped; one that returns false cancels the open modal dialog.
bool g_interactive = false;
std::function<bool()> g_idle;

// Wipes a string's bytes before they are dropped: an edit's text may be a
// password.
void Wipe(std::string& s) {
  // explicit_bzero is used because a plain memset on memory about to be dropped may be optimised
  // away.
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// The caller owns the returned font and must delete it.
HFONT MakeDialogFont(const std::string& face, int pointSize) {
  LOGFONTA lf;
  // Points to pixels at 96 dpi, where adding 36 rounds to nearest: 8 points gives 804 / 72 = 11,
  // so -11. The minus sign asks GDI for character height rather than cell height.
  lf.lfHeight = -(pointSize * 96 + 36) / 72;
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", face.c_str());
  return CreateFontIndirectA(&lf);
}

// The right and bottom edges of r are not painted, as FillRect leaves them out.
void FillSolid(HDC hdc, const RECT& r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(hdc, &r, b);
  DeleteObject(b);
}

// LineTo leaves out its end point, so callers pass one past the last pixel they want. The old pen
// goes back before the new one is deleted, since a pen still selected into a DC must not be
// deleted.
void Line(HDC hdc, int x0, int y0, int x1, int y1, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(hdc, pen);
  MoveToEx(hdc, x0, y0, nullptr);
  LineTo(hdc, x1, y1);
  SelectObject(hdc, old);
  DeleteObject(pen);
}

// A sunken (or raised) two-tone edge.
void Edge(HDC hdc, const RECT& r, bool sunken) {
  const COLORREF dark = 0x00A0A0A0, light = 0x00FFFFFF;
  const COLORREF tl = sunken ? dark : light, br = sunken ? light : dark;
  // The order settles the corners: the bottom and right lines come last, so the top-right and
  // bottom-left pixels take the second colour.
  Line(hdc, r.left, r.bottom - 1, r.left, r.top, tl);
  Line(hdc, r.left, r.top, r.right, r.top, tl);
  Line(hdc, r.right - 1, r.top, r.right - 1, r.bottom, br);
  Line(hdc, r.left, r.bottom - 1, r.right, r.bottom - 1, br);
}

// Draws nothing for a null handle or one GetObject can't describe. The bitmap stays the caller's;
// it is only selected into a temporary DC while it is copied.
void DrawBitmapAt(HDC hdc, HBITMAP bitmap, int x, int y) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return;
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  BitBlt(hdc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
}

SIZE BitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObject(bitmap, sizeof bm, &bm)) return {};
  return {bm.bmWidth, bm.bmHeight};
}

}  // namespace

// Largest offset not above `bytes` that doesn't split a character. Continuation bytes have the
// form 10xxxxxx, so it backs up over them: for 61 C3 A9 and bytes = 2, index 2 holds A9 and the
// result is 1.
size_t Utf8Prefix(const std::string& text, size_t bytes) {
  if (bytes >= text.size()) return text.size();
  while (bytes > 0 && (uint8_t(text[bytes]) & 0xC0) == 0x80) --bytes;
  return bytes;
}

size_t Utf8Length(const std::string& text) { return Utf8Length(text, 0, text.size()); }

// Counts the bytes in [from, to) that start a character, so 61 C3 A9 counts as 2. A `to` past the
// end is cut to the text.
size_t Utf8Length(const std::string& text, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to && i < text.size(); ++i)
    if ((uint8_t(text[i]) & 0xC0) != 0x80) ++n;
  return n;
}

namespace {
// Byte offset of the character before / after `at`.
size_t PrevChar(const std::string& s, size_t at) {
  // With "ab\r\n" and at = 4 this goes to 3, finds the line feed after a carriage return and
  // returns 2, so the caret never stops inside a break this way.
  if (at == 0) return 0;
  --at;
  while (at > 0 && (uint8_t(s[at]) & 0xC0) == 0x80) --at;
  // A line break is "\r\n": step over both.
  if (at > 0 && s[at] == '\n' && s[at - 1] == '\r') --at;
  return at;
}
size_t NextChar(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  // Mirrors PrevChar: a break counts as one step, and a carriage return on its own falls through
  // as an ordinary character.
  if (s[at] == '\r' && at + 1 < s.size() && s[at + 1] == '\n') return at + 2;
  ++at;
  while (at < s.size() && (uint8_t(s[at]) & 0xC0) == 0x80) ++at;
  return at;
}
}  // namespace

// Measures the font on the screen DC to get the pixel size of the dialog unit grid. The temporary
// font is taken out of the DC before both are let go.
SIZE DialogBaseUnits(const std::string& face, int pointSize) {
  HFONT font = MakeDialogFont(face, pointSize);
  HDC hdc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, font);
  TEXTMETRICA tm;
  GetTextMetricsA(hdc, &tm);
  // The average width of the letters, as the system measures it.
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE ext{};
  GetTextExtentPoint32A(hdc, kLetters, 52, &ext);
  SelectObject(hdc, old);
  ReleaseDC(nullptr, hdc);
  DeleteObject(font);
  // Width is the rounded average over 26 letter pairs: an extent of 312 gives 312 / 26 = 12, then
  // (12 + 1) / 2 = 6. Both values are at least 1, so a failed measurement can't collapse a dialog
  // to nothing.
  return {std::max<LONG>(1, (ext.cx / 26 + 1) / 2), std::max<LONG>(1, tm.tmHeight)};
}

// A horizontal unit is a quarter of the base width, a vertical one an eighth of the base height,
// with fractions cut off. With base 6 x 13, 50 x 14 units become 75 x 22 pixels. Edges are
// converted, not sizes, so neighbours that share an edge in units share it in pixels.
RECT DialogUnitsToPixels(const RECT& du, SIZE base) {
  return {du.left * base.cx / 4, du.top * base.cy / 8, du.right * base.cx / 4, du.bottom * base.cy / 8};
}

// Replaces both settings at once; DoModal looks at them anew on each use, so a change also reaches
// a dialog whose loop is already running.
void SetDialogsInteractive(bool interactive, std::function<bool()> idle) {
  g_interactive = interactive;
  g_idle = std::move(idle);
}

// ---- Control

void Control::SetText(const std::string& text) {
  SetWindowTextA(m_hWnd, text.c_str());
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Sent, not posted: the parent's handler has finished by the time this returns, and it may have
// ended the dialog. Callers should do little after it.
void Control::Notify(WORD code) {
  if (HWND parent = GetParent(m_hWnd)) SendMessage(parent, WM_COMMAND, MakeCommandParam(id_, code), LPARAM(m_hWnd));
}

// A font set on the control wins, then the dialog's, then the stock GUI font. The control doesn't
// delete what SetFont gave it, so the caller must keep that font alive while it is in use.
HFONT Control::Font() const {
  if (font_) return font_;
  return dialog_ ? dialog_->Font() : HFONT(GetStockObject(DEFAULT_GUI_FONT));
}

void Control::SetFont(HFONT font) {
  font_ = font;
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT Control::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(m_hWnd, &ps);
      RECT client;
      GetClientRect(m_hWnd, &client);
      // The font is selected before Paint runs, so Paint methods can measure and draw text without
      // choosing one.
      HGDIOBJ old = SelectObject(hdc, Font());
      Paint(hdc, client);
      SelectObject(hdc, old);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
    // Reports the background as erased, which avoids flicker; Paint has to fill whatever it wants
    // covered.
    case WM_ERASEBKGND: return 1;
    case WM_SETTEXT:
      SetText(lParam ? reinterpret_cast<const char*>(lParam) : "");
      return TRUE;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(m_hWnd, nullptr, FALSE); return 0;
    case WM_KEYDOWN:
      // Return, Escape and Tab belong to the dialog unless WantsKey claims them. The dialog may
      // close while handling the key, so nothing is touched afterwards.
      if ((wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) && !WantsKey(UINT(wParam)) && dialog_) {
        dialog_->OnDialogKey(UINT(wParam));
        return 0;
      }
      return 0;
  }
  return DefWindowProc(message, wParam, lParam);
}

// ---- Static

LRESULT StaticControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Returns the bitmap shown before. Neither the old nor the new one is deleted here, so ownership
  // stays with the caller.
  if (message == STM_SETIMAGE) {
    HBITMAP previous = bitmap;
    bitmap = reinterpret_cast<HBITMAP>(lParam);
    InvalidateRect(m_hWnd, nullptr, TRUE);
    return LRESULT(previous);
  }
  return Control::WindowProc(message, wParam, lParam);
}

void StaticControl::Paint(HDC hdc, const RECT& client) {
  const DWORD type = style_ & SS_TYPEMASK;
  // Returns before the fill: the frame's interior stays as it was, and controls placed inside it
  // aren't painted over.
  if (type == SS_ETCHEDFRAME) {
    Edge(hdc, client, true);
    Edge(hdc, {client.left + 1, client.top + 1, client.right - 1, client.bottom - 1}, false);
    return;
  }
  FillSolid(hdc, client, kDialogFaceColor);
  // A dark line with a light one below it looks like a groove.
  if (type == SS_ETCHEDHORZ) {
    Line(hdc, 0, 0, client.right, 0, 0x00A0A0A0);
    Line(hdc, 0, 1, client.right, 1, 0x00FFFFFF);
    return;
  }
  if (type == SS_BITMAP) {
    DrawBitmapAt(hdc, bitmap, 0, 0);
    return;
  }
  if (style_ & SS_SUNKEN) Edge(hdc, client, true);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, Enabled() ? 0 : kGreyTextColor);
  RECT r = client;
  std::string text = Text();
  DrawTextA(hdc, text.c_str(), int(text.size()), &r,
            (type == SS_CENTER ? DT_CENTER : DT_LEFT) | DT_WORDBREAK | DT_NOPREFIX);
}

// ---- Button

void ButtonControl::SetCheck(int state) {
  // An unchanged state causes no repaint. SetCheck never notifies the parent; only Click does.
  if (check_ == state) return;
  check_ = state;
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

// The common end of a mouse release, the space bar, BM_CLICK and scripted clicks. A check box
// flips before the notification, so the handler already reads the new state. A disabled button
// does nothing.
void ButtonControl::Click() {
  if (!Enabled()) return;
  if ((style_ & BS_TYPEMASK) == BS_AUTOCHECKBOX) SetCheck(check_ == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  Notify(BN_CLICKED);
}

LRESULT ButtonControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case BM_GETCHECK: return check_;
    case BM_SETCHECK: SetCheck(int(wParam)); return 0;
    case BM_CLICK: Click(); return 0;
    case BM_SETIMAGE: {
      HBITMAP previous = bitmap_;
      bitmap_ = reinterpret_cast<HBITMAP>(lParam);
      InvalidateRect(m_hWnd, nullptr, TRUE);
      return LRESULT(previous);
    }
    case WM_LBUTTONDOWN:
      if (!Enabled()) return 0;
      SetFocus(m_hWnd);
      // Capture brings the release here even if the pointer has left the button by then.
      SetCapture(m_hWnd);
      pressed_ = true;
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_LBUTTONUP: {
      if (!pressed_) return 0;
      // The press is undone and capture released before Click, because the click handler may close
      // the dialog. Releasing outside the button clicks nothing.
      pressed_ = false;
      ReleaseCapture();
      InvalidateRect(m_hWnd, nullptr, FALSE);
      RECT client;
      GetClientRect(m_hWnd, &client);
      if (PtInRect(client, POINT{GetXParam(lParam), GetYParam(lParam)})) Click();
      return 0;
    }
    // Capture was taken away in mid-press: the button comes up without a click.
    case WM_CAPTURECHANGED:
      pressed_ = false;
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE) {
        Click();
        return 0;
      }
      break;
  }
  return Control::WindowProc(message, wParam, lParam);
}

void ButtonControl::Paint(HDC hdc, const RECT& client) {
  const DWORD type = style_ & BS_TYPEMASK;
  // The parent paints the button while SendMessage runs; the structure lives on this stack frame,
  // so the handler must not keep its address.
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT dis;
    dis.CtlID = UINT(id_);
    dis.hwndItem = m_hWnd;
    dis.hDC = hdc;
    dis.rcItem = client;
    dis.itemState = (pressed_ ? ODS_SELECTED : 0) | (Enabled() ? 0 : ODS_DISABLED) |
                    (GetFocus() == m_hWnd ? ODS_FOCUS : 0);
    if (HWND parent = GetParent(m_hWnd)) SendMessage(parent, WM_DRAWITEM, WPARAM(id_), LPARAM(&dis));
    return;
  }
  FillSolid(hdc, client, kDialogFaceColor);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, Enabled() ? 0 : kGreyTextColor);
  std::string text = Text();
  if (type == BS_AUTOCHECKBOX) {
    const int box = std::min<int>(13, RectHeight(client));
    // The box is centred vertically: in a client 20 high, box is 13, top is (20 - 13) / 2 = 3 and
    // bottom is 16.
    RECT b{0, (RectHeight(client) - box) / 2, box, (RectHeight(client) - box) / 2 + box};
    FillSolid(hdc, b, 0x00FFFFFF);
    Edge(hdc, b, true);
    if (check_ == BST_CHECKED) {
      Line(hdc, b.left + 3, b.top + 6, b.left + 5, b.top + 9, 0);
      Line(hdc, b.left + 5, b.top + 9, b.left + 10, b.top + 3, 0);
    }
    RECT r{box + 4, 0, client.right, client.bottom};
    DrawTextA(hdc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    return;
  }
  Edge(hdc, client, pressed_);
  if (IsDefault() || GetFocus() == m_hWnd) {
    HBRUSH frame = CreateSolidBrush(0x00D77800);
    RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    FrameRect(hdc, &inner, frame);
    DeleteObject(frame);
  }
  if ((style_ & BS_BITMAP) && bitmap_) {
    SIZE s = BitmapSize(bitmap_);
    // pressed_ counts as 0 or 1 here, moving the picture one pixel right and down while the button
    // is held.
    DrawBitmapAt(hdc, bitmap_, (RectWidth(client) - s.cx) / 2 + pressed_, (RectHeight(client) - s.cy) / 2 + pressed_);
    return;
  }
  RECT r = OffsetRect(client, pressed_, pressed_);
  DrawTextA(hdc, text.c_str(), int(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// ---- Edit

EditControl::~EditControl() { Wipe(text_); }

// One asterisk a character, not a byte, so multi-byte characters don't make the password look
// longer. Snapshots use this text.
std::string EditControl::ShownText() const {
  if (!IsPassword()) return text_;
  return std::string(Utf8Length(text_), '*');
}

// The one place where text_ changes. The old bytes are wiped before their storage is given up, the
// selection collapses to the caret, and EN_CHANGE goes out last so that a handler reads the new
// text.
void EditControl::Replace(std::string text, size_t caret, bool notify) {
  Wipe(text_);
  text_ = std::move(text);
  Wipe(text);
  selStart_ = selEnd_ = std::min(caret, text_.size());
  InvalidateRect(m_hWnd, nullptr, FALSE);
  if (notify) Notify(EN_CHANGE);
}

void EditControl::SetText(const std::string& text) {
  // A program's text is not held to the limit, as the system's edit does.
  std::string t = text;
  // A single-line edit drops line breaks: "a\r\nb" becomes "ab".
  if (!(style_ & ES_MULTILINE)) t.erase(std::remove_if(t.begin(), t.end(), [](char c) { return c == '\r' || c == '\n'; }), t.end());
  const size_t end = t.size();
  Replace(std::move(t), end, true);
  // The caret goes to the start only after the notification; while EN_CHANGE is handled it is
  // still at the end.
  selStart_ = selEnd_ = 0;
}

// Offsets are bytes, cut to the text and moved back to a character start. A start of -1 drops the
// selection and leaves the caret at selEnd_. Start may lie after end; ReplaceSel sorts the two.
void EditControl::SetSel(size_t start, size_t end) {
  if (start == size_t(-1)) start = end = selEnd_;
  selStart_ = Utf8Prefix(text_, std::min(start, text_.size()));
  selEnd_ = Utf8Prefix(text_, std::min(end, text_.size()));
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Typing, pasting, deleting and EM_REPLACESEL come through here. The text is first filtered into
// `add`, then cut to the limit, then spliced over the selection. byUser turns on the read-only,
// digits-only and length rules. Returns false if nothing was changed.
bool EditControl::ReplaceSel(const std::string& in, bool byUser) {
  if (byUser && (style_ & ES_READONLY)) return false;
  std::string add;
  for (size_t i = 0; i < in.size(); ++i) {
    const char c = in[i];
    if (!(style_ & ES_MULTILINE) && (c == '\r' || c == '\n')) continue;
    // Lone line feeds become "\r\n", the one break that Paint, PrevChar and NextChar know: "a\nb"
    // is stored as "a\r\nb".
    if ((style_ & ES_MULTILINE) && c == '\n' && (add.empty() || add.back() != '\r')) add += '\r';
    // One character that isn't a digit refuses the whole insertion, not just that character.
    if ((style_ & ES_NUMBER) && byUser && !(c >= '0' && c <= '9')) return false;
    add += c;
  }
  const size_t lo = std::min(selStart_, selEnd_), hi = std::max(selStart_, selEnd_);
  // The selection is about to go, so it doesn't use up room: with 10 characters, 3 of them
  // selected, and a limit of 8, kept is 7 and one more fits.
  const size_t kept = Utf8Length(text_) - Utf8Length(text_, lo, hi);
  // A limit of 0 means no limit.
  if (limit_ && byUser) {
    const size_t room = kept >= limit_ ? 0 : limit_ - kept;
    // Cut at the character that passes the limit.
    size_t n = 0, at = 0;
    while (at < add.size() && n < room) {
      at = NextChar(add, at);
      ++n;
    }
    if (at < add.size()) add.resize(at);
  }
  // Nothing to insert and nothing selected: the text stays and no EN_CHANGE is sent.
  if (add.empty() && lo == hi) {
    Wipe(add);
    return false;
  }
  // Built in place: no temporary copy of the text (a password) is left behind.
  std::string next;
  // Reserving the full size first keeps the appends from reallocating, which would leave old
  // buffers with the text in them.
  next.reserve(text_.size() + add.size());
  next.append(text_, 0, lo).append(add).append(text_, hi, std::string::npos);
  // Taken before Wipe, which also empties `add`.
  const size_t caret = lo + add.size();
  Wipe(add);
  Replace(std::move(next), caret, true);
  return true;
}

// Return stays in the edit only with both styles set; otherwise it reaches the dialog and presses
// a button.
bool EditControl::WantsKey(UINT key) const {
  return key == VK_RETURN && (style_ & ES_MULTILINE) && (style_ & ES_WANTRETURN);
}

LRESULT EditControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KILLFOCUS:
      Notify(EN_KILLFOCUS);
      return Control::WindowProc(message, wParam, lParam);
    case WM_GETTEXT: {
      if (!lParam || !wParam) return 0;
      // wParam counts the terminator, so at most wParam - 1 bytes are copied, and no character is
      // split. For "abc" followed by a two-byte character, a buffer of 5 leaves room for 4 bytes,
      // but only "abc" is returned.
      const size_t n = Utf8Prefix(text_, size_t(wParam) - 1);
      std::memcpy(reinterpret_cast<char*>(lParam), text_.data(), n);
      reinterpret_cast<char*>(lParam)[n] = 0;
      return LRESULT(n);
    }
    // Zero asks for the default limit here; it is not passed on, as ReplaceSel would take it for
    // no limit.
    case EM_LIMITTEXT: SetLimit(wParam ? size_t(wParam) : 30000); return 0;
    // A negative start becomes -1, which SetSel takes as "drop the selection"; a negative end
    // means the end of the text.
    case EM_SETSEL: SetSel(size_t(intptr_t(wParam) < 0 ? -1 : wParam), size_t(intptr_t(lParam) < 0 ? text_.size() : lParam)); return 0;
    // Start in the low 16 bits, end in the bits from 16 up, both as byte offsets.
    case EM_GETSEL: return LRESULT(selStart_ | (selEnd_ << 16));
    case EM_REPLACESEL: ReplaceSel(lParam ? reinterpret_cast<const char*>(lParam) : "", wParam != 0); return 0;
    case WM_LBUTTONDOWN:
      if (Enabled()) {
        SetFocus(m_hWnd);
        selStart_ = selEnd_ = text_.size();
      }
      return 0;
    case WM_CHAR: {
      if (!Enabled() || (style_ & ES_READONLY)) return 0;
      const auto c = uint32_t(wParam);
      if (c == VK_BACK) {
        // With nothing selected, Backspace selects the character before the caret and then deletes
        // that selection. At the start of the text the two stay equal and nothing happens.
        if (selStart_ == selEnd_) selStart_ = PrevChar(text_, selEnd_);
        if (selStart_ != selEnd_) ReplaceSel(std::string(), true);
        return 0;
      }
      if (c == '\r' || c == '\n') return 0;  // Return breaks the line at its key-down
      // Other control characters are not text, and the keys behind them, such as Delete, are
      // handled at key-down.
      if (c < 0x20 || c == 0x7F) return 0;
      // The code point is encoded as UTF-8: 0xE9 is below 0x800 and becomes C3 A9. The fifth byte
      // stays zero and ends the string.
      char utf8[5] = {};
      if (c < 0x80) {
        utf8[0] = char(c);
      } else if (c < 0x800) {
        utf8[0] = char(0xC0 | (c >> 6)), utf8[1] = char(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        utf8[0] = char(0xE0 | (c >> 12)), utf8[1] = char(0x80 | ((c >> 6) & 0x3F)), utf8[2] = char(0x80 | (c & 0x3F));
      } else {
        utf8[0] = char(0xF0 | (c >> 18)), utf8[1] = char(0x80 | ((c >> 12) & 0x3F));
        utf8[2] = char(0x80 | ((c >> 6) & 0x3F)), utf8[3] = char(0x80 | (c & 0x3F));
      }
      ReplaceSel(utf8);
      // The typed character may belong to a password, so the stack copy is wiped too.
      explicit_bzero(utf8, sizeof utf8);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT: selStart_ = selEnd_ = PrevChar(text_, selEnd_); break;
        case VK_RIGHT: selStart_ = selEnd_ = NextChar(text_, selEnd_); break;
        case VK_HOME: selStart_ = selEnd_ = 0; break;
        case VK_END: selStart_ = selEnd_ = text_.size(); break;
        case VK_RETURN:
          // Not wanted here, so the base class passes the key on to the dialog.
          if (!WantsKey(VK_RETURN)) return Control::WindowProc(message, wParam, lParam);
          if (Enabled() && !(style_ & ES_READONLY)) ReplaceSel("\r\n");
          return 0;
        case VK_DELETE:
          if (Enabled() && !(style_ & ES_READONLY)) {
            // Delete works like Backspace, but reaches forward with NextChar.
            if (selStart_ == selEnd_) selEnd_ = NextChar(text_, selEnd_);
            if (selStart_ != selEnd_) ReplaceSel(std::string());
          }
          break;
        default: return Control::WindowProc(message, wParam, lParam);
      }
      InvalidateRect(m_hWnd, nullptr, FALSE);
      return 0;
  }
  return Control::WindowProc(message, wParam, lParam);
}

void EditControl::Paint(HDC hdc, const RECT& client) {
  const bool greyed = !Enabled() || (style_ & ES_READONLY);
  FillSolid(hdc, client, greyed ? kDialogFaceColor : 0x00FFFFFF);
  Edge(hdc, client, true);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, Enabled() ? 0 : kGreyTextColor);
  TEXTMETRICA tm;
  GetTextMetricsA(hdc, &tm);
  // A single line is centred vertically, but at least one pixel from the top; multi-line text
  // starts just under the edge.
  const int x0 = 3, y0 = (style_ & ES_MULTILINE) ? 2 : std::max<int>(1, (RectHeight(client) - tm.tmHeight) / 2);
  int caretX = x0, caretY = y0;
  if (IsPassword()) {
    // Dots, one a character: the text itself is never drawn.
    const int d = std::max<int>(3, tm.tmHeight / 3), step = d + 3;
    HBRUSH black = CreateSolidBrush(0);
    HGDIOBJ oldBrush = SelectObject(hdc, black);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(NULL_PEN));
    const size_t n = Utf8Length(text_), caretAt = Utf8Length(text_, 0, selEnd_);
    for (size_t i = 0; i < n; ++i) {
      const int x = x0 + int(i) * step, y = y0 + (tm.tmHeight - d) / 2;
      // With the null pen GDI draws the ellipse one pixel smaller on the right and bottom, hence
      // the added 1.
      Ellipse(hdc, x, y, x + d + 1, y + d + 1);
    }
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    DeleteObject(black);
    caretX = x0 + int(caretAt) * step;
  } else {
    int y = y0;
    size_t lineStart = 0;
    // `<=` gives text that ends in a break one more, empty line, where the caret can stand:
    // "a\r\n" draws "a" and then "".
    while (lineStart <= text_.size()) {
      size_t end = text_.find("\r\n", lineStart);
      if (end == std::string::npos) end = text_.size();
      const std::string line = text_.substr(lineStart, end - lineStart);
      TextOutA(hdc, x0, y, line.c_str(), int(line.size()));
      // The caret is on this line if selEnd_ lies between its start and its end; its x is the
      // measured width of the text before it.
      if (selEnd_ >= lineStart && selEnd_ <= end) {
        SIZE s{};
        GetTextExtentPoint32A(hdc, line.c_str(), int(selEnd_ - lineStart), &s);
        caretX = x0 + s.cx, caretY = y;
      }
      if (end == text_.size()) break;
      lineStart = end + 2;
      y += tm.tmHeight;
    }
  }
  if (GetFocus() == m_hWnd && !(style_ & ES_READONLY))
    Line(hdc, caretX, caretY, caretX, caretY + tm.tmHeight, 0);
}

// ---- Combo box (drop-down list)

int ComboBoxControl::AddString(const std::string& item) {
  items_.push_back(item);
  InvalidateRect(m_hWnd, nullptr, FALSE);
  return int(items_.size()) - 1;
}

// An index outside -1 .. count - 1 clears the selection and returns -1. No notification is sent
// from here; Pick does that for the user's choices.
int ComboBoxControl::SetCurSel(int index) {
  if (index < -1 || index >= int(items_.size())) {
    sel_ = -1;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    return -1;
  }
  sel_ = index;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  return index;
}

void ComboBoxControl::Reset() {
  items_.clear();
  sel_ = -1;
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void ComboBoxControl::Pick(int index) {
  if (index < 0 || index >= int(items_.size()) || !Enabled()) return;
  SetCurSel(index);
  Notify(CBN_SELCHANGE);
}

// The control holds its own list: opening makes the window taller instead of creating a second
// one. closedHeight_ keeps the field's height, which is also the height of a row, for painting,
// hit tests and closing.
void ComboBoxControl::Drop(bool dropped) {
  if (dropped == dropped_) return;
  RECT r;
  GetWindowRect(m_hWnd, &r);
  POINT tl{r.left, r.top};
  ScreenToClient(GetParent(m_hWnd), &tl);
  if (dropped) {
    closedHeight_ = RectHeight(r);
    // At least one row, even for an empty list, and at most eight. With 3 items and a field 20
    // high the window grows to 20 * 4 = 80.
    const int rows = std::min<int>(std::max<int>(1, int(items_.size())), 8);
    MoveWindow(m_hWnd, tl.x, tl.y, RectWidth(r), closedHeight_ * (rows + 1), TRUE);
    // Brought to the front so that the open list lies over the controls beside it.
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // With capture, a click elsewhere also arrives here and can close the list.
    SetCapture(m_hWnd);
  } else {
    MoveWindow(m_hWnd, tl.x, tl.y, RectWidth(r), closedHeight_, TRUE);
    if (GetCapture() == m_hWnd) ReleaseCapture();
  }
  dropped_ = dropped;
}

LRESULT ComboBoxControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case CB_ADDSTRING: return AddString(lParam ? reinterpret_cast<const char*>(lParam) : "");
    case CB_GETCOUNT: return Count();
    case CB_GETCURSEL: return sel_;
    case CB_SETCURSEL: return SetCurSel(int(intptr_t(wParam)));
    case CB_RESETCONTENT: Reset(); return 0;
    case WM_LBUTTONDOWN: {
      if (!Enabled()) return 0;
      SetFocus(m_hWnd);
      if (!dropped_) {
        Drop(true);
        return 0;
      }
      // The field itself is row -1: with a closed height of 20, y = 45 gives 45 / 20 - 1 = 1, the
      // second item.
      const int y = GetYParam(lParam), row = y / std::max(1, closedHeight_) - 1;
      RECT client;
      GetClientRect(m_hWnd, &client);
      const bool inside = PtInRect(client, POINT{GetXParam(lParam), y});
      // Closed before Pick, so the parent's handler finds the combo at its normal size. The client
      // rectangle was read earlier, while the list was still open.
      Drop(false);
      if (inside && row >= 0) Pick(row);
      return 0;
    }
    case WM_KEYDOWN:
      // The arrow keys stop at the first and last item. With nothing selected sel_ is -1, so Down
      // picks item 0.
      if (wParam == VK_DOWN && sel_ + 1 < Count()) Pick(sel_ + 1);
      else if (wParam == VK_UP && sel_ > 0) Pick(sel_ - 1);
      else return Control::WindowProc(message, wParam, lParam);
      return 0;
    case WM_KILLFOCUS: Drop(false); break;
  }
  return Control::WindowProc(message, wParam, lParam);
}

void ComboBoxControl::Paint(HDC hdc, const RECT& client) {
  // An open control is taller than its field, so the field's height comes from closedHeight_.
  const int h = dropped_ ? closedHeight_ : RectHeight(client);
  RECT field{0, 0, client.right, h};
  FillSolid(hdc, field, Enabled() ? 0x00FFFFFF : kDialogFaceColor);
  Edge(hdc, field, true);
  RECT arrow{client.right - h, 1, client.right - 1, h - 1};
  FillSolid(hdc, arrow, kDialogFaceColor);
  const int ax = (arrow.left + arrow.right) / 2, ay = h / 2 - 1;
  // The arrow is four lines, each two pixels shorter than the one above: 7, 5, 3 and 1.
  for (int i = 0; i < 4; ++i) Line(hdc, ax - 3 + i, ay + i, ax + 4 - i, ay + i, 0);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, Enabled() ? 0 : kGreyTextColor);
  RECT t{3, 0, arrow.left, h};
  std::string text = Text();
  DrawTextA(hdc, text.c_str(), int(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (!dropped_) return;
  RECT list{0, h, client.right, client.bottom};
  FillSolid(hdc, list, 0x00FFFFFF);
  HBRUSH frame = CreateSolidBrush(0x00646464);
  FrameRect(hdc, &list, frame);
  DeleteObject(frame);
  // Draws only rows that fit entirely; row i begins at h * (i + 1) because the field takes the
  // first h pixels.
  for (int i = 0; i < Count() && h * (i + 2) <= client.bottom; ++i) {
    RECT row{1, h * (i + 1), client.right - 1, h * (i + 2)};
    if (i == sel_) FillSolid(hdc, row, 0x00D77800);
    SetTextColor(hdc, i == sel_ ? 0x00FFFFFF : 0);
    RECT tr{row.left + 2, row.top, row.right, row.bottom};
    DrawTextA(hdc, items_[size_t(i)].c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

// ---- Trackbar

void TrackbarControl::SetRange(int lo, int hi) {
  min_ = std::min(lo, hi);
  max_ = std::max(lo, hi);
  // Setting the position again pulls it into the new range.
  SetPos(pos_);
}

void TrackbarControl::SetPos(int pos) {
  pos_ = std::clamp(pos, min_, max_);
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Maps a client point to a position along a channel that is inset 5 pixels at both ends, the same
// geometry Paint uses. Points beyond the ends are clamped; a range or channel without length gives
// min_.
int TrackbarControl::PosFromPoint(POINT p) const {
  RECT c;
  GetClientRect(m_hWnd, &c);
  const int span = (Vertical() ? RectHeight(c) : RectWidth(c)) - 10;
  const int at = (Vertical() ? p.y : p.x) - 5;
  if (span <= 0 || max_ == min_) return min_;
  // Half the span is added to round to nearest. With span 100, range 0..10 and at = 37 this is
  // (370 + 50) / 100 = 4. The product is 64-bit so a wide range doesn't overflow.
  return min_ + int((int64_t(std::clamp(at, 0, span)) * (max_ - min_) + span / 2) / span);
}

LRESULT TrackbarControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  const UINT scroll = Vertical() ? WM_VSCROLL : WM_HSCROLL;
  switch (message) {
    case TBM_GETPOS: return pos_;
    case TBM_GETRANGEMIN: return min_;
    case TBM_GETRANGEMAX: return max_;
    case TBM_SETPOS: SetPos(int(lParam)); return 0;
    // The two halves are read as signed 16-bit numbers, so negative limits survive the packing.
    case TBM_SETRANGE: SetRange(int(int16_t(LOWORD(uintptr_t(lParam)))), int(int16_t(HIWORD(uintptr_t(lParam))))); return 0;
    case WM_LBUTTONDOWN:
      if (!Enabled()) return 0;
      SetFocus(m_hWnd);
      SetCapture(m_hWnd);
      // Falls through so that the thumb jumps to the pointer at the press itself, before any
      // movement.
      dragging_ = true;
      [[fallthrough]];
    case WM_MOUSEMOVE:
      if (dragging_) {
        SetPos(PosFromPoint({GetXParam(lParam), GetYParam(lParam)}));
        // The position is set before the parent hears of it, and its low 16 bits also travel in
        // the upper half of wParam.
        if (HWND parent = GetParent(m_hWnd))
          SendMessage(parent, scroll, WPARAM(TB_THUMBTRACK | (uint32_t(WORD(pos_)) << 16)), LPARAM(m_hWnd));
      }
      return 0;
    case WM_LBUTTONUP:
      if (!dragging_) return 0;
      // Cleared first, so the release of capture finds the drag already over. The parent then gets
      // the end of tracking, followed by the released-capture notice.
      dragging_ = false;
      ReleaseCapture();
      if (HWND parent = GetParent(m_hWnd)) {
        SendMessage(parent, scroll, WPARAM(TB_ENDTRACK), LPARAM(m_hWnd));
        NMHDR hdr{m_hWnd, UINT_PTR(id_), NM_RELEASEDCAPTURE};
        SendMessage(parent, WM_NOTIFY, WPARAM(id_), LPARAM(&hdr));
      }
      return 0;
    case WM_CAPTURECHANGED: dragging_ = false; return 0;
    case WM_KEYDOWN: {
      int step = 0;
      if (wParam == VK_LEFT || wParam == VK_UP) step = -1;
      if (wParam == VK_RIGHT || wParam == VK_DOWN) step = 1;
      if (!step) break;
      SetPos(pos_ + step);
      if (HWND parent = GetParent(m_hWnd)) SendMessage(parent, scroll, WPARAM(TB_ENDTRACK), LPARAM(m_hWnd));
      return 0;
    }
  }
  return Control::WindowProc(message, wParam, lParam);
}

void TrackbarControl::Paint(HDC hdc, const RECT& client) {
  FillSolid(hdc, client, kDialogFaceColor);
  const int span = (Vertical() ? RectHeight(client) : RectWidth(client)) - 10;
  // The inverse of PosFromPoint: position 4 in 0..10 with span 100 puts the thumb's middle at 5 +
  // 40 = 45. An empty range draws it at the start instead of dividing by zero.
  const int at = 5 + (max_ > min_ ? int(int64_t(pos_ - min_) * std::max(0, span) / (max_ - min_)) : 0);
  if (Vertical()) {
    const int cx = RectWidth(client) / 2;
    RECT channel{cx - 2, 5, cx + 2, client.bottom - 5};
    Edge(hdc, channel, true);
    RECT thumb{cx - 8, at - 4, cx + 8, at + 4};
    FillSolid(hdc, thumb, 0x00E0E0E0);
    Edge(hdc, thumb, false);
  } else {
    const int cy = RectHeight(client) / 2;
    RECT channel{5, cy - 2, client.right - 5, cy + 2};
    Edge(hdc, channel, true);
    RECT thumb{at - 4, cy - 8, at + 4, cy + 8};
    FillSolid(hdc, thumb, 0x00E0E0E0);
    Edge(hdc, thumb, false);
  }
}

// ---- Date and time pickers

void DateTimeControl::SetTime(const struct tm& local) {
  value_ = local;
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

// The fixed two-digit time layout matters: Paint cuts the fields out of it by index.
std::string DateTimeControl::Text() const {
  char text[32];
  if (timePicker_) std::snprintf(text, sizeof text, "%02d:%02d:%02d", value_.tm_hour, value_.tm_min, value_.tm_sec);
  else std::snprintf(text, sizeof text, "%04d-%02d-%02d", value_.tm_year + 1900, value_.tm_mon + 1, value_.tm_mday);
  return text;
}

// Reads the form that Text writes. Text that doesn't scan or is out of range is ignored: value_
// stays and no EN_CHANGE is sent. A time leaves the date fields alone, and a date the time fields.
void DateTimeControl::SetText(const std::string& text) {
  int a = 0, b = 0, c = 0;
  if (timePicker_) {
    if (std::sscanf(text.c_str(), "%d:%d:%d", &a, &b, &c) != 3 || a < 0 || a > 23 || b < 0 || b > 59 || c < 0 || c > 59)
      return;
    value_.tm_hour = a, value_.tm_min = b, value_.tm_sec = c;
  } else {
    if (std::sscanf(text.c_str(), "%d-%d-%d", &a, &b, &c) != 3 || a < 1970 || b < 1 || b > 12 || c < 1 || c > 31)
      return;
    value_.tm_year = a - 1900, value_.tm_mon = b - 1, value_.tm_mday = c;
  }
  InvalidateRect(m_hWnd, nullptr, FALSE);
  Notify(EN_CHANGE);
}

namespace {
// Rows of the open calendar below the field: the month with its arrows, the
// weekday names, six weeks.
constexpr int kCalendarRows = 8, kMinCellWidth = 24;

// Normalised by the calendar rules alone (no zone).
struct tm Normalised(struct tm t) {
  // timegm and gmtime_r work in UTC, so no daylight-saving change can shift a day. Out-of-range
  // fields carry over, and tm_wday is filled in.
  t.tm_isdst = 0;
  const time_t when = timegm(&t);
  struct tm out {};
  gmtime_r(&when, &out);
  return out;
}

int DaysInMonth(int year, int month) {
  struct tm t {};
  // Month is 0-based and year counts from 1900. Day 0 of the next month is the last of this one:
  // for February 2024 (124, 1) it is March 0, which normalises to February 29. December works too,
  // as month 12 carries into the next year.
  t.tm_year = year;
  t.tm_mon = month + 1;
  t.tm_mday = 0;  // the last day of `month`
  return Normalised(t).tm_mday;
}

// Weekday (0 Sunday) of the first day of t's month.
int FirstWeekday(const struct tm& t) {
  struct tm first {};
  first.tm_year = t.tm_year;
  first.tm_mon = t.tm_mon;
  first.tm_mday = 1;
  return Normalised(first).tm_wday;
}
}  // namespace

// The calendar is as wide as the field, but a cell is never under 24 pixels: a field of 100 gives
// 168 / 7 = 24, one of 200 gives 28.
int DateTimeControl::CellWidth() const { return std::max(closedWidth_, 7 * kMinCellWidth) / 7; }

// An empty rectangle while closed or for a day the shown month doesn't have.
RECT DateTimeControl::DayCell(int day) const {
  if (!dropped_ || day < 1 || day > DaysInMonth(cursor_.tm_year, cursor_.tm_mon)) return RECT{};
  // Days start in row 3, after field, header and weekday names. If the month begins on a Wednesday
  // (3), day 15 has index 17: column 3, week 2. With w = 24 and h = 20 its corner is 72, 100.
  const int index = FirstWeekday(cursor_) + day - 1, w = CellWidth(), h = closedHeight_;
  const int x = (index % 7) * w, y = h * 3 + (index / 7) * h;
  return RECT{x, y, x + w, y + h};
}

// Opens or closes the calendar by resizing the control itself. The time picker has none, so the
// call does nothing there, nor when the state is already as asked.
void DateTimeControl::Drop(bool dropped) {
  if (dropped == dropped_ || timePicker_) return;
  RECT r;
  GetWindowRect(m_hWnd, &r);
  POINT tl{r.left, r.top};
  if (HWND parent = GetParent(m_hWnd)) ScreenToClient(parent, &tl);
  if (dropped) {
    closedWidth_ = RectWidth(r);
    closedHeight_ = std::max(1, RectHeight(r));
    // Browsing moves cursor_ only; value_ changes when a day is taken, so closing otherwise keeps
    // the old date.
    cursor_ = Normalised(value_);
    // Set before the window is resized, as Paint chooses between the closed and open layouts by
    // it; closing clears it first for the same reason.
    dropped_ = true;
    MoveWindow(m_hWnd, tl.x, tl.y, CellWidth() * 7, closedHeight_ * (kCalendarRows + 1), TRUE);
    SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetCapture(m_hWnd);
  } else {
    dropped_ = false;
    MoveWindow(m_hWnd, tl.x, tl.y, closedWidth_, closedHeight_, TRUE);
    if (GetCapture() == m_hWnd) ReleaseCapture();
  }
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

void DateTimeControl::MoveCursor(int days, int months) {
  struct tm t = cursor_;
  if (months) {
    // The month is moved from its first day, as a 31st would spill over into the month after a
    // shorter one. January 31 plus one month goes to February 1, and the day is then cut to 28 or
    // 29.
    t.tm_mday = 1;
    t.tm_mon += months;
    t = Normalised(t);
    // The 31st a month on lands on the last day of a shorter month.
    t.tm_mday = std::min(cursor_.tm_mday, DaysInMonth(t.tm_year, t.tm_mon));
  }
  t.tm_mday += days;
  const struct tm moved = Normalised(t);
  if (moved.tm_year + 1900 < 1970) return;  // the pickers' range starts there
  cursor_ = moved;
  InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Copies only the date, so the time of day in value_ survives; normalising brings the weekday up
// to date. The calendar is closed before the parent is told.
void DateTimeControl::Take(const struct tm& day) {
  value_.tm_year = day.tm_year, value_.tm_mon = day.tm_mon, value_.tm_mday = day.tm_mday;
  value_ = Normalised(value_);
  Drop(false);
  Notify(EN_CHANGE);
}

namespace {
constexpr int kTimeFieldLimit[3] = {24, 60, 60};
int& TimeField(struct tm& t, int field) { return field == 0 ? t.tm_hour : field == 1 ? t.tm_min : t.tm_sec; }
}  // namespace

// A field wraps within its range without carrying into the next, as a
// time picker's fields do.
void DateTimeControl::StepField(int step) {
  const int limit = kTimeFieldLimit[field_];
  int& v = TimeField(value_, field_);
  // The second `+ limit` and `%` are for C++'s negative remainders: hour 0 stepped by -1 gives -1,
  // then 23. Hour 23 stepped by 1 gives 0.
  v = ((v + step) % limit + limit) % limit;
  // A step ends a half-typed number, so the next digit starts afresh.
  typed_ = -1;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  Notify(EN_CHANGE);
}

// The value isn't checked here: the caller keeps it below the field's limit.
void DateTimeControl::SetField(int value) {
  TimeField(value_, field_) = value;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  Notify(EN_CHANGE);
}

LRESULT DateTimeControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (timePicker_) {
    switch (message) {
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        if (!Enabled()) return 0;
        SetFocus(m_hWnd);
        RECT client;
        GetClientRect(m_hWnd, &client);
        const int x = GetXParam(lParam), y = GetYParam(lParam), h = RectHeight(client);
        if (x >= client.right - h) {  // the spin buttons: the upper half steps up
          StepField(y < h / 2 ? 1 : -1);
        } else {
          int f = 0;
          while (f < 2 && x >= fieldRight_[f]) ++f;
          field_ = f;
          typed_ = -1;
          InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        return 0;
      }
      case WM_KILLFOCUS: typed_ = -1; InvalidateRect(m_hWnd, nullptr, FALSE); break;
      case WM_SETFOCUS: InvalidateRect(m_hWnd, nullptr, FALSE); break;
      case WM_KEYDOWN:
        switch (wParam) {
          // Adding 2 modulo 3 is one step back, so Left from hours goes to seconds.
          case VK_LEFT: field_ = (field_ + 2) % 3, typed_ = -1; InvalidateRect(m_hWnd, nullptr, FALSE); return 0;
          case VK_RIGHT: field_ = (field_ + 1) % 3, typed_ = -1; InvalidateRect(m_hWnd, nullptr, FALSE); return 0;
          case VK_UP: StepField(1); return 0;
          case VK_DOWN: StepField(-1); return 0;
          default: break;
        }
        break;
      case WM_CHAR: {
        // Two digits fill a field and move to the next, and so does one that
        // no second digit could follow; a second digit that would leave the
        // range starts the field again.
        if (wParam < '0' || wParam > '9' || !Enabled()) return 0;
        const int d = int(wParam - '0'), limit = kTimeFieldLimit[field_];
        // typed_ is the first digit while a second may follow, else -1. In the hours, 1 then 7
        // makes 17. After a 2, a 7 would make 27, so 7 alone is stored.
        const bool second = typed_ >= 0 && typed_ * 10 + d < limit;
        SetField(second ? typed_ * 10 + d : d);
        // A 3 in the hours is complete at once, since 30 is over the limit, and the selection
        // moves on. The seconds are last, so there it stays.
        typed_ = second || d * 10 >= limit ? -1 : d;
        if (typed_ < 0 && field_ < 2) ++field_;
        return 0;
      }
      default: break;
    }
    return Control::WindowProc(message, wParam, lParam);
  }
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {  // a quick second click is a click of its own
      if (!Enabled()) return 0;
      SetFocus(m_hWnd);
      if (!dropped_) {
        Drop(true);
        return 0;
      }
      const POINT p{GetXParam(lParam), GetYParam(lParam)};
      RECT client;
      GetClientRect(m_hWnd, &client);
      const int w = CellWidth(), h = closedHeight_;
      if (!PtInRect(client, p) || p.y < h) {
        Drop(false);  // outside, or on the field: closed unchanged
      } else if (p.y < 2 * h) {
        if (p.x < w) MoveCursor(0, -1);
        else if (p.x >= 6 * w) MoveCursor(0, 1);
      } else if (p.y >= 3 * h) {
        // DayCell turned round: with h = 20, w = 24 and a month starting on a Wednesday, the point
        // 80, 105 gives 2 * 7 + 3 - 3 + 1 = 15. Blank cells before and after the month fall
        // outside the range test below.
        const int day = ((p.y - 3 * h) / h) * 7 + p.x / w - FirstWeekday(cursor_) + 1;
        if (day >= 1 && day <= DaysInMonth(cursor_.tm_year, cursor_.tm_mon)) {
          struct tm t = cursor_;
          t.tm_mday = day;
          Take(t);
        }
      }
      return 0;
    }
    case WM_KILLFOCUS: Drop(false); break;
    case WM_KEYDOWN:
      // While the calendar is open its keys stay here. Escape closes only the calendar and Return
      // takes the day; neither reaches the dialog.
      if (dropped_) {
        switch (wParam) {
          case VK_LEFT: MoveCursor(-1, 0); return 0;
          case VK_RIGHT: MoveCursor(1, 0); return 0;
          case VK_UP: MoveCursor(-7, 0); return 0;
          case VK_DOWN: MoveCursor(7, 0); return 0;
          case VK_PRIOR: MoveCursor(0, -1); return 0;
          case VK_NEXT: MoveCursor(0, 1); return 0;
          case VK_RETURN: Take(cursor_); return 0;
          case VK_ESCAPE: Drop(false); return 0;
          default: return 0;
        }
      }
      if (wParam == VK_F4) {
        Drop(true);
        return 0;
      }
      if (wParam == VK_UP || wParam == VK_DOWN) {
        const int step = wParam == VK_UP ? 1 : -1;
        struct tm t = value_;
        // Day 0 or 32 is fine at this point, as timegm carries it into the neighbouring month.
        t.tm_mday += step;
        t.tm_isdst = -1;
        const time_t when = timegm(&t);  // normalises the fields, no zone involved
        gmtime_r(&when, &value_);
        InvalidateRect(m_hWnd, nullptr, FALSE);
        Notify(EN_CHANGE);
        return 0;
      }
      break;
  }
  return Control::WindowProc(message, wParam, lParam);
}

void DateTimeControl::Paint(HDC hdc, const RECT& client) {
  const int h = dropped_ ? closedHeight_ : RectHeight(client);
  const int fieldWidth = dropped_ ? closedWidth_ : client.right;
  RECT field{0, 0, fieldWidth, h};
  FillSolid(hdc, field, Enabled() ? 0x00FFFFFF : kDialogFaceColor);
  Edge(hdc, field, true);
  SetBkMode(hdc, TRANSPARENT);
  SetTextColor(hdc, Enabled() ? 0 : kGreyTextColor);
  int textRight = fieldWidth - 2;
  if (timePicker_) {
    // The spin buttons, then the fields, the selected one marked while focused.
    RECT up{fieldWidth - h, 1, fieldWidth - 1, h / 2}, down{fieldWidth - h, h / 2, fieldWidth - 1, h - 1};
    FillSolid(hdc, up, kDialogFaceColor);
    FillSolid(hdc, down, kDialogFaceColor);
    Edge(hdc, up, false);
    Edge(hdc, down, false);
    const int ax = (up.left + up.right) / 2;
    for (int i = 0; i < 3; ++i) {
      Line(hdc, ax - i, up.top + (up.bottom - up.top) / 2 - 1 + i, ax + i + 1, up.top + (up.bottom - up.top) / 2 - 1 + i, 0);
      Line(hdc, ax - i, down.top + (down.bottom - down.top) / 2 + 1 - i, ax + i + 1,
           down.top + (down.bottom - down.top) / 2 + 1 - i, 0);
    }
    const std::string text = Text();
    int x = 3;
    for (int f = 0; f < 3; ++f) {
      // The fields of "HH:MM:SS" start at 0, 3 and 6, two characters each.
      const std::string part = text.substr(size_t(f) * 3, 2);
      SIZE size{}, colon{};
      GetTextExtentPoint32A(hdc, part.c_str(), int(part.size()), &size);
      GetTextExtentPoint32A(hdc, ":", 1, &colon);
      RECT r{x, 0, x + size.cx, h};
      const bool marked = f == field_ && GetFocus() == m_hWnd && Enabled();
      if (marked) FillSolid(hdc, RECT{r.left, 2, r.right, h - 2}, 0x00D77800);
      SetTextColor(hdc, marked ? 0x00FFFFFF : Enabled() ? 0 : kGreyTextColor);
      DrawTextA(hdc, part.c_str(), int(part.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      x += size.cx;
      // Saved for the mouse handler: the boundary lies in the middle of the colon after the field.
      fieldRight_[f] = x + colon.cx / 2;
      if (f < 2) {
        SetTextColor(hdc, Enabled() ? 0 : kGreyTextColor);
        RECT c{x, 0, x + colon.cx, h};
        DrawTextA(hdc, ":", 1, &c, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        x += colon.cx;
      }
    }
    return;
  }
  {
    // The drop button.
    RECT arrow{fieldWidth - h, 1, fieldWidth - 1, h - 1};
    FillSolid(hdc, arrow, kDialogFaceColor);
    const int ax = (arrow.left + arrow.right) / 2, ay = h / 2 - 1;
    for (int i = 0; i < 4; ++i) Line(hdc, ax - 3 + i, ay + i, ax + 4 - i, ay + i, 0);
    textRight = arrow.left;
  }
  RECT r{3, 0, textRight, h};
  const std::string text = Text();
  DrawTextA(hdc, text.c_str(), int(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (!dropped_) return;

  const int w = CellWidth();
  RECT calendar{0, h, client.right, client.bottom};
  FillSolid(hdc, calendar, 0x00FFFFFF);
  HBRUSH frame = CreateSolidBrush(0x00646464);
  FrameRect(hdc, &calendar, frame);
  DeleteObject(frame);
  const auto cellText = [&](const RECT& cell, const std::string& s, COLORREF colour) {
    SetTextColor(hdc, colour);
    RECT t = cell;
    DrawTextA(hdc, s.c_str(), int(s.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  };
  char month[32];
  std::snprintf(month, sizeof month, "%04d-%02d", cursor_.tm_year + 1900, cursor_.tm_mon + 1);
  RECT header{w, h, 6 * w, 2 * h};
  FillSolid(hdc, RECT{1, h + 1, client.right - 1, 2 * h}, kDialogFaceColor);
  cellText(header, month, 0);
  cellText(RECT{0, h, w, 2 * h}, "<", 0);
  cellText(RECT{6 * w, h, 7 * w, 2 * h}, ">", 0);
  static const char* const kDays[7] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
  for (int d = 0; d < 7; ++d) cellText(RECT{d * w, 2 * h, (d + 1) * w, 3 * h}, kDays[d], kGreyTextColor);
  Line(hdc, 2, 3 * h - 1, client.right - 2, 3 * h - 1, kGreyTextColor);
  const int days = DaysInMonth(cursor_.tm_year, cursor_.tm_mon);
  // The value's own day gets only an outline, and only in its own month; the cursor's day is
  // filled and takes precedence if both are the same.
  const bool shownMonthHoldsValue = value_.tm_year == cursor_.tm_year && value_.tm_mon == cursor_.tm_mon;
  for (int day = 1; day <= days; ++day) {
    const RECT cell = DayCell(day);
    COLORREF colour = 0;
    if (day == cursor_.tm_mday) {
      FillSolid(hdc, RECT{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1}, 0x00D77800);
      colour = 0x00FFFFFF;
    } else if (shownMonthHoldsValue && day == value_.tm_mday) {
      HBRUSH mark = CreateSolidBrush(0x00D77800);
      RECT m{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
      FrameRect(hdc, &m, mark);
      DeleteObject(mark);
    }
    cellText(cell, std::to_string(day), colour);
  }
}

// ---- Data exchange

namespace {
// Tells the user first, then marks the exchange as failed. The other exchange functions return at
// once from then on, so one pass shows one message, and UpdateData moves the focus to failedId.
void Fail(DataExchange& dx, int id, const std::string& text) {
  MessageBoxA(dx.dialog ? dx.dialog->m_hWnd : nullptr, text.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
  dx.failed = true;
  dx.failedId = id;
}
}  // namespace

void DDX_Text(DataExchange& dx, int id, std::string& value) {
  if (dx.failed) return;
  // save moves from the control to the variable, otherwise the other way.
  if (dx.save) value = dx.dialog->GetDlgItemText(id);
  else dx.dialog->SetDlgItemText(id, value);
}

// Works in both directions: on loading it limits what can be typed, on saving it checks the
// length. The saving check matters because text set by the program isn't held to the limit.
void DDV_MaxChars(DataExchange& dx, int id, const std::string& value, int maxChars) {
  if (dx.failed) return;
  if (!dx.save) {
    if (auto* e = dx.dialog->Item<EditControl>(id)) e->SetLimit(size_t(maxChars));
    return;
  }
  if (Utf8Length(value) > size_t(maxChars)) Fail(dx, id, "Enter no more than " + std::to_string(maxChars) + " characters.");
}

// On failure the variable keeps its old value.
void DDX_TextShort(DataExchange& dx, int id, short& value, short lo, short hi) {
  if (dx.failed) return;
  if (!dx.save) {
    dx.dialog->SetDlgItemText(id, std::to_string(value));
    return;
  }
  const std::string text = dx.dialog->GetDlgItemText(id);
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 10);
  // The whole text must be a number: "12a" stops at the a, an empty text has no digits, and errno
  // reports a value too large for long. The range is checked while v is still a long, before it is
  // narrowed.
  const bool number = !text.empty() && end && *end == 0 && errno == 0;
  if (!number || v < lo || v > hi) {
    Fail(dx, id, "Enter an integer between " + std::to_string(lo) + " and " + std::to_string(hi) + ".");
    return;
  }
  value = short(v);
}

void DDX_Check(DataExchange& dx, int id, int& value) {
  if (dx.failed) return;
  auto* b = dx.dialog->Item<ButtonControl>(id);
  // With no such button the variable is left unchanged.
  if (!b) return;
  if (dx.save) value = b->Check();
  else b->SetCheck(value);
}

// ---- Dialog

CDialog::CDialog(DialogTemplate tmpl, HWND parent) : tmpl_(std::move(tmpl)), parent_(parent) {}

CDialog::~CDialog() {
  // The window goes first, while the control objects are still there, then the controls, and last
  // the font they draw with.
  if (m_hWnd) DestroyWindow();
  controls_.clear();
  if (font_) DeleteObject(font_);
}

// The first live control with the id wins, so items that share an id can't be told apart here.
// Controls whose window is gone are skipped.
Control* CDialog::GetDlgItem(int id) const {
  for (const auto& c : controls_)
    if (c->id_ == id && c->m_hWnd) return c.get();
  return nullptr;
}

std::vector<Control*> CDialog::Controls() const {
  std::vector<Control*> out;
  for (const auto& c : controls_) out.push_back(c.get());
  return out;
}

std::string CDialog::GetDlgItemText(int id) const {
  Control* c = GetDlgItem(id);
  return c ? c->Text() : std::string();
}

BOOL CDialog::SetDlgItemText(int id, const std::string& text) {
  Control* c = GetDlgItem(id);
  if (!c) return FALSE;
  c->SetText(text);
  return TRUE;
}

// Returns false if the window already exists or can't be created. The state of an earlier run is
// cleared first.
bool CDialog::MakeWindow(HWND parent, bool visible) {
  if (m_hWnd) return false;
  ended_ = false;
  result_ = 0;
  if (!font_) font_ = MakeDialogFont(tmpl_.face, tmpl_.pointSize);
  // Needed before the window is created: the WM_CREATE handler scales the items with base_.
  base_ = DialogBaseUnits(tmpl_.face, tmpl_.pointSize);
  const RECT px = DialogUnitsToPixels({0, 0, tmpl_.size.cx, tmpl_.size.cy}, base_);
  CreateParams p;
  p.text = tmpl_.caption;
  p.dialog = true;
  p.style = (visible ? WS_VISIBLE : 0) | WS_POPUP;
  // Three placements: a child template sits at its parent's origin, a dialog with a parent becomes
  // a child of the parent's top-level window, and one without a parent stays a popup.
  HWND host = parent ? GetAncestorTopLevel(parent) : nullptr;
  if (parent && tmpl_.child) {
    p.parent = parent;
    p.style = (p.style & ~WS_POPUP) | WS_CHILD;
    p.rect = px;
  } else if (host) {
    // Centred on the parent, within the host's framebuffer.
    RECT pr{}, hr{};
    GetWindowRect(parent, &pr);
    GetWindowRect(host, &hr);
    // Relative to the host: parent at 100 and host at 40 on screen, widths 400 and 300, give 60 +
    // 50 = 110.
    const int x = pr.left - hr.left + (RectWidth(pr) - RectWidth(px)) / 2;
    const int y = pr.top - hr.top + (RectHeight(pr) - RectHeight(px)) / 2;
    p.parent = host;
    p.style = (p.style & ~WS_POPUP) | WS_CHILD;
    p.rect = {x, y, x + RectWidth(px), y + RectHeight(px)};
  } else {
    p.rect = px;
  }
  return Window::Create(p) != nullptr;
}

BOOL CDialog::Create(HWND parent, bool hidden) {
  parent_ = parent ? parent : parent_;
  modal_ = false;
  return MakeWindow(parent_, !hidden) ? TRUE : FALSE;
}

// A modeless dialog is destroyed here. A modal one is only marked, because DoModal still has to
// record its final contents before it destroys the window.
void CDialog::EndDialog(INT_PTR result) {
  result_ = result;
  ended_ = true;
  if (!modal_ && m_hWnd) DestroyWindow();
}

// Loads the members into the controls first, so that selecting the text of the first usable edit
// covers the loaded value.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  for (const auto& c : controls_)
    if ((GetWindowStyle(c->m_hWnd) & WS_TABSTOP) && c->Enabled() && IsWindowVisible(c->m_hWnd)) {
      SetFocus(c->m_hWnd);
      if (auto* e = dynamic_cast<EditControl*>(c.get())) e->SetSel(0, e->Text().size());
      break;
    }
  return TRUE;
}

void CDialog::OnOK() {
  // A failed exchange keeps the dialog open, with the focus on the field at fault.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Returns FALSE if a field was refused. Fields exchanged before that one have already been stored.
BOOL CDialog::UpdateData(BOOL save) {
  DataExchange dx;
  dx.dialog = this;
  dx.save = save;
  DoDataExchange(dx);
  if (dx.failed) {
    if (Control* c = GetDlgItem(dx.failedId)) SetFocus(c->m_hWnd);
    return FALSE;
  }
  return TRUE;
}

// Returns whether the command was handled. Other notifications, such as EN_CHANGE, are left to an
// override.
bool CDialog::OnCommand(int id, WORD code, HWND) {
  if (code != BN_CLICKED) return false;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  return false;
}

// Escape and Return are turned into click commands sent to the dialog itself, so they take the
// same route through OnCommand as a real button.
void CDialog::OnDialogKey(UINT key) {
  if (key == VK_ESCAPE) {
    SendMessage(m_hWnd, WM_COMMAND, MakeCommandParam(IDCANCEL, BN_CLICKED), 0);
  } else if (key == VK_RETURN) {
    // The focused push button, else the default one, else IDOK.
    int id = IDOK;
    auto* focus = dynamic_cast<ButtonControl*>(GetWindowObject(GetFocus()));
    // Only plain and default push buttons answer Return; a focused check box leaves it to the
    // default button. If several are marked default, the last in template order is used.
    if (focus && focus->dialog_ == this && (focus->style_ & BS_TYPEMASK) <= BS_DEFPUSHBUTTON) {
      id = focus->id_;
    } else {
      for (const auto& c : controls_)
        if (auto* b = dynamic_cast<ButtonControl*>(c.get()); b && b->IsDefault()) id = b->id_;
    }
    Control* c = GetDlgItem(id);
    // Return does nothing if the chosen button is disabled. If the control doesn't exist, the
    // command still goes out, so Return works as OK in a dialog without such a button.
    if (c && !c->Enabled()) return;
    SendMessage(m_hWnd, WM_COMMAND, MakeCommandParam(id, BN_CLICKED), LPARAM(c ? c->m_hWnd : nullptr));
  } else if (key == VK_TAB) {
    NextTabStop(GetKeyState(VK_SHIFT) < 0);
  }
}

// Follows template order, skipping disabled and hidden controls. If the focus is on none of the
// stops, the first one gets it.
void CDialog::NextTabStop(bool backwards) {
  std::vector<Control*> stops;
  for (const auto& c : controls_)
    if ((GetWindowStyle(c->m_hWnd) & WS_TABSTOP) && c->Enabled() && IsWindowVisible(c->m_hWnd))
      stops.push_back(c.get());
  if (stops.empty()) return;
  auto it = std::find_if(stops.begin(), stops.end(), [](Control* c) { return c->m_hWnd == GetFocus(); });
  size_t i = it == stops.end() ? 0 : size_t(it - stops.begin());
  // Wraps at both ends; stops.size() is added first because size_t can't go below zero: backwards
  // from 0 of 3 gives (0 + 3 - 1) % 3 = 2.
  if (it != stops.end()) i = backwards ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
  SetFocus(stops[i]->m_hWnd);
  if (auto* e = dynamic_cast<EditControl*>(stops[i])) e->SetSel(0, e->Text().size());
}

void CDialog::CentreOnWindow(HWND window) {
  if (!window || !IsWindow(window) || !m_hWnd) return;
  RECT o, me;
  GetWindowRect(window, &o);
  GetWindowRect(m_hWnd, &me);
  POINT at{o.left + (RectWidth(o) - RectWidth(me)) / 2, o.top + (RectHeight(o) - RectHeight(me)) / 2};
  // The position was worked out on screen, but a child window is placed in its parent's
  // coordinates.
  if (HWND parent = GetParent(m_hWnd)) ScreenToClient(parent, &at);
  MoveWindow(m_hWnd, at.x, at.y, RectWidth(me), RectHeight(me), TRUE);
}

// Uses ShownText, so passwords enter the record as asterisks. The window must still exist for the
// caption and controls to be read.
DialogRecord CDialog::Snapshot() const {
  DialogRecord r;
  r.templateId = tmpl_.id;
  r.caption = GetWindowTextString(m_hWnd);
  r.ended = ended_;
  r.result = int(result_);
  for (const auto& c : controls_)
    if (c->m_hWnd) r.controls.emplace_back(c->id_, c->ShownText());
  return r;
}

void CDialog::OnNoAnswer() {
  // Nobody to ask: the dialog is cancelled, as the headless answer of every
  // dialog is.
  std::string line = "Dialog [" + GetWindowTextString(m_hWnd) + "] -> 2\n";
  OutputDebugStringA(line.c_str());
  EndDialog(IDCANCEL);
}

void CDialog::OnPaintDialog(HDC hdc, const RECT& client) {
  FillSolid(hdc, client, kDialogFaceColor);
  // A thin frame with the caption bar, so the dialog stands out from what is
  // under it.
  HBRUSH frame = CreateSolidBrush(0x00646464);
  FrameRect(hdc, &client, frame);
  DeleteObject(frame);
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE: {
      for (const DialogItem& item : tmpl_.items) {
        // CreateControl gets the first say on each item; null means the standard class. For an
        // Edit item it must return an EditControl or a class derived from it, because of the
        // static_cast below.
        std::unique_ptr<Control> c = CreateControl(item);
        if (!c) switch (item.cls) {
          case ControlClass::Static: c = std::make_unique<StaticControl>(); break;
          case ControlClass::Button: c = std::make_unique<ButtonControl>(); break;
          case ControlClass::Edit: c = std::make_unique<EditControl>(); break;
          case ControlClass::ComboBox: c = std::make_unique<ComboBoxControl>(); break;
          case ControlClass::Trackbar: c = std::make_unique<TrackbarControl>(); break;
          case ControlClass::DatePicker:
          case ControlClass::TimePicker: {
            auto d = std::make_unique<DateTimeControl>();
            d->timePicker_ = item.cls == ControlClass::TimePicker;
            c = std::move(d);
            break;
          }
        }
        c->id_ = item.id;
        // id_, dialog_ and style_ are set before the window exists, so messages during its
        // creation already find them.
        c->dialog_ = this;
        c->style_ = item.style;
        // The high word holds the general window styles; the low word belongs to the control class
        // and is read from style_ instead.
        const DWORD wsMask = 0xFFFF0000;
        CreateParams cp;
        cp.parent = m_hWnd;
        cp.rect = DialogUnitsToPixels(item.rect, base_);
        // A dropped list or calendar lies over its neighbours: they must not
        // draw over it.
        cp.style = (item.style & wsMask) | WS_CHILD | WS_CLIPSIBLINGS;
        if (item.cls != ControlClass::Edit) cp.text = item.text;
        // One control that can't be created makes the whole dialog's creation fail.
        if (!c->Window::Create(cp)) return -1;
        // The template's text is no change: no EN_CHANGE for it.
        if (item.cls == ControlClass::Edit) static_cast<EditControl*>(c.get())->Replace(item.text, 0, false);
        controls_.push_back(std::move(c));
      }
      return 0;
    }
    case WM_INITDIALOG: return OnInitDialog();
    case WM_COMMAND:
      if (OnCommand(int(LOWORD(wParam)), HIWORD(wParam), ParamToHandle(uintptr_t(lParam)))) return 0;
      return 0;
    // Closing the window counts as Cancel.
    case WM_CLOSE: OnCancel(); return 0;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) OnDialogKey(UINT(wParam));
      return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(m_hWnd, &ps);
      RECT client;
      GetClientRect(m_hWnd, &client);
      OnPaintDialog(hdc, client);
      EndPaint(m_hWnd, &ps);
      return 0;
    }
  }
  return DefWindowProc(message, wParam, lParam);
}

// Plays one scripted step through the same paths as a user's action where it can, so notifications
// and handlers run. A step whose control is missing or of another type is skipped.
void CDialog::RunStep(const DialogStep& s) {
  using K = DialogStep::Kind;
  Control* c = GetDlgItem(s.id);
  switch (s.kind) {
    case K::SetText:
      if (c) c->SetText(s.text);
      break;
    case K::Type:
      // As the user clicks into the control first.
      if (c && GetFocus() != c->m_hWnd) {
        SendMessage(c->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, 0);
        SendMessage(c->m_hWnd, WM_LBUTTONUP, 0, 0);
      }
      for (size_t i = 0; i < s.text.size();) {
        // One WM_CHAR a code point.
        const auto b = uint8_t(s.text[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // Keeps the payload bits of the first byte: n = 2 masks with 0x1F. C3 A9 gives 3, then (3
        // << 6) | 0x29 = 0xE9.
        uint32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
        for (int k = 1; k < n && i + size_t(k) < s.text.size(); ++k) cp = (cp << 6) | (uint8_t(s.text[i + size_t(k)]) & 0x3F);
        // The focus is asked for again with each character, so typing follows a handler that moves
        // it.
        SendMessage(GetFocus(), WM_CHAR, cp, 0);
        i += size_t(n);
        if (ended_) return;
      }
      break;
    case K::Paste:
      if (auto* e = dynamic_cast<EditControl*>(c)) e->ReplaceSel(s.text);
      break;
    case K::Click:
      if (auto* b = dynamic_cast<ButtonControl*>(c)) b->Click();
      break;
    case K::Check:
      // Clicks only when the state differs, rather than setting it, so that the dialog hears of
      // the change.
      if (auto* b = dynamic_cast<ButtonControl*>(c); b && b->Check() != s.value) b->Click();
      break;
    case K::Select:
      if (auto* cb = dynamic_cast<ComboBoxControl*>(c)) cb->Pick(s.value);
      break;
    case K::Key: {
      HWND to = GetFocus();
      // Keys go to the focused window if it shares the dialog's top-level window, otherwise to the
      // dialog itself.
      if (!to || (to != m_hWnd && GetAncestorTopLevel(to) != GetAncestorTopLevel(m_hWnd))) to = m_hWnd;
      SendMessage(to, WM_KEYDOWN, WPARAM(s.value), 0);
      // The key-down may have ended the dialog or destroyed the target.
      if (!ended_ && IsWindow(to)) SendMessage(to, WM_KEYUP, WPARAM(s.value), 0);
      break;
    }
    case K::Advance:
      if (!AdvanceClock(uint64_t(s.value))) PumpFor(uint32_t(s.value));
      break;
    case K::Call:
      if (s.call) s.call(m_hWnd);
      break;
  }
  // Lets the messages that the step caused run before the next step looks at the dialog.
  PumpUntilIdle();
}

// Returns the EndDialog result, or -1 if the window couldn't be created. The dialog is recorded
// twice: as opened, before anyone answers, and as it ended.
INT_PTR CDialog::DoModal() {
  modal_ = true;
  if (!MakeWindow(parent_, true)) {
    modal_ = false;
    return -1;
  }
  DialogRequest request{m_hWnd, parent_, tmpl_.id, GetWindowTextString(m_hWnd)};
  PumpUntilIdle();
  RecordDialog(Snapshot());
  auto steps = AskDialog(request);
  if (steps) {
    for (const DialogStep& s : *steps) {
      // A step may end the dialog; the remaining ones are then dropped.
      if (ended_ || !m_hWnd) break;
      RunStep(s);
    }
    // A script that runs out without closing the dialog cancels it, so DoModal can't hang on it.
    if (!ended_) EndDialog(IDCANCEL);
  } else if (g_interactive) {
    MSG msg;
    while (!ended_ && m_hWnd) {
      if (g_idle && !g_idle()) {
        EndDialog(IDCANCEL);
        break;
      }
      // ended_ is tested before each message, so no further one is dispatched from here once the
      // dialog has ended.
      while (!ended_ && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          // The host's loop ends too; hand the quit back to it.
          PostQuitMessage(int(msg.wParam));
          EndDialog(IDCANCEL);
          break;
        }
        DispatchMessage(&msg);
      }
      // Waits briefly rather than without limit, so that g_idle is called again even when no
      // messages come.
      if (!ended_) WaitForMessage(10);
    }
  } else {
    OnNoAnswer();
    // An override of OnNoAnswer may return without ending the dialog; it is cancelled then.
    if (!ended_) EndDialog(IDCANCEL);
  }
  // The window may have been destroyed without EndDialog. That counts as ended, with result_ as
  // MakeWindow or a later EndDialog left it.
  if (!m_hWnd) ended_ = true;
  RecordDialog(Snapshot());
  const INT_PTR result = result_;
  // Only now, after the final record has read the controls.
  if (m_hWnd) DestroyWindow();
  modal_ = false;
  return result;
}

}  // namespace plat
