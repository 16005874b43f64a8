/*
 * Builds and drives the DirectDraw surfaces that bring a panel's frames to the screen, with one
 * MonitorNode per display device. CreateDisplay drops the old devices, enumerates the monitors and
 * makes the surfaces; UpdatePictureRect places the picture in screen coordinates. ShowFrame then
 * draws straight into the window or lets a CMonitorDrawContext work on each touched node, after
 * which PresentFrame brings the compositions to the primary surfaces. These steps share
 * m_pictureRect for the position and m_cache for the captions already painted.
 */
#include "render/display.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/input.h"

namespace vorn::render {
namespace {

constexpr DWORD kPlainCaps = DDSCAPS_OFFSCREENPLAIN;
constexpr DWORD kSystemCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_OWNDC;  // 0x2840
// A software blit never reports "still drawing"; a device that keeps saying
// so must not hang the drawing thread.
constexpr int kStillDrawingRetries = 64;

DDPIXELFORMAT Rgb32Format() {
  DDPIXELFORMAT pf;
  pf.dwFlags = DDPF_RGB;
  pf.dwRGBBitCount = 32;
  pf.dwRBitMask = 0x00FF0000;
  pf.dwGBitMask = 0x0000FF00;
  pf.dwBBitMask = 0x000000FF;
  return pf;
}

// Twelve bits is an average: a block of 2 x 2 pixels has four luma bytes and one byte in each
// chroma plane, 6 bytes for 4 pixels.
DDPIXELFORMAT Yv12Format() {
  DDPIXELFORMAT pf;
  pf.dwFlags = DDPF_FOURCC | DDPF_YUV | DDPF_RGBTOYUV;
  pf.dwFourCC = FOURCC_YV12;
  pf.dwRGBBitCount = 12;
  return pf;
}

HRESULT MakeSurface(IDirectDraw7& dd, int w, int h, const DDPIXELFORMAT& format, DWORD caps,
                    plat::com::ComPtr<IDirectDrawSurface7>* out) {
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;  // 0x1007
  desc.ddsCaps.dwCaps = caps;
  desc.dwWidth = DWORD(w);
  desc.dwHeight = DWORD(h);
  desc.ddpfPixelFormat = format;
  return dd.CreateSurface(&desc, out->Receive(), nullptr);
}

// Locks to read the description; a surface not of 32 bits per pixel fails.
HRESULT Check32Bits(IDirectDrawSurface7& surface) {
  DDSURFACEDESC2 desc;
  HRESULT hr = surface.Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  if (FAILED(hr)) return hr;
  // Unlocked before the depth is judged, so a refused surface does not stay locked.
  surface.Unlock(nullptr);
  return desc.ddpfPixelFormat.dwRGBBitCount == 32 ? S_OK : E_FAIL;
}

// System memory is asked for only when the plain request fails. A surface of another depth is
// released at once, so *out is empty after that failure.
HRESULT MakeRgbSurface(IDirectDraw7& dd, int w, int h, plat::com::ComPtr<IDirectDrawSurface7>* out) {
  HRESULT hr = MakeSurface(dd, w, h, Rgb32Format(), kPlainCaps, out);
  if (FAILED(hr)) hr = MakeSurface(dd, w, h, Rgb32Format(), kSystemCaps, out);
  if (FAILED(hr)) return hr;
  hr = Check32Bits(**out);
  if (FAILED(hr)) out->Reset();
  return hr;
}

// Without a handle, or when the query fails, the first output of the virtual desktop stands in,
// and the system's screen size if none is listed.
RECT MonitorRect(HMONITOR monitor) {
  MONITORINFO info;
  if (monitor && GetMonitorInfoA(monitor, &info)) return info.rcMonitor;
  const auto outputs = plat::ddraw::GetVirtualDesktop();
  return outputs.empty() ? RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)} : outputs[0];
}

struct EnumState {
  std::vector<std::unique_ptr<MonitorNode>>* list;
};

