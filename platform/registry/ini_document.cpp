/*
 * Splits ini text into classified lines, answers lookups from the parsed names and values, and
 * writes the text back from the lines' original wording. Parse runs each line through Classify,
 * and Set does the same with lines it makes, so text, name and value stay in step. Lookups and
 * edits go through SectionRange, which picks the first section of a name. Its indexes hold until
 * lines are inserted or erased.
 */
#include "platform/registry/ini_document.h"

#include "platform/registry/registry_tree.h"

namespace plat::registry {
namespace {

std::string_view Trim(std::string_view s) {
  const char* blanks = " \t\r";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

}  // namespace

// Sorts one line by its first non-blank character and copies out the name and value. A line with
// neither a leading "[" nor an "=" stays Other, as do comments and blank lines.
IniDocument::Line IniDocument::Classify(std::string text) {
  Line line;
  std::string_view t = Trim(text);
  if (!t.empty() && t.front() == '[') {
    size_t close = t.find(']');
    line.kind = Line::Section;
    // With the "[" gone, close - 1 is the length of the name. A missing "]" takes the rest of the
    // line, so "[Main" is section Main.
    line.name = std::string(Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
  } else if (!t.empty() && t.front() != ';') {
    // The first "=" divides the line, so "a = b=c" has the value "b=c".
    size_t eq = t.find('=');
    if (eq != std::string_view::npos) {
      line.kind = Line::Entry;
      line.name = std::string(Trim(t.substr(0, eq)));
      std::string_view v = Trim(t.substr(eq + 1));
      // Two characters are required so that a lone quote is not taken as both ends of a pair. One
      // pair is removed and blanks inside it stay.
      if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
      }
      line.value = std::string(v);
    }
  }
  // Moved last because t is a view into text.
  line.text = std::move(text);
  return line;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") {  // an editor's byte-order mark, kept for the rewrite
    doc.byteOrderMark_ = true;
    text.remove_prefix(3);
  }
  // The first line break decides the ending used for the whole file when it is written again.
  size_t first = text.find('\n');
  if (first != std::string_view::npos && first > 0 && text[first - 1] == '\r') doc.newline_ = "\r\n";
  // Empty text counts as ended, so the first lines added to a new document get a closing line
  // break.
  doc.endsWithNewline_ = text.empty() || text.back() == '\n';
  size_t pos = 0;
  // Text that ends in a line break yields no extra empty line: "a\n" is one line, and
  // endsWithNewline_ remembers the break.
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string_view raw = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    doc.lines_.push_back(Classify(std::string(raw)));
    if (eol == std::string_view::npos) break;
    pos = eol + 1;
  }
  return doc;
}

// Line breaks go between lines, and after the last one only if endsWithNewline_ is set, so a file
// without a final break stays that way.
std::string IniDocument::Serialize() const {
  std::string out = byteOrderMark_ ? "\xEF\xBB\xBF" : "";
  for (size_t i = 0; i < lines_.size(); ++i) {
    out += lines_[i].text;
    if (i + 1 < lines_.size() || endsWithNewline_) out += newline_;
  }
  return out;
}

std::optional<std::pair<size_t, size_t>> IniDocument::SectionRange(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    // A later section of the same name is not merged in; its keys are out of reach for Get, Set
    // and RemoveKey.
    if (lines_[i].kind != Line::Section || !EqualsIgnoringCase(lines_[i].name, section)) continue;
    size_t end = i + 1;
    while (end < lines_.size() && lines_[end].kind != Line::Section) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  auto range = SectionRange(section);
  if (!range) return std::nullopt;
  for (size_t i = range->first; i < range->second; ++i) {
    if (lines_[i].kind == Line::Entry && EqualsIgnoringCase(lines_[i].name, key)) return lines_[i].value;
  }
  return std::nullopt;
}

// Names come in file order, and a section that occurs twice is listed twice.
std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const auto& line : lines_) {
    if (line.kind == Line::Section) names.push_back(line.name);
  }
  return names;
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  if (auto range = SectionRange(section)) {
    for (size_t i = range->first; i < range->second; ++i) {
      if (lines_[i].kind == Line::Entry) names.push_back(lines_[i].name);
    }
  }
  return names;
}

// Replaces the key's first line, adds a line to the section, or appends a new section. The caller
// must keep line breaks and structural characters out of the arguments, since they go into the
// text as they are.
bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  auto range = SectionRange(section);
  if (!range) {
    // Sets the new section off with a blank line unless the document is empty or already ends in
    // one.
    if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Classify(""));
    lines_.push_back(Classify("[" + std::string(section) + "]"));
    lines_.push_back(Classify(std::string(key) + "=" + std::string(value)));
    endsWithNewline_ = true;
    return true;
  }
  // A section with no non-blank lines gets its first key directly below the header.
  size_t insertAt = range->first;
  for (size_t i = range->first; i < range->second; ++i) {
    Line& line = lines_[i];
    if (line.kind == Line::Entry && EqualsIgnoringCase(line.name, key)) {
      // The key keeps the spelling it has in the file, while spaces around "=" are lost.
      Line changed = Classify(line.name + "=" + std::string(value));
      // Values are compared as parsed: setting x over a line holding "x" in quotes counts as no
      // change and leaves that line alone.
      if (changed.value == line.value) return false;
      line = std::move(changed);
      return true;
    }
    // New keys go after the section's last non-blank line, before the blank
    // lines that separate it from the next section.
    if (!Trim(line.text).empty()) insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + insertAt, Classify(std::string(key) + "=" + std::string(value)));
  // After the insert this is true when the new line is the document's last, which is then closed
  // with a line break.
  if (insertAt == lines_.size() - 1) endsWithNewline_ = true;
  return true;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  auto range = SectionRange(section);
  if (!range) return false;
  for (size_t i = range->first; i < range->second; ++i) {
    if (lines_[i].kind == Line::Entry && EqualsIgnoringCase(lines_[i].name, key)) {
      lines_.erase(lines_.begin() + i);
      return true;
    }
  }
  return false;
}

bool IniDocument::RemoveSection(std::string_view section) {
  auto range = SectionRange(section);
  if (!range) return false;
  // range->first - 1 is the header. Comments and blank lines up to the next header go with it.
  lines_.erase(lines_.begin() + (range->first - 1), lines_.begin() + range->second);
  return true;
}

}  // namespace plat::registry
