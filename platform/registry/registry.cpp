/*
 * Serves registry calls from two trees, each backed by one file and cached in memory under a
 * process-wide mutex. Work on a tree goes through Read or Change: both settle the folder and
 * refresh the tree if its file changed, and Change also holds the writers' lock and saves the
 * result before returning. The Win32 functions first turn a handle into a tree and a path, then
 * take the same route. Handles never point into a tree, so reloading one does not invalidate them.
 */
#include "platform/registry/registry.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "platform/base/debug.h"
#include "platform/base/file.h"
#include "platform/base/settings.h"
#include "platform/registry/registry_tree.h"
#include "platform/registry/atomic_file.h"

namespace plat::registry {
namespace detail {
HKEY__ predefinedRoots[3];
}

namespace {

using Path = std::vector<std::string>;

// What an open handle stands for. The key is looked up by path at each use, so it can turn out to
// have been deleted. RegCreateKeyExA, RegSetValueExA and RegDeleteValueA test access; predefined
// marks the built-in roots, whose path may not exist yet.
struct HandleInfo {
  Tree tree;
  Path path;
  REGSAM access;
  bool predefined;
};

// Unloaded forces the next Refresh to read the file even when its stamp has not changed.
enum class TreeState { Unloaded, Ok, Unreadable, Corrupt };

struct LoadedTree {
  TreeState state = TreeState::Unloaded;
  FileStamp stamp;
  RegistryTree tree;
  std::string problem;  // the file and why it fails; empty while the tree is usable
  FileStamp reported;   // the bad file last reported, so it is reported once
};

// Keeps the reason for TreeProblem and says it once per version of the file.
void ReportBadFile(LoadedTree& t, std::string problem) {
  t.problem = std::move(problem);
  // reported.exists stays false until a stamp of a real file has been reported, so a blank stamp
  // does not count as a match.
  if (t.reported.exists && t.reported == t.stamp) return;
  t.reported = t.stamp;
  OutputDebugStringA((t.problem + "\n").c_str());
}

// Unloaded shares the default with Unreadable: in both cases there is no tree to answer from.
LONG StateError(TreeState s) {
  switch (s) {
    case TreeState::Ok: return ERROR_SUCCESS;
    case TreeState::Corrupt: return ERROR_REGISTRY_CORRUPT;
    default: return ERROR_CANTREAD;
  }
}

// Process-wide registry state; every member is guarded by m.
struct Registry {
  std::mutex m;
  std::string directory;
  LoadedTree trees[2];
  // Owns the HKEY__ objects: NewHandle allocates them and RegCloseKey deletes them.
  std::unordered_map<HKEY, HandleInfo> handles;
};

Registry& State() {
  static Registry* registry = new Registry;  // never destroyed: usable from static destructors
  return *registry;
}

// dir must end in a slash, which RegistryDirectory sees to.
std::string FilePath(const std::string& dir, Tree tree) { return dir + TreeFileName(tree); }

// Re-reads the tree when its file changed since it was loaded. Caller holds m.
LONG Refresh(Registry& r, Tree which) {
  LoadedTree& t = r.trees[int(which)];
  const std::string path = FilePath(r.directory, which);
  FileStamp now;
  if (!StampOf(path, &now)) {
    t.state = TreeState::Unreadable;
    t.stamp = FileStamp{};
    t.problem = "registry file " + path + " cannot be read: " + std::strerror(errno);
    return ERROR_CANTREAD;
  }
  // An equal stamp gives the result of the last load again, so an unchanged damaged file is not
  // parsed once more for each call. A file still missing matches too, and its empty tree is used
  // again.
  if (t.state != TreeState::Unloaded && now == t.stamp) return StateError(t.state);
  std::string text;
  FileStamp loaded;
  const ReadResult read = ReadFileWithStamp(path, &text, &loaded);
  // Saved at once because later calls may change errno before the message is made.
  const int readError = errno;
  // The stamp of the file actually read, which can be newer than now if another process replaced
  // it in between.
  t.stamp = loaded;
  std::string problem;
  switch (read) {
    // A registry without a file is an empty one and ends at the bottom of the function with a new
    // tree.
    case ReadResult::Missing: break;
    case ReadResult::Unreadable:
      t.state = TreeState::Unreadable;
      ReportBadFile(t, "registry file " + path + " cannot be read: " + std::strerror(readError));
      return ERROR_CANTREAD;
    case ReadResult::Read:
      // A file of no bytes is what creating it left before anything was
      // written: an empty registry, not a damaged one.
      if (text.empty()) break;
      if (auto parsed = RegistryTree::Parse(text, &problem)) {
        t.tree = std::move(*parsed);
        t.state = TreeState::Ok;
        t.problem.clear();
        return ERROR_SUCCESS;
      }
      // The earlier tree is dropped so that keys from an older version are not mixed with the
      // damaged file. The error makes Change stop before it writes, which is what preserves the
      // file.
      t.tree = RegistryTree();
      t.state = TreeState::Corrupt;
      ReportBadFile(t, "registry file " + path + " is damaged (" + problem + "); it is left as it is");
      return ERROR_REGISTRY_CORRUPT;
  }
  t.tree = RegistryTree();
  t.state = TreeState::Ok;
  t.problem.clear();
  return ERROR_SUCCESS;
}

// Points the state at the folder of the moment; caller holds m.
LONG UseDirectory(Registry& r) {
  // Asked again on each call, so a changed setting takes effect at the next one.
  std::string dir = RegistryDirectory();
  if (dir.empty()) return ERROR_CANTOPEN;
  if (dir != r.directory) {
    r.directory = dir;
    // Cached trees belong to the old folder. Open handles stay valid and then name the same path
    // in the new folder's trees.
    for (auto& t : r.trees) t = LoadedTree{};  // also forgets what was reported
  }
  return ERROR_SUCCESS;
}

// Runs fn on an up-to-date tree with m held. fn must not call ResolveHandle, NewHandle, Read or
// Change, since they lock the same non-recursive mutex. It must not alter the tree either, because
// nothing here writes it back.
template <typename Fn>
LONG Read(Tree which, Fn&& fn) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.m);
  if (LONG rc = UseDirectory(r); rc != ERROR_SUCCESS) return rc;
  if (LONG rc = Refresh(r, which); rc != ERROR_SUCCESS) return rc;
  return fn(r.trees[int(which)].tree);
}

