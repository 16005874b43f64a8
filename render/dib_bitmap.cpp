/*
 * Parses, keeps, saves and draws uncompressed Windows bitmaps. Load and LoadResource only fetch
 * bytes and pass them to Read, which checks them using local variables and replaces the members at
 * the end. The rows stay as the file holds them, padded and in file order, with the sign of
 * biHeight telling the direction. PixelAt turns that layout into colours, and Expanded uses it to
 * build the 32-bit copy that both DrawDIB overloads hand to GDI.
 */
#include "render/dib_bitmap.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/base/byte_io.h"
#include "platform/base/debug.h"
#include "render/resources.h"

namespace {

// Rows are padded to whole 32-bit words. A 24-bit row of 5 pixels has 120 bits: (120 + 31) / 32 =
// 4 words, so 16 bytes, the last of them padding.
size_t RowBytes(int width, int bitCount) { return ((size_t(width) * size_t(bitCount) + 31) / 32) * 4; }

}  // namespace

CDIBitmap::~CDIBitmap() = default;

// Returns false in every case, so a check can record its text and leave in one statement. The text
// stays until the next failure or a successful Read.
bool CDIBitmap::Fail(const char* text) {
  error_ = text;
  OutputDebugStringA(text);
  return false;
}

void CDIBitmap::Clear() {
  header_ = BITMAPINFOHEADER{};
  colors_.clear();
  bits_.clear();
  palette_.reset();
}

bool CDIBitmap::Read(const uint8_t* data, size_t size) {
  if (!data || size < 14 || data[0] != 'B' || data[1] != 'M') return Fail("Error:Unexpected file type, not a DIB\n");
  const uint32_t offBits = plat::ReadLE32(data + 10);
  // The 14 bytes checked above cover offBits; the info header's size field needs 4 more before it
  // may be read.
  if (size < 18) return Fail("Error:Truncated bitmap header\n");
  const uint32_t infoSize = plat::ReadLE32(data + 14);
  if (infoSize == 12) return Fail("Error:OS2 PM BMP Format not supported\n");
  // Longer headers are accepted, but only their first 40 bytes are used; infoSize still decides
  // where the colour table starts.
  if (infoSize < 40 || infoSize > size - 14) return Fail("Error:Truncated bitmap header\n");
  const uint8_t* h = data + 14;
  BITMAPINFOHEADER hdr;
  hdr.biSize = 40;
  hdr.biWidth = LONG(plat::ReadLE32(h + 4));
  hdr.biHeight = LONG(plat::ReadLE32(h + 8));
  hdr.biPlanes = plat::ReadLE16(h + 12);
  hdr.biBitCount = plat::ReadLE16(h + 14);
  hdr.biCompression = plat::ReadLE32(h + 16);
  hdr.biXPelsPerMeter = LONG(plat::ReadLE32(h + 24));
  hdr.biYPelsPerMeter = LONG(plat::ReadLE32(h + 28));
  hdr.biClrUsed = plat::ReadLE32(h + 32);
  hdr.biClrImportant = plat::ReadLE32(h + 36);
  // Negated in 64 bits, because the lowest 32-bit height has no positive counterpart. The limit
  // below then keeps the plain negation in GetHeight in range.
  const int64_t height = hdr.biHeight < 0 ? -int64_t(hdr.biHeight) : int64_t(hdr.biHeight);
  if (hdr.biWidth <= 0 || height == 0 || hdr.biWidth > 32768 || height > 32768 || hdr.biPlanes != 1)
    return Fail("Error:Invalid bitmap size\n");
  if (hdr.biBitCount != 8 && hdr.biBitCount != 24 && hdr.biBitCount != 32)
    return Fail("Error:Unsupported bit count\n");
  // 32-bit files with the standard masks are plain BGRX.
  const bool bitfields = hdr.biCompression == BI_BITFIELDS && hdr.biBitCount == 32;
  if (hdr.biCompression != BI_RGB && !bitfields) return Fail("Error:Compressed bitmaps not supported\n");
  size_t tableAt = 14 + infoSize;
  // After a 40-byte header the three colour masks follow, 4 bytes each; longer headers hold them
  // within infoSize.
  if (bitfields && infoSize == 40) tableAt += 12;
  std::vector<RGBQUAD> colors;
  if (hdr.biBitCount == 8) {
    const uint32_t count = hdr.biClrUsed ? hdr.biClrUsed : 256;
    if (count > 256) return Fail("Error:Invalid colour table\n");
    // Testing tableAt first keeps the subtraction from wrapping. The table must also end before
    // the pixels: 256 colours after a 40-byte header run from 54 to 1078, so offBits must be at
    // least 1078.
    if (tableAt > size || size_t(count) * 4 > size - tableAt || tableAt + size_t(count) * 4 > offBits)
      return Fail("Error:Invalid colour table\n");
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* c = data + tableAt + 4 * i;
      colors.push_back({c[0], c[1], c[2], 0});
    }
  }
  const size_t rowBytes = RowBytes(hdr.biWidth, hdr.biBitCount);
  const size_t image = rowBytes * size_t(height);
  // A gap between table and pixels is allowed. Comparing offBits with size first keeps size -
  // offBits from wrapping.
  if (offBits < tableAt || offBits > size || image > size - offBits)
    return Fail("Error:Bitmap bits beyond the end of the file\n");
  std::vector<uint8_t> bits;
  try {
    bits.assign(data + offBits, data + offBits + image);
  } catch (const std::bad_alloc&) {
    return Fail("could not allocate data storage\n");
  }
  // The header is adjusted to describe what is stored: the computed image size, BI_RGB even for a
  // bitfields file, and the real number of table entries.
  hdr.biSizeImage = DWORD(image);
  hdr.biCompression = BI_RGB;
  hdr.biClrUsed = DWORD(colors.size());
  // Every refusal has returned by now, so header, table, bits and palette change together.
  header_ = hdr;
  colors_ = std::move(colors);
  bits_ = std::move(bits);
  palette_ = colors_.empty() ? nullptr : std::make_unique<CBmpPalette>(colors_);
  error_.clear();
  return true;
}

