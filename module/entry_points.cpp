// The four entry points the library exports, the panel counters a host
// reads (vorn-viewer --stats), and its load and unload hooks.
#include "module/registration.h"
#include "module/vorn_monitor_app.h"
#include "module/vorn_monitor_module.h"
#include "platform/base/library.h"
#include "viewer/panel/statistics.h"

#define VORN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Runs InitInstance when the library is loaded and ExitInstance when it is
// unloaded, as the loader's attach and detach notices did.
struct LibraryLifetime {
  LibraryLifetime() { theApp.InitInstance(); }
  ~LibraryLifetime() { theApp.ExitInstance(); }
} g_lifetime;

}  // namespace

VORN_EXPORT HRESULT DllCanUnloadNow() {
  return (theApp.LockCount() == 0 && _Module.GetLockCount() == 0) ? S_OK : S_FALSE;
}

VORN_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return _Module.GetClassObject(clsid, iid, object);
}

VORN_EXPORT HRESULT DllRegisterServer() {
  const std::string path = plat::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
  if (path.empty()) return E_UNEXPECTED;
  return vorn::RegisterLibrary(path);
}

VORN_EXPORT HRESULT DllUnregisterServer() { return vorn::UnregisterLibrary(); }

// Fills up to `capacity` rows, returns how many panels there are.
VORN_EXPORT int VornReadPanelCounters(vorn::viewer::PanelCountersRow* rows, int capacity) {
  const std::vector<vorn::viewer::PanelCountersRow> all = vorn::viewer::ReadPanelCounters();
  for (int i = 0; i < capacity && i < int(all.size()); ++i) rows[i] = all[size_t(i)];
  return int(all.size());
}
