/*
 * Thin calls onto the platform file layer that trade in raw descriptors instead of its owning
 * handle. A descriptor got from CreateNewFile or OpenForReading belongs to the caller, who passes
 * it to the reading, writing and locking calls and at last to CloseDescriptor. Failures come back
 * as values: -1, false, nullopt or a short count.
 */
#include "record/record_file_io.h"

#include "platform/base/file.h"
#include "platform/base/file_io.h"

namespace vorn::record {

// Release takes the descriptor out of the temporary handle, whose destructor would otherwise close
// it before the caller could use it.
int CreateNewFile(const std::string& path) { return plat::FileHandle::CreateNew(path).Release(); }

int OpenForReading(const std::string& path) { return plat::FileHandle::OpenForReading(path).Release(); }

void CloseDescriptor(int fd) { plat::CloseDescriptor(fd); }

bool TryLockFile(int fd) { return fd >= 0 && plat::TryLockDescriptor(fd); }

std::optional<std::string> ReadSmallFile(int fd, uint64_t limit) {
  // The spare byte exposes an oversized file: with limit 10, an eleventh byte read makes done 11
  // and the result nullopt.
  std::string text(size_t(limit) + 1, '\0');
  uint64_t done = 0;
  while (done < text.size()) {
    auto n = plat::ReadDescriptor(fd, text.data() + done, text.size() - done);
    if (!n) return std::nullopt;
    if (*n == 0) break;
    done += *n;
  }
  if (done > limit) return std::nullopt;
  text.resize(size_t(done));
  return text;
}

bool ReplaceContent(int fd, const std::string& text) {
  // Truncating first keeps the tail of a longer old text from surviving. A failed write does not
  // bring the old content back.
  return plat::TruncateDescriptor(fd, 0) && plat::WriteDescriptorAt(fd, 0, text.data(), text.size()) == text.size();
}

uint64_t WriteAt(int fd, uint64_t offset, const void* data, uint64_t size) {
  return plat::WriteDescriptorAt(fd, offset, data, size);
}

bool TruncateTo(int fd, uint64_t size) { return plat::TruncateDescriptor(fd, size); }

std::optional<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix) {
  return plat::MakePrivateFolder(parent, prefix);
}

bool RemoveEmptyFolder(const std::string& path) { return plat::RemoveEmptyFolder(path); }
bool UnlinkFile(const std::string& path) { return plat::RemoveFile(path); }

std::optional<uint64_t> FreeBytesFor(const std::string& path) { return plat::FreeBytes(path); }

bool MoveFileNoReplace(const std::string& from, const std::string& to) {
  return plat::MoveFile(from, to, plat::RenameMode::NoReplace);
}

bool MoveFileReplacing(const std::string& from, const std::string& to) {
  return plat::MoveFile(from, to, plat::RenameMode::Replace);
}

}  // namespace vorn::record
