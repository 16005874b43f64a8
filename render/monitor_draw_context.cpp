/*
 * Puts one panel's picture, given as decoded planes or raw pixels, on a DirectDraw composition
 * surface or straight into the window's framebuffer, with the captions keyed over it.
 * DrawOnMonitor has two ways: untinted planes are scaled directly into the composition, while
 * other pictures are copied into the video surface under its lock and then blitted. The copy
 * routines share SurfacePlanes for the surface layout and MapsFor for level and tint tables.
 * UpdateOverlay repaints the caption surfaces, and PlaceCaptions works out where they land for
 * both BlitCaptions and KeyCaptionsInto. Captions go on after the picture, which would otherwise
 * cover them.
 */
#include <algorithm>
#include <cstring>

#include "platform/ui/input.h"
#include "render/display.h"

namespace vorn::render {
namespace {

// A locked YV12 surface cut into its three planes; the pointers go stale at Unlock. V comes before
// U in memory, while FramePlanes holds U at index 1 and V at index 2, so the copy loops pair them
// by name and not by order.
struct Planes {
  uint8_t* y;
  uint8_t* v;
  uint8_t* u;
  int pitch;   // Y; chroma rows are pitch / 2
  int width;   // surface columns
  int rows;    // surface rows of Y
};

// The chroma planes follow the Y rows without a gap, with half the pitch and half the rows. With a
// pitch of 704 and 576 rows, V starts at byte 405504 and U at 405504 + 352 * 288 = 506880.
Planes SurfacePlanes(const DDSURFACEDESC2& d) {
  auto* base = static_cast<uint8_t*>(d.lpSurface);
  const int pitch = d.lPitch;
  const int rows = int(d.dwHeight);
  uint8_t* v = base + size_t(pitch) * size_t(rows);
  uint8_t* u = v + size_t(pitch / 2) * size_t(rows / 2);
  return {base, v, u, pitch, int(d.dwWidth), rows};
}

// The tint halves the contrast and moves the chroma towards red: neutral 128 becomes V 170 and U
// 118, and luma 16 to 235 becomes 33 to 142. No input overflows a byte; the largest results are
// 152 for Y, 233 for V and 181 for U.
inline uint8_t TintY(uint8_t y) { return uint8_t(y / 2 + 25); }
inline uint8_t TintV(uint8_t v) { return uint8_t(v / 2 + 106); }
inline uint8_t TintU(uint8_t u) { return uint8_t(u / 2 + 54); }

// Byte maps applied while planes are copied into the video surface, which is
// shown at the video range: JPEG levels are brought into it, then the tint.
struct LevelMaps {
  uint8_t y[256], u[256], v[256];
};
// Returns null when the bytes need no change, which CopyRow takes as a plain copy. The tables are
// built once, on the first call: index 0 tints, 1 reduces JPEG levels, 2 reduces them and then
// tints.
const LevelMaps* MapsFor(bool fullRange, bool tinted) {
  static const LevelMaps maps[3] = {[] {
                                      LevelMaps m;  // tinted
                                      for (int i = 0; i < 256; ++i)
                                        m.y[i] = TintY(uint8_t(i)), m.u[i] = TintU(uint8_t(i)), m.v[i] = TintV(uint8_t(i));
                                      return m;
                                    }(),
                                    [] {
                                      LevelMaps m;  // JPEG levels
                                      for (int i = 0; i < 256; ++i) {
                                        // Integer scaling with rounding: luma 0 gives 16 and 255
                                        // gives 16 + 55972 / 255 = 235. Chroma 255 gives 240, and
                                        // neutral 128 stays 128, so greys gain no colour.
                                        m.y[i] = uint8_t(16 + (i * 219 + 127) / 255);
                                        m.u[i] = m.v[i] = uint8_t(16 + (i * 224 + 127) / 255);
                                      }
                                      return m;
                                    }(),
                                    [] {
                                      LevelMaps m;  // JPEG levels, tinted
                                      for (int i = 0; i < 256; ++i) {
                                        m.y[i] = TintY(uint8_t(16 + (i * 219 + 127) / 255));
                                        const uint8_t c = uint8_t(16 + (i * 224 + 127) / 255);
                                        m.u[i] = TintU(c), m.v[i] = TintV(c);
                                      }
                                      return m;
                                    }()};
  if (!fullRange && !tinted) return nullptr;
  return &maps[fullRange ? (tinted ? 2 : 1) : 0];
}

// The two ranges must not overlap, as the case without a map is a memcpy. A map needs all 256
// entries, since a source byte can have any value.
void CopyRow(uint8_t* dst, const uint8_t* src, size_t n, const uint8_t* map) {
  if (!map) {
    std::memcpy(dst, src, n);
    return;
  }
  for (size_t i = 0; i < n; ++i) dst[i] = map[src[i]];
}

// Chroma rows are counted as (w + 1) / 2 bytes, so a 705-wide picture needs 353 in both chroma
// line sizes. A negative line size fails these tests too, which lets the copy loops convert line
// sizes to size_t.
bool PlanesReadable(const FramePlanes* p, int w, int h) {
  if (!p || !p->data[0] || !p->data[1] || !p->data[2] || w <= 0 || h <= 0) return false;
  // The frame's own size bounds what may be read of it.
  return w <= p->width && h <= p->height && w <= p->linesize[0] && (w + 1) / 2 <= p->linesize[1] &&
         (w + 1) / 2 <= p->linesize[2];
}

// A YV12 pixel buffer of w x h: Y, then two chroma planes of cw x h/2.
bool Yv12Readable(const uint8_t* src, size_t bytes, int w, int h) {
  if (!src || w <= 0 || h <= 0) return false;
  // Odd widths round the chroma up and odd heights round it down: 5 x 3 needs 15 + 2 * 3 * 1 = 21
  // bytes. The sum is done in size_t so that large sizes do not overflow an int.
  const size_t cw = size_t(w + 1) / 2;
  return bytes >= size_t(w) * size_t(h) + 2 * cw * size_t(h / 2);
}

}  // namespace

// Writes each source row to two surface rows, so 704 x 288 fills 704 x 576. Absent planes count as
// success and leave the surface as it is; false means the planes are too small for w x h, and
// nothing has been written.
bool CMonitorDrawContext::CopyPlanesDoubled(const FramePlanes* p, const DDSURFACEDESC2& d, int w, int h) {
  if (!p || !p->data[0]) return true;  // nothing to copy
  if (!PlanesReadable(p, w, h)) return false;
  const Planes s = SurfacePlanes(d);
  const LevelMaps* maps = MapsFor(p->fullRange, false);
  const size_t cols = size_t(std::min(w, s.width));
  // Row y lands on rows 2y and 2y + 1, so half the surface rows bound the source: 576 rows take at
  // most 288.
  const int rows = std::min(h, s.rows / 2);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = p->data[0] + size_t(y) * size_t(p->linesize[0]);
    CopyRow(s.y + size_t(2 * y) * size_t(s.pitch), in, cols, maps ? maps->y : nullptr);
    // The second row is copied from the first, which is already mapped, so the level map is
    // applied once per byte.
    std::memcpy(s.y + size_t(2 * y + 1) * size_t(s.pitch), s.y + size_t(2 * y) * size_t(s.pitch), cols);
  }
  const size_t ccols = std::min(size_t(w / 2), size_t(s.pitch / 2));
  // A chroma plane has half the surface's rows and a source line fills two of them, hence the
  // quarter: 576 gives 144, the chroma rows of a 288-row picture.
  const int crows = std::min(h / 2, s.rows / 4);
  const int cp = s.pitch / 2;
  for (int y = 0; y < crows; ++y) {
    const uint8_t* v = p->data[2] + size_t(y) * size_t(p->linesize[2]);
    const uint8_t* u = p->data[1] + size_t(y) * size_t(p->linesize[1]);
    CopyRow(s.v + size_t(2 * y) * size_t(cp), v, ccols, maps ? maps->v : nullptr);
    std::memcpy(s.v + size_t(2 * y + 1) * size_t(cp), s.v + size_t(2 * y) * size_t(cp), ccols);
    CopyRow(s.u + size_t(2 * y) * size_t(cp), u, ccols, maps ? maps->u : nullptr);
    std::memcpy(s.u + size_t(2 * y + 1) * size_t(cp), s.u + size_t(2 * y) * size_t(cp), ccols);
  }
  return true;
}

