#include "platform/base/library.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

namespace plat {
namespace {

std::unique_ptr<Library> Open(const std::string& name, std::string* error, auto make) {
  dlerror();
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    if (error != nullptr) {
      const char* why = dlerror();
      *error = why != nullptr ? why : "cannot load " + name;
    }
    return nullptr;
  }
  return make(handle);
}

std::string RealPath(const char* path) {
  char buf[PATH_MAX];
  return ::realpath(path, buf) != nullptr ? std::string(buf) : std::string(path);
}

}  // namespace

std::unique_ptr<Library> Library::OpenAbsolute(const std::string& path, std::string* error) {
  if (path.empty() || path[0] != '/') {
    if (error != nullptr) *error = "refused: not an absolute path: " + path;
    return nullptr;
  }
  return Open(path, error, [&](void* h) { return std::unique_ptr<Library>(new Library(h, path)); });
}

std::unique_ptr<Library> Library::OpenSystem(const std::string& soname, std::string* error) {
  if (soname.empty() || soname.find('/') != std::string::npos) {
    if (error != nullptr) *error = "refused: a system library is named without a folder: " + soname;
    return nullptr;
  }
  return Open(soname, error, [&](void* h) {
    // Report where the loader found it.
    std::string where = soname;
    link_map* map = nullptr;
    if (dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0')
      where = map->l_name;
    return std::unique_ptr<Library>(new Library(h, where));
  });
}

Library::~Library() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* Library::Symbol(const char* name) const {
  if (name == nullptr) return nullptr;
  return dlsym(handle_, name);
}

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return {};
  // The main program's entry has an empty name.
  if (map == nullptr || map->l_name == nullptr || map->l_name[0] == '\0') return RealPath("/proc/self/exe");
  return RealPath(map->l_name);
}

}  // namespace plat
