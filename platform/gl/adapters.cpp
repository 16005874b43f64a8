#include "platform/gl/adapters.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <fcntl.h>
#include <unistd.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include <cstdlib>

#include "platform/base/file.h"
#include "platform/base/file_io.h"
#include "platform/base/library.h"

namespace plat::gl {

struct EglDevices::Entries {
  PFNEGLGETPROCADDRESSPROC GetProcAddress = nullptr;
  PFNEGLQUERYDEVICESEXTPROC QueryDevices = nullptr;
  PFNEGLQUERYDEVICESTRINGEXTPROC QueryDeviceString = nullptr;
  PFNEGLGETPLATFORMDISPLAYEXTPROC GetPlatformDisplay = nullptr;
  PFNEGLINITIALIZEPROC Initialize = nullptr;
  PFNEGLTERMINATEPROC Terminate = nullptr;
  PFNEGLBINDAPIPROC BindAPI = nullptr;
  PFNEGLCHOOSECONFIGPROC ChooseConfig = nullptr;
  PFNEGLCREATECONTEXTPROC CreateContext = nullptr;
  PFNEGLDESTROYCONTEXTPROC DestroyContext = nullptr;
  PFNEGLMAKECURRENTPROC MakeCurrent = nullptr;
  PFNEGLGETCURRENTCONTEXTPROC GetCurrentContext = nullptr;
  PFNEGLGETCURRENTDISPLAYPROC GetCurrentDisplay = nullptr;
  PFNEGLGETCURRENTSURFACEPROC GetCurrentSurface = nullptr;
  PFNEGLQUERYAPIPROC QueryAPI = nullptr;
};

namespace {

// What the DRM device file tells: vendor, connected outputs, the driver's
// name and the video memory its sysfs node reports.
void ReadDrm(DrmAdapter& adapter) {
  // Reading the modes needs no master rights; a node the user may only
  // read still tells the vendor and the outputs.
  int opened = ::open(adapter.deviceFile.c_str(), O_RDWR | O_CLOEXEC);
  if (opened < 0) opened = ::open(adapter.deviceFile.c_str(), O_RDONLY | O_CLOEXEC);
  const plat::FileHandle fd(opened);
  const int handle = fd.Get();
  if (handle >= 0) {
    drmDevicePtr device = nullptr;
    if (drmGetDevice2(handle, 0, &device) == 0 && device) {
      if (device->bustype == DRM_BUS_PCI && device->deviceinfo.pci) adapter.vendorId = device->deviceinfo.pci->vendor_id;
      drmFreeDevice(&device);
    }
    if (drmModeResPtr resources = drmModeGetResources(handle)) {
      for (int i = 0; i < resources->count_connectors; ++i) {
        drmModeConnectorPtr connector = drmModeGetConnector(handle, resources->connectors[i]);
        if (!connector) continue;
        if (connector->connection == DRM_MODE_CONNECTED) ++adapter.connectedOutputs;
        drmModeFreeConnector(connector);
      }
      drmModeFreeResources(resources);
    }
    if (drmVersionPtr version = drmGetVersion(handle)) {
      if (version->name) adapter.description = version->name;
      drmFreeVersion(version);
    }
  }
  const size_t slash = adapter.deviceFile.rfind('/');
  const std::string node = adapter.deviceFile.substr(slash == std::string::npos ? 0 : slash + 1);
  if (auto vram = ReadWholeFile("/sys/class/drm/" + node + "/device/mem_info_vram_total"))
    adapter.dedicatedMemory = std::strtoull(vram->c_str(), nullptr, 10);
}

}  // namespace

EglDevices::EglDevices() = default;
EglDevices::~EglDevices() { Unload(); }

EglDevices::LoadResult EglDevices::Load() {
  Unload();
  library_ = Library::OpenSystem("libEGL.so.1");
  if (!library_) return LoadResult::NoLibrary;
  entries_ = std::make_unique<Entries>();
  Entries& e = *entries_;
  e.GetProcAddress = library_->Function<PFNEGLGETPROCADDRESSPROC>("eglGetProcAddress");
  if (!e.GetProcAddress) return LoadResult::NoEntryPoint;
  const auto proc = [&](const char* name) { return reinterpret_cast<void*>(e.GetProcAddress(name)); };
  e.QueryDevices = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(proc("eglQueryDevicesEXT"));
  e.QueryDeviceString = reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(proc("eglQueryDeviceStringEXT"));
  if (!e.QueryDevices || !e.QueryDeviceString) return LoadResult::NoEntryPoint;
  e.GetPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(proc("eglGetPlatformDisplayEXT"));
  e.Initialize = library_->Function<PFNEGLINITIALIZEPROC>("eglInitialize");
  e.Terminate = library_->Function<PFNEGLTERMINATEPROC>("eglTerminate");
  e.BindAPI = library_->Function<PFNEGLBINDAPIPROC>("eglBindAPI");
  e.ChooseConfig = library_->Function<PFNEGLCHOOSECONFIGPROC>("eglChooseConfig");
  e.CreateContext = library_->Function<PFNEGLCREATECONTEXTPROC>("eglCreateContext");
  e.DestroyContext = library_->Function<PFNEGLDESTROYCONTEXTPROC>("eglDestroyContext");
  e.MakeCurrent = library_->Function<PFNEGLMAKECURRENTPROC>("eglMakeCurrent");
  e.GetCurrentContext = library_->Function<PFNEGLGETCURRENTCONTEXTPROC>("eglGetCurrentContext");
  e.GetCurrentDisplay = library_->Function<PFNEGLGETCURRENTDISPLAYPROC>("eglGetCurrentDisplay");
  e.GetCurrentSurface = library_->Function<PFNEGLGETCURRENTSURFACEPROC>("eglGetCurrentSurface");
  e.QueryAPI = library_->Function<PFNEGLQUERYAPIPROC>("eglQueryAPI");
  return LoadResult::Loaded;
}

void EglDevices::Unload() {
  entries_.reset();
  library_.reset();
}

std::string EglDevices::Renderer(void* device) {
  Entries& e = *entries_;
  if (!e.GetPlatformDisplay || !e.Initialize || !e.Terminate || !e.BindAPI || !e.ChooseConfig || !e.CreateContext ||
      !e.DestroyContext || !e.MakeCurrent || !e.GetCurrentContext || !e.GetCurrentDisplay || !e.GetCurrentSurface ||
      !e.QueryAPI)
    return {};
  EGLDisplay display = e.GetPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, device, nullptr);
  EGLint major = 0, minor = 0;
  if (display == EGL_NO_DISPLAY || !e.Initialize(display, &major, &minor)) return {};
  // What this thread had current goes back afterwards.
  const EGLDisplay oldDisplay = e.GetCurrentDisplay();
  const EGLContext oldContext = e.GetCurrentContext();
  const EGLSurface oldDraw = e.GetCurrentSurface(EGL_DRAW), oldRead = e.GetCurrentSurface(EGL_READ);
  const EGLenum oldApi = e.QueryAPI();
  std::string renderer;
  const EGLint configAttribs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint configs = 0;
  if (e.BindAPI(EGL_OPENGL_API) && e.ChooseConfig(display, configAttribs, &config, 1, &configs) && configs > 0) {
    EGLContext context = e.CreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context != EGL_NO_CONTEXT) {
      if (e.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        using GetStringFn = const GLubyte* (*)(GLenum);
        auto getString = reinterpret_cast<GetStringFn>(e.GetProcAddress("glGetString"));
        const GLubyte* text = getString ? getString(GL_RENDERER) : nullptr;
        if (text) renderer = reinterpret_cast<const char*>(text);
        e.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      e.DestroyContext(display, context);
    }
  }
  e.BindAPI(oldApi);
  if (oldContext != EGL_NO_CONTEXT) e.MakeCurrent(oldDisplay, oldDraw, oldRead, oldContext);
  e.Terminate(display);
  return renderer;
}

std::optional<std::vector<DrmAdapter>> EglDevices::Adapters() {
  if (!entries_ || !entries_->QueryDevices) return std::nullopt;
  Entries& e = *entries_;
  EGLint count = 0;
  if (!e.QueryDevices(0, nullptr, &count) || count < 0) return std::nullopt;
  std::vector<EGLDeviceEXT> devices(static_cast<size_t>(count));
  if (count > 0 && !e.QueryDevices(count, devices.data(), &count)) return std::nullopt;
  devices.resize(size_t(count));
  std::vector<DrmAdapter> adapters;
  for (EGLDeviceEXT device : devices) {
    const char* file = e.QueryDeviceString(device, EGL_DRM_DEVICE_FILE_EXT);
    if (!file || !*file) continue;
    DrmAdapter adapter;
    adapter.deviceFile = file;
    ReadDrm(adapter);
    std::string renderer = Renderer(static_cast<void*>(device));
    if (!renderer.empty()) adapter.description = std::move(renderer);
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

}  // namespace plat::gl
