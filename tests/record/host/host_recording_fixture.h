/*
 * Sets up a control the way a container would: a host window, an event sink advised on the
 * control's connection point, then in-place activation. Tests connect and play a simulator
 * channel, call methods by name, and use Pump to keep messages flowing while they wait for a state
 * or an event. Events gather in the sink and are read back filtered. Teardown undoes the steps in
 * reverse before it deletes the scratch folder.
 */
#pragma once
// A host with the control in a real window, its direct sink, and the calls a
// host makes to record simulator channels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/codepage.h"
#include "platform/com/dispatch_table.h"
#include "platform/ui/message_loop.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"
#include "tests/record/support/media_fixtures.h"

namespace hostrec {

namespace fs = std::filesystem;
using events_test::CallLog;
using events_test::DirectSink;
using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

// The command goes through the shell, so callers must quote paths. Output is kept as raw bytes,
// zeros included. If the pipe cannot be opened the result is empty and the status is left
// untouched, so callers give it a value first.
inline std::string Capture(const std::string& command, int* status) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    *status = pclose(pipe);
  }
  return out;
}

// Text that is not valid UTF-8 becomes an empty string.
inline std::u16string U16(const std::string& s) { return plat::DecodeText(plat::CP_UTF8, s).value_or(u""); }

// One event as the host saw it: integer arguments, and the text of a BSTR.
struct Seen {
  std::string name;
  std::vector<int32_t> ints;
  // Holds the last BSTR argument if an event carries more than one.
  std::string text;
};

class HostRecordingTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    // The process id keeps test processes that run side by side out of each other's folders.
    folder_ = fs::temp_directory_path() / ("vorn_host_rec_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    ASSERT_TRUE(host_.Create(nullptr, RECT{0, 0, 410, 310}, WS_POPUP | WS_VISIBLE));
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    sink_ = MakeObject<DirectSink>("host", &log_);
    ComPtr<IConnectionPointContainer> container = ctrl_.As<IConnectionPointContainer>();
    ASSERT_EQ(container->FindConnectionPoint(vorn::IID_IVORNMonitorCtrlEvents, point_.Receive()), S_OK);
    // The sink is connected before activation, so events raised while the control activates are
    // seen as well.
    ASSERT_EQ(point_->Advise(static_cast<IDispatch*>(sink_.Get()), &cookie_), S_OK);
    const RECT all{0, 0, 410, 310};
    ASSERT_EQ(ctrl_.As<IOleObject>()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host_.m_hWnd, &all), S_OK);
  }
  void TearDown() override {
    // The null checks matter because TearDown also runs after a failed ASSERT in SetUp. The
    // control is closed and released while its host window still exists.
    if (point_) point_->Unadvise(cookie_);
    if (ctrl_) ctrl_.As<IOleObject>()->Close(OLECLOSE_NOSAVE);
    ctrl_.Reset();
    if (host_.m_hWnd) host_.DestroyWindow();
    fs::remove_all(folder_);
    TempRegistryFolderTest::TearDown();
  }
  HRESULT Invoke(const char16_t* name, WORD flags, std::initializer_list<Variant> args) {
    return host_test::Invoke(ctrl_.Get(), name, flags, args);
  }
  HRESULT Call(const char16_t* name, std::initializer_list<Variant> args) { return host_test::Call(ctrl_.Get(), name, args); }
  // The host's loop, for `ms` or until `done`.
  bool Pump(int ms, const std::function<bool()>& done = nullptr) {
    // Uses the real steady clock, since the simulator and the control's work run in real time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      plat::PumpUntilIdle();
      if (done && done()) return true;
      // At the deadline, a wait with a condition has failed and returns false; a plain wait for
      // time returns true.
      if (std::chrono::steady_clock::now() > end) return !done;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::vector<events_test::Call> FileMade() {
    std::vector<events_test::Call> out;
    for (auto& c : sink_->Calls())
      if (c.name == "RecordingFileMade") out.push_back(c);
    return out;
  }
  // The recording events (file made, errors), in the order they came.
  std::vector<Seen> RecordingEvents() {
    std::vector<Seen> out;
    for (auto& c : sink_->Calls()) {
      if (c.name != "RecordingFileMade" && c.name != "ErrorReceived2" && c.name != "ErrorReceived") continue;
      Seen s{c.name, {}, {}};
      for (const Variant& a : c.args) {
        if (a.vt == VT_BSTR) {
          s.text = plat::EncodeText(plat::CP_UTF8, std::u16string_view(a.bstrVal, SysStringLen(a.bstrVal))).value_or("");
        } else {
          // An argument that cannot be converted stays 0, so the positions of the integers still
          // match the event.
          int32_t v = 0;
          a.ToI4(&v);
          s.ints.push_back(v);
        }
      }
      out.push_back(s);
    }
    return out;
  }
  // Connects `key` to the simulator and plays `channel`.
  void ConnectAndPlay(devsim::DeviceSimulator& sim, int key, int channel) {
    // An ASSERT in a helper leaves only the helper. Callers must check HasFatalFailure before they
    // go on.
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), key, sim.Port()), S_OK);
    ASSERT_TRUE(Pump(8000, [&] {
      CConnectionRecord* r = ctrl_->Connections().FindByKey(key);
      // The record may not exist yet while the connection is being made, so null counts as "not
      // logged in".
      return r && r->state.load() == kStateLoggedIn;
    }));
    ASSERT_EQ(Call(u"Play", {Variant(int32_t(key)), Variant(int32_t(channel)), Variant(int32_t(5)), Variant(int32_t(10))}),
              S_OK);
    ASSERT_TRUE(Pump(8000, [&] { return ctrl_->Connections().FindByKey(key)->state.load() == kStatePlaying; }));
  }
  HRESULT StartRecordingEx(int key, const std::string& folder, const std::string& name) {
    const std::u16string dir = U16(folder), file = U16(name);
    return Call(u"StartRecordingEx", {Variant(int32_t(key)), Variant(dir.c_str()), Variant(file.c_str()), Variant(int32_t(0))});
  }
  // Every entry under `dir`, relative, sorted.
  static std::vector<std::string> Entries(const fs::path& dir) {
    // Includes subfolders as entries of their own; sorting makes the list comparable, as the
    // iterator's order is unspecified.
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(dir)) out.push_back(fs::relative(e.path(), dir).string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path folder_;
  plat::Window host_;
  ComPtr<CVORNMonitorCtrl> ctrl_;
  CallLog log_;
  ComPtr<DirectSink> sink_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace hostrec
