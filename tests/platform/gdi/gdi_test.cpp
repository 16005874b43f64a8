/*
 * Each test draws into a memory bitmap or a window's framebuffer, then reads pixels back and
 * compares them with values worked out independently: FreeType's own glyph boxes, bit arithmetic
 * on colours, or hand-placed source pixels. Canvas supplies the bitmap target, and its ink box
 * reduces a drawing to one rectangle that can be compared. Window tests create real windows, pump
 * messages until idle and look at the top-level framebuffer, which child windows share. The last
 * two tests run a drawing thread beside the user-interface thread, and they join it before the
 * font, bitmap and windows it uses go away.
 */
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/base/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/presenter.h"

namespace {

// A memory context on a fresh 32-bit bitmap.
struct Canvas {
  // The three handles form one unit: `old` is the bitmap the context held at first, and it has to
  // go back in before `bitmap` can be deleted.
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bitmap);
    RECT r{0, 0, w, h};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    // Order matters here: the bitmap is deselected first, so that it is no longer in use by the
    // context when it is deleted.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
  // Bounding box of pixels that differ from `background`.
  RECT Ink(COLORREF background = RGB(255, 255, 255)) const {
    // The scan reads the surface directly under a single lock instead of calling GetPixel for each
    // pixel. Right and bottom are exclusive, so one inked pixel at (3, 4) gives {3, 4, 4, 5}. With
    // no ink, the start values come back unchanged, and callers recognise a blank canvas by left
    // == INT32_MAX.
    auto s = plat::GetBitmapSurface(bitmap);
    auto lock = s->Lock();
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int y = 0; y < s->Height(); ++y)
      for (int x = 0; x < s->Width(); ++x)
        if (plat::ColorFromPixel(s->Pixel(x, y)) != background) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    return box;
  }
};

// The ink box FreeType itself gives for a character whose pen position is
// (penX, baseline): from the rendered bitmap's non-zero coverage.
RECT FreeTypeInk(const std::string& path, int index, int pixels, char32_t c, int penX, int baseline, int* advance) {
  FT_Library lib;
  EXPECT_EQ(FT_Init_FreeType(&lib), 0);
  FT_Face face;
  EXPECT_EQ(FT_New_Face(lib, path.c_str(), index, &face), 0);
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
  EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER), 0);
  const FT_Bitmap& bm = face->glyph->bitmap;
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int y = 0; y < int(bm.rows); ++y)
    for (int x = 0; x < int(bm.width); ++x)
      if (bm.buffer[y * bm.pitch + x]) {
        // bitmap_left runs rightwards from the pen, while bitmap_top runs upwards from the
        // baseline and so is subtracted. With baseline 50 and bitmap_top 17, the first bitmap row
        // lands on y = 33.
        const LONG px = penX + face->glyph->bitmap_left + x, py = baseline - face->glyph->bitmap_top + y;
        box.left = std::min(box.left, px);
        box.top = std::min(box.top, py);
        box.right = std::max(box.right, px + 1);
        box.bottom = std::max(box.bottom, py + 1);
      }
  // FreeType gives the advance in 1/64 pixel, so adding 32 before the shift rounds to the nearest
  // pixel: 864 (13.5 pixels) becomes 896 >> 6 = 14.
  if (advance) *advance = int((face->glyph->advance.x + 32) >> 6);
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return box;
}

