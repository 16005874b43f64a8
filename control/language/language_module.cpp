/*
 * Keeps UTF-8 texts by id and converts such a table to and from the language file form. Parse
 * builds a module line by line and gives up at the first bad line, Format writes the escapes that
 * Unescape reads, and Own fills a module straight from the built-in list. LoadString looks up
 * through Find and converts to the ANSI code page on each call.
 */
#include "control/language/language_module.h"

#include "control/language/english_strings.h"
#include "platform/base/codepage.h"

namespace {

std::string Unescape(std::string_view text, bool* ok) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    // A backslash at the very end gives '\0' here, which no case accepts, so it fails like an
    // unknown sequence.
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    switch (next) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: *ok = false; return {};
    }
    ++i;
  }
  return out;
}

}  // namespace

std::unique_ptr<LanguageModule> LanguageModule::Parse(std::string_view text, std::string* error) {
  auto module = std::make_unique<LanguageModule>();
  auto fail = [&](size_t line, const char* why) {
    if (error) *error = "line " + std::to_string(line) + ": " + why;
    return nullptr;
  };
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte-order mark
  size_t pos = 0, lineNo = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    std::string_view line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    size_t tab = line.find('\t');
    // At most five characters may precede the TAB, so id cannot overflow in the loop: 99999 is the
    // largest it can reach, and the range check then refuses it.
    if (tab == 0 || tab == std::string_view::npos || tab > 5) return fail(lineNo, "expected an id and a TAB");
    UINT id = 0;
    for (char c : line.substr(0, tab)) {
      if (c < '0' || c > '9') return fail(lineNo, "the id is not a decimal number");
      id = id * 10 + UINT(c - '0');
    }
    if (id > 0xFFFF) return fail(lineNo, "the id is above 65535");
    bool ok = true;
    std::string value = Unescape(line.substr(tab + 1), &ok);
    if (!ok) return fail(lineNo, "unknown backslash sequence");
    if (!plat::DecodeText(plat::CP_UTF8, value)) return fail(lineNo, "the text is not UTF-8");
    // emplace leaves an existing entry alone and reports false, which is how a repeated id is
    // caught.
    if (!module->texts_.emplace(id, std::move(value)).second) return fail(lineNo, "the id is given twice");
  }
  return module;
}

const LanguageModule& LanguageModule::Own() {
  // The function-local static makes the first call build the table exactly once, even when threads
  // race for it.
  static const LanguageModule* own = [] {
    auto* m = new LanguageModule;
    for (const auto& s : EnglishStrings()) m->texts_.emplace(s.id, s.text);
    return m;
  }();
  return *own;
}

const std::string* LanguageModule::Find(UINT id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

int LanguageModule::LoadString(UINT id, char* buffer, int size) const {
  if (buffer == nullptr || size <= 0) return 0;
  // Terminated before the lookup, so the two early returns below leave an empty string.
  buffer[0] = '\0';
  const std::string* text = Find(id);
  if (text == nullptr) return 0;
  auto wide = plat::DecodeText(plat::CP_UTF8, *text);
  if (!wide) return 0;
  return int(plat::EncodeTextBounded(plat::CP_ACP, *wide, buffer, size_t(size)).written);
}

std::string LanguageModule::Format(const std::map<UINT, std::string>& texts) {
  std::string out;
  // The map iterates in ascending id order, so equal tables give identical output.
  for (const auto& [id, text] : texts) {
    out += std::to_string(id);
    out += '\t';
    for (char c : text) {
      switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
      }
    }
    out += '\n';
  }
  return out;
}
