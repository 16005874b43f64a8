#pragma once
// An ini file held as its lines, so that a change rewrites only the lines it
// touches and keeps comments, blank lines and the line ending in use.
//   [Section]        a section; names compare case-insensitively (ASCII)
//   key = value      spaces around key and value are not part of them; a
//                    value in matching double or single quotes loses them
//   ; comment        ignored, kept
// Keys before the first section, and lines that are none of these, are kept
// and never found.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::registry {

class IniDocument {
 public:
  static IniDocument Parse(std::string_view text);
  std::string Serialize() const;

  // The first section of that name, the first key of that name in it.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;  // empty when absent

  // Each returns whether the document changed.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  bool RemoveKey(std::string_view section, std::string_view key);
  bool RemoveSection(std::string_view section);

 private:
  struct Line {
    std::string text;   // without line ending
    enum Kind { Other, Section, Entry } kind = Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // entries: trimmed, quotes removed
  };
  static Line Classify(std::string text);
  // [begin, end) of the first section's lines after its header; nullopt when absent.
  std::optional<std::pair<size_t, size_t>> SectionRange(std::string_view section) const;

  std::vector<Line> lines_;
  std::string newline_ = "\n";
  bool endsWithNewline_ = true;
  bool byteOrderMark_ = false;
};

}  // namespace plat::registry