// Each character is drawn through TextOut and rendered again by FreeType from the same font file,
// face index and pixel size; the two ink boxes must be equal to the pixel. This pins down font
// selection, baseline placement and fallback to the CJK font together.
TEST(TextTest, GlyphsLandOnFreeTypesOwnBoxes) {
  struct Case {
    const char* utf8;
    char32_t code;
    bool fallback;
  } cases[] = {{"A", U'A', false}, {"g", U'g', false}, {"W", U'W', false}, {"\xed\x95\x9c", U'\xD55C', true}};
  // A negative height asks for the em size and not the cell height, so -24 has to match the 24
  // passed to FT_Set_Pixel_Sizes.
  HFONT font = CreateFont(-24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans-serif");
  ASSERT_TRUE(font);
  plat::FontFile primary = plat::GetFontFile(font);
  plat::FontFile cjk = plat::GetFallbackFontFile();
  ASSERT_FALSE(primary.path.empty());
  ASSERT_EQ(primary.pixelSize, 24);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // A skip returns from the whole test, not just from this round, so the fallback case stands
    // last in the table, after the three Latin ones have been compared.
    if (c.fallback && cjk.path.empty()) GTEST_SKIP() << "no CJK font installed";
    Canvas canvas(120, 80);
    SelectObject(canvas.dc, font);
    SetBkMode(canvas.dc, TRANSPARENT);
    SetTextColor(canvas.dc, RGB(0, 0, 0));
    // With TA_BASELINE the y given to TextOut is the baseline itself, which lets the same (30, 50)
    // serve as FreeType's pen position.
    SetTextAlign(canvas.dc, TA_LEFT | TA_BASELINE);
    ASSERT_TRUE(TextOut(canvas.dc, 30, 50, c.utf8, int(std::strlen(c.utf8))));
    const plat::FontFile& file = c.fallback ? cjk : primary;
    EXPECT_EQ(canvas.Ink(), FreeTypeInk(file.path, file.index, 24, c.code, 30, 50, nullptr));
  }
  // Two glyphs: the second starts one advance later; the extent is the sum.
  Canvas canvas(120, 80);
  SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  SetTextAlign(canvas.dc, TA_BASELINE);
  TextOut(canvas.dc, 10, 50, "Hg", 2);
  int advH = 0, advG = 0;
  RECT h = FreeTypeInk(primary.path, primary.index, 24, U'H', 10, 50, &advH);
  // The second pen position uses the rounded advance of the first glyph, so the text code must
  // round each advance to whole pixels and add no kerning between the two.
  RECT g = FreeTypeInk(primary.path, primary.index, 24, U'g', 10 + advH, 50, &advG);
  EXPECT_EQ(canvas.Ink(), UnionRect(h, g));
  SIZE extent;
  ASSERT_TRUE(GetTextExtentPoint32(canvas.dc, "Hg", 2, &extent));
  EXPECT_EQ(extent.cx, advH + advG);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(canvas.dc, &tm));
  EXPECT_EQ(extent.cy, tm.tmHeight);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  DeleteObject(font);
}

// The same two syllables are drawn once as UTF-8 and once as code page 949 bytes, and must leave
// the same ink. The code page is a setting outside the canvas, so it is put back to 0 before the
// checks, where a failure cannot leave it changed for later tests.
TEST(TextTest, TextsFollowTheAnsiCodePage) {
  if (plat::GetFallbackFontFile().path.empty()) GTEST_SKIP() << "no CJK font installed";
  HFONT font = CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, HANGEUL_CHARSET, 0, 0, 0, 0, "\xea\xb5\xb4\xeb\xa6\xbc");
  ASSERT_TRUE(font);
  auto draw = [&](const char* text) {
    Canvas c(80, 40);
    SelectObject(c.dc, font);
    TextOut(c.dc, 5, 5, text, int(std::strlen(text)));
    return c.Ink();
  };
  const RECT utf8 = draw("\xed\x95\x9c\xea\xb8\x80");  // two Hangul syllables
  plat::SetAnsiCodePage(949);
  const RECT cp949 = draw("\xc7\xd1\xb1\xdb");
  plat::SetAnsiCodePage(0);
  EXPECT_EQ(utf8, cp949);
  // Two equal boxes alone would not show that both syllables were drawn; ink wider than one
  // 20-pixel em does.
  EXPECT_GT(RectWidth(utf8), 20);
  DeleteObject(font);
}

