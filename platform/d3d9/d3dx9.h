#pragma once
// The D3DX helpers the panels use: textures (also from a ".bmp" in memory,
// with a colour key), one sprite for textured quads, fonts (text laid out by
// the drawing layer's FreeType fonts, resolved through fontconfig, drawn
// blended from a texture), lines with width, pattern and antialiasing,
// surface-to-surface loads with a colour key and saving a surface as BMP or
// JPEG. Their objects count in plat::d3d9::LiveObjects().
#include "platform/d3d9/d3d9.h"

struct D3DXCOLOR {
  float r = 0, g = 0, b = 0, a = 0;
  D3DXCOLOR() = default;
  D3DXCOLOR(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
  explicit D3DXCOLOR(D3DCOLOR c)
      : r(float((c >> 16) & 0xFF) / 255.0f),
        g(float((c >> 8) & 0xFF) / 255.0f),
        b(float(c & 0xFF) / 255.0f),
        a(float(c >> 24) / 255.0f) {}
  // Each channel clamped to 0..1, times 255 plus 0.5, truncated.
  operator D3DCOLOR() const;
};
struct D3DXVECTOR2 {
  float x = 0, y = 0;
};
struct D3DXVECTOR3 {
  float x = 0, y = 0, z = 0;
};
struct D3DXMATRIX {
  float m[4][4] = {};
};
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z);

struct D3DXIMAGE_INFO;
struct PALETTEENTRY;

constexpr DWORD D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DXSPRITE_ALPHABLEND = 0x10;
constexpr DWORD D3DXSPRITE_SORT_TEXTURE = 0x20;
constexpr DWORD D3DXSPRITE_DONOTSAVESTATE = 0x1;
constexpr DWORD DT_LEFT_TOP = 0;  // DT_LEFT | DT_TOP
enum D3DXIMAGE_FILEFORMAT : DWORD { D3DXIFF_BMP = 0, D3DXIFF_JPG = 1 };

class ID3DXSprite : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{BA0B762D-7D28-43EC-B9DC-2F84443B0614}");
  virtual HRESULT Begin(DWORD flags) = 0;
  virtual HRESULT SetTransform(const D3DXMATRIX* transform) = 0;
  virtual HRESULT GetTransform(D3DXMATRIX* transform) = 0;
  // The source rectangle of the texture (all of it when null) at position
  // (before the transform), its colour times `colour`.
  virtual HRESULT Draw(IDirect3DTexture9* texture, const RECT* source, const D3DXVECTOR3* centre,
                       const D3DXVECTOR3* position, D3DCOLOR colour) = 0;
  virtual HRESULT Flush() = 0;
  virtual HRESULT End() = 0;
};

class ID3DXFont : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{D79DBB70-5F21-4D36-BBC2-FF525C213CDC}");
  // Left and top aligned, clipped to the rectangle (format 0); returns the
  // text's height, 0 when nothing was drawn.
  virtual INT DrawTextA(ID3DXSprite* sprite, const char* text, INT count, RECT* rect, DWORD format,
                        D3DCOLOR colour) = 0;
  virtual INT Height() const = 0;
};

class ID3DXLine : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{D379BA7F-9042-4AC4-9F5E-58192A4C6BD8}");
  virtual HRESULT SetAntialias(BOOL on) = 0;
  virtual HRESULT SetWidth(float width) = 0;
  virtual float GetWidth() = 0;
  virtual HRESULT SetPattern(DWORD pattern) = 0;
  virtual HRESULT SetPatternScale(float scale) = 0;
  virtual HRESULT Begin() = 0;
  virtual HRESULT Draw(const D3DXVECTOR2* points, DWORD count, D3DCOLOR colour) = 0;
  virtual HRESULT End() = 0;
};

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DTexture9** texture);
// A texture from the bytes of a ".bmp" file (24 or 32 bit); pixels equal to
// the colour key (as A8R8G8B8, 0 for none) become transparent black.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD mipFilter, D3DCOLOR colourKey, D3DXIMAGE_INFO* info,
                                            PALETTEENTRY* palette, IDirect3DTexture9** texture);
HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite);
HRESULT D3DXCreateFontA(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                        DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily, const char* face,
                        ID3DXFont** font);
HRESULT D3DXCreateLine(IDirect3DDevice9* device, ID3DXLine** line);
// Copies (scaling nearest) the source rectangle into the destination one;
// source pixels equal to the colour key (0 for none) become transparent black.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dest, const PALETTEENTRY* destPalette, const RECT* destRect,
                                   IDirect3DSurface9* source, const PALETTEENTRY* sourcePalette, const RECT* sourceRect,
                                   DWORD filter, D3DCOLOR colourKey);
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* rect);
