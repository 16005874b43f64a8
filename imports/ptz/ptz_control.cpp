#include "imports/ptz/ptz_control.h"

#include <strings.h>

#include <chrono>
#include <cstring>

#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/text_conversions.h"
#include "platform/com/variant.h"

namespace vorn::ptz {

using plat::com::Variant;

struct CVornPtzControl::Core {
  explicit Core(IConnectionPointContainer* container) : point(container, DIID_IVORNPTZCtrlEvents) {}

  plat::com::ConnectionPoint point;
  std::mutex mu;
  std::condition_variable cv;
  std::deque<std::function<void()>> tasks;  // guarded by mu
  bool stop = false;                        // guarded by mu
  std::mutex askMu;                         // one query at a time
  uint16_t waitingFor = 0;                  // guarded by mu
  std::deque<vornnet_ptz_reply_t> answers;  // guarded by mu
  CVornLiveNetCtl* net = nullptr;           // guarded by mu; the host thread creates and destroys it
  uint16_t channel = 1;                     // guarded by mu
  bool open = false;                        // guarded by mu
  std::string model, cameraName;            // guarded by mu
  int16_t capabilityA = 0, capabilityB = 0; // guarded by mu
  double x = 0, y = 0, z = 0;               // guarded by mu: the last readings

  void Queue(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mu);
    if (stop) return;
    tasks.push_back(std::move(task));
    cv.notify_all();
  }
  void FireStatus(int32_t code, int32_t value = 0) {
    Queue([this, code, value] {
      const Variant args[] = {Variant(code), Variant(value)};
      point.FireDispatch(kEventStatus, args);
    });
  }
  void FireBusy(uint32_t code, int32_t value) {
    Queue([this, code, value] {
      const Variant args[] = {Variant(int32_t(code)), Variant(value)};
      point.FireDispatch(kEventBusy, args);
    });
  }
  void FireReadings(double rx, double ry, double rz) {
    Queue([this, rx, ry, rz] {
      const Variant args[] = {Variant(rx), Variant(ry), Variant(rz)};
      point.FireDispatch(kEventReadings, args);
    });
  }
  void Run() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return stop || !tasks.empty(); });
        if (stop) return;
        task = std::move(tasks.front());
        tasks.pop_front();
      }
      task();
    }
  }

  bool SendLocked(const vornnet_ptz_request& r) { return net && net->SendPtzRequest(r) == 0; }
  std::optional<vornnet_ptz_reply_t> Ask(const vornnet_ptz_request& r) {
    std::lock_guard<std::mutex> one(askMu);
    std::unique_lock<std::mutex> lock(mu);
    answers.clear();
    waitingFor = r.operation;
    if (!SendLocked(r)) {
      waitingFor = 0;
      return std::nullopt;
    }
    const bool got = cv.wait_for(lock, std::chrono::milliseconds(kAnswerMs), [&] { return !answers.empty() || stop; });
    waitingFor = 0;
    if (!got || answers.empty()) return std::nullopt;
    vornnet_ptz_reply_t a = answers.front();
    answers.clear();
    return a;
  }

  // After the login: start PTZ on the channel, then read what hosts read at
  // status 5 so that they need not wait for it.
  void OpenSession() {
    FireStatus(kStatusLoggedIn);
    vornnet_ptz_request r;
    {
      std::lock_guard<std::mutex> lock(mu);
      r.channel = channel;
    }
    r.operation = PTZ_OPEN;
    const auto opened = Ask(r);
    if (!opened || opened->status != PTZ_STATUS_OK) return;  // a refusal fired event 2
    {
      std::lock_guard<std::mutex> lock(mu);
      open = true;
    }
    FireStatus(kStatusModeOn);
    r.operation = PTZ_MODEL_TEXT;
    const auto model = Ask(r);
    r.operation = PTZ_CAMERA_NAME;
    const auto name = Ask(r);
    r.operation = PTZ_CAPABILITY;
    const auto cap = Ask(r);
    {
      std::lock_guard<std::mutex> lock(mu);
      this->model = model ? model->name : "";
      cameraName = name ? name->name : "";
      capabilityA = cap ? int16_t(cap->value) : 0;
      capabilityB = cap ? int16_t(cap->extra) : 0;
    }
    FireStatus(kStatusReady);
  }

  void OnMessage(vornnet_msg_t* m) {
    if (m->type == VORNNET_MSG_ERROR) {
      const uint32_t code = m->error ? m->error->code : m->payloadWord;
      {
        std::lock_guard<std::mutex> lock(mu);
        open = false;
      }
      FireBusy(code, 0);
      return;
    }
    if (m->type != VORNNET_MSG_REPLY) return;
    if (m->param == ACK_CONNECT) {
      Queue([this] { OpenSession(); });
      return;
    }
    if (m->param != ACK_PTZ || !m->payload) return;
    const auto& r = *static_cast<const vornnet_ptz_reply_t*>(m->payload);
    if (r.operation == PTZ_READINGS) {
      {
        std::lock_guard<std::mutex> lock(mu);
        x = r.x, y = r.y, z = r.z;
      }
      FireReadings(r.x, r.y, r.z);
      FireStatus(kStatusReadings);
      return;
    }
    if (r.status != PTZ_STATUS_OK) FireBusy(r.status, r.value);
    bool k360 = false;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (r.operation == waitingFor) {
        answers.push_back(r);
        cv.notify_all();
      }
      k360 = model.find("K360") != std::string::npos;
    }
    // Those recorders move to a preset without reporting where they went:
    // the host refreshes.
    if (k360 && r.status == PTZ_STATUS_OK && r.operation == PTZ_GOTO_PRESET) FireStatus(kStatusRefresh);
  }
};