// fn(tree, &changed) changes the tree in memory; when it succeeds and changed
// something, the tree is written before the call returns. A failed write
// leaves the file as it was and the next call reloads it.
template <typename Fn>
LONG Change(Tree which, Fn&& fn) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.m);
  if (LONG rc = UseDirectory(r); rc != ERROR_SUCCESS) return rc;
  const std::string path = FilePath(r.directory, which);
  // Taken while m is held, so waiting for another process also holds up the other registry calls
  // of this one. Every user of both locks must take them in this order.
  WriterLock writer(path);
  if (!writer.Held()) {
    // The folder may be missing or unwritable; reads still report a bad file first.
    if (LONG rc = Refresh(r, which); rc != ERROR_SUCCESS) return rc;
    return ERROR_CANTWRITE;
  }
  // A file stamp can repeat (a reused inode of the same size within one
  // clock tick), so a writer always starts from what is on disk.
  LoadedTree& t = r.trees[int(which)];
  t.state = TreeState::Unloaded;
  if (LONG rc = Refresh(r, which); rc != ERROR_SUCCESS) return rc;
  bool changed = false;
  LONG rc = fn(t.tree, &changed);
  if (rc != ERROR_SUCCESS || !changed) {
    // fn altered the tree and then failed, so memory no longer matches the file; the next Refresh
    // reloads it.
    if (changed) t.state = TreeState::Unloaded;
    return rc;
  }
  FileStamp written;
  if (!ReplaceFileAtomically(path, t.tree.Serialize(), &written)) {
    t.state = TreeState::Unloaded;
    return ERROR_CANTWRITE;
  }
  // Storing the new file's stamp lets the next Refresh keep this tree instead of parsing what was
  // just written.
  t.stamp = written;
  return ERROR_SUCCESS;
}

