#pragma once
// The host program's script: one automation call per line, as a web page's
// script would make them, and the lines it prints.
//
//   Name arg...        a method
//   get_Name           a property read
//   put_Name value     a property write
//   wait MS            pump messages for MS milliseconds
// Arguments are numbers (decimal, 0x hex, or with a point for a double) and
// double-quoted texts (\" and \\ inside). Blank lines and lines starting with
// '#' do nothing.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/variant.h"

namespace viewer {

struct ScriptLine {
  enum class Kind { Nothing, Wait, Call, Error };
  Kind kind = Kind::Nothing;
  std::u16string name;  // the member, without get_/put_
  WORD flags = 0;       // DISPATCH_METHOD, DISPATCH_PROPERTYGET or DISPATCH_PROPERTYPUT
  std::vector<plat::com::Variant> args;
  uint32_t waitMs = 0;
  std::string error;  // Kind::Error: what is wrong with the line
};

ScriptLine ParseScriptLine(std::string_view line);

// A value as the script prints it: numbers as numbers, texts in double
// quotes, objects as "object" or "null", nothing as "".
std::string FormatValue(const VARIANT& value);
// "event NAME arg..." for an event of _IVORNMonitorCtrlEvents, arguments in
// the event's order; an unknown DISPID prints as its number.
std::string FormatEvent(DISPID id, const DISPPARAMS& params);

}  // namespace viewer
