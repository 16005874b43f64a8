/*
 * Turns drawing calls on a printer context into a PDF made with cairo, then moves that PDF to the
 * chosen path or sends it to a CUPS destination. The calls must come in order: StartDocA opens a
 * temporary file and the cairo context, StartPage and EndPage enclose a page, and EndDoc or
 * AbortDoc closes the document. The PrintJob behind the context carries the state between them.
 * The Print functions turn logical coordinates into sheet positions through DeviceX and DeviceY,
 * and fail while no page is open.
 */
#include "platform/gdi/printing.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <cups/cups.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "platform/base/debug.h"
#include "platform/base/file.h"
#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

namespace {
// An inch is 254 units or 72 points, so the A4 width of 2100 units becomes about 595.3 points.
constexpr double kPointsPerUnit = 72.0 / 254.0;  // one unit is 0.1 mm
constexpr int kA4Width = 2100, kA4Height = 2970;
}  // namespace

// Outlives a single document: map mode, window origin and font faces carry over to the next
// StartDocA, while surface, cr and tempPath belong to one document. A non-null surface means a
// document is open.
struct PrintJob {
  PrintTarget target;
  int pageWidth = kA4Width, pageHeight = kA4Height;  // the whole sheet, 0.1 mm
  int left = 0, top = 0, right = 0, bottom = 0;      // margins, 0.1 mm
  int mapMode = MM_TEXT;
  POINT windowOrg{};
  std::string title, tempPath;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool pageOpen = false;
  // Pages finished by EndPage; EndDoc fails a document that has none.
  int pages = 0;
  FT_Library ft = nullptr;
  std::map<std::string, cairo_font_face_t*> faces;

  // The order matters: Close ends the drawing that uses the fonts, and releasing a face can run
  // FT_Done_Face, which needs the FreeType library, so the library goes last.
  ~PrintJob() {
    Close();
    for (auto& f : faces) cairo_font_face_destroy(f.second);
    if (ft) FT_Done_FreeType(ft);
  }
  // Ends the drawing; the file stays for the caller to place or remove.
  bool Close() {
    bool ok = true;
    if (cr) {
      ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
      cairo_destroy(cr);
      cr = nullptr;
    }
    if (surface) {
      // Finishing writes out the rest of the PDF, so the status is read after it to catch a failed
      // write as well.
      cairo_surface_finish(surface);
      ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
      cairo_surface_destroy(surface);
      surface = nullptr;
    }
    // Deletes the temporary file unless EndDoc has set placed. This covers a failed start, an
    // abort and a context destroyed with its document open.
    if (!tempPath.empty() && !placed) {
      plat::RemoveFile(tempPath);
    }
    return ok;
  }
  bool placed = false;

  // Device position in 0.1 mm from the sheet's top-left corner.
  double DeviceX(int x) const { return left + double(x - windowOrg.x); }
  // Sheet y grows downward, so MM_LOMETRIC swaps the subtraction. With a top margin of 50 and
  // origin 0, y = -100 gives 50 + 100 = 150, which is 15 mm below the sheet's edge. MM_TEXT units
  // count as 0.1 mm here too.
  double DeviceY(int y) const {
    return top + (mapMode == MM_LOMETRIC ? double(windowOrg.y - y) : double(y - windowOrg.y));
  }

  // Opens a font file and index once per job and caches the result. The map owns the returned
  // face, so callers must not destroy it. A failure gives null and is not cached, so the next call
  // tries again.
  cairo_font_face_t* Face(const FontFile& file) {
    const std::string key = file.path + "#" + std::to_string(file.index);
    if (auto it = faces.find(key); it != faces.end()) return it->second;
    if (!ft && FT_Init_FreeType(&ft) != 0) return nullptr;
    FT_Face face = nullptr;
    if (file.path.empty() || FT_New_Face(ft, file.path.c_str(), file.index, &face) != 0) return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(face, 0);
    // Only the address of this key counts. The callback closes the FT_Face when cairo drops its
    // last reference to the font face, so the two must not be released separately.
    static cairo_user_data_key_t owner;
    cairo_font_face_set_user_data(cf, &owner, face, [](void* f) { FT_Done_Face(static_cast<FT_Face>(f)); });
    faces[key] = cf;
    return cf;
  }
};