// Lists child keys or values of one key, depending on keys. The vector is cleared once the key is
// found, so on failure the caller's content stays.
LONG ListNames(Tree tree, std::string_view path, std::vector<std::string>* names, bool keys) {
  if (names == nullptr) return ERROR_INVALID_PARAMETER;
  Path p = SplitKeyPath(path);
  return Read(tree, [&](RegistryTree& t) -> LONG {
    KeyNode* node = t.Find(p);
    if (node == nullptr) return ERROR_FILE_NOT_FOUND;
    names->clear();
    if (keys) {
      for (const auto& [name, child] : node->children) names->push_back(name);
    } else {
      for (const auto& [name, value] : node->values) names->push_back(name);
    }
    return ERROR_SUCCESS;
  });
}

// Stores a value and sets *changed when the tree differs afterwards. With createKey the missing
// key is made first; otherwise a missing key is an error.
LONG SetValueIn(RegistryTree& t, const Path& p, bool createKey, std::string_view name, const Value& value,
                bool* changed) {
  KeyNode* node = createKey ? &t.Create(p, changed) : t.Find(p);
  if (node == nullptr) return ERROR_FILE_NOT_FOUND;
  auto it = node->values.find(name);
  if (it != node->values.end()) {
    // The same type and bytes leave *changed as it was, so Change does not rewrite the file for a
    // value that is already there.
    if (it->second.type == value.type && it->second.data == value.data) return ERROR_SUCCESS;
    // Replaces the value and leaves the name under which it was first stored.
    it->second = value;
  } else {
    node->values.emplace(std::string(name), value);
  }
  *changed = true;
  return ERROR_SUCCESS;
}

// ---- Win32 handles ----

bool Resolve(Registry& r, HKEY key, HandleInfo* info) {
  // Turns a handle into its tree and path; the caller holds m. The classes root is a branch of the
  // machine tree, so it shares that tree's file.
  if (key == HKEY_CLASSES_ROOT) {
    *info = HandleInfo{Tree::LocalMachine, {"SOFTWARE", "Classes"}, KEY_ALL_ACCESS, true};
  } else if (key == HKEY_CURRENT_USER) {
    *info = HandleInfo{Tree::CurrentUser, {}, KEY_ALL_ACCESS, true};
  } else if (key == HKEY_LOCAL_MACHINE) {
    *info = HandleInfo{Tree::LocalMachine, {}, KEY_ALL_ACCESS, true};
  } else {
    // Looks the handle up by its pointer value without reading through it, so a null or closed
    // handle is simply not found.
    auto it = r.handles.find(key);
    if (it == r.handles.end()) return false;
    *info = it->second;
  }
  return true;
}

// Copies the information out under the lock. If another thread closes the handle afterwards, the
// call goes on with its copy.
bool ResolveHandle(HKEY key, HandleInfo* info) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.m);
  return Resolve(r, key, info);
}

// Locks m itself, so it must be called after Read or Change has returned, not from inside fn. The
// address of the new object is the handle.
HKEY NewHandle(const HandleInfo& info) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.m);
  HKEY h = new HKEY__{0};
  r.handles.emplace(h, info);
  return h;
}

// A null subKey gives the base path itself, which callers recognise by the unchanged length.
Path Join(const Path& base, const char* subKey) {
  Path p = base;
  if (subKey != nullptr) {
    for (auto& part : SplitKeyPath(subKey)) p.push_back(std::move(part));
  }
  return p;
}

// The key a handle stands for: a predefined root always exists (its path is
// made when written to); an opened key may have been deleted since.
KeyNode* NodeOf(RegistryTree& t, const HandleInfo& h, LONG* missing) {
  KeyNode* node = t.Find(h.path);
  if (node == nullptr) *missing = h.predefined ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
  return node;
}

// Runs fn on the key a handle stands for, under the registry lock.
template <typename Fn>
LONG ReadKey(HKEY key, Fn&& fn) {
  HandleInfo h;
  if (!ResolveHandle(key, &h)) return ERROR_INVALID_HANDLE;
  // The lock was released after the handle was resolved and is taken again here. The key may have
  // gone in between, which NodeOf reports.
  return Read(h.tree, [&](RegistryTree& t) -> LONG {
    LONG missing = ERROR_SUCCESS;
    KeyNode* node = NodeOf(t, h, &missing);
    return node == nullptr ? missing : fn(*node);
  });
}

