/*
 * Keeps one atomic lock count, so threads can change it without a mutex.
 */
#include <atomic>

#include "platform/com/unknown.h"

namespace plat::com {

namespace {
std::atomic<LONG> g_locks{0};
}

LONG ModuleLockCount() { return g_locks.load(); }
void ModuleLock() { ++g_locks; }
void ModuleUnlock() { --g_locks; }

}  // namespace plat::com
