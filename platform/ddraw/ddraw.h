#pragma once
// A software DirectDraw 7 on the gdi raster: display devices (one per output
// of the virtual desktop), DirectDraw objects, off-screen surfaces in 32-bit
// RGB and YV12 with lock and pitch, Blt with stretch, source colour key and
// colour fill, clippers bound to windows, and primary surfaces whose blits land
// in the framebuffer of the clipper's window.
//
// Objects are reference counted (AddRef/Release); any thread may call them,
// but one surface must not be used by two threads at once (the system's
// renderers call them under their panel's drawing lock).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/geometry.h"
#include "platform/ui/window.h"

// ---- Monitors of the virtual desktop
struct HMONITOR__;
using HMONITOR = HMONITOR__*;
constexpr DWORD MONITORINFOF_PRIMARY = 1;
struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor{};  // virtual-desktop (screen) coordinates
  RECT rcWork{};
  DWORD dwFlags = 0;
};
BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info);  // FALSE for an unknown handle
inline BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) { return GetMonitorInfoA(monitor, info); }
constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
HMONITOR MonitorFromRect(const RECT* rect, DWORD flags);

namespace plat::ddraw {
// The outputs of the virtual desktop, the first one primary. By default one
// output of the screen size (GetSystemMetrics). Tests and the host set it.
void SetVirtualDesktop(const std::vector<RECT>& outputs);
std::vector<RECT> GetVirtualDesktop();
}  // namespace plat::ddraw

// ---- Result codes
constexpr HRESULT DD_OK = S_OK;
constexpr HRESULT DDERR_INVALIDPARAMS = E_INVALIDARG;
constexpr HRESULT DDERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DDERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DDERR_INVALIDPIXELFORMAT = MakeHresult(0x88760091);
constexpr HRESULT DDERR_INVALIDRECT = MakeHresult(0x88760096);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = MakeHresult(0x8876017C);
constexpr HRESULT DDERR_SURFACEBUSY = MakeHresult(0x887601AE);
constexpr HRESULT DDERR_SURFACELOST = MakeHresult(0x887601C2);
constexpr HRESULT DDERR_WASSTILLDRAWING = MakeHresult(0x8876021C);
constexpr HRESULT DDERR_NOTLOCKED = MakeHresult(0x887602E6);
constexpr HRESULT DDERR_NOCLIPPERATTACHED = MakeHresult(0x887600CD);
constexpr HRESULT DDERR_DCALREADYCREATED = MakeHresult(0x8876026C);
constexpr HRESULT DDERR_NODC = MakeHresult(0x8876027B);
constexpr HRESULT DDERR_CANTCREATEDC = MakeHresult(0x887602D1);
constexpr HRESULT DDERR_NOTFOUND = MakeHresult(0x887600FF);

// ---- Descriptions
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_LPSURFACE = 0x800;

constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_OWNDC = 0x2000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;

constexpr DWORD DDPF_FOURCC = 0x4;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_RGBTOYUV = 0x100;
constexpr DWORD DDPF_YUV = 0x200;

constexpr DWORD MakeFourCC(char a, char b, char c, char d) {
  return DWORD(uint8_t(a)) | DWORD(uint8_t(b)) << 8 | DWORD(uint8_t(c)) << 16 | DWORD(uint8_t(d)) << 24;
}
constexpr DWORD FOURCC_YV12 = MakeFourCC('Y', 'V', '1', '2');

struct DDPIXELFORMAT {
  DWORD dwSize = sizeof(DDPIXELFORMAT);
  DWORD dwFlags = 0;
  DWORD dwFourCC = 0;
  DWORD dwRGBBitCount = 0;  // also the YUV bit count
  DWORD dwRBitMask = 0;
  DWORD dwGBitMask = 0;
  DWORD dwBBitMask = 0;
  DWORD dwRGBAlphaBitMask = 0;
};

struct DDSCAPS2 {
  DWORD dwCaps = 0;
  DWORD dwCaps2 = 0;
  DWORD dwCaps3 = 0;
  DWORD dwCaps4 = 0;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue = 0;
  DWORD dwColorSpaceHighValue = 0;
};