// Copies a value out under the size rules of RegQueryValueExA. Text is stored without its
// terminator and gets it back here, so the text "abc" needs 4 bytes. The type is given even when
// the data does not fit.
LONG CopyValueOut(const Value& v, DWORD* type, BYTE* data, DWORD* size) {
  std::string bytes = v.data;
  if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) bytes += '\0';
  if (type != nullptr) *type = v.type;
  if (size == nullptr) return data != nullptr ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
  // Without a buffer this is a size query: it succeeds and reports the bytes needed.
  if (data == nullptr) {
    *size = DWORD(bytes.size());
    return ERROR_SUCCESS;
  }
  // Nothing is copied when the buffer is too small; the caller can retry with the size given back.
  if (*size < bytes.size()) {
    *size = DWORD(bytes.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, bytes.data(), bytes.size());
  *size = DWORD(bytes.size());
  return ERROR_SUCCESS;
}

// On entry *chars is the room including the terminator, on success the length without it: "abc"
// needs 4 and reports 3. When the room is too small *chars stays as it was.
LONG CopyNameOut(const std::string& name, char* out, DWORD* chars) {
  if (out == nullptr || chars == nullptr) return ERROR_INVALID_PARAMETER;
  if (name.size() + 1 > *chars) return ERROR_MORE_DATA;
  std::memcpy(out, name.c_str(), name.size() + 1);
  *chars = DWORD(name.size());
  return ERROR_SUCCESS;
}

bool IsTextType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ; }

}  // namespace

std::string TreeProblem(Tree which) {
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.m);
  if (UseDirectory(r) != ERROR_SUCCESS) return "no registry folder: neither VORN_REGISTRY_DIR nor a home folder is set";
  // Refreshes first, so the answer is about the file as it is now and not as it was at the last
  // registry call.
  if (Refresh(r, which) == ERROR_SUCCESS) return {};
  return r.trees[int(which)].problem;
}

std::string TreeFileName(Tree tree) { return tree == Tree::LocalMachine ? "machine.reg" : "user.reg"; }