// Describes the buffer as FramePlanes that borrow src and hands it on. The length has to be tested
// here, because CopyPlanesDoubled sees just the sizes stated in the description and not how many
// bytes lie behind them.
bool CMonitorDrawContext::CopyYV12Doubled(const uint8_t* src, size_t bytes, const DDSURFACEDESC2& d, int w, int h) {
  if (!Yv12Readable(src, bytes, w, h)) return false;
  const size_t cw = size_t(w + 1) / 2;
  FramePlanes p;
  p.data[0] = src;
  p.data[2] = src + size_t(w) * size_t(h);            // the buffer's first chroma plane is V
  p.data[1] = p.data[2] + cw * size_t(h / 2);
  p.linesize[0] = w;
  p.linesize[1] = p.linesize[2] = int(cw);
  p.width = w;
  p.height = h;
  return CopyPlanesDoubled(&p, d, w, h);
}

namespace {

struct PlaneCopy {
  bool tinted = false;
  bool fullRange = false;  // JPEG levels
  bool upsideDown = false;
  bool fieldDoubling = false;  // every second line, doubled
};

// Plain or tinted copy of planes into a surface of the same layout.
void CopyPlanesInto(const uint8_t* const data[3], const int linesize[3], const Planes& s, int w, int h,
                    const PlaneCopy& copy) {
  // Shared by the plane and buffer copies that keep the picture's height. The caller must have
  // checked that the source is readable for w x h; here the copy is merely cut to the surface, not
  // scaled.
  const bool upsideDown = copy.upsideDown, fieldDoubling = copy.fieldDoubling;
  const LevelMaps* maps = MapsFor(copy.fullRange, copy.tinted);
  // With field doubling, row 0 fills rows 0 and 1, row 2 fills 2 and 3, and the odd rows are not
  // read. Upside down, a 576-row picture gives rows 575, 573 and so on.
  const int step = fieldDoubling ? 2 : 1;
  const size_t cols = size_t(std::min(w, s.width));
  const int rows = std::min(h, s.rows);
  for (int y = 0; y < rows; y += step) {
    // The flip counts from the picture's height, not from the cut row count, so a surface with too
    // few rows still begins with the picture's last row.
    const int sy = upsideDown ? h - 1 - y : y;
    const uint8_t* in = data[0] + size_t(sy) * size_t(linesize[0]);
    CopyRow(s.y + size_t(y) * size_t(s.pitch), in, cols, maps ? maps->y : nullptr);
    // With an odd row count the last row has no partner; the test keeps its double from running
    // into the next plane.
    if (step == 2 && y + 1 < rows) std::memcpy(s.y + size_t(y + 1) * size_t(s.pitch), s.y + size_t(y) * size_t(s.pitch), cols);
  }
  const int cp = s.pitch / 2;
  const size_t ccols = std::min(size_t(w + 1) / 2, size_t(cp));
  // The chroma flip needs its own height. It rounds down as Yv12Readable does, so an odd picture
  // height does not lead past the end of the chroma plane.
  const int ch = h / 2;
  const int crows = std::min(ch, s.rows / 2);
  for (int y = 0; y < crows; y += step) {
    const int sy = upsideDown ? ch - 1 - y : y;
    const uint8_t* v = data[2] + size_t(sy) * size_t(linesize[2]);
    const uint8_t* u = data[1] + size_t(sy) * size_t(linesize[1]);
    CopyRow(s.v + size_t(y) * size_t(cp), v, ccols, maps ? maps->v : nullptr);
    CopyRow(s.u + size_t(y) * size_t(cp), u, ccols, maps ? maps->u : nullptr);
    if (step == 2 && y + 1 < crows) {
      std::memcpy(s.v + size_t(y + 1) * size_t(cp), s.v + size_t(y) * size_t(cp), ccols);
      std::memcpy(s.u + size_t(y + 1) * size_t(cp), s.u + size_t(y) * size_t(cp), ccols);
    }
  }
}

}  // namespace

