// libx265 keeps some allocations of a closed encoder for the process; they
// are not ours to free, so the leak check leaves that library out. Compiled
// into each test program that encodes H.265 without the simulator, which
// carries the same rule.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libx265.so\n"; }
#endif
