#pragma once
// Objects behind the drawing handles, shared by this folder's files.
#include <memory>
#include <mutex>

#include "platform/gdi/gdi.h"

namespace plat::gdi {

enum class Kind { Pen, Brush, Font, Bitmap };

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  bool stock = false;
};

struct Pen final : Object {
  Pen() : Object(Kind::Pen) {}
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
};

struct Brush final : Object {
  Brush() : Object(Kind::Brush) {}
  enum class Style { Solid, Null, Hatch } style = Style::Solid;
  COLORREF color = 0;
  int hatch = 0;
};

struct Bitmap final : Object {
  Bitmap() : Object(Kind::Bitmap) {}
  std::shared_ptr<Surface> surface;
  bool dib = false;
};

struct FontFace;  // text.cpp
struct Font final : Object {
  Font() : Object(Kind::Font) {}
  LOGFONTA logFont;
  std::shared_ptr<FontFace> primary;
  std::shared_ptr<FontFace> fallback;  // null when the primary is the CJK font or none exists
};

struct PrintJob;  // printing.cpp

struct DC {
  std::shared_ptr<Surface> target;
  std::shared_ptr<PrintJob> printer;  // printer contexts only; they draw nothing into `target`
  POINT origin{};  // logical (0, 0) in target pixels
  Region clip;     // target pixels
  HWND window = nullptr;
  bool memory = false;
  std::shared_ptr<Pen> pen;
  std::shared_ptr<Brush> brush;
  std::shared_ptr<Font> font;
  std::shared_ptr<Bitmap> bitmap;  // memory contexts
  HGDIOBJ penHandle = nullptr;
  HGDIOBJ brushHandle = nullptr;
  HGDIOBJ fontHandle = nullptr;
  HGDIOBJ bitmapHandle = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  UINT textAlign = TA_LEFT | TA_TOP;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  POINT position{};
  int styleStep = 0;  // position in a styled pen's dash pattern
};

std::shared_ptr<DC> FindDC(HDC hdc);
std::shared_ptr<Object> FindObject(HGDIOBJ object);
template <typename T>
std::shared_ptr<T> FindAs(HGDIOBJ object, Kind kind) {
  auto o = FindObject(object);
  return o && o->kind == kind ? std::static_pointer_cast<T>(o) : nullptr;
}
HGDIOBJ AddObject(std::shared_ptr<Object> object);
std::shared_ptr<Font> DefaultFont();  // text.cpp

// Raster helpers (raster.cpp).
uint32_t Rop3(uint8_t code, uint32_t pattern, uint32_t source, uint32_t dest);
uint32_t Rop2(int mode, uint32_t pen, uint32_t dest);
// The brush's pixel at a target position; false where a hatch leaves the
// background untouched (transparent mode) or the brush is null.
bool BrushPixel(const DC& dc, const Brush& brush, int x, int y, uint32_t* out);
// Fills a rectangle in logical coordinates with the brush through a ternary
// raster operation. It and PlotPen expect the caller to hold the target
// surface's lock, taken once per drawing call.
void FillWithBrush(DC& dc, RECT r, const Brush* brush, DWORD rop);
// Writes one pen pixel (logical coordinates) through the context's ROP2.
void PlotPen(DC& dc, int x, int y, uint32_t pixel);

// Printer contexts (printing.cpp): the drawing calls hand their work here.
HDC AddPrinterDC(std::shared_ptr<PrintJob> job);  // objects.cpp
BOOL PrintLineTo(DC& dc, int x, int y);
BOOL PrintRectangle(DC& dc, int left, int top, int right, int bottom);
BOOL PrintTextOut(DC& dc, int x, int y, const char* text, int length);
int PrintStretchDIBits(DC& dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                       const void* bits, const BITMAPINFO* info);

}  // namespace plat::gdi
