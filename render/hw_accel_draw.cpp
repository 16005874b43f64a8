/*
 * Caches Direct3D fonts and icon textures, draws them through one shared sprite, and paints boxes,
 * bands and tints straight into locked surface memory. CHWAccelViewDraw makes the sprite and lends
 * it, with the device, to the font and icon caches, which keep both as plain pointers. Callers set
 * the device, ensure the fonts and icons they need, then draw between BeginDraw and EndDraw;
 * drawing a font or icon that was not ensured does nothing. The pixel painters work on a
 * LockedPixels and stay within its width and height.
 */
#include "render/hw_accel_draw.h"

#include <algorithm>
#include <cmath>

#include "render/resources.h"

namespace vorn::render {

namespace {

constexpr int32_t kSlotTitleBand = 103;
// The sprite multiplies each texel by this colour, so white icon pixels come out pale yellow: red
// and green stay full, blue drops to 0x78.
constexpr D3DCOLOR kIconColour = 0xFFFFFF78;
constexpr D3DCOLOR kCrossGrey = 0xFF808080, kCrossWhite = 0xFFFFFFFF, kRectangleGrey = 0xFFC8C8C8;
// Line patterns are read bit by bit: 0xCCCCCCCC repeats two bits on and two off, giving dashes,
// and all ones give an unbroken line.
constexpr DWORD kDashed = 0xCCCCCCCC, kSolid = 0xFFFFFFFF;

// COLORREF keeps red in its lowest byte and D3DCOLOR keeps blue there, so the channels are taken
// apart and repacked: 0x000000FF (red) becomes 0xFFFF0000.
D3DCOLOR FromColorref(COLORREF c) { return D3DCOLOR_ARGB(255, GetRValue(c), GetGValue(c), GetBValue(c)); }

// Writes the first three bytes (blue, green, red) of a pixel inside the surface.
void Put(const LockedPixels& px, int col, int row, uint8_t b, uint8_t g, uint8_t r) {
  // Must come before the offset is computed: a negative column or row cast to size_t would turn
  // into a huge index.
  if (col < 0 || row < 0 || col >= px.width || row >= px.height) return;
  uint8_t* p = px.bits + (size_t(row) * size_t(px.p) + size_t(col)) * 4;
  p[0] = b, p[1] = g, p[2] = r;
}

// The box of a selection or framed rectangle: three-pixel vertical edges,
// two-row top and bottom edges, the bottom only between the vertical edges.
void DrawBox(const LockedPixels& px, int x0, int y0, int x1, int y1, uint8_t b, uint8_t g, uint8_t r) {
  // A box whose right edge lies beyond the row's pitch is dropped whole, not cut at the edge.
  if (x1 > px.p) return;
  // Only the rows and columns of the surface are visited.
  const int rowFrom = std::max(y0, 0), rowTo = std::min(y1, px.height - 1);
  const int colFrom = std::max(x0, 0), colTo = std::min(x1, px.width - 1);
  for (int row = rowFrom; row <= rowTo; ++row)
    for (int col = colFrom; col <= colTo; ++col) {
      // The loops run from x0 to x1, which trims the outer side of each edge: x0 = 10 and x1 = 50
      // paint columns 10, 11, 49 and 50.
      const bool vertical = (x0 - 2 < col && col < x0 + 2) || (x1 - 2 < col && col < x1 + 2);
      const bool top = y0 - 2 < row && row < y0 + 2;
      const bool bottom = y1 - 2 < row && row < y1 + 2 && x0 < col && col < x1;
      if (vertical || top || bottom) Put(px, col, row, b, g, r);
    }
}

// Rounds halves up for values of zero and above: 2.4 gives 2 and 2.5 gives 3.
int Round(double v) { return int(v + 0.5); }

// Whole-surface lock; null bits when the lock fails.
LockedPixels Lock(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked) {
  LockedPixels px;
  D3DSURFACE_DESC desc{};
  // The lock comes last, so a result with null bits leaves nothing to unlock. When bits is set,
  // the caller owes the surface an UnlockRect.
  if (!surface || FAILED(surface->GetDesc(&desc)) || FAILED(surface->LockRect(locked, nullptr, 0))) return px;
  px.bits = static_cast<uint8_t*>(locked->pBits);
  // The pitch is in bytes and may be larger than the visible row, so offsets are built from p
  // while width only bounds the columns.
  px.p = locked->Pitch / 4;
  px.width = int32_t(desc.Width);
  px.height = int32_t(desc.Height);
  return px;
}

}  // namespace

// ---- fonts

void CHWAccelFont_Impl::SetDevice(IDirect3DDevice9* device, ID3DXSprite* sprite) {
  // Fonts of another device cannot draw here: every slot is made again.
  if (device != device_) ReleaseAll();
  device_ = device;
  sprite_ = sprite;
  // Makes the next EnsureFont call create its font without looking at the cache.
  fontsCreated_ = false;
}

// Creates a font only when the slot is missing or its height changed, so calling it for every
// frame is cheap. The first call after SetDevice creates in any case.
void CHWAccelFont_Impl::EnsureFont(int32_t slot, int32_t height) {
  if (!device_) return;
  if (!fontsCreated_) {
    Create(slot, height);
    fontsCreated_ = true;
    return;
  }
  auto it = fonts_.find(slot);
  if (it == fonts_.end() || it->second->height != height) Create(slot, height);
}

CHWAccelFont_Impl::Entry* CHWAccelFont_Impl::Create(int32_t slot, int32_t height) {
  if (!device_) return nullptr;
  // An existing entry is reused and only its font replaced, so an Entry pointer from FindFont
  // stays valid when the height changes.
  auto& entry = fonts_[slot];
  if (entry) entry->font.Reset();
  else entry = std::make_unique<Entry>();
  D3DXCreateFontA(device_, height, 0, 400, 1, FALSE, 1, 0, 0, 48, "Sans-serif", entry->font.Receive());
  entry->height = height;
  ++created_;
  return entry.get();
}

CHWAccelFont_Impl::Entry* CHWAccelFont_Impl::FindFont(int32_t slot) {
  if (!device_) return nullptr;
  auto it = fonts_.find(slot);
  return it == fonts_.end() ? nullptr : it->second.get();
}

void CHWAccelFont_Impl::DrawText(int32_t slot, const char* text, const D3DXCOLOR& colour, const RECT& rect) {
  Entry* entry = FindFont(slot);
  if (!entry || !entry->font || !text) return;
  // Only left and top are shifted. The text is aligned left and top, so that moves the glyphs
  // while the right and bottom clip limits stay put.
  auto pass = [&](int dx, int dy, const D3DXCOLOR& c) {
    RECT r{rect.left + dx, rect.top + dy, rect.right, rect.bottom};
    entry->font->DrawTextA(sprite_, text, -1, &r, DT_LEFT_TOP, D3DCOLOR(c));
    ++passes_;
  };
  // The outline passes come first so that the final pass in the text colour lies on top of them.
  if (slot != kSlotTitleBand) {
    pass(1, 1, outline_);
    pass(-1, 1, outline_);
    pass(-1, -1, outline_);
    pass(1, -1, outline_);
  }
  pass(0, 0, colour);
}

// DrawIcon leaves its scaling on the shared sprite. Without this reset at the start of a frame,
// text would be drawn with the last icon's scale.
void CHWAccelFont_Impl::ResetTransform() {
  if (!device_ || !sprite_) return;
  D3DXMATRIX identity;
  sprite_->SetTransform(D3DXMatrixIdentity(&identity));
}

void CHWAccelFont_Impl::ReleaseAll() { fonts_.clear(); }

// ---- icons

int CHWAccelIcon_Impl::ResourceOf(int32_t code) {
  switch (code) {
    case 203: return 289;
    case 206:
    case 207: return 216;
    case 208: return 214;
    case 209: return 375;
    default: return 0;
  }
}

void CHWAccelIcon_Impl::SetDevice(IDirect3DDevice9* device, ID3DXSprite* sprite) {
  if (device != device_) ReleaseAll();
  device_ = device;
  sprite_ = sprite;
}

void CHWAccelIcon_Impl::EnsureIcons(int32_t size) {
  // Code 206 is not loaded here, although ResourceOf gives it the same bitmap as 207; it needs its
  // own EnsureIcon call.
  for (int32_t code : {208, 207, 203, 209}) EnsureIcon(code, size);
}

void CHWAccelIcon_Impl::EnsureIcon(int32_t code, int32_t size) {
  if (!device_) return;
  auto it = icons_.find(code);
  if (it == icons_.end() || it->second->size != size) LoadIcon(code, size);
}

CHWAccelIcon_Impl::Entry* CHWAccelIcon_Impl::LoadIcon(int32_t code, int32_t size) {
  if (!device_) return nullptr;
  auto it = icons_.find(code);
  // The entry is taken out of the map before loading. If the load fails it is destroyed, so
  // DrawIcon finds nothing and the next EnsureIcon tries again.
  std::unique_ptr<Entry> entry = it != icons_.end() ? std::move(it->second) : std::make_unique<Entry>();
  if (it != icons_.end()) icons_.erase(it);
  entry->texture.Reset();
  ++loads_;
  const std::vector<uint8_t> bytes = BitmapResource(ResourceOf(code));
  // The colour key 0xFF000000 turns opaque black texels transparent, which is why the icon bitmaps
  // can have a plain black background.
  if (bytes.empty() ||
      FAILED(D3DXCreateTextureFromFileInMemoryEx(device_, bytes.data(), UINT(bytes.size()), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                 D3DPOOL_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0xFF000000u, nullptr,
                                                 nullptr, entry->texture.Receive())))
    return nullptr;
  // The size is kept only to notice a change; the texture is not resized to it, as DrawIcon does
  // the scaling.
  entry->size = size;
  return (icons_[code] = std::move(entry)).get();
}

void CHWAccelIcon_Impl::DrawIcon(int32_t code, int32_t, int32_t, int32_t size, const RECT&, POINT position) {
  auto it = icons_.find(code);
  if (it == icons_.end() || !sprite_ || size <= 0) return;
  // Icons are treated as 16 by 16 texels and scaled to the wanted size. For size 32, s is 2 and
  // side is 16.
  const float s = float(size) / 16.0f;
  D3DXMATRIX scaling;
  sprite_->SetTransform(D3DXMatrixScaling(&scaling, s, s, 1.0f));
  const LONG side = LONG(float(size) / s);
  const RECT source{0, 0, side, side};
  // The transform scales the position too, so it is divided by s first: x = 100 at scale 2 is
  // passed as 50 and lands on 100 again.
  const D3DXVECTOR3 at{float(position.x) / s, float(position.y) / s, 0.0f};
  sprite_->Draw(it->second->texture.Get(), &source, nullptr, &at, kIconColour);
}

void CHWAccelIcon_Impl::ReleaseAll() { icons_.clear(); }

// ---- lines

void CHWAccelLine_Impl::SetDevice(IDirect3DDevice9* device) {
  device_ = device;
  line_.Reset();
  if (!device_) return;
  D3DXCreateLine(device_, line_.Receive());
  if (!line_) return;
  line_->SetAntialias(TRUE);
  line_->SetWidth(2.0f);
}

void CHWAccelLine_Impl::ReleaseLine() { line_.Reset(); }

void CHWAccelLine_Impl::SetGeometry(int32_t w, int32_t h, int32_t x, int32_t y, int32_t mode) {
  if (w != width_ || h != height_ || mode != mode_) {
    if (mode == 1) {
      // Eleven points of the horizontal arm, around the middle: a 600 by 400 picture at the origin
      // gives x from 250 to 350 in steps of 10, at y = 199.
      for (int i = 25; i <= 35; ++i)
        points_[i - 25] = {float(w) / 60.0f * float(i) + float(x), float(h) / 2.0f - 1 + float(y)};
      // The vertical arm fills entries 11 to 21: the same 600 by 400 picture gives y from 150 to
      // 250 in steps of 10, at x = 299.
      for (int i = 15; i <= 25; ++i)
        points_[11 + i - 15] = {float(w) / 2.0f - 1 + float(x), float(h) / 40.0f * float(i) + float(y)};
      count_ = 22;
    } else {
      const float l = float(3 * w / 8), t = float(3 * h / 8), r = float(5 * w / 8), b = float(5 * h / 8);
      // The fifth point repeats the first, so that drawing neighbouring pairs closes the
      // rectangle.
      points_[0] = {l, t}, points_[1] = {l, b}, points_[2] = {r, b}, points_[3] = {r, t}, points_[4] = {l, t};
      count_ = 5;
    }
  }
  width_ = w, height_ = h, mode_ = mode;
  // The pattern is set on each call, even with unchanged geometry, because a line object made for
  // a new device does not carry the old one's pattern.
  if (!line_) return;
  if (mode == 1) {
    line_->SetPattern(kSolid);
  } else {
    line_->SetPattern(kDashed);
    line_->SetPatternScale(1.0f);
  }
}

void CHWAccelLine_Impl::DrawMark() {
  if (!line_) return;
  line_->Begin();
  // Each pair of neighbouring points is one segment; with no geometry set, count_ is 0 and nothing
  // is drawn.
  for (int i = 0; i + 1 < count_; ++i) {
    D3DCOLOR colour = kRectangleGrey;
    if (mode_ == 1) {
      if (i == 10) continue;  // the gap between the row and the column
      colour = i % 2 == 0 ? kCrossGrey : kCrossWhite;
    }
    const D3DXVECTOR2 segment[2] = {{points_[i].x, points_[i].y}, {points_[i + 1].x, points_[i + 1].y}};
    line_->Draw(segment, 2, colour);
  }
  line_->End();
}

void CHWAccelLine_Impl::DrawSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, COLORREF colour) {
  if (!line_) return;
  line_->Begin();
  line_->SetWidth(float(width));
  const D3DXVECTOR2 segment[2] = {{float(x1), float(y1)}, {float(x2), float(y2)}};
  line_->Draw(segment, 2, FromColorref(colour));
  line_->End();
}

