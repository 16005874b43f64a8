/*
 * Carries calls to the PTZ control and its events back. CPtzDispatchLink packs arguments into
 * variants, invokes by DISPID and reads answers from the result or from by-reference variants.
 * CVORNPtzEventHandler runs on the control's thread and passes events on as messages to the window
 * it holds. Create() sets up both directions, and Destroy() cuts off the events before it lets go
 * of the objects.
 */
#include "viewer/panel/ptz_host.h"

#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/connection_point.h"
#include "platform/com/text_conversions.h"
#include "platform/com/variant.h"
#include "platform/ui/message_loop.h"
#include "viewer/window_link.h"

namespace vorn::viewer {

using plat::com::Variant;
using namespace vorn::ptz;

namespace {
// Private message numbers above WM_USER; the panel's window procedure has to use the same values.
constexpr UINT kMsgStatus = 0x52C, kMsgBusy = 0x52D, kMsgReadings = 0x52E;
constexpr size_t kTextBytes = 128;  // the control's texts, cut at a character boundary

// Only E_INVALIDARG gives an empty string outright. After any other result the buffer is taken as
// it stands, which is how a cut text still gets through.
std::string FromBstr(BSTR text) {
  char out[kTextBytes] = {};
  if (::BstrToAnsi(text, out, sizeof out) == E_INVALIDARG) return {};
  return out;
}
// If the conversion fails, the variant goes out as constructed, without a string, and the call is
// still made.
Variant Text(const std::string& s) {
  BSTR b = nullptr;
  Variant v;
  if (SUCCEEDED(::AnsiToBstr(s.c_str(), uint32_t(s.size()), &b))) {
    v.vt = VT_BSTR;
    v.bstrVal = b;
  }
  return v;
}
// Clamps instead of wrapping: 40000 becomes 32767, where a bare cast would give -25536 and turn
// the direction round.
int16_t Short(int v) { return int16_t(std::clamp(v, -32768, 32767)); }
}  // namespace

// --- Events -----------------------------------------------------------------------

const plat::com::DispatchTable<CVORNPtzEventHandler>& CVORNPtzEventHandler::DispatchTableFor(
    std::type_identity<IVORNPTZCtrlEvents>) {
  using H = CVORNPtzEventHandler;
  using T = plat::com::DispatchTable<H>;
  // Built on the first call and shared from then on. Events 4 to 6 need entries as well, so that
  // OnIgnored can answer them with S_OK.
  static const T table{"IVORNPTZCtrlEvents", DIID_IVORNPTZCtrlEvents, {
      T::Method<&H::OnStatus>("Status", kEventStatus, "a,b"),
      T::Method<&H::OnBusy>("Busy", kEventBusy, "a,b"),
      T::Method<&H::OnReadings>("Readings", kEventReadings, "x,y,z"),
      T::Method<&H::OnIgnored>("Event4", 4, "v"),
      T::Method<&H::OnIgnored>("Event5", 5, "v"),
      T::Method<&H::OnIgnored>("Event6", 6, "v"),
  }};
  return table;
}

HRESULT CVORNPtzEventHandler::OnStatus(int32_t a, int32_t b) {
  // The send holds the control's thread until the window has handled the message, so the
  // user-interface thread must not be waiting for that thread meanwhile. The step through uint32_t
  // keeps a negative code from being sign-extended in a 64-bit WPARAM: -1 arrives as 0xFFFFFFFF.
  if (HWND w = window_.load()) ::SendMessage(w, kMsgStatus, WPARAM(uint32_t(a)), LPARAM(b));
  return S_OK;
}
HRESULT CVORNPtzEventHandler::OnBusy(int32_t a, int32_t b) {
  // Both values travel inside the message itself, so this one can be posted and the control's
  // thread goes on at once.
  if (HWND w = window_.load()) ::PostMessage(w, kMsgBusy, WPARAM(uint32_t(a)), LPARAM(b));
  return S_OK;
}
HRESULT CVORNPtzEventHandler::OnReadings(double x, double y, double z) {
  // The array sits on this stack frame. A post would deliver a dead address, and a receiver that
  // wants the values later must copy them before it returns.
  const double record[3] = {x, y, z};
  if (HWND w = window_.load()) ::SendMessage(w, kMsgReadings, 0, LPARAM(record));
  return S_OK;
}

// --- Calls by DISPID --------------------------------------------------------------

HRESULT CPtzDispatchLink::Call(DISPID id, std::initializer_list<Variant> args, Variant* result) {
  if (!d_) return E_POINTER;
  // DISPPARAMS holds arguments last first, while callers list them in the control's parameter
  // order: Move(0, 10, 20) is stored as 20, 10, 0.
  std::vector<Variant> reversed(args.begin(), args.end());
  std::reverse(reversed.begin(), reversed.end());
  DISPPARAMS p{reversed.data(), nullptr, UINT(reversed.size()), 0};
  return d_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, result, nullptr, nullptr);
}

