#pragma once
// The enumerations of the type library: names hosts and scripts use for the
// numbers the control passes (error codes of ErrorReceived, the receiving
// modes of VideoReceivingMode, the view modes of ViewMode). The numbers are
// the ones the control's code uses; each list is fixed, since hosts store
// them. Pure data; any thread.
#include <cstdint>
#include <span>
#include <string>

namespace vorn {

struct EnumValue {
  const char* name;
  uint32_t value;  // written in hexadecimal, as a 32-bit pattern
};

struct EnumInfo {
  const char* name;
  std::span<const EnumValue> values;
};

// EnumErrorCodeMonitor, EnumContentReceiveMethod, EnumViewMode, in that order.
std::span<const EnumInfo> MonitorCtrlEnumerations();
// The enumerations as the type library lists them, one typedef each.
std::string DescribeEnumerations();

}  // namespace vorn