namespace {

// A device text as the host's string, cut at a character boundary.
BSTR ToBstr(const char* text) {
  BSTR out = nullptr;
  if (FAILED(::AnsiToBstr(text, uint32_t(strnlen(text, kPtzNameSize)), &out))) return nullptr;
  return out;
}

// The host's text into `out`; false when it does not fit whole.
bool FromBstr(BSTR text, char* out, size_t size) { return ::BstrToAnsi(text, out, size) == S_OK; }

}  // namespace

CVornPtzControl::CVornPtzControl() : core_(std::make_shared<Core>(this)) {
  // The worker keeps the core: a fire that is held up in the host's window
  // when the control goes away finishes on its own, after the sinks are gone.
  plat::com::ModuleLock();
  std::thread([core = core_] {
    core->Run();
    plat::com::ModuleUnlock();
  }).detach();
}

CVornPtzControl::~CVornPtzControl() {
  Disconnect();
  core_->point.UnadviseAll();
  std::lock_guard<std::mutex> lock(core_->mu);
  core_->stop = true;
  core_->tasks.clear();
  core_->cv.notify_all();
}

std::span<const plat::com::InterfaceEntry<CVornPtzControl>> CVornPtzControl::InterfaceTable() {
  using plat::com::Entry;
  static const plat::com::InterfaceEntry<CVornPtzControl> table[] = {
      Entry<CVornPtzControl, IVORNPTZCtrl>(),
      Entry<CVornPtzControl, IDispatch, IVORNPTZCtrl>(),
      Entry<CVornPtzControl, IConnectionPointContainer>(),
  };
  return table;
}

HRESULT CVornPtzControl::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  plat::com::ConnectionPoint* points[] = {&core_->point};
  return plat::com::FindConnectionPointIn(points, iid, point);
}

int CVornPtzControl::OnMessage(void* arg, vornnet_msg_t* msg) {
  static_cast<Core*>(arg)->OnMessage(msg);
  msg->sender->FreeMessage(msg);
  return 0;
}

void CVornPtzControl::Disconnect() {
  CVornLiveNetCtl* net = nullptr;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    net = std::exchange(core_->net, nullptr);
    core_->open = false;
  }
  if (net) {
    net->Disconnect();
    DestroyVornLiveNetCtl(&net);
  }
  net_ = nullptr;
}

