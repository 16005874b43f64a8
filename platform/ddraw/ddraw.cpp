/*
 * Implements monitors, device enumeration, clippers and the memory side of surfaces in software,
 * around one process-wide desktop record. A caller enumerates devices and opens one by GUID; the
 * object it gets passes its output index to the surfaces it creates. Off-screen surfaces own a
 * pixel block made at first use, while a primary surface owns none and locks the shared picture of
 * its output. Lock pairs with Unlock and GetDC with ReleaseDC, and a surface marked lost refuses
 * Lock and GetDC until Restore.
 */
#include <cstring>
#include <mutex>
#include <set>

extern "C" {
#include <libswscale/swscale.h>
}

#include "platform/ddraw/ddraw_internal.h"
#include "platform/ui/input.h"

namespace plat::ddraw {
namespace {

// The lock covers outputs, pictures and surfaces. The surface pointers hold no reference: the
// constructor adds each one and the destructor removes it, both under the lock.
struct Desktop {
  std::mutex lock;
  std::vector<RECT> outputs;  // empty: one output of the screen size
  std::vector<std::shared_ptr<Surface>> pictures;
  std::set<SurfaceImpl*> surfaces;
  Faults faults;
  std::atomic<int> primaryBlits{0};
};

Desktop& TheDesktop() {
  static Desktop* desktop = new Desktop;  // outlives static destructors
  return *desktop;
}

// The caller must hold d.lock. GetVirtualDesktop takes that same non-recursive mutex, so calling
// it from a locked section would deadlock.
std::vector<RECT> OutputsLocked(Desktop& d) {
  if (!d.outputs.empty()) return d.outputs;
  return {RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}};
}

// Device GUIDs of the outputs: fixed, so a GUID names the same output
// between enumerations.
GUID OutputGuid(int output) {
  GUID g = plat::com::Guid("{5E3A1C00-7A41-4D6B-9C1E-2B8F0D3C4A50}");
  // Only the first GUID field varies: output 2 gets 5E3A1C02.
  g.Data1 += uint32_t(output);
  return g;
}


}  // namespace

void SetVirtualDesktop(const std::vector<RECT>& outputs) {
  Desktop& d = TheDesktop();
  std::lock_guard guard(d.lock);
  d.outputs = outputs;
  // The pictures were sized for the old outputs. DesktopPicture makes new ones on demand, and a
  // caller still holding a shared_ptr keeps its old picture alive.
  d.pictures.clear();
}

std::vector<RECT> GetVirtualDesktop() {
  Desktop& d = TheDesktop();
  std::lock_guard guard(d.lock);
  return OutputsLocked(d);
}

// An unknown index gives an empty rectangle, which GetMonitorInfoA relies on to reject a handle.
RECT OutputRect(int output) {
  const auto outputs = GetVirtualDesktop();
  return output >= 0 && size_t(output) < outputs.size() ? outputs[size_t(output)] : RECT{};
}

std::shared_ptr<Surface> DesktopPicture(int output) {
  Desktop& d = TheDesktop();
  std::lock_guard guard(d.lock);
  const auto outputs = OutputsLocked(d);
  if (output < 0 || size_t(output) >= outputs.size()) return nullptr;
  // New slots are null, and a slot is filled when its output is first asked for.
  if (d.pictures.size() < outputs.size()) d.pictures.resize(outputs.size());
  auto& picture = d.pictures[size_t(output)];
  if (!picture) picture = Surface::Create(RectWidth(outputs[size_t(output)]), RectHeight(outputs[size_t(output)]));
  return picture;
}

Faults& TestFaults() { return TheDesktop().faults; }
// The primary blit counter is not a fault and keeps its value, so callers have to compare counts
// before and after.
void ResetTestFaults() { TheDesktop().faults = Faults{}; }
void CountPrimaryBlit() { ++TheDesktop().primaryBlits; }
int PrimaryBlitCount() { return TheDesktop().primaryBlits; }

void LoseAllSurfaces() {
  Desktop& d = TheDesktop();
  std::lock_guard guard(d.lock);
  for (SurfaceImpl* s : d.surfaces) s->lost = true;
}

// ---- Clipper

