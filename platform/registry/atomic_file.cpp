/*
 * Reads whole files together with a stamp of the version read, and replaces them by writing a
 * temporary file and renaming it into place. A writer first takes a WriterLock, then reads, then
 * calls ReplaceFileAtomically, whose stamp describes the new file. Readers take no lock, because
 * an open descriptor goes on showing the old file after a rename.
 */
#include "platform/registry/atomic_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace plat::registry {
namespace {

FileStamp StampFrom(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modifiedNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return s;
}

// write may take fewer bytes than asked, so this goes on from where it stopped and retries when a
// signal interrupts. Empty content succeeds without a write.
bool WriteAll(int fd, std::string_view content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// "a.ini" gives ".", "/a.ini" gives "/" and "/etc/a.ini" gives "/etc".
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool StampOf(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    *stamp = FileStamp{};
    return errno == ENOENT;
  }
  *stamp = StampFrom(st);
  return true;
}

ReadResult ReadFileWithStamp(const std::string& path, std::string* content, FileStamp* stamp) {
  *stamp = FileStamp{};
  content->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? ReadResult::Missing : ReadResult::Unreadable;
  struct stat st;
  // Taken from the open descriptor, so the stamp belongs to the file being read even if the path
  // is replaced meanwhile.
  const bool known = ::fstat(fd, &st) == 0;
  if (!known || !S_ISREG(st.st_mode)) {
    // The reason is put aside because close may overwrite errno.
    const int why = !known ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
    return ReadResult::Unreadable;
  }
  *stamp = StampFrom(st);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int why = errno;
      ::close(fd);
      errno = why;
      return ReadResult::Unreadable;
    }
    content->append(buf, size_t(n));
  }
  ::close(fd);
  return ReadResult::Read;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view content, FileStamp* stamp) {
  // The temporary file sits in the same folder because rename cannot cross file systems. The
  // process id keeps processes apart; threads of one process depend on the WriterLock.
  const std::string temp = path + ".tmp." + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  struct stat st;
  // A replaced file keeps its permissions.
  if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 07777);
  // Data must be on disk before the rename, or a crash could leave the name on an incomplete file.
  // Rename keeps the inode, so this fstat also describes the final file.
  bool ok = WriteAll(fd, content) && ::fsync(fd) == 0 && ::fstat(fd, &st) == 0;
  // close stands first so that the descriptor is released even when an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  *stamp = StampFrom(st);
  // The rename itself must reach the disk too, or a crash can bring back the old file.
  int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

// For "/a/b" this makes "/a" and then "/a/b". EEXIST is also what a plain file in the way gives,
// so the final stat decides.
bool MakeDirectories(const std::string& folder) {
  if (folder.empty()) return false;
  for (size_t pos = 1; pos <= folder.size(); ++pos) {
    if (pos == folder.size() || folder[pos] == '/') {
      std::string part = folder.substr(0, pos);
      if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The lock is on a separate file because the data file's inode changes with each replacement, and
// writers could otherwise hold locks on different inodes.
WriterLock::WriterLock(const std::string& path) {
  if (!MakeDirectories(FolderOf(path))) return;
  int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Tries again every millisecond until five seconds have passed; errors other than a held lock or
  // a signal end the wait at once.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Set once the lock is held, so Held is false after each early return above.
  fd_ = fd;
}

WriterLock::~WriterLock() {
  if (fd_ >= 0) {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
}

}  // namespace plat::registry
