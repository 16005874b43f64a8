#pragma once
// IDispatch from one table per interface.
//
// A table lists each member once per kind: name, DISPID, kind (method,
// property get, property put), parameter types and result type, and the C++
// member that does the work. The types are read from the member's signature:
//   value parameters      int16_t VT_I2, int32_t VT_I4, double VT_R8, int64_t VT_I8,
//                         uint64_t VT_UI8, uint8_t VT_UI1, uint16_t VT_UI2,
//                         uint32_t VT_UI4, VARIANT_BOOL VT_BOOL, BSTR VT_BSTR,
//                         IDispatch* VT_DISPATCH, IUnknown* VT_UNKNOWN,
//                         VARIANT / const VARIANT& (any type, passed as given)
//   pointer to one of those   an [out] parameter (VT_BYREF), or, for Get and
//                         Function rows, the last one is the result.
// Several tables of one class may name the same member: one class can expose
// two dual interfaces whose shared members reach the same bodies.
//
//   const DispatchTable<CThing>& CThing::DispatchTableFor(std::type_identity<IThing>) {
//     using T = plat::com::DispatchTable<CThing>;
//     static const T table{"IThing", IID_IThing, {  // built on first use
//         T::Method<&CThing::Save>("Save", 0x4F, "path"),
//         T::Get<&CThing::get_Size>("Size", 0x10),
//         T::Put<&CThing::put_Size>("Size", 0x10),
//     }};
//     return table;
//   }
//
// Invoke converts each argument to its declared type as automation does
// (VariantChangeType); a failed conversion returns DISP_E_TYPEMISMATCH or
// DISP_E_OVERFLOW with *argError the rgvarg index of that argument. A wrong
// argument count gives DISP_E_BADPARAMCOUNT, an unknown DISPID or kind
// DISP_E_MEMBERNOTFOUND, named arguments other than a put's value
// DISP_E_NONAMEDARGS. Otherwise it returns the member's HRESULT; on success
// the result goes to *result (released when result is null). An [out] argument is either
// a VT_BYREF of exactly its type (written in place) or VT_BYREF | VT_VARIANT
// (cleared and given the value).
//
// Tables are built once (static storage) and read from any thread; Invoke runs
// the member on the calling thread.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/com/dispatch.h"

