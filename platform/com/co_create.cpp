// Creation through the registry, apart from the factory code so that a server
// links neither the registry nor the library loader.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/library.h"
#include "platform/com/class_factory.h"
#include "platform/registry/registry.h"

namespace plat::com {

namespace {

struct LoadedServer {
  std::unique_ptr<Library> library;
  DllGetClassObjectFn getClassObject = nullptr;
  DllCanUnloadNowFn canUnloadNow = nullptr;
};

// Recursive: a server's DllGetClassObject may itself create objects.
std::recursive_mutex g_serversLock;
std::map<std::string, LoadedServer>& Servers() {  // guarded by g_serversLock
  static auto* servers = new std::map<std::string, LoadedServer>;  // never destroyed: servers outlive exit order
  return *servers;
}

}  // namespace

std::string InprocServerKey(REFCLSID clsid) {
  return "SOFTWARE\\Classes\\CLSID\\" + GuidToString(clsid) + "\\InprocServer32";
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;

  registry::Value path;
  const LONG rc = registry::GetValue(registry::Tree::LocalMachine, InprocServerKey(clsid), "", &path);
  if (rc == ERROR_FILE_NOT_FOUND) return REGDB_E_CLASSNOTREG;
  if (rc != ERROR_SUCCESS) return REGDB_E_READREGDB;
  if ((path.type != REG_SZ && path.type != REG_EXPAND_SZ) || path.data.empty()) return REGDB_E_CLASSNOTREG;

  std::lock_guard guard(g_serversLock);
  auto& servers = Servers();
  auto it = servers.find(path.data);
  if (it == servers.end()) {
    LoadedServer server;
    server.library = Library::OpenAbsolute(path.data);
    if (!server.library) return CO_E_DLLNOTFOUND;
    server.getClassObject = server.library->Function<DllGetClassObjectFn>("DllGetClassObject");
    server.canUnloadNow = server.library->Function<DllCanUnloadNowFn>("DllCanUnloadNow");
    if (!server.getClassObject) return CO_E_ERRORINDLL;
    it = servers.emplace(path.data, std::move(server)).first;
  }
  return it->second.getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  const HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.ReceiveVoid());
  if (FAILED(hr)) return hr;
  if (!factory) return E_UNEXPECTED;
  // The factory's own reference keeps the server loaded meanwhile.
  return factory->CreateInstance(outer, iid, object);
}

void CoFreeUnusedLibraries() {
  std::lock_guard guard(g_serversLock);
  auto& servers = Servers();
  for (auto it = servers.begin(); it != servers.end();) {
    if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) it = servers.erase(it);
    else ++it;
  }
}

}  // namespace plat::com
