#pragma once
// Files and folders. Paths are UTF-8 with "/" separators.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
bool CreateDirectories(const std::string& path);  // true when it exists afterwards
bool RemoveFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to);  // replaces `to`
std::optional<uint64_t> FileSize(const std::string& path);

std::optional<std::string> ReadWholeFile(const std::string& path);
// Writes to a temporary file beside `path`, flushes it and renames it over
// `path`: readers see the old or the new content, never a part.
bool WriteFileAtomic(const std::string& path, std::string_view content);

// Folder for temporary files (TMPDIR, else /tmp), with a trailing "/".
std::string TempDirectory();
// The user's configuration folder (XDG_CONFIG_HOME, else ~/.config), with "/".
std::string UserConfigDirectory();
// The user's folder for state such as logs (XDG_STATE_HOME, else
// ~/.local/state), with "/".
std::string UserStateDirectory();

std::string DirectoryOf(const std::string& path);  // with a trailing "/", "" if none
std::string JoinPath(const std::string& folder, const std::string& name);
bool IsAbsolutePath(const std::string& path);

// Moves the offset of an open file descriptor. The new offset, or nullopt when
// the system refuses (bad descriptor, negative result, a pipe).
enum class SeekOrigin { Begin, Current, End };
std::optional<int64_t> SeekDescriptor(int fd, int64_t offset, SeekOrigin origin);

}  // namespace plat

// Move methods of a file pointer, as the system's file code names them.
constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;
