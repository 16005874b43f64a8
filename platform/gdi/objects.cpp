/*
 * Keeps the tables that turn drawing handles into shared objects and contexts, and implements
 * creating, selecting, querying and deleting them. Calls resolve a handle with FindDC, FindObject
 * or FindAs, which hold the table lock just for the lookup and return a shared_ptr, so the result
 * outlives a deletion by another thread. A context stores both the handle and the object for each
 * selected item: the handle is what SelectObject gives back, the pointer is what keeps the object
 * alive. Stock objects are made on first use and stay in the table.
 */
#include <atomic>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"

#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {
namespace {

struct Tables {
  std::mutex m;
  std::unordered_map<uintptr_t, std::shared_ptr<Object>> objects;  // guarded by m
  std::unordered_map<uintptr_t, std::shared_ptr<DC>> dcs;          // guarded by m
  // One counter serves objects and contexts and only moves up by 4: a pen may get 0x40000 and the
  // next context 0x40004. Values are not handed out again, so a stale handle fails its lookup
  // instead of naming something newer.
  uintptr_t next = 0x40000;                                        // guarded by m
  // Indexed by the stock constants, of which DEFAULT_GUI_FONT (17) is the highest. Null until
  // first requested.
  HGDIOBJ stock[18] = {};                                          // guarded by m
};

// Allocated once and never freed, so handles still resolve while static objects are being
// destroyed at exit.
Tables& T() {
  static auto* t = new Tables();
  return *t;
}

HDC AddDC(std::shared_ptr<DC> dc) {
  auto& t = T();
  std::lock_guard lock(t.m);
  uintptr_t h = t.next;
  t.next += 4;
  t.dcs[h] = std::move(dc);
  return reinterpret_cast<HDC>(h);
}

// Builds the object without registering it. Indexes that name no stock object, such as 9 to 12,
// give null.
std::shared_ptr<Object> MakeStock(int index) {
  auto solidBrush = [](COLORREF c) {
    auto b = std::make_shared<Brush>();
    b->color = c;
    return b;
  };
  auto pen = [](int style, COLORREF c) {
    auto p = std::make_shared<Pen>();
    p->style = style;
    p->color = c;
    return p;
  };
  std::shared_ptr<Object> o;
  switch (index) {
    case WHITE_BRUSH: o = solidBrush(RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = solidBrush(RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = solidBrush(RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = solidBrush(RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = solidBrush(RGB(0, 0, 0)); break;
    case NULL_BRUSH: {
      auto b = std::make_shared<Brush>();
      b->style = Brush::Style::Null;
      o = b;
      break;
    }
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, 0); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: o = DefaultFont(); break;
    default: return nullptr;
  }
  if (!o) return nullptr;  // no font at all on this machine
  // This flag makes DeleteObject leave the object in the table.
  o->stock = true;
  return o;
}

// Everything a fresh context holds selected.
void SelectDefaults(DC& dc) {
  dc.penHandle = GetStockObject(BLACK_PEN);
  dc.pen = FindAs<Pen>(dc.penHandle, Kind::Pen);
  dc.brushHandle = GetStockObject(WHITE_BRUSH);
  dc.brush = FindAs<Brush>(dc.brushHandle, Kind::Brush);
  // Without any installed font both the handle and dc.font stay null, so text code cannot assume a
  // font.
  dc.fontHandle = GetStockObject(SYSTEM_FONT);
  dc.font = FindAs<Font>(dc.fontHandle, Kind::Font);
}

// One surface is shared by all contexts made for a null window.
std::shared_ptr<Surface> ScreenStandIn() {
  static auto* s = new std::shared_ptr<Surface>(Surface::Create(1, 1));
  return *s;
}

// Bitmap, handle, target and clip must change together: a clip left over from a larger bitmap
// would let drawing run past the new one.
void SetMemoryTarget(DC& dc, const std::shared_ptr<Bitmap>& bitmap, HGDIOBJ handle) {
  dc.bitmap = bitmap;
  dc.bitmapHandle = handle;
  dc.target = bitmap->surface;
  dc.clip = Region({0, 0, dc.target->Width(), dc.target->Height()});
}

HBITMAP AddBitmap(std::shared_ptr<Surface> surface, bool dib) {
  // Refusing a null surface here means a Bitmap in the table has pixels, which GetObject and
  // SetMemoryTarget rely on.
  if (!surface) return nullptr;
  auto b = std::make_shared<Bitmap>();
  b->surface = std::move(surface);
  b->dib = dib;
  return static_cast<HBITMAP>(AddObject(b));
}

// Returns a context that is not yet in the table, so BeginPaint can narrow its clip before anyone
// can look it up. Surface, origin and visible area are read once, at creation. Null means the
// window has no surface to draw into.
std::shared_ptr<DC> WindowDC(HWND hwnd) {
  auto dc = std::make_shared<DC>();
  if (hwnd) {
    DrawTarget t = GetDrawTarget(hwnd);
    if (!t.surface) return nullptr;
    dc->target = t.surface;
    dc->origin = t.origin;
    dc->clip = t.visible;
    dc->window = hwnd;
  } else {
    dc->target = ScreenStandIn();
    dc->clip = Region({0, 0, 1, 1});
  }
  SelectDefaults(*dc);
  return dc;
}

}  // namespace

// The lock is gone on return. If the context is released meanwhile, only the table entry
// disappears and the caller's pointer stays valid.
std::shared_ptr<DC> FindDC(HDC hdc) {
  auto& t = T();
  std::lock_guard lock(t.m);
  auto it = t.dcs.find(reinterpret_cast<uintptr_t>(hdc));
  return it == t.dcs.end() ? nullptr : it->second;
}

std::shared_ptr<Object> FindObject(HGDIOBJ object) {
  auto& t = T();
  std::lock_guard lock(t.m);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(object));
  return it == t.objects.end() ? nullptr : it->second;
}

HGDIOBJ AddObject(std::shared_ptr<Object> object) {
  auto& t = T();
  std::lock_guard lock(t.m);
  uintptr_t h = t.next;
  t.next += 4;
  t.objects[h] = std::move(object);
  return reinterpret_cast<HGDIOBJ>(h);
}

}  // namespace plat::gdi

using namespace plat::gdi;

HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= 18) return nullptr;
  auto& t = T();
  {
    // The lock is dropped before the object is built because AddObject takes the same
    // non-recursive mutex; holding it across that call would deadlock.
    std::lock_guard lock(t.m);
    if (t.stock[index]) return t.stock[index];
  }
  auto o = MakeStock(index);
  if (!o) return nullptr;
  HGDIOBJ h = AddObject(o);
  std::lock_guard lock(t.m);
  // Two threads can both find the slot empty and both build an object. The later one erases its
  // own entry directly, since DeleteObject would keep a stock object, and returns the first one's
  // handle, so all callers see the same handle.
  if (t.stock[index]) {
    t.objects.erase(reinterpret_cast<uintptr_t>(h));  // another thread was first
    return t.stock[index];
  }
  t.stock[index] = h;
  return h;
}

