/*
 * Reads processor, kernel, memory, CPU-time and locale facts from the C library, /proc and the
 * control-group files. Fetching and computing are kept apart: MemoryFiguresFrom, ParseCpuTimes and
 * CpuLoadBetween work only on their arguments, so they can be run on fixed texts. System and
 * locale facts are read once into function statics, while memory and CPU counters are read afresh.
 * The memory override answers for GlobalMemoryStatus but not for ReadMemoryFigures. Each piece of
 * shared state has its own mutex, and no function holds two of them.
 */
#include "platform/base/sysinfo.h"

#include <langinfo.h>
#include <locale.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <utility>

#include "platform/base/file.h"

namespace plat {
namespace {

SystemFacts ReadFacts() {
  SystemFacts f;
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  // sysconf gives -1 when it cannot tell; the count is still at least one.
  f.processorCount = n > 0 ? uint32_t(n) : 1;
  utsname u{};
  if (::uname(&u) == 0) {
    f.osName = u.sysname;
    uint32_t* parts[] = {&f.osMajor, &f.osMinor, &f.osBuild};
    const char* p = u.release;
    // Takes up to three dotted numbers and stops at the first other character: "6.1.0-13" gives 6,
    // 1, 0, and "5.15" leaves osBuild at 0.
    for (uint32_t* part : parts) {
      if (*p < '0' || *p > '9') break;
      uint32_t v = 0;
      while (*p >= '0' && *p <= '9') v = v * 10 + uint32_t(*p++ - '0');
      *part = v;
      if (*p != '.') break;
      ++p;
    }
  }
  return f;
}

std::mutex g_factsLock;
std::optional<SystemFacts> g_override;  // guarded by g_factsLock

std::mutex g_localeLock;
std::optional<LocaleTimeFacts> g_localeOverride;  // guarded by g_localeLock

std::mutex g_loadLock;
std::optional<CpuTimes> g_lastSample;  // guarded by g_loadLock

}  // namespace

const SystemFacts& GetSystemFacts() {
  // Kept beside the override, so clearing the override brings the real facts back without a new
  // read.
  static const SystemFacts real = ReadFacts();
  std::lock_guard lock(g_factsLock);
  return g_override ? *g_override : real;
}

void OverrideSystemFacts(std::optional<SystemFacts> facts) {
  std::lock_guard lock(g_factsLock);
  g_override = std::move(facts);
}

namespace {
std::mutex g_memoryLock;
// Guarded by g_memoryLock. When set, it is returned whole and the kernel is not asked.
std::optional<MEMORYSTATUS> g_memoryOverride;
constexpr uint64_t kMax32 = 0xFFFFFFFFull;

// A "Name:   123 kB" line of /proc/meminfo, in bytes; nullopt when missing.
std::optional<uint64_t> MeminfoField(const std::string& text, const char* name) {
  const std::string key = std::string(name) + ":";
  for (size_t at = 0; at < text.size();) {
    // The last line may lack a newline: npos then becomes the end of the text, and the next start
    // lies past it, which ends the loop.
    const size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, key.size(), key) == 0) {
      unsigned long long value = 0;
      char unit[8] = {};
      const int read = std::sscanf(text.c_str() + at + key.size(), "%llu %7s", &value, unit);
      if (read < 1) return std::nullopt;
      // The kernel's kB is 1024 bytes, so "2048 kB" gives 2097152. A number with another unit or
      // none is taken as it stands.
      return read == 2 && std::string(unit) == "kB" ? uint64_t(value) * 1024u : uint64_t(value);
    }
    at = end + 1;
  }
  return std::nullopt;
}

// A byte count of a control-group file; nullopt for "max", empty or junk.
std::optional<uint64_t> GroupBytes(const std::string& text) {
  unsigned long long value = 0;
  char rest = 0;
  // The %c lets a newline follow the number without requiring one. "max" converts nothing and an
  // empty text gives EOF, both below 1.
  if (std::sscanf(text.c_str(), "%llu%c", &value, &rest) < 1) return std::nullopt;
  return uint64_t(value);
}

// A "name 123" line of a control group's memory.stat; nullopt when missing.
std::optional<uint64_t> StatField(const std::string& text, const char* name) {
  const std::string key = std::string(name) + " ";
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    // Comparing at the line start keeps "inactive_file " from matching inside a
    // "total_inactive_file" line.
    if (text.compare(at, key.size(), key) == 0) return GroupBytes(text.substr(at + key.size(), end - at - key.size()));
    at = end + 1;
  }
  return std::nullopt;
}

// An unreadable file and an empty one look the same to the callers, which take both as having no
// figure.
std::string ReadOrEmpty(const std::string& path) {
  auto text = ReadWholeFile(path);
  return text ? *text : std::string();
}

