/*
 * Draws hardware-decoded surfaces into a window through a swap chain made on the device that owns
 * the surface. Frame, Redraw and TakeSnapshot take the lock, let CheckDirect3DDevice attach or
 * rebuild, then call DrawDirect3DFrame, which composes through the manager and presents. The
 * check, create, draw and release steps take no lock themselves and rely on the caller holding it.
 * The last surface and header are kept so that a redraw or a still needs no new picture.
 */
#include "render/panel_direct3d.h"

#include <cstdio>
#include <utility>

#include "platform/base/debug.h"
#include "platform/base/my_lock.h"

namespace vorn::render {

namespace {
constexpr INT kGpuThreadPriority = 7;
}

CPanelDirect3D::CPanelDirect3D() {
  InitializeCriticalSection(&lock_);
  managerFactory_ = [] { return std::make_unique<CHWAccelView_Mng>(); };
}

CPanelDirect3D::~CPanelDirect3D() {
  {
    // The inner scope ends the lock before the critical section is deleted below.
    CMyLock lock(&lock_);
    // ReleaseDirect3DState returns at once when the flag is 0, so it is raised first to make the
    // release happen.
    active_ = 1;
    ReleaseDirect3DState();
    lastSurface_.Reset();
    device_.Reset();
  }
  DeleteCriticalSection(&lock_);
}

int32_t CPanelDirect3D::Frame(const BITMAPINFOHEADER& header, IDirect3DSurface9* resource, HWND window) {
  CMyLock lock(&lock_);
  window_ = window;
  // Read before the device check: that check may build a chain of the new size, after which the
  // change could no longer be seen. The same value then forces the draw.
  const int32_t changed = IsBackBufferSizeChanged();
  const int32_t attached = CheckDirect3DDevice(resource, 1, changed);
  if (attached == 0) return 0;
  // The draw's result is not passed on; a non-zero return from Frame tells that the device was
  // taken.
  DrawDirect3DFrame(header, 0, resource, changed, 0);
  return attached;
}

void CPanelDirect3D::Redraw(HWND window) {
  CMyLock lock(&lock_);
  window_ = window;
  if (mode_ != 1 || !manager_ || !lastSurface_) return;
  // A reference of its own keeps the surface alive while DrawDirect3DFrame reassigns lastSurface_.
  ComPtr<IDirect3DSurface9> surface = lastSurface_;
  const BITMAPINFOHEADER header = lastHeader_;
  if (CheckDirect3DDevice(surface.Get(), 1, 1) == 0) return;
  DrawDirect3DFrame(header, 0, surface.Get(), 1, 0);
}

bool CPanelDirect3D::HasPicture() const {
  CMyLock lock(&lock_);
  return lastSurface_ != nullptr;
}

void CPanelDirect3D::RequestSnapshot(const SnapshotRequest& request) {
  CMyLock lock(&lock_);
  snapshot_ = request;
}

std::string CPanelDirect3D::SnapshotPath() const {
  CMyLock lock(&lock_);
  return snapshot_.path;
}

void CPanelDirect3D::PictureSize(int32_t* width, int32_t* height) {
  CMyLock lock(&lock_);
  const bool any = lastSurface_ != nullptr;
  *width = any ? lastHeader_.biWidth : 0;
  *height = any ? (lastHeader_.biHeight < 0 ? -lastHeader_.biHeight : lastHeader_.biHeight) : 0;
}

bool CPanelDirect3D::TakeSnapshot(const SnapshotRequest& request, HWND window) {
  CMyLock lock(&lock_);
  window_ = window;
  if (mode_ != 1 || !lastSurface_ || request.path.empty()) return false;
  ComPtr<IDirect3DSurface9> surface = lastSurface_;
  const BITMAPINFOHEADER header = lastHeader_;
  // The device is taken again only when the window's size changed, as for
  // a frame; the draw itself is forced, the surface being the last one.
  if (CheckDirect3DDevice(surface.Get(), 1, IsBackBufferSizeChanged()) == 0) return false;
  snapshot_ = request;
  // Cleared first, so a draw that ends before the still is written reports false and not an
  // earlier success.
  snapshotSaved_ = false;
  DrawDirect3DFrame(header, 0, surface.Get(), 1, 0);
  // DrawWithManager normally takes the request; clearing it here keeps an early return from
  // leaving it for the next frame.
  snapshot_ = {};
  return std::exchange(snapshotSaved_, false);
}

// With no size change, a device and no reattach wanted, the present chain is reused, or created if
// missing. Otherwise the old state is released and the device is taken from the surface, which
// must offer IDirect3DDevice9Ex. A result of 0 means there is nothing to draw with.
int32_t CPanelDirect3D::CheckDirect3DDevice(IDirect3DSurface9* resource, int32_t, int32_t sizeChanged) {
  if (!resource) return 0;
  if (sizeChanged == 0 && device_ && reattach_ == 0) {
    if (!swapChain_) chainResult_ = CreateDirect3DSwapChain();
    return chainResult_;
  }
  reattach_ = 0;
  if (mode_ == 0) return 0;
  // The chain and manager belong to the old device, so they go before device_ is replaced.
  // DrawWithManager makes a new manager when it next runs.
  ReleaseDirect3DState();
  SetDirect3DActive(1);
  ComPtr<IDirect3DDevice9> base;
  if (FAILED(resource->GetDevice(base.Receive())) || !base) return 0;
  ComPtr<IDirect3DDevice9Ex> device = base.As<IDirect3DDevice9Ex>();
  if (!device) return 0;
  if (device.Get() != device_.Get()) OutputDebugStringA("Direct3D path: the panel draws on a new device\n");
  device_ = device;  // the old one is released here
  chainResult_ = CreateDirect3DSwapChain();
  if (!swapChain_) chainResult_ = CreateDirect3DSwapChain();
  return chainResult_;
}

int32_t CPanelDirect3D::CreateDirect3DSwapChain() {
  if (!device_ || !window_) return 0;
  D3DPRESENT_PARAMETERS p{};
  // In windowed mode a zero size means the client area of hDeviceWindow, the size
  // IsBackBufferSizeChanged compares later.
  p.BackBufferWidth = 0;
  p.BackBufferHeight = 0;
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.BackBufferCount = 4;
  p.MultiSampleType = D3DMULTISAMPLE_NONE;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = window_;
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 0;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_VIDEO;
  p.FullScreen_RefreshRateInHz = 0;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ComPtr<IDirect3DSwapChain9> chain;
  if (FAILED(device_->CreateAdditionalSwapChain(&p, chain.Receive())) || !chain) return 0;
  backBuffer_.Reset();
  swapChain_ = chain;
  device_->SetGPUThreadPriority(kGpuThreadPriority);
  return 1;
}

// Without a chain the answer is 0, as CheckDirect3DDevice creates a missing chain anyway. A
// 640x360 buffer in an 800x360 client area gives 1.
int32_t CPanelDirect3D::IsBackBufferSizeChanged() {
  if (!swapChain_ || !window_) return 0;
  D3DPRESENT_PARAMETERS p{};
  if (FAILED(swapChain_->GetPresentParameters(&p))) return 0;
  RECT client{};
  GetClientRect(window_, &client);
  return LONG(p.BackBufferWidth) != client.right || LONG(p.BackBufferHeight) != client.bottom ? 1 : 0;
}

// Gives 0 when the path is off or the same surface comes again unforced, -1 when the manager
// threw, and otherwise 1, even if nothing could be presented.
int32_t CPanelDirect3D::DrawDirect3DFrame(const BITMAPINFOHEADER& header, int32_t, IDirect3DSurface9* resource,
                                          int32_t sizeChanged, int32_t flag) {
  if (mode_ == 0) return 0;
  if (sizeChanged == 0 && resource && resource == lastSurface_.Get()) return 0;
  // Stored before the checks below, so a later redraw has this picture even if this draw gets no
  // further.
  lastSurface_ = ComPtr<IDirect3DSurface9>(resource);
  lastHeader_ = header;
  if (!resource || !swapChain_ || !device_) return 1;
  ComPtr<IDirect3DSurface9> back;
  if (FAILED(swapChain_->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Receive())) || !back) return 1;
  backBuffer_ = back;
  // A negative height marks top-down rows: -1080 gives a rectangle 1080 high.
  const LONG height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  const RECT rect{0, 0, header.biWidth, height};
  const bool cleared = SUCCEEDED(device_->SetRenderTarget(0, backBuffer_.Get())) &&
                       SUCCEEDED(device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00FFFFFF, 1.0f, 0));
  const int32_t drawn = DrawWithManager(header, backBuffer_.Get(), resource, rect, flag);
  if (cleared && drawn == 1) swapChain_->Present(nullptr, nullptr, nullptr, nullptr, 0);
  // The back buffer goes on every path, a failed draw included, so no
  // reference outlives the frame.
  backBuffer_.Reset();
  return drawn == -1 ? -1 : 1;
}