bool CMonitorDrawContext::CopyPlanesTinted(const FramePlanes* p, const DDSURFACEDESC2& d, int w, int h) {
  if (!p || !p->data[0]) return true;
  if (!PlanesReadable(p, w, h)) return false;
  CopyPlanesInto(p->data, p->linesize, SurfacePlanes(d), w, h, {.tinted = true, .fullRange = p->fullRange});
  return true;
}

bool CMonitorDrawContext::CopyYV12Tinted(const uint8_t* src, size_t bytes, const DDSURFACEDESC2& d, int w, int h) {
  // Tinted while copying: the buffer belongs to the decoder and stays as it is.
  if (!Yv12Readable(src, bytes, w, h)) return false;
  const int cw = (w + 1) / 2;
  // Index 1 must be U and index 2 V, while the buffer stores V first, so U's address skips the Y
  // plane and one whole chroma plane.
  const uint8_t* data[3] = {src, src + size_t(w) * size_t(h) + size_t(cw) * size_t(h / 2), src + size_t(w) * size_t(h)};
  const int lines[3] = {w, cw, cw};
  CopyPlanesInto(data, lines, SurfacePlanes(d), w, h, {.tinted = true});
  return true;
}

bool CMonitorDrawContext::CopyPlanes(const FramePlanes* p, const DDSURFACEDESC2& d, bool upsideDown, bool fieldDoubling) {
  if (!p || !p->data[0]) return true;
  const int w = p->width;
  // 1080-line video is coded in blocks of 16 lines as 1088 rows, the last 8 being padding. Cutting
  // them here also makes an upside-down copy start at row 1079 and not in the padding.
  const int h = p->height == 1088 ? 1080 : p->height;
  if (!PlanesReadable(p, w, h)) return false;
  CopyPlanesInto(p->data, p->linesize, SurfacePlanes(d), w, h,
                 {.fullRange = p->fullRange, .upsideDown = upsideDown, .fieldDoubling = fieldDoubling});
  return true;
}

