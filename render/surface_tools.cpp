/*
 * Paints bitmaps, text, ellipses and colour keys onto DirectDraw surfaces, and shows a status
 * message on the monitors. Resource and file pictures become a 32-bit GDI bitmap and go through
 * the same painter as a caller's own bitmap. Colour keys and fills first ask the video surface how
 * it stores a colour, by drawing one pixel and reading it back. The status path clears the
 * surfaces, writes text on each RGB video surface, blits that to its composition and presents once
 * at the end.
 */
#include <algorithm>
#include <cstring>

#include "render/dib_bitmap.h"
#include "render/display.h"

namespace vorn::render {
namespace {

// A surface whose description cannot be read counts as RGB here.
bool IsFourCC(IDirectDrawSurface7& s) {
  DDSURFACEDESC2 d;
  return SUCCEEDED(s.GetSurfaceDesc(&d)) && (d.ddpfPixelFormat.dwFlags & DDPF_FOURCC);
}

// Draws through GDI onto an RGB surface.
template <class F>
HRESULT WithDc(IDirectDrawSurface7& s, F draw) {
  HDC dc = nullptr;
  HRESULT hr = s.GetDC(&dc);
  if (FAILED(hr)) return hr;
  // The result of draw is not seen here; a callable that can fail has to pass it out through a
  // captured variable, as PaintTextLine does.
  draw(dc);
  return s.ReleaseDC(dc);
}

}  // namespace

HRESULT CMonitorDrawContext::PaintBitmap(HBITMAP bitmap, int width, int height) {
  if (!bitmap || !video_) return E_INVALIDARG;
  if (IsFourCC(*video_)) return E_NOTIMPL;
  BITMAP info;
  if (!GetObject(bitmap, sizeof info, &info)) return E_INVALIDARG;
  // One zero is enough to take both sizes from the bitmap. PaintDib passes 0, 0 to paint unscaled.
  if (width == 0 || height == 0) width = info.bmWidth, height = info.bmHeight;
  return WithDc(*video_, [&](HDC dc) {
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, bitmap);
    // Drops surplus rows and columns when shrinking; the default mode would combine them with AND
    // and darken the picture.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, width, height, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The bitmap must be out of the device context before PaintDib deletes it, as GDI does not
    // delete a selected bitmap.
    SelectObject(src, old);
    DeleteDC(src);
  });
}

namespace {

HBITMAP BitmapOf(const CDIBitmap& dib) {
  std::vector<uint32_t> pixels(size_t(dib.GetWidth()) * size_t(dib.GetHeight()));
  for (int y = 0; y < dib.GetHeight(); ++y)
    for (int x = 0; x < dib.GetWidth(); ++x) pixels[size_t(y) * size_t(dib.GetWidth()) + size_t(x)] = dib.PixelAt(x, y);
  // CreateBitmap copies the pixels, so the vector may go; the caller owns the handle and deletes
  // it.
  return CreateBitmap(dib.GetWidth(), dib.GetHeight(), 1, 32, pixels.data());
}

}  // namespace

HRESULT CMonitorDrawContext::PaintBitmapResource(int id) {
  CDIBitmap dib;
  if (!dib.LoadResource(id)) return E_INVALIDARG;
  return PaintDib(dib);
}

HRESULT CMonitorDrawContext::PaintBitmapFile(const std::string& path) {
  CDIBitmap dib;
  if (!dib.Load(path)) return E_INVALIDARG;
  return PaintDib(dib);
}

HRESULT CMonitorDrawContext::PaintDib(const CDIBitmap& dib) {
  HBITMAP bitmap = BitmapOf(dib);
  const HRESULT hr = PaintBitmap(bitmap, 0, 0);
  DeleteObject(bitmap);
  return hr;
}

void CMonitorDrawContext::MaskShift(DWORD mask, int* shift, int* bits) {
  int s = 0, b = 0;
  // A zero mask gives 0 and 0; without this test the first loop would never end. 0xF800 gives
  // shift 11 and 5 bits.
  if (mask) {
    while (!(mask & 1)) mask >>= 1, ++s;
    while (mask & 1) mask >>= 1, ++b;
  }
  if (shift) *shift = s;
  if (bits) *bits = b;
}