HDC GetDC(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) return nullptr;
  auto dc = WindowDC(hwnd);
  return dc ? AddDC(dc) : nullptr;
}

// The window argument is not checked. Memory and printer contexts are refused with 0 and have to
// go through DeleteDC.
int ReleaseDC(HWND, HDC hdc) {
  auto dc = FindDC(hdc);
  if (!dc || dc->memory) return 0;
  std::lock_guard lock(T().m);
  T().dcs.erase(reinterpret_cast<uintptr_t>(hdc));
  return 1;
}

HDC CreateCompatibleDC(HDC hdc) {
  // The argument is only checked for validity; nothing is copied from its context, and null is
  // accepted.
  if (hdc && !FindDC(hdc)) return nullptr;
  auto dc = std::make_shared<DC>();
  dc->memory = true;
  SelectDefaults(*dc);
  // Every memory context starts with the same 1x1 bitmap, never deleted.
  static HGDIOBJ const initial = [] {
    HGDIOBJ h = AddBitmap(plat::Surface::Create(1, 1), false);
    FindObject(h)->stock = true;
    return h;
  }();
  // The initial bitmap is shared by all memory contexts, so a program selects its own before
  // drawing.
  SetMemoryTarget(*dc, FindAs<Bitmap>(initial, Kind::Bitmap), initial);
  return AddDC(dc);
}