BOOL OnDeviceEnumerated(GUID* guid, char* description, char*, void* context, HMONITOR monitor) {
  auto& list = *static_cast<EnumState*>(context)->list;
  // The entry of the primary display driver stays only when nothing else is reported.
  if (!list.empty() && list.front()->guid == GUID{}) list.clear();
  std::unique_ptr<MonitorNode> node(new (std::nothrow) MonitorNode);
  if (!node) return DDENUMRET_CANCEL;
  if (guid) node->guid = *guid;
  // The array starts zeroed and its last byte is never written, so a cut description is still
  // terminated.
  if (description) std::strncpy(node->description, description, sizeof(node->description) - 1);
  node->monitor = monitor;
  list.push_back(std::move(node));
  return DDENUMRET_OK;
}

}  // namespace

// hp is the height left for the picture: caption-area mode takes off a strip above and a band
// below, the other modes a band on both sides. Outside full mode the smaller scale keeps the
// aspect and fits both ways. For a 1000 x 600 window, aspect 4 x 3, ratio mode and no band, s =
// min(250, 200) = 200, the picture is 800 x 600 and the rectangle runs from (99, 0) to (900, 600).
// aw and ah must not be zero; both callers check that.
RECT PlacePicture(int wo, int ho, float aw, float ah, int mode, int band) {
  const int hp = mode == VIEWMODE_CAPTIONAREA ? ho - kCaptionAreaStrip - band : ho - 2 * band;
  int pw = wo, ph = hp;
  if (mode != VIEWMODE_FULL) {
    const double s = std::min(double(wo) / aw, double(hp) / ah);
    pw = int(aw * s);
    ph = int(ah * s);
  }
  RECT r;
  // The rectangle starts one pixel further left and is one pixel wider than pw, so in full mode it
  // runs from -1 to wo.
  r.left = (wo - pw) / 2 - 1;
  r.top = (hp - ph) / 2 + (mode == VIEWMODE_CAPTIONAREA ? kCaptionAreaStrip : band);
  r.right = r.left + pw + 1;
  r.bottom = r.top + ph;
  return r;
}

// From a width of 600 on, some surfaces take only part of it. A rectangle of 640 x 360 gives 320 x
// 100, 640 x 80, 320 x 80, 320 x 38, 426 x 323, 320 x 120 and 640 x 360.
void CaptionSurfaceSizes(int w, int h, SIZE out[kCaptionSurfaces]) {
  const bool wide = w >= 600;
  out[0] = {wide ? w / 2 : w, std::min(h, 100)};
  out[1] = {w, std::min(h, 80)};
  out[2] = {wide ? w / 2 : w, std::min(h, 80)};
  out[3] = {w / 2, std::min(h, 38)};
  // Zero or negative for heights up to 37; the loop below raises it to 1.
  out[4] = {wide ? 2 * w / 3 : w, h - 37};
  out[5] = {w / 2, std::min(h, 120)};
  out[6] = {w, h};
  // A surface needs at least one pixel each way.
  for (int i = 0; i < kCaptionSurfaces; ++i) out[i] = {std::max<LONG>(1, out[i].cx), std::max<LONG>(1, out[i].cy)};
}

// 704 x 288 becomes 704 x 576, while 704 x 480 stays. Sizes of zero or less pass through and are
// refused in CreateMonitorSurfaces.
SIZE VideoSurfaceSize(int w, int h) {
  if (w == 92) return {90, h};
  if (w > 700 && h < 400) return {w, 2 * h};
  return {w, h};
}

CDisplay::CDisplay() = default;

// A destructor does not reach an override in a derived class, and the qualified name makes that
// plain.
CDisplay::~CDisplay() { CDisplay::ReleaseDevices(); }