namespace {

// Null both for an unknown handle and for a context that is not a printer, which lets the public
// functions refuse either with one test.
std::shared_ptr<PrintJob> JobOf(HDC hdc) {
  auto dc = FindDC(hdc);
  return dc ? dc->printer : nullptr;
}

void SetColour(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Strokes the current path with the context's pen; nothing for a null pen.
void StrokeWithPen(DC& dc, PrintJob& job) {
  const Pen& pen = *dc.pen;
  if (pen.style == PS_NULL) {
    // cairo_stroke would clear the path; without a stroke it must be dropped here, or it would be
    // painted along with the next shape.
    cairo_new_path(job.cr);
    return;
  }
  SetColour(job.cr, pen.color);
  // A pen of width 0 still draws a line one unit (0.1 mm) wide.
  cairo_set_line_width(job.cr, std::max(1, pen.width));
  static const double dash[] = {18, 6}, dot[] = {3, 3};
  // The cairo context remembers its dash pattern, so each branch sets it again, the solid one by
  // clearing it.
  if (pen.style == PS_DASH) cairo_set_dash(job.cr, dash, 2, 0);
  else if (pen.style == PS_DOT) cairo_set_dash(job.cr, dot, 2, 0);
  else cairo_set_dash(job.cr, nullptr, 0, 0);
  cairo_stroke(job.cr);
}

bool Drawing(const PrintJob& job) { return job.cr && job.pageOpen; }

// Bytes of the ANSI code page (UTF-8 here) with every invalid sequence
// replaced: cairo stops drawing altogether on one.
std::string ValidUtf8(const char* text, int length) {
  std::string out;
  for (int i = 0; i < length;) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte's top bits give the sequence length; 0 marks a byte that cannot start a
    // sequence.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= length;
    for (int k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (ok) out.append(text + i, size_t(n));
    else out.push_back('?');
    i += ok ? n : 1;
  }
  return out;
}

// False only when CUPS does not know the destination. Without details or a default media size it
// still returns true and leaves the job's present size and margins alone.
bool LookUpMedia(PrintJob& job) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, job.target.name.c_str(), nullptr);
  if (!dest) return false;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    cups_size_t size{};
    if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &size) && size.width > 0 && size.length > 0) {
      // CUPS gives hundredths of a millimetre.
      job.pageWidth = size.width / 10;
      job.pageHeight = size.length / 10;
      job.left = size.left / 10;
      job.top = size.top / 10;
      job.right = size.right / 10;
      job.bottom = size.bottom / 10;
    }
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  return true;
}

// The surface must be closed before this runs, because the finished file is read back from
// tempPath.
bool SubmitToCups(const PrintJob& job) {
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, job.target.name.c_str(), nullptr);
  if (!dest) return false;
  bool ok = false;
  if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
    int id = 0;
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &id, job.title.c_str(), 0, nullptr) == IPP_STATUS_OK &&
        cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, id, job.title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1) ==
            HTTP_STATUS_CONTINUE) {
      const auto bytes = plat::ReadWholeFile(job.tempPath);
      const bool written = bytes && cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes->data(), bytes->size()) ==
                                        HTTP_STATUS_CONTINUE;
      // The finish call stands left of && so that the request is ended even after a failed write;
      // a failure of either cancels the job.
      ok = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info) == IPP_STATUS_OK && written;
      if (!ok) cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, id);
    }
    cupsFreeDestInfo(info);
  }
  cupsFreeDests(1, dest);
  return ok;
}

}  // namespace