HRESULT ClipperImpl::SetHWnd(DWORD, HWND hwnd) {
  // A null window is accepted and detaches the clipper from its window.
  if (hwnd && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
  window = hwnd;
  return DD_OK;
}

HRESULT ClipperImpl::GetHWnd(HWND* hwnd) {
  if (!hwnd) return DDERR_INVALIDPARAMS;
  *hwnd = window;
  return DD_OK;
}

// ---- Surface

SurfaceImpl::SurfaceImpl(SurfaceKind k, int out, int w, int h, DWORD c)
    : kind(k), output(out), width(w), height(h), caps(c) {
  const int padding = std::max(0, TestFaults().pitchPadding);
  if (kind == SurfaceKind::Rgb32) {
    // Rows are rounded up to 32 bytes and the padding to whole pixels: width 10 with padding 5
    // gives 64 + 8 = 72. A primary takes neither branch and keeps pitch and byteCount at 0.
    pitch = ((w * 4 + 31) & ~31) + ((padding + 3) & ~3);
    byteCount = size_t(pitch) * size_t(h);
  } else if (kind == SurfaceKind::Yv12) {
    // The pitch must stay even because chroma rows are pitch / 2 bytes long: width 50 with padding
    // 3 gives 64 + 4 = 68, so chroma rows of 34.
    pitch = ((w + 31) & ~31) + ((padding + 1) & ~1);
    // Two spare rows: a converter reading an odd height's last chroma row
    // stays inside the block.
    byteCount = size_t(pitch) * size_t(h) + 2 * size_t(pitch / 2) * size_t(h / 2) + 2 * size_t(pitch);
  }
  Desktop& d = TheDesktop();
  std::lock_guard guard(d.lock);
  d.surfaces.insert(this);
}

SurfaceImpl::~SurfaceImpl() {
  {
    // Leaves the set before any member is torn down, so LoseAllSurfaces cannot reach a
    // half-destroyed surface.
    Desktop& d = TheDesktop();
    std::lock_guard guard(d.lock);
    d.surfaces.erase(this);
  }
  // A context never released is freed here, without copying its pixels back.
  if (dc) {
    SelectObject(dc, dcOldBitmap);
    DeleteObject(dcBitmap);
    DeleteDC(dc);
  }
  if (clipper) clipper->Release();
  sws_freeContext(scaler);
}

uint8_t* SurfaceImpl::Bits() {
  // The byteCount test leaves a primary surface without a block of its own.
  if (memory.empty() && byteCount != 0) {
    // Black until drawn into: zero RGB, or Y 16 with U and V 128.
    memory.assign(byteCount, 0);
    if (kind == SurfaceKind::Yv12) {
      std::memset(memory.data(), 16, size_t(pitch) * size_t(height));
      std::memset(memory.data() + size_t(pitch) * size_t(height), 128, size_t(pitch / 2) * size_t(height / 2) * 2);
    }
  }
  return memory.data();
}

// V is stored before U, so index 1 (U) is the last plane. With pitch 64 and height 4, V starts at
// 256 and U at 256 + 32 * 2 = 320.
uint8_t* SurfaceImpl::Plane(int index) {
  uint8_t* y = Bits();
  uint8_t* v = y + size_t(pitch) * size_t(height);
  uint8_t* u = v + size_t(pitch / 2) * size_t(height / 2);
  return index == 0 ? y : index == 1 ? u : v;
}

void SurfaceImpl::FillDesc(DDSURFACEDESC2* desc) {
  // The caller's dwSize has to survive the reset on the next line.
  const DWORD size = desc->dwSize;
  *desc = DDSURFACEDESC2{};
  desc->dwSize = size;
  desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->ddsCaps.dwCaps = caps;
  // A primary is created with size 0 by 0, so its size is looked up on each call and follows
  // SetVirtualDesktop.
  RECT r = kind == SurfaceKind::Primary ? OutputRect(output) : RECT{0, 0, width, height};
  desc->dwWidth = DWORD(RectWidth(r));
  desc->dwHeight = DWORD(RectHeight(r));
  desc->lPitch = kind == SurfaceKind::Primary ? RectWidth(r) * 4 : pitch;
  DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
  if (kind == SurfaceKind::Yv12) {
    pf.dwFlags = DDPF_FOURCC | DDPF_YUV | DDPF_RGBTOYUV;
    pf.dwFourCC = FOURCC_YV12;
    pf.dwRGBBitCount = 12;
  } else {
    pf.dwFlags = DDPF_RGB;
    pf.dwRGBBitCount = 32;
    pf.dwRBitMask = 0x00FF0000;
    pf.dwGBitMask = 0x0000FF00;
    pf.dwBBitMask = 0x000000FF;
    if (TestFaults().reportBitCount) pf.dwRGBBitCount = DWORD(TestFaults().reportBitCount);
  }
  if (hasColorKey) desc->ddckCKSrcBlt = colorKey;
}

HRESULT SurfaceImpl::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, void*) {
  if (!desc) return DDERR_INVALIDPARAMS;
  if (rect) return DDERR_INVALIDRECT;  // whole-surface locks only
  if (lost) return DDERR_SURFACELOST;
  if (locked) return DDERR_SURFACEBUSY;
  FillDesc(desc);
  if (kind == SurfaceKind::Primary) {
    auto picture = DesktopPicture(output);
    // Happens when the desktop was set to fewer outputs after this surface was created.
    if (!picture) return DDERR_SURFACELOST;
    desc->lpSurface = picture->Bits();
  } else {
    desc->lpSurface = Bits();
  }
  // Must follow FillDesc, which overwrites dwFlags.
  desc->dwFlags |= DDSD_LPSURFACE;
  locked = true;
  return DD_OK;
}

