/*
 * Implements a Direct3D 9 device, its swap chains and its surfaces on top of an OpenGL context.
 * CreateDevice makes a DeviceCore holding the context and the quad drawer; the device and its
 * surfaces share that core, so it lives until the last of them lets go. Pixels live in GL
 * textures, one per plane, and GL work on them happens inside a Scope whose ok() is tested before
 * drawing. CPU access goes through a lock that exposes a memory copy and an unlock that uploads it
 * again. Present reads the back buffer into memory and hands it to the window through GDI.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/d3d9/d3d9_internal.h"
#include "platform/gdi/gdi.h"
#include "platform/ui/window.h"

namespace plat::d3d9 {

namespace {

// One switch per Fault, indexed by the enum's value. They are atomic because a switch may be
// flipped while other threads are inside device calls.
std::array<std::atomic<bool>, size_t(Fault::Count)> gFaults{};
std::atomic<int> gLive{0};
std::atomic<int> gPresents{0};
std::mutex gRendererLock;
std::string gRenderer;  // guarded by gRendererLock

// Right and bottom are exclusive, so {0, 0, 640, 480} fits a 640x480 surface. Empty and inverted
// rectangles fail as well: {10, 10, 10, 20} has left == right.
bool Inside(const RECT& r, int width, int height) {
  return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right && r.top < r.bottom;
}

// A D3DCOLOR holds alpha in its top byte, then red, green and blue; `out` is in GL's order with
// alpha last. 0x80FF0000 becomes {1, 0, 0, 0.502}.
void ColourOf(D3DCOLOR c, float out[4]) {
  out[0] = float((c >> 16) & 0xFF) / 255.0f;
  out[1] = float((c >> 8) & 0xFF) / 255.0f;
  out[2] = float(c & 0xFF) / 255.0f;
  out[3] = float(c >> 24) / 255.0f;
}

class DeviceImpl;

// Owns a reference to its back buffer, and through that surface the shared core, so a chain can
// still present after its device was released.
class SwapChainImpl final : public com::ComObject<SwapChainImpl, IDirect3DSwapChain9> {
 public:
  SwapChainImpl(com::ComPtr<SurfaceImpl> back, const D3DPRESENT_PARAMETERS& p) : back_(std::move(back)), params_(p) {
    CountLive(1);
  }
  ~SwapChainImpl() override { CountLive(-1); }

  // The rectangles, the dirty region and the flags are ignored: the whole back buffer goes
  // unscaled to the top left of the window's client area.
  HRESULT Present(const RECT*, const RECT*, HWND overrideWindow, const RGNDATA*, DWORD) override {
    if (FaultOn(Fault::DeviceLost)) return D3DERR_DEVICELOST;
    HWND window = overrideWindow ? overrideWindow : params_.hDeviceWindow;
    if (!window || !IsWindow(window)) return D3DERR_INVALIDCALL;
    const int w = back_->Width(), h = back_->Height();
    // Kept as a member so that presents of the same size reuse the allocation.
    pixels_.resize(size_t(w) * size_t(h));
    {
      // The Scope covers the read back alone and ends with the block; the GDI calls below need
      // just the copied pixels.
      Scope scope(back_->Core());
      if (!scope.ok() || !back_->ReadPixels(pixels_.data(), w * 4)) return D3DERR_INVALIDCALL;
    }
    // Through the window's context, which clips to the window and keeps the
    // framebuffer's lock rules.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so the first row in pixels_ is shown at the
    // top. A positive one would turn the picture upside down.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window);
    if (!dc) return D3DERR_INVALIDCALL;
    SetDIBitsToDevice(dc, 0, 0, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pixels_.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(window, dc);
    CountPresent();
    return D3D_OK;
  }
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE, IDirect3DSurface9** surface) override {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // A BackBufferCount of 0 counts as one buffer, so index 0 is accepted. With a count of 2,
    // indexes 0 and 1 both return the same surface.
    if (index >= std::max<UINT>(params_.BackBufferCount, 1)) return D3DERR_INVALIDCALL;
    // This reference belongs to the caller, who has to release it.
    back_->AddRef();
    *surface = back_.Get();
    return D3D_OK;
  }
  HRESULT GetPresentParameters(D3DPRESENT_PARAMETERS* parameters) override {
    if (!parameters) return D3DERR_INVALIDCALL;
    *parameters = params_;
    return D3D_OK;
  }

 private:
  // Every back buffer is the one surface: DISCARD leaves the others undefined.
  com::ComPtr<SurfaceImpl> back_;
  // Stored after CreateAdditionalSwapChain filled in zero sizes and an unknown format, so
  // GetPresentParameters reports the values really used.
  D3DPRESENT_PARAMETERS params_;
  std::vector<uint32_t> pixels_;
};

class DeviceImpl final : public com::ComObject<DeviceImpl, IDirect3DDevice9Ex> {
 public:
  static std::span<const com::InterfaceEntry<DeviceImpl>> InterfaceTable() {
    static const com::InterfaceEntry<DeviceImpl> table[] = {
        com::Entry<DeviceImpl, IDirect3DDevice9Ex>(),
        com::Entry<DeviceImpl, IDirect3DDevice9, IDirect3DDevice9Ex>(),
    };
    return table;
  }
  // `owner` is a plain pointer without a reference. The device already holds the core, so a
  // counted pointer back would form a cycle and neither would be freed.
  explicit DeviceImpl(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {
    CountLive(1);
    std::lock_guard lock(core_->mutex);
    core_->owner = this;
  }
  // Surfaces may outlive the device because they hold the core themselves. Once `owner` is
  // cleared, their GetDevice returns D3DERR_INVALIDCALL.
  ~DeviceImpl() override {
    renderTarget_.Reset();
    {
      std::lock_guard lock(core_->mutex);
      core_->owner = nullptr;
    }
    CountLive(-1);
  }
  std::shared_ptr<DeviceCore> Core() const { return core_; }

  // The loss reported here comes from the fault switch alone, so it ends as soon as the switch is
  // turned off, without a reset.
  HRESULT TestCooperativeLevel() override { return FaultOn(Fault::DeviceLost) ? D3DERR_DEVICELOST : D3D_OK; }

  // Missing values are filled in on the caller's own structure, as Direct3D does, and then copied
  // into the chain. A null or dead window is refused first because its client area supplies the
  // default size.
  HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* p, IDirect3DSwapChain9** chain) override {
    if (!p || !chain) return D3DERR_INVALIDCALL;
    *chain = nullptr;
    if (FaultOn(Fault::DeviceLost)) return D3DERR_DEVICELOST;
    if (FaultOn(Fault::CreateSwapChain)) return D3DERR_OUTOFVIDEOMEMORY;
    if (!p->Windowed || !p->hDeviceWindow || !IsWindow(p->hDeviceWindow)) return D3DERR_INVALIDCALL;
    if (p->BackBufferFormat != D3DFMT_A8R8G8B8 && p->BackBufferFormat != D3DFMT_X8R8G8B8 &&
        p->BackBufferFormat != D3DFMT_UNKNOWN)
      return D3DERR_INVALIDCALL;
    RECT client{};
    GetClientRect(p->hDeviceWindow, &client);
    // The minimum of 1 matters for a minimized window, whose client area is empty:
    // SurfaceImpl::Create refuses a zero size. An 800x600 client area with both sizes 0 gives an
    // 800x600 back buffer.
    if (p->BackBufferWidth == 0) p->BackBufferWidth = UINT(std::max<LONG>(client.right, 1));
    if (p->BackBufferHeight == 0) p->BackBufferHeight = UINT(std::max<LONG>(client.bottom, 1));
    if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = D3DFMT_X8R8G8B8;
    auto back = SurfaceImpl::Create(core_, p->BackBufferWidth, p->BackBufferHeight, p->BackBufferFormat,
                                    D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT);
    if (!back) return D3DERR_OUTOFVIDEOMEMORY;
    *chain = new SwapChainImpl(std::move(back), *p);
    return D3D_OK;
  }

  // The level count and shared handle are ignored: a texture has exactly one level. Planar formats
  // are refused here but accepted by CreateOffscreenPlainSurface.
  HRESULT CreateTexture(UINT width, UINT height, UINT, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, void*) override {
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (!IsRgb(format)) return D3DERR_INVALIDCALL;
    auto level = SurfaceImpl::Create(core_, width, height, format, usage, pool);
    if (!level) return D3DERR_OUTOFVIDEOMEMORY;
    *texture = new TextureImpl(std::move(level));
    return D3D_OK;
  }

  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, void*) override {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    auto s = SurfaceImpl::Create(core_, width, height, format, 0, pool);
    // Create gives no reason for a failure, so a bad size, a bad format and a failed GL allocation
    // look the same to the caller.
    if (!s) return D3DERR_INVALIDCALL;
    *surface = s.Detach();
    return D3D_OK;
  }

  // The cast relies on surfaces passed in being SurfaceImpl objects. Comparing cores keeps out a
  // surface of another device, whose textures belong to another context.
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override {
    if (index != 0) return D3DERR_INVALIDCALL;
    auto* s = static_cast<SurfaceImpl*>(surface);
    if (!s) return D3DERR_INVALIDCALL;  // target 0 can never be empty
    if (s->SharedCore() != core_ || !IsRgb(s->Format())) return D3DERR_INVALIDCALL;
    std::lock_guard lock(core_->mutex);
    renderTarget_ = com::ComPtr<SurfaceImpl>(s);
    return D3D_OK;
  }

  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override {
    if (!surface || index != 0) return D3DERR_INVALIDCALL;
    std::lock_guard lock(core_->mutex);
    *surface = nullptr;
    // A new device has no render target, so this is the answer until SetRenderTarget has succeeded
    // once.
    if (!renderTarget_) return D3DERR_NOTAVAILABLE;
    renderTarget_->AddRef();
    *surface = renderTarget_.Get();
    return D3D_OK;
  }

  // Copies, scales and converts by drawing one textured quad into the destination's framebuffer.
  // The source may be RGB, NV12 or YV12, the destination RGB only. Source and destination must
  // differ, since GL leaves sampling from the texture being drawn into undefined.
  HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest, const RECT* destRect,
                      D3DTEXTUREFILTERTYPE filter) override {
    auto* s = static_cast<SurfaceImpl*>(source);
    auto* d = static_cast<SurfaceImpl*>(dest);
    if (!s || !d || s == d || s->SharedCore() != core_ || d->SharedCore() != core_ || !IsRgb(d->Format()))
      return D3DERR_INVALIDCALL;
    // This switch is asked before DeviceLost, so with both on the caller sees D3DERR_INVALIDCALL.
    if (FaultOn(Fault::StretchRect)) return D3DERR_INVALIDCALL;
    if (FaultOn(Fault::DeviceLost)) return D3DERR_DEVICELOST;
    const RECT sr = sourceRect ? *sourceRect : RECT{0, 0, s->Width(), s->Height()};
    const RECT dr = destRect ? *destRect : RECT{0, 0, d->Width(), d->Height()};
    if (!Inside(sr, s->Width(), s->Height()) || !Inside(dr, d->Width(), d->Height())) return D3DERR_INVALIDCALL;
    Scope scope(*core_);
    if (!scope.ok()) return D3DERR_DEVICELOST;
    // Must come after the Scope: the framebuffer may be created by this very call, which needs the
    // GL context.
    const GLuint fbo = d->Framebuffer();
    if (fbo == 0) return D3DERR_INVALIDCALL;
    const gl::Api& gl = core_->gl();
    // Filters other than linear, D3DTEXF_NONE included, sample the nearest texel.
    const GLint f = filter == D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    gl::Program program = gl::Program::Copy;
    int planes = 1;
    if (s->Format() == D3DFMT_NV12) program = gl::Program::Nv12, planes = 2;
    if (s->Format() == D3DFMT_YV12) program = gl::Program::Yv12, planes = 3;
    for (int i = 0; i < planes; ++i) {
      gl.ActiveTexture(GLenum(GL_TEXTURE0 + i));
      // YV12 keeps V before U; the program takes U on unit 1.
      const int plane = program == gl::Program::Yv12 && i > 0 ? 3 - i : i;
      // For YV12, units 0, 1 and 2 get planes 0, 2 and 1, since 3 - 1 = 2 and 3 - 2 = 1. NV12 gets
      // planes 0 and 1 in order.
      gl.BindTexture(GL_TEXTURE_2D, s->Plane(plane));
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, f);
      gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, f);
    }
    // The loop leaves the last plane's unit active; unit 0 is selected again so that later binds
    // do not land on unit 1 or 2.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    // Blending would mix the copy with the old contents, and a leftover scissor box would cut it
    // off.
    gl.Disable(GL_BLEND);
    gl.Disable(GL_SCISSOR_TEST);
    const float white[4] = {1, 1, 1, 1};
    core_->quads.Draw(program, {float(dr.left), float(dr.top), float(dr.right), float(dr.bottom)}, d->Width(),
                      d->Height(), {float(sr.left), float(sr.top), float(sr.right), float(sr.bottom)}, s->Width(),
                      s->Height(), white);
    return gl.GetError() == GL_NO_ERROR ? D3D_OK : D3DERR_INVALIDCALL;
  }

  // Without D3DCLEAR_TARGET there is nothing to do, and the call succeeds: the depth and stencil
  // arguments are ignored.
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float, DWORD) override {
    if ((flags & D3DCLEAR_TARGET) == 0) return D3D_OK;
    if (FaultOn(Fault::DeviceLost)) return D3DERR_DEVICELOST;
    Scope scope(*core_);
    if (!scope.ok() || !renderTarget_) return D3DERR_INVALIDCALL;
    const GLuint fbo = renderTarget_->Framebuffer();
    if (fbo == 0) return D3DERR_INVALIDCALL;
    const gl::Api& gl = core_->gl();
    float c[4];
    ColourOf(colour, c);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.ClearColor(c[0], c[1], c[2], c[3]);
    if (count == 0 || !rects) {
      gl.Disable(GL_SCISSOR_TEST);
      gl.Clear(GL_COLOR_BUFFER_BIT);
      return D3D_OK;
    }
    // glClear ignores the viewport but obeys the scissor box, so each rectangle becomes a box:
    // {10, 20, 110, 70} gives origin 10, 20 and size 100x50.
    gl.Enable(GL_SCISSOR_TEST);
    for (DWORD i = 0; i < count; ++i) {
      const D3DRECT& r = rects[i];
      // glScissor rejects a negative size and keeps the previous box, so without this test the
      // clear would hit the wrong area.
      if (r.x2 <= r.x1 || r.y2 <= r.y1) continue;
      gl.Scissor(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1);
      gl.Clear(GL_COLOR_BUFFER_BIT);
    }
    gl.Disable(GL_SCISSOR_TEST);
    return D3D_OK;
  }

  // The flag just enforces pairing: a second BeginScene or a stray EndScene fails. Drawing neither
  // waits for a scene nor checks for one.
  HRESULT BeginScene() override {
    std::lock_guard lock(core_->mutex);
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
  }
  HRESULT EndScene() override {
    std::lock_guard lock(core_->mutex);
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
  }
  HRESULT SetGPUThreadPriority(INT) override { return D3D_OK; }

  // The render target the D3DX objects draw into (under the Scope).
  SurfaceImpl* Target() { return renderTarget_.Get(); }

 private:
  std::shared_ptr<DeviceCore> core_;
  com::ComPtr<SurfaceImpl> renderTarget_;  // guarded by core_->mutex
  bool inScene_ = false;
};

}  // namespace

// A switch stays on until it is turned off here; calls see it the next time they ask FaultOn.
void SetFault(Fault fault, bool on) { gFaults[size_t(fault)].store(on); }
bool FaultOn(Fault fault) { return gFaults[size_t(fault)].load(); }
int LiveObjects() { return gLive.load(); }
int PresentCount() { return gPresents.load(); }
// Constructors add 1 and destructors take it back, so a LiveObjects count that does not return to
// its earlier value points to an unreleased reference.
void CountLive(int delta) { gLive.fetch_add(delta); }
void CountPresent() { gPresents.fetch_add(1); }
// Also decides the storage: these formats use one four-byte texture that can be a render target,
// while other accepted formats are planar and have no framebuffer.
bool IsRgb(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8; }

std::string RendererName() {
  std::lock_guard lock(gRendererLock);
  return gRenderer;
}

// Builds the core step by step and hands it to the device last. On an early return the shared
// pointer frees whatever was made, and `*device` stays null.
HRESULT CreateDevice(IDirect3DDevice9Ex** device, std::string* error) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (FaultOn(Fault::CreateDevice)) {
    if (error) *error = "device creation switched off";
    return D3DERR_NOTAVAILABLE;
  }
  auto core = std::make_shared<DeviceCore>();
  core->context = gl::Context::Create(error);
  if (!core->context) return D3DERR_NOTAVAILABLE;
  {
    // The block ends the Scope before `core` is moved into the device.
    Scope scope(*core);
    if (!scope.ok() || !core->quads.Init(core->gl(), error)) return D3DERR_NOTAVAILABLE;
  }
  {
    std::lock_guard lock(gRendererLock);
    // The first device to get this far sets the name; devices created later leave a non-empty name
    // alone.
    if (gRenderer.empty()) gRenderer = core->context->Renderer();
  }
  *device = new DeviceImpl(std::move(core));
  return D3D_OK;
}

std::shared_ptr<DeviceCore> CoreOf(IDirect3DDevice9* device) {
  // Every device of this process is a DeviceImpl.
  return device ? static_cast<DeviceImpl*>(static_cast<IDirect3DDevice9Ex*>(device))->Core() : nullptr;
}

// The pointer is borrowed, with no reference added: it stays good only as long as the surface
// remains the render target or is held elsewhere.
SurfaceImpl* RenderTargetOf(IDirect3DDevice9* device) {
  return device ? static_cast<DeviceImpl*>(static_cast<IDirect3DDevice9Ex*>(device))->Target() : nullptr;
}

// ---- surfaces

SurfaceImpl::SurfaceImpl(std::shared_ptr<DeviceCore> core, UINT width, UINT height, D3DFORMAT format, DWORD usage,
                         D3DPOOL pool)
    : core_(std::move(core)), width_(width), height_(height), format_(format), usage_(usage), pool_(pool) {
  // Counted even if Create gives up later, because the destructor that then runs takes the count
  // back.
  CountLive(1);
}

// Zero names are skipped, so this also handles a surface that Create abandoned with some of its
// planes made.
SurfaceImpl::~SurfaceImpl() {
  {
    Scope scope(*core_);
    const gl::Api& gl = core_->gl();
    if (framebuffer_) gl.DeleteFramebuffers(1, &framebuffer_);
    for (GLuint& p : planes_)
      if (p) gl.DeleteTextures(1, &p);
  }
  CountLive(-1);
}

com::ComPtr<SurfaceImpl> SurfaceImpl::Create(std::shared_ptr<DeviceCore> core, UINT width, UINT height,
                                             D3DFORMAT format, DWORD usage, D3DPOOL pool) {
  // Zero sizes must stop here, before any texture is made. Planar sizes must also be even, because
  // the chroma planes have half the width and height.
  if (width == 0 || height == 0 || width > 16384 || height > 16384) return nullptr;
  const bool planar = format == D3DFMT_NV12 || format == D3DFMT_YV12;
  if (!IsRgb(format) && !planar) return nullptr;
  if (planar && (width % 2 || height % 2)) return nullptr;
  // Attach takes over the first reference, so each early return below destroys the surface. `s` is
  // declared before the Scope, so the Scope ends first and the destructor opens its own.
  auto s = com::ComPtr<SurfaceImpl>::Attach(new SurfaceImpl(core, width, height, format, usage, pool));
  Scope scope(*core);
  if (!scope.ok()) return nullptr;
  const gl::Api& gl = core->gl();
  const int w = int(width), h = int(height);
  if (IsRgb(format)) {
    s->planes_[0] = gl::CreateTexture(gl, gl::TextureFormat::Rgba8, w, h, true);
  } else if (format == D3DFMT_NV12) {
    s->planes_[0] = gl::CreateTexture(gl, gl::TextureFormat::R8, w, h, true);
    // NV12 interleaves U and V, hence one two-channel texture: a 1920x1080 surface gets a
    // 1920x1080 luma plane and a 960x540 chroma plane.
    s->planes_[1] = gl::CreateTexture(gl, gl::TextureFormat::Rg8, w / 2, h / 2, true);
  } else {
    s->planes_[0] = gl::CreateTexture(gl, gl::TextureFormat::R8, w, h, true);
    s->planes_[1] = gl::CreateTexture(gl, gl::TextureFormat::R8, w / 2, h / 2, true);
    s->planes_[2] = gl::CreateTexture(gl, gl::TextureFormat::R8, w / 2, h / 2, true);
  }
  for (int i = 0; i < (IsRgb(format) ? 1 : format == D3DFMT_NV12 ? 2 : 3); ++i)
    if (s->planes_[i] == 0) return nullptr;
  if (!IsRgb(format)) {
    // New planar surfaces start black: Y 16, chroma 128.
    const size_t luma = size_t(s->Pitch()) * height;
    // Chroma adds half the luma size in both planar layouts. At 640x480 the pitch is 640, luma
    // takes 307200 bytes and the whole 460800. The fill covers everything with 128 before luma is
    // overwritten.
    s->memory_.assign(luma * 3 / 2, 128);
    std::fill_n(s->memory_.begin(), luma, uint8_t(16));
    s->Upload();
  } else {
    // New surfaces start black (opaque for X8R8G8B8 reads).
    const GLuint fbo = s->Framebuffer();
    if (fbo == 0) return nullptr;
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ClearColor(0, 0, 0, format == D3DFMT_X8R8G8B8 ? 1.0f : 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT);
  }
  return s;
}

// Created on first use and then kept, so the caller must be inside a Scope. Planar surfaces return
// 0, which callers treat as failure.
GLuint SurfaceImpl::Framebuffer() {
  if (!IsRgb(format_)) return 0;
  if (framebuffer_ == 0) framebuffer_ = gl::CreateFramebuffer(core_->gl(), planes_[0]);
  return framebuffer_;
}

// Rows are padded to 64 bytes, so a locked surface's pitch is larger than
// its width whenever the width is not a multiple of 16 pixels.
int SurfaceImpl::Pitch() const {
  // An RGB row of 100 pixels is 400 bytes, and (400 + 63) / 64 * 64 gives 448. Being a multiple of
  // 64, the pitch also halves exactly for the chroma planes.
  const int row = IsRgb(format_) ? int(width_) * 4 : int(width_);
  return (row + 63) / 64 * 64;
}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice9** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = nullptr;
  if (FaultOn(Fault::GetDevice)) return D3DERR_INVALIDCALL;
  // Holding the mutex keeps the device's destructor from clearing `owner` between the test and the
  // AddRef.
  std::lock_guard lock(core_->mutex);
  if (!core_->owner) return D3DERR_INVALIDCALL;
  core_->owner->AddRef();
  *device = core_->owner;
  return D3D_OK;
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, width_, height_};
  return D3D_OK;
}

// Needs a Scope held by the caller. `pitch` is in bytes: Present passes tight rows, LockRect
// padded ones.
bool SurfaceImpl::ReadPixels(void* pixels, int pitch) {
  const GLuint fbo = Framebuffer();
  if (fbo == 0) return false;
  if (!gl::ReadBack(core_->gl(), fbo, 0, 0, int(width_), int(height_), pixels, pitch)) return false;
  if (format_ == D3DFMT_X8R8G8B8) {
    // The fourth byte of an X8R8G8B8 pixel reads as opaque.
    for (UINT y = 0; y < height_; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + size_t(y) * size_t(pitch));
      for (UINT x = 0; x < width_; ++x) row[x] |= 0xFF000000u;
    }
  }
  return true;
}

// For RGB surfaces only. The upload takes its row length in pixels, so a pitch of 448 bytes is
// passed as 112.
void SurfaceImpl::WritePixels(const void* pixels, int pitch) {
  gl::UploadTexture(core_->gl(), planes_[0], gl::TextureFormat::Rgba8, 0, 0, int(width_), int(height_), pixels,
                    pitch / 4);
}

// Hands out a pointer into memory_, which stays valid until UnlockRect. The outputs are cleared
// first so that a failed lock leaves no stale pointer, and a second lock before the unlock is
// refused.
HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked) return D3DERR_INVALIDCALL;
  locked->pBits = nullptr;
  locked->Pitch = 0;
  if (FaultOn(Fault::DeviceLost)) return D3DERR_DEVICELOST;
  std::lock_guard lock(core_->mutex);
  if (locked_) return D3DERR_INVALIDCALL;
  const RECT r = rect ? *rect : RECT{0, 0, LONG(width_), LONG(height_)};
  if (!Inside(r, int(width_), int(height_))) return D3DERR_INVALIDCALL;
  const int pitch = Pitch();
  const size_t bytes = IsRgb(format_) ? size_t(pitch) * height_ : size_t(pitch) * height_ * 3 / 2;
  // A planar surface got this size in Create, so its contents survive. An RGB surface allocates on
  // its first lock.
  if (memory_.size() != bytes) memory_.assign(bytes, 0);
  // Drawing may have changed the texture since the last lock, so the whole surface is read back
  // whatever the rectangle or flags.
  if (IsRgb(format_)) {
    Scope scope(*core_);
    if (!scope.ok() || !ReadPixels(memory_.data(), pitch)) return D3DERR_INVALIDCALL;
  }
  // Planar surfaces are written only through locks: their memory is current.
  const int bytesPerPixel = IsRgb(format_) ? 4 : 1;
  locked->Pitch = pitch;
  // On a 100 pixel wide RGB surface, left 10 and top 2 give 2 * 448 + 10 * 4 = 936 bytes. For
  // planar surfaces the offset applies to the luma plane.
  locked->pBits = memory_.data() + size_t(r.top) * size_t(pitch) + size_t(r.left) * size_t(bytesPerPixel);
  locked_ = true;
  lockedReadOnly_ = (flags & D3DLOCK_READONLY) != 0;
  return D3D_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
  std::lock_guard lock(core_->mutex);
  if (!locked_) return D3DERR_INVALIDCALL;
  // Cleared before anything can fail, so the surface can be locked again even when the upload does
  // not happen.
  locked_ = false;
  if (lockedReadOnly_) return D3D_OK;
  Scope scope(*core_);
  if (!scope.ok()) return D3DERR_DEVICELOST;
  // The whole surface goes up, not just the locked rectangle; the bytes outside it still hold what
  // the memory had when it was locked.
  Upload();
  return D3D_OK;
}

void SurfaceImpl::Upload() {
  const gl::Api& gl = core_->gl();
  const int pitch = Pitch(), w = int(width_), h = int(height_);
  const uint8_t* m = memory_.data();
  if (IsRgb(format_)) {
    WritePixels(m, pitch);
  } else if (format_ == D3DFMT_NV12) {
    gl::UploadTexture(gl, planes_[0], gl::TextureFormat::R8, 0, 0, w, h, m, pitch);
    // A chroma row takes the full pitch in bytes, but a texel holds two bytes, so the row length
    // is pitch / 2 texels.
    gl::UploadTexture(gl, planes_[1], gl::TextureFormat::Rg8, 0, 0, w / 2, h / 2, m + size_t(pitch) * h, pitch / 2);
  } else {
    // At 640x480, V starts at byte 307200 and U 320 * 240 bytes later, at 384000.
    const uint8_t* v = m + size_t(pitch) * h;
    const uint8_t* u = v + size_t(pitch / 2) * (h / 2);
    gl::UploadTexture(gl, planes_[0], gl::TextureFormat::R8, 0, 0, w, h, m, pitch);
    gl::UploadTexture(gl, planes_[1], gl::TextureFormat::R8, 0, 0, w / 2, h / 2, v, pitch / 2);
    gl::UploadTexture(gl, planes_[2], gl::TextureFormat::R8, 0, 0, w / 2, h / 2, u, pitch / 2);
  }
}

// Levels other than 0 do not exist. The returned surface carries its own reference, so it may
// outlive the texture.
HRESULT TextureImpl::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (level != 0) return D3DERR_INVALIDCALL;
  level_->AddRef();
  *surface = level_.Get();
  return D3D_OK;
}

}  // namespace plat::d3d9
