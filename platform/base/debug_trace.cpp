#include "platform/base/debug_trace.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/thread.h"

namespace {

constexpr size_t kMaxMessage = 4096;

std::mutex g_traceLock;
std::string g_lastMessage;  // guarded by g_traceLock

}  // namespace

void DebugTrace(const char* format, ...) {
  if (format == nullptr || format[0] == '\0') return;
  char message[kMaxMessage + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);

  const int64_t wallMs = plat::ActiveClock().WallMs();
  const time_t seconds = time_t(wallMs / 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  std::string line(kMaxMessage + 64, '\0');
  int n = std::snprintf(line.data(), line.size(), "[%04d-%02d-%02d %02d:%02d:%02d.%03d] [%p] %s",
                        local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec, int(wallMs % 1000),
                        reinterpret_cast<void*>(uintptr_t(plat::CurrentThreadId())), message);
  line.resize(size_t(std::max(n, 0)) < line.size() ? size_t(std::max(n, 0)) : line.size() - 1);

  std::lock_guard<std::mutex> hold(g_traceLock);
  if (g_lastMessage == message) return;
  g_lastMessage = message;
  OutputDebugStringA(line.c_str());
}