HRESULT SurfaceImpl::Unlock(RECT*) {
  if (!locked) return DDERR_NOTLOCKED;
  locked = false;
  return DD_OK;
}

HRESULT SurfaceImpl::Flip(IDirectDrawSurface7*, DWORD) { return DDERR_UNSUPPORTED; }

HRESULT SurfaceImpl::GetDC(HDC* out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (kind != SurfaceKind::Rgb32) return DDERR_CANTCREATEDC;
  if (lost) return DDERR_SURFACELOST;
  if (dc) return DDERR_DCALREADYCREATED;
  if (locked) return DDERR_SURFACEBUSY;
  BITMAPINFO info{};
  info.bmiHeader.biWidth = width;
  // A negative height makes the bitmap top-down, so its row 0 is the surface's row 0.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = 32;
  HDC memoryDc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP bitmap = memoryDc ? CreateDIBSection(memoryDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
  if (!bitmap || !bits) {
    if (memoryDc) DeleteDC(memoryDc);
    return DDERR_CANTCREATEDC;
  }
  // Copied row by row because the strides differ: at width 10 a bitmap row takes 40 bytes and a
  // surface row at least 64.
  for (int y = 0; y < height; ++y)
    std::memcpy(static_cast<uint8_t*>(bits) + size_t(y) * size_t(width) * 4, Bits() + size_t(y) * size_t(pitch),
                size_t(width) * 4);
  // The members are set once everything has succeeded, so a failed call leaves dc null and GetDC
  // can be tried again.
  dcOldBitmap = SelectObject(memoryDc, bitmap);
  dc = memoryDc;
  dcBitmap = bitmap;
  dcBits = bits;
  *out = dc;
  return DD_OK;
}

// Writes the whole copy back, replacing whatever the surface's own memory received since GetDC.
HRESULT SurfaceImpl::ReleaseDC(HDC hdc) {
  if (!dc || hdc != dc) return DDERR_NODC;
  for (int y = 0; y < height; ++y)
    std::memcpy(Bits() + size_t(y) * size_t(pitch), static_cast<uint8_t*>(dcBits) + size_t(y) * size_t(width) * 4,
                size_t(width) * 4);
  // GDI does not delete a bitmap that is still selected into a context, so the old one goes back
  // first.
  SelectObject(dc, dcOldBitmap);
  DeleteObject(dcBitmap);
  DeleteDC(dc);
  dc = nullptr;
  dcBitmap = nullptr;
  dcOldBitmap = nullptr;
  dcBits = nullptr;
  return DD_OK;
}

HRESULT SurfaceImpl::IsLost() { return lost ? DDERR_SURFACELOST : DD_OK; }

HRESULT SurfaceImpl::Restore() {
  // Just the flag changes; the pixel block was kept while the surface was lost.
  lost = false;
  return DD_OK;
}

HRESULT SurfaceImpl::SetColorKey(DWORD flags, DDCOLORKEY* key) {
  if (!(flags & DDCKEY_SRCBLT)) return DDERR_UNSUPPORTED;
  // A null key removes the colour key.
  hasColorKey = key != nullptr;
  colorKey = key ? *key : DDCOLORKEY{};
  return DD_OK;
}

HRESULT SurfaceImpl::GetSurfaceDesc(DDSURFACEDESC2* desc) {
  if (!desc) return DDERR_INVALIDPARAMS;
  FillDesc(desc);
  return DD_OK;
}

HRESULT SurfaceImpl::SetClipper(IDirectDrawClipper* c) {
  if (kind != SurfaceKind::Primary && c) return DDERR_UNSUPPORTED;
  auto* impl = static_cast<ClipperImpl*>(c);
  // The new reference is taken before the old one is dropped, so setting the same clipper again
  // cannot destroy it.
  if (impl) impl->AddRef();
  if (clipper) clipper->Release();
  clipper = impl;
  return DD_OK;
}

HRESULT SurfaceImpl::GetClipper(IDirectDrawClipper** out) {
  if (!out) return DDERR_INVALIDPARAMS;
  *out = clipper;
  if (!clipper) return DDERR_NOCLIPPERATTACHED;
  // The caller gets its own reference and must release it.
  clipper->AddRef();
  return DD_OK;
}

// ---- DirectDraw object

HRESULT DirectDrawImpl::CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface7** out, IUnknown* outer) {
  if (!desc || !out || outer) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!(desc->dwFlags & DDSD_CAPS)) return DDERR_INVALIDPARAMS;
  const DWORD caps = desc->ddsCaps.dwCaps;
  // A primary needs no size or format and returns before the fault switches below are consulted.
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    *out = new SurfaceImpl(SurfaceKind::Primary, output_, 0, 0, caps);
    return DD_OK;
  }
  if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
  const DWORD w = desc->dwWidth, h = desc->dwHeight;
  // The limit also keeps the int arithmetic in range: a 16384-pixel RGB32 row is 65536 bytes, and
  // 16384 such rows make 1 GiB.
  if (w == 0 || h == 0 || w > 16384 || h > 16384) return DDERR_INVALIDPARAMS;
  const Faults& faults = TestFaults();
  const bool system = caps & DDSCAPS_SYSTEMMEMORY;
  if (system ? faults.refuseSystemMemory : faults.refuseVideoMemory) return DDERR_OUTOFVIDEOMEMORY;
  // Stays RGB32 when the caller gives no pixel format.
  SurfaceKind kind = SurfaceKind::Rgb32;
  if (desc->dwFlags & DDSD_PIXELFORMAT) {
    const DDPIXELFORMAT& pf = desc->ddpfPixelFormat;
    if (pf.dwFlags & DDPF_FOURCC) {
      if (pf.dwFourCC != FOURCC_YV12) return DDERR_INVALIDPIXELFORMAT;
      if (faults.refuseYV12) return DDERR_INVALIDPIXELFORMAT;
      kind = SurfaceKind::Yv12;
    } else if (!(pf.dwFlags & DDPF_RGB) || pf.dwRGBBitCount != 32) {
      return DDERR_INVALIDPIXELFORMAT;
    }
  }
  try {
    *out = new SurfaceImpl(kind, output_, int(w), int(h), caps | (system ? 0 : DDSCAPS_VIDEOMEMORY));
  } catch (const std::bad_alloc&) {
    return DDERR_OUTOFMEMORY;
  }
  return DD_OK;
}

