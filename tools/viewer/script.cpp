#include "tools/viewer/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "automation/monitor_ctrl_tables.h"
#include "platform/base/codepage.h"

namespace viewer {
namespace {

using plat::com::Variant;

std::u16string Wide(std::string_view text) { return plat::DecodeText(plat::CP_UTF8, text).value_or(u""); }
std::string Narrow(std::u16string_view text) { return plat::EncodeText(plat::CP_UTF8, text).value_or("?"); }

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

ScriptLine Error(std::string what) {
  ScriptLine line;
  line.kind = ScriptLine::Kind::Error;
  line.error = std::move(what);
  return line;
}

// One number token; false when it is not a whole number token.
bool ParseNumber(std::string_view token, Variant* out) {
  if (token.find_first_of(".eE") != std::string_view::npos && token.find("0x") == std::string_view::npos) {
    std::string copy(token);
    char* end = nullptr;
    const double v = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return false;
    *out = Variant(v);
    return true;
  }
  bool negative = false;
  std::string_view digits = token;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  int base = 10;
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
    base = 16;
    digits.remove_prefix(2);
  }
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (negative) value = -value;
  // Hex up to 32 bits is a bit pattern (0xF0000001 is a 32-bit code).
  if (base == 16 && !negative && value <= 0xFFFFFFFFll) value = int32_t(uint32_t(value));
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *out = Variant(int32_t(value));
  return true;
}

}  // namespace

ScriptLine ParseScriptLine(std::string_view text) {
  size_t pos = 0;
  auto skipSpace = [&] {
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  };
  skipSpace();
  if (pos == text.size() || text[pos] == '#') return {};
  const size_t nameStart = pos;
  while (pos < text.size() && IsNameChar(text[pos])) ++pos;
  const std::string_view word = text.substr(nameStart, pos - nameStart);
  if (word.empty()) return Error("a line starts with a name");

  std::vector<Variant> args;
  for (;;) {
    skipSpace();
    if (pos == text.size()) break;
    if (text[pos] == '"') {
      std::string value;
      ++pos;
      bool closed = false;
      while (pos < text.size()) {
        char c = text[pos++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && pos < text.size() && (text[pos] == '"' || text[pos] == '\\')) c = text[pos++];
        value += c;
      }
      if (!closed) return Error("a text has no closing quote");
      args.emplace_back(std::u16string_view(Wide(value)));
      continue;
    }
    const size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    Variant number;
    if (!ParseNumber(text.substr(start, pos - start), &number))
      return Error("not a number or a quoted text: " + std::string(text.substr(start, pos - start)));
    args.push_back(std::move(number));
  }

  ScriptLine line;
  if (word == "wait") {
    int32_t ms = -1;
    if (args.size() != 1 || FAILED(args[0].ToI4(&ms)) || args[0].vt != VT_I4 || ms < 0)
      return Error("wait takes one whole number of milliseconds");
    line.kind = ScriptLine::Kind::Wait;
    line.waitMs = uint32_t(ms);
    return line;
  }
  line.kind = ScriptLine::Kind::Call;
  line.flags = DISPATCH_METHOD;
  std::string_view name = word;
  if (name.starts_with("get_")) {
    line.flags = DISPATCH_PROPERTYGET;
    name.remove_prefix(4);
  } else if (name.starts_with("put_")) {
    line.flags = DISPATCH_PROPERTYPUT;
    name.remove_prefix(4);
    if (args.size() != 1) return Error("put_ takes one value");
  }
  if (name.empty()) return Error("a property needs a name");
  line.name = Wide(name);
  line.args = std::move(args);
  return line;
}

std::string FormatValue(const VARIANT& value) {
  char buffer[64];
  switch (value.vt) {
    case VT_EMPTY: return "";
    case VT_BSTR: {
      std::string out = "\"";
      for (char c : Narrow(value.bstrVal ? std::u16string_view(value.bstrVal) : u"")) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
      }
      return out + "\"";
    }
    case VT_DISPATCH: return value.pdispVal ? "object" : "null";
    case VT_UNKNOWN: return value.punkVal ? "object" : "null";
    case VT_R8: std::snprintf(buffer, sizeof buffer, "%.17g", value.dblVal); return buffer;
    case VT_UI8: std::snprintf(buffer, sizeof buffer, "%llu", (unsigned long long)value.ullVal); return buffer;
    case VT_I8: std::snprintf(buffer, sizeof buffer, "%lld", (long long)value.llVal); return buffer;
    default: break;
  }
  std::u16string text;
  if (SUCCEEDED(plat::com::Variant(value).ToText(&text))) return Narrow(text);
  std::snprintf(buffer, sizeof buffer, "(type %u)", unsigned(value.vt));
  return buffer;
}

std::string FormatEvent(DISPID id, const DISPPARAMS& params) {
  std::string line = "event ";
  const char* name = nullptr;
  for (const vorn::EventInfo& event : vorn::IVORNMonitorCtrlEvents())
    if (event.dispid == id) name = event.name;
  if (name) {
    line += name;
  } else {
    line += std::to_string(id);
  }
  // Automation passes the last argument first.
  for (UINT i = params.cArgs; i-- > 0;) line += " " + FormatValue(params.rgvarg[i]);
  return line;
}

}  // namespace viewer
