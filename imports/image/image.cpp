#include "imports/image/image.h"

#include <csetjmp>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <jpeglib.h>

#include "platform/base/byte_io.h"
#include "platform/base/file.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_resize.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace vornimage {
namespace {

constexpr size_t kBmpHeaders = 54;

// libjpeg's default error handler ends the process; this one jumps back to
// the call that started the work, which then fails.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  std::longjmp(e->jump, 1);
}

void OnJpegMessage(j_common_ptr, int) {}  // warnings are not worth a line each

}  // namespace

bool CImage::Fail(const char* why) {
  m_error = why;
  m_width = m_height = 0;
  m_bgr.clear();
  return false;
}

bool CImage::Load(const std::string& path, ImageFormat format) {
  const auto bytes = plat::ReadWholeFile(path);
  if (!bytes) return Fail("cannot read the file");
  return Decode(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), format);
}

bool CImage::Decode(const uint8_t* data, size_t size, ImageFormat format) {
  m_error.clear();
  if (!data || size == 0) return Fail("no data");
  return format == ImageFormat::Bmp ? DecodeBmp(data, size) : DecodeJpeg(data, size);
}

bool CImage::DecodeBmp(const uint8_t* d, size_t size) {
  if (size < kBmpHeaders || d[0] != 'B' || d[1] != 'M') return Fail("not a BMP file");
  const uint32_t offset = plat::ReadLE32(d + 10);
  const uint32_t infoSize = plat::ReadLE32(d + 14);
  const int32_t width = plat::ReadLE32s(d + 18);
  const int32_t height = plat::ReadLE32s(d + 22);
  const uint16_t bits = plat::ReadLE16(d + 28);
  const uint32_t compression = plat::ReadLE32(d + 30);
  if (infoSize < 40 || bits != 24 || compression != 0) return Fail("only uncompressed 24-bit BMP files are read");
  if (width <= 0 || width > kMaxSide || height == 0 || height == INT32_MIN || std::abs(height) > kMaxSide)
    return Fail("BMP size out of range");
  const int h = std::abs(height);
  const uint64_t row = BmpRowBytes(width);
  if (offset < 14u + infoSize || offset > size || (size - offset) / row < uint64_t(h))
    return Fail("BMP data shorter than its header says");
  m_width = width;
  m_height = h;
  m_bgr.resize(size_t(width) * 3 * size_t(h));
  for (int y = 0; y < h; ++y) {
    const int source = height > 0 ? h - 1 - y : y;  // positive height: bottom-up
    std::memcpy(&m_bgr[size_t(y) * size_t(width) * 3], d + offset + row * uint64_t(source), size_t(width) * 3);
  }
  return true;
}

bool CImage::DecodeJpeg(const uint8_t* data, size_t size) {
  jpeg_decompress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = OnJpegMessage;
  // Everything the jump may skip past lives outside this frame's registers.
  std::vector<uint8_t>* out = &m_bgr;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    return Fail(err.message);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&info);
    return Fail("no JPEG header");
  }
  if (info.image_width == 0 || info.image_height == 0 || info.image_width > unsigned(kMaxSide) ||
      info.image_height > unsigned(kMaxSide)) {
    jpeg_destroy_decompress(&info);
    return Fail("JPEG size out of range");
  }
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  const size_t w = info.output_width, h = info.output_height;
  out->assign(w * h * 3, 0);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out->data() + size_t(info.output_scanline) * w * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  m_width = int(w);
  m_height = int(h);
  return true;
}

bool CImage::SetPixels(const uint8_t* bgr, int width, int height, size_t stride) {
  if (!bgr || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || stride < size_t(width) * 3)
    return Fail("bad picture");
  m_width = width;
  m_height = height;
  m_bgr.resize(size_t(width) * 3 * size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(&m_bgr[size_t(y) * size_t(width) * 3], bgr + stride * size_t(y), size_t(width) * 3);
  return true;
}

bool CImage::Resample(int width, int height, int mode) {
  if (mode != 1 || !IsValid() || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
  if (width == m_width && height == m_height) return true;
  std::vector<uint8_t> out(size_t(width) * 3 * size_t(height));
  const stbir_filter fx = width < m_width ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
  const stbir_filter fy = height < m_height ? STBIR_FILTER_BOX : STBIR_FILTER_TRIANGLE;
  if (!stbir_resize(m_bgr.data(), m_width, m_height, 0, out.data(), width, height, 0, STBIR_TYPE_UINT8, 3,
                    STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, fx, fy, STBIR_COLORSPACE_LINEAR,
                    nullptr))
    return false;
  m_bgr.swap(out);
  m_width = width;
  m_height = height;
  return true;
}

void CImage::SetJpegQuality(int quality) { m_quality = quality < 1 ? 1 : quality > 100 ? 100 : quality; }

std::vector<uint8_t> BmpFileHeader(int width, int height, int32_t widthField) {
  std::vector<uint8_t> h(kBmpHeaders, 0);
  const uint32_t row = BmpRowBytes(width);
  h[0] = 'B';
  h[1] = 'M';
  plat::WriteLE32(&h[2], uint32_t(row * uint32_t(height) + kBmpHeaders));
  plat::WriteLE32(&h[10], uint32_t(kBmpHeaders));
  plat::WriteLE32(&h[14], 40);
  plat::WriteLE32(&h[18], uint32_t(widthField));
  plat::WriteLE32(&h[22], uint32_t(height));
  plat::WriteLE16(&h[26], 1);
  plat::WriteLE16(&h[28], 24);
  return h;  // compression, image size, resolutions and colours stay 0
}

std::vector<uint8_t> CImage::Encode(ImageFormat format) const {
  if (!IsValid()) return {};
  if (format == ImageFormat::Bmp) {
    std::vector<uint8_t> out = BmpFileHeader(m_width, m_height, m_width);
    const size_t row = BmpRowBytes(m_width);
    out.resize(kBmpHeaders + row * size_t(m_height), 0);
    for (int y = 0; y < m_height; ++y)
      std::memcpy(&out[kBmpHeaders + row * size_t(m_height - 1 - y)], &m_bgr[size_t(y) * size_t(m_width) * 3],
                  size_t(m_width) * 3);
    return out;
  }
  jpeg_compress_struct info{};
  JpegError err{};
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.emit_message = OnJpegMessage;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &length);
  info.image_width = JDIMENSION(m_width);
  info.image_height = JDIMENSION(m_height);
  info.input_components = 3;
  info.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, m_quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&m_bgr[size_t(info.next_scanline) * size_t(m_width) * 3]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + length);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

bool CImage::Save(const std::string& path, ImageFormat format) const {
  const std::vector<uint8_t> bytes = Encode(format);
  if (bytes.empty()) return false;
  return plat::WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace vornimage
