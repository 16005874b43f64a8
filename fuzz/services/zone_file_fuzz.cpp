// The time-zone facility's TZif reader and the POSIX rule at its end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/services/time_zones.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  REG_TZI_FORMAT rule;
  ParseZoneFile(bytes, &rule);
  ParsePosixRule(std::string(bytes.substr(0, 200)), &rule);
  return 0;
}
