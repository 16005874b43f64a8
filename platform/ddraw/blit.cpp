/*
 * Carries out DirectDraw blits on the CPU: colour fills, nearest-pixel RGB copies with colour
 * keys, plane copies and scaled YV12 to RGB conversion. Blt checks the surfaces, describes the
 * destination as a Target and picks one of these paths. For the primary, the Target is a window's
 * framebuffer or the desktop picture, held and locked while pixels are written, and rectangles are
 * shifted into its coordinates. DrawIntoPrimary resolves the same target but lets a callback do
 * the drawing. Scaling can write past the end of a row, so ScaleOverrunGuard saves and restores
 * the neighbouring pixels.
 */
#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "platform/ddraw/ddraw_internal.h"

namespace plat::ddraw {
namespace {

// Where a blit writes: rows of 32-bit pixels and the part that may be
// written, both in target pixels; dst rectangles are moved by `offset`.
struct Target {
  uint8_t* base = nullptr;
  long pitch = 0;  // bytes; negative for bottom-up storage
  int width = 0;
  int height = 0;
  Region clip;
  POINT offset{};
  // The arithmetic is signed so that a negative pitch works: with -2560, row 2 lies 5120 bytes
  // before `base`.
  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(base + pitch * long(y)); }
};

// `hold` keeps the framebuffer alive while the blit writes into it.
bool TargetOfPrimary(SurfaceImpl& primary, Target* t, std::shared_ptr<Surface>* hold) {
  // A clipper with a window selects that window's framebuffer, otherwise the output's desktop
  // picture is used. False means there is nothing to draw on, which callers report as success.
  const RECT monitor = OutputRect(primary.output);
  HWND window = primary.clipper ? HWND(primary.clipper->window) : nullptr;
  if (window) {
    DrawTarget dt = GetDrawTarget(window);
    if (!dt.surface) return false;
    *hold = dt.surface;
    POINT client{0, 0};
    ClientToScreen(window, &client);
    Surface& s = *dt.surface;
    t->width = s.Width();
    t->height = s.Height();
    if (t->height == 0) return false;
    t->base = reinterpret_cast<uint8_t*>(s.Row(0));
    // The distance between the first two rows gives the pitch with its sign, so bottom-up storage
    // needs no special case. A single row has no neighbour to measure, hence the width * 4.
    t->pitch = t->height > 1 ? long(reinterpret_cast<uint8_t*>(s.Row(1)) - t->base) : long(s.Width()) * 4;
    t->clip = dt.visible;
    // Primary rectangles are relative to the monitor. With the monitor at x 1920, the client area
    // at 2020 and an origin of 0, the offset is -100, so x 150 on the primary is x 50 in the
    // window.
    t->offset = {monitor.left - client.x + dt.origin.x, monitor.top - client.y + dt.origin.y};
    return true;
  }
  auto picture = DesktopPicture(primary.output);
  if (!picture) return false;
  *hold = picture;
  t->width = picture->Width();
  t->height = picture->Height();
  t->base = reinterpret_cast<uint8_t*>(picture->Bits());
  t->pitch = long(picture->Width()) * 4;
  t->clip = Region(RECT{0, 0, t->width, t->height});
  return true;
}

// The top byte is ignored, and the rest is compared as one 24-bit number, not per channel; both
// ends are included. The range 0x000000 to 0x0000FF matches any pure blue but not 0x000100.
bool InKey(uint32_t pixel, const DDCOLORKEY& key) {
  const uint32_t p = pixel & 0x00FFFFFF;
  return p >= (key.dwColorSpaceLowValue & 0x00FFFFFF) && p <= (key.dwColorSpaceHighValue & 0x00FFFFFF);
}

// Limited-range BT.601 in 1/256 steps, where the added 128 rounds. White gives (220 * 255 + 128) /
// 256 + 16 = 235 with u and v at 128; black gives 16, 128, 128.
void Rgb2Yuv(uint32_t rgb, uint8_t* y, uint8_t* u, uint8_t* v) {
  const int r = int(rgb >> 16 & 0xFF), g = int(rgb >> 8 & 0xFF), b = int(rgb & 0xFF);
  *y = uint8_t(std::clamp((66 * r + 129 * g + 25 * b + 128) / 256 + 16, 0, 255));
  *u = uint8_t(std::clamp((-38 * r - 74 * g + 112 * b + 128) / 256 + 128, 0, 255));
  *v = uint8_t(std::clamp((112 * r - 94 * g - 18 * b + 128) / 256 + 128, 0, 255));
}

// Copies source pixels (32-bit rows) into the visible part of dst, each
// destination pixel taking the nearest source pixel of the mapping
// dst -> src rectangles.
void CopyRgb(const uint8_t* srcBase, long srcPitch, const RECT& src, const Target& t, const RECT& dst,
             const DDCOLORKEY* key) {
  // The mapping uses the full rectangles, not the visible parts, so clipping never shifts the
  // picture. `dst` must not be empty, because its width and height are divisors.
  const int dw = RectWidth(dst), dh = RectHeight(dst), sw = RectWidth(src), sh = RectHeight(src);
  std::vector<int> xmap;
  for (const RECT& c : t.clip.Rects()) {
    const RECT part = IntersectRect(c, dst);
    if (IsRectEmpty(part)) continue;
    // Source columns are worked out once per clip rectangle and reused for its rows. Doubling 100
    // columns to 200 maps offsets 0, 1, 2, 3 to 0, 0, 1, 1.
    xmap.resize(size_t(RectWidth(part)));
    for (int x = part.left; x < part.right; ++x)
      xmap[size_t(x - part.left)] = src.left + int(int64_t(x - dst.left) * sw / dw);
    // With equal widths and no key the columns are consecutive, so a row can be copied in one
    // piece. The height may still be scaled.
    const bool plain = !key && sw == dw;
    for (int y = part.top; y < part.bottom; ++y) {
      const int sy = src.top + int(int64_t(y - dst.top) * sh / dh);
      const uint32_t* in = reinterpret_cast<const uint32_t*>(srcBase + srcPitch * long(sy));
      uint32_t* out = t.Row(y) + part.left;
      if (plain) {
        std::memcpy(out, in + xmap[0], size_t(RectWidth(part)) * 4);
        continue;
      }
      for (size_t i = 0; i < xmap.size(); ++i) {
        const uint32_t p = in[xmap[i]];
        // Keyed pixels are not written, so the destination shows through.
        if (key && InKey(p, *key)) continue;
        out[i] = p;
      }
    }
  }
}

// An odd destination width takes libswscale's slow path (about twice the
// time); scale to the even width below and repeat the last column.
void RepeatLastColumn(uint8_t* base, long stride, int scaledWidth, int rows) {
  for (int y = 0; y < rows; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(base + stride * long(y));
    // Column `scaledWidth` is written, so each row needs room for one pixel more than was scaled.
    // For a width of 321, column 320 repeats column 319.
    row[scaledWidth] = row[scaledWidth - 1];
  }
}

// Scales straight into the target when the rectangle is fully visible and the overrun fits in the
// row. Otherwise it scales into a temporary picture and lets CopyRgb do the clipping.
HRESULT ScaleYv12(SurfaceImpl& s, const RECT& src, const Target& t, const RECT& dst) {
  const int dw = RectWidth(dst), dh = RectHeight(dst);
  // 321 becomes 320, while 1 and 2 stay as they are. Below, a source width of 640 is then narrowed
  // to (640 * 320 + 160) / 321 = 638.
  const int scaledW = (dw > 2 && dw % 2) ? dw - 1 : dw;
  // One chroma sample covers 2x2 pixels, so the start is rounded down to an even position: 5
  // becomes 4. Otherwise luma and chroma would start at different places.
  const int left = src.left & ~1, top = src.top & ~1;
  const int sw = std::max(2, RectWidth(src)), sh = std::max(2, RectHeight(src));
  // The source is narrowed by the share the even target width leaves out,
  // so every column keeps the place the whole width gives it.
  const int cw = scaledW == dw ? sw : std::max(2, int((int64_t(sw) * scaledW + dw / 2) / dw));
  // The context is kept in the source surface and reused while sizes and formats stay the same; a
  // change replaces it.
  s.scaler = sws_getCachedContext(s.scaler, cw, sh, AV_PIX_FMT_YUV420P, scaledW, dh, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                                  nullptr, nullptr, nullptr);
  if (!s.scaler) return DDERR_UNSUPPORTED;
  // Chroma planes have half the pitch and half the offsets: for left 10 and top 4, luma starts at
  // row 4, column 10 and chroma at row 2, column 5.
  const uint8_t* planes[4] = {s.Plane(0) + size_t(top) * size_t(s.pitch) + size_t(left),
                              s.Plane(1) + size_t(top / 2) * size_t(s.pitch / 2) + size_t(left / 2),
                              s.Plane(2) + size_t(top / 2) * size_t(s.pitch / 2) + size_t(left / 2), nullptr};
  const int strides[4] = {s.pitch, s.pitch / 2, s.pitch / 2, 0};
  const RECT whole{0, 0, t.width, t.height};
  // sws_scale knows nothing of clipping, so one clip rectangle must hold the whole destination,
  // which must also lie inside the buffer.
  const bool direct = t.clip.Rects().size() == 1 && RectContains(t.clip.Rects()[0], dst) && RectContains(whole, dst);
  if (direct) {
    uint8_t* base = reinterpret_cast<uint8_t*>(t.Row(dst.top) + dst.left);
    // The pixels right of the rectangle are someone else's.
    ScaleOverrunGuard guard(base, t.pitch, scaledW, dw, dh, int(t.width - dst.right));
    // When it fits, the guard has already saved the pixels beyond `dw`. It restores them on
    // leaving this block, after the scaling and the repeated column; that column lies inside `dw`
    // and is kept.
    if (guard.Fits()) {
      uint8_t* out[4] = {base, nullptr, nullptr, nullptr};
      const int outStride[4] = {int(t.pitch), 0, 0, 0};
      sws_scale(s.scaler, planes, strides, 0, sh, out, outStride);
      if (scaledW != dw) RepeatLastColumn(base, t.pitch, scaledW, dh);
      return DD_OK;
    }
  }
  // Each temporary row has room for the scaled pixels, the scaler's overrun and the repeated
  // column, if there is one.
  const int tempWidth = scaledW + ScaleOverrunGuard::Overrun(scaledW) + (dw - scaledW);
  std::vector<uint8_t> temp(size_t(tempWidth) * size_t(dh) * 4);
  uint8_t* out[4] = {temp.data(), nullptr, nullptr, nullptr};
  const int outStride[4] = {tempWidth * 4, 0, 0, 0};
  sws_scale(s.scaler, planes, strides, 0, sh, out, outStride);
  if (scaledW != dw) RepeatLastColumn(temp.data(), long(tempWidth) * 4, scaledW, dh);
  // Source and destination sizes are equal here, so this is a plain row copy cut to the visible
  // rectangles.
  CopyRgb(temp.data(), long(tempWidth) * 4, RECT{0, 0, dw, dh}, t, dst, nullptr);
  return DD_OK;
}

}  // namespace

