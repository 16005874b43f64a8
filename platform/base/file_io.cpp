#include "platform/base/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace plat {

bool CloseDescriptor(int fd) {
  if (fd < 0) return true;
  // Never retried: Linux frees the descriptor even when close is interrupted,
  // and a retry could close one another thread just opened.
  return ::close(fd) == 0;
}

uint64_t WriteDescriptorAt(int fd, uint64_t offset, const void* data, uint64_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, p + done, size - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += uint64_t(n);
  }
  return done;
}

std::optional<uint64_t> ReadDescriptor(int fd, void* data, uint64_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0) return uint64_t(n);
    if (errno != EINTR) return std::nullopt;
  }
}

bool TruncateDescriptor(int fd, uint64_t size) { return ::ftruncate(fd, off_t(size)) == 0; }

bool FlushDescriptor(int fd) { return ::fsync(fd) == 0; }

bool TryLockDescriptor(int fd) {
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0)
    if (errno != EINTR) return false;
  return true;
}

std::optional<uint64_t> DescriptorSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return uint64_t(st.st_size);
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    Close();
    m_fd = other.Release();
  }
  return *this;
}

FileHandle FileHandle::CreateNew(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  return FileHandle(fd);
}

FileHandle FileHandle::CreateUnique(const std::string& prefix, std::string& name) {
  std::vector<char> pattern(prefix.begin(), prefix.end());
  for (char c : std::string("XXXXXX")) pattern.push_back(c);
  pattern.push_back('\0');
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);  // mode 0600, exclusive
  name = fd >= 0 ? std::string(pattern.data()) : std::string();
  return FileHandle(fd);
}

FileHandle FileHandle::OpenForReading(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return FileHandle(fd);
}

int FileHandle::Release() {
  const int fd = m_fd;
  m_fd = -1;
  return fd;
}

bool FileHandle::Close() { return CloseDescriptor(Release()); }

std::optional<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix) {
  std::string base = parent;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const std::string pattern = base + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return std::nullopt;  // mkdtemp makes it 0700
  return std::string(buffer.data());
}

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

RenameResult RenameEntry(const std::string& from, const std::string& to, RenameMode mode) {
  const int r = mode == RenameMode::NoReplace
                    ? ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                    : ::rename(from.c_str(), to.c_str());
  if (r == 0) return RenameResult::Done;
  if (errno == EEXIST) return RenameResult::TargetExists;
  if (errno == EXDEV) return RenameResult::OtherFileSystem;
  return RenameResult::Failed;
}

namespace {
// Copies into a new unique file "<to>.XXXXXX"; its name, or "" on failure.
std::string CopyBeside(const std::string& from, const std::string& to) {
  FileHandle in = FileHandle::OpenForReading(from);
  if (!in.IsValid()) return {};
  std::string staging;
  FileHandle out = FileHandle::CreateUnique(to + ".", staging);
  if (!out.IsValid()) return {};
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  uint64_t offset = 0;
  for (;;) {
    const std::optional<uint64_t> n = in.Read(buffer.data(), buffer.size());
    if (!n) ok = false;
    if (!n || *n == 0) break;
    if (out.WriteAt(offset, buffer.data(), *n) != *n) {
      ok = false;
      break;
    }
    offset += *n;
  }
  if (ok) ok = out.Flush();
  in.Close();
  if (!out.Close()) ok = false;
  if (!ok) {
    ::unlink(staging.c_str());
    return {};
  }
  return staging;
}
}  // namespace

bool MoveFile(const std::string& from, const std::string& to, RenameMode mode) {
  const RenameResult direct = RenameEntry(from, to, mode);
  if (direct == RenameResult::Done) return true;
  if (direct != RenameResult::OtherFileSystem) return false;
  const std::string staging = CopyBeside(from, to);
  if (staging.empty()) return false;
  if (RenameEntry(staging, to, mode) != RenameResult::Done) {
    const int reason = errno;  // callers read it; the clean-up must not change it
    ::unlink(staging.c_str());
    errno = reason;
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

std::optional<uint64_t> FreeBytes(const std::string& path) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
  // f_bavail, not f_bfree: blocks kept for root are not ours to fill.
  return uint64_t(vfs.f_bavail) * vfs.f_frsize;
}

}  // namespace plat