vornnet_ptz_request CVornPtzControl::Request(uint16_t operation) const {
  vornnet_ptz_request r;
  r.operation = operation;
  r.channel = uint16_t(channel_);
  return r;
}

vornnet_ptz_request CVornPtzControl::Request(uint16_t operation, int16_t a) const {
  vornnet_ptz_request r = Request(operation);
  r.a = a;
  return r;
}

HRESULT CVornPtzControl::Send(vornnet_ptz_request r) {
  std::lock_guard<std::mutex> lock(core_->mu);
  return core_->SendLocked(r) ? S_OK : E_FAIL;
}

std::optional<vornnet_ptz_reply_t> CVornPtzControl::Ask(vornnet_ptz_request r) { return core_->Ask(r); }

HRESULT CVornPtzControl::Login(BSTR address, BSTR siteName, BSTR password, BSTR user, BSTR host, int16_t flag,
                               int16_t siteValue, int32_t deviceValue, int32_t port) {
  (void)siteValue, (void)deviceValue;
  char addr[256], site[64], pass[128], name[64], hostName[256];
  const bool texts = FromBstr(address, addr, sizeof addr) && FromBstr(siteName, site, sizeof site) &&
                     FromBstr(user, name, sizeof name) && FromBstr(host, hostName, sizeof hostName);
  const bool passOk = FromBstr(password, pass, sizeof pass);
  HRESULT hr = S_OK;
  if (!texts || !passOk || !addr[0] || !name[0] || port < 1 || port > 65535) {
    hr = E_INVALIDARG;
  } else {
    Disconnect();
    CVornLiveNetCtl* net = nullptr;
    if (!CreateVornLiveNetCtl(&net, addr, uint16_t(port), name, pass, UNIT_COMPANY_DEFAULT, 0)) {
      hr = E_OUTOFMEMORY;
    } else {
      net->RegisterMessageCallback(2, &CVornPtzControl::OnMessage, core_.get());
      {
        std::lock_guard<std::mutex> lock(core_->mu);
        core_->net = net;
        core_->channel = uint16_t(channel_);
      }
      net_ = net;
      if (net->Login(name, pass, flag) != 0) {
        Disconnect();
        hr = E_FAIL;
      }
    }
  }
  explicit_bzero(pass, sizeof pass);
  return hr;
}

HRESULT CVornPtzControl::Close() {
  bool wasOpen = false;
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    wasOpen = core_->open;
    if (wasOpen) core_->SendLocked(Request(PTZ_CLOSE));
  }
  Disconnect();
  if (wasOpen) core_->FireStatus(kStatusModeOff);
  return S_OK;
}

HRESULT CVornPtzControl::SelectChannel(int16_t channel) {
  if (channel < 1) return E_INVALIDARG;
  channel_ = channel;
  std::lock_guard<std::mutex> lock(core_->mu);
  core_->channel = uint16_t(channel);
  return S_OK;
}
HRESULT CVornPtzControl::SetChannel(int16_t channel) { return SelectChannel(channel); }
HRESULT CVornPtzControl::SetGroup(int16_t group) {
  group_ = group;
  return S_OK;
}
HRESULT CVornPtzControl::ViewSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return E_INVALIDARG;
  viewWidth_ = width, viewHeight_ = height;
  return S_OK;
}