bool CMonitorDrawContext::CopyYV12(const uint8_t* src, size_t bytes, const DDSURFACEDESC2& d, int w, int h) {
  if (!Yv12Readable(src, bytes, w, h)) return false;
  const Planes s = SurfacePlanes(d);
  if (s.pitch == w && s.rows == h && w % 2 == 0) {
    std::memcpy(s.y, src, size_t(w / 2 + w) * size_t(h));  // the layouts coincide
    return true;
  }
  const int cw = (w + 1) / 2;
  const uint8_t* data[3] = {src, src + size_t(w) * size_t(h) + size_t(cw) * size_t(h / 2), src + size_t(w) * size_t(h)};
  const int lines[3] = {w, cw, cw};
  CopyPlanesInto(data, lines, s, w, h, {});
  return true;
}

// Rows are read from the end of the buffer upwards unless topDown is set, as a DIB with a positive
// height stores its bottom row first. The target must have 32-bit pixels; DrawOnMonitor turns away
// other depths when yv12_ is 0. False means the buffer is missing or too short, and nothing has
// been written.
bool CMonitorDrawContext::CopyRgb(const uint8_t* src, size_t bytes, int bpp, const DDSURFACEDESC2& d, int w, int h,
                                  bool doubled, bool tinted, bool topDown) {
  if (!src || w <= 0 || h <= 0 || bytes < size_t(w) * size_t(h) * size_t(bpp)) return false;
  auto* base = static_cast<uint8_t*>(d.lpSurface);
  const int sw = int(d.dwWidth), sh = int(d.dwHeight);
  const int cols = std::min(w, sw);
  const int rows = std::min(h, doubled ? sh / 2 : sh);
  const size_t step = size_t(w) * size_t(bpp);
  for (int y = 0; y < rows; ++y) {
    const uint8_t* in = src + size_t(topDown ? y : h - 1 - y) * step;
    const int outRow = doubled ? 2 * y : y;
    auto* out = reinterpret_cast<uint32_t*>(base + size_t(outRow) * size_t(d.lPitch));
    if (bpp == 4 && !tinted) {
      std::memcpy(out, in, size_t(cols) * 4);
    } else if (bpp == 4) {
      for (int x = 0; x < cols; ++x) {
        const uint8_t* p = in + size_t(x) * 4;
        // The bytes are blue, green and red. Blue and green are halved and red is fixed at 150, so
        // blue 200 and green 100 come out as 100 and 50 with red 150.
        out[x] = uint32_t(p[0] / 2) | uint32_t(p[1] / 2) << 8 | 150u << 16 | 0xFF000000u;
      }
    } else {
      for (int x = 0; x < cols; ++x) {
        const uint8_t* p = in + size_t(x) * 3;
        out[x] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      }
    }
    if (doubled) std::memcpy(base + size_t(outRow + 1) * size_t(d.lPitch), out, size_t(cols) * 4);
  }
  return true;
}

