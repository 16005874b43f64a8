#pragma once
// The small in-process server that the creation tests load through the registry.
#include "platform/com/unknown.h"

inline constexpr CLSID kCounterClsid = plat::com::Guid("{D0000000-0000-0000-0000-00000000C0DE}");

class ICounter : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{D0000000-0000-0000-0000-000000000001}");
  // How many objects this load of the library had made when this one was made.
  virtual int32_t Serial() = 0;
};
