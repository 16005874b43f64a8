#include "automation/monitor_ctrl_tables.h"

#include <sstream>

namespace vorn {
namespace {

constexpr EventParam kAckReceived[] = {{VT_I4, "ackCode", "long"}, {VT_I4, "param", "long"}};
constexpr EventParam kErrorReceived[] = {{VT_I4, "errorCode", "long"}, {VT_I4, "param", "long"}};
constexpr EventParam kVideoFrameReceived[] = {{VT_DISPATCH, "pIVfi", "IVideoFrameInfo*"}, {VT_UI8, "pFrameData", "uint64"}};
constexpr EventParam kServerTimeReceived[] = {{VT_DISPATCH, "pIST", "IServerTime*"}};
constexpr EventParam kAckReceived2[] = {{VT_I4, "lKey", "long"}, {VT_I4, "ackCode", "long"}, {VT_I4, "param", "long"}};
constexpr EventParam kErrorReceived2[] = {{VT_I4, "lKey", "long"}, {VT_I4, "errorCode", "long"}, {VT_I4, "param", "long"}};
constexpr EventParam kVideoFrameReceived2[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIVfi", "IVideoFrameInfo*"}, {VT_UI8, "pFrameData", "uint64"}};
constexpr EventParam kServerTimeReceived2[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIST", "IServerTime*"}};
constexpr EventParam kMonCleaned[] = {{VT_I4, "lKey", "long"}};
constexpr EventParam kContentListReceived[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIContentList", "IContentList*"}};
constexpr EventParam kMonDVrSSiteListReceived[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIMonDVrSSiteList", "IMonDVrSSiteList*"}};
constexpr EventParam kDVrSSiteInfoReceived[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIMonDVrSSiteInfo", "IMonDVrSSiteInfo*"}};
constexpr EventParam kMonSelected[] = {{VT_I2, "monNo", "short"}};
constexpr EventParam kMouseMoved[] = {{VT_I4, "x", "long"}, {VT_I4, "y", "long"}};
constexpr EventParam kMouseDropped[] = {{VT_I4, "lKey", "long"}, {VT_I4, "x", "long"}, {VT_I4, "y", "long"}};
constexpr EventParam kResolutionChanged[] = {{VT_I2, "resolution", "short"}};
constexpr EventParam kResolutionChanged2[] = {{VT_I4, "lKey", "long"}, {VT_I2, "resolution", "short"}};
constexpr EventParam kTryReconnect2[] = {{VT_I4, "lKey", "long"}};
constexpr EventParam kReconnected2[] = {{VT_I4, "lKey", "long"}};
constexpr EventParam kMonSwapped[] = {{VT_I2, "fromMonNo", "short"}, {VT_I2, "toMonNo", "short"}};
constexpr EventParam kAckGetPtzPos[] = {{VT_R8, "Pan", "double"}, {VT_R8, "Tilt", "double"}, {VT_R8, "Zoom", "double"}};
constexpr EventParam kAckGetPtzPos2[] = {{VT_I4, "lKey", "long"}, {VT_R8, "Pan", "double"}, {VT_R8, "Tilt", "double"}, {VT_R8, "Zoom", "double"}};
constexpr EventParam kFrameRateChanged[] = {{VT_I2, "fps", "short"}};
constexpr EventParam kFrameRateChanged2[] = {{VT_I4, "lKey", "long"}, {VT_I2, "fps", "short"}};
constexpr EventParam kDeviceNameReceived[] = {{VT_DISPATCH, "pIDN", "IDeviceName*"}};
constexpr EventParam kDeviceNameReceived2[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIDN", "IDeviceName*"}};
constexpr EventParam kShowCaptionChanged2[] = {{VT_I4, "lKey", "long"}};
constexpr EventParam kStreamListReceived[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIStreamList", "IStreamList*"}};
constexpr EventParam kPlayStreamChanged[] = {{VT_I4, "lKey", "long"}, {VT_I4, "streamNo", "long"}};
constexpr EventParam kPlayMicWaveCompleted[] = {{VT_I4, "lKey", "long"}};
constexpr EventParam kResolutionMapReceived[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIResolutionMap", "IMonResolutionMap*"}};
constexpr EventParam kMonNVSChannelListReceived[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIMonNvsChannelList", "IMonNVSChannelList*"}};
constexpr EventParam kRecordingFileMade[] = {{VT_I4, "lKey", "long"}, {VT_I2, "Status", "short"}, {VT_BSTR, "filename", "BSTR"}};
constexpr EventParam kAudioFrameReceived[] = {{VT_DISPATCH, "pIAfi", "IAudioFrameInfo*"}, {VT_UI8, "pAudioData", "uint64"}};
constexpr EventParam kAudioFrameReceived2[] = {{VT_I4, "lKey", "long"}, {VT_DISPATCH, "pIAfi", "IAudioFrameInfo*"}, {VT_UI8, "pAudioData", "uint64"}};
constexpr EventParam kAckPtzReceived[] = {{VT_I4, "ackCode", "long"}, {VT_I4, "param", "long"}};
constexpr EventParam kAckPtzReceived2[] = {{VT_I4, "lKey", "long"}, {VT_I4, "ackCode", "long"}, {VT_I4, "param", "long"}};
constexpr EventParam kInstantPlayerMenuSelected[] = {{VT_I4, "lKey", "long"}, {VT_I4, "lPlayTime", "long"}};
constexpr EventParam kServiceChannelGroupChanged[] = {{VT_I4, "lKey", "long"}, {VT_I2, "Count", "short"}, {VT_I2, "index", "short"}};
constexpr EventParam kFisheyeSelected[] = {{VT_I4, "lKey", "long"}, {VT_BSTR, "FishEye", "BSTR"}};

constexpr EventInfo kEvents[] = {
    {"AckReceived", 0x1, EventRoutes::Both, kAckReceived, 2},
    {"ErrorReceived", 0x2, EventRoutes::Both, kErrorReceived, 2},
    {"VideoFrameReceived", 0x3, EventRoutes::Both, kVideoFrameReceived, 2},
    {"ServerTimeReceived", 0x4, EventRoutes::Both, kServerTimeReceived, 1},
    {"AckReceived2", 0x5, EventRoutes::Both, kAckReceived2, 3},
    {"ErrorReceived2", 0x6, EventRoutes::Both, kErrorReceived2, 3},
    {"VideoFrameReceived2", 0x7, EventRoutes::Both, kVideoFrameReceived2, 3},
    {"ServerTimeReceived2", 0x8, EventRoutes::Both, kServerTimeReceived2, 2},
    {"MonCleaned", 0x9, EventRoutes::Both, kMonCleaned, 1},
    {"ContentListReceived", 0xA, EventRoutes::Both, kContentListReceived, 2},
    {"MonDVrSSiteListReceived", 0xB, EventRoutes::Both, kMonDVrSSiteListReceived, 2},
    {"DVrSSiteInfoReceived", 0xC, EventRoutes::Both, kDVrSSiteInfoReceived, 2},
    {"MonSelected", 0xD, EventRoutes::Both, kMonSelected, 1},
    {"MonLooped", 0xE, EventRoutes::Both, nullptr, 0},
    {"MouseMoved", 0xF, EventRoutes::Both, kMouseMoved, 2},
    {"MouseDropped", 0x10, EventRoutes::Both, kMouseDropped, 3},
    {"ResolutionChanged", 0x11, EventRoutes::Both, kResolutionChanged, 1},
    {"ResolutionChanged2", 0x12, EventRoutes::Both, kResolutionChanged2, 2},
    {"TryReconnect", 0x13, EventRoutes::Both, nullptr, 0},
    {"Reconnected", 0x14, EventRoutes::Both, nullptr, 0},
    {"TryReconnect2", 0x15, EventRoutes::Both, kTryReconnect2, 1},
    {"Reconnected2", 0x16, EventRoutes::Both, kReconnected2, 1},
    {"MonSwapped", 0x17, EventRoutes::Both, kMonSwapped, 2},
    {"AckGetPtzPos", 0x18, EventRoutes::Both, kAckGetPtzPos, 3},
    {"AckGetPtzPos2", 0x19, EventRoutes::Both, kAckGetPtzPos2, 4},
    {"FrameRateChanged", 0x1A, EventRoutes::Both, kFrameRateChanged, 1},
    {"FrameRateChanged2", 0x1B, EventRoutes::Both, kFrameRateChanged2, 2},
    {"DeviceNameReceived", 0x1C, EventRoutes::Both, kDeviceNameReceived, 1},
    {"DeviceNameReceived2", 0x1D, EventRoutes::Both, kDeviceNameReceived2, 2},
    {"ShowCaptionChanged", 0x1E, EventRoutes::Both, nullptr, 0},
    {"ShowCaptionChanged2", 0x1F, EventRoutes::Both, kShowCaptionChanged2, 1},
    {"StreamListReceived", 0x20, EventRoutes::Both, kStreamListReceived, 2},
    {"PlayStreamChanged", 0x21, EventRoutes::Both, kPlayStreamChanged, 2},
    {"PlayMicWaveCompleted", 0x22, EventRoutes::Both, kPlayMicWaveCompleted, 1},
    {"ResolutionMapReceived", 0x23, EventRoutes::ConnectionPointOnly, kResolutionMapReceived, 2},
    {"MonNVSChannelListReceived", 0x24, EventRoutes::Both, kMonNVSChannelListReceived, 2},
    {"RecordingFileMade", 0x25, EventRoutes::Both, kRecordingFileMade, 3},
    {"AudioFrameReceived", 0x26, EventRoutes::ConnectionPointOnly, kAudioFrameReceived, 2},
    {"AudioFrameReceived2", 0x27, EventRoutes::ConnectionPointOnly, kAudioFrameReceived2, 3},
    {"CloseFullScreen", 0x28, EventRoutes::ConnectionPointOnly, nullptr, 0},
    {"AckPtzReceived", 0x29, EventRoutes::Both, kAckPtzReceived, 2},
    {"AckPtzReceived2", 0x2A, EventRoutes::Both, kAckPtzReceived2, 3},
    {"InstantPlayerMenuSelected", 0x2B, EventRoutes::Both, kInstantPlayerMenuSelected, 2},
    {"ServiceChannelGroupChanged", 0x2C, EventRoutes::Both, kServiceChannelGroupChanged, 3},
    {"ChannelOpenPrevented", 0x2D, EventRoutes::DeclaredOnly, nullptr, 0},
    {"MouseDblClicked", 0x2E, EventRoutes::Both, nullptr, 0},
    {"FisheyeSelected", 0x2F, EventRoutes::Both, kFisheyeSelected, 2},
};

}  // namespace

std::span<const EventInfo> IVORNMonitorCtrlEvents() { return kEvents; }

}  // namespace vorn