// Commands like this one drop the HRESULT, so a failed or missing control goes unnoticed by the
// caller.
void CPtzDispatchLink::Move(int action, int x, int y) { Call(kDispMove, {Short(action), Short(x), Short(y)}); }
void CPtzDispatchLink::Zoom(int action, int speed) { Call(kDispZoom, {Short(action), Short(speed)}); }
void CPtzDispatchLink::Focus(int action, int speed) { Call(kDispFocus, {Short(action), Short(speed)}); }
void CPtzDispatchLink::Stop() { Call(kDispStop, {}); }
void CPtzDispatchLink::Close() { Call(kDispClose, {}); }
void CPtzDispatchLink::AreaZoom(int left, int top, int right, int bottom) {
  // Passed as 32-bit values, so Short() does not limit these coordinates.
  Call(kDispAreaZoom, {int32_t(left), int32_t(top), int32_t(right), int32_t(bottom)});
}
void CPtzDispatchLink::Refresh() { Call(kDispRefresh, {}); }
void CPtzDispatchLink::MiddleButton() { Call(kDispMiddleButton, {}); }

std::string CPtzDispatchLink::ModelText() {
  BSTR text = nullptr;
  // The control allocates the string and the caller owns it, hence the SysFreeString once the text
  // is copied.
  if (FAILED(Call(kDispModelText, {Variant::ByRef(VT_BSTR, &text)}))) return {};
  std::string out = FromBstr(text);
  SysFreeString(text);
  return out;
}
std::string CPtzDispatchLink::CameraName() {
  Variant r;
  // The type is checked before bstrVal is read, because another type would have its bits taken for
  // a pointer. The string belongs to r here, so it is not freed by hand.
  if (FAILED(Call(kDispCameraName, {int16_t(0)}, &r)) || r.vt != VT_BSTR) return {};
  return FromBstr(r.bstrVal);
}

namespace {
// Reads the union only as a 16-bit value; any other type counts as 0.
int ShortResult(const Variant& r) { return r.vt == VT_I2 ? r.iVal : 0; }
}  // namespace