int32_t CPanelDirect3D::DrawWithManager(const BITMAPINFOHEADER& header, IDirect3DSurface9* back,
                                        IDirect3DSurface9* resource, const RECT& rect, int32_t) {
  if (!manager_) manager_ = managerFactory_();
  if (!manager_ || !device_) return 0;
  PanelDrawRecord record{};
  FrameExtras extras;
  if (builder_) extras = builder_(&record, header);
  // The snapshot's caption lines.
  char line1[300], line2[300];
  // snprintf cuts long names to 299 characters and the ending zero.
  std::snprintf(line1, sizeof line1, "%s %s", extras.siteName.c_str(), extras.cameraTitle.c_str());
  std::snprintf(line2, sizeof line2, "%s CH%d", extras.siteName.c_str(), extras.channel);
  try {
    manager_->AttachDevice(device_.Get());
    manager_->SetTarget(back, resource, rect);
    if (!snapshot_.path.empty()) {
      // Taken out of the member before the work, so a throw from the manager cannot make the next
      // frame try the same still again.
      const SnapshotRequest request = std::exchange(snapshot_, SnapshotRequest{});
      // The panel sets the still's size and which texts it carries just
      // before the snapshot; the shown frame keeps its own record.
      PanelDrawRecord still = record;
      still.snapshotWidth = request.width > 0 ? request.width : rect.right;
      still.snapshotHeight = request.height > 0 ? request.height : rect.bottom;
      still.snapshotCaption = request.withCaption ? 1 : 0;
      still.snapshotTime = request.withTime ? 1 : 0;
      if (!request.withEvents) still.mark2On = still.mark3On = still.mark4On = 0;
      manager_->SnapshotToFile(line1, line2, still, request.path.c_str());
      snapshotSaved_ = manager_->SnapshotSaved();
    }
    manager_->Compose(record, 0, extras.labels, extras.lineMark);
  } catch (CHWAccelView_Mng::ERROR_TYPE) {
    return -1;
  }
  return 1;
}

void CPanelDirect3D::SetDrawingManagerEnabled(int32_t enable, int32_t) {
  if (enable) {
    if (!manager_) manager_ = managerFactory_();
  } else {
    manager_.reset();
  }
}

// Does nothing while the flag is 0. Callers that must be sure of the release set it to 1 first.
void CPanelDirect3D::ReleaseDirect3DState() {
  if (!active_) return;
  active_ = 0;
  manager_.reset();
  backBuffer_.Reset();
  swapChain_.Reset();
  chainResult_ = 0;
  // The device stays until another replaces it, so a failed attach keeps it.
}

void CPanelDirect3D::LeavePath() {
  CMyLock lock(&lock_);
  active_ = 1;
  ReleaseDirect3DState();
  device_.Reset();
  lastSurface_.Reset();
  mode_ = 0;
}

}  // namespace vorn::render
