/*
 * Builds the registry table for the control's library and writes or deletes it in the machine
 * tree. The key helpers build the paths that both directions use, so a class, type library or
 * interface is removed from the same place it was written to. RegisterLibrary walks the values
 * from RegistrationEntries, while UnregisterLibrary walks the shorter list of root keys from
 * OwnedKeys. Both stop at the first registry error and turn it into an HRESULT through
 * RegistryFailure.
 */
#include "module/registration.h"

#include "automation/data_object.h"

#include "automation/monitor_ctrl_tables.h"
#include "platform/com/guid.h"
#include "platform/registry/registry.h"

namespace vorn {
namespace {

using plat::registry::Tree;

// The trailing backslash is part of the prefix: callers append a key name directly.
constexpr const char* kClasses = "SOFTWARE\\Classes\\";
constexpr const char* kProgId = "VORNMonitor.VORNMonitorCtrl.1";
constexpr const char* kVersionIndependentProgId = "VORNMonitor.VORNMonitorCtrl";
constexpr const char* kClassName = "VORNMonitorCtrl Class";
constexpr const char* kMimeType = "application/x-nyxora";
constexpr const char* kExtension = ".nyx";

std::string ClassKey() { return std::string(kClasses) + "CLSID\\" + plat::com::GuidToString(CLSID_VORNMonitorCtrl); }
std::string VideoTypeKey() { return std::string(kClasses) + "CLSID\\" + plat::com::GuidToString(CLSID_VideoTypeEx); }
std::string TypeLibKey() { return std::string(kClasses) + "TypeLib\\" + plat::com::GuidToString(LIBID_VORNMONITORLib); }
std::string InterfaceKey(REFIID iid) { return std::string(kClasses) + "Interface\\" + plat::com::GuidToString(iid); }

struct InterfaceName {
  const IID* iid;
  const char* name;
};
// Both RegistrationEntries and OwnedKeys loop over this table, so an interface added here is
// registered and removed without further edits.
constexpr InterfaceName kInterfaces[] = {
    {&IID_IVORNMonitorCtrl, "IVORNMonitorCtrl"},
    {&IID_IVORNMonitorCtrl2, "IVORNMonitorCtrl2"},
    {&DIID__IVORNMonitorCtrlEvents, "_IVORNMonitorCtrlEvents"},
};

// A tree that cannot be read is not a failed write: the host is told apart.
HRESULT RegistryFailure(LONG rc) {
  // Only these two codes count as read trouble; any other code, from a delete as well as from a
  // write, becomes REGDB_E_WRITEREGDB.
  return rc == ERROR_CANTREAD || rc == ERROR_REGISTRY_CORRUPT ? REGDB_E_READREGDB : REGDB_E_WRITEREGDB;
}

// Keeps the trailing slash: "/opt/a/lib.so" gives "/opt/a/", and a bare "lib.so" gives an empty
// string.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

std::vector<RegistryEntry> RegistrationEntries(const std::string& libraryPath) {
  const std::string clsid = plat::com::GuidToString(CLSID_VORNMonitorCtrl);
  const std::string libid = plat::com::GuidToString(LIBID_VORNMONITORLib);
  const std::string cls = ClassKey();
  // A std::string, because the + expressions below would otherwise try to add two char pointers.
  const std::string classes = kClasses;
  // An empty name sets the key's default value, so a key may appear twice, as InprocServer32 does
  // with its path and its ThreadingModel.
  std::vector<RegistryEntry> entries = {
      {cls, "", kClassName},
      {cls + "\\InprocServer32", "", libraryPath},
      {cls + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {cls + "\\ProgID", "", kProgId},
      {cls + "\\VersionIndependentProgID", "", kVersionIndependentProgId},
      {cls + "\\TypeLib", "", libid},
      {cls + "\\Version", "", "1.0"},
      {cls + "\\Control", "", ""},
      {cls + "\\EnableFullPage\\" + kExtension, "", ""},
      {classes + kProgId, "", kClassName},
      {classes + kProgId + "\\CLSID", "", clsid},
      {classes + kVersionIndependentProgId, "", kClassName},
      {classes + kVersionIndependentProgId + "\\CLSID", "", clsid},
      {classes + kVersionIndependentProgId + "\\CurVer", "", kProgId},
      {TypeLibKey() + "\\1.0", "", "VORNMonitor 1.0 Type Library"},
      {TypeLibKey() + "\\1.0\\0\\linux64", "", libraryPath},
      {TypeLibKey() + "\\1.0\\FLAGS", "", "0"},
      {TypeLibKey() + "\\1.0\\HELPDIR", "", FolderOf(libraryPath)},
  };
  // Three values per interface: its name, then the library id and version that lead to the type
  // library entries above.
  for (const InterfaceName& i : kInterfaces) {
    entries.push_back({InterfaceKey(*i.iid), "", i.name});
    entries.push_back({InterfaceKey(*i.iid) + "\\TypeLib", "", libid});
    entries.push_back({InterfaceKey(*i.iid) + "\\TypeLib", "Version", "1.0"});
  }
  // The video type a host creates for PlayEx.
  const std::string videoType = VideoTypeKey();
  entries.push_back({videoType, "", "VideoTypeEx Class"});
  entries.push_back({videoType + "\\InprocServer32", "", libraryPath});
  entries.push_back({videoType + "\\InprocServer32", "ThreadingModel", "Apartment"});
  entries.push_back({videoType + "\\TypeLib", "", libid});
  const std::string mime = classes + "MIME\\Database\\Content Type\\" + kMimeType;
  entries.push_back({mime, "Extension", kExtension});
  entries.push_back({mime, "CLSID", clsid});
  return entries;
}

// Lists roots only, since deletion takes the subkeys too. A new entry in RegistrationEntries that
// lies under none of these roots stays behind after unregistration unless its root is added here.
std::vector<std::string> OwnedKeys() {
  const std::string classes = kClasses;
  std::vector<std::string> keys = {ClassKey(), classes + kProgId, classes + kVersionIndependentProgId, TypeLibKey(),
                                   VideoTypeKey()};
  for (const InterfaceName& i : kInterfaces) keys.push_back(InterfaceKey(*i.iid));
  return keys;
}

HRESULT RegisterLibrary(const std::string& libraryPath) {
  for (const RegistryEntry& e : RegistrationEntries(libraryPath)) {
    const LONG rc = plat::registry::SetString(Tree::LocalMachine, e.key, e.name, e.value);
    // Values written before the failure stay in place; there is no rollback.
    if (rc != ERROR_SUCCESS) return RegistryFailure(rc);
  }
  return S_OK;
}

HRESULT UnregisterLibrary() {
  for (const std::string& key : OwnedKeys()) {
    const LONG rc = plat::registry::DeleteKey(Tree::LocalMachine, key, plat::registry::Subkeys::DeleteToo);
    // A missing key counts as removed, so a run that stopped halfway can be repeated and still
    // reach the remaining keys.
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return RegistryFailure(rc);
  }
  return S_OK;
}

}  // namespace vorn
