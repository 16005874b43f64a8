#include "control/services/s_registry.h"

#include <cstring>

const char kControlInprocServerKey[] =
    "SOFTWARE\\Classes\\CLSID\\{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}\\InprocServer32";

namespace {

// Closes the key when it goes out of scope.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_ != nullptr) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  HKEY* Out() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::string Join(const char* path, const char* subkey) {
  std::string full = path ? path : "";
  if (subkey != nullptr && subkey[0] != '\0') {
    if (!full.empty()) full += '\\';
    full += subkey;
  }
  return full;
}

}  // namespace

int CSRegistry::CreateKey(HKEY root, const char* path, const char* subkey) {
  {
    OpenKey existing;
    if (RegOpenKeyExA(root, Join(path, subkey).c_str(), 0, KEY_ALL_ACCESS, existing.Out()) == ERROR_SUCCESS) return 0;
  }
  OpenKey parent;
  if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, parent.Out()) != ERROR_SUCCESS) return -1;
  OpenKey created;
  DWORD disposition = 0;
  if (RegCreateKeyExA(parent.Get(), subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                      created.Out(), &disposition) != ERROR_SUCCESS) {
    return -1;
  }
  return disposition == REG_CREATED_NEW_KEY ? 1 : 0;
}

int CSRegistry::SetString(HKEY root, const char* path, const char* name, const char* text) {
  if (text == nullptr) return 0;
  OpenKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_ALL_ACCESS, key.Out()) != ERROR_SUCCESS) return 0;
  return RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(std::strlen(text))) ==
                 ERROR_SUCCESS
             ? 1
             : 0;
}

int CSRegistry::QueryValueType(HKEY root, const char* path, const char* name, void* buffer, DWORD size) {
  if (buffer == nullptr) return 0;
  OpenKey key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, key.Out()) != ERROR_SUCCESS) return 0;
  DWORD type = REG_NONE;
  if (RegQueryValueExA(key.Get(), name, nullptr, &type, static_cast<BYTE*>(buffer), &size) != ERROR_SUCCESS) return 0;
  return type == REG_SZ ? 1 : type == REG_DWORD ? 2 : 10;
}

int SetInprocValue(const char* name, const char* text) {
  if (text == nullptr) return -1;
  return CSRegistry().SetString(HKEY_LOCAL_MACHINE, kControlInprocServerKey, name, text) == 1 ? 0 : -1;
}

int GetInprocValue(const char* name, std::string* text) {
  if (text == nullptr) return -1;
  char value[1024];
  if (CSRegistry().QueryValueType(HKEY_LOCAL_MACHINE, kControlInprocServerKey, name, value, sizeof value) != 1) {
    return -1;
  }
  *text = value;
  return 0;
}
