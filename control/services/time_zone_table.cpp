// The zone list in place of the system registry's: each canonical zone name
// and the tzdata zone whose current rule stands behind it, and the loader
// that turns a tzdata zone's rule into a zone record.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "control/services/time_zones.h"
#include "platform/base/byte_io.h"
#include "platform/base/file.h"
#include "platform/base/private_files.h"
#include "platform/base/settings.h"

namespace {

// A TZif file is small; anything larger is not one.
constexpr uint64_t kMaxZoneFile = 1 << 20;

}  // namespace

const std::vector<ZoneSource>& ZoneSources() {
  static const std::vector<ZoneSource> sources = {
      {"Dateline Standard Time", "Etc/GMT+12", "International Date Line West"},
      {"Samoa Standard Time", "Pacific/Pago_Pago", "Midway Island, Samoa"},
      {"Hawaiian Standard Time", "Pacific/Honolulu", "Hawaii"},
      {"Alaskan Standard Time", "America/Anchorage", "Alaska"},
      {"Pacific Standard Time", "America/Los_Angeles", "Pacific Time (US & Canada)"},
      {"US Mountain Standard Time", "America/Phoenix", "Arizona"},
      {"Mountain Standard Time", "America/Denver", "Mountain Time (US & Canada)"},
      {"Central America Standard Time", "America/Guatemala", "Central America"},
      {"Central Standard Time", "America/Chicago", "Central Time (US & Canada)"},
      // Named as newer zone lists name it; it fills the "Mexico Standard Time" slot.
      {"Central Standard Time (Mexico)", "America/Mexico_City", "Guadalajara, Mexico City, Monterrey"},
      {"Mexico Standard Time 2", "America/Mazatlan", "Chihuahua, La Paz, Mazatlan"},
      {"Canada Central Standard Time", "America/Regina", "Saskatchewan"},
      {"SA Pacific Standard Time", "America/Bogota", "Bogota, Lima, Quito"},
      {"Eastern Standard Time", "America/New_York", "Eastern Time (US & Canada)"},
      {"US Eastern Standard Time", "America/Indiana/Indianapolis", "Indiana (East)"},
      {"Atlantic Standard Time", "America/Halifax", "Atlantic Time (Canada)"},
      {"SA Western Standard Time", "America/La_Paz", "Caracas, La Paz"},
      {"Pacific SA Standard Time", "America/Santiago", "Santiago"},
      {"Newfoundland Standard Time", "America/St_Johns", "Newfoundland"},
      {"E. South America Standard Time", "America/Sao_Paulo", "Brasilia"},
      {"SA Eastern Standard Time", "America/Cayenne", "Buenos Aires, Georgetown"},
      {"Greenland Standard Time", "America/Nuuk", "Greenland"},
      {"Mid-Atlantic Standard Time", "Atlantic/South_Georgia", "Mid-Atlantic"},
      {"Azores Standard Time", "Atlantic/Azores", "Azores"},
      {"Cape Verde Standard Time", "Atlantic/Cape_Verde", "Cape Verde Is."},
      {"Greenwich Standard Time", "Atlantic/Reykjavik", "Casablanca, Monrovia, Reykjavik"},
      {"GMT Standard Time", "Europe/London", "Greenwich Mean Time : Dublin, Edinburgh, Lisbon, London"},
      {"W. Europe Standard Time", "Europe/Berlin", "Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"},
      {"Central Europe Standard Time", "Europe/Budapest", "Belgrade, Bratislava, Budapest, Ljubljana, Prague"},
      {"Romance Standard Time", "Europe/Paris", "Brussels, Copenhagen, Madrid, Paris"},
      {"Central European Standard Time", "Europe/Warsaw", "Sarajevo, Skopje, Warsaw, Zagreb"},
      {"W. Central Africa Standard Time", "Africa/Lagos", "West Central Africa"},
      {"GTB Standard Time", "Europe/Bucharest", "Athens, Bucharest, Istanbul"},
      {"E. Europe Standard Time", "Europe/Chisinau", "Chisinau"},
      {"Egypt Standard Time", "Africa/Cairo", "Cairo"},
      {"South Africa Standard Time", "Africa/Johannesburg", "Harare, Pretoria"},
      {"FLE Standard Time", "Europe/Helsinki", "Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius"},
      {"Israel Standard Time", "Asia/Jerusalem", "Jerusalem"},
      {"Arabic Standard Time", "Asia/Baghdad", "Baghdad"},
      {"Arab Standard Time", "Asia/Riyadh", "Kuwait, Riyadh"},
      {"Russian Standard Time", "Europe/Moscow", "Moscow, St. Petersburg, Volgograd"},
      {"E. Africa Standard Time", "Africa/Nairobi", "Nairobi"},
      {"Iran Standard Time", "Asia/Tehran", "Tehran"},
      {"Arabian Standard Time", "Asia/Dubai", "Abu Dhabi, Muscat"},
      {"Caucasus Standard Time", "Asia/Yerevan", "Baku, Tbilisi, Yerevan"},
      {"Afghanistan Standard Time", "Asia/Kabul", "Kabul"},
      {"Ekaterinburg Standard Time", "Asia/Yekaterinburg", "Ekaterinburg"},
      {"Pakistan Standard Time", "Asia/Karachi", "Islamabad, Karachi, Tashkent"},
      {"India Standard Time", "Asia/Kolkata", "Chennai, Kolkata, Mumbai, New Delhi"},
      {"Nepal Standard Time", "Asia/Kathmandu", "Kathmandu"},
      {"N. Central Asia Standard Time", "Asia/Novosibirsk", "Almaty, Novosibirsk"},
      {"Central Asia Standard Time", "Asia/Dhaka", "Astana, Dhaka"},
      {"Sri Lanka Standard Time", "Asia/Colombo", "Sri Jayawardenepura"},
      {"Myanmar Standard Time", "Asia/Yangon", "Yangon (Rangoon)"},
      {"SE Asia Standard Time", "Asia/Bangkok", "Bangkok, Hanoi, Jakarta"},
      {"North Asia Standard Time", "Asia/Krasnoyarsk", "Krasnoyarsk"},
      {"China Standard Time", "Asia/Shanghai", "Beijing, Chongqing, Hong Kong, Urumqi"},
      {"North Asia East Standard Time", "Asia/Irkutsk", "Irkutsk, Ulaan Bataar"},
      {"Singapore Standard Time", "Asia/Singapore", "Kuala Lumpur, Singapore"},
      {"W. Australia Standard Time", "Australia/Perth", "Perth"},
      {"Taipei Standard Time", "Asia/Taipei", "Taipei"},
      {"Tokyo Standard Time", "Asia/Tokyo", "Osaka, Sapporo, Tokyo"},
      {"Korea Standard Time", "Asia/Seoul", "Seoul"},
      {"Yakutsk Standard Time", "Asia/Yakutsk", "Yakutsk"},
      {"Cen. Australia Standard Time", "Australia/Adelaide", "Adelaide"},
      {"AUS Central Standard Time", "Australia/Darwin", "Darwin"},
      {"E. Australia Standard Time", "Australia/Brisbane", "Brisbane"},
      {"AUS Eastern Standard Time", "Australia/Sydney", "Canberra, Melbourne, Sydney"},
      {"West Pacific Standard Time", "Pacific/Port_Moresby", "Guam, Port Moresby"},
      {"Tasmania Standard Time", "Australia/Hobart", "Hobart"},
      {"Vladivostok Standard Time", "Asia/Vladivostok", "Vladivostok"},
      {"Central Pacific Standard Time", "Pacific/Guadalcanal", "Magadan, Solomon Is., New Caledonia"},
      {"New Zealand Standard Time", "Pacific/Auckland", "Auckland, Wellington"},
      {"Fiji Standard Time", "Pacific/Fiji", "Fiji, Kamchatka, Marshall Is."},
      {"Tonga Standard Time", "Pacific/Tongatapu", "Nuku'alofa"},
  };
  return sources;
}

