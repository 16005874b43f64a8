#pragma once
// The drawing primitives of the Direct3D path, laid over a panel's picture:
// a font cache by slot, an icon cache by code, a line drawer for the centre
// and line marks, and a painter that writes zoom and rectangle marks into
// the pixels of a locked 32-bit surface. Text and icons share one sprite.
//
// Threads: one panel's Direct3D drawing path (under its Direct3D lock).
// Objects follow the device: SetDevice with another device re-creates the
// sprite and the line object and drops every font and icon texture, so the
// next Ensure call makes them again on the new device.
#include <cstdint>
#include <map>
#include <memory>

#include "platform/d3d9/d3dx9.h"

namespace vorn::render {

using plat::com::ComPtr;

class CHWAccelFont_Impl {
 public:
  struct Entry {
    ComPtr<ID3DXFont> font;
    int32_t height = 0;
  };
  ~CHWAccelFont_Impl() { ReleaseAll(); }
  void SetDevice(IDirect3DDevice9* device, ID3DXSprite* sprite);
  void EnsureFont(int32_t slot, int32_t height);
  Entry* Create(int32_t slot, int32_t height);
  Entry* FindFont(int32_t slot);
  // Slot 103 is drawn once; every other slot first four times in the
  // outline colour, moved one pixel diagonally each way.
  void DrawText(int32_t slot, const char* text, const D3DXCOLOR& colour, const RECT& rect);
  void ResetTransform();
  void ReleaseAll();
  // For tests: fonts made and text passes drawn so far.
  int Created() const { return created_; }
  int Passes() const { return passes_; }

 private:
  std::map<int32_t, std::unique_ptr<Entry>> fonts_;
  IDirect3DDevice9* device_ = nullptr;  // not owned
  ID3DXSprite* sprite_ = nullptr;       // not owned
  D3DXCOLOR outline_{0.04f, 0.04f, 0.04f, 1.0f};
  bool fontsCreated_ = false;
  int created_ = 0, passes_ = 0;
};

class CHWAccelIcon_Impl {
 public:
  struct Entry {
    ComPtr<IDirect3DTexture9> texture;
    int32_t size = 0;
  };
  ~CHWAccelIcon_Impl() { ReleaseAll(); }
  void SetDevice(IDirect3DDevice9* device, ID3DXSprite* sprite);
  void EnsureIcons(int32_t size);
  void EnsureIcon(int32_t code, int32_t size);
  Entry* LoadIcon(int32_t code, int32_t size);
  void DrawIcon(int32_t code, int32_t, int32_t, int32_t size, const RECT& rect, POINT position);
  void ReleaseAll();
  bool Has(int32_t code) const { return icons_.count(code) != 0; }
  int Loads() const { return loads_; }
  // The bitmap resource of an icon code (0: none).
  static int ResourceOf(int32_t code);

 private:
  std::map<int32_t, std::unique_ptr<Entry>> icons_;
  IDirect3DDevice9* device_ = nullptr;
  ID3DXSprite* sprite_ = nullptr;
  int loads_ = 0;
};

class CHWAccelLine_Impl {
 public:
  struct Point {
    float x = 0, y = 0;
  };
  ~CHWAccelLine_Impl() { ReleaseLine(); }
  void SetDevice(IDirect3DDevice9* device);
  void ReleaseLine();
  void SetGeometry(int32_t width, int32_t height, int32_t x, int32_t y, int32_t mode);
  void DrawMark();
  void DrawSegment(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, COLORREF colour);
  int Count() const { return count_; }
  const Point* Points() const { return points_; }

 private:
  IDirect3DDevice9* device_ = nullptr;
  ComPtr<ID3DXLine> line_;
  int32_t width_ = 0, height_ = 0, mode_ = 0;
  Point points_[22];
  int count_ = 0;
};

// Pixel (col, row) of a locked surface lies at bits + (row * p + col) * 4;
// width and height bound every write.
struct LockedPixels {
  uint8_t* bits = nullptr;
  int32_t p = 0;  // pixels a row (pitch / 4)
  int32_t width = 0, height = 0;
};

class CHWAccelDigiZoom_Impl {
 public:
  void DrawSelectionBox(const RECT&, const LockedPixels& px, const double zoom[4]);
  void DrawFramedRect(const RECT&, const LockedPixels& px, const int32_t rect[4]);
  void DrawMinimap(const RECT& picture, const LockedPixels& px, const double zoom[4]);
};

class CHWAccelViewDraw {
 public:
  CHWAccelViewDraw();
  virtual ~CHWAccelViewDraw();
  CHWAccelViewDraw(const CHWAccelViewDraw&) = delete;
  CHWAccelViewDraw& operator=(const CHWAccelViewDraw&) = delete;

  virtual void SetDevice(IDirect3DDevice9* device);
  virtual void ReleaseAll();
  virtual void EnsureFont(int32_t slot, int32_t height) { fonts_->EnsureFont(slot, height); }
  virtual void EnsureIcons(int32_t size) { icons_->EnsureIcons(size); }
  virtual void DrawText(int32_t slot, const char* text, const D3DXCOLOR& colour, const RECT& rect) {
    fonts_->DrawText(slot, text, colour, rect);
  }
  virtual void DrawIcon(int32_t code, int32_t a, int32_t b, int32_t size, const RECT& rect, POINT position) {
    icons_->DrawIcon(code, a, b, size, rect, position);
  }
  virtual void SetMarkGeometry(int32_t w, int32_t h, int32_t x, int32_t y, int32_t mode) {
    lines_->SetGeometry(w, h, x, y, mode);
  }
  virtual void DrawCrossMark() { lines_->DrawMark(); }
  virtual void DrawLineMark(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, COLORREF colour) {
    lines_->DrawSegment(x1, y1, x2, y2, width, colour);
  }
  // Code 302: selection box; 303: minimap; others nothing.
  virtual void DrawZoomMark(const RECT& picture, const LockedPixels& px, const double zoom[4], int32_t code);
  virtual void DrawFramedRect(const RECT& picture, const LockedPixels& px, const int32_t rect[4], int32_t) {
    zoom_->DrawFramedRect(picture, px, rect);
  }
  virtual void BeginDraw();
  virtual void EndDraw();
  virtual void FillTitleBand(IDirect3DSurface9* surface, const RECT& rect);
  virtual void TintEventArea(IDirect3DSurface9* surface, const RECT& rect);
  // Nothing in the control calls these three.
  void EnsureStandardFonts(int32_t height);
  void ReleaseFonts() { fonts_->ReleaseAll(); }
  void Flush();

  CHWAccelFont_Impl& Fonts() { return *fonts_; }
  CHWAccelIcon_Impl& Icons() { return *icons_; }
  CHWAccelLine_Impl& Lines() { return *lines_; }
  IDirect3DDevice9* Device() const { return device_; }

 private:
  std::shared_ptr<CHWAccelFont_Impl> fonts_;
  std::shared_ptr<CHWAccelIcon_Impl> icons_;
  std::shared_ptr<CHWAccelLine_Impl> lines_;
  std::shared_ptr<CHWAccelDigiZoom_Impl> zoom_;
  IDirect3DDevice9* device_ = nullptr;  // not owned: the panel holds it
  ComPtr<ID3DXSprite> sprite_;
};

}  // namespace vorn::render
