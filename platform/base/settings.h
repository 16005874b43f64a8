#pragma once
// Settings of the installation come from the environment, so tests and hosts
// can point the control at their own folders.
#include <string>

namespace plat {

// The value of environment variable `name`, or `fallback` when unset or empty.
std::string Setting(const char* name, const std::string& fallback = {});

}  // namespace plat