HRESULT CVornPtzControl::Stop() { return Send(Request(PTZ_STOP)); }
HRESULT CVornPtzControl::Move(int16_t action, int16_t x, int16_t y) {
  auto r = Request(PTZ_MOVE);
  r.a = action, r.b = x, r.c = y;
  return Send(r);
}
HRESULT CVornPtzControl::Zoom(int16_t action, int16_t speed) {
  auto r = Request(PTZ_ZOOM);
  r.a = action, r.b = speed;
  return Send(r);
}
HRESULT CVornPtzControl::Focus(int16_t action, int16_t speed) {
  auto r = Request(PTZ_FOCUS);
  r.a = action, r.b = speed;
  return Send(r);
}
HRESULT CVornPtzControl::AreaZoom(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  auto r = Request(PTZ_AREA_ZOOM);
  r.a = left, r.b = top, r.c = right, r.d = bottom;
  return Send(r);
}
// Refresh re-reads the camera's state as at status 5.
HRESULT CVornPtzControl::Refresh() {
  {
    std::lock_guard<std::mutex> lock(core_->mu);
    if (!core_->net) return E_FAIL;
  }
  auto core = core_;
  core_->Queue([core] { core->OpenSession(); });
  return S_OK;
}
// The middle button stops a running move, as a release would.
HRESULT CVornPtzControl::MiddleButton() { return Stop(); }
HRESULT CVornPtzControl::CameraKey(int32_t key) {
  auto r = Request(PTZ_CAMERA_KEY);
  r.a = key;
  return Send(r);
}
HRESULT CVornPtzControl::PtzCommand(int16_t command, int16_t a, int16_t b, int16_t c) {
  auto r = Request(PTZ_COMMAND);
  r.a = command, r.b = a, r.c = b, r.d = c;
  return Send(r);
}
HRESULT CVornPtzControl::RelativeMove(int16_t a, int16_t pan, int16_t tilt) {
  auto r = Request(PTZ_RELATIVE_MOVE);
  r.a = a, r.b = pan, r.c = tilt;
  return Send(r);
}
HRESULT CVornPtzControl::ZoomStep(int16_t a, int16_t zoom) {
  auto r = Request(PTZ_ZOOM_STEP);
  r.a = a, r.b = zoom;
  return Send(r);
}
HRESULT CVornPtzControl::AbsolutePosition(double pan, double tilt, double zoom, int16_t* result) {
  auto r = Request(PTZ_ABSOLUTE);
  r.x = pan, r.y = tilt, r.z = zoom;
  return SendForResult(r, result);
}
HRESULT CVornPtzControl::RequestSensorStatus() {
  const auto a = Ask(Request(PTZ_SENSOR_STATUS));
  if (!a) return E_FAIL;
  if (a->status == PTZ_STATUS_OK) {
    {
      std::lock_guard<std::mutex> lock(core_->mu);
      core_->x = a->x, core_->y = a->y, core_->z = a->z;
    }
    core_->FireReadings(a->x, a->y, a->z);
    core_->FireStatus(kStatusReadings);
  }
  return S_OK;
}
HRESULT CVornPtzControl::Readings(double* x, double* y, double* z) {
  std::lock_guard<std::mutex> lock(core_->mu);
  *x = core_->x, *y = core_->y, *z = core_->z;
  return S_OK;
}

HRESULT CVornPtzControl::SendForResult(const vornnet_ptz_request& r, int16_t* result) {
  const HRESULT hr = Send(r);
  *result = SUCCEEDED(hr) ? 0 : -1;
  return hr;
}

HRESULT CVornPtzControl::AskCount(uint16_t operation, int16_t* count) {
  const auto a = Ask(Request(operation));
  *count = !a || a->status != PTZ_STATUS_OK || a->value < 0 ? 0 : int16_t(std::min<int32_t>(a->value, INT16_MAX));
  return a ? S_OK : E_FAIL;
}

