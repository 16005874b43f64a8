#include "platform/base/codepage.h"

#include <algorithm>
#include <cstring>

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <vector>

#include "platform/base/settings.h"

namespace plat {
namespace {

std::atomic<uint32_t> g_ansiOverride{0};

uint32_t AnsiFromSetting() {
  static const uint32_t value = [] {
    const std::string text = Setting("VORN_ANSI_CODEPAGE", "65001");
    uint32_t cp = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), cp);
    if (ec != std::errc() || end != text.data() + text.size() || cp == 0) return CP_UTF8;
    return cp;
  }();
  return value;
}

uint32_t Resolve(uint32_t codePage) { return codePage == CP_ACP ? AnsiCodePage() : codePage; }

// iconv names of the code pages we accept; stateful encodings are left out so
// that a text can be converted one character at a time.
const char* IconvName(uint32_t cp) {
  switch (cp) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 852: return "CP852";
    case 866: return "CP866";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 20932: return "EUC-JP";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28595: return "ISO-8859-5";
    case 28597: return "ISO-8859-7";
    case 28605: return "ISO-8859-15";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    default: return nullptr;
  }
}

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; false on an invalid or unconvertible sequence.
  bool Run(const char* in, size_t inLen, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[256];
    char* src = const_cast<char*>(in);
    size_t left = inLen;
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, size_t(dst - buf));
      if (r == size_t(-1) && errno != E2BIG) return false;
    }
    char* dst = buf;
    size_t room = sizeof buf;
    if (iconv(cd_, nullptr, nullptr, &dst, &room) == size_t(-1)) return false;
    out.append(buf, size_t(dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Splits UTF-16 into code points; false on an unpaired surrogate.
bool NextCodePoint(std::u16string_view text, size_t& i, char32_t& cp) {
  char16_t u = text[i++];
  if (IsHigh(u)) {
    if (i >= text.size() || !IsLow(text[i])) return false;
    cp = 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
    return true;
  }
  if (IsLow(u)) return false;
  cp = u;
  return true;
}

void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

void AppendUtf16(char32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out += char16_t(cp);
  } else {
    cp -= 0x10000;
    out += char16_t(0xD800 + (cp >> 10));
    out += char16_t(0xDC00 + (cp & 0x3FF));
  }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
std::optional<std::u16string> DecodeUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    const uint8_t b = uint8_t(s[i]);
    if (b < 0x80) {
      out += char16_t(b);
      ++i;
      continue;
    }
    int extra;
    char32_t cp, min;
    if ((b & 0xE0) == 0xC0) {
      extra = 1;
      cp = b & 0x1F;
      min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2;
      cp = b & 0x0F;
      min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3;
      cp = b & 0x07;
      min = 0x10000;
    } else return std::nullopt;
    if (s.size() - i <= size_t(extra)) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const uint8_t c = uint8_t(s[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    AppendUtf16(cp, out);
    i += size_t(extra) + 1;
  }
  return out;
}

std::string Utf16LeBytes(char32_t cp) {
  std::u16string units;
  AppendUtf16(cp, units);
  std::string bytes;
  for (char16_t u : units) {
    bytes += char(u & 0xFF);
    bytes += char(u >> 8);
  }
  return bytes;
}

// Encodes one code point; a character the code page lacks becomes "?", as the
// platform's default replacement does.
void EncodeOne(uint32_t cp, Converter* conv, char32_t ch, std::string& out) {
  if (cp == CP_UTF8) {
    AppendUtf8(ch, out);
    return;
  }
  const std::string in = Utf16LeBytes(ch);
  std::string bytes;
  if (conv->Run(in.data(), in.size(), bytes)) out += bytes;
  else out += '?';
}

// UTF-8 needs no converter; false for a code page we cannot write.
bool OpenEncoder(uint32_t cp, std::optional<Converter>& conv) {
  if (cp == CP_UTF8) return true;
  const char* name = IconvName(cp);
  if (name == nullptr) return false;
  conv.emplace(name, "UTF-16LE");
  return conv->ok();
}

}  // namespace

uint32_t AnsiCodePage() {
  const uint32_t o = g_ansiOverride.load();
  return o != 0 ? o : AnsiFromSetting();
}

void SetAnsiCodePage(uint32_t codePage) { g_ansiOverride.store(codePage); }

std::optional<std::u16string> DecodeText(uint32_t codePage, std::string_view bytes) {
  const uint32_t cp = Resolve(codePage);
  if (cp == CP_UTF8) return DecodeUtf8(bytes);
  const char* name = IconvName(cp);
  if (name == nullptr) return std::nullopt;
  Converter conv("UTF-16LE", name);
  if (!conv.ok()) return std::nullopt;
  std::string raw;
  if (!conv.Run(bytes.data(), bytes.size(), raw)) return std::nullopt;
  std::u16string out;
  out.reserve(raw.size() / 2);
  for (size_t i = 0; i + 1 < raw.size(); i += 2) out += char16_t(uint8_t(raw[i]) | (uint8_t(raw[i + 1]) << 8));
  return out;
}

std::optional<std::string> EncodeText(uint32_t codePage, std::u16string_view text) {
  const uint32_t cp = Resolve(codePage);
  std::optional<Converter> conv;
  if (!OpenEncoder(cp, conv)) return std::nullopt;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t ch;
    if (!NextCodePoint(text, i, ch)) return std::nullopt;
    EncodeOne(cp, conv ? &*conv : nullptr, ch, out);
  }
  return out;
}