TEST(TextTest, DrawTextAlignsAndMeasures) {
  HFONT font = CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "MS Shell Dlg");
  ASSERT_TRUE(font);
  Canvas canvas(200, 100);
  SelectObject(canvas.dc, font);
  SetBkMode(canvas.dc, TRANSPARENT);
  RECT calc{0, 0, 0, 0};
  // Without DT_SINGLELINE the newline starts a second line. The returned height is then two text
  // heights, and the right edge follows the wider line, "No Video".
  const int h = DrawText(canvas.dc, "No Video\nline", -1, &calc, DT_CALCRECT);
  TEXTMETRIC tm;
  GetTextMetrics(canvas.dc, &tm);
  EXPECT_EQ(h, 2 * tm.tmHeight);
  SIZE s;
  GetTextExtentPoint32(canvas.dc, "No Video", 8, &s);
  EXPECT_EQ(calc.right, s.cx);
  EXPECT_EQ(canvas.Ink().left, INT32_MAX);  // measuring draws nothing
  // '&' marks a mnemonic unless DT_NOPREFIX; "&&" shows one.
  RECT plain{0, 0, 0, 0}, marked{0, 0, 0, 0}, literal{0, 0, 0, 0};
  DrawText(canvas.dc, "Save", -1, &plain, DT_CALCRECT | DT_SINGLELINE);
  DrawText(canvas.dc, "&Save", -1, &marked, DT_CALCRECT | DT_SINGLELINE);
  DrawText(canvas.dc, "&Save", -1, &literal, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  // The single '&' takes no width when it marks a mnemonic, so both measure the same; DT_NOPREFIX
  // turns it into an ordinary character and the text grows wider.
  EXPECT_EQ(marked.right, plain.right);
  EXPECT_GT(literal.right, plain.right);

  RECT box{0, 0, 200, 100};
  DrawText(canvas.dc, "No Video", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  RECT ink = canvas.Ink();
  // Centring works on the text's advance width and line height, while Ink sees only the marked
  // pixels. Side bearings and the unused descender space shift the ink's centre a little, hence
  // the tolerances of 3 and 4 pixels.
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 100, 3);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 50, 4);
  // Clipped to the rectangle unless DT_NOCLIP.
  Canvas small(200, 100);
  SelectObject(small.dc, font);
  // At 20 x 10 pixels this rectangle is smaller than the text in both directions, so ink would
  // spill out if clipping did not hold.
  RECT tight{10, 10, 30, 20};
  DrawText(small.dc, "No Video", -1, &tight, DT_LEFT);
  EXPECT_TRUE(RectContains(tight, small.Ink()));
  DeleteObject(font);
}

// 3 x 2 pixels, 24-bit: rows are padded to 12 bytes. Memory order is
// bottom-up for a positive height.
struct Dib24 {
  BITMAPINFO info{};
  uint8_t bits[24] = {};
  // The caller passes rows as they appear on screen, and the constructor stores them in DIB order.
  // Fields left at zero include biCompression, where 0 is BI_RGB, meaning plain uncompressed
  // pixels.
  Dib24(const COLORREF top[3], const COLORREF bottom[3]) {
    info.bmiHeader.biWidth = 3;
    info.bmiHeader.biHeight = 2;
    info.bmiHeader.biBitCount = 24;
    auto put = [&](int row, const COLORREF* c) {
      for (int x = 0; x < 3; ++x) {
        // DIB pixels are stored blue, green, red. Pixel 2 of the top row starts at byte 1 * 12 + 2
        // * 3 = 18.
        bits[row * 12 + x * 3] = GetBValue(c[x]);
        bits[row * 12 + x * 3 + 1] = GetGValue(c[x]);
        bits[row * 12 + x * 3 + 2] = GetRValue(c[x]);
      }
      bits[row * 12 + 9] = 0xAB;  // padding must never show
    };
    put(0, bottom);
    put(1, top);
  }
};

