/*
 * Builds one panel's frame from a PanelDrawRecord: the source picture is stretched onto the
 * destination, then texts, icons and marks are laid over it through draw_. AttachDevice and
 * SetTarget supply the device, surfaces and source rectangle that Compose and SnapshotToFile read,
 * so they come first. Compose depends on its order: picture copy, fonts, sprite batch, then marks
 * written by the CPU into the locked destination. SnapshotToFile renders the same source into a
 * texture of its own and saves that. Both throw when the stretch fails.
 */
#include "render/hw_accel_view_mng.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vorn::render {

namespace {

constexpr D3DCOLOR kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// The record's texts are fixed-size fields a device may fill to the brim.
std::string Text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }
// Works on array members only: for a pointer, sizeof would give the pointer's size and cut the
// text short.
#define FIELD(f) Text(f, sizeof f)

// Counts bytes. The layout below multiplies it by half the font height to estimate a text's width.
int32_t Len(const std::string& s) { return int32_t(s.size()); }
// Raises odd values by one: 5 becomes 6, and 6 stays 6.
int32_t EvenUp(int32_t v) { return v % 2 != 0 ? v + 1 : v; }

D3DXCOLOR Colour(D3DCOLOR c) { return D3DXCOLOR(c); }

}  // namespace

void CHWAccelView_Mng::AttachDevice(IDirect3DDevice9* device) {
  device_ = device;
  draw_->SetDevice(device);
}

void CHWAccelView_Mng::SetTarget(IDirect3DSurface9* destination, IDirect3DSurface9* source, const RECT& sourceRect) {
  destination_ = destination;
  source_ = source;
  sourceRect_ = sourceRect;
}

void CHWAccelView_Mng::SnapshotMetrics(int32_t w, int32_t h, int32_t* font, int32_t* margin) {
  // Width is tested first, so a wide but low picture still gets the large font: 2560 by 700 gives
  // 27 and 45, 1280 by 720 gives 18 and 28, 704 by 576 gives 12 and 15.
  if (w > 1900) *font = 27, *margin = 45;
  else if (h < 720) *font = 12, *margin = 15;
  else if (h < 1080) *font = 18, *margin = 28;
  else *font = 27, *margin = 45;
}

