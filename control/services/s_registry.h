#pragma once
// Small registry helpers of the control, over platform/registry. Every key
// they open is closed again, on failure too. Safe from any thread.
#include <string>

#include "platform/registry/registry.h"

class CSRegistry {
 public:
  CSRegistry() = default;
  virtual ~CSRegistry() = default;

  // Opens path\subkey; when it does not exist, opens path and creates subkey
  // under it. 1 when created, 0 when it already existed, -1 when it could
  // not be made (path missing, or the registry failed).
  int CreateKey(HKEY root, const char* path, const char* subkey);
  // Sets a REG_SZ value of the existing key path. 1 on success, 0 otherwise.
  int SetString(HKEY root, const char* path, const char* name, const char* text);
  // Reads the value into buffer (size bytes; texts come back terminated).
  // 1 for REG_SZ, 2 for REG_DWORD, 10 for any other type, 0 on failure (no
  // key or value, or a buffer too small).
  int QueryValueType(HKEY root, const char* path, const char* name, void* buffer, DWORD size);
};

// The control's own class key:
// HKEY_LOCAL_MACHINE "SOFTWARE\Classes\CLSID\{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}\InprocServer32".
extern const char kControlInprocServerKey[];

// Writes a REG_SZ value under the control's class key, which registration
// made. 0 on success, -1 on failure (the key missing included).
int SetInprocValue(const char* name, const char* text);
// Reads a REG_SZ value of at most 1023 bytes from the control's class key
// into *text. 0 on success, -1 when it is missing, not a text, or longer.
int GetInprocValue(const char* name, std::string* text);