// One window framebuffer takes a series of StretchDIBits calls covering scaling, source origin,
// mirroring, rejected input, huge destinations and oversized sources. The calls share the surface,
// so each check looks at pixels which its own call has just written or must have left alone.
TEST(DibTest, BottomUp24BitDibStretchesIntoTheFramebuffer) {
  const COLORREF top[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
  const COLORREF bottom[3] = {RGB(10, 20, 30), RGB(40, 50, 60), RGB(70, 80, 90)};
  Dib24 dib(top, bottom);
  plat::Window window;
  ASSERT_TRUE(window.Create(nullptr, {0, 0, 40, 30}, WS_VISIBLE));
  HDC dc = GetDC(window);
  ASSERT_TRUE(dc);
  // The result counts source rows, not destination rows: 2 here although 4 are written, and 8 for
  // the oversized source at the end although the image has 2.
  EXPECT_EQ(StretchDIBits(dc, 10, 5, 6, 4, 0, 0, 3, 2, dib.bits, &dib.info, DIB_RGB_COLORS, SRCCOPY), 2);
  auto fb = plat::GetFramebuffer(window);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      // Doubling in both directions makes each source pixel a 2 x 2 block, so destination x = 5
      // comes from column 5 / 2 = 2, and rows 0 and 1 come from the top row.
      COLORREF want = y < 2 ? top[x / 2] : bottom[x / 2];
      EXPECT_EQ(plat::ColorFromPixel(fb->Pixel(10 + x, 5 + y)), want) << x << "," << y;
    }
  EXPECT_EQ(plat::ColorFromPixel(fb->Pixel(16, 5)), 0u);  // nothing outside
  EXPECT_EQ(plat::ColorFromPixel(fb->Pixel(9, 5)), 0u);
  // The source origin of a bottom-up DIB is its lower-left corner: row 0 is
  // the bottom row.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 3, 1, 0, 0, 3, 1, dib.bits, &dib.info, DIB_RGB_COLORS, SRCCOPY), 1);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(plat::ColorFromPixel(fb->Pixel(x, 0)), bottom[x]);
  // A top-down 32-bit DIB, mirrored by a negative destination width.
  uint32_t px[2] = {0x00112233, 0x00445566};
  BITMAPINFO info32{};
  info32.bmiHeader.biWidth = 2;
  info32.bmiHeader.biHeight = -1;
  info32.bmiHeader.biBitCount = 32;
  // Width -2 from x = 30 covers columns 28 and 29 in reverse, so the last source pixel lands on 28
  // and the first on 29.
  EXPECT_EQ(StretchDIBits(dc, 30, 20, -2, 1, 0, 0, 2, 1, px, &info32, DIB_RGB_COLORS, SRCCOPY), 1);
  // Only the low 24 bits hold colour, and the mask drops the top byte from the comparison.
  EXPECT_EQ(fb->Pixel(28, 20) & 0xFFFFFF, 0x445566u);
  EXPECT_EQ(fb->Pixel(29, 20) & 0xFFFFFF, 0x112233u);
  // Unsupported depths and missing bits fail without touching anything.
  BITMAPINFO bad = info32;
  bad.bmiHeader.biBitCount = 8;
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 2, 1, px, &bad, DIB_RGB_COLORS, SRCCOPY), 0);
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 1, 0, 0, 2, 1, nullptr, &info32, DIB_RGB_COLORS, SRCCOPY), 0);
  // A destination far larger than any surface maps only what can land.
  EXPECT_EQ(StretchDIBits(dc, -1000000000, 0, 2000000000, 30, 0, 0, 3, 2, dib.bits, &dib.info, DIB_RGB_COLORS,
                          SRCCOPY),
            2);
  // Column 39 lies 1000000039 into a width of 2000000000, which maps to 1000000039 * 3 /
  // 2000000000 = 1, the middle source column. The product, about 3 billion, does not fit a signed
  // 32-bit integer.
  EXPECT_EQ(plat::ColorFromPixel(fb->Pixel(39, 0)), top[1]);
  EXPECT_EQ(plat::ColorFromPixel(fb->Pixel(39, 29)), bottom[1]);
  // A source rectangle beyond the image reads nothing outside it.
  EXPECT_EQ(StretchDIBits(dc, 0, 10, 8, 8, 0, 0, 8, 8, dib.bits, &dib.info, DIB_RGB_COLORS, SRCCOPY), 8);
  ReleaseDC(window, dc);
}

