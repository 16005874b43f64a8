/*
 * Implements the D3DX helpers on top of the GL-backed device: sprites, text, lines, matrices,
 * texture loading and surface copying and saving. Drawing takes the device's Scope, binds render
 * target 0 through BindTarget and hands pixel coordinates to the core's quad drawer. Text takes
 * the same path as sprites: FontImpl renders a string once into a texture and passes it to
 * SpriteImpl::DrawQuad. Draws switch blending on for themselves and off again afterwards, because
 * the GL context is shared by everything made on the device. The surface functions instead work on
 * the CPU, through LockRect or a decoded pixel array.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <cstring>
#include <list>
#include <string>
#include <unordered_map>

#include "platform/d3d9/d3d9_internal.h"
#include "platform/d3d9/d3dx9.h"
#include "platform/gdi/gdi.h"

namespace {

using plat::d3d9::CoreOf;
using plat::d3d9::CountLive;
using plat::d3d9::DeviceCore;
using plat::d3d9::RenderTargetOf;
using plat::d3d9::Scope;
using plat::d3d9::SurfaceImpl;
using plat::d3d9::TextureImpl;

// Unpacks A8R8G8B8 into the red, green, blue, alpha order the quad drawer is given. For example
// 0x80FF0000 gives {1, 0, 0, 0.502}.
void ColourOf(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}

// Binds the device's render target for drawing with blending; its size in
// *w, *h. False when there is none.
bool BindTarget(IDirect3DDevice9* device, DeviceCore& core, int* w, int* h) {
  // The caller must already hold the device's Scope: the target lookup needs the lock, and the GL
  // calls below need the context current on this thread.
  SurfaceImpl* target = RenderTargetOf(device);
  if (!target) return false;
  // Only RGB surfaces have a framebuffer, so 0 here means the target can't be drawn to.
  const GLuint fbo = target->Framebuffer();
  if (fbo == 0) return false;
  const plat::gl::Api& gl = core.gl();
  gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
  gl.Enable(GL_BLEND);
  // Alpha has its own factors so that an opaque target stays opaque. Drawing alpha 0.5 over alpha
  // 1 gives 0.5 + 1 * 0.5 = 1; with the colour factors it would be 0.5 * 0.5 + 1 * 0.5 = 0.75.
  gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  *w = target->Width();
  *h = target->Height();
  return true;
}

// Draws textured quads straight away, with no batch to keep in order. Begin and End only have to
// alternate; Begin also picks the blend mode, which holds until the next Begin. FontImpl calls
// DrawQuad directly, so the transform doesn't move or scale text.
class SpriteImpl final : public plat::com::ComObject<SpriteImpl, ID3DXSprite> {
 public:
  // CoreOf gives null for a foreign device. The sprite is still made then, and Draw reports the
  // error.
  explicit SpriteImpl(IDirect3DDevice9* device) : device_(device), core_(CoreOf(device)) {
    D3DXMatrixIdentity(&transform_);
    CountLive(1);
  }
  ~SpriteImpl() override { CountLive(-1); }
  HRESULT Begin(DWORD flags) override {
    if (open_) return D3DERR_INVALIDCALL;
    open_ = true;
    blend_ = (flags & D3DXSPRITE_ALPHABLEND) != 0;
    return D3D_OK;
  }
  HRESULT SetTransform(const D3DXMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    transform_ = *m;
    return D3D_OK;
  }
  HRESULT GetTransform(D3DXMATRIX* m) override {
    if (!m) return D3DERR_INVALIDCALL;
    *m = transform_;
    return D3D_OK;
  }
  // The centre is subtracted from the position before the transform, so the transform scales the
  // position as well as the size. With a 32 pixel wide source, centre 8, position 100, scale 2 and
  // translation 10, x0 is 92 and x1 is 124, and the quad spans 92 * 2 + 10 = 194 to 124 * 2 + 10 =
  // 258.
  HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* centre, const D3DXVECTOR3* position,
               D3DCOLOR colour) override {
    if (!texture || !core_) return D3DERR_INVALIDCALL;
    SurfaceImpl& level = static_cast<TextureImpl*>(texture)->Level();
    const RECT s = source ? *source : RECT{0, 0, level.Width(), level.Height()};
    const float cx = centre ? centre->x : 0, cy = centre ? centre->y : 0;
    const float px = position ? position->x : 0, py = position ? position->y : 0;
    const float x0 = px - cx, y0 = py - cy, x1 = x0 + float(s.right - s.left), y1 = y0 + float(s.bottom - s.top);
    // Scaling and translation; sprites here are never rotated.
    const auto& m = transform_.m;
    // Vectors are rows here, so the translation sits in the fourth row, m[3][0] and m[3][1]. The
    // other off-diagonal terms are not read.
    const plat::gl::PixelRect d{x0 * m[0][0] + m[3][0], y0 * m[1][1] + m[3][1], x1 * m[0][0] + m[3][0],
                                y1 * m[1][1] + m[3][1]};
    return DrawQuad(level, s, d, colour, plat::gl::Program::Copy);
  }
  HRESULT Flush() override { return D3D_OK; }  // every draw goes out at once
  HRESULT End() override {
    if (!open_) return D3DERR_INVALIDCALL;
    open_ = false;
    return D3D_OK;
  }

  // A texture's rectangle into the render target, blended.
  HRESULT DrawQuad(SurfaceImpl& texture, const RECT& s, const plat::gl::PixelRect& d, D3DCOLOR colour,
                   plat::gl::Program program, const RECT* clip = nullptr) {
    // Declared first so that the lock and the current context last until the state is switched off
    // again below.
    Scope scope(*core_);
    int w = 0, h = 0;
    if (!scope.ok() || !BindTarget(device_.Get(), *core_, &w, &h)) return D3DERR_INVALIDCALL;
    const plat::gl::Api& gl = core_->gl();
    // Only plain copies may go out unblended. Coverage text needs blending to show the target
    // between its glyphs, whatever flags the sprite was begun with.
    if (!blend_ && program == plat::gl::Program::Copy) gl.Disable(GL_BLEND);
    if (clip) {
      gl.Enable(GL_SCISSOR_TEST);
      // The right and bottom edges are clamped from l and t upwards, so the scissor size never
      // goes negative, which GL rejects. On a target 100 wide, a clip from 50 to 20 gives l = 50,
      // r = 50 and an empty box.
      const int l = std::clamp(int(clip->left), 0, w), t = std::clamp(int(clip->top), 0, h);
      const int r = std::clamp(int(clip->right), l, w), b = std::clamp(int(clip->bottom), t, h);
      gl.Scissor(l, t, r - l, b - t);
    }
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, texture.Plane(0));
    float c[4];
    ColourOf(colour, c);
    core_->quads.Draw(program, d, w, h, {float(s.left), float(s.top), float(s.right), float(s.bottom)}, texture.Width(),
                      texture.Height(), c);
    // The scissor would otherwise cut later draws on this context. Disabling it is harmless when
    // no clip was set.
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_BLEND);
    return D3D_OK;
  }

 private:
  plat::com::ComPtr<IDirect3DDevice9> device_;
  std::shared_ptr<DeviceCore> core_;
  D3DXMATRIX transform_;
  bool open_ = false;
  bool blend_ = true;
};

// Text runs are laid out and rendered by the drawing layer's fonts (FreeType
// through fontconfig), so captions look as on the other drawing paths; each
// run's coverage becomes a texture, kept for the runs drawn again.
class FontImpl final : public plat::com::ComObject<FontImpl, ID3DXFont> {
 public:
  // Takes ownership of the font handle; the destructor deletes it.
  FontImpl(IDirect3DDevice9* device, HFONT font, int height)
      : device_(device), core_(CoreOf(device)), font_(font), height_(height) {
    CountLive(1);
  }
  // The textures are dropped under one Scope, while the context is current. The map is destroyed
  // after this body, when the lock is already released, and by then holds only empty pointers.
  ~FontImpl() override {
    if (core_) {
      Scope scope(*core_);
      for (auto& run : runs_) run.second.texture.Reset();
    }
    DeleteObject(font_);
    CountLive(-1);
  }
  INT Height() const override { return height_; }

  // Returns the full height of the rendered run, even where the rectangle clips it. The format
  // argument is ignored: text starts at the rectangle's left and top.
  INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD, D3DCOLOR colour) override {
    if (!text || !rect || !core_) return 0;
    // A negative count means the text ends at its NUL. Otherwise count is an upper limit and an
    // earlier NUL still ends the text: "abc" followed by a NUL with count 6 gives "abc".
    const std::string s = count < 0 ? std::string(text) : std::string(text, strnlen(text, size_t(count)));
    if (s.empty()) return 0;
    Run* run = Find(s);
    if (!run) return 0;
    const RECT source{0, 0, run->width, run->height};
    const plat::gl::PixelRect d{float(rect->left), float(rect->top), float(rect->left + run->width),
                                float(rect->top + run->height)};
    // The caller's sprite is only for batching; a blend of our own draws it.
    SpriteImpl* drawer = sprite ? static_cast<SpriteImpl*>(sprite) : Fallback();
    if (!drawer) return 0;
    // The rectangle is also the clip, so a run wider or taller than it is cut at its edges. The
    // colour is applied here and not at rendering, so one cached run serves every colour.
    drawer->DrawQuad(run->texture->Level(), source, d, colour, plat::gl::Program::Coverage, rect);
    return run->height;
  }

 private:
  // One cached string. The age iterator points at the string's entry in ages_, so a hit can move
  // that entry without searching the list.
  struct Run {
    plat::com::ComPtr<TextureImpl> texture;
    int width = 0, height = 0;
    std::list<std::string>::iterator age;
  };
  // Upper limit of cached strings. With 96 held, a new string evicts the one drawn longest ago.
  static constexpr size_t kRunsKept = 96;

  // Made on the first text drawn without a sprite, then kept for the font's life.
  SpriteImpl* Fallback() {
    if (!fallback_) fallback_ = plat::com::ComPtr<SpriteImpl>::Attach(new SpriteImpl(device_.Get()));
    return fallback_.Get();
  }

  // A least-recently-used cache: runs_ and ages_ hold the same strings and must change together.
  // The returned pointer survives rehashing, but a later call may evict its run, so use it before
  // calling Find again.
  Run* Find(const std::string& s) {
    auto it = runs_.find(s);
    if (it != runs_.end()) {
      // Splicing moves the list node itself, so the stored iterator stays valid.
      ages_.splice(ages_.begin(), ages_, it->second.age);
      return &it->second;
    }
    Run run;
    // Rendering comes before eviction, so a failure leaves the cache as it was.
    if (!Render(s, &run)) return nullptr;
    if (runs_.size() >= kRunsKept) {
      // Erasing the run can free its texture, which needs the device's context. The map entry goes
      // first because its key is read from the list entry that is popped next.
      Scope scope(*core_);
      runs_.erase(ages_.back());
      ages_.pop_back();
    }
    ages_.push_front(s);
    run.age = ages_.begin();
    return &runs_.emplace(s, std::move(run)).first->second;
  }

  // Draws the string with GDI into a memory bitmap and copies that into a new texture. The run is
  // filled in only on success, and the GDI objects are released on both outcomes.
  bool Render(const std::string& s, Run* run) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return false;
    HGDIOBJ oldFont = SelectObject(dc, font_);
    SIZE size{};
    GetTextExtentPoint32A(dc, s.c_str(), int(s.size()), &size);
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc, &metrics);
    // Two columns wider than the measured text, at least as high as the font's line, and never
    // empty. An extent of 40 by 13 with tmHeight 15 gives 42 by 15.
    const int w = std::max<int>(size.cx, 1) + 2, h = std::max<int>({int(size.cy), int(metrics.tmHeight), 1});
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so its first row is the top one and the pixels
    // can be passed on without flipping. At 32 bits a row is exactly w * 4 bytes, with no padding.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits) {
      HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, RGB(255, 255, 255));
      TextOutA(dc, 0, 0, s.c_str(), int(s.size()));
      // White text on black: the red channel is the coverage the text
      // program blends with.
      std::vector<uint32_t> pixels(size_t(w) * size_t(h));
      std::memcpy(pixels.data(), bits, pixels.size() * 4);
      // Held through the creation and the upload. The device mutex is recursive, so the surface
      // may take it again on this thread.
      Scope scope(*core_);
      auto surface = SurfaceImpl::Create(core_, UINT(w), UINT(h), D3DFMT_A8R8G8B8, 0, D3DPOOL_DEFAULT);
      if (scope.ok() && surface) {
        surface->WritePixels(pixels.data(), w * 4);
        run->texture = plat::com::ComPtr<TextureImpl>::Attach(new TextureImpl(std::move(surface)));
        run->width = w;
        run->height = h;
        ok = true;
      }
      // GDI can't delete a bitmap or font properly while it is selected into a device context, so
      // the old objects go back in before the deletes.
      SelectObject(dc, oldBitmap);
    }
    if (bitmap) DeleteObject(bitmap);
    SelectObject(dc, oldFont);
    DeleteDC(dc);
    return ok;
  }

  plat::com::ComPtr<IDirect3DDevice9> device_;
  std::shared_ptr<DeviceCore> core_;
  HFONT font_;
  int height_;
  std::unordered_map<std::string, Run> runs_;
  std::list<std::string> ages_;  // most recent first
  plat::com::ComPtr<SpriteImpl> fallback_;
};

// Draws connected segments, each sent to the quad drawer at once with the current width, pattern
// and antialiasing. The setters store their value unchecked, and it applies from the next Draw.
class LineImpl final : public plat::com::ComObject<LineImpl, ID3DXLine> {
 public:
  explicit LineImpl(IDirect3DDevice9* device) : device_(device), core_(CoreOf(device)) { CountLive(1); }
  ~LineImpl() override { CountLive(-1); }
  HRESULT SetAntialias(BOOL on) override { return antialias_ = on != 0, D3D_OK; }
  HRESULT SetWidth(float width) override { return width_ = width, D3D_OK; }
  float GetWidth() override { return width_; }
  HRESULT SetPattern(DWORD pattern) override { return pattern_ = pattern, D3D_OK; }
  HRESULT SetPatternScale(float scale) override { return patternScale_ = scale, D3D_OK; }
  HRESULT Begin() override {
    if (open_) return D3DERR_INVALIDCALL;
    open_ = true;
    return D3D_OK;
  }
  HRESULT Draw(const D3DXVECTOR2* points, DWORD count, D3DCOLOR colour) override {
    if (!points || count < 2 || !core_) return D3DERR_INVALIDCALL;
    Scope scope(*core_);
    int w = 0, h = 0;
    if (!scope.ok() || !BindTarget(device_.Get(), *core_, &w, &h)) return D3DERR_INVALIDCALL;
    float c[4];
    ColourOf(colour, c);
    // Neighbouring points share a segment end, so 4 points make 3 segments. Writing i + 1 < count
    // keeps points[i + 1] inside the array.
    for (DWORD i = 0; i + 1 < count; ++i)
      core_->quads.DrawLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, width_, w, h, pattern_,
                            patternScale_, antialias_, c);
    core_->gl().Disable(GL_BLEND);
    return D3D_OK;
  }
  HRESULT End() override {
    if (!open_) return D3DERR_INVALIDCALL;
    open_ = false;
    return D3D_OK;
  }

 private:
  plat::com::ComPtr<IDirect3DDevice9> device_;
  std::shared_ptr<DeviceCore> core_;
  bool antialias_ = false, open_ = false;
  float width_ = 1.0f, patternScale_ = 1.0f;
  DWORD pattern_ = 0xFFFFFFFFu;
};

// Reads little-endian byte by byte, so p needs no alignment.
uint32_t Read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// 24- and 32-bit uncompressed ".bmp" bytes to top-down A8R8G8B8 pixels.
bool DecodeBmp(const uint8_t* d, size_t size, int* w, int* h, std::vector<uint32_t>* out) {
  // 54 bytes are the 14-byte file header plus the 40-byte info header, which covers each header
  // field read below.
  if (size < 54 || d[0] != 'B' || d[1] != 'M') return false;
  const uint32_t offset = Read32(d + 10);
  const int32_t width = int32_t(Read32(d + 18)), height = int32_t(Read32(d + 22));
  const int bits = d[28] | d[29] << 8;
  const uint32_t compression = Read32(d + 30);
  // Bounding the height first makes the negation below well defined and keeps the pixel count at
  // 8192 * 8192 or less.
  if (width <= 0 || width > 8192 || height == 0 || height < -8192 || height > 8192) return false;
  if ((bits != 24 && bits != 32) || (compression != 0 && compression != 3)) return false;
  const int rows = height < 0 ? -height : height;
  // Rows in the file are padded to 4 bytes: 3 pixels at 24 bits take 9 bytes, so the stride is 12.
  const size_t stride = (size_t(width) * size_t(bits / 8) + 3) & ~size_t(3);
  // The offset is checked first so that size - offset can't wrap. Dividing by the stride then
  // shows that every row lies inside the data, padding of the last one included.
  if (offset > size || (size - offset) / stride < size_t(rows)) return false;
  out->resize(size_t(width) * size_t(rows));
  for (int y = 0; y < rows; ++y) {
    // A positive height means the file stores the bottom row first, so output row 0 comes from
    // file row rows - 1.
    const uint8_t* row = d + offset + stride * size_t(height < 0 ? y : rows - 1 - y);
    for (int x = 0; x < width; ++x) {
      // File pixels are blue, green, red. The fourth byte of a 32-bit pixel is ignored and the
      // result is always opaque.
      const uint8_t* p = row + size_t(x) * size_t(bits / 8);
      (*out)[size_t(y) * size_t(width) + size_t(x)] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  *w = width;
  *h = rows;
  return true;
}

// Writes a 24-bit file, dropping alpha, with rows from bottom to top as the positive height in the
// header says.
bool WriteBmp(const char* path, const std::vector<uint32_t>& pixels, int w, int h) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  // Rounds the row up to 4 bytes: 5 pixels take 15 bytes, so the stride is 16. The padding stays
  // zero because the row buffer starts zeroed and only pixel bytes are written.
  const uint32_t stride = uint32_t(w * 3 + 3) & ~3u, image = stride * uint32_t(h);
  uint8_t header[54] = {'B', 'M'};
  auto put = [&](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = uint8_t(v >> (8 * i));
  };
  put(2, 54 + image);
  put(10, 54);
  put(14, 40);
  put(18, uint32_t(w));
  put(22, uint32_t(h));
  header[26] = 1;
  header[28] = 24;
  put(34, image);
  bool ok = std::fwrite(header, 1, 54, f) == 54;
  std::vector<uint8_t> row(stride, 0);
  for (int y = h - 1; ok && y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(w) + size_t(x)];
      row[size_t(x) * 3] = uint8_t(p), row[size_t(x) * 3 + 1] = uint8_t(p >> 8),
                      row[size_t(x) * 3 + 2] = uint8_t(p >> 16);
    }
    ok = std::fwrite(row.data(), 1, stride, f) == stride;
  }
  // fclose comes first so the file is closed even after a failed write, and its result counts
  // because buffered data may only reach the disk here.
  return std::fclose(f) == 0 && ok;
}

bool WriteJpeg(const char* path, const std::vector<uint32_t>& pixels, int w, int h) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  jpeg_compress_struct c{};
  jpeg_error_mgr errors{};
  // libjpeg reports errors through this manager, even from jpeg_create_compress, so it must be set
  // before that call.
  c.err = jpeg_std_error(&errors);
  // libjpeg's default error handler ends the process; a write to a good
  // file with a valid size cannot reach it.
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 3;
  // jpeg_set_defaults chooses its settings from the input colour space, so this must come before
  // it.
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(size_t(w) * 3);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the next
  // source row.
  while (c.next_scanline < c.image_height) {
    const uint32_t* src = &pixels[size_t(c.next_scanline) * size_t(w)];
    for (int x = 0; x < w; ++x)
      row[size_t(x) * 3] = uint8_t(src[x] >> 16), row[size_t(x) * 3 + 1] = uint8_t(src[x] >> 8),
                      row[size_t(x) * 3 + 2] = uint8_t(src[x]);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // libjpeg doesn't close the stream it was given. The file can only be closed after
  // jpeg_finish_compress has written the last data.
  return std::fclose(f) == 0;
}

}  // namespace

D3DXCOLOR::operator D3DCOLOR() const {
  // Clamping keeps a channel within 8 bits, so it can't spill into its neighbour when shifted. 0.5
  // gives 127.5 + 0.5 = 128.
  auto channel = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = {};
  for (int i = 0; i < 4; ++i) out->m[i][i] = 1.0f;
  return out;
}

// Replaces the whole matrix instead of multiplying into it, so an earlier translation is lost.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z) {
  *out = {};
  out->m[0][0] = x, out->m[1][1] = y, out->m[2][2] = z, out->m[3][3] = 1.0f;
  return out;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture) {
  if (!device || !texture) return D3DERR_INVALIDCALL;
  return device->CreateTexture(width, height, levels, usage, format, pool, texture, nullptr);
}

// The size, level, usage, format and filter arguments are ignored: the texture takes the bitmap's
// own size, with one level of A8R8G8B8. Once the arguments pass the null check, *texture is null
// on every failure.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT, UINT, UINT,
                                            DWORD, D3DFORMAT, D3DPOOL pool, DWORD, DWORD, D3DCOLOR colourKey,
                                            D3DXIMAGE_INFO*, PALETTEENTRY*, IDirect3DTexture9** texture) {
  if (!device || !data || !texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  int w = 0, h = 0;
  std::vector<uint32_t> pixels;
  if (!DecodeBmp(static_cast<const uint8_t*>(data), size, &w, &h, &pixels)) return D3DERR_INVALIDCALL;
  // Decoded pixels are opaque, so the key needs alpha FF to match: 0xFFFF00FF removes magenta,
  // while 0x00FF00FF matches nothing.
  if (colourKey != 0)
    for (uint32_t& p : pixels)
      if (p == colourKey) p = 0;
  IDirect3DTexture9* made = nullptr;
  const HRESULT hr = device->CreateTexture(UINT(w), UINT(h), 1, 0, D3DFMT_A8R8G8B8, pool, &made, nullptr);
  if (FAILED(hr)) return hr;
  SurfaceImpl& level = static_cast<TextureImpl*>(made)->Level();
  {
    // WritePixels has to run under the device's Scope. The inner block releases it as soon as the
    // upload is done.
    Scope scope(level.Core());
    level.WritePixels(pixels.data(), w * 4);
  }
  *texture = made;
  return D3D_OK;
}

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
  if (!device || !sprite) return D3DERR_INVALIDCALL;
  *sprite = new SpriteImpl(device);
  return D3D_OK;
}

HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT, BOOL italic, DWORD charSet,
                        DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily, const char* face,
                        ID3DXFont** font) {
  if (!device || !font) return D3DERR_INVALIDCALL;
  *font = nullptr;
  // The same height goes to the font and to FontImpl, whose Height returns it as given. The new
  // object owns the handle from then on.
  HFONT f = CreateFontA(height, int(width), 0, 0, int(weight), italic ? 1 : 0, 0, 0, charSet, outputPrecision, 0,
                        quality, pitchAndFamily, face ? face : "");
  if (!f) return D3DERR_INVALIDCALL;
  *font = new FontImpl(device, f, height);
  return D3D_OK;
}

HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line) {
  if (!device || !line) return D3DERR_INVALIDCALL;
  *line = new LineImpl(device);
  return D3D_OK;
}

// Works on 32-bit pixels through two locks, so both surfaces must be RGB and must be different
// ones.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY*, const RECT* destRect,
                                   IDirect3DSurface9* source, const PALETTEENTRY*, const RECT* sourceRect, DWORD,
                                   D3DCOLOR colourKey) {
  auto* d = static_cast<SurfaceImpl*>(dest);
  auto* s = static_cast<SurfaceImpl*>(source);
  if (!d || !s || d == s || !plat::d3d9::IsRgb(d->Format()) || !plat::d3d9::IsRgb(s->Format()))
    return D3DERR_INVALIDCALL;
  const RECT sr = sourceRect ? *sourceRect : RECT{0, 0, s->Width(), s->Height()};
  const RECT dr = destRect ? *destRect : RECT{0, 0, d->Width(), d->Height()};
  D3DLOCKED_RECT from{}, to{};
  if (FAILED(s->LockRect(&from, &sr, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
  if (FAILED(d->LockRect(&to, &dr, 0))) {
    // The source is already locked here and has to be released before giving up.
    s->UnlockRect();
    return D3DERR_INVALIDCALL;
  }
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top, dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  // Each destination pixel picks its source by integer division: enlarging 4 columns to 8, x = 5
  // reads column 5 * 4 / 8 = 2. An empty destination never enters the loops, so there is no
  // division by zero.
  for (int y = 0; y < dh; ++y) {
    const auto* srow = reinterpret_cast<const uint32_t*>(static_cast<uint8_t*>(from.pBits) +
                                                         size_t(y * sh / dh) * size_t(from.Pitch));
    auto* drow = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(to.pBits) + size_t(y) * size_t(to.Pitch));
    for (int x = 0; x < dw; ++x) {
      uint32_t p = srow[x * sw / dw];
      // The top byte of an X8R8G8B8 pixel carries no alpha, so it is set to opaque before the key
      // is compared. A stored 0x00FF00FF then matches the key 0xFFFF00FF.
      if (s->Format() == D3DFMT_X8R8G8B8) p |= 0xFF000000u;
      drow[x] = colourKey != 0 && p == colourKey ? 0 : p;
    }
  }
  d->UnlockRect();
  s->UnlockRect();
  return D3D_OK;
}

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY*, const RECT* rect) {
  auto* s = static_cast<SurfaceImpl*>(surface);
  if (!path || !s || !plat::d3d9::IsRgb(s->Format())) return D3DERR_INVALIDCALL;
  if (format != D3DXIFF_BMP && format != D3DXIFF_JPG) return D3DERR_INVALIDCALL;
  const RECT r = rect ? *rect : RECT{0, 0, s->Width(), s->Height()};
  D3DLOCKED_RECT locked{};
  if (FAILED(s->LockRect(&locked, &r, D3DLOCK_READONLY))) return D3DERR_INVALIDCALL;
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The rectangle is copied row by row into a tightly packed array, since the locked pitch may be
  // wider than w * 4. The surface is then unlocked before the slower encoding and file writing.
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    std::memcpy(&pixels[size_t(y) * size_t(w)], static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                size_t(w) * 4);
  s->UnlockRect();
  const bool ok = format == D3DXIFF_BMP ? WriteBmp(path, pixels, w, h) : WriteJpeg(path, pixels, w, h);
  return ok ? D3D_OK : D3DERR_INVALIDCALL;
}