// The list is moved out first, so m_monitors is already empty while the devices go. In each node
// the surfaces are released before the DirectDraw object that made them. A repeated call finds no
// nodes.
void CDisplay::ReleaseDevices() {
  auto list = std::move(m_monitors);
  m_monitors.clear();
  for (auto& node : list) {
    node->video.Reset();
    node->primary.Reset();
    for (auto& c : node->captions) c.Reset();
    node->composition.Reset();
    if (node->directDraw) {
      node->directDraw->RestoreDisplayMode();
      node->directDraw->SetCooperativeLevel(m_window, DDSCL_NORMAL);
      node->directDraw.Reset();
    }
  }
  m_cache.leftText.reset();
  m_cache.rightText.reset();
}

// The callback appends to m_monitors, so the list must be empty on entry; CreateDisplay calls
// ReleaseDevices first for that.
HRESULT CDisplay::EnumerateMonitors() {
  EnumState state{&m_monitors};
  if (FAILED(DirectDrawEnumerateExA(OnDeviceEnumerated, &state, DDENUM_ATTACHEDSECONDARYDEVICES))) return E_FAIL;
  return S_OK;
}

HRESULT CDisplay::CreateDisplay(HWND window, int videoWidth, int videoHeight, float aw, float ah) {
  m_window = window;
  m_windowed = 1;
  ReleaseDevices();
  if (FAILED(EnumerateMonitors())) return E_FAIL;
  RECT wr{};
  GetWindowRect(window, &wr);
  m_surfaceRect = wr;
  // CreateMonitorSurfaces takes the width and height of its surfaces from this rectangle. A zero
  // aspect would be a divisor in PlacePicture, so the whole window is kept instead.
  if (aw != 0.0f && ah != 0.0f) m_surfaceRect = PlacePicture(RectWidth(wr), RectHeight(wr), aw, ah, m_viewMode, m_captionBand);
  bool fellBack = false;
  const HRESULT hr = CreateMonitorSurfaces(videoWidth, videoHeight, &fellBack);
  if (FAILED(hr)) return hr;
  return fellBack ? kDisplayFallback : S_OK;
}