// The two scalers are taken by address, so the node has to outlive this context.
CMonitorDrawContext::CMonitorDrawContext(MonitorNode& node, const CDisplay& display)
    : eventHighlight_(display.EventHighlight()),
      surfaceRect_(display.SurfaceRect()),
      video_(node.video),
      window_(nullptr),
      composition_(node.composition),
      captionInk_(node.captionInk),
      pictureScaler_(&node.pictureScaler),
      minimapScaler_(&node.minimapScaler),
      yv12_(display.GetYV12()) {
  DEVMODEA mode;
  // When the query fails or reports a depth of 0, displayBits_ keeps its initial value.
  if (EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmBitsPerPel) displayBits_ = int(mode.dmBitsPerPel);
  for (int i = 0; i < kCaptionSurfaces; ++i) {
    captionSizes_[i] = node.captionSizes[i];
    captions_[i] = node.captions[i];
  }
}

// font_ is created by UpdateOverlay and belongs to this object.
CMonitorDrawContext::~CMonitorDrawContext() {
  if (font_) DeleteObject(font_);
}

// Returns S_OK when the drawing ran to its end, S_FALSE, which is 1, when there is no video
// surface or no readable picture, and otherwise the failing DirectDraw code. record and cache must
// not be null, as both are used unchecked.
HRESULT CMonitorDrawContext::DrawOnMonitor(PanelDrawRecord* record, const SubCellLabel* labels, CaptionCache* cache,
                                           const LineMark* lineMark) {
  if (!video_) return 1;
  HRESULT hr = video_->Restore();
  if (FAILED(hr)) return hr;
  const int w = record->sourceWidth, h = record->sourceHeight;
  const bool tint = eventHighlight_ && (record->statusMarks[2].on || record->statusMarks[3].on);
  // Planes skip the video surface: one scaling pass puts them in the
  // composition. The tint is a YUV rule, so a tinted picture still goes
  // through the surface.
  if (record->planes && record->planes->data[0] && !tint) {
    hr = composition_->Restore();
    if (FAILED(hr)) return hr;
    if (!ScalePlanesIntoComposition(*record)) return S_FALSE;
    // This paints the captions into their own surfaces; they reach the composition in
    // BlitCaptions, after the picture has been scaled into it.
    UpdateOverlay(0, 0, RectWidth(surfaceRect_), RectHeight(surfaceRect_), *record, labels, lineMark, cache);
    if (!record->oneToOne) BlitCaptions(record->captionFontHeight);  // one to one shows the picture alone
    return S_OK;
  }
  DDSURFACEDESC2 desc;
  hr = video_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  if (FAILED(hr)) return hr;
  lastDesc_ = desc;
  // CopyRgb writes 32-bit pixels, so without YV12 a surface of another depth is refused. The lock
  // taken above has to be released on this way out too.
  if (yv12_ == 0 && desc.ddpfPixelFormat.dwRGBBitCount != 32) {
    video_->Unlock(nullptr);
    return E_FAIL;
  }
  bool readable = true;
  // No picture at all: a redraw of what the video surface holds.
  const bool keep = !record->pixels && !record->planes;
  if (!keep && (displayBits_ > 16 || yv12_ == 1)) {
    // A wide, low picture such as 704 x 288 is treated as having half its height. The zoom further
    // down repeats this test, because its source rows must be doubled to match the surface.
    const bool doubled = w > 700 && h < 400;
    const auto* pixels = static_cast<const uint8_t*>(record->pixels);
    const size_t bytes = record->header ? record->header->biSizeImage : 0;
    if (yv12_ == 1) {
      if (doubled)
        readable = record->planes ? CopyPlanesDoubled(record->planes, desc, w, h) : CopyYV12Doubled(pixels, bytes, desc, w, h);
      else if (tint)
        readable = record->planes ? CopyPlanesTinted(record->planes, desc, w, h) : CopyYV12Tinted(pixels, bytes, desc, w, h);
      else
        readable = record->planes ? CopyPlanes(record->planes, desc, record->upsideDown, record->fieldDoubling)
                                  : CopyYV12(pixels, bytes, desc, w, h);
    } else if (record->header && (record->header->biBitCount == 32 || record->header->biBitCount == 24)) {
      const int bpp = record->header->biBitCount / 8;
      readable = CopyRgb(pixels, bytes, bpp, desc, w, h, doubled, bpp == 4 && tint,
                         record->header->biHeight < 0);
    }
  }
  // Released before the blits below, since a locked surface cannot serve as the source of one.
  video_->Unlock(nullptr);
  if (!readable) return S_FALSE;  // nothing new for this monitor; the present shows the last composition

  UpdateOverlay(0, 0, RectWidth(surfaceRect_), RectHeight(surfaceRect_), *record, labels, lineMark, cache);

  hr = composition_->Restore();
  if (FAILED(hr)) return hr;
  const int W = RectWidth(surfaceRect_), H = RectHeight(surfaceRect_);
  const int vw = int(desc.dwWidth), vh = int(desc.dwHeight);
  if (record->oneToOne) {
    // Centred without scaling. W - w and W + w are both even or both odd, so the width survives
    // the halving: W of 1921 and w of 704 give columns 608 to 1312.
    RECT dst{(W - w) / 2, (H - h) / 2, (W + w) / 2, (H + h) / 2};
    composition_->Blt(&dst, video_.Get(), nullptr, DDBLT_WAIT, nullptr);
    return S_OK;
  }
  if (record->zoomMode == 1 || record->zoomMode == 4) {
    const bool doubled = w > 700 && h < 400;
    const double* z = record->zoomRect;
    // zoomRect holds left, top, right and bottom as fractions of the picture. For 704 x 288 and
    // 0.25 to 0.75 that is columns 176 to 528 and rows 72 to 216, which doubling turns into 144 to
    // 432.
    RECT src{int(w * z[0]), int(h * z[1]), int(w * z[2]), int(h * z[3])};
    if (doubled) src.top *= 2, src.bottom *= 2;
    src = IntersectRect(src, RECT{0, 0, vw, vh});  // a zoom outside the picture shows nothing of it
    RECT all{0, 0, W, H};
    if (!IsRectEmpty(src)) composition_->Blt(&all, video_.Get(), &src, DDBLT_WAIT, nullptr);
    // The whole picture again as a miniature, from 1536,10 to 1900,216 at 1920 x 1080.
    // ScalePlanesInto and DrawZoomFrames use the same fractions, so the three must change together
    // or the frame leaves its picture.
    RECT mini{int(0.8 * W), int(0.01 * H), int(0.99 * W), int(0.2 * H)};
    if (!IsRectEmpty(mini)) composition_->Blt(&mini, video_.Get(), nullptr, DDBLT_WAIT, nullptr);
  } else {
    RECT all{0, 0, W, H};
    composition_->Blt(&all, video_.Get(), nullptr, DDBLT_WAIT, nullptr);
  }
  BlitCaptions(record->captionFontHeight);
  return S_OK;
}