void CHWAccelView_Mng::Compose(const PanelDrawRecord& r, int32_t, const SubCellLabel* labels,
                               const LineMark* lineMark) {
  CHWAccelViewDraw& d = *draw_;
  const int32_t H = r.captionFontHeight, S = IconSize(H);
  const int32_t L = r.pictureRect.left, T = r.pictureRect.top, R = r.pictureRect.right, B = r.pictureRect.bottom;
  const int32_t X0 = L + margin_, m = margin_;
  const int32_t areaW = r.width, areaH = r.height;
  const D3DXCOLOR C = Colour(
      D3DCOLOR_ARGB(255, GetRValue(r.textColour), GetGValue(r.textColour), GetBValue(r.textColour)));

  if (device_) device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  // A line mark forces mode 1 because it shares the line object with the centre mark, and mode 1
  // sets the solid pattern; the other modes would leave it dashed.
  d.SetMarkGeometry(std::abs(L - R), std::abs(T - B), L, T, lineMark ? 1 : r.marks.centreMarkMode);
  d.EnsureIcons(S);

  // Starts as a failure, so a call without a device ends in the throw below.
  HRESULT copied = D3DERR_INVALIDCALL;
  RECT picture = r.pictureRect;
  if (device_ && (r.zoomMode == 1 || r.zoomMode == 4)) {
    const double sw = r.sourceWidth, sh = r.sourceHeight;
    // Raised to even as the decoder's surfaces want, but never past the
    // picture: an odd-sized picture zoomed to its edge would fail the copy.
    RECT zoom{EvenUp(int32_t(sw * r.zoomRect[0])), EvenUp(int32_t(sh * r.zoomRect[1])),
              EvenUp(int32_t(sw * r.zoomRect[2])), EvenUp(int32_t(sh * r.zoomRect[3]))};
    // For a source 705 pixels wide and a right edge of 1.0, EvenUp gives 706 and the clamp brings
    // it back to 705.
    zoom.left = std::clamp(zoom.left, sourceRect_.left, sourceRect_.right);
    zoom.right = std::clamp(zoom.right, sourceRect_.left, sourceRect_.right);
    zoom.top = std::clamp(zoom.top, sourceRect_.top, sourceRect_.bottom);
    zoom.bottom = std::clamp(zoom.bottom, sourceRect_.top, sourceRect_.bottom);
    zoomSource_ = zoom;
    device_->StretchRect(source_, &zoom, destination_, &picture, D3DTEXF_LINEAR);
    // These factors match CHWAccelDigiZoom_Impl::DrawMinimap, which later draws the frame around
    // this area.
    RECT minimap{int32_t((R - L) * 0.8 + L), int32_t((B - T) * 0.01 + T), int32_t((R - L) * 0.99 + L),
                 int32_t((B - T) * 0.2 + T)};
    // The whole source goes into the corner after the zoomed part has filled the picture; the
    // other way round it would be covered.
    copied = device_->StretchRect(source_, &sourceRect_, destination_, &minimap, D3DTEXF_LINEAR);
  } else if (device_) {
    copied = device_->StretchRect(source_, &sourceRect_, destination_, &picture, D3DTEXF_LINEAR);
  }
  // Thrown before BeginDraw, so no scene or sprite batch is left open.
  if (copied != D3D_OK) throw ERROR_STRETCH_VIEW;

  // Rows 0 to 14, fewer when the picture ends sooner.
  if (T != 0 && r.titleBand) d.FillTitleBand(destination_, RECT{0, 15, R, B});
  const bool flame = r.mark3On != 0, thermal = r.mark4On != 0, sensor = r.mark2On != 0, motion = r.mark1On != 0;
  // DrawText silently skips a slot without a font, so each slot used below is ensured here. Slot
  // 102 is made only when a large text may be needed, at a sixth of the area's height: 180 for
  // 1080 rows.
  d.EnsureFont(100, H);
  d.EnsureFont(101, H);
  if (r.titleBand) d.EnsureFont(103, 11);
  if (flame || thermal) d.EnsureFont(102, areaH / 6);
  if (r.marks.centreMarkMode != 0) d.DrawCrossMark();

  d.BeginDraw();
  int32_t y = m + T;
  const std::string large1 = FIELD(r.largeText1), large2 = FIELD(r.largeText2);
  // The tint changes pixels already on the surface, so it comes before the first text; texts and
  // icons drawn later keep their own colours.
  if ((flame && !large1.empty()) || (thermal && !large2.empty())) d.TintEventArea(destination_, r.pictureRect);
  const std::string line1 = FIELD(r.topLeftLine1), line2 = FIELD(r.topLeftLine2);
  if (r.titleBand) {
    d.DrawText(103, line2.c_str(), Colour(kBlack), RECT{0, 2, R, 15});
    y = y + H + 8;
  }
  bool drewTopLeft = false;
  RECT last{X0, y, R, y + H};
  if (labels) {
    for (int i = 0; i < r.subCellCount; ++i) {
      const SubCellLabel& e = labels[i];
      const RECT cell{e.left, e.top, e.right, e.bottom};
      d.DrawText(100, Text(e.line1, sizeof e.line1).c_str(), C, cell);
      const std::string l2 = Text(e.line2, sizeof e.line2);
      if (!l2.empty()) {
        last = RECT{e.left, e.top + H, R, y + H};
        d.DrawText(100, l2.c_str(), C, last);
        drewTopLeft = true;
      }
    }
  } else {
    if (r.subCellCount == 0 && !line1.empty()) {
      last = RECT{X0, y, R, y + H};
      d.DrawText(100, line1.c_str(), C, last);
      drewTopLeft = true;
      y = y + H + 4;
    }
    const RECT second{X0, y, R, y + H};
    if (!r.line2Centred && !r.titleBand) {
      d.DrawText(100, line2.c_str(), C, second);
      last = second;
      drewTopLeft = true;
    }
  }
  const std::string line3 = FIELD(r.topLeftLine3);
  if (!line3.empty()) {
    // With no top-left text drawn, line 3 goes below the top-left position.
    RECT at = drewTopLeft ? last : RECT{X0, y, R, y + H};
    at.top += H, at.bottom += H;
    d.DrawText(100, line3.c_str(), Colour(kRed), at);
  }

  // The bottom row shared by the status line and the bottom-left and bottom-right texts.
  y = B - H - 5;
  d.DrawText(100, FIELD(r.statusLine).c_str(), C, RECT{X0 + m, y, R, y + H});
  const POINT leftAt{X0 + 5, line1.empty() ? 3 * H + 5 - (2 * H - 5) : 3 * H + 5};
  // Leaves room for eleven characters of half the font height: 99 pixels from the right for H =
  // 18.
  const POINT rightAt{areaW - 11 * (H / 2), H + 5};
  for (auto [text, at] : {std::pair{r.leftUserCaption, leftAt}, std::pair{r.rightUserCaption, rightAt}}) {
    if (!text || !*text) continue;
    const std::string copy(text);
    d.DrawText(100, copy.c_str(), C, RECT{at.x, at.y, R, y + H});
  }
  const std::string topRight = FIELD(r.topRightText);
  // The text is drawn left-aligned, so its start is worked back from the estimated width: ten
  // characters at H = 18 begin 111 pixels before areaW.
  d.DrawText(100, topRight.c_str(), C, RECT{areaW - Len(topRight) * (H / 2) - H - 3, m, R, H + m});
  d.DrawText(100, FIELD(r.bottomLeftText).c_str(), C, RECT{15, y, R, y + H});
  const std::string bottomRight1 = FIELD(r.bottomRightLine1);
  d.DrawText(100, bottomRight1.c_str(), C, RECT{areaW - Len(bottomRight1) * (H / 2) + X0 - 6, y, R, y + H});
  // One text row further up, for the second bottom-right line and the event texts.
  y = areaH - 2 * H - 8 + T;
  const std::string bottomRight2 = FIELD(r.bottomRightLine2);
  if (!bottomRight2.empty())
    d.DrawText(100, bottomRight2.c_str(), C, RECT{areaW - Len(bottomRight2) * (H / 2) + X0 - 4, y, R, y + H});
  const std::string status = FIELD(r.statusText);
  // Two icon widths are kept free on the left, for the motion and sensor icons.
  if (sensor) d.DrawText(101, status.c_str(), Colour(kRed), RECT{m + 2 * S + X0, y, R, y + H});
  const int32_t E = areaH / 6;
  // The width of a large text: computed unsigned and halved, in 64 bits so
  // it cannot wrap.
  auto largeLeft = [&](const std::string& text) {
    // A character counts as half the text height wide, and half the total is taken off the centre:
    // for areaH = 1080 and four characters, 90 * 4 / 2 moves the start 180 pixels left.
    const uint64_t product = uint64_t(uint32_t(E / 2)) * uint64_t(Len(text));
    return areaW / 2 - int32_t(std::min<uint64_t>(product / 2, uint64_t(INT32_MAX / 2))) + X0;
  };
  if (flame) {
    d.DrawText(101, FIELD(r.statusText2).c_str(), Colour(kRed),
               RECT{Len(status) * (H / 2) + 2 * S + 7 + X0, y, R, y + H});
    d.DrawText(102, large1.c_str(), Colour(kWhite), RECT{largeLeft(large1), areaH / 2 - 10, R, y + H});
  }
  if (thermal) {
    d.DrawText(101, FIELD(r.statusText3).c_str(), Colour(kRed),
               RECT{Len(status) * (H / 2) + 2 * S + 7 + X0, y, R, y + H});
    // Sits higher than the flame text: for areaH = 1080 the tops are 450 here and 530 there.
    d.DrawText(102, large2.c_str(), Colour(kWhite), RECT{largeLeft(large2), areaH / 2 - E / 2, R, y + H});
  }
  // Icons follow all the texts because DrawIcon leaves its scaling on the sprite, which would
  // distort text drawn afterwards.
  const int32_t iconTop = B - H - S - 4;
  if (motion) d.DrawIcon(208, 0, 0, S, r.pictureRect, POINT{m + L, iconTop});
  if (sensor) d.DrawIcon(207, 0, 0, S, r.pictureRect, POINT{m + S + L, iconTop});
  // Flame and thermal icons share this place. The status text's length is counted even when the
  // sensor mark is off.
  const int32_t eventX = m + S + Len(status) * (H / 2) + L;
  if (flame) d.DrawIcon(203, 0, 0, S, r.pictureRect, POINT{eventX, iconTop});
  if (thermal) d.DrawIcon(209, 0, 0, S, r.pictureRect, POINT{eventX, iconTop});
  // The batch has to be finished before the surface is locked, so that the marks below are written
  // over the drawn texts and icons.
  d.EndDraw();

  const bool zoomMark = r.oneToOne == 0 && (r.zoomMode == 1 || r.zoomMode == 4 || r.zoomMode == 2);
  if ((zoomMark || r.marks.framedRectFlag) && destination_) {
    D3DLOCKED_RECT locked{};
    D3DSURFACE_DESC desc{};
    destination_->GetDesc(&desc);
    // One lock serves both marks; if it fails, they are left out and the frame still counts as
    // drawn.
    if (SUCCEEDED(destination_->LockRect(&locked, nullptr, 0))) {
      const LockedPixels px{static_cast<uint8_t*>(locked.pBits), locked.Pitch / 4, int32_t(desc.Width),
                            int32_t(desc.Height)};
      if (zoomMark) d.DrawZoomMark(r.pictureRect, px, r.zoomRect, r.zoomMode == 2 ? 302 : 303);
      if (r.marks.framedRectFlag) d.DrawFramedRect(r.pictureRect, px, r.marks.framedRect, 0);
      destination_->UnlockRect();
    }
  }
  // Line marks come in 1920 by 1080 coordinates and are scaled to the area: x = 960 in a 1280-wide
  // area becomes 640. The products are taken in 64 bits so that they cannot overflow.
  if (lineMark)
    d.DrawLineMark(int32_t(int64_t(lineMark->x1) * areaW / 1920), int32_t(int64_t(lineMark->y1) * areaH / 1080),
                   int32_t(int64_t(lineMark->x2) * areaW / 1920), int32_t(int64_t(lineMark->y2) * areaH / 1080),
                   lineMark->penWidth, lineMark->colour);
  // Reached only when the picture was copied, since a failed stretch has thrown by now.
  drawn_ = 1;
}