namespace plat::com {

enum class DispatchKind : WORD {
  Method = DISPATCH_METHOD,
  PropertyGet = DISPATCH_PROPERTYGET,
  PropertyPut = DISPATCH_PROPERTYPUT,
};

// How a C++ parameter type travels in a VARIANT.
template <class T>
struct AutomationType;
template <class T, VARTYPE Vt, T VARIANT::*Field>
struct FieldType {
  static constexpr VARTYPE vt = Vt;
  static T Get(VARIANT& v) { return v.*Field; }
};
template <>
struct AutomationType<int16_t> : FieldType<int16_t, VT_I2, &VARIANT::iVal> {};
template <>
struct AutomationType<int32_t> : FieldType<int32_t, VT_I4, &VARIANT::lVal> {};
template <>
struct AutomationType<double> : FieldType<double, VT_R8, &VARIANT::dblVal> {};
template <>
struct AutomationType<int64_t> : FieldType<int64_t, VT_I8, &VARIANT::llVal> {};
template <>
struct AutomationType<uint64_t> : FieldType<uint64_t, VT_UI8, &VARIANT::ullVal> {};
template <>
struct AutomationType<uint8_t> : FieldType<uint8_t, VT_UI1, &VARIANT::bVal> {};
template <>
struct AutomationType<uint16_t> : FieldType<uint16_t, VT_UI2, &VARIANT::uiVal> {};
template <>
struct AutomationType<uint32_t> : FieldType<uint32_t, VT_UI4, &VARIANT::ulVal> {};
template <>
struct AutomationType<VARIANT_BOOL> : FieldType<VARIANT_BOOL, VT_BOOL, &VARIANT::boolVal> {};
template <>
struct AutomationType<BSTR> : FieldType<BSTR, VT_BSTR, &VARIANT::bstrVal> {};
template <>
struct AutomationType<IDispatch*> : FieldType<IDispatch*, VT_DISPATCH, &VARIANT::pdispVal> {};
template <>
struct AutomationType<IUnknown*> : FieldType<IUnknown*, VT_UNKNOWN, &VARIANT::punkVal> {};
template <>
struct AutomationType<VARIANT> {
  static constexpr VARTYPE vt = VT_VARIANT;
  static VARIANT& Get(VARIANT& v) { return v; }
};

template <class T>
concept AutomationValue = requires { AutomationType<std::remove_cvref_t<T>>::vt; };

template <class T>
concept AutomationOut = std::is_pointer_v<T> && !AutomationValue<T> &&
                        requires { AutomationType<std::remove_pointer_t<T>>::vt; };

// One member as the dispatcher sees it. `call` receives the object and one
// slot per C++ parameter: a VARIANT of the declared type for a value, a
// VT_BYREF whose byref points at the storage for a pointer.
struct DispatchRow {
  const char* name;
  DISPID id;
  DispatchKind kind;
  std::span<const VARTYPE> params;  // excluding the result; VT_BYREF marks [out]
  VARTYPE result;                   // VT_EMPTY when the member has none
  const char* paramNames;           // "a,b,c" for Describe; may be null
  HRESULT (*call)(void* object, VARIANT* slots);
};

// The row's parameter names, one per listed name ("lKey,pVal" gives two);
// empty when the row names none.
std::vector<std::string> ParamNamesOf(const DispatchRow& row);

namespace detail {

template <class F>
struct MemberSignature;
template <class B, class... A>
struct MemberSignature<HRESULT (B::*)(A...)> {
  using Base = B;
  using Args = std::tuple<A...>;
  static constexpr size_t count = sizeof...(A);
};

template <class A>
constexpr VARTYPE TypeOf() {
  if constexpr (AutomationValue<A>) return AutomationType<std::remove_cvref_t<A>>::vt;
  else if constexpr (AutomationOut<A>) return VARTYPE(AutomationType<std::remove_pointer_t<A>>::vt | VT_BYREF);
  else static_assert(AutomationValue<A>, "parameter type has no automation form");
}

template <class A>
decltype(auto) ArgFrom(VARIANT& slot) {
  if constexpr (AutomationValue<A>) return AutomationType<std::remove_cvref_t<A>>::Get(slot);
  else return static_cast<A>(slot.byref);
}

template <class C, auto Fn, size_t... I>
HRESULT CallWith(void* object, VARIANT* slots, std::index_sequence<I...>) {
  using Sig = MemberSignature<decltype(Fn)>;
  auto* target = static_cast<typename Sig::Base*>(static_cast<C*>(object));
  return (target->*Fn)(ArgFrom<std::tuple_element_t<I, typename Sig::Args>>(slots[I])...);
}

template <class C, auto Fn>
HRESULT Call(void* object, VARIANT* slots) {
  return CallWith<C, Fn>(object, slots, std::make_index_sequence<MemberSignature<decltype(Fn)>::count>{});
}

// Parameter types of Fn, leaving out the last `resultCount` (0 or 1).
template <auto Fn, size_t resultCount>
struct ParamTypes {
  using Sig = MemberSignature<decltype(Fn)>;
  static_assert(Sig::count >= resultCount, "a member with a result needs a pointer parameter for it");
  static constexpr size_t count = Sig::count - resultCount;
  template <size_t... I>
  static constexpr std::array<VARTYPE, count> Make(std::index_sequence<I...>) {
    return {TypeOf<std::tuple_element_t<I, typename Sig::Args>>()...};
  }
  static constexpr std::array<VARTYPE, count> types = Make(std::make_index_sequence<count>{});
};

template <auto Fn>
constexpr VARTYPE ResultType() {
  using Sig = MemberSignature<decltype(Fn)>;
  using Last = std::tuple_element_t<Sig::count - 1, typename Sig::Args>;
  static_assert(AutomationOut<Last>, "the result parameter must be a pointer to an automation type");
  return AutomationType<std::remove_pointer_t<Last>>::vt;
}

}  // namespace detail

// The type-independent part of a table.
class DispatchTableBase {
 public:
  DispatchTableBase(const char* interfaceName, const IID& iid, std::vector<DispatchRow> rows,
                    const char* baseName);

