#pragma once
// The few file-system calls the recorder needs beyond platform/base/file.h:
// descriptor writes at an offset, exclusive creation, private folders, free
// space, and a move that also crosses file systems. Kept in one file so the
// recorder's other code reaches the OS only through here.
#include <cstdint>
#include <optional>
#include <string>

namespace vorn::record {

// Creates a new file for reading and writing, mode 0600. Fails when the name
// exists (a symbolic link included), so a planted link cannot redirect it.
// The descriptor, or -1.
int CreateNewFile(const std::string& path);
// An existing file for reading (never through a link as the last part), or -1.
int OpenForReading(const std::string& path);
void CloseDescriptor(int fd);
// An exclusive lock on the open file, without waiting; false while another
// open of it holds one. Released by the last close, a kill included.
bool TryLockFile(int fd);
// The whole content when it is at most `limit` bytes; nullopt otherwise.
std::optional<std::string> ReadSmallFile(int fd, uint64_t limit);
// Replaces the file's content with `text`.
bool ReplaceContent(int fd, const std::string& text);

// Writes all of `size` bytes at `offset`, retrying short writes. The count of
// bytes written: less than `size` means the rest failed (disk full, file-size
// limit, I/O error).
uint64_t WriteAt(int fd, uint64_t offset, const void* data, uint64_t size);
bool TruncateTo(int fd, uint64_t size);

// Makes a new folder only the user can enter, "<parent>/<prefix>XXXXXX".
// Its path without a trailing "/", or nullopt.
std::optional<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix);
bool RemoveEmptyFolder(const std::string& path);
// Removes a file, never a folder.
bool UnlinkFile(const std::string& path);

// Bytes an unprivileged writer may still use on the file system of `path`.
std::optional<uint64_t> FreeBytesFor(const std::string& path);

// Moves a file, replacing `to` atomically when both lie on one file system;
// across file systems it copies, syncs, renames the copy into place and
// removes the source. False leaves `to` as it was.
bool MoveFileReplacing(const std::string& from, const std::string& to);

// Moves a file to a name that must not exist yet; false when it does (or the
// move fails), leaving both names as they were.
bool MoveFileNoReplace(const std::string& from, const std::string& to);

}  // namespace vorn::record