// Scales the planes straight into the primary surface at dst, without the composition.
// DDERR_UNSUPPORTED comes back before anything is painted when the picture needs the tint or
// one-to-one placing, or when dst differs in size from the composition. S_FALSE means the planes
// could not be read.
HRESULT CMonitorDrawContext::DrawPlanesIntoWindow(PanelDrawRecord* record, const SubCellLabel* labels,
                                                  CaptionCache* cache, const LineMark* lineMark,
                                                  IDirectDrawSurface7* primary, const RECT& dst) {
  const int W = RectWidth(surfaceRect_), H = RectHeight(surfaceRect_);
  const bool tint = eventHighlight_ && (record->statusMarks[2].on || record->statusMarks[3].on);
  if (!video_ || !primary || !record->planes || !record->planes->data[0] || tint || record->oneToOne ||
      RectWidth(dst) != W || RectHeight(dst) != H)
    return DDERR_UNSUPPORTED;
  HRESULT hr = video_->Restore();
  if (FAILED(hr)) return hr;
  // The captions are painted first, outside the framebuffer's lock, which
  // then covers only the scaling and the keyed copy.
  UpdateOverlay(0, 0, W, H, *record, labels, lineMark, cache);
  bool read = true;
  hr = plat::ddraw::DrawIntoPrimary(primary, dst, [&](uint8_t* bits, long pitch, int, int, int spare) {
    read = ScalePlanesInto(*record, bits, pitch, W, H, spare);
    // Keyed under the same lock as the picture, and only over a picture that was read.
    if (read) KeyCaptionsInto(record->captionFontHeight, bits, pitch, 0);
    return read;
  });
  const int w = record->sourceWidth, h = record->sourceHeight;
  if (hr == DDERR_UNSUPPORTED && W == w + 1 && H == h && !record->fieldDoubling && record->zoomMode != 1 &&
      record->zoomMode != 4) {
    // The placement's extra column on the left lies under the window's edge:
    // the picture goes one to one into the columns after it.
    const RECT after{dst.left + 1, dst.top, dst.right, dst.bottom};
    hr = plat::ddraw::DrawIntoPrimary(primary, after, [&](uint8_t* bits, long pitch, int, int, int spare) {
      ScaleTarget t;
      t.bits = bits, t.pitch = pitch, t.width = w, t.height = h, t.spare = spare;
      read = pictureScaler_->Scale(*record->planes, RECT{0, 0, w, h}, t, record->upsideDown, false);
      // KeyCaptionsInto counts the composition's columns, where the picture starts at 1. Moving
      // the base back by one 4-byte pixel puts column 1 at bits, and a first column of 1 keeps it
      // from writing to the pixel before.
      if (read) KeyCaptionsInto(record->captionFontHeight, bits - 4, pitch, 1);
      return read;
    });
  }
  if (FAILED(hr)) return hr;
  return read ? S_OK : S_FALSE;
}

