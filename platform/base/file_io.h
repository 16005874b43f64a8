#pragma once
// Descriptor-level file work: exclusive creation, writes at an offset,
// private folders, renames that must not replace, free space. For callers
// that hold raw descriptors the free functions take an int; `FileHandle`
// owns one and closes it.
//
// Every call may run on any thread and never calls back. On failure errno
// still holds the system's reason, since some callers tell "exists" apart
// from other failures.
#include <cstdint>
#include <optional>
#include <string>

namespace plat {

// Closes a descriptor (a file or a socket); negative ones are ignored. False
// when the close reported an error; the descriptor is gone either way.
bool CloseDescriptor(int fd);

// Writes all of `size` bytes at `offset` without moving the file offset,
// retrying short and interrupted writes. The count written: less than `size`
// means the rest failed (disk full, file-size limit, I/O error).
uint64_t WriteDescriptorAt(int fd, uint64_t offset, const void* data, uint64_t size);
// Reads up to `size` bytes at the file offset, retrying interrupts. The count
// read, 0 at the end, nullopt on error.
std::optional<uint64_t> ReadDescriptor(int fd, void* data, uint64_t size);
bool TruncateDescriptor(int fd, uint64_t size);
// Flushes the file's data to the device.
bool FlushDescriptor(int fd);
std::optional<uint64_t> DescriptorSize(int fd);
// Takes an exclusive advisory lock on the open file without waiting; false
// when another open of the file (in this process or another) holds it. The
// lock goes with the last close, also when the process is killed.
bool TryLockDescriptor(int fd);

// Owns one descriptor; move-only, closes on destruction.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(int fd) : m_fd(fd) {}
  ~FileHandle() { Close(); }
  FileHandle(FileHandle&& other) noexcept : m_fd(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;

  // A new file for reading and writing, mode 0600. Fails when the name exists,
  // a symbolic link included, so a planted link cannot redirect the write.
  static FileHandle CreateNew(const std::string& path);
  // A new file "<prefix>XXXXXX" with a unique suffix, mode 0600; its full name
  // goes to `name`. Invalid on failure.
  static FileHandle CreateUnique(const std::string& prefix, std::string& name);
  // An existing file for reading; refuses a symbolic link as the last part.
  static FileHandle OpenForReading(const std::string& path);

  bool IsValid() const { return m_fd >= 0; }
  int Get() const { return m_fd; }
  // Gives the descriptor up to the caller, leaving this handle empty.
  int Release();
  // False when closing reported an error (data may not have reached the disk).
  bool Close();

  uint64_t WriteAt(uint64_t offset, const void* data, uint64_t size) {
    return WriteDescriptorAt(m_fd, offset, data, size);
  }
  std::optional<uint64_t> Read(void* data, uint64_t size) { return ReadDescriptor(m_fd, data, size); }
  bool Truncate(uint64_t size) { return TruncateDescriptor(m_fd, size); }
  bool Flush() { return FlushDescriptor(m_fd); }
  std::optional<uint64_t> Size() const { return DescriptorSize(m_fd); }

 private:
  int m_fd = -1;
};

// Makes a new folder only the user can enter, "<parent>/<prefix>XXXXXX".
// Its path without a trailing "/", or nullopt.
std::optional<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix);
bool RemoveEmptyFolder(const std::string& path);

enum class RenameMode { Replace, NoReplace };
enum class RenameResult {
  Done,
  TargetExists,    // `to` is there and may not be replaced; both names unchanged
  OtherFileSystem, // a rename cannot cross file systems; copy instead
  Failed,
};
// Renames `from` to `to`; with Replace an existing `to` is swapped atomically.
RenameResult RenameEntry(const std::string& from, const std::string& to, RenameMode mode);
// Moves a file like RenameEntry, but across file systems copies it to a
// staging file beside `to`, flushes it, renames that into place and removes
// `from`, so `to` appears whole or not at all. False leaves `to` as it was;
// errno then tells why (EEXIST: NoReplace met an existing `to`).
bool MoveFile(const std::string& from, const std::string& to, RenameMode mode);

// Bytes an unprivileged writer may still use on the file system of `path`.
std::optional<uint64_t> FreeBytes(const std::string& path);

}  // namespace plat
