/*
 * Turns font descriptions into FreeType faces and uses them to measure and draw ANSI text.
 * MakeFont maps the face name to a family, lets Fontconfig pick the file and opens a primary face
 * plus, where it differs, a CJK fallback of the same pixel size. The text calls decode bytes to
 * code points, then Layout places the glyphs and sums their advances; measuring stops there, while
 * drawing then locks the target and passes each laid-out line to DrawLine. Faces, rendered glyphs
 * and font matches are cached and shared between callers, each cache behind a lock.
 */
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

// A glyph that fails to load keeps these zeros: nothing is drawn for it and the pen does not move.
struct Glyph {
  int left = 0;  // from the pen position to the first column
  int top = 0;   // from the baseline up to the first row
  int width = 0;
  int rows = 0;
  int advance = 0;
  // One byte per pixel, from 0 for untouched to 255 for fully covered, in rows of exactly `width`
  // bytes without padding.
  std::vector<uint8_t> coverage;
};

// Guards the FreeType library: opening and closing faces.
std::mutex& LibraryLock() {
  // Never deleted, so a FontFace destroyed during static destruction can still take it.
  static auto* m = new std::mutex();
  return *m;
}

// One face at one pixel size. FreeType faces are not thread-safe: every use
// holds m.
struct FontFace {
  // Has and Get each take it for one call. It is not recursive, so neither may call the other
  // while holding it.
  std::mutex m;
  FT_Face face = nullptr;
  std::string path;
  int index = 0;
  int pixelSize = 0;
  int ascent = 0;
  int descent = 0;
  int averageWidth = 0;
  int maxWidth = 0;
  std::unordered_map<char32_t, Glyph> glyphs;  // guarded by m
  ~FontFace() {
    // Closing a face changes the library's own state, hence this lock and not m. The last owner
    // must let go of the face without holding it, or this line deadlocks.
    std::lock_guard lock(LibraryLock());
    if (face) FT_Done_Face(face);
  }
  bool Has(char32_t c) {
    std::lock_guard lock(m);
    return FT_Get_Char_Index(face, c) != 0;
  }
  // The reference stays valid: map nodes do not move.
  const Glyph& Get(char32_t c) {
    std::lock_guard lock(m);
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    // The glyph is stored even when loading fails, so a bad code point is not tried again at each
    // use.
    Glyph g;
    if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0) {
      FT_GlyphSlot slot = face->glyph;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = int(slot->bitmap.width);
      g.rows = int(slot->bitmap.rows);
      // FreeType advances are in 1/64 pixel; adding 32 rounds to the nearest pixel, so 480 (7.5
      // pixels) gives 8.
      g.advance = int((slot->advance.x + 32) >> 6);
      g.coverage.resize(size_t(g.width) * size_t(g.rows));
      // FreeType's rows lie `pitch` bytes apart, which can be more than the width, so they are
      // copied one at a time.
      for (int y = 0; y < g.rows; ++y)
        std::memcpy(g.coverage.data() + size_t(y) * size_t(g.width), slot->bitmap.buffer + y * slot->bitmap.pitch,
                    size_t(g.width));
    }
    return glyphs.emplace(c, std::move(g)).first->second;
  }
};

