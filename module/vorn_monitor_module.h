#pragma once
// The COM module of the control's library: its object map and type library,
// the class factories it hands out and whether anything of it is alive.
#include <span>

#include "platform/com/class_factory.h"
#include "platform/com/guid.h"

class CVORNMonitorModule {
 public:
  // Called once when the library is loaded; `objectMap` must outlive Term.
  void Init(std::span<const plat::com::ClassEntry> objectMap, const void* moduleHandle, const GUID* libid);
  void Term();

  // A factory for a class of the object map; CLASS_E_CLASSNOTAVAILABLE for
  // any other class, E_UNEXPECTED before Init or after Term.
  HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) const;
  // Live objects, live factories and LockServer(TRUE) locks of this library.
  LONG GetLockCount() const;

  const GUID* TypeLibrary() const { return m_libid; }
  const void* ModuleHandle() const { return m_moduleHandle; }

 private:
  std::span<const plat::com::ClassEntry> m_objectMap;
  const void* m_moduleHandle = nullptr;
  const GUID* m_libid = nullptr;
  bool m_initialised = false;
};

// The library's one module.
extern CVORNMonitorModule _Module;