// A YV12 surface is one block: the Y plane (height rows of lPitch bytes),
// then V, then U (height/2 rows of lPitch/2 bytes each).
struct DDSURFACEDESC2 {
  DWORD dwSize = sizeof(DDSURFACEDESC2);
  DWORD dwFlags = 0;
  DWORD dwHeight = 0;
  DWORD dwWidth = 0;
  LONG lPitch = 0;
  void* lpSurface = nullptr;
  DDCOLORKEY ddckCKSrcBlt{};
  DDPIXELFORMAT ddpfPixelFormat{};
  DDSCAPS2 ddsCaps{};
};

constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDLOCK_READONLY = 0x10;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDLOCK_NOSYSLOCK = 0x800;

constexpr DWORD DDBLT_ASYNC = 0x200;
constexpr DWORD DDBLT_COLORFILL = 0x400;
constexpr DWORD DDBLT_KEYSRC = 0x8000;
constexpr DWORD DDBLT_KEYSRCOVERRIDE = 0x10000;
constexpr DWORD DDBLT_WAIT = 0x01000000;

struct DDBLTFX {
  DWORD dwSize = sizeof(DDBLTFX);
  DWORD dwFillColor = 0;  // the destination's pixel value (RGB32: 0x00RRGGBB)
  DDCOLORKEY ddckSrcColorkey{};
};

constexpr DWORD DDCKEY_SRCBLT = 0x8;
constexpr DWORD DDSCL_NORMAL = 0x8;
constexpr DWORD DDSCL_FULLSCREEN = 0x1;
constexpr DWORD DDSCL_EXCLUSIVE = 0x10;
constexpr DWORD DDFLIP_WAIT = 0x1;

// ---- Interfaces
class IDirectDrawClipper : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{6C14DB85-A733-11CE-A521-0020AF0BE560}");
  // Later blits to a primary surface holding this clipper land in the
  // window's visible client area.
  virtual HRESULT SetHWnd(DWORD flags, HWND hwnd) = 0;
  virtual HRESULT GetHWnd(HWND* hwnd) = 0;

 protected:
  ~IDirectDrawClipper() = default;
};

class IDirectDrawSurface7 : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{06675A80-3B9B-11D2-B92F-00609797EA5B}");
  // rect must be null (the whole surface). Fills desc with the size, pitch,
  // format and memory. DDERR_SURFACEBUSY when already locked,
  // DDERR_SURFACELOST while lost. A primary surface locks the monitor's
  // desktop picture.
  virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event) = 0;
  virtual HRESULT Unlock(RECT* rect) = 0;
  // Copies (stretching) src's srcRect into dstRect of this surface, or fills
  // dstRect with fx->dwFillColor (DDBLT_COLORFILL). Null rectangles are the
  // whole surface. The destination is cut to this surface, and on a primary
  // with a clipper to the window's visible area (the source rectangle follows
  // the cut). DDBLT_KEYSRC skips source pixels within the source's colour key.
  // RGB32 and YV12 sources go to RGB32 targets (YV12 converted as BT.601
  // limited range at the destination size); YV12 to YV12 only unscaled.
  virtual HRESULT Blt(RECT* dstRect, IDirectDrawSurface7* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) = 0;
  virtual HRESULT Flip(IDirectDrawSurface7* target, DWORD flags) = 0;
  // A memory context holding a copy of the surface (RGB32 only); ReleaseDC
  // writes it back.
  virtual HRESULT GetDC(HDC* hdc) = 0;
  virtual HRESULT ReleaseDC(HDC hdc) = 0;
  virtual HRESULT IsLost() = 0;
  virtual HRESULT Restore() = 0;
  virtual HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) = 0;
  virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
  virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
  virtual HRESULT GetClipper(IDirectDrawClipper** clipper) = 0;

 protected:
  ~IDirectDrawSurface7() = default;
};