HDC plat::gdi::AddPrinterDC(std::shared_ptr<PrintJob> job) {
  auto dc = std::make_shared<DC>();
  // Marked as a memory context so that ReleaseDC refuses it. Its 1x1 surface comes from no Bitmap
  // object, which leaves bitmapHandle null.
  dc->memory = true;
  SelectDefaults(*dc);
  dc->target = plat::Surface::Create(1, 1);
  dc->clip = Region(RECT{0, 0, 1, 1});
  dc->printer = std::move(job);
  return AddDC(dc);
}

BOOL DeleteDC(HDC hdc) {
  auto& t = T();
  std::lock_guard lock(t.m);
  return t.dcs.erase(reinterpret_cast<uintptr_t>(hdc)) ? TRUE : FALSE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  if (!ps || !IsWindow(hwnd)) return nullptr;
  plat::PaintUpdate update = plat::TakePaintUpdate(hwnd);
  auto dc = WindowDC(hwnd);
  if (!dc) return nullptr;
  // The update rectangle is in client coordinates and the clip in target pixels. With the origin
  // at (100, 50), an update of (0, 0, 20, 10) becomes (100, 50, 120, 60) before it is intersected
  // with the visible area.
  dc->clip.Intersect(OffsetRect(update.rect, dc->origin.x, dc->origin.y));
  HDC hdc = AddDC(dc);
  ps->hdc = hdc;
  ps->rcPaint = update.rect;
  ps->fErase = FALSE;
  // Sent last, because the handler gets the context's handle and can only draw once that handle is
  // registered and its clip is set. A nonzero answer means the background was erased, so fErase
  // becomes FALSE.
  if (update.erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
  return hdc;
}

// After a failed BeginPaint, a PAINTSTRUCT with a null hdc is harmless here: the lookup fails and
// FALSE comes back.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) { return ps && ReleaseDC(hwnd, ps->hdc) ? TRUE : FALSE; }

HPEN CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) return nullptr;
  auto p = std::make_shared<Pen>();
  p->style = style;
  // A width of 0 or less becomes 1, so drawing code can count on at least one pixel.
  p->width = std::max(width, 1);
  p->color = color & 0xFFFFFF;
  return static_cast<HPEN>(AddObject(p));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto b = std::make_shared<Brush>();
  b->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(AddObject(b));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  auto b = std::make_shared<Brush>();
  b->style = Brush::Style::Hatch;
  b->hatch = hatch;
  b->color = color & 0xFFFFFF;
  return static_cast<HBRUSH>(AddObject(b));
}

// The object's kind decides which slot it replaces. The handle returned may belong to an object
// deleted while it was selected; selecting that handle again then fails with null.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
  auto dc = FindDC(hdc);
  auto o = FindObject(object);
  if (!dc || !o) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (o->kind) {
    case Kind::Pen:
      previous = dc->penHandle;
      dc->pen = std::static_pointer_cast<Pen>(o);
      dc->penHandle = object;
      break;
    case Kind::Brush:
      previous = dc->brushHandle;
      dc->brush = std::static_pointer_cast<Brush>(o);
      dc->brushHandle = object;
      break;
    case Kind::Font:
      previous = dc->fontHandle;
      dc->font = std::static_pointer_cast<Font>(o);
      dc->fontHandle = object;
      break;
    case Kind::Bitmap: {
      // A window context draws into its window's framebuffer, so its target cannot be swapped for
      // a bitmap.
      if (!dc->memory) return nullptr;
      previous = dc->bitmapHandle;
      SetMemoryTarget(*dc, std::static_pointer_cast<Bitmap>(o), object);
      break;
    }
  }
  return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
  auto& t = T();
  std::lock_guard lock(t.m);
  auto it = t.objects.find(reinterpret_cast<uintptr_t>(object));
  if (it == t.objects.end()) return FALSE;
  // Erasing drops only the table's reference; a context that has the object selected keeps it
  // alive. Stock objects stay, yet the call still reports TRUE.
  if (!it->second->stock) t.objects.erase(it);
  return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
  if (!FindDC(hdc) || width <= 0 || height <= 0) return nullptr;
  return AddBitmap(plat::Surface::Create(width, height), false);
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (bitsPerPixel != 32 || width <= 0 || height <= 0) return nullptr;
  auto s = plat::Surface::Create(width, height);
  if (!s) return nullptr;
  // The rows are copied, so the caller may free its memory afterwards. They are tightly packed at
  // 4 bytes per pixel: for a width of 3, row 1 starts at byte 12.
  if (bits)
    for (int y = 0; y < height; ++y)
      std::memcpy(s->Row(y), static_cast<const uint8_t*>(bits) + size_t(y) * size_t(width) * 4, size_t(width) * 4);
  return AddBitmap(s, false);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD) {
  // Cleared first, so every failure below leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) return nullptr;
  const auto& h = info->bmiHeader;
  // INT32_MIN is refused because its absolute value does not fit in 32 bits and std::abs on it
  // would be undefined.
  if (h.biBitCount != 32 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) || h.biWidth <= 0 ||
      h.biHeight == 0 || h.biHeight == INT32_MIN)
    return nullptr;
  auto layout = h.biHeight > 0 ? plat::Surface::Layout::BottomUp : plat::Surface::Layout::TopDown;
  auto s = plat::Surface::Create(h.biWidth, std::abs(h.biHeight), layout);
  if (!s) return nullptr;
  // Points into the surface's own memory, so it is valid only while the bitmap, a context or
  // another holder keeps that surface alive.
  if (bits) *bits = s->Bits();
  return AddBitmap(s, true);
}

