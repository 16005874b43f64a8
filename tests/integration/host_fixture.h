/*
 * Gives each test a fresh control with fake panels and an event sink attached, and turns what the
 * control does into values a test can compare. Calls go in by name, the sink records the events
 * that come back, and Sent shows the requests that reached the simulator. Asynchronous answers
 * need the loop, so tests act, call PumpUntil with a condition, and then check. The control goes
 * before the panels it was given, and its message count must then be zero.
 */
#pragma once
// The host of the end-to-end tests: a control driven by name through
// IDispatch, its events seen on a direct sink, the timer-100 drain as its
// loop, and fake panels that keep what the control told them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "imports/vornnet/wire.h"
#include "platform/com/dispatch_table.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"

namespace integration_test {

namespace w = vornnet::wire;
using events_test::CallLog;
using events_test::DirectSink;
using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

class HostTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    ctrl_->Connections().SetPanels(&panels_);
    sink_ = MakeObject<DirectSink>("host", &log_);
    ComPtr<IConnectionPointContainer> container = ctrl_.As<IConnectionPointContainer>();
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(vorn::IID_IVORNMonitorCtrlEvents, point.Receive()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<IDispatch*>(sink_.Get()), &cookie), S_OK);
  }
  void TearDown() override {
    // Released here and not left to the destructor: members go in reverse order of declaration, so
    // panels_ would be destroyed while the control still held the pointer from SetPanels. The
    // message count below also needs the control gone first.
    ctrl_.Reset();
    EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
    TempRegistryFolderTest::TearDown();
  }

  IDispatch* Dispatch() { return host_test::Dispatch(ctrl_.Get()); }
  HRESULT Call(const char16_t* name, std::initializer_list<Variant> args) { return host_test::Call(ctrl_.Get(), name, args); }
  HRESULT ConnectEx2(int key, uint16_t port, const char16_t* user = u"admin", const char16_t* password = u"pw") {
    return host_test::ConnectEx2(ctrl_.Get(), key, port, user, password);
  }
  HRESULT ConnectUrl(int key, const std::string& url, const char16_t* user = u"admin",
                     const char16_t* password = u"pw") {
    // Widens byte by byte, which is right only for ASCII addresses.
    const std::u16string address(url.begin(), url.end());
    return Call(u"ConnectEx2", {Variant(int32_t(key)), Variant(int32_t(0)), Variant(address), Variant(int32_t(554)),
                                Variant(user), Variant(password), Variant(int32_t(1))});
  }
  HRESULT Play(int key, int channel, int resolution, int fps) {
    return host_test::Play(ctrl_.Get(), key, channel, resolution, fps);
  }
  // The events seen, as "Name(a,b,...)" with integer arguments.
  std::vector<std::string> Events() {
    std::vector<std::string> out;
    for (const auto& c : sink_->Calls()) {
      std::string s = c.name + "(";
      for (size_t i = 0; i < c.args.size(); ++i) {
        int32_t v = 0;
        c.args[i].ToI4(&v);
        char b[16];
        // Values from 0 to 65535 print in decimal, negative and larger ones in hex: 7 gives "7",
        // -268435456 gives "0xF0000000". Expected strings must follow the same split.
        snprintf(b, sizeof b, v < 0 || v > 0xFFFF ? "0x%X" : "%d", unsigned(v));
        s += (i ? "," : "") + std::string(b);
      }
      out.push_back(s + ")");
    }
    return out;
  }
  int Count(const std::string& e) {
    auto all = Events();
    return int(std::count(all.begin(), all.end(), e));
  }
  bool PumpUntil(const std::function<bool()>& done, int ms = 8000) { return host_test::DrainUntil(ctrl_.Get(), done, ms); }
  int State(int key) { return host_test::State(ctrl_.Get(), key); }
  static std::vector<std::vector<uint8_t>> Sent(devsim::DeviceSimulator& sim, uint16_t code) {
    return host_test::Sent(sim, code);
  }
  // The 40 request bytes at offsets 24 to 63, so the message must hold at least 64. Index 11 of
  // the result is byte 35 of the message.
  static std::vector<uint8_t> PlayRequest(const std::vector<uint8_t>& message) {
    return std::vector<uint8_t>(message.begin() + 24, message.begin() + 64);
  }

  ComPtr<CVORNMonitorCtrl> ctrl_;
  CallLog log_;
  ComPtr<DirectSink> sink_;
  FakePanels panels_;
};

}  // namespace integration_test