BOOL PrintLineTo(DC& dc, int x, int y) {
  PrintJob& job = *dc.printer;
  const POINT from = dc.position;
  // The position moves even when nothing can be drawn, so the next line starts from this point
  // regardless.
  dc.position = {x, y};
  if (!Drawing(job)) return FALSE;
  cairo_move_to(job.cr, job.DeviceX(from.x), job.DeviceY(from.y));
  cairo_line_to(job.cr, job.DeviceX(x), job.DeviceY(y));
  StrokeWithPen(dc, job);
  return TRUE;
}

BOOL PrintRectangle(DC& dc, int left, int top, int right, int bottom) {
  PrintJob& job = *dc.printer;
  if (!Drawing(job)) return FALSE;
  const double x0 = job.DeviceX(left), x1 = job.DeviceX(right), y0 = job.DeviceY(top), y1 = job.DeviceY(bottom);
  // In MM_LOMETRIC the upper edge has the larger logical y, and callers may swap corners, so the
  // rectangle is normalised after conversion.
  cairo_rectangle(job.cr, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
  if (dc.brush && dc.brush->style == Brush::Style::Solid) {
    SetColour(job.cr, dc.brush->color);
    // Keeps the path, which StrokeWithPen still needs for the outline.
    cairo_fill_preserve(job.cr);
  }
  StrokeWithPen(dc, job);
  return TRUE;
}

BOOL PrintTextOut(DC& dc, int x, int y, const char* text, int length) {
  PrintJob& job = *dc.printer;
  if (!Drawing(job)) return FALSE;
  if (length == 0) return TRUE;
  const FontFile file = plat::GetFontFile(reinterpret_cast<HFONT>(dc.fontHandle));
  cairo_font_face_t* face = job.Face(file);
  if (!face) return FALSE;
  cairo_save(job.cr);
  cairo_set_font_face(job.cr, face);
  // A positive height is the cell (ascent + descent), a negative one the em.
  const LONG h = dc.font->logFont.lfHeight;
  double em = h < 0 ? -h : h;
  cairo_set_font_size(job.cr, em);
  cairo_font_extents_t fe;
  cairo_font_extents(job.cr, &fe);
  if (h > 0 && fe.ascent + fe.descent > 0) {
    // Extents grow in proportion to the size. A height of 40 that measures 36 + 10 = 46 gives 40 *
    // 40 / 46, about 34.8, whose cell is then 40 high.
    em = em * em / (fe.ascent + fe.descent);
    cairo_set_font_size(job.cr, em);
    cairo_font_extents(job.cr, &fe);
  }
  const std::string utf8 = ValidUtf8(text, length);
  cairo_text_extents_t te;
  cairo_text_extents(job.cr, utf8.c_str(), &te);
  double dx = job.DeviceX(x), dy = job.DeviceY(y);
  // The TA_CENTER bits include the TA_RIGHT bit, so the masked value is compared for equality;
  // testing single bits would confuse the two. TA_BASELINE and TA_BOTTOM below work the same way.
  const UINT horizontal = dc.textAlign & TA_CENTER;
  if (horizontal == TA_CENTER) dx -= te.x_advance / 2;
  else if (horizontal == TA_RIGHT) dx -= te.x_advance;
  const UINT vertical = dc.textAlign & TA_BASELINE;
  // cairo places text by its baseline: top alignment moves it down by the ascent, bottom alignment
  // up by the descent.
  if (vertical == TA_TOP) dy += fe.ascent;
  else if (vertical == TA_BOTTOM) dy -= fe.descent;
  SetColour(job.cr, dc.textColor);
  cairo_move_to(job.cr, dx, dy);
  cairo_show_text(job.cr, utf8.c_str());
  cairo_restore(job.cr);
  return TRUE;
}

int PrintStretchDIBits(DC& dc, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                       const void* bits, const BITMAPINFO* info) {
  PrintJob& job = *dc.printer;
  if (!Drawing(job) || !bits || !info) return 0;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if ((bpp != 24 && bpp != 32) || h.biWidth <= 0 || h.biHeight == 0) return 0;
  const int w = h.biWidth, rows = std::abs(h.biHeight);
  // The source rectangle cut to the image; a bottom-up DIB counts rows from
  // its last.
  const int sx = std::clamp(srcX, 0, w), sw = std::clamp(srcWidth, 0, w - sx);
  // Turned into a row counted from the picture's top: 100 rows, srcY 0 and srcHeight 30 give 70,
  // so rows 70 to 99 are used.
  const int top = h.biHeight > 0 ? rows - srcY - srcHeight : srcY;
  // Rows cut off above the image also shorten the height: top = -10 with srcHeight 30 leaves 20
  // rows from row 0.
  const int sy = std::clamp(top, 0, rows), sh = std::clamp(srcHeight - (sy - top), 0, rows - sy);
  // Also protects the divisions by sw and sh in the scale below.
  if (sw <= 0 || sh <= 0) return 0;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return 0;
  }
  cairo_surface_flush(image);
  uint8_t* out = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // DIB rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  const size_t inRow = (size_t(w) * size_t(bpp / 8) + 3) & ~size_t(3);
  const auto* in = static_cast<const uint8_t*>(bits);
  for (int r = 0; r < sh; ++r) {
    const int picRow = sy + r;  // from the picture's top
    const int stored = h.biHeight > 0 ? rows - 1 - picRow : picRow;
    const uint8_t* s = in + inRow * size_t(stored) + size_t(sx) * size_t(bpp / 8);
    auto* d = reinterpret_cast<uint32_t*>(out + size_t(stride) * size_t(r));
    // DIB bytes come as blue, green, red, while cairo wants red in the higher bits of a native
    // 32-bit value. A fourth source byte is ignored.
    for (int c = 0; c < sw; ++c, s += bpp / 8) d[c] = uint32_t(s[0]) | (uint32_t(s[1]) << 8) | (uint32_t(s[2]) << 16);
  }
  cairo_surface_mark_dirty(image);
  // The source's top row goes to the logical y corner, its bottom to y + height.
  const double x0 = job.DeviceX(x), y0 = job.DeviceY(y);
  // The sign of dh decides the orientation. In MM_LOMETRIC a height of -300 gives dh = +300 and an
  // upright picture, and +300 turns it upside down.
  const double dw = job.DeviceX(x + width) - x0, dh = job.DeviceY(y + height) - y0;
  cairo_save(job.cr);
  cairo_translate(job.cr, x0, y0);
  cairo_scale(job.cr, dw / sw, dh / sh);
  cairo_set_source_surface(job.cr, image, 0, 0);
  // The filter belongs to the current source pattern, so it has to be set after the source.
  cairo_pattern_set_filter(cairo_get_source(job.cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(job.cr, 0, 0, sw, sh);
  cairo_fill(job.cr);
  cairo_restore(job.cr);
  cairo_surface_destroy(image);
  return sh;
}

}  // namespace plat::gdi

using namespace plat::gdi;

int StartDocA(HDC hdc, const DOCINFOA* info) {
  auto job = JobOf(hdc);
  if (!job || job->surface) return SP_ERROR;
  // Must precede the surface, whose page size is fixed from the job when it is created.
  if (job->target.kind == plat::PrintTarget::Kind::Printer && !LookUpMedia(*job)) return SP_ERROR;
  job->title = info && info->lpszDocName ? info->lpszDocName : "";
  // Beside the chosen file, so that EndDoc only renames it; a printer's
  // document goes to the temporary folder.
  const std::string base = job->target.kind == plat::PrintTarget::Kind::File
                               ? job->target.name
                               : plat::JoinPath(plat::TempDirectory(), "vorn-print");
  // Process id and handle value keep documents open at the same time from sharing a temporary
  // file.
  job->tempPath = base + ".part-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<uintptr_t>(hdc));
  job->placed = false;
  job->surface = cairo_pdf_surface_create(job->tempPath.c_str(), job->pageWidth * kPointsPerUnit,
                                          job->pageHeight * kPointsPerUnit);
  // cairo reports failure through the status of the returned surface, not through a null pointer.
  if (cairo_surface_status(job->surface) != CAIRO_STATUS_SUCCESS) {
    job->Close();
    return SP_ERROR;
  }
  if (!job->title.empty()) cairo_pdf_surface_set_metadata(job->surface, CAIRO_PDF_METADATA_TITLE, job->title.c_str());
  job->cr = cairo_create(job->surface);
  // From here on cairo's user unit is 0.1 mm, which pen widths, font sizes and DeviceX and DeviceY
  // depend on.
  cairo_scale(job->cr, kPointsPerUnit, kPointsPerUnit);
  job->pages = 0;
  return 1;
}

int StartPage(HDC hdc) {
  auto job = JobOf(hdc);
  if (!job || !job->cr || job->pageOpen) return SP_ERROR;
  job->pageOpen = true;
  return 1;
}

int EndPage(HDC hdc) {
  auto job = JobOf(hdc);
  if (!job || !job->cr || !job->pageOpen) return SP_ERROR;
  job->pageOpen = false;
  cairo_show_page(job->cr);
  ++job->pages;
  // A cairo error sticks to its context, so a failure in earlier drawing is reported here too.
  return cairo_status(job->cr) == CAIRO_STATUS_SUCCESS ? 1 : SP_ERROR;
}

int EndDoc(HDC hdc) {
  auto job = JobOf(hdc);
  if (!job || !job->surface) return SP_ERROR;
  job->pageOpen = false;
  job->placed = true;  // closing keeps the file for what follows
  // Close is the left operand so that it runs even for a document with no pages.
  bool ok = job->Close() && job->pages > 0;
  if (ok) {
    if (job->target.kind == plat::PrintTarget::Kind::File) ok = plat::RenameFile(job->tempPath, job->target.name);
    else ok = SubmitToCups(*job);
  }
  plat::RemoveFile(job->tempPath);  // gone once renamed; a printer's copy is sent
  job->tempPath.clear();
  return ok ? 1 : SP_ERROR;
}

// Succeeds with no document open as well. Clearing placed makes Close delete the file.
int AbortDoc(HDC hdc) {
  auto job = JobOf(hdc);
  if (!job) return SP_ERROR;
  job->pageOpen = false;
  job->placed = false;
  job->Close();
  job->tempPath.clear();
  return 1;
}

// Both accepted modes are nonzero, so a result of 0 can only mean failure.
int SetMapMode(HDC hdc, int mode) {
  auto job = JobOf(hdc);
  if (!job || (mode != MM_TEXT && mode != MM_LOMETRIC)) return 0;
  const int previous = job->mapMode;
  job->mapMode = mode;
  return previous;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
  auto job = JobOf(hdc);
  if (!job) return FALSE;
  if (previous) *previous = job->windowOrg;
  job->windowOrg = {x, y};
  return TRUE;
}

namespace plat {

// Neither CUPS nor the file system is touched yet; an unknown printer is noticed in StartDocA.
HDC CreatePrinterDC(const PrintTarget& target) {
  if (target.name.empty()) return nullptr;
  auto job = std::make_shared<PrintJob>();
  job->target = target;
  return AddPrinterDC(std::move(job));
}

HDC PrintDialog(HWND owner) {
  const auto target = AskPrintDialog(PrintDialogRequest{owner});
  return target ? CreatePrinterDC(*target) : nullptr;
}

// A sheet 2100 wide with side margins of 50 each gives 1900 - 2 * 50 less than nothing lost
// elsewhere, that is 2000.
bool PrinterPageSize(HDC hdc, int* width, int* height) {
  auto job = JobOf(hdc);
  if (!job) return false;
  if (width) *width = job->pageWidth - job->left - job->right;
  if (height) *height = job->pageHeight - job->top - job->bottom;
  return true;
}

}  // namespace plat
