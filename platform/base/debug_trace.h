#pragma once
// Diagnostic trace to the debugger output:
// "[YYYY-MM-DD hh:mm:ss.mmm] [thread] message", local time of the active
// clock. Messages are cut at 4096 bytes; an empty format is ignored, and a
// message equal to the one traced just before is not traced again. Safe from
// any thread.
// No caller yet: the control writes plain lines through platform/base/debug.h.
void DebugTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