namespace {

FT_Library Library() {  // LibraryLock held
  // Opened once, on first use. After a failure it stays null, and OpenFace then yields no face.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  return lib;
}

struct Resolved {
  std::string path;
  int index = 0;
};

std::string Lower(std::string_view s) {
  std::string out(s);
  // Only ASCII letters change, whatever the locale; the bytes of other UTF-8 characters stay as
  // they are.
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// Face names the system's texts use, mapped to installed families.
std::string FamilyFor(const std::string& face, BYTE charset) {
  static const std::map<std::string, std::string> kAliases = {
      {"sans-serif", "sans-serif"},
      {"ms shell dlg", "DejaVu Sans"},
      {"ms shell dlg 2", "DejaVu Sans"},
      {"ms sans serif", "DejaVu Sans"},
      {"system", "DejaVu Sans"},
      {"arial", "DejaVu Sans"},
      {"tahoma", "DejaVu Sans"},
      {"verdana", "DejaVu Sans"},
      {"courier new", "DejaVu Sans Mono"},
      {"times new roman", "DejaVu Serif"},
      {"\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95", "Noto Sans CJK KR"},  // Malgun Gothic
      {"malgun gothic", "Noto Sans CJK KR"},
      {"\xea\xb5\xb4\xeb\xa6\xbc", "Noto Sans CJK KR"},  // Gulim
      {"gulim", "Noto Sans CJK KR"},
      {"\xeb\x8f\x8b\xec\x9b\x80", "Noto Sans CJK KR"},  // Dotum
      {"dotum", "Noto Sans CJK KR"},
      {"\xef\xbc\xad\xef\xbc\xb3 \xef\xbc\xb0\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf", "Noto Sans CJK JP"},
      {"\x82\x6c\x82\x72 \x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e", "Noto Sans CJK JP"},  // the same in Shift-JIS
      {"?l?r ?o?s?v?b?n", "Noto Sans CJK JP"},  // and as it reads when the bytes were lost
      {"ms pgothic", "Noto Sans CJK JP"},
      {"ms gothic", "Noto Sans CJK JP"},
      {"ms ui gothic", "Noto Sans CJK JP"},
      {"meiryo", "Noto Sans CJK JP"},
      {"simsun", "Noto Sans CJK SC"},
      {"microsoft yahei", "Noto Sans CJK SC"},
      {"pmingliu", "Noto Sans CJK TC"},
      {"mingliu", "Noto Sans CJK TC"},
  };
  // The lookup ignores ASCII case, so ARIAL finds DejaVu Sans. A name without an alias is passed
  // on as given, and the charset counts only when the name is empty.
  auto it = kAliases.find(Lower(face));
  if (it != kAliases.end()) return it->second;
  if (!face.empty()) return face;
  switch (charset) {
    case HANGEUL_CHARSET: return "Noto Sans CJK KR";
    case SHIFTJIS_CHARSET: return "Noto Sans CJK JP";
    case GB2312_CHARSET: return "Noto Sans CJK SC";
    case CHINESEBIG5_CHARSET: return "Noto Sans CJK TC";
    default: return "sans-serif";
  }
}

Resolved Match(const std::string& family, int weight, bool italic) {
  static std::mutex m;
  static std::map<std::tuple<std::string, int, bool>, Resolved> cache;
  std::lock_guard lock(m);
  auto key = std::make_tuple(family, weight, italic);
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  Resolved r;
  // The configuration lives until exit; freeing it then keeps leak checks quiet.
  static const bool initialised = [] {
    if (!FcInit()) return false;
    std::atexit(FcFini);
    return true;
  }();
  if (initialised) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Fontconfig has its own weight scale: 400, the normal weight, becomes 80.
    FcPatternAddInteger(pat, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    // Fontconfig picks the closest font it knows, so the result can belong to another family than
    // the one asked for.
    if (FcPattern* match = FcFontMatch(nullptr, pat, &result)) {
      FcChar8* file = nullptr;
      int index = 0;
      // The string belongs to the matched pattern, so it is copied before FcPatternDestroy frees
      // it.
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) r.path = reinterpret_cast<char*>(file);
      if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) r.index = index;
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pat);
  }
  // A failed match is cached as well, with an empty path, which OpenFace answers with null.
  cache[key] = r;
  return r;
}

// lfHeight: negative gives the em size, positive the cell (ascent + descent).
int PixelSizeFor(FT_Face face, LONG height) {
  if (height < 0) return int(-height);
  if (height == 0) return 16;
  const int cell = face->ascender - face->descender;
  if (cell <= 0) return int(height);
  // Scales the cell height down to the em size. With 2048 units per em, ascender 1900 and
  // descender -500 the cell is 2400 units, so height 24 gives 24 * 2048 / 2400 = 20.48, or 20
  // pixels.
  return std::max(1, int(std::lround(double(height) * face->units_per_EM / cell)));
}

