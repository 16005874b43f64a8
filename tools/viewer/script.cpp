/*
 * Turns one line of script text into a typed automation call, makes it, and renders results and
 * events as text. ParseScriptLine looks at syntax alone and reports trouble through an Error line.
 * RunScriptCall then finds the member's row in the dispatch table, fits the arguments to it
 * through Bind and invokes the control. FormatCallResult and FormatEvent print their values
 * through FormatValue, whose text escapes are ones ParseText reads back. Nothing is remembered
 * from one line to the next.
 */
#include "tools/viewer/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "automation/monitor_ctrl_tables.h"
#include "platform/base/codepage.h"

namespace viewer {
namespace {

using plat::com::DispatchKind;
using plat::com::DispatchRow;
using plat::com::Variant;

// Text that does not decode comes back empty; in Narrow a text that does not encode becomes a
// single "?" as a whole.
std::u16string Wide(std::string_view text) { return plat::DecodeText(plat::CP_UTF8, text).value_or(u""); }
std::string Narrow(std::u16string_view text) { return plat::EncodeText(plat::CP_UTF8, text).value_or("?"); }

// The cast matters because isalnum is undefined for negative values, which UTF-8 bytes above 0x7F
// have where char is signed.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

ScriptLine Error(std::string what) {
  ScriptLine line;
  line.kind = ScriptLine::Kind::Error;
  line.error = std::move(what);
  return line;
}

// One number token; false when it is not a whole number token.
bool ParseNumber(std::string_view token, Variant* out) {
  // A point or an exponent selects a double, so 1e3 is the double 1000 while 1000 is a 32-bit
  // integer. The 0x test is needed because e is also a hex digit: 0x1E has to reach the integer
  // path and give 30.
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
  // from_chars stops at the first character it cannot use, so the comparison of end is what
  // rejects 12ab. Reading into 64 bits leaves room for 0xFFFFFFFF before the range is checked.
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return false;
  if (negative) value = -value;
  // Hex up to 32 bits is a bit pattern (0xF0000001 is a 32-bit code).
  if (base == 16 && !negative && value <= 0xFFFFFFFFll) value = int32_t(uint32_t(value));
  // 0xF0000001 arrives here already folded to -268435455 and passes; the same value in decimal,
  // 4026531841, is refused, and so is 0x100000000, which is too wide to be folded.
  if (value < INT32_MIN || value > INT32_MAX) return false;
  *out = Variant(int32_t(value));
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The quoted text starting after the opening quote at text[*pos]; *pos ends
// past the closing quote. Empty error text on success.
std::string ParseText(std::string_view text, size_t* pos, std::u16string* out) {
  std::string run;  // UTF-8 not yet decoded
  auto flush = [&] {
    *out += Wide(run);
    run.clear();
  };
  while (*pos < text.size()) {
    const char c = text[(*pos)++];
    if (c == '"') {
      flush();
      return {};
    }
    if (c != '\\') {
      run += c;
      continue;
    }
    // A backslash as the very last character leaves the loop and is reported as a missing closing
    // quote, instead of reading past the end.
    if (*pos == text.size()) break;
    const char e = text[(*pos)++];
    switch (e) {
      case '"': case '\\': run += e; break;
      case 'n': run += '\n'; break;
      case 'r': run += '\r'; break;
      case 't': run += '\t'; break;
      case 'x': {
        // The bounds test covers both digits, so the second can be read once the first has proved
        // valid.
        const int high = *pos + 1 < text.size() ? HexDigit(text[*pos]) : -1;
        const int low = high >= 0 ? HexDigit(text[*pos + 1]) : -1;
        if (low < 0) return "\\x takes two hex digits";
        *pos += 2;
        // What was gathered so far must be decoded first to keep the order: in a\xE9b the a goes
        // out, then U+00E9 as a finished character, then b starts a new run. Put into the run, the
        // byte E9 would be taken as a piece of UTF-8.
        flush();
        *out += char16_t(high * 16 + low);
        break;
      }
      default: return std::string("unknown escape \\") + e;
    }
  }
  return "a text has no closing quote";
}

const char* KindPrefix(DispatchKind kind) {
  return kind == DispatchKind::PropertyGet ? "get_" : kind == DispatchKind::PropertyPut ? "put_" : "";
}

std::string MemberName(const DispatchRow& row) { return std::string(KindPrefix(row.kind)) + row.name; }

// "put_AudioPlay takes lKey, newVal" from the row itself.
std::string Takes(const DispatchRow& row) {
  const std::vector<std::string> names = plat::com::ParamNamesOf(row);
  std::string what = MemberName(row) + " takes";
  int given = 0;
  for (size_t i = 0; i < row.params.size(); ++i) {
    // Parameters passed by reference are left out because the script gives no argument for them,
    // but they still count in the fallback name: an unnamed third parameter is p3 even when the
    // second is an [out].
    if (row.params[i] & VT_BYREF) continue;
    what += given++ ? ", " : " ";
    what += i < names.size() && !names[i].empty() ? names[i] : "p" + std::to_string(i + 1);
  }
  return given ? what : what + " no arguments";
}

// A call's arguments in the member's types, with the storage its [out]
// parameters are written into. Not copyable: the out slots point into it.
struct BoundCall {
  std::vector<Variant> args;             // natural order, as InvokeByName takes them
  std::unique_ptr<VARIANT[]> outValues;  // one per [out] parameter
  size_t outCount = 0;
};

// Empty text when `line` fits `row`; else what does not.
std::string Bind(const DispatchRow& row, const ScriptLine& line, BoundCall* call) {
  size_t inCount = 0;
  for (VARTYPE t : row.params) inCount += (t & VT_BYREF) ? 0 : 1;
  if (line.args.size() != inCount) return Takes(row);
  call->outCount = row.params.size() - inCount;
  // Allocated at full size before the loop because the by-reference arguments hold addresses of
  // these slots; storage that moved while binding would leave them dangling.
  call->outValues = std::make_unique<VARIANT[]>(call->outCount);
  size_t given = 0, out = 0;
  for (size_t i = 0; i < row.params.size(); ++i) {
    const VARTYPE want = row.params[i];
    if (want & VT_BYREF) {
      VARIANT* slot = &call->outValues[out++];
      VariantInit(slot);
      call->args.push_back(Variant::ByRef(VT_VARIANT, slot));
      continue;
    }
    // Script arguments advance separately from the row's parameters. With parameters in, out, in,
    // the second argument fills the third parameter, and a misfit there is reported as argument 2.
    const Variant& arg = line.args[given++];
    Variant typed;
    // A VARIANT parameter accepts whatever type the parser chose, and VT_VARIANT by itself is not
    // a type to convert to.
    if (want == VT_VARIANT) {
      typed = arg;
    } else if (FAILED(VariantChangeType(&typed, &arg, 0, want))) {
      return "argument " + std::to_string(given) + " of " + MemberName(row) + " does not fit its type: " + FormatValue(arg);
    }
    call->args.push_back(std::move(typed));
  }
  return {};
}

// A property can have a read row and a write row under one name, so the id alone does not decide;
// the kind does. The cast relies on DispatchKind having the same values as the DISPATCH_ flags.
const DispatchRow* FindRow(const plat::com::DispatchTableBase& table, std::u16string_view name, WORD flags) {
  const auto id = table.IdOf(name);
  if (!id) return nullptr;
  return table.Find(*id, DispatchKind(flags));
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
      ++pos;
      std::u16string value;
      if (std::string problem = ParseText(text, &pos, &value); !problem.empty()) return Error(problem);
      args.emplace_back(std::u16string_view(value));
      continue;
    }
    // An unquoted token runs to the next white space, so a quote inside it is part of the token
    // and 12"a" fails as a number.
    const size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    const std::string_view token = text.substr(start, pos - start);
    if (token == "null") {
      // The cast selects the object constructor, so null travels as an object pointer and not as
      // an empty value.
      args.emplace_back(static_cast<IDispatch*>(nullptr));
      continue;
    }
    Variant number;
    if (!ParseNumber(token, &number)) return Error("not a number, a quoted text or null: " + std::string(token));
    args.push_back(std::move(number));
  }

