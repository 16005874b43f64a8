/*
 * Holds the library's object map between Init and Term and passes class object requests and lock
 * counts to the COM platform layer.
 */
#include "module/vorn_monitor_module.h"

#include "platform/com/unknown.h"

CVORNMonitorModule _Module;

void CVORNMonitorModule::Init(std::span<const plat::com::ClassEntry> objectMap, const void* moduleHandle,
                              const GUID* libid) {
  m_objectMap = objectMap;
  m_moduleHandle = moduleHandle;
  m_libid = libid;
  m_initialised = true;
}

void CVORNMonitorModule::Term() {
  m_objectMap = {};
  m_initialised = false;
}

HRESULT CVORNMonitorModule::GetClassObject(REFCLSID clsid, REFIID iid, void** object) const {
  // Checked before the write below, which leaves the caller a null pointer even when E_UNEXPECTED
  // follows.
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!m_initialised) return E_UNEXPECTED;
  return plat::com::GetClassObjectFrom(m_objectMap, clsid, iid, object);
}

LONG CVORNMonitorModule::GetLockCount() const { return plat::com::ModuleLockCount(); }
