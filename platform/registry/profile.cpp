/*
 * Implements the profile-string calls on top of IniDocument. The read calls load and parse the
 * file each time and keep nothing between calls. The write call checks its arguments, takes the
 * file's WriterLock, reads the current content, edits it and replaces the file, so edits by
 * several writers follow one another instead of overwriting each other.
 */
#include "platform/registry/profile.h"

#include <cstring>
#include <string>
#include <string_view>

#include "platform/registry/atomic_file.h"
#include "platform/registry/ini_document.h"

using plat::registry::IniDocument;

namespace {

// Missing and unreadable files both give an empty document. The write call does its own read
// because it has to tell the two apart.
IniDocument Load(const char* fileName) {
  std::string text;
  plat::registry::FileStamp stamp;
  if (plat::registry::ReadFileWithStamp(fileName, &text, &stamp) != plat::registry::ReadResult::Read) return {};
  return IniDocument::Parse(text);
}

// Needs size of at least 1, since size - 1 would wrap at 0. "abcdef" with size 4 becomes "abc" and
// returns 3.
DWORD CopyBounded(std::string_view text, char* out, DWORD size) {
  DWORD n = DWORD(std::min<size_t>(text.size(), size - 1));
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n;
}

// With "ab" and "cd" and size 10 the buffer gets ab, NUL, cd, NUL, NUL and the result is 6: the
// last NUL is not counted.
DWORD CopyList(const std::vector<std::string>& names, char* out, DWORD size) {
  // One byte has no room for the two NULs that end a list, so it gets a single one.
  if (size < 2) {
    out[0] = '\0';
    return 0;
  }
  size_t pos = 0;
  for (const auto& name : names) {
    if (pos + name.size() + 1 > size - 1) {
      size_t room = size - 2 - pos;
      std::memcpy(out + pos, name.data(), room);
      out[size - 2] = '\0';
      out[size - 1] = '\0';
      return size - 2;
    }
    std::memcpy(out + pos, name.c_str(), name.size() + 1);
    pos += name.size() + 1;
  }
  out[pos] = '\0';
  return DWORD(pos);
}

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Parsing ends a section name at the first "]", so a name containing one would be read back
// shorter.
bool SafeSection(std::string_view s) { return !HasLineBreak(s) && s.find(']') == std::string_view::npos; }

// An "=" would move the point where the line is split, and a leading "[" or ";" would turn the
// entry into a header or a comment. A key of blanks alone is refused too.
bool SafeKey(std::string_view s) {
  size_t first = s.find_first_not_of(" \t");
  return !HasLineBreak(s) && s.find('=') == std::string_view::npos && first != std::string_view::npos &&
         s[first] != '[' && s[first] != ';';
}

}  // namespace

DWORD GetPrivateProfileStringA(const char* section, const char* key, const char* defaultText, char* returned,
                               DWORD size, const char* fileName) {
  if (returned == nullptr || size == 0) return 0;
  if (fileName == nullptr) {
    returned[0] = '\0';
    return 0;
  }
  IniDocument doc = Load(fileName);
  // The section is tested before the key, so with both null the section names are listed.
  if (section == nullptr) return CopyList(doc.SectionNames(), returned, size);
  if (key == nullptr) return CopyList(doc.KeyNames(section), returned, size);
  if (auto value = doc.Get(section, key)) return CopyBounded(*value, returned, size);
  std::string_view fallback = defaultText ? defaultText : "";
  while (!fallback.empty() && (fallback.back() == ' ' || fallback.back() == '\t')) fallback.remove_suffix(1);
  return CopyBounded(fallback, returned, size);
}

// The result is unsigned, so "-7" comes back as 4294967289, which is -7 again once converted to
// INT.
UINT GetPrivateProfileIntA(const char* section, const char* key, INT defaultValue, const char* fileName) {
  if (section == nullptr || key == nullptr || fileName == nullptr) return UINT(defaultValue);
  auto value = Load(fileName).Get(section, key);
  if (!value || value->empty()) return UINT(defaultValue);
  std::string_view s = *value;
  bool negative = false;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  UINT base = 10;
  // A digit must follow the prefix; a bare "0x" is read as decimal and gives 0 at the x.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  UINT n = 0;
  // "0x1F" gives 1 * 16 + 15 = 31, and "12abc" stops at the a with 12.
  for (char c : s) {
    UINT d;
    if (c >= '0' && c <= '9') d = UINT(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f') d = UINT(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F') d = UINT(c - 'A' + 10);
    else break;
    n = n * base + d;  // wraps like the 32-bit original
  }
  return negative ? UINT(0u - n) : n;
}

BOOL WritePrivateProfileStringA(const char* section, const char* key, const char* text, const char* fileName) {
  // Arguments are checked before the lock is taken, so a refused call creates neither a folder nor
  // a lock file.
  if (section == nullptr || fileName == nullptr || fileName[0] == '\0' || !SafeSection(section)) return FALSE;
  if (key != nullptr && !SafeKey(key)) return FALSE;
  if (text != nullptr && HasLineBreak(text)) return FALSE;
  // Must be held from before the read until after the replacement, or a change made by another
  // writer in between would be lost.
  plat::registry::WriterLock writer(fileName);
  if (!writer.Held()) return FALSE;
  std::string content;
  plat::registry::FileStamp stamp;
  auto read = plat::registry::ReadFileWithStamp(fileName, &content, &stamp);
  // Going on would replace a file whose content is unknown with one holding just this change.
  if (read == plat::registry::ReadResult::Unreadable) return FALSE;
  IniDocument doc = IniDocument::Parse(content);
  // The key is tested first: with a null key the section is removed whatever text is.
  bool changed = key == nullptr    ? doc.RemoveSection(section)
                 : text == nullptr ? doc.RemoveKey(section, key)
                                   : doc.Set(section, key, text);
  // Deleting something absent or setting the value already there succeeds without touching the
  // file.
  if (!changed) return TRUE;
  return plat::registry::ReplaceFileAtomically(fileName, doc.Serialize(), &stamp) ? TRUE : FALSE;
}