// ---- software marks

void CHWAccelDigiZoom_Impl::DrawSelectionBox(const RECT&, const LockedPixels& px, const double zoom[4]) {
  if (!px.bits) return;
  // The four values are used as surface pixels (left, top, right, bottom), whereas DrawMinimap
  // takes them as fractions.
  DrawBox(px, Round(zoom[0]), Round(zoom[1]), Round(zoom[2]), Round(zoom[3]), 0xFF, 0x00, 0x80);
}

void CHWAccelDigiZoom_Impl::DrawFramedRect(const RECT&, const LockedPixels& px, const int32_t rect[4]) {
  if (!px.bits) return;
  DrawBox(px, rect[0], rect[1], rect[2], rect[3], 0xF8, 0xED, 0x23);
}

void CHWAccelDigiZoom_Impl::DrawMinimap(const RECT& pic, const LockedPixels& px, const double zoom[4]) {
  if (!px.bits) return;
  const double w = pic.right - pic.left, h = pic.bottom - pic.top;
  // The box spans 80 to 99 percent of the picture's width and 1 to 20 percent of its height.
  // CHWAccelView_Mng::Compose copies the small picture into a rectangle built from the same
  // factors, so change both together.
  const int bx0 = int(w * 0.8 + pic.left), bx1 = int(w * 0.99 + pic.left);
  const int by0 = int(h * 0.01 + pic.top), by1 = int(h * 0.2 + pic.top);
  // Maps the zoom fractions into the box: for a box from 800 to 990, a left edge of 0.5 falls on
  // column 895 and a right edge of 1.0 on 990.
  const int ix0 = int((bx1 - bx0) * zoom[0] + bx0), ix1 = int((bx1 - bx0) * zoom[2] + bx0);
  const int iy0 = int((by1 - by0) * zoom[1] + by0), iy1 = int((by1 - by0) * zoom[3] + by0);
  const int rowFrom = std::max(by0, 0), rowTo = std::min(by1, px.height - 1);
  const int colFrom = std::max(bx0, 0), colTo = std::min(bx1, px.width - 1);
  for (int row = rowFrom; row <= rowTo; ++row)
    for (int col = colFrom; col <= colTo; ++col) {
      if (col == bx0 || col == bx1 || ((row == by0 || row == by1) && bx0 < col && col < bx1))
        Put(px, col, row, 0xA0, 0xA0, 0xA0);
      // Written after the grey frame, so the zoom rectangle wins where the two share pixels.
      if ((iy0 <= row && row <= iy1 && (col == ix0 || col == ix1)) ||
          ((row == iy0 || row == iy1) && ix0 < col && col < ix1))
        Put(px, col, row, 0x00, 0x80, 0xFF);
    }
}