HRESULT DirectDrawImpl::CreateClipper(DWORD, IDirectDrawClipper** out, IUnknown* outer) {
  if (!out || outer) return DDERR_INVALIDPARAMS;
  *out = new ClipperImpl;
  return DD_OK;
}

HRESULT DirectDrawImpl::SetCooperativeLevel(HWND hwnd, DWORD flags) {
  if (hwnd && !IsWindow(hwnd)) return DDERR_INVALIDPARAMS;
  // Windowed use only; a null window is accepted.
  if (flags & DDSCL_FULLSCREEN) return DDERR_UNSUPPORTED;
  return DD_OK;
}

HRESULT DirectDrawImpl::GetDisplayMode(DDSURFACEDESC2* desc) {
  if (!desc) return DDERR_INVALIDPARAMS;
  RECT r = OutputRect(output_);
  *desc = DDSURFACEDESC2{};
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = DWORD(RectWidth(r));
  desc->dwHeight = DWORD(RectHeight(r));
  desc->lPitch = RectWidth(r) * 4;
  desc->ddpfPixelFormat.dwFlags = DDPF_RGB;
  desc->ddpfPixelFormat.dwRGBBitCount = 32;
  desc->ddpfPixelFormat.dwRBitMask = 0x00FF0000;
  desc->ddpfPixelFormat.dwGBitMask = 0x0000FF00;
  desc->ddpfPixelFormat.dwBBitMask = 0x000000FF;
  return DD_OK;
}

}  // namespace plat::ddraw

