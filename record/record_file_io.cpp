#include "record/record_file_io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdio>
#include <stdio.h>
#include <cstring>
#include <vector>

namespace rec {

int CreateNewFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseDescriptor(int fd) {
  if (fd >= 0) ::close(fd);
}

uint64_t WriteAt(int fd, uint64_t offset, const void* data, uint64_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd, p + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return done;
}

bool TruncateTo(int fd, uint64_t size) { return ::ftruncate(fd, static_cast<off_t>(size)) == 0; }

std::optional<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix) {
  std::string base = parent;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return std::nullopt;  // mkdtemp makes it 0700
  return std::string(buffer.data());
}

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }
bool UnlinkFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

std::optional<uint64_t> FreeBytesFor(const std::string& path) {
  struct statvfs vfs {};
  if (::statvfs(path.c_str(), &vfs) != 0) return std::nullopt;
  // f_bavail, not f_bfree: blocks kept for root are not ours to fill.
  return static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

namespace {
// Copies into a new unique file "<to>.XXXXXX"; its name, or "" on failure.
std::string CopyBeside(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (in < 0) return {};
  std::vector<char> name(to.begin(), to.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  int out = ::mkostemp(name.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return {};
  }
  const std::string staging(name.data());
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  uint64_t offset = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (WriteAt(out, offset, buffer.data(), static_cast<uint64_t>(n)) != static_cast<uint64_t>(n)) {
      ok = false;
      break;
    }
    offset += static_cast<uint64_t>(n);
  }
  if (ok) ok = ::fsync(out) == 0;
  ::close(in);
  if (::close(out) != 0) ok = false;
  if (!ok) {
    ::unlink(staging.c_str());
    return {};
  }
  return staging;
}
}  // namespace

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EXDEV) return false;
  const std::string staging = CopyBeside(from, to);
  if (staging.empty()) return false;
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    ::unlink(staging.c_str());
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

bool MoveFileReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV) return false;
  // Copy beside the target first, so the target is replaced whole or not at all.
  const std::string staging = CopyBeside(from, to);
  if (staging.empty()) return false;
  if (::rename(staging.c_str(), to.c_str()) != 0) {
    ::unlink(staging.c_str());
    return false;
  }
  ::unlink(from.c_str());
  return true;
}

}  // namespace rec
