// A host calls every connect member with a port no connection can reach:
// each is refused before anything starts, so nothing retries for ever.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "control/vorn_monitor_ctrl.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"

namespace {

using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

class ConnectPortsTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    // The base class goes first, so its set-up is done before the control is created.
    TempRegistryFolderTest::SetUp();
    ASSERT_TRUE(sim_.Start(SimConfigWithAdmin()));
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    ctrl_->Connections().SetPanels(&panels_);
  }
  void TearDown() override {
    // The control was given the address of panels_, which is declared last and so destroyed first.
    // Dropping the control here comes before that, and also before the count of outstanding
    // messages is read.
    ctrl_.Reset();
    EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
    TempRegistryFolderTest::TearDown();
  }
  // Each connect member by name, with `port` and otherwise good arguments.
  HRESULT Connect(const std::u16string& member, int key, int32_t port) {
    const Variant ip(u"127.0.0.1"), user(u"admin"), pw(u"pw");
    // Connect takes no key, so the key argument is ignored and its connection is looked up under
    // -1.
    if (member == u"Connect") return host_test::Call(ctrl_.Get(), u"Connect", {ip, Variant(port), user, pw});
    if (member == u"ConnectEx")
      return host_test::Call(ctrl_.Get(), u"ConnectEx", {Variant(int32_t(key)), Variant(int32_t(0)), ip, Variant(port), user, pw});
    if (member == u"ConnectEx2")
      return host_test::Call(ctrl_.Get(), u"ConnectEx2",
                             {Variant(int32_t(key)), Variant(int32_t(0)), ip, Variant(port), user, pw, Variant(int32_t(1))});
    // ConnectEx3 and ConnectSession both end up here, as they take the same nine arguments.
    return host_test::Call(ctrl_.Get(), member.c_str(),
                           {Variant(int32_t(key)), Variant(int32_t(0)), ip, Variant(port), user, pw, Variant(int32_t(1)),
                            Variant(int32_t(1)), Variant(u"")});
  }

  devsim::DeviceSimulator sim_;
  ComPtr<CVORNMonitorCtrl> ctrl_;
  FakePanels panels_;
};

TEST_F(ConnectPortsTest, PortsOutOfRangeAreRefusedAndNothingStarts) {
  // The key-less connection that Connect would replace stays as it is.
  ASSERT_EQ(Connect(u"Connect", -1, sim_.Port()), S_OK);
  // The login must be complete before the serial and session count are taken, or the baseline
  // could still move.
  ASSERT_TRUE(host_test::DrainUntil(ctrl_.Get(), [&] { return host_test::State(ctrl_.Get(), -1) == kStateLoggedIn; }));
  const uint64_t serial = ctrl_->Connections().FindByKey(-1)->serial;
  const int sessions = sim_.Sessions();

  int key = 100;
  for (const char16_t* member : {u"Connect", u"ConnectEx", u"ConnectEx2", u"ConnectEx3", u"ConnectSession"}) {
    // Values above 65535 matter because cutting them to 16 bits would give another port: 70000
    // would become 4464, and 65536 would become 0.
    for (int32_t port : {0, -1, 65536, 70000, int32_t(0x80000000)}) {
      // Each combination gets its own key, 101 to 125, so a record left by one cannot be mistaken
      // for the result of another.
      ++key;
      SCOPED_TRACE(std::string(member, member + std::char_traits<char16_t>::length(member)) + " port " +
                   std::to_string(port));
      // S_FALSE counts as success under SUCCEEDED, so the exact value is compared.
      EXPECT_EQ(Connect(member, key, port), S_FALSE);
      EXPECT_EQ(ctrl_->Connections().FindByKey(key), nullptr);
      EXPECT_EQ(ctrl_->Connections().RecordCount(), 1);
      EXPECT_EQ(ctrl_->Connections().FindByKey(-1)->serial, serial);
    }
  }
  ctrl_->DrainDeferredQueue();
  // A connection started by mistake would need time to reach the simulator, so the session count
  // is read after a pause.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(sim_.Sessions(), sessions);

  // The edges of the range are ports like any other.
  EXPECT_EQ(Connect(u"ConnectEx2", 7, sim_.Port()), S_OK);
  // Nothing has to answer on ports 65535 and 1: the checks look for the record right after the
  // call, without a drain.
  EXPECT_EQ(Connect(u"ConnectEx2", 8, 65535), S_OK);
  EXPECT_EQ(Connect(u"ConnectEx2", 9, 1), S_OK);
  EXPECT_NE(ctrl_->Connections().FindByKey(8), nullptr);
  EXPECT_NE(ctrl_->Connections().FindByKey(9), nullptr);
}

}  // namespace
