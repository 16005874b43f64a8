#include "render/plane_scaler.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "platform/ddraw/ddraw.h"

namespace vorn::render {

// Bilinear, not fast bilinear: panels mostly shrink the picture (a 1080p
// camera in a grid cell), and the fast filter's two horizontal taps then
// skip source columns, which shows as shimmer on edges and the device's
// burned-in text; the full bilinear filter widens with the ratio and costs
// little more, as the decode dominates.
constexpr int kScaleFlags = SWS_BILINEAR;

CPlaneScaler::~CPlaneScaler() { sws_freeContext(context_); }

void CPlaneScaler::SetSourceRange(bool fullRange) {
  int* inverse = nullptr;
  int* table = nullptr;
  int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
  if (sws_getColorspaceDetails(context_, &inverse, &sourceRange, &table, &targetRange, &brightness, &contrast,
                               &saturation) < 0)
    return;
  // Compared first: setting the details rebuilds the colour tables.
  if (sourceRange != int(fullRange))
    sws_setColorspaceDetails(context_, inverse, int(fullRange), table, targetRange, brightness, contrast, saturation);
}

bool CPlaneScaler::Scale(const FramePlanes& p, const RECT& source, const ScaleTarget& t, bool upsideDown,
                         bool fieldDoubling) {
  if (!p.data[0] || !p.data[1] || !p.data[2] || !t.bits || t.width <= 0 || t.height <= 0) return false;
  const int left = int(source.left) & ~1, top = int(source.top) & ~1;
  const int right = std::min<int>(source.right, p.width), bottom = std::min<int>(source.bottom, p.height);
  const int step = fieldDoubling ? 2 : 1;
  const int sw = right - left, sh = (bottom - top) / step;
  if (left < 0 || top < 0 || sw < 2 || sh < 2) return false;
  // An odd width takes libswscale's slow path (about twice the time): scale
  // to the even width below it and repeat the last column. The source is
  // narrowed by the same share, so every column keeps the place the whole
  // width gives it; squeezing all of it into one column less moved the
  // right half of the picture by up to a pixel.
  const int dw = t.width > 2 && t.width % 2 ? t.width - 1 : t.width;
  const int cw = dw == t.width ? sw : std::max(2, int((int64_t(sw) * dw + t.width / 2) / t.width));
  context_ = sws_getCachedContext(context_, cw, sh, AV_PIX_FMT_YUV420P, dw, t.height, AV_PIX_FMT_BGRA, kScaleFlags,
                                  nullptr, nullptr, nullptr);
  if (!context_) return false;
  SetSourceRange(p.fullRange);
  const uint8_t* in[4] = {};
  int stride[4] = {};
  for (int k = 0; k < 3; ++k) {
    const int shift = k == 0 ? 0 : 1;
    const int rows = k == 0 ? p.height : (p.height + 1) / 2;
    // Upside down: start at the part's last row and walk up.
    const int row = upsideDown ? rows - 1 - (top >> shift) : top >> shift;
    in[k] = p.data[k] + long(row) * p.linesize[k] + (left >> shift);
    stride[k] = p.linesize[k] * step * (upsideDown ? -1 : 1);
  }
  {
    plat::ddraw::ScaleOverrunGuard guard(t.bits, t.pitch, dw, t.width, t.height, t.spare);
    if (guard.Fits()) {
      uint8_t* out[4] = {t.bits, nullptr, nullptr, nullptr};
      const int outStride[4] = {int(t.pitch), 0, 0, 0};
      sws_scale(context_, in, stride, 0, sh, out, outStride);
    } else {
      // Nothing after the rows may be written: through rows of our own.
      const int padded = dw + plat::ddraw::ScaleOverrunGuard::Overrun(dw);
      rows_.resize(size_t(padded) * size_t(t.height));
      uint8_t* out[4] = {reinterpret_cast<uint8_t*>(rows_.data()), nullptr, nullptr, nullptr};
      const int outStride[4] = {padded * 4, 0, 0, 0};
      sws_scale(context_, in, stride, 0, sh, out, outStride);
      for (int y = 0; y < t.height; ++y)
        std::memcpy(t.bits + t.pitch * long(y), &rows_[size_t(y) * size_t(padded)], size_t(dw) * 4);
    }
  }
  if (dw != t.width)
    for (int y = 0; y < t.height; ++y) {
      auto* line = reinterpret_cast<uint32_t*>(t.bits + t.pitch * long(y));
      line[dw] = line[dw - 1];
    }
  return true;
}

}  // namespace vorn::render
