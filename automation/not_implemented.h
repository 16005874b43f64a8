#pragma once
// The one answer of every automation member whose body is not written yet.
#include "platform/base/hresult.h"

inline HRESULT NotImplementedYet() { return E_NOTIMPL; }