// Refuses lost or busy surfaces first, then resolves the destination, and only then handles a fill
// or a copy. The destination is clipped to what is visible, while the source rectangle must lie
// entirely within its surface.
HRESULT SurfaceImpl::Blt(RECT* dstRect, IDirectDrawSurface7* srcInterface, RECT* srcRect, DWORD flags, DDBLTFX* fx) {
  if (lost) return DDERR_SURFACELOST;
  if (locked || dc) return DDERR_SURFACEBUSY;
  if (kind == SurfaceKind::Primary) {
    Faults& faults = TestFaults();
    // Makes a set number of primary blits report that drawing is still going on; each call uses
    // one up and draws nothing.
    if (faults.stillDrawingBlts > 0) {
      --faults.stillDrawingBlts;
      return DDERR_WASSTILLDRAWING;
    }
  }
  auto* src = static_cast<SurfaceImpl*>(srcInterface);
  if (src && src->lost) return DDERR_SURFACELOST;
  if (src && (src->locked || src->dc)) return DDERR_SURFACEBUSY;

  // Black into a surface not drawn into yet changes nothing.
  if ((flags & DDBLT_COLORFILL) && fx && kind != SurfaceKind::Primary && !HasBits()) {
    uint8_t y, u, v;
    Rgb2Yuv(fx->dwFillColor, &y, &u, &v);
    // On an RGB surface only the value 0 is skipped. 0xFF000000 looks black too, but its top byte
    // differs and has to be stored.
    if (kind == SurfaceKind::Yv12 ? y == 16 && u == 128 && v == 128 : fx->dwFillColor == 0) return DD_OK;
  }
  // The target rows; a window framebuffer is held, and locked as every
  // writer and reader of its pixels locks it (surface.h), for the blit.
  Target t;
  std::shared_ptr<Surface> hold;
  // Declared after `hold`, so it is destroyed first: the lock is released before the framebuffer
  // it belongs to can go away.
  std::unique_lock<std::mutex> pixels;
  if (kind == SurfaceKind::Primary) {
    if (!TargetOfPrimary(*this, &t, &hold)) return DD_OK;  // nowhere to show it
    pixels = hold->Lock();
  } else {
    t.width = width;
    t.height = height;
    t.base = Bits();
    t.pitch = pitch;
    t.clip = Region(RECT{0, 0, width, height});
  }
  const RECT self = kind == SurfaceKind::Primary ? RECT{0, 0, RectWidth(OutputRect(output)), RectHeight(OutputRect(output))}
                                                 : RECT{0, 0, width, height};
  RECT dst = dstRect ? *dstRect : self;
  if (IsRectEmpty(dst)) return DDERR_INVALIDRECT;
  // The clip is in target pixels, so the surface's own bounds and `dst` must be shifted by the
  // same offset before they are compared. Off-screen surfaces have an offset of 0.
  t.clip.Intersect(OffsetRect(self, t.offset.x, t.offset.y));
  dst = OffsetRect(dst, t.offset.x, t.offset.y);

  if (flags & DDBLT_COLORFILL) {
    if (!fx) return DDERR_INVALIDPARAMS;
    if (kind == SurfaceKind::Yv12) {
      uint8_t y, u, v;
      Rgb2Yuv(fx->dwFillColor, &y, &u, &v);
      // Chroma uses halved coordinates: {10, 20, 110, 70} fills 100x50 luma bytes, and 50x25 bytes
      // from column 5, row 10 in both chroma planes.
      const RECT r = IntersectRect(dst, self);
      for (int row = r.top; row < r.bottom; ++row) std::memset(Plane(0) + size_t(row) * size_t(pitch) + size_t(r.left), y, size_t(RectWidth(r)));
      for (int row = r.top / 2; row < r.bottom / 2; ++row) {
        std::memset(Plane(1) + size_t(row) * size_t(pitch / 2) + size_t(r.left / 2), u, size_t(RectWidth(r) / 2));
        std::memset(Plane(2) + size_t(row) * size_t(pitch / 2) + size_t(r.left / 2), v, size_t(RectWidth(r) / 2));
      }
      return DD_OK;
    }
    for (const RECT& c : t.clip.Rects()) {
      const RECT part = IntersectRect(c, dst);
      for (int y = part.top; y < part.bottom; ++y) std::fill_n(t.Row(y) + part.left, RectWidth(part), fx->dwFillColor);
    }
    // Blits that returned earlier because there was nowhere to show them are not counted.
    if (kind == SurfaceKind::Primary) CountPrimaryBlit();
    return DD_OK;
  }

  if (!src) return DDERR_INVALIDPARAMS;
  const RECT srcWhole{0, 0, src->width, src->height};
  const RECT sr = srcRect ? *srcRect : srcWhole;
  if (IsRectEmpty(sr) || !RectContains(srcWhole, sr)) return DDERR_INVALIDRECT;
  const DDCOLORKEY* key = nullptr;
  DDCOLORKEY overrideKey;
  // The key in `fx` takes precedence over the surface's own. DDBLT_KEYSRC on a surface without a
  // key is an ordinary copy.
  if (flags & DDBLT_KEYSRCOVERRIDE) {
    if (!fx) return DDERR_INVALIDPARAMS;
    overrideKey = fx->ddckSrcColorkey;
    key = &overrideKey;
  } else if ((flags & DDBLT_KEYSRC) && src->hasColorKey) {
    key = &src->colorKey;
  }
  if (kind == SurfaceKind::Yv12) {
    // Video surfaces take YV12 only unscaled and whole.
    if (src->kind != SurfaceKind::Yv12 || src->width != width || src->height != height || dstRect || srcRect)
      return DDERR_UNSUPPORTED;
    // Copied row by row because the two surfaces may have different pitches; only the visible
    // bytes of a row are taken.
    for (int p = 0; p < 3; ++p) {
      const int rows = p == 0 ? height : height / 2;
      const int bytes = p == 0 ? width : width / 2;
      for (int y = 0; y < rows; ++y)
        std::memcpy(Plane(p) + size_t(y) * size_t(PlanePitch(p)), src->Plane(p) + size_t(y) * size_t(src->PlanePitch(p)),
                    size_t(bytes));
    }
    return DD_OK;
  }
  if (src->kind == SurfaceKind::Primary) return DDERR_UNSUPPORTED;
  HRESULT hr = DD_OK;
  // The colour key reaches the RGB copy alone; the YV12 path takes none.
  if (src->kind == SurfaceKind::Yv12)
    hr = ScaleYv12(*src, sr, t, dst);
  else
    CopyRgb(src->Bits(), src->pitch, sr, t, dst, key);
  if (kind == SurfaceKind::Primary && SUCCEEDED(hr)) CountPrimaryBlit();
  return hr;
}

