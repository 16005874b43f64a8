// The PTZ control library's entry points: its class factory and its entry in
// the registry (the class's InprocServer32 path, absolute).
#include "imports/ptz/ptz_control.h"
#include "platform/base/library.h"
#include "platform/com/class_factory.h"
#include "platform/registry/registry.h"

#define VORN_PTZ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::string ClassKey() { return "SOFTWARE\\Classes\\CLSID\\" + plat::com::GuidToString(CLSID_VORNPTZCtrl); }
}  // namespace

VORN_PTZ_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return plat::com::GetClassObjectFrom(vorn::ptz::PtzClasses(), clsid, iid, object);
}

VORN_PTZ_EXPORT HRESULT DllCanUnloadNow() { return plat::com::ModuleLockCount() == 0 ? S_OK : S_FALSE; }

VORN_PTZ_EXPORT HRESULT DllRegisterServer() {
  using plat::registry::Tree;
  const std::string path = plat::ModulePathOf(reinterpret_cast<const void*>(&DllRegisterServer));
  if (path.empty() || path[0] != '/') return E_UNEXPECTED;
  const std::string server = plat::com::InprocServerKey(CLSID_VORNPTZCtrl);
  if (plat::registry::SetString(Tree::LocalMachine, ClassKey(), "", "VORNPTZ Control") != ERROR_SUCCESS ||
      plat::registry::SetString(Tree::LocalMachine, server, "", path) != ERROR_SUCCESS ||
      plat::registry::SetString(Tree::LocalMachine, server, "ThreadingModel", "Apartment") != ERROR_SUCCESS)
    return E_FAIL;
  return S_OK;
}

VORN_PTZ_EXPORT HRESULT DllUnregisterServer() {
  const LONG rc = plat::registry::DeleteKey(plat::registry::Tree::LocalMachine, ClassKey(),
                                            plat::registry::Subkeys::DeleteToo);
  return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND ? S_OK : E_FAIL;
}