int CPtzDispatchLink::PresetCount() {
  Variant r;
  return SUCCEEDED(Call(kDispPresetCount, {}, &r)) ? ShortResult(r) : 0;
}
int CPtzDispatchLink::PresetInfo(int number, std::string* name) {
  // Starts at 0, so a call that leaves it untouched reports the preset as missing. The name is
  // written even when the answer is -1, so callers must go by the return value.
  int16_t exists = 0;
  BSTR text = nullptr;
  Variant r;
  const HRESULT hr =
      Call(kDispPresetInfo, {Short(number), Variant::ByRef(VT_I2, &exists), Variant::ByRef(VT_BSTR, &text)}, &r);
  if (name) *name = FromBstr(text);
  SysFreeString(text);
  return SUCCEEDED(hr) && exists ? 0 : -1;
}
void CPtzDispatchLink::GotoPreset(int number) { Call(kDispGotoPreset, {Short(number)}); }
void CPtzDispatchLink::SetPreset(int number) { Call(kDispSetPreset, {Short(number)}); }
void CPtzDispatchLink::ClearPreset(int number) { Call(kDispClearPreset, {Short(number)}); }
void CPtzDispatchLink::AddPreset(const std::string& name) { Call(kDispAddPreset, {Text(name)}); }
int CPtzDispatchLink::AuxiliaryCount() {
  Variant r;
  return SUCCEEDED(Call(kDispAuxiliaryCount, {}, &r)) ? ShortResult(r) : 0;
}
int CPtzDispatchLink::AuxiliaryInfo(int number, std::string* name) {
  int16_t on = 0;
  BSTR text = nullptr;
  Variant r;
  const HRESULT hr =
      Call(kDispAuxiliaryInfo, {Short(number), Variant::ByRef(VT_I2, &on), Variant::ByRef(VT_BSTR, &text)}, &r);
  if (name) *name = FromBstr(text);
  SysFreeString(text);
  // Success hangs on the returned short being 0, not on a by-reference flag as with presets and
  // groups.
  return SUCCEEDED(hr) && ShortResult(r) == 0 ? 0 : -1;
}
void CPtzDispatchLink::SwitchAuxiliary(int number, int on) { Call(kDispSwitchAuxiliary, {Short(number), Short(on)}); }
int CPtzDispatchLink::GroupCount() {
  Variant r;
  return SUCCEEDED(Call(kDispGroupCount, {}, &r)) ? ShortResult(r) : 0;
}
int CPtzDispatchLink::GroupInfo(int number, std::string* name, int* id) {
  int16_t exists = 0, gid = 0;
  BSTR text = nullptr;
  const HRESULT hr = Call(kDispGroupInfo, {Short(number), Variant::ByRef(VT_I2, &exists),
                                           Variant::ByRef(VT_BSTR, &text), Variant::ByRef(VT_I2, &gid)});
  // Name and id may each be null when the caller wants only the other. Both are written before
  // success is known.
  if (name) *name = FromBstr(text);
  if (id) *id = gid;
  SysFreeString(text);
  return SUCCEEDED(hr) && exists ? 0 : -1;
}
void CPtzDispatchLink::SelectGroup(int number) { Call(kDispSelectGroup, {Short(number)}); }
int CPtzDispatchLink::CurrentGroup() {
  Variant r;
  return SUCCEEDED(Call(kDispCurrentGroup, {}, &r)) ? ShortResult(r) : 0;
}
// Same call as ViewSize(), so the later of the two sets the size the control works with.
void CPtzDispatchLink::SetAreaZoomSize(int width, int height) { ViewSize(width, height); }
void CPtzDispatchLink::CameraKey(int key) { Call(kDispCameraKey, {int32_t(key)}); }
void CPtzDispatchLink::PtzCommand(int command, int a, int b, int c) {
  Call(kDispPtzCommand, {Short(command), Short(a), Short(b), Short(c)});
}
void CPtzDispatchLink::RelativeMove(int a, int pan, int tilt) {
  Call(kDispRelativeMove, {Short(a), Short(pan), Short(tilt)});
}
void CPtzDispatchLink::ZoomStep(int a, int zoom) { Call(kDispZoomStep, {Short(a), Short(zoom)}); }
void CPtzDispatchLink::AbsolutePosition(double pan, double tilt, double zoom) {
  Call(kDispAbsolutePosition, {pan, tilt, zoom});
}
void CPtzDispatchLink::RequestSensorStatus() { Call(kDispRequestSensorStatus, {}); }
bool CPtzDispatchLink::Capability(int* a, int* b) {
  // VT_I2 makes the control write two bytes, so it gets 16-bit locals; pointing it at the caller's
  // int would fill only half. The outputs change only on success and must not be null.
  int16_t x = 0, y = 0;
  if (FAILED(Call(kDispCapability, {Variant::ByRef(VT_I2, &x), Variant::ByRef(VT_I2, &y)}))) return false;
  *a = x, *b = y;
  return true;
}
bool CPtzDispatchLink::Readings(double* x, double* y, double* z) {
  // A double matches VT_R8, so the control writes straight into the caller's variables, which may
  // therefore have changed even when this returns false.
  return SUCCEEDED(Call(kDispReadings, {Variant::ByRef(VT_R8, x), Variant::ByRef(VT_R8, y), Variant::ByRef(VT_R8, z)}));
}
void CPtzDispatchLink::SelectChannel(int channel) { Call(kDispSelectChannel, {Short(channel)}); }
void CPtzDispatchLink::SetChannel(int channel) { Call(kDispSetChannel, {Short(channel)}); }
void CPtzDispatchLink::SetGroup(int group) { Call(kDispSetGroup, {Short(group)}); }
void CPtzDispatchLink::ViewSize(int width, int height) { Call(kDispViewSize, {int32_t(width), int32_t(height)}); }
bool CPtzDispatchLink::Login(const PtzLogin& l) {
  Variant password = Text(l.password);
  // The list must keep the control's parameter order. The port goes as 32 bits because Short()
  // would turn 40000 into 32767. True means that the call itself succeeded.
  const HRESULT hr = Call(kDispLogin, {Text(l.address), Text(l.siteName), password, Text(l.user), Text(l.host),
                                       Short(l.flag), Short(l.siteValue), int32_t(l.deviceValue), int32_t(l.port)});
  return SUCCEEDED(hr);
}