std::string RegistryDirectory() {
  std::string dir = Setting("VORN_REGISTRY_DIR", UserConfigDirectory() + "vornmonitor/registry/");
  // File names are appended directly to the folder, so the slash has to be there.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

LONG CreateKey(Tree tree, std::string_view path, bool* created) {
  Path p = SplitKeyPath(path);
  return Change(tree, [&](RegistryTree& t, bool* changed) -> LONG {
    t.Create(p, changed);
    // Written before the file is saved, so it means something only when the call returns
    // ERROR_SUCCESS. It is left untouched when the tree cannot be loaded.
    if (created) *created = *changed;
    return ERROR_SUCCESS;
  });
}

LONG KeyExists(Tree tree, std::string_view path) {
  Path p = SplitKeyPath(path);
  return Read(tree, [&](RegistryTree& t) -> LONG { return t.Find(p) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND; });
}

LONG DeleteKey(Tree tree, std::string_view path, Subkeys subkeys) {
  Path p = SplitKeyPath(path);
  // An empty path is the root of the tree, which cannot be deleted. The test comes before Change
  // and so needs no lock.
  if (p.empty()) return ERROR_ACCESS_DENIED;
  return Change(tree, [&](RegistryTree& t, bool* changed) -> LONG {
    KeyNode* node = t.Find(p);
    if (node == nullptr) return ERROR_FILE_NOT_FOUND;
    if (subkeys == Subkeys::MustBeNone && !node->children.empty()) return ERROR_ACCESS_DENIED;
    *changed = t.Remove(p);
    return ERROR_SUCCESS;
  });
}

// Requires the key to exist, unlike SetString and SetDword, which create it.
LONG SetValue(Tree tree, std::string_view path, std::string_view name, const Value& value) {
  // A number is stored as exactly four bytes; GetDword refuses other lengths.
  if (value.type == REG_DWORD && value.data.size() != 4) return ERROR_INVALID_PARAMETER;
  Path p = SplitKeyPath(path);
  return Change(tree, [&](RegistryTree& t, bool* changed) { return SetValueIn(t, p, false, name, value, changed); });
}

// A missing key and a missing value give the same error, and *value is written only on success.
LONG GetValue(Tree tree, std::string_view path, std::string_view name, Value* value) {
  if (value == nullptr) return ERROR_INVALID_PARAMETER;
  Path p = SplitKeyPath(path);
  return Read(tree, [&](RegistryTree& t) -> LONG {
    KeyNode* node = t.Find(p);
    if (node == nullptr) return ERROR_FILE_NOT_FOUND;
    auto it = node->values.find(name);
    if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
    *value = it->second;
    return ERROR_SUCCESS;
  });
}

// Removes one value and keeps its key, even if the key is then empty. A missing value is an error
// and causes no write.
LONG DeleteValue(Tree tree, std::string_view path, std::string_view name) {
  Path p = SplitKeyPath(path);
  return Change(tree, [&](RegistryTree& t, bool* changed) -> LONG {
    KeyNode* node = t.Find(p);
    if (node == nullptr) return ERROR_FILE_NOT_FOUND;
    auto it = node->values.find(name);
    if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
    node->values.erase(it);
    *changed = true;
    return ERROR_SUCCESS;
  });
}

LONG ListSubkeys(Tree tree, std::string_view path, std::vector<std::string>* names) {
  return ListNames(tree, path, names, true);
}

LONG ListValues(Tree tree, std::string_view path, std::vector<std::string>* names) {
  return ListNames(tree, path, names, false);
}

LONG SetString(Tree tree, std::string_view path, std::string_view name, std::string_view text) {
  Path p = SplitKeyPath(path);
  // Text ends at its first NUL; without one, find gives npos and substr keeps the whole text.
  Value v{REG_SZ, std::string(text.substr(0, text.find('\0')))};
  return Change(tree, [&](RegistryTree& t, bool* changed) { return SetValueIn(t, p, true, name, v, changed); });
}

LONG SetDword(Tree tree, std::string_view path, std::string_view name, DWORD number) {
  Path p = SplitKeyPath(path);
  Value v{REG_DWORD, std::string(4, '\0')};
  // The lowest byte goes first whatever the machine's byte order: 0x12345678 is stored as 78 56 34
  // 12.
  for (int i = 0; i < 4; ++i) v.data[i] = char((number >> (8 * i)) & 0xFF);
  return Change(tree, [&](RegistryTree& t, bool* changed) { return SetValueIn(t, p, true, name, v, changed); });
}

// Gives nothing for other types, REG_EXPAND_SZ included, so a caller cannot tell a wrong type from
// a missing value.
std::optional<std::string> GetString(Tree tree, std::string_view path, std::string_view name) {
  Value v;
  if (GetValue(tree, path, name, &v) != ERROR_SUCCESS || v.type != REG_SZ) return std::nullopt;
  return v.data;
}

std::optional<DWORD> GetDword(Tree tree, std::string_view path, std::string_view name) {
  Value v;
  if (GetValue(tree, path, name, &v) != ERROR_SUCCESS || v.type != REG_DWORD || v.data.size() != 4) {
    return std::nullopt;
  }
  DWORD n = 0;
  // Starts with the last byte, the highest one. The cast keeps a byte such as 0xFF from being
  // sign-extended and filling the upper bits.
  for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[i]);
  return n;
}

}  // namespace plat::registry

using namespace plat::registry;