// ---- the whole

CHWAccelViewDraw::CHWAccelViewDraw()
    : fonts_(std::make_shared<CHWAccelFont_Impl>()),
      icons_(std::make_shared<CHWAccelIcon_Impl>()),
      lines_(std::make_shared<CHWAccelLine_Impl>()),
      zoom_(std::make_shared<CHWAccelDigiZoom_Impl>()) {}

CHWAccelViewDraw::~CHWAccelViewDraw() { ReleaseAll(); }

void CHWAccelViewDraw::SetDevice(IDirect3DDevice9* device) {
  // The same device again keeps the sprite, fonts and icons as they are.
  if (device == device_) return;
  device_ = device;
  sprite_.Reset();
  if (device_) D3DXCreateSprite(device_, sprite_.Receive());
  // Runs after the new sprite exists, since the caches store the raw pointer and the old sprite
  // has already been released.
  icons_->SetDevice(device_, sprite_.Get());
  fonts_->SetDevice(device_, sprite_.Get());
  lines_->SetDevice(device_);
}

void CHWAccelViewDraw::ReleaseAll() {
  icons_->ReleaseAll();
  fonts_->ReleaseAll();
  lines_->ReleaseLine();
  sprite_.Reset();
}

void CHWAccelViewDraw::DrawZoomMark(const RECT& picture, const LockedPixels& px, const double zoom[4], int32_t code) {
  if (code == 302) zoom_->DrawSelectionBox(picture, px, zoom);
  else if (code == 303) zoom_->DrawMinimap(picture, px, zoom);
}