void CHWAccelView_Mng::SnapshotToFile(const char* line1, const char* line2, const PanelDrawRecord& r,
                                      const char* path) {
  // Cleared first, so an early return or a throw leaves it reading as not saved.
  snapshotSaved_ = false;
  if (!device_ || !path) return;
  CHWAccelViewDraw& d = *draw_;
  const int32_t W = r.snapshotWidth, Hs = r.snapshotHeight, P = r.pictureRect.right;
  const int32_t S = IconSize(r.captionFontHeight), m = margin_;
  // The band adds 20 rows below the picture; the picture itself keeps Hs rows.
  const int32_t band = r.snapshotBand ? 20 : 0;
  int32_t f = 0, bottom = 0;
  SnapshotMetrics(W, Hs, &f, &bottom);
  if (W <= 0 || Hs <= 0) throw ERROR_STRETCH_SNAPSHOT;
  const D3DXCOLOR C = Colour(
      D3DCOLOR_ARGB(255, GetRValue(r.textColour), GetGValue(r.textColour), GetBValue(r.textColour)));

  // The caller's render target comes back afterwards: the frame's Compose
  // draws into it.
  ComPtr<IDirect3DSurface9> callerTarget;
  device_->GetRenderTarget(0, callerTarget.Receive());
  // Puts the render target back on each way out, throws included. It is declared after
  // callerTarget, so it runs while that reference is still held.
  struct Restore {
    IDirect3DDevice9* device;
    IDirect3DSurface9* target;
    ~Restore() {
      if (target) device->SetRenderTarget(0, target);
    }
  } restore{device_, callerTarget.Get()};

  ComPtr<IDirect3DTexture9> texture;
  ComPtr<IDirect3DSurface9> level;
  if (FAILED(D3DXCreateTexture(device_, UINT(W), UINT(Hs + band), D3DX_DEFAULT, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                               D3DPOOL_DEFAULT, texture.Receive())) ||
      FAILED(texture->GetSurfaceLevel(0, level.Receive())))
    throw ERROR_STRETCH_SNAPSHOT;
  device_->SetRenderTarget(0, level.Get());
  // The copy below fills only the first Hs rows, so this clear is what makes the band black.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, kBlack, 1.0f, 0);
  const RECT into{0, 0, W, Hs};
  if (device_->StretchRect(source_, &sourceRect_, level.Get(), &into, D3DTEXF_LINEAR) != D3D_OK)
    throw ERROR_STRETCH_SNAPSHOT;
  ComPtr<IDirect3DSurface9> offscreen;
  device_->CreateOffscreenPlainSurface(UINT(W), UINT(Hs + band), D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, offscreen.Receive(),
                                       nullptr);
  // Slot 104 serves snapshots, so their font size does not force the panel's fonts to be made
  // again.
  d.EnsureFont(104, f);
  const RECT Q{0, 0, W, Hs + band};
  if (r.snapshotCaption) {
    if (line1 && *line1) d.DrawText(104, line1, C, RECT{5, 2, P, f});
    // Its rectangle is as tall as the font: ending at f, above its top of
    // 20, it would clip the line away at every size below 1080 rows.
    if (line2) d.DrawText(104, line2, C, RECT{m, 20, P, 20 + f});
  }
  if (r.snapshotTime) d.DrawText(104, FIELD(r.statusLine).c_str(), C, RECT{m, Hs - bottom, P, Hs - bottom + f});
  const std::string status = FIELD(r.statusText);
  if (r.mark2On) d.DrawText(104, status.c_str(), Colour(kRed), RECT{m + 2 * S, Hs - 2 * f - 8, P, Hs});
  // Flame and thermal texts share this place, after the estimated width of the sensor text.
  const RECT eventAt{2 * S + 7 + Len(status) * (f / 2), Hs - 2 * f - 8, P, Hs - f - 8};
  if (r.mark3On) d.DrawText(104, FIELD(r.statusText2).c_str(), Colour(kRed), eventAt);
  if (r.mark4On) d.DrawText(104, FIELD(r.statusText3).c_str(), Colour(kRed), eventAt);
  if (r.snapshotBand) d.DrawText(104, FIELD(r.snapshotLine).c_str(), C, RECT{m, Q.bottom - f, P, Q.bottom});
  // The finished image is copied from the render target to a plain surface and saved from there.
  // If that surface could not be made or filled, snapshotSaved_ stays false. A path containing
  // ".bmp" gives a BMP file, and other paths give a JPG.
  if (offscreen && SUCCEEDED(D3DXLoadSurfaceFromSurface(offscreen.Get(), nullptr, &Q, level.Get(), nullptr, &Q,
                                                        D3DX_DEFAULT, 0xFF000000u)))
    snapshotSaved_ = SUCCEEDED(D3DXSaveSurfaceToFileA(path, std::strstr(path, ".bmp") ? D3DXIFF_BMP : D3DXIFF_JPG,
                                                      offscreen.Get(), nullptr, &Q));
}

}  // namespace vorn::render