// The limit, usage and statistics files of this process's memory control
// group: the unified hierarchy's, else the first hierarchy's memory
// controller.
struct GroupTexts {
  std::string limit, usage, stat;
};
GroupTexts GroupFiles() {
  const std::string groups = ReadOrEmpty("/proc/self/cgroup");
  for (size_t at = 0; at < groups.size();) {
    const size_t end = std::min(groups.find('\n', at), groups.size());
    const std::string line = groups.substr(at, end - at);
    // The unified hierarchy's entry has number 0 and no controller names: "0::/a/b" leads to the
    // folder /sys/fs/cgroup/a/b.
    if (line.rfind("0::", 0) == 0) {
      const std::string folder = "/sys/fs/cgroup" + line.substr(3);
      std::string limit = ReadOrEmpty(folder + "/memory.max");
      // A text of "max" counts as found here and is sorted out later by GroupBytes. With no text
      // at all, the first hierarchy's files are tried instead.
      if (!limit.empty())
        return {limit, ReadOrEmpty(folder + "/memory.current"), ReadOrEmpty(folder + "/memory.stat")};
    }
    at = end + 1;
  }
  return {ReadOrEmpty("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
          ReadOrEmpty("/sys/fs/cgroup/memory/memory.usage_in_bytes"),
          ReadOrEmpty("/sys/fs/cgroup/memory/memory.stat")};
}
}  // namespace

std::optional<uint64_t> TaskCpuMs(const std::string& statPath) {
  const std::string stat = ReadOrEmpty(statPath);
  // The fields after the name, which ends at the last ')': state is field 3,
  // user and system time fields 14 and 15, in clock ticks.
  const size_t close = stat.rfind(')');
  // Skips the bracket and the blank after it, so the stream starts at field 3. The name may itself
  // hold blanks and brackets, which would upset a count from the start of the line.
  if (close == std::string::npos || close + 2 > stat.size()) return std::nullopt;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  uint64_t user = 0, system = 0;
  int i = 3;
  for (; i <= 15 && fields >> field; ++i) {
    if (i == 14) user = std::strtoull(field.c_str(), nullptr, 10);
    if (i == 15) system = std::strtoull(field.c_str(), nullptr, 10);
  }
  // i reaches 16 only once field 15 has been read, so a text that ends early gives nullopt and not
  // a partial sum.
  if (i <= 15) return std::nullopt;
  const long ticks = sysconf(_SC_CLK_TCK);
  // Multiplying first keeps the fractions of a second: 250 + 57 ticks at 100 a second are 3070 ms.
  return (user + system) * 1000 / uint64_t(ticks > 0 ? ticks : 100);
}

MemoryFigures MemoryFiguresFrom(const std::string& meminfo, const std::string& groupLimit,
                                const std::string& groupUsage, const std::string& groupStat) {
  MemoryFigures f;
  const uint64_t ram = MeminfoField(meminfo, "MemTotal").value_or(0);
  // Kernels before 3.14 have no MemAvailable; free memory is the nearest.
  const uint64_t ramAvailable =
      MeminfoField(meminfo, "MemAvailable").value_or(MeminfoField(meminfo, "MemFree").value_or(0));
  f.physicalTotal = ram;
  f.total = ram + MeminfoField(meminfo, "SwapTotal").value_or(0);
  f.available = std::min(ramAvailable + MeminfoField(meminfo, "SwapFree").value_or(0), f.total);
  const std::optional<uint64_t> limit = GroupBytes(groupLimit);
  // A limit at or above RAM plus swap does not bind, so the machine's own figures stand.
  if (limit && *limit < f.total) {
    // In the first hierarchy the usage counts the groups below, as its
    // "total_" figures do; the unified one has only those.
    const uint64_t usage = GroupBytes(groupUsage).value_or(0);
    const uint64_t cache =
        StatField(groupStat, "total_inactive_file").value_or(StatField(groupStat, "inactive_file").value_or(0));
    // The inner minimum stops the unsigned subtraction from wrapping when the cache figure exceeds
    // the usage; the outer one does so for limit less used. Limit 1000, usage 700 and cache 200
    // give used 500, so at most 500 is available.
    const uint64_t used = std::min(usage - std::min(cache, usage), *limit);
    f.total = *limit;
    f.available = std::min(f.available, *limit - used);
  }
  return f;
}

MemoryFigures ReadMemoryFigures() {
  const GroupTexts group = GroupFiles();
  return MemoryFiguresFrom(ReadOrEmpty("/proc/meminfo"), group.limit, group.usage, group.stat);
}