// --- Creation and teardown --------------------------------------------------------

bool CPanelPtzHost::Create(HWND window) {
  // A repeated Create() starts from nothing, so an earlier advice is ended before its handler and
  // cookie are overwritten.
  Destroy();
  // In process only: whatever is registered out of process or elsewhere
  // would receive the device's login.
  plat::com::ComPtr<IUnknown> control;
  if (FAILED(plat::com::CoCreateInstance(CLSID_VORNPTZCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                         control.ReceiveVoid())) ||
      !control)
    return false;
  plat::com::ComPtr<IDispatch> dispatch;
  // Calls go through Invoke alone, so plain IDispatch serves when the control's own interface is
  // not offered. If both fail, the local pointer releases the control and the members stay empty.
  if (FAILED(control->QueryInterface(IID_IVORNPTZCtrl, dispatch.ReceiveVoid())) &&
      FAILED(control->QueryInterface(IID_IDispatch, dispatch.ReceiveVoid())))
    return false;
  control_ = control;
  handler_ = plat::com::MakeObject<CVORNPtzEventHandler>();
  // Without advice the panel goes on without events.
  if (auto container = control_.As<IConnectionPointContainer>())
    if (SUCCEEDED(container->FindConnectionPoint(DIID_IVORNPTZCtrlEvents, point_.Receive())) &&
        FAILED(point_->Advise(handler_.Get(), &cookie_)))
      point_.Reset();
  // Events that arrive between the advice and this line find no window and are dropped.
  handler_->SetWindow(window);
  link_ = std::make_unique<CPtzDispatchLink>(dispatch.Get());
  return true;
}

void CPanelPtzHost::Destroy() {
  // Comes first, so that events arriving during the teardown find no window.
  if (handler_) handler_->SetWindow(nullptr);
  // A failed Advise empties point_, so cookie_ is a real one whenever this runs.
  if (point_) point_->Unadvise(cookie_);
  point_.Reset();
  cookie_ = 0;
  // Pointers handed out by Link() end here; whoever holds one must drop it before this call.
  link_.reset();
  control_.Reset();
  handler_.Reset();
}

}  // namespace vorn::viewer
