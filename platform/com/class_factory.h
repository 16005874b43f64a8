#pragma once
// Class factories and the calls that create objects of in-process servers.
//
// A server is a shared library that exports
//   extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
//   extern "C" HRESULT DllCanUnloadNow();  // S_OK when nothing of it is alive
// and is registered under HKEY_LOCAL_MACHINE
// "SOFTWARE\Classes\CLSID\{clsid}\InprocServer32" with its absolute path as the
// default value. Link a server with -Wl,--exclude-libs,ALL (see
// plat_com_server() in this folder's CMakeLists.txt) so that its copy of this
// layer, and so its module lock count, stays its own.
#include <span>
#include <string>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

class IClassFactory : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{00000001-0000-0000-C000-000000000046}");
  // A new object, its interface `iid` in *object. CLASS_E_NOAGGREGATION for a
  // non-null outer; E_NOINTERFACE when the class lacks iid (the object is
  // then destroyed again).
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // TRUE keeps the server loaded until a matching FALSE; a FALSE without a
  // lock to undo gives E_UNEXPECTED and changes nothing.
  virtual HRESULT LockServer(BOOL lock) = 0;
};
inline constexpr IID IID_IClassFactory = IClassFactory::kIid;

using DllGetClassObjectFn = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

namespace plat::com {

// Makes one object and answers its interface iid.
using CreatorFn = HRESULT (*)(REFIID iid, void** object);

template <class T>
HRESULT CreateObject(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return MakeObject<T>()->QueryInterface(iid, object);
}

// One creatable class of a server.
struct ClassEntry {
  const CLSID* clsid;
  CreatorFn create;
};

// For a server's DllGetClassObject: a new factory (with a reference for the
// caller) for clsid when the table lists it, else CLASS_E_CLASSNOTAVAILABLE.
// A factory counts towards ModuleLockCount while it is alive, as does each
// LockServer(TRUE) until its LockServer(FALSE).
HRESULT GetClassObjectFrom(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid, void** object);

// Harmless on this platform: S_OK on a thread's first call, S_FALSE on later
// ones; CoUninitialize undoes one call.
HRESULT CoInitializeEx(void* reserved, DWORD coInit);
void CoUninitialize();

// The class's factory (or other interface iid) from its registered server.
// Only CLSCTX_INPROC_SERVER is served. Failures: E_POINTER;
// REGDB_E_CLASSNOTREG (no such class, no in-process server, or a context
// without CLSCTX_INPROC_SERVER); REGDB_E_READREGDB (the registry cannot be
// read); CO_E_DLLNOTFOUND (the path is not absolute or does not load);
// CO_E_ERRORINDLL (no DllGetClassObject); else what DllGetClassObject returns.
// A loaded server stays loaded, shared by later calls, until
// CoFreeUnusedLibraries finds it unused. Any thread.
HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, void* serverInfo, REFIID iid, void** object);
// CoGetClassObject for IClassFactory, then its CreateInstance.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
// Unloads every loaded server whose DllCanUnloadNow answers S_OK. A server
// without DllCanUnloadNow stays loaded.
void CoFreeUnusedLibraries();

// The registry key of a class's in-process server, below HKEY_LOCAL_MACHINE.
std::string InprocServerKey(REFCLSID clsid);

}  // namespace plat::com
