#pragma once
// The registry entries of the control's library: its class, program ids, type
// library, interfaces, the MIME type it serves and the full-page key. One
// table serves registration and unregistration, so the two cannot drift.
#include <string>
#include <vector>

#include "platform/base/hresult.h"

namespace vorn {

struct RegistryEntry {
  std::string key;    // under HKEY_LOCAL_MACHINE
  std::string name;   // value name; empty for the key's default value
  std::string value;  // REG_SZ text
};

// Every value DllRegisterServer writes, for the library at `libraryPath`.
std::vector<RegistryEntry> RegistrationEntries(const std::string& libraryPath);
// The keys DllUnregisterServer removes with everything below them. The MIME
// type stays: another installation may serve the same type.
std::vector<std::string> OwnedKeys();

// Writes every entry; a second run writes the same values and so changes
// nothing. REGDB_E_READREGDB when the machine tree's file cannot be read or
// is damaged (plat::registry::TreeProblem says which and why; the file is
// left as it is), REGDB_E_WRITEREGDB when a write fails.
HRESULT RegisterLibrary(const std::string& libraryPath);
// Removes the owned keys; S_OK also when they were already gone. Fails as
// RegisterLibrary does.
HRESULT UnregisterLibrary();

}  // namespace vorn
