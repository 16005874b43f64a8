#pragma once
// Named properties that a host keeps for an object it saves and loads.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"

// Where a bag reports why a property could not be read.
class IErrorLog : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{3127CA40-446E-11CE-8135-00AA004BB851}");
  virtual HRESULT AddError(const OLECHAR* propertyName, EXCEPINFO* info) = 0;
};

class IPropertyBag : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{55272A00-42CB-11CE-8135-00AA004BB851}");
  // Only value->vt is read on entry: VT_EMPTY for the stored type, or the
  // type wanted (converted as VariantChangeType does); the rest is
  // overwritten, not cleared. On success *value holds a copy for the caller. E_INVALIDARG when no such property, or the
  // conversion's failure (*value then VT_EMPTY); either is also reported to
  // `log` when given.
  virtual HRESULT Read(const OLECHAR* name, VARIANT* value, IErrorLog* log) = 0;
  // Stores a copy of *value under name, replacing an earlier one.
  virtual HRESULT Write(const OLECHAR* name, const VARIANT* value) = 0;
};

class IPersist : public IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{0000010C-0000-0000-C000-000000000046}");
  virtual HRESULT GetClassID(CLSID* clsid) = 0;
};

class IPersistPropertyBag : public IPersist {
 public:
  static constexpr IID kIid = plat::com::Guid("{37D84F60-42CB-11CE-8135-00AA004BB851}");
  // Defaults for an object that has never been saved.
  virtual HRESULT InitNew() = 0;
  virtual HRESULT Load(IPropertyBag* bag, IErrorLog* log) = 0;
  // Writes the object's properties; the first failing Write ends the save with
  // its result.
  virtual HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAllProperties) = 0;
};

inline constexpr IID IID_IPropertyBag = IPropertyBag::kIid;
inline constexpr IID IID_IPersistPropertyBag = IPersistPropertyBag::kIid;
inline constexpr IID IID_IErrorLog = IErrorLog::kIid;

namespace plat::com {

// A bag in memory, for hosts and tests. Names compare without regard to ASCII
// case and keep the spelling of their first write; Names() lists them in the
// order first written. Not for use from two threads at once.
class MemoryPropertyBag final : public ComObject<MemoryPropertyBag, IPropertyBag> {
 public:
  HRESULT Read(const OLECHAR* name, VARIANT* value, IErrorLog* log) override;
  HRESULT Write(const OLECHAR* name, const VARIANT* value) override;

  // Makes every later Write of `name` fail with `result` and store nothing,
  // as a full or read-only store would.
  void FailWritesOf(std::u16string_view name, HRESULT result);
  // The stored value, or null.
  const VARIANT* Find(std::u16string_view name) const;
  std::vector<std::u16string> Names() const;
  int WriteCount() const { return writes_; }  // successful writes so far

 private:
  std::vector<std::pair<std::u16string, Variant>> values_;
  std::vector<std::pair<std::u16string, HRESULT>> failures_;
  int writes_ = 0;
};

}  // namespace plat::com
