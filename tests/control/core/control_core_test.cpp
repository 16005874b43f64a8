/*
 * Checks the control object on its own, with no device and no real window: its process-wide lock,
 * its construction and destruction order, its SDK folder, and its settings. Settings are written
 * through C++ methods, by name through IDispatch or from a property bag, and then read back by the
 * same or another route. The controls share state across the process, namely the lock, the
 * instance count, the installed decoder binding and the environment. Tests therefore destroy their
 * controls and take the binding out again, and the fixture gives each one an empty registry
 * folder.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "control/decoder_binding.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/debug.h"
#include "platform/registry/registry.h"
#include "tests/control/core/temp_registry_folder.h"

namespace {

class ControlCoreTest : public TempRegistryFolderTest {
 protected:
  // The override hides the base version, so it must be called by hand; without it the controls
  // would read the registry of the machine. The variable is cleared because it changes the SDK
  // folder a control reports.
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    unsetenv("VORN_SYSTEM_DIR");
  }
};

// The unnamed value of this key holds the path of the registered library, from which a control
// derives its SDK folder.
constexpr const char* kInproc =
    "SOFTWARE\\Classes\\CLSID\\{B19147A0-C2FD-4B1F-BD20-3A3E1ABC4FC3}\\InprocServer32";

// A window whose destruction drains the deferred queue, as the real one does.
class DrainingWindow : public CControlWindow {
 public:
  DrainingWindow(CVORNMonitorCtrl* owner, bool* destroyed) : owner_(owner), destroyed_(destroyed) {}
  void Destroy() override {
    owner_->DeferredQueue().TakeAll();  // aborts if the queue lock were already deleted
    *destroyed_ = true;
  }

 private:
  // A plain pointer, since the control owns the window and an owning pointer back would form a
  // cycle.
  CVORNMonitorCtrl* owner_;
  // Points at a flag in the test, which has to outlive the control so it can be read after the
  // destruction.
  bool* destroyed_;
};

// Follows the instance count from 2 to 1 to 0: the lock appears with the first control, stays at
// the same address for the second, survives the loss of the first and goes with the last.
TEST_F(ControlCoreTest, ProcessLockIsSharedAndGoesWithTheLastControl) {
  ASSERT_EQ(CVORNMonitorCtrl::ProcessLock(), nullptr);
  auto first = std::make_unique<CVORNMonitorCtrl>();
  CRITICAL_SECTION* shared = CVORNMonitorCtrl::ProcessLock();
  ASSERT_NE(shared, nullptr);
  auto second = std::make_unique<CVORNMonitorCtrl>();
  EXPECT_EQ(CVORNMonitorCtrl::ProcessLock(), shared);
  EXPECT_EQ(CVORNMonitorCtrl::InstanceCount(), 2);

  first.reset();
  ASSERT_EQ(CVORNMonitorCtrl::ProcessLock(), shared);
  EXPECT_NE(shared->lock, nullptr);
  // Entering the lock shows it still works after one control is gone, beyond the pointer merely
  // being unchanged.
  EnterCriticalSection(shared);
  LeaveCriticalSection(shared);

  second.reset();
  EXPECT_EQ(CVORNMonitorCtrl::ProcessLock(), nullptr);
  EXPECT_EQ(CVORNMonitorCtrl::InstanceCount(), 0);
  // The old pointer is read after the last control has gone, so the storage of the lock must
  // outlive the controls. The null member shows that the lock inside it was deleted.
  EXPECT_EQ(shared->lock, nullptr);
}

TEST_F(ControlCoreTest, WindowIsDestroyedWhileTheLocksStillLive) {
  bool destroyed = false;
  {
    CVORNMonitorCtrl ctrl;
    // Leaves a message pending, so the window's drain finds something during destruction. The
    // inner block makes the control's destructor run before the flag is checked.
    ctrl.DeferredQueue().Post(0x1300, 1, 0);
    ctrl.AttachWindow(std::make_unique<DrainingWindow>(&ctrl, &destroyed));
  }
  EXPECT_TRUE(destroyed);
}

TEST_F(ControlCoreTest, ConstructionEndsWithItsTraceLine) {
  // The capture must exist before the control, because the line is written during construction.
  plat::DebugCapture capture;
  CVORNMonitorCtrl ctrl;
  EXPECT_TRUE(capture.Contains("::CVORNMonitorCtrl() END\n"));
  EXPECT_FALSE(ctrl.FfmpegPresent());
}

TEST_F(ControlCoreTest, FfmpegCountsAsPresentOnceTheBindingHasBoundIt) {
  bool bound = false;
  // The first callback binds the decoder and the second tells whether it is bound. Constructing
  // the control is what triggers the binding.
  InstallDecoderBinding({[&] { bound = true; }, [&] { return bound; }});
  CVORNMonitorCtrl ctrl;
  // Removed before the checks, for two reasons: the callbacks refer to a local variable that ends
  // with this test, and the control must still report the decoder from what it learned during
  // construction.
  InstallDecoderBinding({});
  EXPECT_TRUE(bound);
  EXPECT_TRUE(ctrl.FfmpegPresent());
}

TEST_F(ControlCoreTest, SdkFolderIsWhereTheLibraryWasRegisteredElseTheConfiguredBase) {
  {
    CVORNMonitorCtrl ctrl;
    EXPECT_EQ(ctrl.SdkFolder(), "/usr/lib/VORNSDK/");
  }
  // Stays set for the rest of the test, so the last case has both sources present and shows that
  // the registration wins. The next SetUp clears it.
  setenv("VORN_SYSTEM_DIR", "/opt/system", 1);
  {
    CVORNMonitorCtrl ctrl;
    EXPECT_EQ(ctrl.SdkFolder(), "/opt/system/VORNSDK/");
  }
  ASSERT_EQ(plat::registry::SetString(plat::registry::Tree::LocalMachine, kInproc, "", "/opt/vorn/lib/libvornmonitor.so"),
            ERROR_SUCCESS);
  CVORNMonitorCtrl ctrl;
  // The file name is cut off and the folder is used as it is; VORNSDK/ is appended to a configured
  // base but not to a registered folder.
  EXPECT_EQ(ctrl.SdkFolder(), "/opt/vorn/lib/");
}

// Until switching the connections' pulling is built, a put of either mode
// says so and changes nothing: a get still reads the mode in force.
TEST_F(ControlCoreTest, PullingModePutsApplyTheModeThroughTheDeferredQueue) {
  CVORNMonitorCtrl ctrl;
  ctrl.SetClientPullingModeValue(4);
  // S_OK means the request was queued. The mode in force stays 4 until ApplyPullingMode runs, as
  // the get further down confirms.
  EXPECT_EQ(ctrl.put_ClientPullingMode(0), S_OK);
  EXPECT_EQ(ctrl.put_LowBandwidthMode(0), S_OK);
  const auto queued = ctrl.DeferredQueue().TakeAll();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].message, 1253u);
  EXPECT_EQ(queued[0].wParam, 0u);
  // This is the same message number as the one above (1024 + 229 = 1253). The two puts differ in
  // wParam alone: 0 for pulling mode 0, 2 for bandwidth mode 0.
  EXPECT_EQ(queued[1].message, 0x400u + 229);
  EXPECT_EQ(queued[1].wParam, 2u);  // normal play
  SHORT mode = -1;
  ASSERT_EQ(ctrl.get_ClientPullingMode(&mode), S_OK);
  EXPECT_EQ(mode, 4);
  // Applied by hand, because TakeAll has already emptied the queue and nothing else would carry
  // the request out.
  ctrl.ApplyPullingMode(0);
  ASSERT_EQ(ctrl.get_ClientPullingMode(&mode), S_OK);
  EXPECT_EQ(mode, 0);
  ctrl.ApplyBandwidthMode(1);
  ASSERT_EQ(ctrl.get_LowBandwidthMode(&mode), S_OK);
  EXPECT_EQ(mode, 1);
  // An unsupported mode is declined with S_FALSE, which counts as success for a caller that tests
  // with SUCCEEDED.
  EXPECT_EQ(ctrl.put_VideoReceivingMode(6), S_FALSE);
  EXPECT_EQ(ctrl.get_VideoReceivingMode(nullptr), E_POINTER);
}

}  // namespace

namespace {

using plat::com::Variant;

// Compares type as well as value, since a caller by name sees whether a property is a 16-bit or a
// 32-bit integer. Converting with ToI4 afterwards lets one column hold the expected number for
// both.
TEST_F(ControlCoreTest, EveryDefaultReadsBackByName) {
  const struct { const char16_t* name; VARTYPE vt; int32_t value; } defaults[] = {
      {u"Stretch", VT_I4, 0},           {u"ShowMenuButton", VT_I4, 1},      {u"RGBMode", VT_I2, 100},
      {u"VideoReceivingMode", VT_I2, 1}, {u"bUseDirectX", VT_I4, 1},        {u"ClientPullingMode", VT_I2, 0},
      {u"LowBandwidthMode", VT_I2, 0},  {u"Division", VT_I2, 1},            {u"MicVolume", VT_I4, 52000},
      {u"SetHWDecodingFlag", VT_I4, 0}, {u"DecodeingTypeAutoSwitching", VT_I4, 0}, {u"Weight", VT_I4, 0},
      {u"AutoPerformanceMode", VT_I2, 0}, {u"Reconnect", VT_I4, 1},         {u"ReconnectTimeout", VT_I4, 0},
      {u"RcvVideoDataType", VT_I2, 0},  {u"AudioReceivingMode", VT_I2, 1},  {u"RcvAudioDataType", VT_I2, 11},
      {u"BufferingTime", VT_I4, 200},   {u"Deinterlace", VT_I2, 0},         {u"FieldOrder", VT_I2, 0},
      {u"ColorSpace", VT_I2, 0},        {u"UseDirectShow", VT_I4, 0},       {u"NoClearMode", VT_I4, 0},
      {u"PTZTimeout", VT_I4, 0},        {u"ShowMDArea", VT_I4, 0},          {u"ShowCPWarning", VT_I2, 1},
      {u"ShowPTZUI", VT_I4, 1},
  };
  CVORNMonitorCtrl ctrl;
  IDispatch* dispatch = static_cast<IVORNMonitorCtrl2*>(&ctrl);
  for (const auto& d : defaults) {
    const std::u16string_view wide(d.name);
    SCOPED_TRACE(std::string(wide.begin(), wide.end()));
    Variant value;
    ASSERT_EQ(plat::com::GetProperty(dispatch, d.name, &value), S_OK);
    EXPECT_EQ(value.vt, d.vt);
    // No default is -1, so a conversion that leaves the variable untouched cannot pass.
    int32_t number = -1;
    ASSERT_EQ(value.ToI4(&number), S_OK);
    EXPECT_EQ(number, d.value);
  }
}

// A data type whose effect is not built is refused and the type in force
// stays; the type the control hands over is taken.
TEST_F(ControlCoreTest, DataTypesWithoutTheirEffectAreRefused) {
  const struct { const char16_t* name; int16_t value; HRESULT answer; int32_t reads; } cases[] = {
      {u"RcvVideoDataType", 1, S_OK, 1},
      {u"RcvVideoDataType", 0, E_NOTIMPL, 1},
      {u"RcvAudioDataType", 11, E_NOTIMPL, 11},
      {u"RcvAudioDataType", 10, S_OK, 10},
      {u"RcvAudioDataType", 11, E_NOTIMPL, 10},
      {u"RGBMode", 2, S_OK, 2},
      {u"RGBMode", 5, E_NOTIMPL, 2},
      {u"RGBMode", 1, S_OK, 1},
  };
  // One control serves all rows, so the order matters. Audio type 11 is refused even while in
  // force, 10 is then taken, and the next refusal of 11 reads back 10.
  CVORNMonitorCtrl ctrl;
  IDispatch* dispatch = static_cast<IVORNMonitorCtrl2*>(&ctrl);
  for (const auto& c : cases) {
    const std::u16string_view wide(c.name);
    SCOPED_TRACE(std::string(wide.begin(), wide.end()) + " " + std::to_string(c.value));
    EXPECT_EQ(plat::com::PutProperty(dispatch, c.name, Variant(c.value)), c.answer);
    Variant value;
    ASSERT_EQ(plat::com::GetProperty(dispatch, c.name, &value), S_OK);
    int32_t number = -1;
    ASSERT_EQ(value.ToI4(&number), S_OK);
    EXPECT_EQ(number, c.reads);
  }
}

TEST_F(ControlCoreTest, NamesReachTheBodiesAndUnwrittenOnesSayNotImplemented) {
  CVORNMonitorCtrl ctrl;
  IDispatch* dispatch = static_cast<IVORNMonitorCtrl2*>(&ctrl);
  // The lower-case name must find Stretch, as lookup by name ignores case.
  ASSERT_EQ(plat::com::PutProperty(dispatch, u"stretch", Variant(int32_t(1))), S_OK);
  EXPECT_EQ(ctrl.Stretch(), 1);
  // A text converts as a script would pass it.
  ASSERT_EQ(plat::com::PutProperty(dispatch, u"BufferingTime", Variant(u"350")), S_OK);
  LONG ms = 0;
  ASSERT_EQ(ctrl.get_BufferingTime(&ms), S_OK);
  EXPECT_EQ(ms, 350);
  const Variant args[] = {Variant(int32_t(1)), Variant(int32_t(1)), Variant(int32_t(0))};
  EXPECT_EQ(plat::com::InvokeByName(dispatch, u"PlayStream", DISPATCH_METHOD, args), S_FALSE);  // no connection 1
  // The name has no dispatch id, so the answer comes from the lookup and no method body runs.
  EXPECT_EQ(plat::com::InvokeByName(dispatch, u"NoSuchMember", DISPATCH_METHOD, {}), DISP_E_UNKNOWNNAME);
}

}  // namespace

namespace {

using plat::com::ComPtr;
using plat::com::MemoryPropertyBag;
using plat::com::Variant;

TEST_F(ControlCoreTest, PropertyBagSaveThenLoadRestoresTheSettings) {
  auto saved = plat::com::MakeObject<CVORNMonitorCtrl>();
  saved->SetStretchValue(1);
  saved->SetClientPullingModeValue(4);
  auto bag = plat::com::MakeObject<MemoryPropertyBag>();
  ASSERT_EQ(saved->Save(bag.Get(), TRUE, TRUE), S_OK);
  ASSERT_NE(bag->Find(u"Stretch"), nullptr);
  // The bag keeps the types that the properties have by name, 32-bit for one and 16-bit for the
  // other. No src was set, and none is written.
  EXPECT_EQ(bag->Find(u"Stretch")->vt, VT_I4);
  EXPECT_EQ(bag->Find(u"ClientPullingMode")->vt, VT_I2);
  EXPECT_EQ(bag->Find(u"src"), nullptr);

  // A second control starts from the defaults, so 1 and 4 can have come only from the bag.
  auto loaded = plat::com::MakeObject<CVORNMonitorCtrl>();
  ASSERT_EQ(loaded->Load(bag.Get(), nullptr), S_OK);
  EXPECT_EQ(loaded->Stretch(), 1);
  EXPECT_EQ(loaded->ClientPullingModeValue(), 4);
  EXPECT_EQ(loaded->ExtentX(), saved->ExtentX());
}

TEST_F(ControlCoreTest, PropertyBagLoadTakesNumbersAndTextsAndLeavesAnythingElse) {
  // Serves just as an interface value for one case, a kind of variant that holds no number.
  auto object = plat::com::MakeObject<CVORNMonitorCtrl>();
  const struct {
    const char16_t* name;
    Variant value;
    int32_t stretch;
    uint16_t pulling;
  } cases[] = {
      {u"Stretch", Variant(u"1"), 1, 0},
      {u"Stretch", Variant(int32_t(2)), 2, 0},
      {u"ClientPullingMode", Variant(int16_t(4)), 0, 4},
      {u"ClientPullingMode", Variant(u" 4 "), 0, 4},
      {u"Stretch", Variant(static_cast<IDispatch*>(static_cast<IVORNMonitorCtrl2*>(object.Get()))), 0, 0},
      {u"Stretch", Variant(u"wide"), 0, 0},
      {u"ClientPullingMode", Variant(int32_t(-1)), 0, 0},
  };
  for (const auto& c : cases) {
    // Each case uses a new bag with a single property and a new control. Load therefore also has
    // to succeed with the other settings absent, and these stay at 0.
    auto bag = plat::com::MakeObject<MemoryPropertyBag>();
    ASSERT_EQ(bag->Write(c.name, &c.value), S_OK);
    auto ctrl = plat::com::MakeObject<CVORNMonitorCtrl>();
    ASSERT_EQ(ctrl->Load(bag.Get(), nullptr), S_OK);
    EXPECT_EQ(ctrl->Stretch(), c.stretch);
    EXPECT_EQ(ctrl->ClientPullingModeValue(), c.pulling);
  }
}

TEST_F(ControlCoreTest, PropertyBagSrcKeepsAtMost256Characters) {
  auto bag = plat::com::MakeObject<MemoryPropertyBag>();
  // Of 300 characters the first 256 are kept: too long a text is cut, not refused.
  const Variant src(std::u16string(300, u'a'));
  ASSERT_EQ(bag->Write(u"src", &src), S_OK);
  auto ctrl = plat::com::MakeObject<CVORNMonitorCtrl>();
  ASSERT_EQ(ctrl->Load(bag.Get(), nullptr), S_OK);
  EXPECT_EQ(std::string(ctrl->Src()), std::string(256, 'a'));

  // A number is no source text. The second load succeeds but leaves the text from the first one in
  // place.
  const Variant number(int32_t(7));
  ASSERT_EQ(bag->Write(u"src", &number), S_OK);
  ASSERT_EQ(ctrl->Load(bag.Get(), nullptr), S_OK);
  EXPECT_EQ(std::string(ctrl->Src()), std::string(256, 'a'));
}

TEST_F(ControlCoreTest, PropertyBagSaveStopsAtTheFirstFailingWrite) {
  auto ctrl = plat::com::MakeObject<CVORNMonitorCtrl>();
  auto bag = plat::com::MakeObject<MemoryPropertyBag>();
  // ClientPullingMode is written right after Stretch, so exactly one write succeeds. The bag's
  // error comes back unchanged, and the property already written stays in the bag.
  bag->FailWritesOf(u"ClientPullingMode", STG_E_WRITEFAULT);
  EXPECT_EQ(ctrl->Save(bag.Get(), TRUE, TRUE), STG_E_WRITEFAULT);
  EXPECT_EQ(bag->WriteCount(), 1);
  EXPECT_EQ(bag->Names(), std::vector<std::u16string>{u"Stretch"});
}

}  // namespace