// Tries a font first, then a bitmap; pens and brushes give 0. A buffer smaller than the structure
// is refused rather than filled in part, and a larger one gets just the structure.
int GetObject(HGDIOBJ object, int size, void* out) {
  if (auto f = FindAs<Font>(object, Kind::Font)) {
    if (!out || size < int(sizeof(LOGFONTA))) return 0;
    std::memcpy(out, &f->logFont, sizeof(LOGFONTA));
    return int(sizeof(LOGFONTA));
  }
  auto b = FindAs<Bitmap>(object, Kind::Bitmap);
  if (!b || !out || size < int(sizeof(BITMAP))) return 0;
  BITMAP bm;
  bm.bmWidth = b->surface->Width();
  bm.bmHeight = b->surface->Height();
  bm.bmWidthBytes = bm.bmWidth * 4;
  bm.bmBits = b->dib ? b->surface->Bits() : nullptr;
  std::memcpy(out, &bm, sizeof bm);
  return int(sizeof bm);
}

int GetDeviceCaps(HDC hdc, int index) {
  auto dc = FindDC(hdc);
  if (!dc) return 0;
  switch (index) {
    // A context for a null window is neither a window nor a memory context, so it reports the
    // screen's size, not its 1x1 surface.
    case HORZRES: return dc->window || dc->memory ? dc->target->Width() : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return dc->window || dc->memory ? dc->target->Height() : GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

namespace plat {
// The caller shares ownership, so the pixels stay readable after the bitmap is deleted.
std::shared_ptr<Surface> GetBitmapSurface(HBITMAP bitmap) {
  auto b = FindAs<Bitmap>(bitmap, Kind::Bitmap);
  return b ? b->surface : nullptr;
}
std::shared_ptr<Surface> GetDCSurface(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc ? dc->target : nullptr;
}
}  // namespace plat

COLORREF SetTextColor(HDC hdc, COLORREF color) {
  auto dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  // Masking off the top byte stores 0xFF0000FF as 0x0000FF. A stored colour can therefore never
  // equal CLR_INVALID, and a caller can tell failure from a previous colour.
  return std::exchange(dc->textColor, color & 0xFFFFFF);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
  auto dc = FindDC(hdc);
  if (!dc) return CLR_INVALID;
  return std::exchange(dc->bkColor, color & 0xFFFFFF);
}

int SetBkMode(HDC hdc, int mode) {
  auto dc = FindDC(hdc);
  // Valid modes are 1 and 2, which leaves 0 free to report failure.
  if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  return std::exchange(dc->bkMode, mode);
}

UINT SetTextAlign(HDC hdc, UINT align) {
  auto dc = FindDC(hdc);
  // 0 cannot mean failure here, because it is the valid alignment TA_LEFT | TA_TOP.
  if (!dc) return 0xFFFFFFFF;  // GDI_ERROR
  return std::exchange(dc->textAlign, align);
}

int SetROP2(HDC hdc, int mode) {
  auto dc = FindDC(hdc);
  // Modes run from 1 to 16; anything else leaves the context unchanged and returns 0, which is no
  // valid mode.
  if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
  return std::exchange(dc->rop2, mode);
}

int SetStretchBltMode(HDC hdc, int mode) {
  auto dc = FindDC(hdc);
  if (!dc || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  return std::exchange(dc->stretchMode, mode);
}