void CHWAccelViewDraw::BeginDraw() {
  if (device_) device_->BeginScene();
  // Sorting by texture lets the sprite batch its draws, so they reach the device when it is
  // flushed or ended, not at each call. Device state is not saved, so changes made by the sprite
  // remain afterwards.
  if (sprite_) sprite_->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE | D3DXSPRITE_DONOTSAVESTATE);
  fonts_->ResetTransform();
}

void CHWAccelViewDraw::EndDraw() {
  // Ending the sprite sends its batched draws to the device, so it has to happen before the scene
  // is closed.
  if (sprite_) sprite_->End();
  if (device_) device_->EndScene();
}

void CHWAccelViewDraw::FillTitleBand(IDirect3DSurface9* surface, const RECT& rect) {
  D3DLOCKED_RECT locked{};
  const LockedPixels px = Lock(surface, &locked);
  if (!px.bits) return;
  // The band ends at rect.top, and left and right are ignored: a top of 15 whitens rows 0 to 14
  // over the full surface width.
  for (int row = 0; row < rect.bottom && row < rect.top && row < px.height; ++row)
    for (int col = 0; col < px.width; ++col) Put(px, col, row, 0xFF, 0xFF, 0xFF);
  surface->UnlockRect();
}

void CHWAccelViewDraw::TintEventArea(IDirect3DSurface9* surface, const RECT& rect) {
  D3DLOCKED_RECT locked{};
  const LockedPixels px = Lock(surface, &locked);
  if (!px.bits) return;
  // The outermost row and column on each side are left out: a rectangle from 0 to 100 is tinted
  // from 1 to 99. Only the red byte is raised, so the picture still shows through in blue and
  // green.
  for (int row = std::max<LONG>(rect.top + 1, 0); row < rect.bottom && row < px.height; ++row)
    for (int col = std::max<LONG>(rect.left + 1, 0); col < rect.right && col < px.width; ++col)
      px.bits[(size_t(row) * size_t(px.p) + size_t(col)) * 4 + 2] = 0xFF;
  surface->UnlockRect();
}

void CHWAccelViewDraw::EnsureStandardFonts(int32_t height) {
  fonts_->EnsureFont(100, height);
  fonts_->EnsureFont(101, height);
  fonts_->EnsureFont(103, 11);
}

void CHWAccelViewDraw::Flush() {
  if (sprite_) sprite_->Flush();
}

}  // namespace vorn::render
