// The host's way to a panel's PTZ control: the object with a reference of
// its own, null without one, and the caller's variable left alone for a key
// the control does not know.
#include <gtest/gtest.h>

#include "control/vorn_monitor_ctrl.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/window/hosted_control.h"
#include "tests/imports/ptz/ptz_library.h"

namespace {

constexpr RECT kPlace{0, 0, 400, 300};
constexpr LONG kCamera = 1, kPlain = 2;

class PtzAccessTest : public hosted_control::Fixture {
 public:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(ptz_test::RegisterPtzLibrary());
    devsim::SimConfig config = SimConfigWithAdmin();
    config.channels = 2;
    config.ptz[1] = devsim::PtzChannel{};
    ASSERT_NO_FATAL_FAILURE(StartHosted(config, kPlace, kPlace));
  }
  void ConnectAndPlay(LONG key, int channel) {
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), key, sim_.Port()), S_OK);
    ASSERT_TRUE(host_test::PumpUntil([&] { return host_test::State(ctrl_.Get(), key) == kStateLoggedIn; }, 8000));
    ASSERT_EQ(host_test::Play(ctrl_.Get(), key, channel, 5, 10), S_OK);
    ASSERT_TRUE(host_test::PumpUntil([&] { return host_test::State(ctrl_.Get(), key) == kStatePlaying; }, 8000));
  }
};

TEST_F(PtzAccessTest, TheObjectWithItsOwnReferenceNullWithoutOneAndUnknownKeysUntouched) {
  ASSERT_NO_FATAL_FAILURE(ConnectAndPlay(kCamera, 1));
  ASSERT_NO_FATAL_FAILURE(ConnectAndPlay(kPlain, 2));

  // A connection whose panel has no PTZ control: 1 and null.
  IDispatch* got = reinterpret_cast<IDispatch*>(uintptr_t(0x1));
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrlEx(kPlain, &got), S_FALSE);
  EXPECT_EQ(got, nullptr);

  // An unknown key: 1, and the caller's variable as it was.
  IDispatch* const mark = reinterpret_cast<IDispatch*>(uintptr_t(0x1234));
  got = mark;
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrlEx(77, &got), S_FALSE);
  EXPECT_EQ(got, mark);
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrlEx(kCamera, nullptr), E_POINTER);

  ASSERT_EQ(ctrl_->StartPTZEx(kCamera), S_OK);
  IDispatch* first = nullptr;
  ASSERT_TRUE(host_test::PumpUntil([&] { return ctrl_->GetIVORNPtzCtrlEx(kCamera, &first) == S_OK; }, 8000));
  ASSERT_NE(first, nullptr);
  // Each hand-out is one more reference, given back by the caller.
  const ULONG before = first->AddRef() - 1;
  first->Release();
  IDispatch* second = nullptr;
  ASSERT_EQ(ctrl_->GetIVORNPtzCtrlEx(kCamera, &second), S_OK);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->AddRef() - 1, before + 1);
  first->Release();
  second->Release();
  first->Release();

  // After PTZ mode ends the panel holds none.
  ASSERT_EQ(ctrl_->StopPTZEx(kCamera), S_OK);
  got = mark;
  EXPECT_EQ(ctrl_->GetIVORNPtzCtrlEx(kCamera, &got), S_FALSE);
  EXPECT_EQ(got, nullptr);
}

}  // namespace
