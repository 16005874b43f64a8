#pragma once
// What the firing functions of both routes share: their row of the event
// table, checked against the argument types the function passes.
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "automation/member_info.h"
#include "platform/base/types.h"
#include "platform/com/bstr.h"

class IDispatch;

namespace vorn::events {

// The automation type a firing argument travels as.
template <class T>
constexpr VarType VarTypeOf() {
  if constexpr (std::is_same_v<T, LONG>) return VarType::I4;
  else if constexpr (std::is_same_v<T, SHORT>) return VarType::I2;
  else if constexpr (std::is_same_v<T, double>) return VarType::R8;
  else if constexpr (std::is_same_v<T, uint64_t>) return VarType::UI8;
  else if constexpr (std::is_same_v<T, BSTR>) return VarType::Bstr;
  else if constexpr (std::is_same_v<T, IDispatch*>) return VarType::Dispatch;
  else static_assert(sizeof(T) == 0, "no automation form for this event argument");
}

// The table row of the event a firing function is named after: "Fire_" and
// the event's name, as __func__ spells it. Callers look it up once and keep
// it. A name without a row, or arguments other than the row's, is a
// programming error and stops the process, so a firing function can never
// send a wrong DISPID or argument list.
const EventInfo& FiringEvent(const char* firingFunction, std::initializer_list<VarType> argumentTypes);

}  // namespace vorn::events
