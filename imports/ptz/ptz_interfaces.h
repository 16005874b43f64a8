#pragma once
// The PTZ control's identity as its hosts know it: the class, its dual
// interface and its event interface, the DISPIDs of its members and events,
// and the status codes of event 1 (docs/ptz-control.md).
#include "platform/com/dispatch.h"
#include "platform/com/guid.h"

inline constexpr CLSID CLSID_VORNPTZCtrl = plat::com::Guid("{359742AF-BF34-4379-A084-B7BF0E5F34B0}");

class IVORNPTZCtrl : public IDispatch {
 public:
  static constexpr IID kIid = plat::com::Guid("{BD562F0D-EEA2-442B-BA1E-1C44DDC13180}");
};
class IVORNPTZCtrlEvents : public IDispatch {
 public:
  static constexpr IID kIid = plat::com::Guid("{53F25D9A-B5A9-447D-8696-2670CEAE1C04}");
};
inline constexpr IID IID_IVORNPTZCtrl = IVORNPTZCtrl::kIid;
inline constexpr IID DIID_IVORNPTZCtrlEvents = IVORNPTZCtrlEvents::kIid;

namespace vorn::ptz {

enum PtzDispid : DISPID {
  kDispClose = 2,
  kDispSelectChannel = 3,
  kDispStop = 4,
  kDispMove = 5,
  kDispCameraKey = 9,
  kDispZoom = 11,
  kDispFocus = 12,
  kDispSwitchAuxiliary = 13,
  kDispGotoPreset = 14,
  kDispPresetCount = 15,
  kDispAuxiliaryCount = 16,
  kDispPresetInfo = 18,
  kDispDisplayFlag = 19,
  kDispAuxiliaryInfo = 20,
  kDispSetGroup = 22,
  kDispModelText = 23,
  kDispCapability = 24,
  kDispViewSize = 25,
  kDispAreaZoom = 26,
  kDispRefresh = 27,
  kDispAddPreset = 29,
  kDispGroupCount = 30,
  kDispAbsolutePosition = 31,
  kDispRequestSensorStatus = 32,
  kDispCurrentGroup = 34,
  kDispSetPreset = 35,
  kDispClearPreset = 36,
  kDispCameraName = 37,
  kDispSelectGroup = 38,
  kDispPtzProperty = 40,
  kDispGroupInfo = 41,
  kDispCameraValue = 42,
  kDispLogin = 43,
  kDispPtzCommand = 44,
  kDispSetChannel = 45,
  kDispMiddleButton = 46,
  kDispRelativeMove = 47,
  kDispZoomStep = 48,
  kDispReadings = 49,
};

// Events of IVORNPTZCtrlEvents.
enum PtzEventDispid : DISPID { kEventStatus = 1, kEventBusy = 2, kEventReadings = 3 };

// Codes of event 1.
enum PtzStatus : int32_t {
  kStatusLoggedIn = 1,
  kStatusEnded = 2,
  kStatusModeOn = 4,
  kStatusReady = 5,  // model text, camera name and capability may be read
  kStatusModeOff = 7,
  kStatusReadings = 8,
  kStatusRefresh = 9,
};

}  // namespace vorn::ptz
