#pragma once
// The imaging kit the snapshots stand on: an image object that loads a 24-bit
// BMP or a JPEG from a file or from memory, resamples it to a size, takes a
// JPEG quality and saves itself as JPEG or BMP.
//
// Pixels are kept top-down, three bytes a pixel in blue, green, red order.
// Every parser here reads outside input (files the host names, device JPEG
// frames): a malformed image is a failed load with the object left empty,
// never a read past the data and never the end of the process.
//
// Threads: one object is used by one thread at a time; objects are
// independent.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vornimage {

enum class ImageFormat { Bmp, Jpeg };

// Pictures larger than this on either side are refused when loaded: a
// JPEG header of a few bytes may claim any size, and the picture is
// allocated before its data is read. 8K video fits.
constexpr int kMaxSide = 8192;

class CImage {
 public:
  bool Load(const std::string& path, ImageFormat format);
  bool Decode(const uint8_t* data, size_t size, ImageFormat format);
  // Mode 1, the fast one: a box filter on each axis that shrinks and a
  // bilinear (triangle) filter on each axis that grows. Other modes are
  // refused. False on an empty image or a size outside 1..kMaxSide.
  bool Resample(int width, int height, int mode = 1);
  // 1..100; 90 until set.
  void SetJpegQuality(int quality);
  int JpegQuality() const { return m_quality; }
  // Writes the whole file anew (replacing one that exists); false, with no
  // file left behind, when it cannot be written.
  bool Save(const std::string& path, ImageFormat format) const;
  // The encoded bytes, as Save would write them; empty on failure.
  std::vector<uint8_t> Encode(ImageFormat format) const;

  bool IsValid() const { return m_width > 0 && m_height > 0; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  const std::vector<uint8_t>& Pixels() const { return m_bgr; }  // top-down BGR rows, no padding
  // Takes a top-down BGR picture (rows `stride` bytes apart).
  bool SetPixels(const uint8_t* bgr, int width, int height, size_t stride);
  const std::string& LastError() const { return m_error; }

 private:
  bool DecodeBmp(const uint8_t* data, size_t size);
  bool DecodeJpeg(const uint8_t* data, size_t size);
  bool Fail(const char* why);

  int m_width = 0, m_height = 0;
  std::vector<uint8_t> m_bgr;
  int m_quality = 90;
  std::string m_error;
};

// The BMP file of a bottom-up 24-bit picture whose rows are padded to four
// bytes: the 14-byte file header and the 40-byte information header, with
// `widthField` in the width's place (the picture's width in every sound
// file), then the rows.
std::vector<uint8_t> BmpFileHeader(int width, int height, int32_t widthField);
inline uint32_t BmpRowBytes(int width) { return (uint32_t(width) * 3u + 3u) & ~3u; }

}  // namespace vornimage