HRESULT CDisplay::CreateMonitorSurfaces(int videoWidth, int videoHeight, bool* fellBack) {
  const SIZE video = VideoSurfaceSize(videoWidth, videoHeight);
  if (video.cx <= 0 || video.cy <= 0) return DDERR_INVALIDPARAMS;
  for (auto& node : m_monitors) {
    // A null GUID opens the primary display driver, which the all-zero entry stands for.
    GUID* guid = node->guid == GUID{} ? nullptr : &node->guid;
    HRESULT hr = DirectDrawCreateEx(guid, node->directDraw.ReceiveVoid(), IID_IDirectDraw7, nullptr);
    if (FAILED(hr)) return hr;
    hr = node->directDraw->SetCooperativeLevel(m_window, DDSCL_NORMAL);
    if (FAILED(hr)) return hr;
  }
  const int w = std::max<LONG>(1, RectWidth(m_surfaceRect)), h = std::max<LONG>(1, RectHeight(m_surfaceRect));
  for (auto& node : m_monitors) {
    IDirectDraw7& dd = *node->directDraw;
    DDSURFACEDESC2 primary;
    primary.dwFlags = DDSD_CAPS;
    primary.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    HRESULT hr = dd.CreateSurface(&primary, node->primary.Receive(), nullptr);
    if (hr != S_OK) return hr;
    hr = MakeRgbSurface(dd, w, h, &node->composition);
    if (FAILED(hr)) return hr;
    CaptionSurfaceSizes(w, h, node->captionSizes);
    for (int i = 0; i < kCaptionSurfaces; ++i) {
      hr = MakeRgbSurface(dd, node->captionSizes[i].cx, node->captionSizes[i].cy, &node->captions[i]);
      if (FAILED(hr)) return hr;
    }
    DDPIXELFORMAT format = m_yv12 == 1 ? Yv12Format() : Rgb32Format();
    hr = MakeSurface(dd, video.cx, video.cy, format, kPlainCaps, &node->video);
    if (FAILED(hr)) {
      // m_yv12 belongs to the whole display, so nodes after this one ask for RGB at once. An RGB
      // request that fails is only repeated in system memory and is not reported as a fallback.
      if (m_yv12 == 1) {
        format = Rgb32Format();
        m_yv12 = 0;
        *fellBack = true;
      }
      hr = MakeSurface(dd, video.cx, video.cy, format, kSystemCaps, &node->video);
      if (FAILED(hr)) return hr;
      hr = Check32Bits(*node->video);
      if (FAILED(hr)) return hr;
    }
    // The primary surface stands for the whole screen; the clipper tied to the window confines the
    // blits to it.
    plat::com::ComPtr<IDirectDrawClipper> clipper;
    hr = dd.CreateClipper(0, clipper.Receive(), nullptr);
    if (FAILED(hr)) return hr;
    hr = clipper->SetHWnd(0, m_window);
    if (FAILED(hr)) return hr;
    hr = node->primary->SetClipper(clipper.Get());
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CDisplay::UpdatePictureRect(float aw, float ah) {
  // Kept for FollowWindow, which places the picture again without being given an aspect.
  m_aspectWidth = aw;
  m_aspectHeight = ah;
  if (!m_windowed) {
    m_pictureRect = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return S_OK;
  }
  RECT wr{};
  GetWindowRect(m_window, &wr);
  if (aw == 0.0f || ah == 0.0f) {
    m_pictureRect = wr;  // callers never pass it; the whole window is a safe answer
    return S_OK;
  }
  // PlacePicture counts from the window's corner; the offset turns its result into screen
  // coordinates, as ShowFrame and PresentFrame expect.
  m_pictureRect = OffsetRect(PlacePicture(RectWidth(wr), RectHeight(wr), aw, ah, m_viewMode, m_captionBand), wr.left, wr.top);
  return S_OK;
}

HRESULT CDisplay::ClearSurfaces(DWORD colour) {
  DDBLTFX fx;
  fx.dwFillColor = colour;
  for (auto& node : m_monitors) {
    if (!node->video) return E_POINTER;
    node->video->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    for (auto& c : node->captions)
      if (c) c->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    if (node->composition) node->composition->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
    // Black is the key: a fill in any other colour covers the whole surface.
    for (int i = 0; i < kCaptionSurfaces; ++i)
      node->captionInk[i] = (colour & 0xFFFFFF) ? RECT{0, 0, node->captionSizes[i].cx, node->captionSizes[i].cy} : RECT{};
  }
  // The fill has wiped the captions, so the emptied cache makes the next frame paint them again.
  m_cache.Clear();
  return S_OK;
}

// The rectangle is moved, not cut: on a monitor starting at x = 1920, 1900 to 2540 becomes -20 to
// 620. *out is untouched when the two do not meet.
bool CDisplay::MapRectToMonitor(const RECT& screen, HMONITOR monitor, RECT* out) {
  const RECT m = MonitorRect(monitor);
  if (IsRectEmpty(IntersectRect(screen, m))) return false;
  *out = OffsetRect(screen, -m.left, -m.top);
  return true;
}

HRESULT CDisplay::ShowFrame(PanelDrawRecord* record, const SubCellLabel* labels) {
  if (!record) return E_POINTER;
  if (m_monitors.empty()) return E_FAIL;
  const RECT area{m_pictureRect.left + record->x, m_pictureRect.top + record->y,
                  m_pictureRect.left + record->x + record->width, m_pictureRect.top + record->y + record->height};
  if (m_captionBand != 0) record->captionFontHeight = 0;  // the panel draws its captions in the band
  // A big picture on one monitor is scaled straight into the window: its
  // copy would cost a tenth of its decoding. Small panels are many and their
  // copies cheap; scaling them under the framebuffer's one lock would make
  // every panel of the window wait for the others.
  constexpr long kDirectArea = 640L * 360L;
  if (m_windowed && m_monitors.size() == 1 && m_monitors[0]->primary &&
      long(RectWidth(m_pictureRect)) * long(RectHeight(m_pictureRect)) >= kDirectArea) {
    MonitorNode& node = *m_monitors[0];
    // Has to run before dst is taken, because it may change m_pictureRect.
    FollowWindow();
    RECT dst = m_pictureRect;
    if (node.monitor) {
      const RECT monitor = MonitorRect(node.monitor);
      dst = OffsetRect(dst, -monitor.left, -monitor.top);
    }
    CMonitorDrawContext context(node, *this);
    const HRESULT hr = context.DrawPlanesIntoWindow(record, labels, &m_cache, m_lineMark, node.primary.Get(), dst);
    if (hr == S_OK || hr == S_FALSE) return hr;
    if (hr == DDERR_SURFACELOST) RestoreNode(node);
    // An unsupported picture or a lost surface goes on to the composition path below; other
    // failures end the frame here.
    if (hr != DDERR_UNSUPPORTED && hr != DDERR_SURFACELOST) return E_FAIL;
  }
  bool skipped = false;
  for (auto& node : m_monitors) {
    RECT mapped;
    if (!MapRectToMonitor(area, node->monitor, &mapped)) continue;
    CMonitorDrawContext context(*node, *this);
    const HRESULT hr = context.DrawOnMonitor(record, labels, &m_cache, m_lineMark);
    if (FAILED(hr)) return E_FAIL;
    // One monitor without a readable picture is enough for S_FALSE, yet the present still runs.
    skipped |= hr == S_FALSE;
  }
  const HRESULT hr = PresentFrame();
  if (FAILED(hr)) return hr;
  return skipped ? S_FALSE : S_OK;
}

// The checks let it work on a node that has only some of its surfaces.
void CDisplay::RestoreNode(MonitorNode& node) {
  if (node.primary) node.primary->Restore();
  if (node.video) node.video->Restore();
  for (auto& c : node.captions)
    if (c) c->Restore();
  if (node.composition) node.composition->Restore();
}

void CDisplay::FollowWindow() {
  if (!m_windowed) return;
  RECT client{};
  GetClientRect(m_window, &client);
  // Normally a changed width triggers the placement. While the client width is still 0 the two
  // widths are equal, so the second condition places a picture that still lies at left 0.
  if (RectWidth(client) != m_lastClientWidth || (m_lastClientWidth == 0 && m_pictureRect.left == 0))
    UpdatePictureRect(m_aspectWidth, m_aspectHeight);
  m_lastClientWidth = RectWidth(client);
  m_lastClientHeight = RectHeight(client);
}

HRESULT CDisplay::PresentFrame() {
  RECT wr{};
  if (m_windowed) {
    FollowWindow();
    GetWindowRect(m_window, &wr);
  }
  if (m_monitors.empty()) return E_FAIL;
  for (auto& node : m_monitors) {
    if (!node->composition) return E_POINTER;
    const RECT monitor = MonitorRect(node->monitor);
    if (m_windowed && IsRectEmpty(IntersectRect(wr, monitor))) continue;
    RECT dst = m_pictureRect;
    // Screen coordinates become the monitor's own; a node without a handle keeps them as they are.
    if (node->monitor) dst = OffsetRect(dst, -monitor.left, -monitor.top);
    for (int attempt = 0; attempt < kStillDrawingRetries; ++attempt) {
      // In a window the whole composition is stretched over dst; otherwise the primary surface is
      // flipped.
      HRESULT hr = m_windowed ? node->primary->Blt(&dst, node->composition.Get(), nullptr, DDBLT_WAIT, nullptr)
                              : node->primary->Flip(nullptr, DDFLIP_WAIT);
      if (hr == DDERR_WASSTILLDRAWING) continue;
      // The surfaces are restored for later frames; this one is not tried again.
      if (hr == DDERR_SURFACELOST) RestoreNode(*node);
      break;
    }
  }
  return S_OK;
}

}  // namespace vorn::render