class IDirectDraw7 : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{15E65EC0-3B9C-11D2-B92F-00609797EA5B}");
  // desc asks DDSD_CAPS and, for off-screen surfaces, width, height and an
  // optional pixel format (RGB32 when absent). Only 32-bit RGB and the YV12
  // FOURCC are made; DDERR_INVALIDPIXELFORMAT for others.
  virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** surface, IUnknown* outer) = 0;
  virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer) = 0;
  virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD flags) = 0;
  virtual HRESULT RestoreDisplayMode() = 0;
  virtual HRESULT GetDisplayMode(DDSURFACEDESC2* desc) = 0;

 protected:
  ~IDirectDraw7() = default;
};
inline constexpr IID IID_IDirectDraw7 = IDirectDraw7::kIid;

// ---- Devices
constexpr DWORD DDENUM_ATTACHEDSECONDARYDEVICES = 0x1;
constexpr BOOL DDENUMRET_CANCEL = 0;
constexpr BOOL DDENUMRET_OK = 1;
using LPDDENUMCALLBACKEXA = BOOL (*)(GUID* guid, char* description, char* name, void* context, HMONITOR monitor);
// Reports the device without a GUID (the primary display driver, monitor
// null) and, with DDENUM_ATTACHEDSECONDARYDEVICES on a desktop of more than
// one output, one device per output with its own GUID and monitor.
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags);
// guid null: the primary display driver (the first output).
HRESULT DirectDrawCreateEx(GUID* guid, void** out, REFIID iid, IUnknown* outer);

namespace plat::ddraw {
// Fault injection for tests; Reset puts everything back.
struct Faults {
  bool failEnumeration = false;
  bool refuseVideoMemory = false;       // surfaces not asked in system memory fail
  bool refuseYV12 = false;              // YV12 surfaces fail
  bool refuseSystemMemory = false;      // surfaces asked in system memory fail
  int reportBitCount = 0;               // non-zero: locks of RGB surfaces report this bit count
  int stillDrawingBlts = 0;             // the next n primary blits return DDERR_WASSTILLDRAWING
  int pitchPadding = 0;                 // bytes added to every row of new surfaces
};
Faults& TestFaults();
void ResetTestFaults();
// Marks every live surface lost until it is restored.
void LoseAllSurfaces();
// Counters for tests: blits that reached a primary surface.
int PrimaryBlitCount();

// libswscale writes packed rows in blocks of 8 pixels: a row of `scaledWidth`
// pixels may be followed by up to 7 more. The guard keeps whatever follows the
// `width` pixels of each of `height` rows (pitch bytes apart) as it was, when
// `spare` pixels after each row are the caller's to read; Fits() is false when
// fewer are, and the caller then scales into a buffer of its own.
class ScaleOverrunGuard {
 public:
  ScaleOverrunGuard(uint8_t* bits, long pitch, int scaledWidth, int width, int height, int spare);
  ~ScaleOverrunGuard();
  ScaleOverrunGuard(const ScaleOverrunGuard&) = delete;
  ScaleOverrunGuard& operator=(const ScaleOverrunGuard&) = delete;
  bool Fits() const { return fits_; }
  // Pixels past a row of `scaledWidth` that libswscale may write.
  static int Overrun(int scaledWidth) { return (8 - scaledWidth % 8) % 8; }

 private:
  uint8_t* bits_;
  long pitch_;
  int width_, height_, count_ = 0;
  bool fits_ = true;
  std::vector<uint32_t> saved_;
};

// Lets `draw` write the rectangle `dst` (primary-surface coordinates) of a
// windowed primary straight into its window's framebuffer, in one hold of the
// framebuffer's lock, so that no present shows half of what it writes and no
// copy goes between. `draw` gets the rectangle's first row, the pitch, its
// size and the pixels that follow each row in the framebuffer, and answers
// whether it wrote; pixels of an edge up to 2 wide that the window hides are
// put back. DDERR_UNSUPPORTED without a clipper's window, when more is hidden
// or the rectangle leaves the framebuffer: the caller then blits as usual.
// DD_OK without calling `draw` when the window has nowhere to show it.
HRESULT DrawIntoPrimary(IDirectDrawSurface7* primary, const RECT& dst,
                        const std::function<bool(uint8_t* bits, long pitch, int width, int height, int spare)>& draw);
}  // namespace plat::ddraw
