#pragma once
// Whole-file reads and atomic replacement, shared by the registry trees, the
// ini files and the language files. Readers never lock: a file is only ever
// replaced by rename.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::registry {

// Identifies one version of a file: replacing it by rename gives a new inode.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modifiedNs = 0;
  bool operator==(const FileStamp&) const = default;
};

// False when the file's state cannot be known (for example a folder without
// search rights); a missing file is a known state.
bool StampOf(const std::string& path, FileStamp* stamp);

enum class ReadResult { Read, Missing, Unreadable };
// Unreadable leaves errno saying why (EISDIR for a folder, EINVAL for another
// kind of file that is not a regular one).
ReadResult ReadFileWithStamp(const std::string& path, std::string* content, FileStamp* stamp);

// Writes a temporary file beside `path`, flushes it to disk and renames it
// over `path`, then flushes the folder. False (and `path` untouched) on any
// failure. The caller holds the file's WriterLock.
bool ReplaceFileAtomically(const std::string& path, std::string_view content, FileStamp* stamp);

bool MakeDirectories(const std::string& folder);

// Exclusive lock of `path`'s writers across processes (an flock on
// "path.lock", whose folder it creates). Gives up after a few seconds so a
// stuck peer cannot hang the caller.
class WriterLock {
 public:
  explicit WriterLock(const std::string& path);
  ~WriterLock();
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace plat::registry
