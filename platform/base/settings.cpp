#include "platform/base/settings.h"

#include <cstdlib>

namespace plat {

std::string Setting(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return (v != nullptr && *v != '\0') ? std::string(v) : fallback;
}

}  // namespace plat
