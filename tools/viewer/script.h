#pragma once
// The host program's script: one automation call per line, as a web page's
// script would make them, and the lines it prints.
//
//   Name arg...            a method
//   get_Name [index...]    a property read
//   put_Name [index...] v  a property write; index arguments come before the value
//   wait MS                pump messages for MS milliseconds
// Arguments are numbers (decimal, 0x hex, or with a point for a double),
// double-quoted texts and `null` (no object). Texts take \" \\ \n \r \t and
// \xHH (the character U+00HH). Blank lines and lines starting with '#' do
// nothing.
//
// Each call is bound to its member's row of the dispatch table before it is
// made: the arguments are converted to the member's parameter types there, and
// an [out] parameter takes no argument: the call prints its value after the
// result ("-> 0x00000000 out 1700000000 250 0"). A name the table does not
// know is still sent, and the control's answer printed.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/dispatch_table.h"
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

// What one call answered. `scriptError` is set when the script layer refused
// the call before making it (arguments that do not fit the member); then
// nothing was sent.
struct ScriptCallResult {
  HRESULT hr = S_OK;
  plat::com::Variant result;
  std::vector<plat::com::Variant> outs;  // the [out] parameters, in order
  std::string scriptError;
};

// Makes the call of a Kind::Call line on `control`, whose default interface
// `table` describes. Calling thread: the control's (user-interface) thread;
// the call runs before this returns.
ScriptCallResult RunScriptCall(IDispatch* control, const plat::com::DispatchTableBase& table,
                               const ScriptLine& line);

// "0x00000000 value out a b" as printed after "->" (no leading space).
std::string FormatCallResult(const ScriptCallResult& call);

// A value as the script prints it: numbers as numbers, texts in double
// quotes with the script's escapes, objects as "object" or "null", nothing
// as "".
std::string FormatValue(const VARIANT& value);
// "event NAME arg..." for an event of _IVORNMonitorCtrlEvents, arguments in
// the event's order; an unknown DISPID prints as its number.
std::string FormatEvent(DISPID id, const DISPPARAMS& params);

}  // namespace viewer
