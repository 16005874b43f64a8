#pragma once
// The PTZ control: an automation object a viewer panel creates in process.
// It opens its own connection to the device (the network library, with the
// challenge-response login) and carries out the panel's calls as the PTZ
// requests of the device protocol; what the device reports comes back as
// events 1 (status), 2 (busy and error codes) and 3 (readings).
//
// Threads: members are called on the host's thread. Queries (counts, names)
// wait for the device's answer, at most kAnswerMs. Events are fired on a
// thread of the control's own, never on the network library's thread, so a
// sink that sends to the host's window never holds up answers.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "imports/ptz/ptz_interfaces.h"
#include "imports/vornnet/vornnet.h"
#include "platform/com/connection_point.h"
#include "platform/com/class_factory.h"
#include "platform/com/dispatch_table.h"

namespace vorn::ptz {

class CVornPtzControl
    : public plat::com::ComObject<CVornPtzControl, plat::com::DispatchImpl<CVornPtzControl, IVORNPTZCtrl>,
                                 IConnectionPointContainer> {
 public:
  static constexpr int kAnswerMs = 3000;

  CVornPtzControl();
  ~CVornPtzControl() override;

  static std::span<const plat::com::InterfaceEntry<CVornPtzControl>> InterfaceTable();
  static const plat::com::DispatchTable<CVornPtzControl>& DispatchTableFor(std::type_identity<IVORNPTZCtrl>);
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  // Members (docs/ptz-control.md).
  HRESULT Login(BSTR address, BSTR siteName, BSTR password, BSTR user, BSTR host, int16_t flag, int16_t siteValue,
                int32_t deviceValue, int32_t port);
  HRESULT Close();
  HRESULT SelectChannel(int16_t channel);
  HRESULT SetChannel(int16_t channel);
  HRESULT SetGroup(int16_t group);
  HRESULT ViewSize(int32_t width, int32_t height);
  HRESULT Stop();
  HRESULT Move(int16_t action, int16_t x, int16_t y);
  HRESULT Zoom(int16_t action, int16_t speed);
  HRESULT Focus(int16_t action, int16_t speed);
  HRESULT AreaZoom(int32_t left, int32_t top, int32_t right, int32_t bottom);
  HRESULT Refresh();
  HRESULT MiddleButton();
  HRESULT CameraKey(int32_t key);
  HRESULT PtzCommand(int16_t command, int16_t a, int16_t b, int16_t c);
  HRESULT RelativeMove(int16_t a, int16_t pan, int16_t tilt);
  HRESULT ZoomStep(int16_t a, int16_t zoom);
  HRESULT AbsolutePosition(double pan, double tilt, double zoom, int16_t* result);
  HRESULT RequestSensorStatus();
  HRESULT Readings(double* x, double* y, double* z);
  HRESULT PresetCount(int16_t* count);
  HRESULT PresetInfo(int16_t number, int16_t* exists, BSTR* name, int16_t* result);
  HRESULT GotoPreset(int16_t number, int16_t* result);
  HRESULT SetPreset(int16_t number, int16_t* result);
  HRESULT ClearPreset(int16_t number, int16_t* result);
  HRESULT AddPreset(BSTR name);
  HRESULT AuxiliaryCount(int16_t* count);
  HRESULT AuxiliaryInfo(int16_t number, int16_t* on, BSTR* name, int16_t* result);
  HRESULT SwitchAuxiliary(int16_t number, int16_t on, int16_t* result);
  HRESULT GroupCount(int16_t* count);
  HRESULT GroupInfo(int16_t index, int16_t* exists, BSTR* name, int16_t* id);
  HRESULT SelectGroup(int16_t id, int16_t* result);
  HRESULT CurrentGroup(int16_t* id);
  HRESULT ModelText(BSTR* text);
  HRESULT CameraName(int16_t channel, BSTR* text);
  HRESULT Capability(int16_t* a, int16_t* b);
  HRESULT PtzProperty(int16_t* value);
  HRESULT CameraValue(int16_t which, int16_t* value);
  HRESULT get_DisplayFlag(int16_t* flag);

 private:
  struct Core;
  static int OnMessage(void* arg, vornnet_msg_t* msg);
  // Sends without waiting; the answer's refusal, if any, becomes event 2.
  HRESULT Send(vornnet_ptz_request r);
  // Sends and waits for the answer; nothing when none came in time. A
  // refusal also fires event 2.
  std::optional<vornnet_ptz_reply_t> Ask(vornnet_ptz_request r);
  vornnet_ptz_request Request(uint16_t operation) const;
  vornnet_ptz_request Request(uint16_t operation, int16_t a) const;
  // Sends; `result` 0 when the request went out, -1 when not.
  HRESULT SendForResult(const vornnet_ptz_request& r, int16_t* result);
  // A count the device answers; 0 for a refusal or no answer.
  HRESULT AskCount(uint16_t operation, int16_t* count);
  void Disconnect();

  std::shared_ptr<Core> core_;
  CVornLiveNetCtl* net_ = nullptr;  // host thread only
  int16_t channel_ = 1, group_ = 0;
  int32_t viewWidth_ = 0, viewHeight_ = 0;
};

// The class table of the library's DllGetClassObject.
std::span<const plat::com::ClassEntry> PtzClasses();

}  // namespace vorn::ptz
