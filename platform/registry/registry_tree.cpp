#include "platform/registry/registry_tree.h"

#include <cstdio>

namespace plat::registry {
namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

constexpr std::string_view kMagic = "VORNREG\t1";

bool NeedsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

void AppendEscaped(std::string& out, std::string_view text) {
  static const char* const hex = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (NeedsEscape(c)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += char(c);
    }
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> Unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      if (NeedsEscape(static_cast<unsigned char>(text[i]))) return std::nullopt;
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::optional<std::string> ParseHexBytes(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < text.size(); i += 2) {
    int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += char(hi * 16 + lo);
  }
  return out;
}

std::optional<DWORD> ParseNumber(std::string_view text, int base, size_t maxDigits) {
  if (text.empty() || text.size() > maxDigits) return std::nullopt;
  uint64_t v = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0 || d >= base) return std::nullopt;
    v = v * base + d;
  }
  if (v > 0xFFFFFFFFull) return std::nullopt;
  return DWORD(v);
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

void SerializeNode(const KeyNode& node, const std::string& path, std::string& out) {
  out += "key\t";
  AppendEscaped(out, path);
  out += '\n';
  for (const auto& [name, value] : node.values) {
    char buf[16];
    if (value.type == REG_SZ) {
      out += "sz\t";
      AppendEscaped(out, name);
      out += '\t';
      AppendEscaped(out, value.data);
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
      DWORD v = 0;
      for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(value.data[i]);
      std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(v));
      out += "dword\t";
      AppendEscaped(out, name);
      out += '\t';
      out += buf;
    } else {
      std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(value.type));
      out += "bin\t";
      out += buf;
      out += '\t';
      AppendEscaped(out, name);
      out += '\t';
      for (unsigned char c : value.data) {
        std::snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
      }
    }
    out += '\n';
  }
  for (const auto& [name, child] : node.children) {
    SerializeNode(*child, path.empty() ? name : path + "\\" + name, out);
  }
}

}  // namespace

bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

std::vector<std::string> SplitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t sep = path.find('\\', start);
    if (sep == std::string_view::npos) sep = path.size();
    if (sep > start) parts.emplace_back(path.substr(start, sep - start));
    start = sep + 1;
  }
  return parts;
}

KeyNode* RegistryTree::Find(const std::vector<std::string>& path) {
  KeyNode* node = root_.get();
  for (const auto& part : path) {
    auto it = node->children.find(part);
    if (it == node->children.end()) return nullptr;
    node = it->second.get();
  }
  return node;
}

KeyNode& RegistryTree::Create(const std::vector<std::string>& path, bool* created) {
  KeyNode* node = root_.get();
  bool made = false;
  for (const auto& part : path) {
    auto it = node->children.find(part);
    if (it == node->children.end()) {
      it = node->children.emplace(part, std::make_unique<KeyNode>()).first;
      made = true;
    } else {
      made = false;
    }
    node = it->second.get();
  }
  if (created) *created = made;
  return *node;
}

bool RegistryTree::Remove(const std::vector<std::string>& path) {
  if (path.empty()) return false;
  std::vector<std::string> parentPath(path.begin(), path.end() - 1);
  KeyNode* parent = Find(parentPath);
  if (parent == nullptr) return false;
  auto it = parent->children.find(path.back());
  if (it == parent->children.end()) return false;
  parent->children.erase(it);
  return true;
}

std::optional<RegistryTree> RegistryTree::Parse(std::string_view text, std::string* problem) {
  size_t lineNumber = 0;
  const auto fail = [&](const char* what) -> std::optional<RegistryTree> {
    if (problem) *problem = "line " + std::to_string(lineNumber) + ": " + what;
    return std::nullopt;
  };
  RegistryTree tree;
  KeyNode* current = nullptr;
  bool first = true, ended = false;
  size_t pos = 0;
  while (pos < text.size()) {
    ++lineNumber;
    size_t eol = text.find('\n', pos);
    if (eol == std::string_view::npos) return fail("no newline at its end (the file is cut short)");
    std::string_view line = text.substr(pos, eol - pos);
    pos = eol + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (ended) {
      if (!line.empty()) return fail("text after the end line");
      continue;
    }
    if (first) {
      if (line != kMagic) return fail("not a registry file (the first line is not \"VORNREG 1\")");
      first = false;
      continue;
    }
    if (line.empty()) continue;
    auto f = SplitFields(line);
    if (f[0] == "end" && f.size() == 1) {
      ended = true;
    } else if (f[0] == "key" && f.size() == 2) {
      auto path = Unescape(f[1]);
      if (!path) return fail("a key path with a bad escape");
      current = &tree.Create(SplitKeyPath(*path), nullptr);
    } else if ((f[0] == "sz" || f[0] == "dword" || f[0] == "bin") && !current) {
      return fail("a value before any key");
    } else if (f[0] == "sz" && f.size() == 3) {
      auto name = Unescape(f[1]);
      auto data = Unescape(f[2]);
      if (!name || !data) return fail("a text value with a bad escape");
      current->values[*name] = Value{REG_SZ, *data};
    } else if (f[0] == "dword" && f.size() == 3) {
      auto name = Unescape(f[1]);
      auto number = ParseNumber(f[2], 16, 8);
      if (!name || !number) return fail("a number value that is not 8 hex digits");
      std::string bytes(4, '\0');
      for (int i = 0; i < 4; ++i) bytes[i] = char((*number >> (8 * i)) & 0xFF);
      current->values[*name] = Value{REG_DWORD, bytes};
    } else if (f[0] == "bin" && f.size() == 4) {
      auto type = ParseNumber(f[1], 10, 10);
      auto name = Unescape(f[2]);
      auto data = ParseHexBytes(f[3]);
      if (!type || !name || !data) return fail("a byte value with a bad type, name or hex");
      current->values[*name] = Value{*type, *data};
    } else {
      return fail("not a record");
    }
  }
  if (first) {
    if (problem) *problem = "empty";
    return std::nullopt;
  }
  if (!ended) return fail("no end line after it (the file is cut short)");
  return tree;
}

std::string RegistryTree::Serialize() const {
  std::string out(kMagic);
  out += '\n';
  SerializeNode(*root_, std::string(), out);
  out += "end\n";
  return out;
}

}  // namespace plat::registry