using namespace plat::ddraw;

BOOL GetMonitorInfoA(HMONITOR monitor, MONITORINFO* info) {
  if (!info) return FALSE;
  // A handle is the output index plus one, so that null never names an output: handle 1 is output
  // 0, and null becomes -1, which OutputRect answers with an empty rectangle.
  const int output = int(reinterpret_cast<uintptr_t>(monitor)) - 1;
  const RECT r = OutputRect(output);
  if (IsRectEmpty(r)) return FALSE;
  info->rcMonitor = r;
  info->rcWork = r;
  info->dwFlags = output == 0 ? MONITORINFOF_PRIMARY : 0;
  return TRUE;
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
  if (!rect) return nullptr;
  const auto outputs = GetVirtualDesktop();
  int best = -1;
  LONG bestArea = 0;
  for (size_t i = 0; i < outputs.size(); ++i) {
    const RECT in = IntersectRect(*rect, outputs[i]);
    const LONG area = RectWidth(in) * RectHeight(in);
    // The strict comparison lets the lower index win a tie and ignores outputs without overlap.
    // For outputs 0..1920 and 1920..3840, a rectangle spanning x 1800..2100 with height 100 covers
    // 12000 and 18000 pixels, so the second wins and handle 2 is returned.
    if (area > bestArea) bestArea = area, best = int(i);
  }
  if (best < 0 && flags != MONITOR_DEFAULTTONULL) best = 0;
  return best < 0 ? nullptr : reinterpret_cast<HMONITOR>(uintptr_t(best + 1));
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags) {
  if (!callback) return DDERR_INVALIDPARAMS;
  if (TestFaults().failEnumeration) return E_FAIL;
  char description[] = "Software display driver";
  char name[] = "display";
  // A callback returning 0 ends the enumeration, which still counts as success.
  if (!callback(nullptr, description, name, context, nullptr)) return DD_OK;
  const auto outputs = GetVirtualDesktop();
  if (!(flags & DDENUM_ATTACHEDSECONDARYDEVICES) || outputs.size() < 2) return DD_OK;
  // The first output is reported again here, now with its own GUID and monitor. The GUID and
  // strings live for one pass of the loop, so a callback must copy what it wants to keep.
  for (size_t i = 0; i < outputs.size(); ++i) {
    GUID guid = plat::ddraw::OutputGuid(int(i));
    std::string text = "Software display " + std::to_string(i + 1);
    std::string device = "\\\\.\\DISPLAY" + std::to_string(i + 1);
    if (!callback(&guid, text.data(), device.data(), context, reinterpret_cast<HMONITOR>(uintptr_t(i + 1)))) break;
  }
  return DD_OK;
}

HRESULT DirectDrawCreateEx(GUID* guid, void** out, REFIID iid, IUnknown* outer) {
  if (!out || outer) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  if (!(iid == IID_IDirectDraw7)) return E_NOINTERFACE;
  int output = 0;
  if (guid) {
    const auto outputs = GetVirtualDesktop();
    // Stays -1 when the GUID matches no current output, for instance one enumerated before the
    // desktop shrank.
    output = -1;
    for (size_t i = 0; i < outputs.size(); ++i)
      if (plat::ddraw::OutputGuid(int(i)) == *guid) output = int(i);
    if (output < 0) return DDERR_NOTFOUND;
  }
  *out = static_cast<IDirectDraw7*>(new DirectDrawImpl(output));
  return DD_OK;
}
