/*
 * Resolves a firing function's name to its event row by linear search and returns the row only if
 * the argument types match too; a mismatch of either kind prints a line to stderr and aborts.
 */
#include "control/events/firing_event.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>


namespace vorn::events {

namespace {

bool HasArguments(const EventInfo& event, std::initializer_list<VARTYPE> types) {
  // The counts must agree first, because the loop below advances through the row's parameters once
  // per caller type and would otherwise read past them.
  if (types.size() != event.paramCount) return false;
  const EventParam* param = event.params;
  for (VARTYPE t : types)
    if ((param++)->type != t) return false;
  return true;
}

}  // namespace

const EventInfo& FiringEvent(const char* firingFunction, std::initializer_list<VARTYPE> argumentTypes) {
  constexpr const char kPrefix[] = "Fire_";
  if (std::strncmp(firingFunction, kPrefix, sizeof kPrefix - 1) == 0) {
    const char* name = firingFunction + sizeof kPrefix - 1;
    for (const EventInfo& e : IVORNMonitorCtrlEvents()) {
      if (std::strcmp(e.name, name) != 0) continue;
      if (HasArguments(e, argumentTypes)) return e;
      std::fprintf(stderr, "%s passes arguments other than its event's\n", firingFunction);
      std::abort();
    }
  }
  std::fprintf(stderr, "no event row for firing function %s\n", firingFunction);
  std::abort();
}

}  // namespace vorn::events
