// The PTZ control as a host sees it: registered by its library, created in
// process through the registry, driven by DISPID and by name, and reporting
// through its event interface, against the device simulator over loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "imports/ptz/ptz_interfaces.h"
#include "platform/base/library.h"
#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_table.h"
#include "platform/com/variant.h"
#include "platform/registry/registry.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/imports/ptz/ptz_library.h"
#include "tools/devsim/device_sim.h"

namespace {

using plat::com::ComPtr;
using plat::com::Variant;
using namespace vorn::ptz;

const char* kPassword = "ptz-loopback-pw";

struct Event {
  DISPID id;
  double a, b, c;
};

class CRecordingSink : public plat::com::ComObject<CRecordingSink,
                                                   plat::com::DispatchImpl<CRecordingSink, IVORNPTZCtrlEvents>> {
 public:
  static const plat::com::DispatchTable<CRecordingSink>& DispatchTableFor(std::type_identity<IVORNPTZCtrlEvents>) {
    using T = plat::com::DispatchTable<CRecordingSink>;
    static const T table{"IVORNPTZCtrlEvents", DIID_IVORNPTZCtrlEvents, {
        T::Method<&CRecordingSink::Status>("Status", kEventStatus),
        T::Method<&CRecordingSink::Busy>("Busy", kEventBusy),
        T::Method<&CRecordingSink::Readings>("Readings", kEventReadings),
    }};
    return table;
  }
  HRESULT Status(int32_t a, int32_t b) { return Add({kEventStatus, double(a), double(b), 0}); }
  HRESULT Busy(int32_t a, int32_t b) { return Add({kEventBusy, double(uint32_t(a)), double(b), 0}); }
  HRESULT Readings(double x, double y, double z) { return Add({kEventReadings, x, y, z}); }

  bool WaitFor(DISPID id, double a, int ms = 5000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      for (const Event& e : events_)
        if (e.id == id && e.a == a) return true;
      return false;
    });
  }
  std::vector<Event> Events() {
    std::lock_guard<std::mutex> lock(mu_);
    return events_;
  }

 private:
  HRESULT Add(Event e) {
    std::lock_guard<std::mutex> lock(mu_);
    events_.push_back(e);
    cv_.notify_all();
    return S_OK;
  }
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

Variant Text(const char16_t* s) { return Variant(std::u16string_view(s)); }

class PtzControlTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ptz_test::RegisterPtzLibrary());
    devsim::SimConfig cfg;
    cfg.channels = 2;
    cfg.users.push_back(devsim::MakeUser("admin", kPassword));
    cfg.ptz[2].presets = {{1, "Door"}, {3, "Gate"}};
    cfg.ptz[2].outputs = {"Light", "Siren"};
    cfg.ptz[2].cameraName = "Yard";
    cfg.modelText = "K360";
    ASSERT_TRUE(sim_.Start(cfg));
  }
  void TearDown() override {
    if (point_) point_->Unadvise(cookie_);
    point_.Reset();
    control_.Reset();
    sim_.Stop();
    TempRegistryFolderTest::TearDown();
  }
  void Create() {
    ASSERT_EQ(plat::com::CoCreateInstance(CLSID_VORNPTZCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                          control_.ReceiveVoid()),
              S_OK);
    auto container = control_.As<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ASSERT_EQ(container->FindConnectionPoint(DIID_IVORNPTZCtrlEvents, point_.Receive()), S_OK);
    ASSERT_EQ(point_->Advise(sink_.Get(), &cookie_), S_OK);
  }
  HRESULT Call(DISPID id, std::vector<Variant> args, Variant* result = nullptr) {
    std::vector<Variant> reversed(args.rbegin(), args.rend());
    DISPPARAMS p{reversed.data(), nullptr, UINT(reversed.size()), 0};
    return control_->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &p, result, nullptr, nullptr);
  }
  HRESULT Login(const char16_t* password = u"ptz-loopback-pw") {
    EXPECT_EQ(Call(kDispSelectChannel, {Variant(int16_t(2))}), S_OK);
    return Call(kDispLogin, {Text(u"127.0.0.1"), Text(u""), Text(password), Text(u"admin"), Text(u"host"),
                             Variant(int16_t(1)), Variant(int16_t(0)), Variant(int32_t(0)),
                             Variant(int32_t(sim_.Port()))});
  }
  std::vector<std::string> Said() {
    std::vector<std::string> out;
    for (const auto& r : sim_.PtzRequests()) out.push_back(r.Describe());
    return out;
  }
  // Requests sent without an answer reach the simulator a moment later.
  bool SimulatorSaw(const std::string& what) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const std::vector<std::string> said = Said();
      if (std::find(said.begin(), said.end(), what) != said.end()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  devsim::DeviceSimulator sim_;
  ComPtr<IDispatch> control_;
  ComPtr<IConnectionPoint> point_;
  ComPtr<CRecordingSink> sink_ = plat::com::MakeObject<CRecordingSink>();
  DWORD cookie_ = 0;
};