bool CDIBitmap::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("Error:Cannot open file\n");
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return Read(data.data(), data.size());
}

bool CDIBitmap::Save(const std::string& path) const {
  if (IsEmpty()) return false;
  std::vector<uint8_t> out;
  // 14 bytes of file header and 40 of info header give 54 without a table; 256 colours make it 54
  // + 1024 = 1078.
  const uint32_t offBits = 14 + 40 + uint32_t(colors_.size()) * 4;
  out.push_back('B');
  out.push_back('M');
  plat::AppendLE32(out, offBits + uint32_t(bits_.size()));
  plat::AppendLE32(out, 0);
  plat::AppendLE32(out, offBits);
  plat::AppendLE32(out, 40);
  plat::AppendLE32(out, uint32_t(header_.biWidth));
  // The sign goes out too, since the rows are written in their stored order.
  plat::AppendLE32(out, uint32_t(header_.biHeight));
  plat::AppendLE16(out, 1);
  plat::AppendLE16(out, header_.biBitCount);
  plat::AppendLE32(out, BI_RGB);
  plat::AppendLE32(out, uint32_t(bits_.size()));
  plat::AppendLE32(out, uint32_t(header_.biXPelsPerMeter));
  plat::AppendLE32(out, uint32_t(header_.biYPelsPerMeter));
  plat::AppendLE32(out, uint32_t(colors_.size()));
  plat::AppendLE32(out, 0);
  for (const RGBQUAD& c : colors_) plat::AppendLE32(out, uint32_t(c.rgbBlue) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbRed) << 16);
  out.insert(out.end(), bits_.begin(), bits_.end());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  return bool(file);
}

bool CDIBitmap::CopyFrom(const CDIBitmap& other) {
  if (&other == this) return true;
  header_ = other.header_;
  colors_ = other.colors_;
  bits_ = other.bits_;
  // The palette has a single owner, so the copy builds its own from the copied table.
  palette_ = colors_.empty() ? nullptr : std::make_unique<CBmpPalette>(colors_);
  return true;
}

uint32_t CDIBitmap::PixelAt(int x, int y) const {
  if (IsEmpty() || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0;
  // A positive height means the bottom row is stored first: with 10 rows, y = 0 reads row 9.
  const int row = header_.biHeight > 0 ? GetHeight() - 1 - y : y;
  const uint8_t* p = bits_.data() + size_t(row) * RowBytes(header_.biWidth, header_.biBitCount);
  if (header_.biBitCount == 8) {
    const uint8_t index = p[x];
    // A table may have fewer than 256 entries while the pixel bytes still hold higher indexes;
    // those show as black.
    if (index >= colors_.size()) return 0;
    const RGBQUAD& c = colors_[index];
    return uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue;
  }
  const size_t bpp = header_.biBitCount / 8;
  p += size_t(x) * bpp;
  return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

std::vector<uint32_t> CDIBitmap::Expanded() const {
  const int w = GetWidth(), h = GetHeight();
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out[size_t(y) * size_t(w) + size_t(x)] = PixelAt(x, y);
  return out;
}

namespace {

// The raster takes 24 and 32 bits: bitmaps are drawn from a 32-bit top-down copy.
BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  // The negative height declares the first row as the top one, the order in which Expanded fills
  // its copy.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = 32;
  return info;
}

}  // namespace

bool CDIBitmap::DrawDIB(HDC hdc, int x, int y) {
  if (IsEmpty()) return false;
  const auto pixels = Expanded();
  const BITMAPINFO info = TopDown32(GetWidth(), GetHeight());
  return SetDIBitsToDevice(hdc, x, y, DWORD(GetWidth()), DWORD(GetHeight()), 0, 0, 0, UINT(GetHeight()), pixels.data(),
                           &info, DIB_RGB_COLORS) > 0;
}

bool CDIBitmap::DrawDIB(HDC hdc, int x, int y, int width, int height) {
  if (IsEmpty()) return false;
  const auto pixels = Expanded();
  const BITMAPINFO info = TopDown32(GetWidth(), GetHeight());
  // The stretch mode belongs to the caller's context, so the old one is put back after the blit.
  const int old = SetStretchBltMode(hdc, COLORONCOLOR);
  const bool ok = StretchDIBits(hdc, x, y, width, height, 0, 0, GetWidth(), GetHeight(), pixels.data(), &info,
                                DIB_RGB_COLORS, SRCCOPY) > 0;
  SetStretchBltMode(hdc, old);
  return ok;
}

// The resource bytes must form a whole ".bmp" file with its 14-byte file header, because Read
// parses them like any other.
bool CDIBitmap::LoadResource(int id) {
  const auto bytes = vorn::render::BitmapResource(id);
  if (bytes.empty()) return Fail("Error:No such bitmap resource\n");
  return Read(bytes.data(), bytes.size());
}
