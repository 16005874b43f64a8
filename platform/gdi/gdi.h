#pragma once
// Device contexts and drawing objects on 32-bit bitmaps.
//
// A window's device context draws into its top-level window's framebuffer,
// offset to the window's client origin and clipped to the window's visible
// area; a memory device context draws into the bitmap selected into it.
// Coordinates are pixels (MM_TEXT). Colours are COLORREF 0x00BBGGRR.
//
// Handles are checked: an unknown or deleted handle makes the call fail
// (FALSE, 0 or null), never crash. Objects may be used from any thread; one
// device context must not be used by two threads at once. Contexts on the
// same framebuffer or bitmap may: each drawing call holds the target
// surface's lock for the whole call (platform/ui/surface.h). Deleting an object
// that is still selected is allowed: the context keeps it until deselected.
#include <memory>
#include <string>

#include "platform/base/types.h"
#include "platform/gdi/bitmap_info.h"
#include "platform/ui/geometry.h"
#include "platform/ui/surface.h"
#include "platform/ui/window.h"

struct HDC__;
using HDC = HDC__*;
struct HGDIOBJ__ {};
using HGDIOBJ = HGDIOBJ__*;
struct HPEN__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
using HPEN = HPEN__*;
using HBRUSH = HBRUSH__*;
using HFONT = HFONT__*;
using HBITMAP = HBITMAP__*;

// ---- Device contexts
HDC GetDC(HWND hwnd);  // null hwnd: a context on a 1x1 screen stand-in
int ReleaseDC(HWND hwnd, HDC hdc);
HDC CreateCompatibleDC(HDC hdc);  // a memory context holding a 1x1 bitmap
BOOL DeleteDC(HDC hdc);

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = FALSE;  // TRUE when WM_ERASEBKGND returned 0
  RECT rcPaint{};
};
// Takes the window's invalid area, validates it and sends WM_ERASEBKGND
// (wParam = the context) when an erase was asked. The context is clipped to
// the invalid area.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// ---- Objects
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
HPEN CreatePen(int style, int width, COLORREF color);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateHatchBrush(int hatch, COLORREF color);

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int index);  // never deleted

// Returns the object it replaces, null on failure. Selecting a bitmap into
// a window context fails.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);

// 32-bit bitmaps. A 32-bit bitmap's pixels can be given; any other depth is
// refused (null).
HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// A 32-bit DIB section: *bits receives its pixel memory in the header's row
// order (bottom-up for a positive height). Other depths are refused.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD offset);

struct BITMAP {
  LONG bmType = 0;
  LONG bmWidth = 0;
  LONG bmHeight = 0;
  LONG bmWidthBytes = 0;
  WORD bmPlanes = 1;
  WORD bmBitsPixel = 32;
  void* bmBits = nullptr;  // DIB sections only
};
// BITMAP of a bitmap, LOGFONTA of a font; bytes written, 0 on failure.
int GetObject(HGDIOBJ object, int size, void* out);

constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
// Pixels are 32 bits at 96 per inch; the resolution is the target's size.
int GetDeviceCaps(HDC hdc, int index);

namespace plat {
// The pixels of a bitmap, or of a window context's framebuffer (tests, the
// presenter, snapshots).
std::shared_ptr<Surface> GetBitmapSurface(HBITMAP bitmap);
std::shared_ptr<Surface> GetDCSurface(HDC hdc);
}  // namespace plat

// ---- Attributes
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC hdc, COLORREF color);  // returns the previous; CLR_INVALID on failure
COLORREF SetBkColor(HDC hdc, COLORREF color);
int SetBkMode(HDC hdc, int mode);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
UINT SetTextAlign(HDC hdc, UINT align);

constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;
int SetROP2(HDC hdc, int mode);  // for pen lines

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
// COLORONCOLOR (and the two older modes) sample the nearest pixel; HALFTONE
// averages the source pixels each destination pixel covers.
int SetStretchBltMode(HDC hdc, int mode);

// ---- Lines and shapes (pen outline, brush interior)
BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous);
BOOL LineTo(HDC hdc, int x, int y);  // the end point is not drawn
BOOL Polyline(HDC hdc, const POINT* points, int count);
BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int cornerWidth, int cornerHeight);
BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom);
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC hdc, const RECT* rect, HBRUSH brush);  // one pixel wide
COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC hdc, int x, int y);  // CLR_INVALID outside the clip area