BoundedResult EncodeTextBounded(uint32_t codePage, std::u16string_view text, char* out, size_t capacity) {
  BoundedResult r;
  if (out == nullptr || capacity == 0) return r;
  out[0] = '\0';
  const uint32_t cp = Resolve(codePage);
  std::optional<Converter> conv;
  if (!OpenEncoder(cp, conv)) return r;
  std::string ch;
  for (size_t i = 0; i < text.size();) {
    char32_t c;
    if (!NextCodePoint(text, i, c)) {
      out[0] = '\0';
      r.written = 0;
      return r;
    }
    ch.clear();
    EncodeOne(cp, conv ? &*conv : nullptr, c, ch);
    if (r.written + ch.size() + 1 > capacity) {
      out[r.written] = '\0';
      return r;
    }
    ch.copy(out + r.written, ch.size());
    r.written += ch.size();
  }
  out[r.written] = '\0';
  r.complete = true;
  return r;
}

BoundedResult DecodeTextBounded(uint32_t codePage, std::string_view bytes, char16_t* out, size_t capacity) {
  BoundedResult r;
  if (out == nullptr || capacity == 0) return r;
  out[0] = u'\0';
  auto wide = DecodeText(codePage, bytes);
  if (!wide) return r;
  size_t n = wide->size();
  if (n + 1 > capacity) {
    n = capacity - 1;
    if (n > 0 && IsHigh((*wide)[n - 1])) --n;  // keep a pair whole
  } else {
    r.complete = true;
  }
  wide->copy(out, n);
  out[n] = u'\0';
  r.written = n;
  return r;
}

size_t WideLength(const char16_t* text) {
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

size_t Utf8PrefixLength(std::string_view text, size_t maxBytes) {
  size_t n = std::min(text.size(), maxBytes);
  for (size_t i = 0; i < n; ++i)
    if (text[i] == 0) return i;
  if (n == text.size()) return n;
  // Step back over continuation bytes to the start of the cut character.
  while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  return n;
}

std::string Utf8Prefix(std::string_view text, size_t maxBytes) {
  return std::string(text.substr(0, Utf8PrefixLength(text, maxBytes)));
}

size_t CopyUtf8Bounded(char* out, size_t size, std::string_view text) {
  if (!out || size == 0) return 0;
  const size_t n = Utf8PrefixLength(text, size - 1);
  if (n) std::memcpy(out, text.data(), n);
  out[n] = 0;
  return n;
}

}  // namespace plat
