#include "platform/com/class_factory.h"
#include "tests/platform/com/test_server.h"

namespace {

int32_t g_made = 0;  // reset when the library is loaded again

class CCounter : public plat::com::ComObject<CCounter, ICounter> {
 public:
  int32_t Serial() override { return serial_; }

 private:
  const int32_t serial_ = ++g_made;
};

const plat::com::ClassEntry kClasses[] = {{&kCounterClsid, &plat::com::CreateObject<CCounter>}};

}  // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid,
                                                                            void** object) {
  return plat::com::GetClassObjectFrom(kClasses, clsid, iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
  return plat::com::ModuleLockCount() == 0 ? S_OK : S_FALSE;
}
