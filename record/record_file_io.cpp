#include "record/record_file_io.h"

#include "platform/base/file.h"
#include "platform/base/file_io.h"

namespace rec {

int CreateNewFile(const std::string& path) { return plat::FileHandle::CreateNew(path).Release(); }

void CloseDescriptor(int fd) { plat::CloseDescriptor(fd); }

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

}  // namespace rec
