#pragma once
// What the firing functions of both routes share: their row of the event
// table, checked against the argument types the function passes.
#include <initializer_list>

#include "automation/monitor_ctrl_tables.h"
#include "platform/com/variant.h"

namespace vorn::events {

// The table row of the event a firing function is named after: "Fire_" and
// the event's name, as __func__ spells it, whose arguments have the automation
// types `argumentTypes`. Callers look it up once and keep it. A name without a
// row, or arguments other than the row's, is a programming error and stops the
// process, so a firing function can never send a wrong DISPID or argument list.
const EventInfo& FiringEvent(const char* firingFunction, std::initializer_list<VARTYPE> argumentTypes);

}  // namespace vorn::events
