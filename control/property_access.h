#pragma once
// The plain property bodies: a get copies a field out, a put stores it.
#include "platform/base/hresult.h"

template <typename T, typename F>
HRESULT Read(T* out, F value) {
  if (!out) return E_POINTER;
  *out = static_cast<T>(value);
  return S_OK;
}

template <typename F, typename V>
HRESULT Store(F& field, V value) {
  field = static_cast<F>(value);
  return S_OK;
}