  ScriptLine line;
  if (word == "wait") {
    int32_t ms = -1;
    // The vt test admits only a whole number token: 2.5 or a quoted "250" is refused even where
    // ToI4 could convert it. Zero is allowed.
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
    // The value is the last argument of a write, so at least one must be there; a read may have
    // none.
    if (args.empty()) return Error("put_ takes a value");
  }
  if (name.empty()) return Error("a property needs a name");
  line.name = Wide(name);
  line.args = std::move(args);
  return line;
}

ScriptCallResult RunScriptCall(IDispatch* control, const plat::com::DispatchTableBase& table,
                               const ScriptLine& line) {
  ScriptCallResult call;
  const DispatchRow* row = FindRow(table, line.name, line.flags);
  if (!row) {
    // Not in the table: the control answers for itself (an unknown name, or
    // a kind the member does not have).
    call.hr = plat::com::InvokeByName(control, line.name, line.flags, line.args, &call.result);
    return call;
  }
  BoundCall bound;
  call.scriptError = Bind(*row, line, &bound);
  // hr still holds its initial S_OK at this point, so callers have to look at scriptError before
  // they trust hr.
  if (!call.scriptError.empty()) return call;
  call.hr = plat::com::InvokeByName(control, line.name, line.flags, bound.args, &call.result);
  // The slots are taken over while bound is still alive, whether or not the call succeeded;
  // FormatCallResult decides whether they are shown.
  for (size_t i = 0; i < bound.outCount; ++i) call.outs.push_back(Variant::Adopt(&bound.outValues[i]));
  return call;
}

std::string FormatCallResult(const ScriptCallResult& call) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", unsigned(call.hr));
  std::string text = code;
  if (const std::string value = FormatValue(call.result); !value.empty()) text += " " + value;
  // After a failure the [out] values are left off, while a non-empty result is still printed.
  if (SUCCEEDED(call.hr) && !call.outs.empty()) {
    text += " out";
    for (const Variant& out : call.outs) text += " " + FormatValue(out);
  }
  return text;
}

std::string FormatValue(const VARIANT& value) {
  char buffer[64];
  switch (value.vt) {
    case VT_EMPTY: return "";
    case VT_BSTR: {
      std::string out = "\"";
      // Escaping works on the UTF-8 bytes. Bytes from 0x80 up pass unchanged, so accented letters
      // stay readable, while control characters such as 0x01 become \x01. A null BSTR prints as
      // "".
      for (char c : Narrow(value.bstrVal ? std::u16string_view(value.bstrVal) : u"")) {
        switch (c) {
          case '"': out += "\\\""; break;
          case '\\': out += "\\\\"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          case '\t': out += "\\t"; break;
          default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
              std::snprintf(buffer, sizeof buffer, "\\x%02x", unsigned(static_cast<unsigned char>(c)));
              out += buffer;
            } else {
              out += c;
            }
        }
      }
      return out + "\"";
    }
    case VT_DISPATCH: return value.pdispVal ? "object" : "null";
    case VT_UNKNOWN: return value.punkVal ? "object" : "null";
    // Seventeen significant digits are enough to read the same double back; 0.1 therefore prints
    // as 0.10000000000000001.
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
