#pragma once
// The registry: two trees, HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, each kept
// in one text file (see registry_tree.h for the format) in the folder named by
// VORN_REGISTRY_DIR, else ~/.config/vornmonitor/registry/. HKEY_CLASSES_ROOT
// is HKEY_LOCAL_MACHINE "SOFTWARE\Classes".
//
// Keys are backslash paths; key and value names compare case-insensitively
// (ASCII) and keep the case they were created with. Values are REG_SZ (text
// kept without terminator), REG_DWORD, REG_BINARY and any other type as bytes.
//
// Every call re-reads a tree whose file changed on disk, so keys written by
// another process are seen. Every change is written at once: to a temporary
// file, flushed, then renamed over the tree's file, under a lock file that
// serialises writers of all processes. A tree whose file cannot be read or
// does not parse makes every call on that tree fail with ERROR_CANTREAD or
// ERROR_REGISTRY_CORRUPT; its file is never rewritten while it stays so. A
// missing file and a file of no bytes are an empty tree.
//
// All calls are safe from any thread; none calls back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

// Results of the registry calls (Win32 error codes).
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;
constexpr LONG ERROR_NO_MORE_ITEMS = 259;
constexpr LONG ERROR_CANTOPEN = 1011;
constexpr LONG ERROR_CANTREAD = 1012;
constexpr LONG ERROR_CANTWRITE = 1013;
constexpr LONG ERROR_REGISTRY_CORRUPT = 1015;
constexpr LONG ERROR_KEY_DELETED = 1018;

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_MULTI_SZ = 7;

using REGSAM = DWORD;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_OPTION_VOLATILE = 1;  // accepted; such keys are kept like others
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// An open key. The predefined roots are never closed; other handles come from
// RegOpenKeyExA/RegCreateKeyExA and are released by RegCloseKey. A handle that
// is unknown or already closed gives ERROR_INVALID_HANDLE, never a crash.
struct HKEY__ {
  int unused;
};
using HKEY = HKEY__*;
using PHKEY = HKEY*;

namespace plat::registry::detail {
extern HKEY__ predefinedRoots[3];
}
inline constexpr HKEY HKEY_CLASSES_ROOT = &plat::registry::detail::predefinedRoots[0];
inline constexpr HKEY HKEY_CURRENT_USER = &plat::registry::detail::predefinedRoots[1];
inline constexpr HKEY HKEY_LOCAL_MACHINE = &plat::registry::detail::predefinedRoots[2];

// The Win32 calls. Text arguments are NUL-terminated; a null or empty subkey
// names the key itself; a null or empty value name is the default value.
// Sizes are in bytes for data and in characters (terminator included on
// input, excluded on output) for names, as in Win32. REG_SZ data read back is
// always terminated: a buffer without room for the terminator gets
// ERROR_MORE_DATA and the size needed. samDesired without KEY_SET_VALUE makes
// value changes through that handle fail with ERROR_ACCESS_DENIED, and
// without KEY_CREATE_SUB_KEY creating a subkey through it. A call on a key
// deleted since it was opened gives ERROR_KEY_DELETED.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD options, REGSAM samDesired, PHKEY result);
LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD reserved, const char* keyClass, DWORD options,
                     REGSAM samDesired, const void* securityAttributes, PHKEY result, DWORD* disposition);
LONG RegCloseKey(HKEY key);
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* dataSize);
LONG RegSetValueExA(HKEY key, const char* valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize);
LONG RegDeleteValueA(HKEY key, const char* valueName);
// Refuses (ERROR_ACCESS_DENIED) a key that has subkeys, and a predefined root.
LONG RegDeleteKeyA(HKEY key, const char* subKey);
// Deletes subKey with everything below it; a null subKey empties `key` itself.
LONG RegDeleteTreeA(HKEY key, const char* subKey);
// Subkeys and values in case-insensitive name order; ERROR_NO_MORE_ITEMS past
// the last. A class buffer gets an empty text; the time is left untouched.
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD* reserved, char* keyClass,
                   DWORD* classChars, void* lastWriteTime);
LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD* reserved, DWORD* type, BYTE* data,
                   DWORD* dataSize);

namespace plat::registry {

// The typed core that the Win32 calls stand on. Paths are backslash paths
// from the tree's root ("SOFTWARE\Classes\CLSID"); empty parts are skipped.
// Results are the Win32 codes above.
enum class Tree { LocalMachine, CurrentUser };

struct Value {
  DWORD type = REG_NONE;
  std::string data;  // REG_SZ/REG_EXPAND_SZ: the text, no terminator; REG_DWORD: 4 bytes little-endian
};

enum class Subkeys { MustBeNone, DeleteToo };

// Creates the key and any missing parent. *created tells whether it was new.
LONG CreateKey(Tree tree, std::string_view path, bool* created = nullptr);
// ERROR_SUCCESS when the key exists, ERROR_FILE_NOT_FOUND when not.
LONG KeyExists(Tree tree, std::string_view path);
LONG DeleteKey(Tree tree, std::string_view path, Subkeys subkeys);
// The key must exist (ERROR_FILE_NOT_FOUND otherwise).
LONG SetValue(Tree tree, std::string_view path, std::string_view name, const Value& value);
LONG GetValue(Tree tree, std::string_view path, std::string_view name, Value* value);
LONG DeleteValue(Tree tree, std::string_view path, std::string_view name);
LONG ListSubkeys(Tree tree, std::string_view path, std::vector<std::string>* names);
LONG ListValues(Tree tree, std::string_view path, std::vector<std::string>* names);

// Conveniences: the Set forms create the key; the Get forms give nullopt for a
// missing key or value, a value of another type, or a failing tree.
LONG SetString(Tree tree, std::string_view path, std::string_view name, std::string_view text);
LONG SetDword(Tree tree, std::string_view path, std::string_view name, DWORD number);
std::optional<std::string> GetString(Tree tree, std::string_view path, std::string_view name);
std::optional<DWORD> GetDword(Tree tree, std::string_view path, std::string_view name);

// The folder the tree files are in now, with a trailing "/": the setting
// VORN_REGISTRY_DIR, else "vornmonitor/registry/" in the user's configuration
// folder. Read again at every call, so a test can point it elsewhere.
std::string RegistryDirectory();
// File of a tree inside that folder: "machine.reg" or "user.reg".
std::string TreeFileName(Tree tree);
// Why calls on the tree fail, naming its file ("registry file PATH is damaged
// (line 3: a value before any key); it is left as it is"); empty when the
// tree can be used. For a host to tell its user when registration fails.
std::string TreeProblem(Tree tree);

}  // namespace plat::registry
