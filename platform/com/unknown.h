#pragma once
// The root interface and reference counting.
//
// Every interface is an abstract class that names its identifier as
// `static constexpr IID kIid`. Objects are created with one reference held by
// the creator (see MakeObject) and destroy themselves when the last Release
// returns 0. AddRef, Release and QueryInterface may be called from any thread
// on objects built on ComObject.
#include <atomic>
#include <cstddef>
#include <span>
#include <tuple>
#include <utility>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/guid.h"

class IUnknown {
 public:
  static constexpr IID kIid = plat::com::Guid("{00000000-0000-0000-C000-000000000046}");
  // On success *object holds the interface with a reference for the caller;
  // E_NOINTERFACE (and *object null) when the object has no such interface;
  // E_POINTER for a null object.
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  // Return the new count, for diagnostics only.
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  // Objects are destroyed by Release, never through an interface pointer.
  ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;

namespace plat::com {

template <class I>
constexpr const IID& IidOf() { return I::kIid; }

// Holds one reference. Never AddRefs on adoption from a raw out-parameter
// (Attach / Receive); does on construction from a raw pointer.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(T* p) : p_(p) { if (p_) p_->AddRef(); }
  ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  ComPtr(const ComPtr<U>& o) : ComPtr(static_cast<T*>(o.Get())) {}
  ~ComPtr() { Reset(); }
  ComPtr& operator=(ComPtr o) noexcept { std::swap(p_, o.p_); return *this; }

  static ComPtr Attach(T* p) { ComPtr c; c.p_ = p; return c; }
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() { if (T* p = std::exchange(p_, nullptr)) p->Release(); }
  // Releases what it holds and returns the slot for an out-parameter.
  T** Receive() { Reset(); return &p_; }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // QueryInterface for another interface; empty on failure.
  template <class I>
  ComPtr<I> As() const {
    ComPtr<I> out;
    if (p_) p_->QueryInterface(IidOf<I>(), out.ReceiveVoid());
    return out;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

// Live objects and LockServer locks of this binary. Each shared library that
// links this layer has its own count, which its DllCanUnloadNow reads.
LONG ModuleLockCount();
void ModuleLock();
void ModuleUnlock();

// One row of an object's interface table: the identifier and how to reach that
// interface from the object.
template <class Derived>
struct InterfaceEntry {
  const IID* iid;
  IUnknown* (*cast)(Derived* object);
};

// The entry for interface I of Derived; `Via` chooses the base when Derived
// inherits I more than once (for example IDispatch through two dual interfaces).
template <class Derived, class I, class Via = I>
constexpr InterfaceEntry<Derived> Entry() {
  return {&IidOf<I>(), [](Derived* d) -> IUnknown* { return static_cast<I*>(static_cast<Via*>(d)); }};
}

// Reusable implementation of IUnknown for an object class `Derived` that
// implements `Interfaces...`. QueryInterface answers IUnknown (through the first
// interface) and each listed interface (not the bases of those, such as
// IDispatch under a dual interface); a Derived that declares
//   static std::span<const InterfaceEntry<Derived>> InterfaceTable();
// answers exactly that table instead (IUnknown is always answered). Each live
// object counts towards ModuleLockCount.
template <class Derived, class... Interfaces>
class ComObject : public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    auto* self = static_cast<Derived*>(this);
    IUnknown* found = nullptr;
    if (iid == IID_IUnknown) {
      found = Identity();
    } else if constexpr (requires { Derived::InterfaceTable(); }) {
      for (const auto& entry : Derived::InterfaceTable())
        if (*entry.iid == iid) { found = entry.cast(self); break; }
    } else {
      ((iid == IidOf<Interfaces>() && !found ? (found = static_cast<Interfaces*>(this), 0) : 0), ...);
    }
    if (!found) return E_NOINTERFACE;
    found->AddRef();
    *object = found;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }
  ULONG RefCount() const { return refs_; }
  // The IUnknown that answers identity comparisons.
  IUnknown* Identity() { return static_cast<FirstInterface*>(this); }

 protected:
  ComObject() { ModuleLock(); }
  virtual ~ComObject() { ModuleUnlock(); }
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 private:
  using FirstInterface = std::tuple_element_t<0, std::tuple<Interfaces...>>;
  std::atomic<ULONG> refs_{1};
};

// Creates an object holding one reference for the caller.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args) {
  return ComPtr<T>::Attach(new T(std::forward<Args>(args)...));
}

}  // namespace plat::com
