#include "platform/base/local_date.h"

#include <cstdio>
#include <cstring>

namespace {

bool IsPatternLetter(char c) {
  return c == 'M' || c == 'd' || c == 'y' || c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 't';
}

// Builds a pattern, quoting literal text that the walker would read as fields.
class PatternBuilder {
 public:
  void Literal(char c) {
    if (c == '\'') {
      out_ += "''";
    } else if (IsPatternLetter(c)) {
      if (!quoted_) out_ += '\'';
      quoted_ = true;
      out_ += c;
    } else {
      Close();
      out_ += c;
    }
  }
  void Field(const char* letters) {
    Close();
    out_ += letters;
  }
  std::string Take() {
    Close();
    return std::move(out_);
  }

 private:
  void Close() {
    if (quoted_) out_ += '\'';
    quoted_ = false;
  }
  std::string out_;
  bool quoted_ = false;
};

void Translate(PatternBuilder& out, std::string_view format, const plat::LocaleTimeFacts& locale, int depth) {
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%' || i + 1 >= format.size()) {
      out.Literal(format[i]);
      continue;
    }
    char c = format[++i];
    // "-" drops the padding; other flags, widths and the alternative-era and
    // alternative-digit forms read as the plain ones.
    bool unpadded = false;
    while (i + 1 < format.size() && c != '\0' && std::strchr("-_0^#123456789EO", c) != nullptr) {
      unpadded = unpadded || c == '-';
      c = format[++i];
    }
    switch (c) {
      case 'd': out.Field(unpadded ? "d" : "dd"); break;
      case 'e': out.Field("d"); break;  // the letters have no blank-padded day
      case 'm': out.Field(unpadded ? "M" : "MM"); break;
      case 'b': case 'h': out.Field("MMM"); break;
      case 'B': out.Field("MMMM"); break;
      case 'y': out.Field("yy"); break;
      case 'Y': out.Field("yyyy"); break;
      case 'a': out.Field("ddd"); break;
      case 'A': out.Field("dddd"); break;
      case 'H': out.Field(unpadded ? "H" : "HH"); break;
      case 'k': out.Field("H"); break;
      case 'I': out.Field(unpadded ? "h" : "hh"); break;
      case 'l': out.Field("h"); break;
      case 'M': out.Field(unpadded ? "m" : "mm"); break;
      case 'S': out.Field(unpadded ? "s" : "ss"); break;
      case 'p': case 'P': out.Field("tt"); break;
      case 'D': out.Field("MM/dd/yy"); break;
      case 'F': out.Field("yyyy-MM-dd"); break;
      case 'T': out.Field("HH:mm:ss"); break;
      case 'R': out.Field("HH:mm"); break;
      case 'r':
        if (depth == 0) Translate(out, locale.timeFormatAmPm, locale, 1);
        break;
      case 'n': case 't': out.Literal(' '); break;
      case '%': out.Literal('%'); break;
      default: break;  // nothing in the letters stands for it
    }
  }
}

std::string Number(int value, bool twoDigits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, twoDigits ? "%02d" : "%d", value);
  return buf;
}

// The first character of a UTF-8 text.
std::string_view FirstCharacter(std::string_view text) {
  if (text.empty()) return text;
  size_t n = 1;
  while (n < text.size() && (uint8_t(text[n]) & 0xC0) == 0x80) ++n;
  return text.substr(0, n);
}

const std::string& Pick(const auto& names, int index) {
  static const std::string none;
  return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : none;
}

}  // namespace

std::string PatternFromStrftime(std::string_view format, const plat::LocaleTimeFacts& locale) {
  PatternBuilder out;
  Translate(out, format, locale, 0);
  return out.Take();
}

std::string FormatWithPattern(const std::tm& t, std::string_view pattern, const plat::LocaleTimeFacts& locale) {
  std::string out;
  for (size_t i = 0; i < pattern.size();) {
    const char c = pattern[i];
    if (c == '\'') {
      // '' is a quote; otherwise a quote opens text copied up to the next one.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      for (++i; i < pattern.size(); ++i) {
        if (pattern[i] != '\'') {
          out += pattern[i];
        } else if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    const int year = t.tm_year + 1900;
    const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    const std::string& ampm = t.tm_hour < 12 ? locale.am : locale.pm;
    switch (c) {
      case 'M':
        out += run == 1 ? Number(t.tm_mon + 1, false)
             : run == 2 ? Number(t.tm_mon + 1, true)
             : run == 3 ? Pick(locale.abbrevMonths, t.tm_mon)
                        : Pick(locale.months, t.tm_mon);
        break;
      case 'd':
        out += run == 1 ? Number(t.tm_mday, false)
             : run == 2 ? Number(t.tm_mday, true)
             : run == 3 ? Pick(locale.abbrevDays, t.tm_wday)
                        : Pick(locale.days, t.tm_wday);
        break;
      case 'y':
        out += run == 1 ? Number(year % 10, false) : run == 2 ? Number(year % 100, true) : Number(year, false);
        break;
      case 'H': out += Number(t.tm_hour, run >= 2); break;
      case 'h': out += Number(hour12, run >= 2); break;
      case 'm': out += Number(t.tm_min, run >= 2); break;
      case 's': out += Number(t.tm_sec, run >= 2); break;
      case 't': out += run == 1 ? std::string(FirstCharacter(ampm)) : ampm; break;
      default: out.append(run, c); break;
    }
    i += run;
  }
  return out;
}

std::string FormatLocalDate(const std::tm& time) {
  const plat::LocaleTimeFacts& locale = plat::UserLocaleTimeFacts();
  return FormatWithPattern(time, PatternFromStrftime(locale.dateFormat, locale), locale);
}

std::string FormatLocalTime(const std::tm& time) {
  const plat::LocaleTimeFacts& locale = plat::UserLocaleTimeFacts();
  return FormatWithPattern(time, PatternFromStrftime(locale.timeFormat, locale), locale);
}

std::string FormatLocalDateTime(const std::tm& time) { return FormatLocalDate(time) + " " + FormatLocalTime(time); }