HRESULT CVornPtzControl::PresetCount(int16_t* count) { return AskCount(PTZ_PRESET_COUNT, count); }
HRESULT CVornPtzControl::PresetInfo(int16_t number, int16_t* exists, BSTR* name, int16_t* result) {
  const auto a = Ask(Request(PTZ_PRESET_INFO, number));
  *exists = a && a->status == PTZ_STATUS_OK && a->value == 1;
  *name = *exists ? ToBstr(a->name) : nullptr;
  *result = *exists ? 0 : -1;
  return a ? S_OK : E_FAIL;
}
HRESULT CVornPtzControl::GotoPreset(int16_t number, int16_t* result) {
  return SendForResult(Request(PTZ_GOTO_PRESET, number), result);
}
HRESULT CVornPtzControl::SetPreset(int16_t number, int16_t* result) {
  return SendForResult(Request(PTZ_SET_PRESET, number), result);
}
HRESULT CVornPtzControl::ClearPreset(int16_t number, int16_t* result) {
  return SendForResult(Request(PTZ_CLEAR_PRESET, number), result);
}
HRESULT CVornPtzControl::AddPreset(BSTR name) {
  auto r = Request(PTZ_ADD_PRESET);
  // A name that does not fit is cut at a character boundary.
  if (::BstrToAnsi(name, r.name, sizeof r.name) == E_INVALIDARG || !r.name[0]) return E_INVALIDARG;
  return Send(r);
}
HRESULT CVornPtzControl::AuxiliaryCount(int16_t* count) { return AskCount(PTZ_AUX_COUNT, count); }
HRESULT CVornPtzControl::AuxiliaryInfo(int16_t number, int16_t* on, BSTR* name, int16_t* result) {
  const auto a = Ask(Request(PTZ_AUX_INFO, number));
  const bool exists = a && a->status == PTZ_STATUS_OK && a->value == 1;
  *on = exists && a->extra != 0;
  *name = exists ? ToBstr(a->name) : nullptr;
  *result = exists ? 0 : -1;
  return a ? S_OK : E_FAIL;
}
HRESULT CVornPtzControl::SwitchAuxiliary(int16_t number, int16_t on, int16_t* result) {
  auto r = Request(PTZ_AUX_SWITCH);
  r.a = number, r.b = on;
  return SendForResult(r, result);
}
HRESULT CVornPtzControl::GroupCount(int16_t* count) { return AskCount(PTZ_GROUP_COUNT, count); }
HRESULT CVornPtzControl::GroupInfo(int16_t index, int16_t* exists, BSTR* name, int16_t* id) {
  const auto a = Ask(Request(PTZ_GROUP_INFO, index));
  *exists = a && a->status == PTZ_STATUS_OK && a->value == 1;
  *name = *exists ? ToBstr(a->name) : nullptr;
  *id = *exists ? int16_t(a->extra) : 0;
  return a ? S_OK : E_FAIL;
}
HRESULT CVornPtzControl::SelectGroup(int16_t id, int16_t* result) {
  const auto a = Ask(Request(PTZ_GROUP_SELECT, id));
  *result = a && a->status == PTZ_STATUS_OK ? 0 : -1;
  return a ? S_OK : E_FAIL;
}
HRESULT CVornPtzControl::CurrentGroup(int16_t* id) {
  const auto a = Ask(Request(PTZ_GROUP_CURRENT));
  *id = a && a->status == PTZ_STATUS_OK ? int16_t(a->value) : 0;
  return a ? S_OK : E_FAIL;
}
HRESULT CVornPtzControl::ModelText(BSTR* text) {
  std::lock_guard<std::mutex> lock(core_->mu);
  *text = ToBstr(core_->model.c_str());
  return S_OK;
}
HRESULT CVornPtzControl::CameraName(int16_t, BSTR* text) {
  std::lock_guard<std::mutex> lock(core_->mu);
  *text = ToBstr(core_->cameraName.c_str());
  return S_OK;
}
HRESULT CVornPtzControl::Capability(int16_t* a, int16_t* b) {
  std::lock_guard<std::mutex> lock(core_->mu);
  *a = core_->capabilityA, *b = core_->capabilityB;
  return S_OK;
}
// Neither the camera's property byte nor its value is on the wire: 0.
HRESULT CVornPtzControl::PtzProperty(int16_t* value) {
  *value = 0;
  return S_OK;
}
HRESULT CVornPtzControl::CameraValue(int16_t, int16_t* value) {
  *value = 0;
  return S_OK;
}
// 0: the host shows its camera setup dialog as it placed it.
HRESULT CVornPtzControl::get_DisplayFlag(int16_t* flag) {
  *flag = 0;
  return S_OK;
}

