/*
 * Checks the time before it drains the message queue, so a wait of 0 dispatches nothing and a slow
 * handler can lengthen any wait.
 */
#include "pipeline/pump_wait.h"

#include "platform/base/clock.h"
#include "platform/ui/message_loop.h"

namespace vorn::pipeline {

uint32_t PumpWait(uint32_t ms) {
  const uint32_t start = plat::GetTickCount();
  for (;;) {
    const uint32_t elapsed = plat::GetTickCount() - start;  // unsigned: right across a wrap
    if (elapsed >= ms) return elapsed;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
}

}  // namespace vorn::pipeline
