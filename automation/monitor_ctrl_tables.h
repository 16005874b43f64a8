#pragma once
// Member tables of the control's automation interfaces and of its event
// interface. DISPIDs are fixed here once; hosts and stored scripts rely on
// them, so a member never changes its number.
#include <span>
#include <string>

#include "automation/member_info.h"

namespace vorn {

// Identifiers in registry form ("{...}").
inline constexpr const char* kClsidVORNMonitorCtrl = "{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}";
inline constexpr const char* kLibidVORNMONITORLib = "{60AB5B50-1710-406E-A308-912386B49EA3}";
inline constexpr const char* kIidIVORNMonitorCtrl = "{5C0E7A31-8D2B-4F6A-9E13-6B2D4A7C9F01}";
inline constexpr const char* kIidIVORNMonitorCtrl2 = "{5C0E7A32-8D2B-4F6A-9E13-6B2D4A7C9F02}";
inline constexpr const char* kDiidIVORNMonitorCtrlEvents = "{F4D48BD7-57C6-4CF7-8749-F707FD2132E4}";
inline constexpr const char* kIidIVORNMonitorCtrlEventsDirect = "{F4D48BD7-57C6-4CF7-8749-F707FD2132E5}";

// The members of IVORNMonitorCtrl (44 functions: a property's get and put
// count as two).
std::span<const MemberInfo> IVORNMonitorCtrlMembers();
// Every member of IVORNMonitorCtrl2: those of IVORNMonitorCtrl first, then
// its own.
std::span<const MemberInfo> IVORNMonitorCtrl2Members();
// The 47 events of _IVORNMonitorCtrlEvents in DISPID order.
std::span<const EventInfo> IVORNMonitorCtrlEvents();

// The member of `table` called `name` (case-insensitive) of `kind`; null
// when there is none.
const MemberInfo* FindMember(std::span<const MemberInfo> table, const char* name, MemberKind kind);

// The type library in its human-readable form: the library, the two dual
// interfaces, the event interface and the coclass.
std::string PrintTypeLibrary();

}  // namespace vorn