std::shared_ptr<FontFace> OpenFace(const Resolved& r, LONG height, int fixedPixels = 0) {
  if (r.path.empty()) return nullptr;
  // Weak pointers let fonts share a face that is in use without the cache keeping it open.
  static std::map<std::tuple<std::string, int, int>, std::weak_ptr<FontFace>> cache;
  std::lock_guard lock(LibraryLock());
  // The face is opened before the cache is searched, because a positive height becomes a pixel
  // size only through the face's own metrics. If the cache then has that size, the new face is
  // closed again.
  FT_Face face = nullptr;
  if (!Library() || FT_New_Face(Library(), r.path.c_str(), r.index, &face) != 0) return nullptr;
  const int px = fixedPixels ? fixedPixels : PixelSizeFor(face, height);
  auto key = std::make_tuple(r.path, r.index, px);
  if (auto cached = cache[key].lock()) {
    FT_Done_Face(face);
    return cached;
  }
  auto f = std::make_shared<FontFace>();
  f->face = face;
  f->path = r.path;
  f->index = r.index;
  f->pixelSize = px;
  FT_Set_Pixel_Sizes(face, 0, FT_UInt(px));
  // Ascent, descent and widest advance are rounded up to whole pixels: 769 / 64 gives 13.
  // FreeType's descender is negative below the baseline, hence the sign change.
  f->ascent = int((face->size->metrics.ascender + 63) >> 6);
  f->descent = int((-face->size->metrics.descender + 63) >> 6);
  f->maxWidth = int((face->size->metrics.max_advance + 63) >> 6);
  if (FT_Load_Char(face, 'x', FT_LOAD_DEFAULT) == 0) f->averageWidth = int((face->glyph->advance.x + 32) >> 6);
  cache[key] = f;
  return f;
}

std::shared_ptr<Font> MakeFont(const LOGFONTA& lf) {
  auto font = std::make_shared<Font>();
  font->logFont = lf;
  // The name may fill the whole array, so the last byte is forced to zero before it is read as a C
  // string.
  font->logFont.lfFaceName[sizeof lf.lfFaceName - 1] = 0;
  const std::string face(font->logFont.lfFaceName);
  const std::string family = FamilyFor(face, lf.lfCharSet);
  font->primary = OpenFace(Match(family, lf.lfWeight ? int(lf.lfWeight) : FW_NORMAL, lf.lfItalic), lf.lfHeight);
  // A Font leaves here only with a primary face, and LineHeight and the text calls use it without
  // a test. The fallback may stay null.
  if (!font->primary) return nullptr;
  // Glyphs missing from the face (Hangul in a Latin face) come from the CJK
  // font of the same pixel size.
  const char* cjk = lf.lfCharSet == SHIFTJIS_CHARSET   ? "Noto Sans CJK JP"
                    : lf.lfCharSet == GB2312_CHARSET    ? "Noto Sans CJK SC"
                    : lf.lfCharSet == CHINESEBIG5_CHARSET ? "Noto Sans CJK TC"
                                                          : "Noto Sans CJK KR";
  Resolved fallback = Match(cjk, lf.lfWeight ? int(lf.lfWeight) : FW_NORMAL, false);
  // When both matches name the same face in the same file, a fallback would add no glyphs.
  // Otherwise its height is ignored in favour of the primary's pixel size.
  if (fallback.path != font->primary->path || fallback.index != font->primary->index)
    font->fallback = OpenFace(fallback, 0, font->primary->pixelSize);
  return font;
}

