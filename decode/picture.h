#pragma once
// A decoded picture as its planes: what the decoder hands on to be drawn.
// Without `keepAlive` the pixels belong to the producer (the decoder's
// picture buffer) and stay valid until its next picture. With it, they are a
// reference-counted frame of the decoder's: valid while any copy of this
// value holds it, on any thread, and never written again. Packed formats use
// plane 0; planar YUV 4:2:0 uses all three (Y at full size, U and V at half
// width and half height; BT.601, limited range unless `fullRange` says the
// JPEG range, as MJPEG gives it).
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorn::decode {

enum class PixelFormat : uint8_t {
  None,     // no picture
  Bgr24,    // packed 8-bit B, G, R
  Bgrx32,   // packed 8-bit B, G, R and one unused byte
  Yuv420p,  // three planes
};

// How plane rows lie in memory: the first stored row is the top or the
// bottom row of the picture.
enum class RowOrder : uint8_t { TopDown, BottomUp };

struct Picture {
  PixelFormat format = PixelFormat::None;
  int width = 0, height = 0;
  std::array<const uint8_t*, 3> planes{};
  std::array<int, 3> strides{};  // bytes from one stored row to the next, per plane
  RowOrder order = RowOrder::TopDown;
  bool fullRange = false;  // planar only: levels 0-255, not 16-235
  // Owns the planes when set (see above); copying the picture copies the
  // reference, never the pixels.
  std::shared_ptr<const void> keepAlive;

  static constexpr int PlaneCount(PixelFormat f) {
    return f == PixelFormat::Yuv420p ? 3 : f == PixelFormat::None ? 0 : 1;
  }
  // Bytes per pixel of a packed format; 0 for the others.
  static constexpr int BytesPerPixel(PixelFormat f) {
    return f == PixelFormat::Bgr24 ? 3 : f == PixelFormat::Bgrx32 ? 4 : 0;
  }
  bool IsPacked() const { return BytesPerPixel(format) != 0; }
  // Every plane the format has is present, and its rows are wide enough.
  bool IsValid() const {
    if (format == PixelFormat::None || width <= 0 || height <= 0) return false;
    for (int i = 0; i < PlaneCount(format); ++i) {
      const int rowBytes = IsPacked() ? width * BytesPerPixel(format) : i == 0 ? width : (width + 1) / 2;
      if (!planes[size_t(i)] || strides[size_t(i)] < rowBytes) return false;
    }
    return true;
  }

  // One packed plane.
  static Picture Packed(PixelFormat format, const uint8_t* bits, int width, int height, int stride, RowOrder order) {
    Picture p;
    p.format = format;
    p.width = width;
    p.height = height;
    p.planes[0] = bits;
    p.strides[0] = stride;
    p.order = order;
    return p;
  }
  // Three planes, top row first.
  static Picture Planar(const std::array<const uint8_t*, 3>& planes, const std::array<int, 3>& strides, int width,
                        int height, std::shared_ptr<const void> owner, bool fullRange = false) {
    Picture p;
    p.format = PixelFormat::Yuv420p;
    p.width = width;
    p.height = height;
    p.planes = planes;
    p.strides = strides;
    p.keepAlive = std::move(owner);
    p.fullRange = fullRange;
    return p;
  }
};

}  // namespace vorn::decode