// The first half shrinks four pixels to one under two stretch modes; the second reads a bitmap
// back as 24-bit rows and checks single bytes for row order, padding and channel order.
TEST(DibTest, HalftoneAveragesAndGetDIBitsReadsBack) {
  Canvas canvas(1, 1);
  uint32_t px[4] = {0x00000000, 0x00FF0000, 0x0000FF00, 0x00FFFFFF};
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biBitCount = 32;
  SetStretchBltMode(canvas.dc, HALFTONE);
  StretchDIBits(canvas.dc, 0, 0, 1, 1, 0, 0, 2, 2, px, &info, DIB_RGB_COLORS, SRCCOPY);
  // HALFTONE averages each channel and drops the fraction: red and green are 510 / 4 = 127, blue
  // is 255 / 4 = 63.
  EXPECT_EQ(canvas.At(0, 0), RGB(127, 127, 63));
  SetStretchBltMode(canvas.dc, COLORONCOLOR);
  StretchDIBits(canvas.dc, 0, 0, 1, 1, 0, 0, 2, 2, px, &info, DIB_RGB_COLORS, SRCCOPY);
  // COLORONCOLOR takes a single source pixel without mixing, here the top-left one, which is
  // black.
  EXPECT_EQ(canvas.At(0, 0), RGB(0, 0, 0));

  Canvas two(2, 2, RGB(1, 2, 3));
  SetPixel(two.dc, 0, 0, RGB(200, 100, 50));
  BITMAPINFO read{};
  read.bmiHeader.biWidth = 2;
  read.bmiHeader.biHeight = 2;  // bottom-up: the first row read is the bottom one
  read.bmiHeader.biBitCount = 24;
  // Two 24-bit pixels take 6 bytes, padded to 8 a row, so two rows need 16 bytes and the top row
  // starts at out[8].
  uint8_t out[16];
  ASSERT_EQ(GetDIBits(two.dc, two.bitmap, 0, 2, out, &read, DIB_RGB_COLORS), 2);
  EXPECT_EQ(out[0], 3);  // bottom-left, B first
  EXPECT_EQ(out[8], 50);
  EXPECT_EQ(out[9], 100);
  EXPECT_EQ(out[10], 200);
}

// Each operation runs on a fresh one-pixel target and must equal the same bit formula applied to
// the COLORREF values. The eleven expected colours differ from one another and from the
// destination, so a swapped or skipped operation cannot pass.
TEST(RasterTest, RasterOperationsOnPixels) {
  const COLORREF dst = RGB(0x0F, 0xF0, 0x55), src = RGB(0x33, 0x33, 0xFF), pat = RGB(0x80, 0x01, 0x00);
  struct Case {
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {SRCCOPY, src},        {SRCPAINT, src | dst}, {SRCAND, src & dst}, {SRCINVERT, src ^ dst},
      {DSTINVERT, ~dst & 0xFFFFFF}, {NOTSRCCOPY, ~src & 0xFFFFFF}, {BLACKNESS, 0}, {WHITENESS, 0xFFFFFF},
      {PATCOPY, pat},        {PATINVERT, pat ^ dst}, {MERGECOPY, pat & src},
  };
  Canvas source(1, 1, src);
  for (const auto& c : cases) {
    Canvas target(1, 1, dst);
    HBRUSH brush = CreateSolidBrush(pat);
    HGDIOBJ old = SelectObject(target.dc, brush);
    EXPECT_TRUE(BitBlt(target.dc, 0, 0, 1, 1, source.dc, 0, 0, c.rop));
    EXPECT_EQ(target.At(0, 0), c.want) << std::hex << c.rop;
    SelectObject(target.dc, old);
    DeleteObject(brush);
  }
  // An icon drawn through its mask in four steps keeps the destination where
  // the mask is black and shows the image elsewhere.
  Canvas image(2, 1, RGB(9, 9, 9)), mask(2, 1, RGB(0, 0, 0)), target(2, 1, RGB(200, 0, 0));
  SetPixel(mask.dc, 1, 0, RGB(255, 255, 255));
  // The image must be black wherever the mask is black, since the final SRCPAINT ORs it onto the
  // kept destination.
  SetPixel(image.dc, 0, 0, RGB(0, 0, 0));
  // Traced for pixel 1, mask white: (200, 0, 0) inverts to (55, 255, 255), OR white gives white,
  // inverting gives black, and OR the image leaves (9, 9, 9). At pixel 0 the black mask changes
  // nothing, so the two inversions cancel out. DSTINVERT reads no source, which is why the source
  // context may be null.
  StretchBlt(target.dc, 0, 0, 2, 1, nullptr, 0, 0, 0, 0, DSTINVERT);
  StretchBlt(target.dc, 0, 0, 2, 1, mask.dc, 0, 0, 2, 1, SRCPAINT);
  StretchBlt(target.dc, 0, 0, 2, 1, nullptr, 0, 0, 0, 0, DSTINVERT);
  StretchBlt(target.dc, 0, 0, 2, 1, image.dc, 0, 0, 2, 1, SRCPAINT);
  EXPECT_EQ(target.At(0, 0), RGB(200, 0, 0));
  EXPECT_EQ(target.At(1, 0), RGB(9, 9, 9));
}