// Saves the pixels right of the destination that the scaler may overwrite. With 320 scaled, 321
// wanted and an overrun of 8, that is 320 + 8 - 321 = 7 per row. `spare` is the number of pixels
// between the rectangle and the end of the row.
ScaleOverrunGuard::ScaleOverrunGuard(uint8_t* bits, long pitch, int scaledWidth, int width, int height, int spare)
    : bits_(bits), pitch_(pitch), width_(width), height_(height) {
  count_ = std::max(0, scaledWidth + Overrun(scaledWidth) - width);
  if (count_ == 0) return;
  if (count_ > spare) {
    // The overrun would leave the row, so nothing is saved, the destructor restores nothing, and
    // the caller has to scale elsewhere.
    fits_ = false;
    count_ = 0;
    return;
  }
  saved_.resize(size_t(count_) * size_t(height));
  for (int y = 0; y < height; ++y)
    std::memcpy(&saved_[size_t(y) * size_t(count_)], bits + pitch * long(y) + long(width) * 4, size_t(count_) * 4);
}

// Has to run after the scaling and while the target is still locked, as it writes into the same
// rows.
ScaleOverrunGuard::~ScaleOverrunGuard() {
  for (int y = 0; y < height_ && count_ > 0; ++y)
    std::memcpy(bits_ + pitch_ * long(y) + long(width_) * 4, &saved_[size_t(y) * size_t(count_)], size_t(count_) * 4);
}

