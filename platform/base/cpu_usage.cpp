#include "platform/base/cpu_usage.h"

#include "platform/base/sysinfo.h"

int GetPlatformKind() { return 3; }

int CCpuUsage::GetCpuUsage() { return plat::QuerySystemCpuLoad(); }

CCpuUsage& TheCpuUsage() {
  static CCpuUsage instance;
  return instance;
}