// Checks that the key exists and records its path in a new handle, which the caller must close.
// samDesired is not checked here but kept for the later write calls. After a null check *result is
// cleared, so failures leave a null handle.
LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM samDesired, PHKEY result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HandleInfo base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  HandleInfo opened{base.tree, Join(base.path, subKey), samDesired, false};
  // True when subKey added nothing, that is, when the handle's own key is being opened again.
  const bool self = opened.path.size() == base.path.size();
  LONG rc = Read(base.tree, [&](RegistryTree& t) -> LONG {
    if (t.Find(opened.path) != nullptr) return ERROR_SUCCESS;
    if (self && base.predefined) return ERROR_SUCCESS;  // the classes root before anything is registered
    // Tells a handle whose own key has been deleted from a subkey that was not there.
    return (!base.predefined && t.Find(base.path) == nullptr) ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
  });
  if (rc != ERROR_SUCCESS) return rc;
  // A reopened root still counts as predefined, so a path not made yet reads as not found and not
  // as deleted.
  opened.predefined = self && base.predefined;
  *result = NewHandle(opened);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, const char*, DWORD, REGSAM samDesired, const void*,
                     PHKEY result, DWORD* disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  HandleInfo base;
  if (!ResolveHandle(key, &base)) return ERROR_INVALID_HANDLE;
  HandleInfo opened{base.tree, Join(base.path, subKey), samDesired, false};
  bool created = false;
  LONG rc = Change(base.tree, [&](RegistryTree& t, bool* changed) -> LONG {
    // Opening an existing key comes first and needs no create right; the tests below apply to a
    // key that has to be made.
    if (t.Find(opened.path) != nullptr) return ERROR_SUCCESS;
    // Without this, Create would bring back the deleted parent along with the new key.
    if (!base.predefined && t.Find(base.path) == nullptr) return ERROR_KEY_DELETED;
    if ((base.access & KEY_CREATE_SUB_KEY) == 0) return ERROR_ACCESS_DENIED;
    t.Create(opened.path, changed);
    created = *changed;
    return ERROR_SUCCESS;
  });
  if (rc != ERROR_SUCCESS) return rc;
  // created was set inside Change, and it is used here only after the file has been written.
  if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(opened);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The predefined roots are not in the handle table and must not be deleted, so closing them does
  // nothing.
  if (key == HKEY_CLASSES_ROOT || key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE) return ERROR_SUCCESS;
  Registry& r = State();
  std::lock_guard<std::mutex> hold(r.m);
  auto it = r.handles.find(key);
  // An unknown or already closed handle is refused here, before the delete that would free it
  // twice.
  if (it == r.handles.end()) return ERROR_INVALID_HANDLE;
  r.handles.erase(it);
  delete key;
  return ERROR_SUCCESS;
}

// A null valueName stands for the value with the empty name, as it does in RegSetValueExA and
// RegDeleteValueA.
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD*, DWORD* type, BYTE* data, DWORD* dataSize) {
  std::string_view name = valueName ? valueName : "";
  return ReadKey(key, [&](KeyNode& node) -> LONG {
    auto it = node.values.find(name);
    if (it == node.values.end()) return ERROR_FILE_NOT_FOUND;
    return CopyValueOut(it->second, type, data, dataSize);
  });
}