namespace {

// [+-]hh[:mm[:ss]] as seconds; west of Greenwich positive in a zone offset.
bool ParseClock(const char*& p, int* seconds) {
  int sign = 1;
  if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
  if (*p < '0' || *p > '9') return false;
  int h = 0, m = 0, s = 0;
  while (*p >= '0' && *p <= '9') h = h * 10 + (*p++ - '0');
  if (*p == ':') {
    ++p;
    while (*p >= '0' && *p <= '9') m = m * 10 + (*p++ - '0');
    if (*p == ':') {
      ++p;
      while (*p >= '0' && *p <= '9') s = s * 10 + (*p++ - '0');
    }
  }
  if (h > 167 || m > 59 || s > 59) return false;
  *seconds = sign * (h * 3600 + m * 60 + s);
  return true;
}

bool ParseName(const char*& p) {
  if (*p == '<') {
    while (*p && *p != '>') ++p;
    if (*p != '>') return false;
    ++p;
    return true;
  }
  const char* start = p;
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) ++p;
  return p - start >= 3;
}

// "Mm.w.d[/time]" into the record's weekday-occurrence form.
bool ParseDateRule(const char*& p, SYSTEMTIME* date) {
  if (*p != 'M') return false;  // Julian-day rules have no such form
  ++p;
  int m = 0, w = 0, d = 0;
  char* end = nullptr;
  m = int(std::strtol(p, &end, 10));
  if (*end != '.') return false;
  w = int(std::strtol(end + 1, &end, 10));
  if (*end != '.') return false;
  d = int(std::strtol(end + 1, &end, 10));
  p = end;
  int at = 2 * 3600;
  if (*p == '/') {
    ++p;
    if (!ParseClock(p, &at)) return false;
  }
  if (m < 1 || m > 12 || w < 1 || w > 5 || d < 0 || d > 6) return false;
  *date = SYSTEMTIME{};
  date->wMonth = WORD(m);
  date->wDay = WORD(w);
  date->wDayOfWeek = WORD(d);
  // Hours beyond the day (24, 26) or before it (-1) stay as they are; the
  // rule instants roll them over.
  const int hours = at >= 0 ? at / 3600 : -((-at + 3599) / 3600);
  const int rest = at - hours * 3600;
  date->wHour = WORD(int16_t(hours));
  date->wMinute = WORD(rest / 60);
  date->wSecond = WORD(rest % 60);
  return true;
}

}  // namespace

