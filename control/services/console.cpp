#include "control/services/console.h"

#include <cstdarg>
#include <cstring>
#include <ctime>

#include "platform/base/file.h"
#include "platform/base/private_files.h"
#include "platform/base/settings.h"
#include "platform/base/time_stamps.h"

namespace {

constexpr size_t kMaxFolderLength = 260;
constexpr size_t kMaxMessage = 512;
constexpr int64_t kDayMs = 24LL * 3600 * 1000;

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string DefaultLogFolder() {
  return WithoutTrailingSlash(plat::Setting("VORN_LOG_DIR", plat::UserStateDirectory() + "vornmonitor/log"));
}

uint64_t DefaultMaxFileBytes() {
  const std::string text = plat::Setting("VORN_LOG_MAX_BYTES");
  char* end = nullptr;
  const unsigned long long v = text.empty() ? 0 : std::strtoull(text.c_str(), &end, 10);
  return v > 0 && end && *end == '\0' ? uint64_t(v) : uint64_t(16) << 20;
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
}

bool TwoDigits(const std::string& s, size_t at, int* value) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  *value = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

}  // namespace

bool ParseDayFileName(const std::string& name, int* month, int* day, int* year) {
  // "VT-MM-DD-YY.log": 15 characters, nothing before or after.
  if (name.size() != 15 || name.compare(0, 3, "VT-") != 0 || name[5] != '-' || name[8] != '-' ||
      name.compare(11, 4, ".log") != 0)
    return false;
  return TwoDigits(name, 3, month) && TwoDigits(name, 6, day) && TwoDigits(name, 9, year) && *month >= 1 &&
         *month <= 12 && *day >= 1 && *day <= 31;
}

CConsole& Console() {
  static CConsole console;
  return console;
}

CConsole::CConsole() {
  base = DefaultLogFolder();
  folder = base;
  maxFileBytes = DefaultMaxFileBytes();
}

void CConsole::Configure(const std::string& newBase, uint64_t newMaxFileBytes) {
  std::lock_guard lock(m_lock);
  base = WithoutTrailingSlash(newBase);
  folder = base;
  maxFileBytes = newMaxFileBytes;
  file.Close();
  fileDate = {};
}

bool CConsole::SetFolder(const char* text) {
  if (!text) return false;
  const std::string wanted = WithoutTrailingSlash(text);
  if (wanted.empty() || wanted.size() >= kMaxFolderLength || !plat::IsAbsolutePath(wanted) ||
      plat::HasParentReference(wanted))
    return false;
  std::lock_guard lock(m_lock);
  // The base is made here so that its real path (links resolved) is what
  // the wanted folder is compared with.
  if (!plat::CreatePrivateFolders(base)) return false;
  const std::optional<std::string> realBase = plat::CanonicalPath(base);
  if (!realBase) return false;
  // Each missing part is made only after the part above it proved to lie
  // below the base, so a link inside the base cannot lead a folder out of it.
  std::string lexicalBase;
  if (IsBelow(wanted, base)) lexicalBase = base;
  else if (IsBelow(wanted, *realBase)) lexicalBase = *realBase;
  else {
    const std::optional<std::string> real = plat::CanonicalPath(wanted);
    if (!real || !IsBelow(*real, *realBase)) return false;
    lexicalBase = wanted;
  }
  std::string part = lexicalBase;
  size_t pos = lexicalBase.size();
  while (pos < wanted.size()) {
    const size_t next = wanted.find('/', pos + 1);
    part = wanted.substr(0, next);
    const std::optional<std::string> parent = plat::CanonicalPath(plat::DirectoryOf(part));
    if (!parent || !IsBelow(*parent, *realBase) || !plat::CreatePrivateFolders(part)) return false;
    pos = next == std::string::npos ? wanted.size() : next;
  }
  const std::optional<std::string> real = plat::CanonicalPath(wanted);
  if (!real || !IsBelow(*real, *realBase)) return false;
  folder = wanted;
  file.Close();
  fileDate = {};
  return true;
}

std::string CConsole::GetFolder() const {
  std::lock_guard lock(m_lock);
  return folder;
}

void CConsole::ToggleEnabled() {
  std::lock_guard lock(m_lock);
  enabled = !enabled;
}

bool CConsole::IsEnabled() const {
  std::lock_guard lock(m_lock);
  return enabled;
}

void CConsole::SetMaxLevel(int level) {
  std::lock_guard lock(m_lock);
  maxLevel = level;
}

bool CConsole::Write(int level, const char* format, ...) {
  std::lock_guard lock(m_lock);
  if (folder.empty() || level > maxLevel || !enabled || !format) return false;
  const int64_t nowMs = int64_t(GetClockMs());
  char stamp[kTimestampMsSize];
  FormatTimestampMs(nowMs, stamp);
  Date date;
  if (std::sscanf(stamp, "%02d/%02d/%02d ", &date.month, &date.day, &date.year) != 3) return false;
  if (!(date == fileDate)) OpenDayFile(date);
  if (!file.IsValid()) return false;

  char message[kMaxMessage + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::string line = std::string(stamp) + " " + message;
  if (fileBytes + line.size() > maxFileBytes) {
    if (!limitNoticed) {
      limitNoticed = true;
      const std::string notice = std::string(stamp) + " log file size limit reached; later lines of the day dropped\n";
      fileBytes += plat::WriteDescriptor(file.Get(), notice.data(), notice.size());
    }
    return false;
  }
  const uint64_t written = plat::WriteDescriptor(file.Get(), line.data(), line.size());
  fileBytes += written;
  return written == line.size();
}

void CConsole::OpenDayFile(const Date& date) {
  fileDate = date;
  char name[128];
  std::snprintf(name, sizeof name, "VT-%02d-%02d-%02d.log", date.month, date.day, date.year);
  fileName = name;
  file.Close();
  fileBytes = 0;
  limitNoticed = false;
  if (!plat::CreatePrivateFolders(folder)) return;
  DeleteOldDayFiles(int64_t(GetClockMs()));
  file = plat::OpenPrivateFile(plat::JoinPath(folder, fileName), plat::PrivateOpen::Append);
  if (file.IsValid()) {
    fileBytes = file.Size().value_or(0);
    limitNoticed = fileBytes >= maxFileBytes;
  }
}

void CConsole::DeleteOldDayFiles(int64_t nowMs) {
  std::vector<std::string> old;
  for (const plat::FolderEntry& e : plat::ListFolder(folder)) {
    int month = 0, day = 0, year = 0;
    if (!e.regular || !ParseDayFileName(e.name, &month, &day, &year)) continue;
    std::tm fields{};
    fields.tm_year = 100 + year;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    const int64_t fileMs = TimeFieldsToSeconds(fields) * 1000;
    if (nowMs - fileMs > int64_t(keepDays) * kDayMs) old.push_back(e.name);
  }
  for (const std::string& name : old) plat::RemoveFile(plat::JoinPath(folder, name));
}