// Texts in another ANSI code page go through its decoder.
std::u32string DecodeCodePage(std::string_view bytes) {
  std::u32string out;
  auto wide = plat::DecodeText(plat::CP_ACP, bytes);
  // If decoding fails, each byte becomes one U+FFFD, so the text keeps a visible length.
  if (!wide) return std::u32string(bytes.size(), U'\xFFFD');
  for (size_t i = 0; i < wide->size(); ++i) {
    char32_t c = (*wide)[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide->size()) {
      char32_t low = (*wide)[i + 1];
      if (low >= 0xDC00 && low < 0xE000) {
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
        // U+1F600. A surrogate without its partner is passed on unchanged.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    out.push_back(c);
  }
  return out;
}

// Bytes of the ANSI code page to code points; a byte that starts no valid
// UTF-8 sequence reads as U+FFFD.
std::u32string Decode(const char* text, int length) {
  std::u32string out;
  if (!text) return out;
  // A negative length means zero-terminated text; otherwise exactly `length` bytes are read.
  const size_t n = length < 0 ? std::strlen(text) : size_t(length);
  if (plat::AnsiCodePage() != plat::CP_UTF8) return DecodeCodePage(std::string_view(text, n));
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    int extra;
    char32_t cp;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      cp = c & 0x07;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // The last continuation byte must lie within the text, and testing ok first keeps the loop
    // from reading past it. E2 82 AC builds 2, 0x82, then 0x20AC. If the text ends after E2 82,
    // only one byte is skipped at a time, which yields two U+FFFD.
    bool ok = i + size_t(extra) < n;
    for (int k = 1; ok && k <= extra; ++k) {
      const unsigned char next = s[i + size_t(k)];
      ok = (next & 0xC0) == 0x80;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += size_t(extra) + 1;
  }
  return out;
}

// Points into the glyph map of a FontFace, so it is valid only while the font lives. Stored glyphs
// do not change, so DrawLine reads them without the face's lock.
struct Placed {
  const Glyph* glyph;
  int x;
};

// Lays out one line from pen x 0; returns its advance width.
int Layout(const Font& font, const std::u32string& text, std::vector<Placed>* out) {
  int x = 0;
  for (char32_t c : text) {
    if (c == '\r' || c == '\n') continue;
    FontFace* face = font.primary.get();
    // The fallback serves only characters that it has and the primary lacks. If both lack one, the
    // primary supplies its own missing-character glyph.
    if (font.fallback && !face->Has(c) && font.fallback->Has(c)) face = font.fallback.get();
    const Glyph& g = face->Get(c);
    if (out) out->push_back({&g, x});
    x += g.advance;
  }
  return x;
}

int LineHeight(const Font& f) { return f.primary->ascent + f.primary->descent; }

uint32_t Blend(uint32_t dst, uint32_t src, unsigned a) {
  auto mix = [&](int shift) {
    unsigned d = (dst >> shift) & 0xFF, s = (src >> shift) & 0xFF;
    // Adding 127 rounds the division to the nearest value: black at a = 64 over 200 gives (200 *
    // 191 + 127) / 255 = 150.
    return ((s * a + d * (255 - a) + 127) / 255) << shift;
  };
  return 0xFF000000u | mix(16) | mix(8) | mix(0);
}

// A line laid out before the target is locked, so glyphs are rendered
// without holding up the surface.
struct LaidOut {
  std::vector<Placed> placed;
  int width = 0;
};
LaidOut LayOut(const Font& font, const std::u32string& text) {
  LaidOut l;
  l.width = Layout(font, text, &l.placed);
  return l;
}

// Draws one line with its cell's top-left at (x, top), logical coordinates,
// cut to `limit` (logical) when given. The target's lock is held.
void DrawLine(DC& dc, const Font& font, int x, int top, const LaidOut& line, const RECT* limit) {
  const std::vector<Placed>& placed = line.placed;
  const int width = line.width;
  Region clip = dc.clip;
  // The clip is in target coordinates, so the logical limit is shifted by the origin first. The
  // rectangles left over are the only bound on the pixels written below.
  if (limit) clip.Intersect(OffsetRect(*limit, dc.origin.x, dc.origin.y));
  const int ox = dc.origin.x + x, baseline = dc.origin.y + top + font.primary->ascent;
  // The whole cell is filled before the first glyph, since a glyph may reach into its neighbour's
  // columns and a later fill would erase that part.
  if (dc.bkMode == OPAQUE) {
    const uint32_t bk = PixelFromColor(dc.bkColor);
    RECT cell = OffsetRect({x, top, x + width, top + LineHeight(font)}, dc.origin.x, dc.origin.y);
    for (const RECT& c : clip.Rects()) {
      RECT r = IntersectRect(cell, c);
      for (int y = r.top; y < r.bottom; ++y)
        for (int px = r.left; px < r.right; ++px) dc.target->Row(y)[px] = bk;
    }
  }
  const uint32_t color = PixelFromColor(dc.textColor);
  for (const Placed& p : placed) {
    const Glyph& g = *p.glyph;
    const RECT box{ox + p.x + g.left, baseline - g.top, ox + p.x + g.left + g.width, baseline - g.top + g.rows};
    for (const RECT& c : clip.Rects()) {
      RECT r = IntersectRect(box, c);
      for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = dc.target->Row(y);
        // Offsets count from the uncut box, so the samples stay aligned when the clip removes the
        // glyph's top or left: with box.top 20 and r.top 23, drawing starts at coverage row 3.
        const uint8_t* cov = g.coverage.data() + size_t(y - box.top) * size_t(g.width);
        for (int px = r.left; px < r.right; ++px)
          if (unsigned a = cov[px - box.left]) row[px] = a == 255 ? color : Blend(row[px], color, a);
      }
    }
  }
}

// Without DT_NOPREFIX a single '&' marks a mnemonic and is not shown; "&&"
// shows one '&'.
std::u32string StripPrefixes(const std::u32string& text) {
  std::u32string out;
  // "E&xit && quit" becomes "Exit & quit". A single '&' at the end of the text disappears.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out.push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '&') {
      out.push_back('&');
      ++i;
    }
  }
  return out;
}