const plat::com::DispatchTable<CVornPtzControl>& CVornPtzControl::DispatchTableFor(std::type_identity<IVORNPTZCtrl>) {
  using C = CVornPtzControl;
  using T = plat::com::DispatchTable<C>;
  static const T table{"IVORNPTZCtrl", IID_IVORNPTZCtrl, {
      T::Method<&C::Close>("Close", kDispClose),
      T::Method<&C::SelectChannel>("SelectChannel", kDispSelectChannel, "channel"),
      T::Method<&C::Stop>("Stop", kDispStop),
      T::Method<&C::Move>("Move", kDispMove, "action,x,y"),
      T::Method<&C::CameraKey>("CameraKey", kDispCameraKey, "key"),
      T::Method<&C::Zoom>("Zoom", kDispZoom, "action,speed"),
      T::Method<&C::Focus>("Focus", kDispFocus, "action,speed"),
      T::Function<&C::SwitchAuxiliary>("SwitchAuxiliary", kDispSwitchAuxiliary, "number,on"),
      T::Function<&C::GotoPreset>("GotoPreset", kDispGotoPreset, "number"),
      T::Function<&C::PresetCount>("PresetCount", kDispPresetCount),
      T::Function<&C::AuxiliaryCount>("AuxiliaryCount", kDispAuxiliaryCount),
      T::Function<&C::PresetInfo>("PresetInfo", kDispPresetInfo, "number,exists,name"),
      T::Get<&C::get_DisplayFlag>("DisplayFlag", kDispDisplayFlag),
      T::Function<&C::AuxiliaryInfo>("AuxiliaryInfo", kDispAuxiliaryInfo, "number,on,name"),
      T::Method<&C::SetGroup>("SetGroup", kDispSetGroup, "group"),
      T::Method<&C::ModelText>("ModelText", kDispModelText, "text"),
      T::Method<&C::Capability>("Capability", kDispCapability, "a,b"),
      T::Method<&C::ViewSize>("ViewSize", kDispViewSize, "width,height"),
      T::Method<&C::AreaZoom>("AreaZoom", kDispAreaZoom, "left,top,right,bottom"),
      T::Method<&C::Refresh>("Refresh", kDispRefresh),
      T::Method<&C::AddPreset>("AddPreset", kDispAddPreset, "name"),
      T::Function<&C::GroupCount>("GroupCount", kDispGroupCount),
      T::Function<&C::AbsolutePosition>("AbsolutePosition", kDispAbsolutePosition, "pan,tilt,zoom"),
      T::Method<&C::RequestSensorStatus>("RequestSensorStatus", kDispRequestSensorStatus),
      T::Function<&C::CurrentGroup>("CurrentGroup", kDispCurrentGroup),
      T::Function<&C::SetPreset>("SetPreset", kDispSetPreset, "number"),
      T::Function<&C::ClearPreset>("ClearPreset", kDispClearPreset, "number"),
      T::Function<&C::CameraName>("CameraName", kDispCameraName, "channel"),
      T::Function<&C::SelectGroup>("SelectGroup", kDispSelectGroup, "id"),
      T::Method<&C::PtzProperty>("PtzProperty", kDispPtzProperty, "value"),
      T::Method<&C::GroupInfo>("GroupInfo", kDispGroupInfo, "index,exists,name,id"),
      T::Method<&C::CameraValue>("CameraValue", kDispCameraValue, "which,value"),
      T::Method<&C::Login>("Login", kDispLogin,
                           "address,siteName,password,user,host,flag,siteValue,deviceValue,port"),
      T::Method<&C::PtzCommand>("PtzCommand", kDispPtzCommand, "command,a,b,c"),
      T::Method<&C::SetChannel>("SetChannel", kDispSetChannel, "channel"),
      T::Method<&C::MiddleButton>("MiddleButton", kDispMiddleButton),
      T::Method<&C::RelativeMove>("RelativeMove", kDispRelativeMove, "a,pan,tilt"),
      T::Method<&C::ZoomStep>("ZoomStep", kDispZoomStep, "a,zoom"),
      T::Method<&C::Readings>("Readings", kDispReadings, "x,y,z"),
  }};
  return table;
}

std::span<const plat::com::ClassEntry> PtzClasses() {
  static const plat::com::ClassEntry classes[] = {
      {&CLSID_VORNPTZCtrl, &plat::com::CreateObject<CVornPtzControl>}};
  return classes;
}

}  // namespace vorn::ptz