DWORD CMonitorDrawContext::ColorToSurfaceValue(COLORREF colour) {
  if (!video_ || IsFourCC(*video_)) return CLR_INVALID;
  // Through GDI into pixel (0, 0) and back under a lock, as the surface stores it.
  DWORD kept = 0;
  DDSURFACEDESC2 d;
  if (FAILED(video_->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return CLR_INVALID;
  // Written back under the second lock, so a successful query leaves the picture as it was.
  kept = *static_cast<DWORD*>(d.lpSurface);
  video_->Unlock(nullptr);
  if (FAILED(WithDc(*video_, [&](HDC dc) { SetPixel(dc, 0, 0, colour); }))) return CLR_INVALID;
  if (FAILED(video_->Lock(nullptr, &d, DDLOCK_WAIT, nullptr))) return CLR_INVALID;
  DWORD value = *static_cast<DWORD*>(d.lpSurface);
  *static_cast<DWORD*>(d.lpSurface) = kept;
  video_->Unlock(nullptr);
  const DWORD bits = d.ddpfPixelFormat.dwRGBBitCount;
  // On a 16-bit surface the DWORD spans two pixels, and this keeps the low one, pixel (0, 0). At
  // 32 bits the shift would be undefined, hence the test.
  if (bits < 32) value &= (1u << bits) - 1;
  // Clears bits that carry no colour, such as the top byte of an XRGB pixel, which also keeps such
  // a value distinct from CLR_INVALID.
  return value & (d.ddpfPixelFormat.dwRBitMask | d.ddpfPixelFormat.dwGBitMask | d.ddpfPixelFormat.dwBBitMask);
}

HRESULT CMonitorDrawContext::SetSourceColorKey(COLORREF colour, bool captions) {
  const DWORD value = ColorToSurfaceValue(colour);
  // A missing video surface ends here too, so video_ may be used below.
  if (value == CLR_INVALID) return E_FAIL;
  // Equal ends make the key match exactly one stored value. It is measured on the video surface,
  // so captions must share that pixel format.
  DDCOLORKEY key{value, value};
  if (!captions) return video_->SetColorKey(DDCKEY_SRCBLT, &key);
  for (auto& c : captions_)
    if (c) c->SetColorKey(DDCKEY_SRCBLT, &key);
  return S_OK;
}

HRESULT CMonitorDrawContext::FillWithColorKey(COLORREF colour) {
  const DWORD value = ColorToSurfaceValue(colour);
  if (value == CLR_INVALID) return E_FAIL;
  DDBLTFX fx;
  fx.dwFillColor = value;
  return video_->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

HRESULT CMonitorDrawContext::PaintEllipse(const DiscBlock& disc, int aw, int ah) {
  auto& marks = captions_[6];
  if (!marks) return E_POINTER;
  int x = 0, y = 0;
  // Mode 0 stays at the top left, 1 goes to the bottom right, and the others centre. A 20x20 disc
  // in 100x80 lands at (80, 57) in mode 1 and at (40, 30) when centred.
  if (disc.positionMode == 1) x = aw - disc.width, y = ah - disc.height - 3;
  else if (disc.positionMode != 0) x = aw / 2 - disc.width / 2, y = ah / 2 - disc.height / 2;
  return WithDc(*marks, [&](HDC dc) {
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(2, 2, 2));
    HBRUSH brush = CreateSolidBrush(disc.colour);
    HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, brush);
    Ellipse(dc, x, y, x + disc.width, y + disc.height);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
  });
}

HRESULT CMonitorDrawContext::PaintTextLine(const char* text, int x, int y, COLORREF colour) {
  if (!video_ || !text || !*text) return E_INVALIDARG;
  if (IsFourCC(*video_)) return E_NOTIMPL;
  HRESULT result = S_OK;
  const HRESULT hr = WithDc(*video_, [&](HDC dc) { result = DrawOutlinedText(dc, font_, text, x, y, 0, colour); });
  return FAILED(hr) ? hr : result;
}

HRESULT CDisplay::ShowStatusMessage(DWORD fill, const char* line1, const char* line2, const char* line3) {
  if (m_monitors.empty()) return E_FAIL;
  HRESULT hr = ClearSurfaces(fill);
  if (FAILED(hr)) return hr;
  const bool second = line2 && *line2;
  const char* lines[3] = {line1, line2, line3};
  // Without a second line the third moves up into its place at 18.
  const int ys[3] = {5, 18, second ? 30 : 18};
  for (auto& node : m_monitors) {
    DDSURFACEDESC2 d;
    if (FAILED(node->video->GetSurfaceDesc(&d))) continue;
    if (d.ddpfPixelFormat.dwFlags & DDPF_FOURCC) {
      // Remembered while the loop goes on, so one FourCC surface does not keep the message off the
      // other monitors.
      hr = E_NOTIMPL;
      continue;
    }
    HDC dc = nullptr;
    if (FAILED(node->video->GetDC(&dc))) continue;
    HFONT font = CreateFontA(-11, 0, 0, 0, 600, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    for (int i = 0; i < 3; ++i)
      if (lines[i] && *lines[i]) TextOutA(dc, 5, ys[i], lines[i], int(std::strlen(lines[i])));
    SelectObject(dc, old);
    DeleteObject(font);
    // Released before the blit, as DirectDraw treats a surface as busy while its device context is
    // out.
    node->video->ReleaseDC(dc);
    // The video surface goes to the composition as a frame would.
    RECT all{0, 0, RectWidth(m_surfaceRect), RectHeight(m_surfaceRect)};
    node->composition->Blt(&all, node->video.Get(), nullptr, DDBLT_WAIT, nullptr);
  }
  const HRESULT present = PresentFrame();
  return FAILED(present) ? present : hr;
}

}  // namespace vorn::render
