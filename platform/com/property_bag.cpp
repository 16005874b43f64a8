/*
 * Stores named variants in a list searched linearly, without regard to ASCII case. Read and Write
 * both work on copies, so callers never share a value with the bag.
 */
#include "platform/com/property_bag.h"

namespace plat::com {

namespace {

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

void Report(IErrorLog* log, const OLECHAR* name, HRESULT hr) {
  if (!log) return;
  EXCEPINFO info;
  info.scode = hr;
  log->AddError(name, &info);
}

}  // namespace

HRESULT MemoryPropertyBag::Read(const OLECHAR* name, VARIANT* value, IErrorLog* log) {
  if (!name || !value) return E_POINTER;
  // Saved now because *value is overwritten below, even on failure.
  const VARTYPE wanted = value->vt;
  const VARIANT* stored = Find(name);
  VARIANT out;
  VariantInit(&out);
  HRESULT hr = E_INVALIDARG;
  if (stored) hr = wanted == VT_EMPTY ? VariantCopy(&out, stored) : VariantChangeType(&out, stored, 0, wanted);
  *value = out;  // only its type was read: it is overwritten, not cleared
  if (FAILED(hr)) Report(log, name, hr);
  return hr;
}

HRESULT MemoryPropertyBag::Write(const OLECHAR* name, const VARIANT* value) {
  if (!name || !value) return E_POINTER;
  const std::u16string_view key(name);
  // Checked before anything is copied or counted, so a refused write leaves the earlier value in
  // place.
  for (const auto& [failing, result] : failures_)
    if (SameName(failing, key)) return result;
  Variant copy;
  // Copying before the list is touched means a failed copy changes nothing.
  if (const HRESULT hr = VariantCopy(&copy, value); FAILED(hr)) return hr;
  ++writes_;
  for (auto& [stored, v] : values_) {
    if (SameName(stored, key)) {
      // Only the value is replaced; the name keeps its first spelling and place.
      v = std::move(copy);
      return S_OK;
    }
  }
  values_.emplace_back(std::u16string(key), std::move(copy));
  return S_OK;
}

void MemoryPropertyBag::FailWritesOf(std::u16string_view name, HRESULT result) {
  // Write takes the first match, so a second call for the same name does not change the result.
  failures_.emplace_back(std::u16string(name), result);
}

// The pointer refers into values_: adding a new name may move the elements and invalidate it.
const VARIANT* MemoryPropertyBag::Find(std::u16string_view name) const {
  for (const auto& [stored, v] : values_)
    if (SameName(stored, name)) return &v;
  return nullptr;
}

std::vector<std::u16string> MemoryPropertyBag::Names() const {
  std::vector<std::u16string> names;
  for (const auto& entry : values_) names.push_back(entry.first);
  return names;
}

}  // namespace plat::com