bool CMonitorDrawContext::ScalePlanesIntoComposition(const PanelDrawRecord& record) {
  DDSURFACEDESC2 desc;
  if (FAILED(composition_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return false;
  // The last argument is the number of unused pixels at a row's end: a pitch of 7936 bytes with
  // 1921 columns leaves 1984 - 1921 = 63.
  const bool read = ScalePlanesInto(record, static_cast<uint8_t*>(desc.lpSurface), desc.lPitch, int(desc.dwWidth),
                                    int(desc.dwHeight), int(desc.lPitch / 4 - long(desc.dwWidth)));
  composition_->Unlock(nullptr);
  return read;
}

// Expects 32-bit pixels with base at the top left; the composition and the window's framebuffer
// both come through here. False means a scaler could not read the planes. A one-to-one, zoomed or
// miniature part that ends up empty is not drawn and counts as success.
bool CMonitorDrawContext::ScalePlanesInto(const PanelDrawRecord& record, uint8_t* base, long pitch, int W, int H,
                                          int spare) {
  const FramePlanes& planes = *record.planes;
  const int w = record.sourceWidth, h = record.sourceHeight;
  // A part of the composition as a target; the rectangle is cut to it.
  auto target = [&](RECT r) {
    r = IntersectRect(r, RECT{0, 0, W, H});
    ScaleTarget t;
    // The target goes back as constructed, and callers whose rectangle may be empty test bits
    // before scaling.
    if (IsRectEmpty(r)) return t;
    t.bits = base + long(r.top) * pitch + long(r.left) * 4;
    t.pitch = pitch;
    t.width = RectWidth(r);
    t.height = RectHeight(r);
    // The room to the right of the part, in pixels: a miniature ending at 1900 in a 1920-wide
    // target has 20 plus the row's own spare.
    t.spare = W - int(r.right) + spare;
    return t;
  };
  const RECT whole{0, 0, w, h};
  bool read = true;
  if (record.oneToOne) {
    const ScaleTarget t = target(RECT{(W - w) / 2, (H - h) / 2, (W + w) / 2, (H + h) / 2});
    if (t.bits) read = pictureScaler_->Scale(planes, whole, t, record.upsideDown, record.fieldDoubling);
  } else if (record.zoomMode == 1 || record.zoomMode == 4) {
    const double* z = record.zoomRect;
    const RECT part = IntersectRect(RECT{int(w * z[0]), int(h * z[1]), int(w * z[2]), int(h * z[3])}, whole);
    // A zoom outside the picture shows nothing of it.
    if (!IsRectEmpty(part)) read = pictureScaler_->Scale(planes, part, target(RECT{0, 0, W, H}), record.upsideDown,
                                                         record.fieldDoubling);
    const ScaleTarget mini = target(RECT{int(0.8 * W), int(0.01 * H), int(0.99 * W), int(0.2 * H)});
    if (read && mini.bits) read = minimapScaler_->Scale(planes, whole, mini, record.upsideDown, record.fieldDoubling);
  } else if (W == w + 1 && H == h && !record.fieldDoubling) {
    // The placement gives the composition one column more than the picture
    // it shows, to the left, under the window's edge. Stretched by that
    // column a picture at its own size blurs and libswscale's one-to-one
    // conversion becomes a full scaling pass (twice the time at 1080p), so
    // it goes one to one into the columns after the first, which repeats
    // its neighbour.
    read = pictureScaler_->Scale(planes, whole, target(RECT{1, 0, W, H}), record.upsideDown, false);
    if (read)
      for (int y = 0; y < H; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(base + long(y) * pitch);
        row[0] = row[1];
      }
  } else {
    read = pictureScaler_->Scale(planes, whole, target(RECT{0, 0, W, H}), record.upsideDown, record.fieldDoubling);
  }
  return read;
}

// Calls put with a source and a target rectangle of equal size for each caption surface that has
// something to show, so put can copy pixel for pixel. The index is the one UpdateOverlay passes to
// Paint; the positions here and the painters there belong together. Higher indices land on top,
// the marks layer last.
void CMonitorDrawContext::PlaceCaptions(int f, int firstColumn,
                                        const std::function<void(int, const RECT&, const RECT&)>& put) const {
  const int W = RectWidth(surfaceRect_), H = RectHeight(surfaceRect_);
  // With f at 20 the left user text starts at row 55 and the right one at row 25.
  const POINT at[kCaptionSurfaces] = {
      {0, 0},
      {0, H - captionSizes_[1].cy},
      {W - captionSizes_[2].cx, H - captionSizes_[2].cy},
      {W - captionSizes_[3].cx, 0},
      {0, 2 * f + 15},
      {W - captionSizes_[5].cx, f + 5},
      {0, 0}};
  for (int i = 0; i < kCaptionSurfaces; ++i) {
    if (!captions_[i]) continue;
    // Only the inked part: the rest is the black key and would show nothing.
    RECT src = IntersectRect(captionInk_[i], RECT{0, 0, captionSizes_[i].cx, captionSizes_[i].cy});
    RECT dst = OffsetRect(src, at[i].x, at[i].y);
    // Cut to the composition without stretching what is left.
    const RECT cut = IntersectRect(dst, RECT{firstColumn, 0, W, H});
    // What the cut took from the target is taken from the source as well: a target from 1910 to
    // 1950 cut at 1920 loses 30 columns at the right of both.
    src = RECT{src.left + cut.left - dst.left, src.top + cut.top - dst.top, src.right + cut.right - dst.right,
               src.bottom + cut.bottom - dst.bottom};
    dst = cut;
    if (IsRectEmpty(dst) || IsRectEmpty(src)) continue;
    put(i, src, dst);
  }
}

void CMonitorDrawContext::BlitCaptions(int f) {
  PlaceCaptions(f, 0, [&](int i, const RECT& src, const RECT& dst) {
    // The blit leaves out pixels of pure black, so the picture shows wherever a painter drew
    // nothing.
    DDCOLORKEY black{0, 0};
    captions_[i]->SetColorKey(DDCKEY_SRCBLT, &black);
    RECT s = src, d = dst;
    composition_->Blt(&d, captions_[i].Get(), &s, DDBLT_WAIT | DDBLT_KEYSRC, nullptr);
  });
}

// Does the keying of BlitCaptions on the CPU, for a target that is given as locked memory. base
// stands for column 0 of the composition, and firstColumn is the first column that may be written.
// A caption surface that cannot be locked is left out of this frame.
void CMonitorDrawContext::KeyCaptionsInto(int f, uint8_t* base, long pitch, int firstColumn) {
  PlaceCaptions(f, firstColumn, [&](int i, const RECT& src, const RECT& dst) {
    DDSURFACEDESC2 desc;
    if (FAILED(captions_[i]->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return;
    const auto* in = static_cast<const uint8_t*>(desc.lpSurface);
    for (int y = 0; y < RectHeight(dst); ++y) {
      const auto* from = reinterpret_cast<const uint32_t*>(in + long(src.top + y) * desc.lPitch) + src.left;
      auto* to = reinterpret_cast<uint32_t*>(base + long(dst.top + y) * pitch) + dst.left;
      // The colour bits alone decide. The top byte is masked off because it says nothing about
      // ink: DrawShadedDisc, for one, sets it to 255.
      for (int x = 0; x < RectWidth(dst); ++x)
        if (from[x] & 0x00FFFFFF) to[x] = from[x];
    }
    captions_[i]->Unlock(nullptr);
  });
}

}  // namespace vorn::render