TEST_F(PtzControlTest, LogsInOpensTheChannelAndAnswersPresetsAndOutputsByDispid) {
  Create();
  ASSERT_EQ(Login(), S_OK);
  ASSERT_TRUE(sink_->WaitFor(kEventStatus, kStatusReady));
  std::vector<double> codes;
  for (const Event& e : sink_->Events()) codes.push_back(e.a);
  EXPECT_EQ(codes, (std::vector<double>{kStatusLoggedIn, kStatusModeOn, kStatusReady}));
  EXPECT_EQ(sim_.PtzRequests().at(0).request.channel, 2);

  Variant model;
  BSTR text = nullptr;
  Variant out = Variant::ByRef(VT_BSTR, &text);
  ASSERT_EQ(Call(kDispModelText, {out}), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text)), u"K360");
  SysFreeString(text);

  Variant count;
  ASSERT_EQ(Call(kDispPresetCount, {}, &count), S_OK);
  EXPECT_EQ(count.vt, VT_I2);
  EXPECT_EQ(count.iVal, 3);
  const struct {
    int16_t number, exists;
    std::u16string name;
  } presets[] = {{1, 1, u"Door"}, {2, 0, u""}, {3, 1, u"Gate"}};
  for (const auto& p : presets) {
    int16_t exists = -5;
    BSTR name = nullptr;
    Variant result;
    ASSERT_EQ(Call(kDispPresetInfo, {Variant(p.number), Variant::ByRef(VT_I2, &exists), Variant::ByRef(VT_BSTR, &name)},
                   &result),
              S_OK);
    EXPECT_EQ(exists, p.exists) << p.number;
    EXPECT_EQ(result.iVal, p.exists ? 0 : -1);
    EXPECT_EQ(name ? std::u16string(reinterpret_cast<const char16_t*>(name)) : u"", p.name);
    SysFreeString(name);
  }
  Variant r;
  ASSERT_EQ(Call(kDispGotoPreset, {Variant(int16_t(3))}, &r), S_OK);
  ASSERT_EQ(Call(kDispSwitchAuxiliary, {Variant(int16_t(1)), Variant(int16_t(0))}, &r), S_OK);
  ASSERT_EQ(Call(kDispPtzCommand, {Variant(int16_t(7)), Variant(int16_t(1)), Variant(int16_t(2)), Variant(int16_t(3))}),
            S_OK);
  // A K360 recorder's preset move asks the host to refresh.
  EXPECT_TRUE(sink_->WaitFor(kEventStatus, kStatusRefresh));
  for (const char* what : {"go to preset 3", "output 1 off", "command 7 1 2 3"}) EXPECT_TRUE(SimulatorSaw(what)) << what;

  // By name, as a host page does.
  const Variant args[] = {Variant(int16_t(1))};
  Variant byName;
  EXPECT_EQ(plat::com::InvokeByName(control_.Get(), u"SetPreset", DISPATCH_METHOD, args, &byName), S_OK);
  ASSERT_EQ(Call(kDispClose, {}), S_OK);
  EXPECT_TRUE(sink_->WaitFor(kEventStatus, kStatusModeOff));
  ASSERT_TRUE([&] {
    for (int i = 0; i < 200; ++i) {
      const auto s = Said();
      if (!s.empty() && s.back() == "close") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }());
  EXPECT_NE(std::find(Said().begin(), Said().end(), "set preset 1"), Said().end());
}

