#pragma once
// Objects behind the Direct3D 9 interfaces, shared by this folder's files.
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/gl/gl.h"
#include "platform/gl/quad.h"

namespace plat::d3d9 {

// The GL side of one device, shared by the device and everything made on
// it, so each object can free its GL names whenever it goes.
struct DeviceCore {
  std::recursive_mutex mutex;
  std::unique_ptr<gl::Context> context;
  gl::QuadDrawer quads;
  IDirect3DDevice9Ex* owner = nullptr;  // guarded by mutex; null once the device is gone
  const gl::Api& gl() const { return context->gl(); }
};

// Holds the device lock with its context current on this thread.
class Scope {
 public:
  explicit Scope(DeviceCore& core) : lock_(core.mutex), current_(*core.context) {}
  bool ok() const { return current_.ok(); }

 private:
  std::lock_guard<std::recursive_mutex> lock_;
  gl::CurrentGuard current_;
};

void CountLive(int delta);
void CountPresent();
bool IsRgb(D3DFORMAT f);

class SurfaceImpl final : public com::ComObject<SurfaceImpl, IDirect3DSurface9> {
 public:
  // Null when the format is unsupported or GL refused the textures.
  static com::ComPtr<SurfaceImpl> Create(std::shared_ptr<DeviceCore> core, UINT width, UINT height, D3DFORMAT format,
                                         DWORD usage, D3DPOOL pool);
  ~SurfaceImpl() override;

  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  // Under the device's Scope.
  GLuint Framebuffer();  // RGB surfaces; 0 when none can be made
  GLuint Plane(int i) const { return planes_[i]; }
  int Width() const { return int(width_); }
  int Height() const { return int(height_); }
  D3DFORMAT Format() const { return format_; }
  DeviceCore& Core() { return *core_; }
  const std::shared_ptr<DeviceCore>& SharedCore() const { return core_; }
  // The whole surface as 32-bit pixels, `pitch` bytes a row (RGB only).
  bool ReadPixels(void* pixels, int pitch);
  void WritePixels(const void* pixels, int pitch);

 private:
  SurfaceImpl(std::shared_ptr<DeviceCore> core, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool);
  int Pitch() const;
  void Upload();

  std::shared_ptr<DeviceCore> core_;
  UINT width_, height_;
  D3DFORMAT format_;
  DWORD usage_;
  D3DPOOL pool_;
  GLuint planes_[3] = {};
  GLuint framebuffer_ = 0;
  std::vector<uint8_t> memory_;  // what LockRect hands out
  bool locked_ = false;
  bool lockedReadOnly_ = false;
};

class TextureImpl final : public com::ComObject<TextureImpl, IDirect3DTexture9> {
 public:
  explicit TextureImpl(com::ComPtr<SurfaceImpl> level) : level_(std::move(level)) { CountLive(1); }
  ~TextureImpl() override { CountLive(-1); }
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  DWORD GetLevelCount() override { return 1; }
  SurfaceImpl& Level() { return *level_; }

 private:
  com::ComPtr<SurfaceImpl> level_;
};

// The device an interface pointer stands for; null for a foreign one.
std::shared_ptr<DeviceCore> CoreOf(IDirect3DDevice9* device);

}  // namespace plat::d3d9

namespace plat::d3d9 {
// The device's render target 0 (under the device's Scope), or null.
SurfaceImpl* RenderTargetOf(IDirect3DDevice9* device);
}  // namespace plat::d3d9