void GlobalMemoryStatus(MEMORYSTATUS* status) {
  if (!status) return;
  {
    std::lock_guard lock(g_memoryLock);
    if (g_memoryOverride) {
      *status = *g_memoryOverride;
      return;
    }
  }
  // If sysinfo fails, the physical and page-file figures stay 0. dwLength comes from the
  // initialiser, whatever the caller had put there.
  MEMORYSTATUS m;
  struct sysinfo info {};
  if (::sysinfo(&info) == 0) {
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    const uint64_t total = uint64_t(info.totalram) * unit, free = uint64_t(info.freeram + info.bufferram) * unit;
    m.dwTotalPhys = std::min(total, kMax32);
    m.dwAvailPhys = std::min(free, kMax32);
    // Worked out from the uncapped figures: 8 GiB with 2 GiB free is 75 percent in use, where the
    // capped total would give 50.
    m.dwMemoryLoad = total ? uint32_t(100 - free * 100 / total) : 0;
    m.dwTotalPageFile = std::min(uint64_t(info.totalswap) * unit + total, kMax32);
    m.dwAvailPageFile = std::min(uint64_t(info.freeswap) * unit + free, kMax32);
  }
  const MemoryFigures figures = ReadMemoryFigures();
  m.dwTotalVirtual = figures.total;
  m.dwAvailVirtual = figures.available;
  *status = m;
}

void OverrideMemoryStatus(std::optional<MEMORYSTATUS> status) {
  std::lock_guard lock(g_memoryLock);
  g_memoryOverride = status;
}

std::optional<CpuTimes> ParseCpuTimes(const std::string& procStat) {
  std::istringstream in(procStat);
  std::string label;
  // The label must be exactly "cpu"; a single processor's line, such as "cpu0", is refused.
  if (!(in >> label) || label != "cpu") return std::nullopt;
  // user nice system idle iowait irq softirq steal; guest time is already in user.
  uint64_t v[8] = {};
  int count = 0;
  while (count < 8 && in >> v[count]) ++count;
  if (count < 4) return std::nullopt;
  CpuTimes t;
  for (int i = 0; i < count; ++i) t.total += v[i];
  // Idle and iowait are the time not spent busy: "cpu 10 0 5 80 5" gives total 100 and busy 15.
  t.busy = t.total - v[3] - (count > 4 ? v[4] : 0);
  return t;
}

int CpuLoadBetween(const CpuTimes& earlier, const CpuTimes& later) {
  // Also keeps the unsigned differences below from wrapping when a counter has gone backwards.
  if (later.total <= earlier.total || later.busy < earlier.busy) return 0;
  const uint64_t total = later.total - earlier.total;
  const uint64_t busy = later.busy - earlier.busy;
  // From 300 busy of 1000 to 350 of 1200 is 50 of 200, or 25 percent.
  return int(busy >= total ? 100 : busy * 100 / total);
}

int QuerySystemCpuLoad() {
  auto text = ReadWholeFile("/proc/stat");
  if (!text) return 0;
  auto now = ParseCpuTimes(*text);
  if (!now) return 0;
  // The sample is shared, so a load covers the time since the last successful call from any
  // thread. A failed read returns before this point and leaves the sample alone, which makes the
  // next interval longer.
  std::lock_guard lock(g_loadLock);
  const int load = g_lastSample ? CpuLoadBetween(*g_lastSample, *now) : 0;
  g_lastSample = now;
  return load;
}

std::optional<LocaleTimeFacts> LocaleTimeFactsOf(const std::string& localeName) {
  locale_t loc = ::newlocale(LC_TIME_MASK, localeName.c_str(), locale_t(0));
  if (loc == locale_t(0)) return std::nullopt;
  // Copies each text into a string, because the C library's pointer need not outlive the locale
  // freed below.
  auto item = [loc](nl_item i) { return std::string(::nl_langinfo_l(i, loc)); };
  LocaleTimeFacts f;
  f.dateFormat = item(D_FMT);
  f.timeFormat = item(T_FMT);
  f.timeFormatAmPm = item(T_FMT_AMPM);
  for (int m = 0; m < 12; ++m) {
    // The item numbers run in sequence, so MON_1 + 0 is January and, below, DAY_1 + 0 is Sunday.
    f.months[m] = item(MON_1 + m);
    f.abbrevMonths[m] = item(ABMON_1 + m);
  }
  for (int d = 0; d < 7; ++d) {
    f.days[d] = item(DAY_1 + d);
    f.abbrevDays[d] = item(ABDAY_1 + d);
  }
  f.am = item(AM_STR);
  f.pm = item(PM_STR);
  ::freelocale(loc);
  return f;
}

const LocaleTimeFacts& UserLocaleTimeFacts() {
  static const LocaleTimeFacts user = [] {
    if (auto f = LocaleTimeFactsOf("")) return *f;
    return *LocaleTimeFactsOf("C");
  }();
  std::lock_guard lock(g_localeLock);
  return g_localeOverride ? *g_localeOverride : user;
}

void OverrideUserLocaleTimeFacts(std::optional<LocaleTimeFacts> facts) {
  std::lock_guard lock(g_localeLock);
  g_localeOverride = std::move(facts);
}

uint32_t GetCurrentProcessId() { return uint32_t(::getpid()); }

}  // namespace plat