// Pens, brushes, background mode and handle lifetime are checked on one canvas, so every step
// draws in an area of its own and relies on what is selected at that moment.
TEST(ShapeTest, PensBrushesAndRectangles) {
  Canvas c(20, 10);
  HPEN dot = CreatePen(PS_DOT, 1, RGB(0, 0, 0));
  SelectObject(c.dc, dot);
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 0, nullptr);
  LineTo(c.dc, 12, 0);
  std::string row;
  // The dotted pen repeats three pixels on and three off, so x = 12 would begin a new dash.
  // Reading 13 pixels therefore shows that the line stops before its end point.
  for (int x = 0; x < 13; ++x) row += c.At(x, 0) == 0 ? '#' : '.';
  EXPECT_EQ(row, "###...###....");  // the end point is not drawn
  SetBkMode(c.dc, OPAQUE);
  SetBkColor(c.dc, RGB(0, 0, 255));
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 6, 1);
  EXPECT_EQ(c.At(4, 1), RGB(0, 0, 255));  // gaps take the background in opaque mode

  HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  SelectObject(c.dc, red);
  SelectObject(c.dc, green);
  // The handle goes stale although the context still paints with the brush: Rectangle fills green,
  // yet FillRect with the same handle fails further down, and so does a second DeleteObject.
  DeleteObject(green);  // still selected: stays usable
  // The outline covers x = 2..7 and y = 3..8 in the pen's colour, and the brush fills what lies
  // inside it.
  Rectangle(c.dc, 2, 3, 8, 9);
  EXPECT_EQ(c.At(2, 3), RGB(255, 0, 0));
  EXPECT_EQ(c.At(7, 8), RGB(255, 0, 0));
  EXPECT_EQ(c.At(8, 8), RGB(255, 255, 255));  // right and bottom exclusive
  EXPECT_EQ(c.At(4, 5), RGB(0, 255, 0));
  RECT frame{10, 3, 14, 7};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  FrameRect(c.dc, &frame, blue);
  EXPECT_EQ(c.At(10, 3), RGB(0, 0, 255));
  EXPECT_EQ(c.At(11, 4), RGB(255, 255, 255));
  // Stale handles fail instead of crashing.
  EXPECT_EQ(FillRect(c.dc, &frame, green), 0);
  EXPECT_FALSE(DeleteObject(green));
  EXPECT_FALSE(LineTo(reinterpret_cast<HDC>(uintptr_t(8)), 1, 1));
  DeleteObject(blue);
  // A stock pen takes the place of the red one first, so that the red pen is no longer selected
  // when it is deleted.
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(red);
  DeleteObject(dot);
}