  const char* InterfaceName() const { return interfaceName_; }
  const IID& Iid() const { return iid_; }
  std::span<const DispatchRow> Rows() const { return rows_; }
  // Case-insensitive, as GetIDsOfNames.
  std::optional<DISPID> IdOf(std::u16string_view name) const;
  const DispatchRow* Find(DISPID id, DispatchKind kind) const;
  // Empty when the table is consistent; else one line per fault (a DISPID and
  // kind listed twice, a name with two DISPIDs, a DISPID with two names).
  std::string Check() const;
  // The interface as readable type-library text, one member per line.
  std::string Describe() const;

  HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, DISPID* ids) const;

 protected:
  HRESULT InvokeOn(void* object, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   UINT* argError) const;

 private:
  const char* interfaceName_;
  IID iid_;
  const char* baseName_;
  std::vector<DispatchRow> rows_;
  std::unordered_map<std::u16string, DISPID> byName_;  // lower-case names
};

template <class C>
class DispatchTable : public DispatchTableBase {
 public:
  DispatchTable(const char* interfaceName, const IID& iid, std::initializer_list<DispatchRow> rows,
                const char* baseName = "IDispatch")
      : DispatchTableBase(interfaceName, iid, std::vector<DispatchRow>(rows), baseName) {}

  HRESULT Invoke(C* object, DISPID id, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 UINT* argError) const {
    return InvokeOn(object, id, riid, flags, params, result, argError);
  }

  // A method without a result: every pointer parameter is an [out].
  template <auto Fn>
  static DispatchRow Method(const char* name, DISPID id, const char* paramNames = nullptr) {
    return {name, id, DispatchKind::Method, detail::ParamTypes<Fn, 0>::types, VT_EMPTY, paramNames,
            &detail::Call<C, Fn>};
  }
  // A method whose last parameter receives its result.
  template <auto Fn>
  static DispatchRow Function(const char* name, DISPID id, const char* paramNames = nullptr) {
    return {name, id, DispatchKind::Method, detail::ParamTypes<Fn, 1>::types, detail::ResultType<Fn>(),
            paramNames, &detail::Call<C, Fn>};
  }
  // A property get; parameters before the result are indexes.
  template <auto Fn>
  static DispatchRow Get(const char* name, DISPID id, const char* paramNames = nullptr) {
    return {name, id, DispatchKind::PropertyGet, detail::ParamTypes<Fn, 1>::types, detail::ResultType<Fn>(),
            paramNames, &detail::Call<C, Fn>};
  }
  // A property put; the last parameter is the new value, those before it indexes.
  template <auto Fn>
  static DispatchRow Put(const char* name, DISPID id, const char* paramNames = nullptr) {
    return {name, id, DispatchKind::PropertyPut, detail::ParamTypes<Fn, 0>::types, VT_EMPTY, paramNames,
            &detail::Call<C, Fn>};
  }
};

// IDispatch of `Interface` for class Derived, answered from the table that
//   static const DispatchTable<Derived>& DispatchTableFor(std::type_identity<Interface>);
// returns. List DispatchImpl<Derived, I> among the object's interfaces once per
// dual interface; with two of them, the object's InterfaceTable names the
// default IDispatch: Entry<Derived, IDispatch, IFirst>().
template <class Derived, class Interface>
class DispatchImpl : public Interface {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID riid, OLECHAR** names, UINT count, LCID, DISPID* ids) override {
    return Table().GetIDsOfNames(riid, names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* argError) override {
    return Table().Invoke(static_cast<Derived*>(this), id, riid, flags, params, result, argError);
  }

 private:
  static const DispatchTable<Derived>& Table() { return Derived::DispatchTableFor(std::type_identity<Interface>{}); }
};

// Caller side: looks `name` up and invokes it. `args` are in natural order
// (first argument first); a put passes its value as the named DISPID_PROPERTYPUT
// argument. *argError, when given, is the index into `args` of a bad argument.
// The result, if any, goes to *result (cleared first; may be null).
HRESULT InvokeByName(IDispatch* target, std::u16string_view name, WORD flags, std::span<const Variant> args,
                     Variant* result = nullptr, UINT* argError = nullptr);
inline HRESULT GetProperty(IDispatch* target, std::u16string_view name, Variant* value) {
  return InvokeByName(target, name, DISPATCH_PROPERTYGET, {}, value);
}
inline HRESULT PutProperty(IDispatch* target, std::u16string_view name, const Variant& value) {
  return InvokeByName(target, name, DISPATCH_PROPERTYPUT, std::span<const Variant>(&value, 1));
}

}  // namespace plat::com
