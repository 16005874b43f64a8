/*
 * Looks up a class id in the caller's table and wraps the entry's creator function in a
 * ClassFactory that makes the instances; it also counts server locks for the binary and
 * initialisations for each thread.
 */
#include "platform/com/class_factory.h"

#include <atomic>

namespace plat::com {

namespace {

// LockServer locks of this binary, so an unmatched unlock cannot eat into the
// count of live objects.
std::atomic<LONG> g_serverLocks{0};

class ClassFactory final : public ComObject<ClassFactory, IClassFactory> {
 public:
  explicit ClassFactory(CreatorFn create) : create_(create) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(iid, object);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock) {
      ++g_serverLocks;
      ModuleLock();
      return S_OK;
    }
    // A failed exchange reloads held, so the check for zero runs again before each try and two
    // unlocks racing for the last lock cannot take the count below 0.
    LONG held = g_serverLocks.load();
    do {
      if (held <= 0) return E_UNEXPECTED;
    } while (!g_serverLocks.compare_exchange_weak(held, held - 1));
    ModuleUnlock();
    return S_OK;
  }

 private:
  const CreatorFn create_;
};

thread_local int t_initCount = 0;

}  // namespace

HRESULT GetClassObjectFrom(std::span<const ClassEntry> classes, REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  for (const ClassEntry& entry : classes)
    if (*entry.clsid == clsid) return MakeObject<ClassFactory>(entry.create)->QueryInterface(iid, object);
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Only a thread's first call gives S_OK; nested calls give S_FALSE but still count, so each needs
// its own CoUninitialize.
HRESULT CoInitializeEx(void*, DWORD) { return t_initCount++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (t_initCount > 0) --t_initCount;
}

}  // namespace plat::com
