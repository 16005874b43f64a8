#pragma once
// A wait that keeps the calling thread's windows alive: it dispatches every
// waiting message until `ms` milliseconds have passed on the tick counter
// (across a wrap of the counter). Returns the milliseconds that passed.
// Any thread that owns windows; it never sleeps, so keep waits short.
// Nothing calls it yet: the menus' and dialogs' waits, which come later, will.
#include <cstdint>

namespace vorn::pipeline {

uint32_t PumpWait(uint32_t ms);

}  // namespace vorn::pipeline