// ---- Blits. Raster operations are the ternary codes (SRCCOPY and the rest).
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Negative sizes mirror, as in Win32.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop);
// 24- and 32-bit DIBs, bottom-up or top-down. For a bottom-up DIB the source
// origin is its lower-left corner, as in Win32. The source rectangle is cut
// to the image. Returns the number of source lines, 0 on failure.
int StretchDIBits(HDC hdc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);
int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD width, DWORD height, int srcX, int srcY, UINT startScan,
                      UINT scanLines, const void* bits, const BITMAPINFO* info, UINT usage);
// Reads rows of a bitmap as a 24- or 32-bit DIB of the header's row order.
// With bits null, fills the header (32 bits, bottom-up, image size) only.
int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info, UINT usage);

// ---- Fonts and text. Texts are bytes of the ANSI code page (UTF-8 unless
// set otherwise, see platform/base/codepage.h). Face names
// are mapped to installed fonts through fontconfig; glyphs missing from the
// face come from the CJK font (Noto Sans CJK), so Hangul, kana and Han show.
constexpr int FW_NORMAL = 400;
constexpr int FW_MEDIUM = 500;
constexpr int FW_BOLD = 700;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGEUL_CHARSET = 129;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_SWISS = 0x20;

struct LOGFONTA {
  LONG lfHeight = 0;  // negative: character height in pixels; positive: cell height
  LONG lfWidth = 0;
  LONG lfEscapement = 0;
  LONG lfOrientation = 0;
  LONG lfWeight = FW_NORMAL;
  BYTE lfItalic = 0;
  BYTE lfUnderline = 0;
  BYTE lfStrikeOut = 0;
  BYTE lfCharSet = DEFAULT_CHARSET;
  BYTE lfOutPrecision = 0;
  BYTE lfClipPrecision = 0;
  BYTE lfQuality = 0;
  BYTE lfPitchAndFamily = 0;
  char lfFaceName[32] = {};
};
using LOGFONT = LOGFONTA;

HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName);
inline HFONT CreateFontIndirect(const LOGFONTA* font) { return CreateFontIndirectA(font); }
inline HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                        DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                        DWORD quality, DWORD pitchAndFamily, const char* faceName) {
  return CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                     outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
}

struct TEXTMETRICA {
  LONG tmHeight = 0;
  LONG tmAscent = 0;
  LONG tmDescent = 0;
  LONG tmInternalLeading = 0;
  LONG tmExternalLeading = 0;
  LONG tmAveCharWidth = 0;
  LONG tmMaxCharWidth = 0;
  LONG tmWeight = 0;
};
using TEXTMETRIC = TEXTMETRICA;
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* metrics);
inline BOOL GetTextMetrics(HDC hdc, TEXTMETRICA* metrics) { return GetTextMetricsA(hdc, metrics); }

// Draws at the text alignment's reference point with the text colour; in
// OPAQUE mode the text's cell is filled with the background colour first.
BOOL TextOutA(HDC hdc, int x, int y, const char* text, int length);
inline BOOL TextOut(HDC hdc, int x, int y, const char* text, int length) { return TextOutA(hdc, x, y, text, length); }
BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int length, SIZE* size);
inline BOOL GetTextExtentPoint32(HDC hdc, const char* text, int length, SIZE* size) {
  return GetTextExtentPoint32A(hdc, text, length, size);
}

constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;
// Lines break at line feeds (unless DT_SINGLELINE) and, with DT_WORDBREAK,
// between words that pass the right edge. DT_VCENTER and DT_BOTTOM apply to
// single lines. Returns the height of the text; length -1: up to the NUL.
int DrawTextA(HDC hdc, const char* text, int length, RECT* rect, UINT format);
inline int DrawText(HDC hdc, const char* text, int length, RECT* rect, UINT format) {
  return DrawTextA(hdc, text, length, rect, format);
}

namespace plat {
// The font file a font was mapped to (tests compare against FreeType).
struct FontFile {
  std::string path;
  int index = 0;
  int pixelSize = 0;  // em size in pixels
};
FontFile GetFontFile(HFONT font);
// The CJK fallback font file (Hangul, kana, Han); empty path when none.
FontFile GetFallbackFontFile();
}  // namespace plat
