#pragma once
// A device-independent bitmap (header, colour table, bits) with its palette,
// read from ".bmp" files or from the module's bitmap resources and drawn
// onto device contexts. 8-, 24- and 32-bit uncompressed bitmaps.
//
// Not thread-safe; the owner draws it from one thread at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"

class CBmpPalette {
 public:
  explicit CBmpPalette(std::vector<RGBQUAD> colors) : colors_(std::move(colors)) {}
  const std::vector<RGBQUAD>& Colors() const { return colors_; }

 private:
  std::vector<RGBQUAD> colors_;
};

class CDIBitmap {
 public:
  CDIBitmap() = default;
  virtual ~CDIBitmap();
  CDIBitmap(const CDIBitmap&) = delete;
  CDIBitmap& operator=(const CDIBitmap&) = delete;

  // Draws at (x, y) unscaled; false when empty or the context refuses.
  virtual bool DrawDIB(HDC hdc, int x, int y);
  // Stretches over (x, y, width, height) with COLORONCOLOR.
  virtual bool DrawDIB(HDC hdc, int x, int y, int width, int height);
  // Reads or writes a ".bmp" file; on failure the bitmap is unchanged and
  // LastError() tells why.
  virtual bool Load(const std::string& path);
  virtual bool Save(const std::string& path) const;
  // Parses the bytes of a ".bmp" file. Truncated or inconsistent files are
  // refused; nothing outside `size` is read.
  virtual bool Read(const uint8_t* data, size_t size);
  virtual bool CopyFrom(const CDIBitmap& other);

  // The module's bitmap resource (243, 278): pictures the library makes
  // itself. False for an unknown id.
  bool LoadResource(int id);

  int GetWidth() const { return Header().biWidth; }
  int GetHeight() const { return Header().biHeight < 0 ? -Header().biHeight : Header().biHeight; }
  int GetBitCount() const { return Header().biBitCount; }
  int GetColorCount() const { return int(colors_.size()); }
  bool IsEmpty() const { return bits_.empty(); }
  const BITMAPINFOHEADER& Header() const { return header_; }
  const std::vector<uint8_t>& Bits() const { return bits_; }
  const CBmpPalette* Palette() const { return palette_.get(); }
  // The colour (0x00RRGGBB) of pixel (x, y), counted from the top.
  uint32_t PixelAt(int x, int y) const;
  const std::string& LastError() const { return error_; }

 private:
  bool Fail(const char* text);
  void Clear();
  // 32-bit top-down copy for the raster, which takes 24 and 32 bits only.
  std::vector<uint32_t> Expanded() const;

  BITMAPINFOHEADER header_{};
  std::vector<RGBQUAD> colors_;
  std::vector<uint8_t> bits_;
  std::unique_ptr<CBmpPalette> palette_;
  std::string error_;
};
