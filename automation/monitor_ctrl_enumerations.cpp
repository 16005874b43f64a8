#include "automation/monitor_ctrl_enumerations.h"

#include <cstdio>
#include <sstream>

namespace vorn {
namespace {

// The device's and the network library's error codes, then the control's
// own (recording and drawing failures).
constexpr EnumValue kErrorCodes[] = {
    {"MON_ERR_NONE", 0x0},
    {"MON_ERR_UNAUTH_IP", 0x1},
    {"MON_ERR_WRONG_PASSWORD", 0x2},
    {"MON_ERR_LOGIN_REFUSED", 0x3},
    {"MON_ERR_INTERNAL", 0x4},
    {"MON_ERR_UNAUTH_CHANNEL", 0x5},
    {"MON_ERR_UNDEFINED", 0x6},
    {"MON_ERR_SERVER_BUSY", 0x7},
    {"MON_ERR_AUTH_LOCKED", 0x9},
    {"MON_ERR_INVALID_CONTENT", 0x10001},
    {"MON_ERR_VS_NOVIDEO", 0x11001},
    {"MON_ERR_VS_CHDISABLE", 0x11002},
    {"MON_ERR_VS_SVRFULL", 0x11003},
    {"MON_ERR_AS_NOAUDIO", 0x12001},
    {"MON_ERR_AS_CHDISABLE", 0x12002},
    {"MON_ERR_AS_SVRFULL", 0x12003},
    {"MON_ERR_VORN_VER", 0x1000000},
    {"MON_ERR_INVALID_PKT", 0x2000000},
    {"MON_ERR_INVALID_CAT", 0x4000000},
    {"MON_ERR_INVALID_CMD", 0x8000000},
    {"MON_ERR_INVALID_OPT", 0x10000000},
    {"MON_ERR_CONNECT_FAIL", 0xF0000000},
    {"MON_ERR_DISCONNECTED", 0xF0000001},
    {"MON_ERR_SOCKET_ERROR", 0xF0000002},
    {"MON_ERR_NO_VIDEO", 0xF0000003},
    {"MON_ERR_SOCKET_SEND", 0xFF000001},
    {"MON_ERR_SOCKET_RECV", 0xFF000002},
    {"MON_ERR_BODY_SIZE", 0xFF000003},
    {"ERR_REC_WRITE_FAILED", 0xFFFF0001},
    {"ERR_DX_CREATE_FAILED", 0xFFFF0002},
    {"ERR_DX_QUERYINTERFACE_FAILED", 0xFFFF0003},
    {"ERR_DX_INIT_FAILED1", 0xFFFF0004},
    {"ERR_DX_INIT_FAILED2", 0xFFFF0005},
};

// VideoReceivingMode, 0 to 5.
constexpr EnumValue kReceiveMethods[] = {
    {"RECEIVE_MODE0", 0},            // kept; video is not paced
    {"RECEIVE_TO_PANELS", 1},        // paced, decoded and drawn in the connection's panel
    {"RECEIVE_TO_HOST", 2},          // the compressed frames go to the host
    {"RECEIVE_MODE3", 3},            // kept; video is not paced
    {"RECEIVE_INFO_ONLY", 4},        // connection information only
    {"RECEIVE_TO_HOST_DEFERRED", 5}, // as 2, handed on the user-interface thread
};

// ViewMode: how a panel places its picture.
constexpr EnumValue kViewModes[] = {
    {"VIEWMODE_FULL", 1},
    {"VIEWMODE_RATIO", 2},
    {"VIEWMODE_CAPTIONAREA", 3},
};

constexpr EnumInfo kEnumerations[] = {
    {"EnumErrorCodeMonitor", kErrorCodes},
    {"EnumContentReceiveMethod", kReceiveMethods},
    {"EnumViewMode", kViewModes},
};

}  // namespace

std::span<const EnumInfo> MonitorCtrlEnumerations() { return kEnumerations; }

std::string DescribeEnumerations() {
  std::ostringstream out;
  for (const EnumInfo& e : kEnumerations) {
    out << "typedef enum " << e.name << " {\n";
    for (size_t i = 0; i < e.values.size(); ++i) {
      char value[16];
      std::snprintf(value, sizeof value, "0x%08X", e.values[i].value);
      out << "  " << e.values[i].name << " = " << value << (i + 1 < e.values.size() ? ",\n" : "\n");
    }
    out << "} " << e.name << ";\n\n";
  }
  return out.str();
}

}  // namespace vorn