std::vector<std::u32string> SplitLines(const std::u32string& text, bool single) {
  // Starting with one line means that empty text still counts as a line. "a\r\nb\n" gives "a", "b"
  // and an empty third line, with CR LF taken as one break. In single mode the break characters
  // stay in and Layout skips them.
  std::vector<std::u32string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (!single && (c == '\n' || c == '\r')) {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.emplace_back();
      continue;
    }
    lines.back().push_back(c);
  }
  return lines;
}

// Greedy breaks between words so that each line fits `width`.
std::vector<std::u32string> WrapLine(const Font& font, const std::u32string& line, int width) {
  std::vector<std::u32string> out;
  std::u32string current;
  size_t i = 0;
  while (i < line.size()) {
    size_t j = i;
    while (j < line.size() && line[j] != ' ') ++j;
    std::u32string word = line.substr(i, j - i);
    std::u32string candidate = current.empty() ? word : current + U" " + word;
    // With 8-pixel glyphs and width 60, "one two" takes 56 and stays, while "one two three" would
    // take 104, so "three" starts a new line. A word that is too wide by itself gets its own line
    // and is not split.
    if (!current.empty() && Layout(font, candidate, nullptr) > width) {
      out.push_back(current);
      current = word;
    } else {
      current = candidate;
    }
    i = j < line.size() ? j + 1 : j;
  }
  out.push_back(current);
  return out;
}

}  // namespace

std::shared_ptr<Font> DefaultFont() {
  LOGFONTA lf;
  lf.lfHeight = -13;
  std::strcpy(lf.lfFaceName, "sans-serif");
  return MakeFont(lf);
}

}  // namespace plat::gdi

using namespace plat::gdi;

HFONT CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return nullptr;
  auto f = MakeFont(*font);
  return f ? static_cast<HFONT>(AddObject(f)) : nullptr;
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* faceName) {
  LOGFONTA lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = BYTE(italic);
  lf.lfUnderline = BYTE(underline);
  lf.lfStrikeOut = BYTE(strikeOut);
  lf.lfCharSet = BYTE(charSet);
  lf.lfOutPrecision = BYTE(outPrecision);
  lf.lfClipPrecision = BYTE(clipPrecision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitchAndFamily);
  // Copies at most all but the last byte of the array; MakeFont sets that last byte to zero.
  if (faceName) std::strncpy(lf.lfFaceName, faceName, sizeof lf.lfFaceName - 1);
  return CreateFontIndirectA(&lf);
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
  auto dc = FindDC(hdc);
  if (!dc || !tm || !dc->font) return FALSE;
  const FontFace& f = *dc->font->primary;
  *tm = TEXTMETRICA{};
  tm->tmAscent = f.ascent;
  tm->tmDescent = f.descent;
  tm->tmHeight = f.ascent + f.descent;
  // The part of the cell beyond the em size: ascent 13 and descent 4 at 13 pixels give 17 - 13 =
  // 4.
  tm->tmInternalLeading = std::max(0, tm->tmHeight - f.pixelSize);
  tm->tmAveCharWidth = f.averageWidth;
  tm->tmMaxCharWidth = f.maxWidth;
  tm->tmWeight = dc->font->logFont.lfWeight ? dc->font->logFont.lfWeight : FW_NORMAL;
  return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int length, SIZE* size) {
  auto dc = FindDC(hdc);
  if (!dc || !size || !dc->font || (!text && length != 0)) return FALSE;
  // A negative length is measured as empty here, since Decode would take it as zero-terminated
  // text.
  size->cx = Layout(*dc->font, Decode(text, length < 0 ? 0 : length), nullptr);
  size->cy = LineHeight(*dc->font);
  return TRUE;
}

