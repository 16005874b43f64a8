#pragma once
// Objects behind the DirectDraw interfaces, shared by this folder's files.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ui/surface.h"

struct SwsContext;

namespace plat::ddraw {

template <class I>
class RefCounted : public I {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == I::kIid) {
      AddRef();
      *object = static_cast<I*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RefCounted() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

class ClipperImpl final : public RefCounted<IDirectDrawClipper> {
 public:
  HRESULT SetHWnd(DWORD, HWND hwnd) override;
  HRESULT GetHWnd(HWND* hwnd) override;
  std::atomic<HWND> window{nullptr};
};

enum class SurfaceKind { Primary, Rgb32, Yv12 };

class SurfaceImpl final : public RefCounted<IDirectDrawSurface7> {
 public:
  SurfaceImpl(SurfaceKind kind, int output, int width, int height, DWORD caps);
  ~SurfaceImpl() override;

  HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event) override;
  HRESULT Unlock(RECT* rect) override;
  HRESULT Blt(RECT* dstRect, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) override;
  HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) override;
  HRESULT GetDC(HDC* hdc) override;
  HRESULT ReleaseDC(HDC hdc) override;
  HRESULT IsLost() override;
  HRESULT Restore() override;
  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT GetClipper(IDirectDrawClipper** clipper) override;

  void FillDesc(DDSURFACEDESC2* desc);
  // The pixels, made at their first use: a surface that is only ever
  // filled black holds no memory.
  uint8_t* Bits();
  bool HasBits() const { return !memory.empty(); }
  uint8_t* Plane(int index);  // YV12: 0 Y, 1 U, 2 V
  int PlanePitch(int index) const { return index == 0 ? pitch : pitch / 2; }

  const SurfaceKind kind;
  const int output;
  const int width;
  const int height;
  const DWORD caps;
  int pitch = 0;
  size_t byteCount = 0;
  std::vector<uint8_t> memory;  // through Bits()
  std::atomic<bool> lost{false};
  bool locked = false;
  bool hasColorKey = false;
  DDCOLORKEY colorKey{};
  ClipperImpl* clipper = nullptr;  // holds a reference
  HDC dc = nullptr;
  HBITMAP dcBitmap = nullptr;
  HGDIOBJ dcOldBitmap = nullptr;
  void* dcBits = nullptr;
  SwsContext* scaler = nullptr;  // cached for this source surface
};

class DirectDrawImpl final : public RefCounted<IDirectDraw7> {
 public:
  explicit DirectDrawImpl(int output) : output_(output) {}
  HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer) override;
  HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) override;
  HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) override;
  HRESULT RestoreDisplayMode() override { return DD_OK; }
  HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override;

 private:
  const int output_;
};

// The rectangle of an output on the virtual desktop; empty when unknown.
RECT OutputRect(int output);
// The desktop picture of an output (blits to a primary without a window).
std::shared_ptr<Surface> DesktopPicture(int output);
void CountPrimaryBlit();

}  // namespace plat::ddraw
