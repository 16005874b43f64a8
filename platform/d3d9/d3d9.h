#pragma once
// The Direct3D 9 subset the panels draw with, on OpenGL 3.3 through EGL.
// A device is one GL context; surfaces and textures are GL textures of it.
// Lock reads a surface back and Unlock writes it again; a swap chain's
// Present reads its back buffer back into the window's pixels (through the
// window's device context, so screenshots and the presenter see it).
//
// Threads: every call of a device and of its objects takes the device's own
// lock, so the decoder filling a surface and a panel drawing on the same
// device never meet inside the context. Reference counts are atomic.
//
// Objects keep the device's GL state, not the device object: a surface that
// outlives its device still releases cleanly, and GetDevice then fails.
#include <cstdint>
#include <string>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/unknown.h"
#include "platform/ui/geometry.h"
#include "platform/ui/window.h"

using D3DCOLOR = DWORD;
constexpr D3DCOLOR D3DCOLOR_ARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return D3DCOLOR(((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
}
constexpr DWORD MakeFourCc(char a, char b, char c, char d) {
  return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}

enum D3DFORMAT : DWORD {
  D3DFMT_UNKNOWN = 0,
  D3DFMT_A8R8G8B8 = 21,
  D3DFMT_X8R8G8B8 = 22,
  D3DFMT_YV12 = MakeFourCc('Y', 'V', '1', '2'),
  D3DFMT_NV12 = MakeFourCc('N', 'V', '1', '2'),
};
enum D3DPOOL : DWORD { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2 };
enum D3DTEXTUREFILTERTYPE : DWORD { D3DTEXF_NONE = 0, D3DTEXF_POINT = 1, D3DTEXF_LINEAR = 2 };
enum D3DBACKBUFFER_TYPE : DWORD { D3DBACKBUFFER_TYPE_MONO = 0 };
enum D3DSWAPEFFECT : DWORD { D3DSWAPEFFECT_DISCARD = 1 };
enum D3DMULTISAMPLE_TYPE : DWORD { D3DMULTISAMPLE_NONE = 0 };
enum D3DRESOURCETYPE : DWORD { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x1;
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DLOCK_READONLY = 0x10;
constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x1;
constexpr DWORD D3DPRESENTFLAG_VIDEO = 0x10;
constexpr DWORD D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000u;
constexpr UINT D3DADAPTER_DEFAULT = 0;

constexpr HRESULT D3D_OK = S_OK;
constexpr HRESULT D3DERR_INVALIDCALL = MakeHresult(0x8876086C);
constexpr HRESULT D3DERR_DEVICELOST = MakeHresult(0x88760868);
constexpr HRESULT D3DERR_NOTAVAILABLE = MakeHresult(0x8876086A);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MakeHresult(0x8876017C);

struct D3DRECT {
  LONG x1, y1, x2, y2;
};
struct D3DLOCKED_RECT {
  INT Pitch;
  void* pBits;
};
struct D3DSURFACE_DESC {
  D3DFORMAT Format;
  D3DRESOURCETYPE Type;
  DWORD Usage;
  D3DPOOL Pool;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  UINT Width;
  UINT Height;
};
struct D3DPRESENT_PARAMETERS {
  UINT BackBufferWidth;
  UINT BackBufferHeight;
  D3DFORMAT BackBufferFormat;
  UINT BackBufferCount;
  D3DMULTISAMPLE_TYPE MultiSampleType;
  DWORD MultiSampleQuality;
  D3DSWAPEFFECT SwapEffect;
  HWND hDeviceWindow;
  BOOL Windowed;
  BOOL EnableAutoDepthStencil;
  D3DFORMAT AutoDepthStencilFormat;
  DWORD Flags;
  UINT FullScreen_RefreshRateInHz;
  UINT PresentationInterval;
};
struct RGNDATA;

class IDirect3DDevice9;

class IDirect3DSurface9 : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{0CFBAF3A-9FF6-429A-99B3-A2796AF8B89B}");
  virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
  virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
  // Whole-surface or rectangle locks; pitch in bytes of the first plane.
  // NV12: the Y rows, then the interleaved UV rows at the same pitch. YV12:
  // Y rows, then V and U rows at half the pitch.
  virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

class IDirect3DTexture9 : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{85C31227-3DE5-4F00-9B3A-F11AC38C18B5}");
  virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) = 0;
  virtual DWORD GetLevelCount() = 0;
};

class IDirect3DSwapChain9 : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{794950F2-ADFC-458A-905E-10A10B0B503B}");
  virtual HRESULT Present(const RECT* source, const RECT* dest, HWND overrideWindow, const RGNDATA* dirty,
                          DWORD flags) = 0;
  virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) = 0;
  virtual HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) = 0;
};

class IDirect3DDevice9 : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{D0223B96-BF7A-43FD-92BD-A43B0D82B9EB}");
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain9** chain) = 0;
  virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DTexture9** texture, void* shared) = 0;
  virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DSurface9** surface, void* shared) = 0;
  virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
  virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) = 0;
  virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                              const RECT* destRect, D3DTEXTUREFILTERTYPE filter) = 0;
  virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z, DWORD stencil) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
};

class IDirect3DDevice9Ex : public IDirect3DDevice9 {
 public:
  static constexpr IID kIid = plat::com::Guid("{B18B10CE-2649-405A-870F-95F777D4313A}");
  // Accepted and ignored: the GL driver schedules its own work.
  virtual HRESULT SetGPUThreadPriority(INT priority) = 0;
};

namespace plat::d3d9 {

// A device on a new GL context; D3DERR_NOTAVAILABLE with the reason in
// *error when there is no usable OpenGL.
HRESULT CreateDevice(IDirect3DDevice9Ex** device, std::string* error = nullptr);
// The GL_RENDERER text of the first device made ("" before one exists).
std::string RendererName();

// Faults tests switch on, process-wide.
enum class Fault { CreateDevice, GetDevice, CreateSwapChain, StretchRect, DeviceLost, Count };
void SetFault(Fault fault, bool on);
bool FaultOn(Fault fault);
// Devices, swap chains, surfaces, textures and D3DX objects alive now.
int LiveObjects();
// Presents done by every swap chain so far.
int PresentCount();

}  // namespace plat::d3d9
