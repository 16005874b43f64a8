#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "control/vorn_monitor_ctrl.h"
#include "platform/base/debug.h"
#include "platform/registry/registry.h"

namespace {

// Every test gets its own registry folder, so nothing a host registered on
// this machine leaks in.
class ControlCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = getenv("VORN_TEST_TMP");
    std::string root = base && *base ? base : "/tmp";
    std::filesystem::create_directories(root);
    std::string pattern = root + "/control-core-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    setenv("VORN_REGISTRY_DIR", dir_.c_str(), 1);
    unsetenv("VORN_SYSTEM_DIR");
  }
  void TearDown() override {
    unsetenv("VORN_REGISTRY_DIR");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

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
  CVORNMonitorCtrl* owner_;
  bool* destroyed_;
};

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
  EnterCriticalSection(shared);
  LeaveCriticalSection(shared);

  second.reset();
  EXPECT_EQ(CVORNMonitorCtrl::ProcessLock(), nullptr);
  EXPECT_EQ(CVORNMonitorCtrl::InstanceCount(), 0);
  EXPECT_EQ(shared->lock, nullptr);
}

TEST_F(ControlCoreTest, WindowIsDestroyedWhileTheLocksStillLive) {
  bool destroyed = false;
  {
    CVORNMonitorCtrl ctrl;
    ctrl.DeferredQueue().Post(0x1300, 1, 0);
    ctrl.AttachWindow(std::make_unique<DrainingWindow>(&ctrl, &destroyed));
  }
  EXPECT_TRUE(destroyed);
}

TEST_F(ControlCoreTest, ConstructionEndsWithItsTraceLine) {
  plat::DebugCapture capture;
  CVORNMonitorCtrl ctrl;
  EXPECT_TRUE(capture.Contains("::CVORNMonitorCtrl() END\n"));
  EXPECT_FALSE(ctrl.FfmpegPresent());
}

TEST_F(ControlCoreTest, SdkFolderIsWhereTheLibraryWasRegisteredElseTheConfiguredBase) {
  {
    CVORNMonitorCtrl ctrl;
    EXPECT_EQ(ctrl.SdkFolder(), "/usr/lib/VORNSDK/");
  }
  setenv("VORN_SYSTEM_DIR", "/opt/system", 1);
  {
    CVORNMonitorCtrl ctrl;
    EXPECT_EQ(ctrl.SdkFolder(), "/opt/system/VORNSDK/");
  }
  ASSERT_EQ(plat::registry::SetString(plat::registry::Tree::LocalMachine, kInproc, "", "/opt/vorn/lib/libvornmonitor.so"),
            ERROR_SUCCESS);
  CVORNMonitorCtrl ctrl;
  EXPECT_EQ(ctrl.SdkFolder(), "/opt/vorn/lib/");
}

TEST_F(ControlCoreTest, PullingModeChangesThroughTheDeferredQueue) {
  CVORNMonitorCtrl ctrl;
  SHORT mode = -1;
  ASSERT_EQ(ctrl.put_ClientPullingMode(4), S_OK);
  ASSERT_EQ(ctrl.put_LowBandwidthMode(0), S_OK);
  const auto queued = ctrl.DeferredQueue().TakeAll();
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].message, 1253u);
  EXPECT_EQ(queued[0].wParam, 4u);
  EXPECT_EQ(queued[0].lParam, 1);
  EXPECT_EQ(queued[1].wParam, 2u);
  ASSERT_EQ(ctrl.get_ClientPullingMode(&mode), S_OK);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(ctrl.put_VideoReceivingMode(6), S_FALSE);
  EXPECT_EQ(ctrl.get_VideoReceivingMode(nullptr), E_POINTER);
}

}  // namespace
