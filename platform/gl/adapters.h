#pragma once
// The machine's graphics adapters as EGL lists its devices: libEGL.so.1 by
// soname (the loader's system search, never the working folder), its device
// enumeration, and libdrm for what the device file tells. A device without
// a DRM file (Mesa's software rasteriser) is no adapter.
//
// Threads: any one thread at a time. Describing an adapter makes a context
// current on the calling thread for a moment and puts back the one before.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace plat {
class Library;
}

namespace plat::gl {

struct DrmAdapter {
  std::string deviceFile;   // "/dev/dri/card0"
  std::string description;  // the renderer string of a context on it, else the driver's name
  uint32_t vendorId = 0;    // PCI vendor id; 0 for another bus
  int connectedOutputs = 0;
  uint64_t dedicatedMemory = 0;  // bytes of video memory the driver reports; 0 when it reports none
};

class EglDevices {
 public:
  enum class LoadResult { Loaded, NoLibrary, NoEntryPoint };
  EglDevices();
  ~EglDevices();
  EglDevices(const EglDevices&) = delete;
  EglDevices& operator=(const EglDevices&) = delete;

  // Opens the library and finds the device entry points; NoEntryPoint
  // leaves the library open for Unload.
  LoadResult Load();
  // The DRM devices, in EGL's order; nullopt when the enumeration fails.
  std::optional<std::vector<DrmAdapter>> Adapters();
  void Unload();

 private:
  struct Entries;
  // The renderer string of an OpenGL context on the device; empty when none
  // can be made there.
  std::string Renderer(void* device);
  std::unique_ptr<Library> library_;
  std::unique_ptr<Entries> entries_;
};

}  // namespace plat::gl
