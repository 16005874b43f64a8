#pragma once
// One row per member of an automation interface: what the dispatch code
// looks names up in and what the type library is printed from. Parameter
// types are deduced from the C++ method, so a signature is written once, in
// the interface header.
#include <cstdint>
#include <span>

#include "platform/base/hresult.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"

class IDispatch;
struct VARIANT;

namespace vorn {

enum class MemberKind : uint8_t { Method, PropertyGet, PropertyPut };

// Automation types used on these interfaces. A type-library "long" is 32 bits.
enum class VarType : uint8_t { I2, I4, R8, UI8, Bstr, Dispatch, Variant };

struct ParamInfo {
  VarType type;
  bool out;  // passed by pointer; the callee writes it
};

struct MemberInfo {
  const char* name;        // as GetIDsOfNames matches it (case-insensitively)
  int32_t dispid;
  MemberKind kind;
  std::span<const ParamInfo> params;
  const char* paramNames;  // space-separated, same order as params
};

namespace detail {

template <typename T> struct ParamOf;
template <> struct ParamOf<SHORT> { static constexpr ParamInfo value{VarType::I2, false}; };
template <> struct ParamOf<LONG> { static constexpr ParamInfo value{VarType::I4, false}; };
template <> struct ParamOf<double> { static constexpr ParamInfo value{VarType::R8, false}; };
template <> struct ParamOf<BSTR> { static constexpr ParamInfo value{VarType::Bstr, false}; };
template <> struct ParamOf<IDispatch*> { static constexpr ParamInfo value{VarType::Dispatch, false}; };
template <> struct ParamOf<SHORT*> { static constexpr ParamInfo value{VarType::I2, true}; };
template <> struct ParamOf<LONG*> { static constexpr ParamInfo value{VarType::I4, true}; };
template <> struct ParamOf<double*> { static constexpr ParamInfo value{VarType::R8, true}; };
template <> struct ParamOf<BSTR*> { static constexpr ParamInfo value{VarType::Bstr, true}; };
template <> struct ParamOf<IDispatch**> { static constexpr ParamInfo value{VarType::Dispatch, true}; };
template <> struct ParamOf<VARIANT*> { static constexpr ParamInfo value{VarType::Variant, true}; };

template <typename F> struct Signature;
template <typename C, typename... A> struct Signature<HRESULT (C::*)(A...)> {
  static constexpr ParamInfo params[sizeof...(A) + 1] = {ParamOf<A>::value..., {VarType::I4, false}};
  static constexpr size_t count = sizeof...(A);
};

template <auto M>
constexpr MemberInfo Make(const char* name, int32_t dispid, MemberKind kind, const char* names) {
  using S = Signature<decltype(M)>;
  return {name, dispid, kind, std::span<const ParamInfo>(S::params, S::count), names};
}

}  // namespace detail

template <auto M>
constexpr MemberInfo Method(const char* name, int32_t dispid, const char* names) {
  return detail::Make<M>(name, dispid, MemberKind::Method, names);
}
template <auto M>
constexpr MemberInfo PropertyGet(const char* name, int32_t dispid, const char* names) {
  return detail::Make<M>(name, dispid, MemberKind::PropertyGet, names);
}
template <auto M>
constexpr MemberInfo PropertyPut(const char* name, int32_t dispid, const char* names) {
  return detail::Make<M>(name, dispid, MemberKind::PropertyPut, names);
}

// Events are only described: the firing code packs their arguments.
enum class EventRoutes : uint8_t { Both, ConnectionPointOnly, DeclaredOnly };

struct EventParam {
  VarType type;
  const char* name;
  const char* typeName;  // as the type library spells it ("IServerTime*", "uint64")
};

struct EventInfo {
  const char* name;
  int32_t dispid;
  EventRoutes routes;
  const EventParam* params;
  uint8_t paramCount;
};

}  // namespace vorn