TEST(WindowDcTest, ChildContextIsAClippedViewOfTheFramebuffer) {
  // It refuses to erase by returning 0 from WM_ERASEBKGND, which makes BeginPaint report fErase as
  // set. Its fill reaches far beyond the client area on purpose, so only clipping keeps the blue
  // inside the window.
  class Painter : public plat::Window {
   public:
    int erases = 0;
    BOOL sawErase = FALSE;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override {
      if (m == WM_ERASEBKGND) {
        ++erases;
        return 0;
      }
      if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(m_hWnd, &ps);
        sawErase = ps.fErase;
        RECT all{-100, -100, 100, 100};
        HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(dc, &all, b);
        DeleteObject(b);
        EndPaint(m_hWnd, &ps);
        return 0;
      }
      return DefWindowProc(m, w, l);
    }
  };
  plat::Window top;
  Painter child, above;
  ASSERT_TRUE(top.Create(nullptr, {0, 0, 50, 50}, WS_VISIBLE));
  ASSERT_TRUE(child.Create(top, {10, 10, 20, 20}, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS));
  plat::PumpUntilIdle();
  auto fb = plat::GetFramebuffer(top);
  // Clearing the framebuffer removes the blue of the first paint, so pixels found later come from
  // the repaint alone.
  fb->Fill(0);
  InvalidateRect(child, nullptr, TRUE);
  plat::PumpUntilIdle();
  EXPECT_EQ(child.erases, 2);  // once at creation, once now
  EXPECT_TRUE(child.sawErase);
  // Framebuffer pixels hold red in the high colour byte and blue in the low one, the reverse of
  // COLORREF, so blue reads 0x0000FF here.
  EXPECT_EQ(fb->Pixel(10, 10) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(fb->Pixel(19, 19) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(fb->Pixel(20, 20) & 0xFFFFFF, 0u);
  EXPECT_EQ(fb->Pixel(9, 10) & 0xFFFFFF, 0u);

  // A sibling on top is cut out of a WS_CLIPSIBLINGS window's context.
  ASSERT_TRUE(above.Create(top, {15, 15, 30, 30}, WS_CHILD));  // hidden: paints nothing
  // The sibling covers 15..29 and the child 10..19, so they overlap from 15 to 19. It paints
  // itself on being shown, which is why the framebuffer is cleared once more before the child's
  // context is tested.
  ShowWindow(above, SW_SHOW);
  plat::PumpUntilIdle();
  fb->Fill(0);
  HDC dc = GetDC(child);
  RECT all{0, 0, 10, 10};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  ReleaseDC(child, dc);
  EXPECT_EQ(fb->Pixel(14, 14) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(fb->Pixel(16, 16) & 0xFFFFFF, 0u);
  // A hidden window still hands out a context, but its visible area is empty.
  ShowWindow(child, SW_HIDE);
  fb->Fill(0);
  dc = GetDC(child);
  FillRect(dc, &all, red);  // hidden: nothing lands
  ReleaseDC(child, dc);
  EXPECT_EQ(fb->Pixel(11, 11) & 0xFFFFFF, 0u);
  DeleteObject(red);
}

}  // namespace

namespace {

// A decode thread draws into a panel while the user-interface thread resizes
// the top-level window (its framebuffer is replaced): every draw must land in
// a live surface.
TEST(WindowDcTest, DrawingFromAnotherThreadSurvivesResizes) {
  plat::Window top, panel;
  ASSERT_TRUE(top.Create(nullptr, {0, 0, 64, 48}, WS_VISIBLE));
  ASSERT_TRUE(panel.Create(top, {4, 4, 60, 44}, WS_CHILD | WS_VISIBLE));
  HWND target = panel;
  HFONT font = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans-serif");
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread drawer([&] {
    uint32_t px[16 * 16];
    for (auto& p : px) p = 0x00FF8000;
    BITMAPINFO info{};
    info.bmiHeader.biWidth = 16;
    info.bmiHeader.biHeight = 16;
    info.bmiHeader.biBitCount = 32;
    while (!stop) {
      HDC dc = GetDC(target);
      if (!dc) break;
      SetStretchBltMode(dc, HALFTONE);
      StretchDIBits(dc, 0, 0, 56, 40, 0, 0, 16, 16, px, &info, DIB_RGB_COLORS, SRCCOPY);
      // The font is shared by every pass while the context is released each time, so the old font
      // goes back in before ReleaseDC.
      HGDIOBJ old = SelectObject(dc, font);
      TextOut(dc, 2, 2, "CH1 12:00:00", 12);
      SelectObject(dc, old);
      ReleaseDC(target, dc);
      ++draws;
    }
  });
  for (int i = 0; i < 200; ++i) {
    // Widths run from 64 to 118 and heights from 48 to 76. Both remainders change on each step, so
    // every round after the first asks for a new size.
    MoveWindow(top, 0, 0, 64 + (i % 7) * 9, 48 + (i % 5) * 7, TRUE);
    plat::PumpUntilIdle();
  }
  while (draws < 50) std::this_thread::yield();
  stop = true;
  // The worker uses the font and the panel's handle until it ends, so joining has to come before
  // DeleteObject and before the windows are destroyed.
  drawer.join();
  DeleteObject(font);
  EXPECT_GE(draws.load(), 50);
}

// While a worker draws into a panel and blits a bitmap onto it, the
// user-interface thread reads the framebuffer (PNG, GetPixel) and blits it
// into that same bitmap: the opposite blits must not deadlock, and under
// ThreadSanitizer no pixel access may race.
TEST(WindowDcTest, ReadersAndOppositeBlitsShareTheFramebufferWithAWorker) {
  plat::Window top, panel;
  ASSERT_TRUE(top.Create(nullptr, {0, 0, 64, 48}, WS_VISIBLE));
  ASSERT_TRUE(panel.Create(top, {4, 4, 60, 44}, WS_CHILD | WS_VISIBLE));
  HWND target = panel;
  Canvas shared(32, 32, RGB(0, 128, 255));
  HBITMAP bitmap = shared.bitmap;
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  std::thread drawer([&] {
    HDC source = CreateCompatibleDC(nullptr);
    // The bitmap is now selected into two memory contexts at once, this one and the canvas's own,
    // so both threads reach the same pixels. The canvas keeps ownership; the worker only deselects
    // it before deleting its context.
    HGDIOBJ was = SelectObject(source, bitmap);
    HBRUSH brush = CreateSolidBrush(RGB(10, 200, 30));
    while (!stop) {
      HDC dc = GetDC(target);
      RECT r{0, 0, 20, 20};
      FillRect(dc, &r, brush);
      Ellipse(dc, 20, 0, 40, 20);
      MoveToEx(dc, 0, 30, nullptr);
      LineTo(dc, 50, 30);
      r = {0, 20, 56, 40};
      DrawText(dc, "CH2", -1, &r, DT_SINGLELINE);
      // This copies from the bitmap to the framebuffer, while the other thread's BitBlt copies
      // from the framebuffer to the bitmap. Taking the two surface locks in
      // source-then-destination order on both sides could leave each thread waiting for the other.
      BitBlt(dc, 24, 8, 32, 32, source, 0, 0, SRCCOPY);
      ReleaseDC(target, dc);
      ++draws;
    }
    DeleteObject(brush);
    SelectObject(source, was);
    DeleteDC(source);
  });
  const std::string png = ::testing::TempDir() + "/readers_and_blits.png";
  HDC screen = GetDC(top);
  // At least 40 rounds run, and more until the worker has finished 20 passes, so the two threads
  // are sure to overlap.
  for (int i = 0; i < 40 || draws < 20; ++i) {
    BitBlt(shared.dc, 0, 0, 32, 32, screen, 8 + i % 8, 8, SRCCOPY);
    EXPECT_NE(GetPixel(screen, 1, 1), CLR_INVALID);
    if (i % 8 == 0) {
      EXPECT_TRUE(plat::WriteWindowPng(top, png));
    }
  }
  ReleaseDC(top, screen);
  stop = true;
  // The join precedes the end of the scope, where the canvas deletes the bitmap that the worker
  // has selected.
  drawer.join();
  std::remove(png.c_str());
}

}  // namespace