BOOL TextOutA(HDC hdc, int x, int y, const char* text, int length) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->font || (!text && length != 0) || length < 0) return FALSE;
  // A printer DC gets the raw bytes and the point as passed in; the alignment below is applied
  // only to drawing on the target.
  if (dc->printer) return PrintTextOut(*dc, x, y, text, length);
  const Font& font = *dc->font;
  const LaidOut line = LayOut(font, Decode(text, length));
  const int width = line.width;
  // TA_CENTER (6) includes the bit of TA_RIGHT (2), and TA_BASELINE (24) that of TA_BOTTOM (8). So
  // the larger value serves as the mask and the masked result is compared whole.
  const UINT h = dc->textAlign & (TA_CENTER);
  if (h == TA_CENTER) x -= width / 2;
  else if (h == TA_RIGHT) x -= width;
  const UINT v = dc->textAlign & TA_BASELINE;
  if (v == TA_BASELINE) y -= font.primary->ascent;
  else if (v == TA_BOTTOM) y -= LineHeight(font);
  auto lock = dc->target->Lock();
  DrawLine(*dc, font, x, y, line, nullptr);
  return TRUE;
}

int DrawTextA(HDC hdc, const char* text, int length, RECT* rect, UINT format) {
  auto dc = FindDC(hdc);
  if (!dc || !dc->font || !rect || !text) return 0;
  const Font& font = *dc->font;
  const bool single = format & DT_SINGLELINE;
  std::vector<std::u32string> lines;
  std::u32string decoded = Decode(text, length);
  if (!(format & DT_NOPREFIX)) decoded = StripPrefixes(decoded);
  for (auto& l : SplitLines(decoded, single)) {
    if (format & DT_WORDBREAK && !single) {
      for (auto& w : WrapLine(font, l, RectWidth(*rect))) lines.push_back(std::move(w));
    } else {
      lines.push_back(std::move(l));
    }
  }
  const int lineHeight = LineHeight(font);
  const int total = lineHeight * int(lines.size());
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, Layout(font, l, nullptr));
    // Wrapping above used the width passed in; now the rectangle takes the width of the widest
    // line. Nothing is drawn and the target is not locked.
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  int top = rect->top;
  // Vertical placement applies to single lines only: a 17-pixel line in a rectangle 30 high starts
  // (30 - 17) / 2 = 6 rows down. With both flags set, DT_BOTTOM wins because it is tested last.
  if (single && (format & DT_VCENTER)) top = rect->top + (RectHeight(*rect) - lineHeight) / 2;
  if (single && (format & DT_BOTTOM)) top = rect->bottom - lineHeight;
  const RECT* limit = (format & DT_NOCLIP) ? nullptr : rect;
  std::vector<LaidOut> laidOut;
  laidOut.reserve(lines.size());
  // All lines are laid out before the lock is taken, since Layout may have to render glyphs.
  for (const auto& l : lines) laidOut.push_back(LayOut(font, l));
  auto lock = dc->target->Lock();
  for (const LaidOut& l : laidOut) {
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (RectWidth(*rect) - l.width) / 2;
    else if (format & DT_RIGHT) x = rect->right - l.width;
    DrawLine(*dc, font, x, top, l, limit);
    top += lineHeight;
  }
  return total;
}

namespace plat {

FontFile GetFontFile(HFONT font) {
  auto f = FindAs<Font>(font, Kind::Font);
  if (!f) return {};
  return {f->primary->path, f->primary->index, f->primary->pixelSize};
}

FontFile GetFallbackFontFile() {
  Resolved r = Match("Noto Sans CJK KR", FW_NORMAL, false);
  // No face is opened here, so there is no pixel size to report and it is given as 0. If the match
  // failed, the path is empty.
  return {r.path, r.index, 0};
}

}  // namespace plat
