#pragma once
// A panel's side of the Direct3D path: it takes the device from the surface
// of each hardware-decoded picture, keeps a swap chain of that device for
// its window, and draws each new surface into the swap chain's back buffer
// through its drawing manager, then presents. The path runs while the
// Direct3D mode is 1 (the renderer switch); Release and the active flag are
// what the switch uses to leave it.
//
// Threads: Frame runs on the connection's hardware-decode thread, Redraw and
// the switch on the user-interface thread; every call of the path holds the
// Direct3D lock (Lock()), which Frame and Redraw take themselves.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/my_lock.h"
#include "platform/base/sync.h"
#include "platform/d3d9/d3d9.h"
#include "render/hw_accel_view_mng.h"
#include "render/panel_draw_record.h"

namespace vorn::render {

class CPanelDirect3D {
 public:
  // What the panel adds to a frame: the record's captions and area, its
  // sub-cell labels (null for none) and line mark (null for none).
  struct FrameExtras {
    const SubCellLabel* labels = nullptr;
    const LineMark* lineMark = nullptr;
    std::string siteName, cameraTitle;
    int channel = 0;
  };
  using RecordBuilder = std::function<FrameExtras(PanelDrawRecord*, const BITMAPINFOHEADER&)>;

  CPanelDirect3D();
  ~CPanelDirect3D();
  CPanelDirect3D(const CPanelDirect3D&) = delete;
  CPanelDirect3D& operator=(const CPanelDirect3D&) = delete;

  // Under Lock() (Frame and Redraw take the window themselves).
  void SetWindow(HWND window) { window_ = window; }
  void SetRecordBuilder(RecordBuilder builder) { builder_ = std::move(builder); }
  // Tests give a manager whose drawing part records its calls.
  void SetManagerFactory(std::function<std::unique_ptr<CHWAccelView_Mng>()> f) { managerFactory_ = std::move(f); }
  CRITICAL_SECTION* Lock() { return &lock_; }

  int32_t Mode() const { return mode_; }
  void SetMode(int32_t mode) { mode_ = mode; }
  void RequestReattach() { reattach_ = 1; }

  // The per-frame order: the size check, the device check, then the draw.
  // 0 when the device could not be taken (the caller draws otherwise).
  int32_t Frame(const BITMAPINFOHEADER& header, IDirect3DSurface9* resource, HWND window);
  // The last picture again, as after a resize ("size changed" 1).
  void Redraw(HWND window);

  int32_t CheckDirect3DDevice(IDirect3DSurface9* resource, int32_t modeFlag, int32_t sizeChanged);
  int32_t CreateDirect3DSwapChain();
  int32_t IsBackBufferSizeChanged();
  int32_t DrawDirect3DFrame(const BITMAPINFOHEADER& header, int32_t index, IDirect3DSurface9* resource,
                            int32_t sizeChanged, int32_t flag);
  // 1 drawn, -1 the manager failed, 0 nothing to draw with.
  int32_t DrawWithManager(const BITMAPINFOHEADER& header, IDirect3DSurface9* back, IDirect3DSurface9* resource,
                          const RECT& rect, int32_t flag);
  void SetDrawingManagerEnabled(int32_t enable, int32_t setting);
  bool HasManager() const {
    CMyLock lock(&lock_);
    return manager_ != nullptr;
  }

  // The renderer switch's operations.
  void ReleaseDirect3DState();
  void SetDirect3DActive(int32_t flag) { active_ = flag; }
  int32_t Direct3DActive() const { return active_; }
  // The switch away from the path: the state, the device and the last
  // surface go, and the mode is 0.
  void LeavePath();

  // Snapshots: whether a picture was drawn on this path, and the still the
  // next frame saves (an empty path for none).
  struct SnapshotRequest {
    std::string path;               // ".bmp" in it: BMP, else JPEG
    int32_t width = 0, height = 0;  // the still's size; 0: the picture's
    bool withCaption = true, withTime = true, withEvents = true;
  };
  // Under the lock: the hardware-decode thread replaces the surface and
  // takes the request while it draws.
  bool HasPicture() const;
  void RequestSnapshot(const SnapshotRequest& request);
  std::string SnapshotPath() const;
  // The size of the last picture drawn on this path (0 x 0 before one).
  void PictureSize(int32_t* width, int32_t* height);
  // Saves a still of the last picture now, drawing it once more. False when
  // the path is off, has no picture, or wrote no file.
  bool TakeSnapshot(const SnapshotRequest& request, HWND window);

  IDirect3DDevice9Ex* Device() const { return device_.Get(); }
  IDirect3DSwapChain9* SwapChain() const { return swapChain_.Get(); }
  CHWAccelView_Mng* Manager() const { return manager_.get(); }

 private:
  mutable CRITICAL_SECTION lock_;
  HWND window_ = nullptr;
  RecordBuilder builder_;
  std::function<std::unique_ptr<CHWAccelView_Mng>()> managerFactory_;
  // Read without the lock by the paint and the hardware-decode thread.
  std::atomic<int32_t> mode_{0};
  std::atomic<int32_t> active_{0};
  int32_t reattach_ = 0;
  int32_t chainResult_ = 0;
  // Held across frames: the last surface (for redraws), the device and its
  // swap chain. The back buffer is held only during one draw.
  ComPtr<IDirect3DSurface9> backBuffer_;
  ComPtr<IDirect3DSurface9> lastSurface_;
  ComPtr<IDirect3DDevice9Ex> device_;
  ComPtr<IDirect3DSwapChain9> swapChain_;
  std::unique_ptr<CHWAccelView_Mng> manager_;
  BITMAPINFOHEADER lastHeader_{};
  SnapshotRequest snapshot_;
  bool snapshotSaved_ = false;
};

}  // namespace vorn::render
