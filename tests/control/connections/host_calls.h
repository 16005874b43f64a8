#pragma once
// What a script host does with the control in the end-to-end tests: calls by
// name through IDispatch, the timer-100 drain as its loop, and reads of what
// the simulator was sent.
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "imports/vornnet/wire.h"
#include "platform/com/dispatch_table.h"
#include "platform/ui/message_loop.h"
#include "tools/devsim/device_sim.h"

namespace host_test {

using plat::com::Variant;

inline IDispatch* Dispatch(CVORNMonitorCtrl* ctrl) { return static_cast<IVORNMonitorCtrl2*>(ctrl); }

inline HRESULT Invoke(CVORNMonitorCtrl* ctrl, const char16_t* name, WORD flags, std::initializer_list<Variant> args,
                      Variant* result = nullptr) {
  const std::vector<Variant> list(args);
  return plat::com::InvokeByName(Dispatch(ctrl), name, flags, list, result);
}

inline HRESULT Call(CVORNMonitorCtrl* ctrl, const char16_t* name, std::initializer_list<Variant> args) {
  return Invoke(ctrl, name, DISPATCH_METHOD, args);
}

inline HRESULT ConnectEx2(CVORNMonitorCtrl* ctrl, int key, uint16_t port, const char16_t* user = u"admin",
                          const char16_t* password = u"pw") {
  return Call(ctrl, u"ConnectEx2", {Variant(int32_t(key)), Variant(int32_t(0)), Variant(u"127.0.0.1"),
                                    Variant(int32_t(port)), Variant(user), Variant(password), Variant(int32_t(1))});
}

inline HRESULT Play(CVORNMonitorCtrl* ctrl, int key, int channel, int resolution, int fps) {
  return Call(ctrl, u"Play", {Variant(int32_t(key)), Variant(int32_t(channel)), Variant(int32_t(resolution)),
                              Variant(int32_t(fps))});
}

// The host's loop without a window: timer 100's drain every 5 ms, until
// `done` or `ms` run out.
inline bool DrainUntil(CVORNMonitorCtrl* ctrl, const std::function<bool()>& done, int ms = 8000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    ctrl->DrainDeferredQueue();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The host's loop with the control in a window: the thread's messages
// until `done` or `ms` run out.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 8000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    plat::PumpUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The record state of `key`'s connection, -1 without one.
inline int State(CVORNMonitorCtrl* ctrl, int key) {
  CConnectionRecord* r = ctrl->Connections().FindByKey(key);
  return r ? r->state.load() : -1;
}

// The requests with `code` that the simulator received, whole.
inline std::vector<std::vector<uint8_t>> Sent(devsim::DeviceSimulator& sim, uint16_t code) {
  std::vector<std::vector<uint8_t>> out;
  for (const auto& r : sim.Requests())
    if (r.type == vornnet::wire::kRequest && r.bytes.size() >= 16 && (r.bytes[12] | r.bytes[13] << 8) == code)
      out.push_back(r.bytes);
  return out;
}

}  // namespace host_test