// Gives `draw` the first pixel, the pitch in bytes, the width, the height and the pixels left in
// the row to the right. DDERR_UNSUPPORTED means the rectangle cannot be drawn in place. DD_OK may
// also mean there was no target and `draw` was not called.
HRESULT DrawIntoPrimary(IDirectDrawSurface7* primary, const RECT& dstRect,
                        const std::function<bool(uint8_t*, long, int, int, int)>& draw) {
  auto* s = static_cast<SurfaceImpl*>(primary);
  if (!s || s->kind != SurfaceKind::Primary || !draw) return DDERR_INVALIDPARAMS;
  if (s->lost) return DDERR_SURFACELOST;
  if (s->locked || s->dc) return DDERR_SURFACEBUSY;
  if (!s->clipper || !s->clipper->window) return DDERR_UNSUPPORTED;
  if (IsRectEmpty(dstRect)) return DDERR_INVALIDRECT;
  Target t;
  std::shared_ptr<Surface> hold;
  if (!TargetOfPrimary(*s, &t, &hold)) return DD_OK;
  const auto pixels = hold->Lock();
  const RECT self{0, 0, RectWidth(OutputRect(s->output)), RectHeight(OutputRect(s->output))};
  t.clip.Intersect(OffsetRect(self, t.offset.x, t.offset.y));
  const RECT dst = OffsetRect(dstRect, t.offset.x, t.offset.y);
  const RECT whole{0, 0, t.width, t.height};
  // `draw` receives no clip, so the visible part must be a single rectangle and the destination
  // must lie inside the buffer.
  if (t.clip.Rects().size() != 1 || !RectContains(whole, dst)) return DDERR_UNSUPPORTED;
  // A panel's placement may leave an edge of its picture under the window's
  // border: those pixels are kept as they were.
  const RECT shown = IntersectRect(t.clip.Rects()[0], dst);
  constexpr int kHiddenEdge = 2;
  // For a destination from x 100 to 420, a visible part starting at 102 is accepted and one
  // starting at 103 is refused.
  if (IsRectEmpty(shown) || shown.left - dst.left > kHiddenEdge || dst.right - shown.right > kHiddenEdge ||
      shown.top - dst.top > kHiddenEdge || dst.bottom - shown.bottom > kHiddenEdge)
    return DDERR_UNSUPPORTED;
  // Pairs of address and old value, collected before drawing. The limit above keeps the list to a
  // thin frame around the visible part.
  std::vector<std::pair<uint32_t*, uint32_t>> hidden;
  for (int y = dst.top; y < dst.bottom; ++y) {
    uint32_t* row = t.Row(y);
    const bool rowShown = y >= shown.top && y < shown.bottom;
    for (int x = dst.left; x < dst.right; ++x) {
      // Jumps over the visible part of the row. If that part reaches the right edge, x becomes
      // dst.right and the test below keeps the pixel outside the rectangle from being read.
      if (rowShown && x == shown.left) x = shown.right;
      if (x < dst.right) hidden.emplace_back(row + x, row[x]);
    }
  }
  // A false result means the blit is not counted, but the hidden pixels are still restored, since
  // `draw` may have written some of them.
  if (draw(reinterpret_cast<uint8_t*>(t.Row(dst.top) + dst.left), t.pitch, RectWidth(dst), RectHeight(dst),
           int(t.width - dst.right)))
    CountPrimaryBlit();
  for (const auto& [at, pixel] : hidden) *at = pixel;
  return DD_OK;
}

}  // namespace plat::ddraw
