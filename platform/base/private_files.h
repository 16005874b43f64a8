#pragma once
// Files only the user may read or change: logs and copies of device
// configurations, which may name accounts. Opens never follow a symbolic link
// as the last part of a path, so a link planted where the file will be cannot
// redirect the write. Safe from any thread; nothing calls back.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/file_io.h"

namespace plat {

// The absolute path of an existing file or folder with every link, "." and
// ".." resolved; nullopt when it does not exist.
std::optional<std::string> CanonicalPath(const std::string& path);

// True when some "/"-separated part of `path` is "..".
bool HasParentReference(const std::string& path);

// Creates `path` and its missing parents with mode 0700; an existing folder is
// no error. False when a part exists and is not a folder (a link to one
// counts as a folder) or cannot be made.
bool CreatePrivateFolders(const std::string& path);

enum class PrivateOpen {
  Append,    // write at the end; created when missing
  Replace,   // write from the start; created when missing, emptied when there
  Create,    // as Replace, but an existing file keeps its own mode
  Read,      // an existing file for reading
};
// Opens a regular file, mode 0600 when it is made. An existing file that the
// group or others may write is made 0600 first, or refused when that fails.
// Invalid when the path is a link, a folder or cannot be opened.
FileHandle OpenPrivateFile(const std::string& path, PrivateOpen how);

// Writes all bytes at the file offset (the end for an appending open),
// retrying short and interrupted writes. The count written.
uint64_t WriteDescriptor(int fd, const void* data, uint64_t size);

// Access bits (0777) of a file or folder without following a last link.
std::optional<uint32_t> PathMode(const std::string& path);

struct FolderEntry {
  std::string name;
  bool regular = false;  // a plain file, not a link, folder or device
};
// The entries of a folder, "." and ".." left out, in no set order; empty when
// it cannot be read.
std::vector<FolderEntry> ListFolder(const std::string& path);

}  // namespace plat