TEST_F(PtzControlTest, RefusalsWrongPasswordAndReadingsBecomeEvents) {
  Create();
  // The password never crosses the wire: a wrong one is refused by the device.
  ASSERT_EQ(Login(u"wrong"), S_OK);
  EXPECT_TRUE(sink_->WaitFor(kEventBusy, 2));
  ASSERT_EQ(Login(), S_OK);
  ASSERT_TRUE(sink_->WaitFor(kEventStatus, kStatusReady));
  sim_.SetPtzAnswer(PTZ_STATUS_BUSY, 12);
  Variant r;
  ASSERT_EQ(Call(kDispGotoPreset, {Variant(int16_t(1))}, &r), S_OK);
  ASSERT_TRUE(sink_->WaitFor(kEventBusy, double(PTZ_STATUS_BUSY)));
  for (const Event& e : sink_->Events())
    if (e.id == kEventBusy && e.a == double(PTZ_STATUS_BUSY)) {
      EXPECT_EQ(e.b, 12);
    }
  sim_.SetPtzAnswer(PTZ_STATUS_NO_PERMISSION);
  ASSERT_EQ(Call(kDispSetPreset, {Variant(int16_t(1))}, &r), S_OK);
  EXPECT_TRUE(sink_->WaitFor(kEventBusy, double(PTZ_STATUS_NO_PERMISSION)));
  sim_.SetPtzAnswer(PTZ_STATUS_OK);
  sim_.SendPtzReadings(2, 21.5, 40.0, 3.0);
  ASSERT_TRUE(sink_->WaitFor(kEventReadings, 21.5));
  EXPECT_TRUE(sink_->WaitFor(kEventStatus, kStatusReadings));
  double x = 0, y = 0, z = 0;
  ASSERT_EQ(Call(kDispReadings, {Variant::ByRef(VT_R8, &x), Variant::ByRef(VT_R8, &y), Variant::ByRef(VT_R8, &z)}),
            S_OK);
  EXPECT_EQ(y, 40.0);
  // Bad input is refused before anything is sent.
  EXPECT_EQ(Call(kDispLogin, {Text(u""), Text(u""), Text(u"x"), Text(u"admin"), Text(u"h"), Variant(int16_t(1)),
                              Variant(int16_t(0)), Variant(int32_t(0)), Variant(int32_t(70000))}),
            E_INVALIDARG);
}

TEST_F(PtzControlTest, RegistrationNamesTheLibraryByAbsolutePathAndGoesAwayOnUnregister) {
  plat::registry::Value path;
  ASSERT_EQ(plat::registry::GetValue(plat::registry::Tree::LocalMachine, plat::com::InprocServerKey(CLSID_VORNPTZCtrl),
                                     "", &path),
            ERROR_SUCCESS);
  EXPECT_EQ(path.data, std::filesystem::canonical(VORN_PTZ_LIBRARY).string());
  Create();
  control_.Reset();
  point_.Reset();
  auto* lib = plat::Library::OpenAbsolute(path.data).release();
  auto unreg = lib->Function<HRESULT (*)()>("DllUnregisterServer");
  ASSERT_EQ(unreg(), S_OK);
  ComPtr<IDispatch> none;
  EXPECT_EQ(plat::com::CoCreateInstance(CLSID_VORNPTZCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                        none.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
  delete lib;
}

}  // namespace