LONG RegSetValueExA(HKEY key, const char* valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize) {
  HandleInfo h;
  if (!ResolveHandle(key, &h)) return ERROR_INVALID_HANDLE;
  if ((h.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  if (data == nullptr && dataSize != 0) return ERROR_INVALID_PARAMETER;
  Value v{type, data ? std::string(reinterpret_cast<const char*>(data), dataSize) : std::string()};
  // Text is stored up to its first NUL: "abc" passed with its terminator as 4 bytes is kept as 3,
  // and CopyValueOut adds the terminator again. When there is no NUL, find gives npos and the
  // minimum is the full size.
  if (IsTextType(type)) v.data.resize(std::min(v.data.size(), v.data.find('\0')));
  if (type == REG_DWORD && v.data.size() != 4) return ERROR_INVALID_PARAMETER;
  std::string_view name = valueName ? valueName : "";
  return Change(h.tree, [&](RegistryTree& t, bool* changed) -> LONG {
    // A deleted key must not come back through an old handle. A predefined root passes, and
    // SetValueIn makes its path if needed.
    if (!h.predefined && t.Find(h.path) == nullptr) return ERROR_KEY_DELETED;
    return SetValueIn(t, h.path, true, name, v, changed);
  });
}

LONG RegDeleteValueA(HKEY key, const char* valueName) {
  HandleInfo h;
  if (!ResolveHandle(key, &h)) return ERROR_INVALID_HANDLE;
  if ((h.access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
  std::string_view name = valueName ? valueName : "";
  return Change(h.tree, [&](RegistryTree& t, bool* changed) -> LONG {
    LONG missing = ERROR_SUCCESS;
    // A deleted key and a root whose path was not made yet give different errors here, both
    // without a write.
    KeyNode* node = NodeOf(t, h, &missing);
    if (node == nullptr) return missing;
    auto it = node->values.find(name);
    if (it == node->values.end()) return ERROR_FILE_NOT_FOUND;
    node->values.erase(it);
    *changed = true;
    return ERROR_SUCCESS;
  });
}

namespace {

// Shared by RegDeleteKeyA and RegDeleteTreeA; subkeys decides whether a key that still has
// children is refused or removed with them.
LONG DeleteKeyThrough(HKEY key, const char* subKey, Subkeys subkeys) {
  HandleInfo h;
  if (!ResolveHandle(key, &h)) return ERROR_INVALID_HANDLE;
  Path p = Join(h.path, subKey);
  // A predefined handle with nothing added names the root itself, which is refused before any lock
  // is taken.
  if (h.predefined && p.size() == h.path.size()) return ERROR_ACCESS_DENIED;
  return Change(h.tree, [&](RegistryTree& t, bool* changed) -> LONG {
    KeyNode* node = t.Find(p);
    if (node == nullptr) {
      // The key is missing either because the handle's own key was deleted or because the subkey
      // never existed, and the error tells which.
      return (!h.predefined && t.Find(h.path) == nullptr) ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
    }
    if (subkeys == Subkeys::MustBeNone && !node->children.empty()) return ERROR_ACCESS_DENIED;
    *changed = t.Remove(p);
    return ERROR_SUCCESS;
  });
}

}  // namespace

LONG RegDeleteKeyA(HKEY key, const char* subKey) {
  if (subKey == nullptr) return ERROR_INVALID_PARAMETER;
  return DeleteKeyThrough(key, subKey, Subkeys::MustBeNone);
}

// With a subkey, that key goes with everything below it. With null or an empty path, the handle's
// own key is emptied but stays, so the handle can still be used.
LONG RegDeleteTreeA(HKEY key, const char* subKey) {
  if (subKey != nullptr && SplitKeyPath(subKey).size() > 0) return DeleteKeyThrough(key, subKey, Subkeys::DeleteToo);
  HandleInfo h;
  if (!ResolveHandle(key, &h)) return ERROR_INVALID_HANDLE;
  return Change(h.tree, [&](RegistryTree& t, bool* changed) -> LONG {
    LONG missing = ERROR_SUCCESS;
    KeyNode* node = NodeOf(t, h, &missing);
    if (node == nullptr) return missing;
    *changed = !node->children.empty() || !node->values.empty();
    node->children.clear();
    node->values.clear();
    return ERROR_SUCCESS;
  });
}

// Each call counts from the first child, so a key added or removed between calls can shift the
// rest. A caller deleting as it goes should keep asking for index 0.
LONG RegEnumKeyExA(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD*, char* keyClass, DWORD* classChars,
                   void*) {
  if (name == nullptr || nameChars == nullptr) return ERROR_INVALID_PARAMETER;
  LONG rc = ReadKey(key, [&](KeyNode& node) -> LONG {
    if (index >= node.children.size()) return ERROR_NO_MORE_ITEMS;
    auto it = std::next(node.children.begin(), index);
    LONG copied = CopyNameOut(it->first, name, nameChars);
    // No class is stored for a key, so an empty one is reported when the caller left room for it.
    if (copied == ERROR_SUCCESS && keyClass != nullptr && classChars != nullptr && *classChars > 0) {
      keyClass[0] = '\0';
      *classChars = 0;
    }
    return copied;
  });
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : rc;  // a classes root not made yet is empty
}

LONG RegEnumValueA(HKEY key, DWORD index, char* name, DWORD* nameChars, DWORD*, DWORD* type, BYTE* data,
                   DWORD* dataSize) {
  if (name == nullptr || nameChars == nullptr) return ERROR_INVALID_PARAMETER;
  LONG rc = ReadKey(key, [&](KeyNode& node) -> LONG {
    if (index >= node.values.size()) return ERROR_NO_MORE_ITEMS;
    auto it = std::next(node.values.begin(), index);
    // Tested before the value is copied, so a name buffer that is too small leaves type, data and
    // dataSize untouched.
    if (it->first.size() + 1 > *nameChars) return ERROR_MORE_DATA;
    // If the value does not fit, the name is not written, and the caller can repeat the same index
    // with a larger buffer.
    if (LONG copied = CopyValueOut(it->second, type, data, dataSize); copied != ERROR_SUCCESS) return copied;
    return CopyNameOut(it->first, name, nameChars);
  });
  // ReadKey gives this error for a predefined root whose path does not exist yet; enumeration
  // treats that as a key without values.
  return rc == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : rc;
}