bool ParsePosixRule(const std::string& text, REG_TZI_FORMAT* rule) {
  *rule = REG_TZI_FORMAT{};
  const char* p = text.c_str();
  int standard = 0;
  if (!ParseName(p) || !ParseClock(p, &standard)) return false;
  rule->Bias = standard / 60;
  if (*p == '\0') return true;  // no daylight period
  if (!ParseName(p)) return false;
  int daylight = standard - 3600;
  if (*p != ',' && *p != '\0' && !ParseClock(p, &daylight)) return false;
  if (*p != ',') return false;
  ++p;
  SYSTEMTIME start, end;
  if (!ParseDateRule(p, &start) || *p != ',') return false;
  ++p;
  if (!ParseDateRule(p, &end) || *p != '\0') return false;
  rule->DaylightBias = (daylight - standard) / 60;
  rule->DaylightDate = start;
  rule->StandardDate = end;
  return true;
}

bool LoadZoneRule(const std::string& tzdataZone, REG_TZI_FORMAT* rule) {
  if (tzdataZone.empty() || plat::HasParentReference(tzdataZone) || tzdataZone[0] == '/') return false;
  const std::string path = plat::JoinPath(plat::Setting("TZDIR", "/usr/share/zoneinfo"), tzdataZone);
  const std::optional<uint64_t> size = plat::FileSize(path);
  if (!size || *size > kMaxZoneFile || *size < 44) return false;
  const std::optional<std::string> file = plat::ReadWholeFile(path);
  return file && ParseZoneFile(*file, rule);
}

bool ParseZoneFile(std::string_view file, REG_TZI_FORMAT* rule) {
  if (file.size() < 44 || file.size() > kMaxZoneFile || file.compare(0, 4, "TZif") != 0 || file[4] < '2') return false;
  const auto* b = reinterpret_cast<const uint8_t*>(file.data());
  // Skips a header and its data block; the 64-bit block follows the 32-bit one.
  auto blockEnd = [&](size_t at, size_t timeSize) -> size_t {
    if (at + 44 > file.size()) return 0;
    const uint32_t isut = plat::ReadBE32(b + at + 20), isstd = plat::ReadBE32(b + at + 24),
                   leap = plat::ReadBE32(b + at + 28), times = plat::ReadBE32(b + at + 32),
                   types = plat::ReadBE32(b + at + 36), chars = plat::ReadBE32(b + at + 40);
    const uint64_t bytes = uint64_t(times) * (timeSize + 1) + uint64_t(types) * 6 + chars +
                           uint64_t(leap) * (timeSize + 4) + isstd + isut;
    if (bytes > file.size() - at - 44) return 0;
    return at + 44 + size_t(bytes);
  };
  const size_t second = blockEnd(0, 4);
  const size_t footer = second ? blockEnd(second, 8) : 0;
  if (!footer || footer + 2 > file.size() || file[footer] != '\n') return false;
  const size_t close = file.find('\n', footer + 1);
  if (close == std::string_view::npos) return false;
  return ParsePosixRule(std::string(file.substr(footer + 1, close - footer - 1)), rule);
}

std::string MachineZoneName() {
  std::string tz = plat::Setting("TZ");
  if (!tz.empty()) return tz[0] == ':' ? tz.substr(1) : tz;
  if (const std::optional<std::string> named = plat::ReadWholeFile("/etc/timezone")) {
    std::string name = *named;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    if (!name.empty()) return name;
  }
  const std::string base = plat::Setting("TZDIR", "/usr/share/zoneinfo");
  if (const std::optional<std::string> real = plat::CanonicalPath("/etc/localtime")) {
    const std::string prefix = plat::CanonicalPath(base).value_or(base) + "/";
    if (real->compare(0, prefix.size(), prefix) == 0) return real->substr(prefix.size());
  }
  return "UTC";
}
