#include "platform/base/private_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace plat {

std::optional<std::string> CanonicalPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string out(resolved);
  ::free(resolved);
  return out;
}

bool HasParentReference(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return true;
    start = end + 1;
  }
  return false;
}

bool CreatePrivateFolders(const std::string& path) {
  if (path.empty()) return false;
  size_t pos = path[0] == '/' ? 1 : 0;
  for (;;) {
    const size_t end = path.find('/', pos);
    const std::string part = path.substr(0, end);
    if (!part.empty() && part != "/") {
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
      struct stat st {};
      if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    if (end == std::string::npos) return true;
    pos = end + 1;
  }
}

FileHandle OpenPrivateFile(const std::string& path, PrivateOpen how) {
  int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;  // no blocking on a planted fifo
  if (how == PrivateOpen::Append) flags |= O_WRONLY | O_APPEND | O_CREAT;
  if (how == PrivateOpen::Replace || how == PrivateOpen::Create) flags |= O_WRONLY | O_CREAT;
  if (how == PrivateOpen::Read) flags |= O_RDONLY;
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0600);
  } while (fd < 0 && errno == EINTR);
  FileHandle file(fd);
  if (!file.IsValid()) return file;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return FileHandle();
  }
  if ((st.st_mode & 022) && (how == PrivateOpen::Append || how == PrivateOpen::Replace) && ::fchmod(fd, 0600) != 0) return FileHandle();
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if ((how == PrivateOpen::Replace || how == PrivateOpen::Create) && ::ftruncate(fd, 0) != 0) return FileHandle();
  return file;
}

uint64_t WriteDescriptor(int fd, const void* data, uint64_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += uint64_t(n);
  }
  return done;
}

std::optional<uint32_t> PathMode(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return uint32_t(st.st_mode & 0777);
}

std::vector<FolderEntry> ListFolder(const std::string& path) {
  std::vector<FolderEntry> out;
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    const bool regular = ::fstatat(::dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    out.push_back({name, regular});
  }
  ::closedir(dir);
  return out;
}

}  // namespace plat
