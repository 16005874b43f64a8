// The hardware-decoding switch of a control whose connections' decoders
// are doubles: the capacity rule over the machine's memory, load shedding
// over the host's ticks, the switch of every connection against a busy
// frame lock, and the decoding-library members.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/connections/connection_record.h"
#include "control/vorn_monitor_ctrl.h"
#include "decode/ffmpeg_binding.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"
#include "platform/base/sysinfo.h"
#include "tests/control/core/temp_registry_folder.h"

namespace {

using plat::com::ComPtr;
using plat::com::MakeObject;

struct FakeDecoder : CConnectionDecoder {
  std::atomic<bool> hardware{false}, overload{false}, secondThread{false};
  std::atomic<int> counter{0};
  bool PushFrame(FrameHandOff*) override { return false; }
  void Stop() override {}
  int ThreadsStarted() const override { return 1; }
  bool RequestHardwareDecoding(bool on) override {
    hardware = on;
    return true;
  }
  bool HardwareDecodingFlag() const override { return hardware; }
  void ResetHardwareCounter() override {
    counter = -200;
    overload = false;
  }
  bool OverloadMark() const override { return overload; }
  void ClearOverload() override {
    overload = false;
    counter = 0;
  }
  void StartSecondThread() override { secondThread = true; }
  void StopSecondThread() override {
    if (!hardware) secondThread = false;
  }
  bool SecondThreadRunning() const override { return secondThread; }
};

constexpr uint64_t kSmallMachine = 3900000000u;  // under 4 x 10^9 bytes
constexpr uint64_t k16GB = 16000000000u;
constexpr int16_t kLarge = 5, kSmall = 2;

class HwDecodingTest : public TempRegistryFolderTest {
 public:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
  }
  void TearDown() override {
    ctrl_.Reset();
    plat::OverrideMemoryStatus(std::nullopt);
    TempRegistryFolderTest::TearDown();
  }
  // A connection in the list whose decoder is a double.
  CConnectionRecord* Add(int16_t resolution, uint8_t autoResolution = 0) {
    CMyLock lock(ctrl_->ControlLock());
    const int key = int(fakes_.size()) + 1;
    CConnectionRecord* r = ctrl_->Connections().AllocConnection(key, key);
    r->resolution = resolution;
    r->autoResolution = autoResolution;
    auto decoder = std::make_unique<FakeDecoder>();
    fakes_.push_back(decoder.get());
    std::lock_guard<std::mutex> frames(r->frameLock);
    r->decoder = std::move(decoder);
    return r;
  }
  static FakeDecoder& Fake(CConnectionRecord* r) { return *static_cast<FakeDecoder*>(r->decoder.get()); }
  static void Memory(uint64_t total, uint64_t available) {
    plat::MEMORYSTATUS m;
    m.dwTotalVirtual = total;
    m.dwAvailVirtual = available;
    plat::OverrideMemoryStatus(m);
  }
  int HardwareCount() const {
    int n = 0;
    for (FakeDecoder* f : fakes_) n += f->hardware ? 1 : 0;
    return n;
  }
  // The first connection in the list's order that decodes in hardware.
  FakeDecoder* FirstHardware() {
    for (CConnectionRecord* r = ctrl_->Connections().Head(); r; r = r->next)
      if (Fake(r).hardware) return &Fake(r);
    return nullptr;
  }

  ComPtr<CVORNMonitorCtrl> ctrl_;
  std::vector<FakeDecoder*> fakes_;
};

// A connection switched on counts itself with those already on: the budget
// of 640 holds two large pictures under 4 x 10^9 bytes, sixteen of weight 40
// and thirty-seven of weight 17 at 16 GB.
TEST_F(HwDecodingTest, TheCapacityRuleCountsEachConnectionByPictureAndMemory) {
  struct Case {
    const char* name;
    uint64_t memory;
    int16_t resolution;
    uint8_t autoResolution;
    int alreadyOn;
    bool fits;
  };
  const Case cases[] = {
      {"two large under 4 GB", kSmallMachine, kLarge, 0, 1, true},
      {"a third large under 4 GB", kSmallMachine, kLarge, 0, 2, false},
      {"sixteen small under 4 GB", kSmallMachine, kSmall, 0, 15, true},
      {"a seventeenth small under 4 GB", kSmallMachine, kSmall, 0, 16, false},
      {"automatic resolution counts small", kSmallMachine, kLarge, 1, 15, true},
      {"sixteen large at 16 GB", k16GB, kLarge, 0, 15, true},
      {"a seventeenth large at 16 GB", k16GB, kLarge, 0, 16, false},
      {"thirty-seven small at 16 GB", k16GB, kSmall, 0, 36, true},
      {"a thirty-eighth small at 16 GB", k16GB, kSmall, 0, 37, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctrl_.Reset();
    fakes_.clear();
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    for (int i = 0; i <= c.alreadyOn; ++i) Add(c.resolution, c.autoResolution);
    Memory(c.memory, c.memory);
    ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(1), S_OK);
    ASSERT_EQ(HardwareCount(), c.alreadyOn + 1) << "switching all takes no capacity test";
    CConnectionRecord* candidate = nullptr;
    {
      CMyLock lock(ctrl_->ControlLock());
      candidate = ctrl_->Connections().FindByKey(c.alreadyOn + 1);
    }
    Fake(candidate).hardware = false;
    Fake(candidate).secondThread = false;
    EXPECT_EQ(ctrl_->SetHWDecoding(candidate, true), c.fits);
    EXPECT_EQ(Fake(candidate).hardware.load(), c.fits);
    EXPECT_EQ(Fake(candidate).secondThread.load(), c.fits);
  }
  // With hardware decoding off nothing is counted.
  ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(0), S_OK);
  EXPECT_TRUE(ctrl_->CanAddHWDecoding());
}

// One string per case: '.' a calm tick, 'O' a tick with an overload mark;
// the answer of each tick, 's' when it turned a connection back to software.
TEST_F(HwDecodingTest, LoadSheddingFollowsTheTicksSinceTheLastSwitch) {
  struct Case {
    const char* name;
    std::string calmFirst;  // ticks before the ones checked
    std::string ticks, shed;
  };
  const std::string calm30(30, '.');
  const Case cases[] = {
      {"an overload soon after the switch sheds at once", "", "OO.O", "ss-s"},
      {"after 30 calm ticks the third overloaded tick sheds", calm30, "OOOO", "--s-"},
      {"calm ticks between take strikes back", calm30, "O.OOO", "----s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctrl_.Reset();
    fakes_.clear();
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    for (int i = 0; i < 6; ++i) Add(kLarge);
    Memory(k16GB, k16GB);
    ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(1), S_OK);
    for (char t : c.calmFirst) ASSERT_FALSE(ctrl_->ShedHWLoad()) << t;
    EXPECT_EQ(ctrl_->CalmTicks(), int(c.calmFirst.size()));
    for (size_t i = 0; i < c.ticks.size(); ++i) {
      const int before = HardwareCount();
      FakeDecoder* first = FirstHardware();
      ASSERT_NE(first, nullptr);
      // The mark of a connection other than the one that goes.
      if (c.ticks[i] == 'O') fakes_.back()->overload = true;
      const bool shed = ctrl_->ShedHWLoad();
      EXPECT_EQ(shed ? 's' : '-', c.shed[i]) << "tick " << i;
      EXPECT_EQ(HardwareCount(), before - (shed ? 1 : 0));
      if (shed) {
        EXPECT_FALSE(first->hardware) << "the first connection on the hardware path goes";
      }
      for (FakeDecoder* f : fakes_) {
        EXPECT_FALSE(f->overload) << "every mark is read and reset";
        EXPECT_EQ(f->counter.load(), 0);
      }
    }
  }
}

// The host's tick sheds for memory only when load shedding did nothing.
TEST_F(HwDecodingTest, TheHostsTickShedsOneConnectionWhenMemoryRunsShort) {
  for (int i = 0; i < 3; ++i) Add(kSmall);
  Memory(k16GB, k16GB);
  ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(1), S_OK);
  Memory(k16GB, k16GB / 5);
  ASSERT_EQ(ctrl_->SetHardLoadProcessingHW(), S_OK);
  EXPECT_EQ(HardwareCount(), 3) << "a fifth available is enough";
  Memory(k16GB, k16GB / 20);
  FakeDecoder* first = FirstHardware();
  ASSERT_EQ(ctrl_->SetHardLoadProcessingHW(), S_OK);
  EXPECT_EQ(HardwareCount(), 2);
  EXPECT_FALSE(first->hardware);
  // An overload sheds for load; the low memory then waits for the next tick.
  fakes_[0]->overload = true;
  ASSERT_EQ(ctrl_->SetHardLoadProcessingHW(), S_OK);
  EXPECT_EQ(HardwareCount(), 1);
  ASSERT_EQ(ctrl_->put_SetHWDecodingFlag(0), S_OK);
  ASSERT_EQ(ctrl_->SetHardLoadProcessingHW(), S_OK) << "nothing to shed while switched off";
  EXPECT_EQ(HardwareCount(), 0);
}

// A connection whose frame lock stays held keeps its state: the switch waits
// about a second for it and goes on with the others.
TEST_F(HwDecodingTest, SwitchingEveryConnectionPassesOverOneWhoseLockStaysBusy) {
  std::vector<CConnectionRecord*> records;
  for (int i = 0; i < 3; ++i) records.push_back(Add(kSmall));
  std::atomic<bool> held{false}, switched{false};
  std::thread holder([&] {
    std::lock_guard<std::mutex> frames(records[1]->frameLock);
    held = true;
    while (!switched) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!held) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(ctrl_->SetHWDecoding(nullptr, true));
  const auto waited = std::chrono::steady_clock::now() - start;
  switched = true;
  holder.join();
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_TRUE(Fake(records[0]).hardware);
  EXPECT_FALSE(Fake(records[1]).hardware) << "unchanged";
  EXPECT_FALSE(Fake(records[1]).secondThread);
  EXPECT_TRUE(Fake(records[2]).hardware);
}

TEST_F(HwDecodingTest, TheDecodingLibraryMembers) {
  LONG value = -1;
  ASSERT_EQ(ctrl_->put_DecodeingTypeAutoSwitching(1), S_OK);
  ASSERT_EQ(ctrl_->get_DecodeingTypeAutoSwitching(&value), S_OK);
  EXPECT_EQ(value, 0) << "automatic switching stays off";

  EXPECT_TRUE(vorn::decode::IsFfmpegBound()) << "the constructor binds the libraries";
  {
    plat::DebugCapture capture;
    ASSERT_EQ(ctrl_->put_SetQtFlag(1), S_OK);
    int unloads = 0;
    for (const std::string& t : capture.Texts()) unloads += t == "unload dll\n" ? 1 : 0;
    EXPECT_EQ(unloads, 1);
    EXPECT_TRUE(capture.Contains("put_SetQtFlag\n"));
    EXPECT_TRUE(vorn::decode::IsFfmpegBound()) << "bound again";
    EXPECT_TRUE(CVORNMonitorCtrl::QtFlag());
  }
  {
    plat::DebugCapture capture;
    ASSERT_EQ(ctrl_->put_SetQtFlag(0), S_OK);
    EXPECT_FALSE(capture.Contains("unload dll\n")) << "the standard rule keeps a bound set";
    EXPECT_TRUE(capture.Contains("put_SetQtFlag\n"));
    EXPECT_TRUE(vorn::decode::IsFfmpegBound());
  }

  // This machine's graphics adapters, through the viewer's probe.
  LONG bits = 0;
  ASSERT_EQ(ctrl_->get_IsEnableMemory(&bits), S_OK);
  std::error_code ec;
  if (!std::filesystem::exists("/dev/dri", ec)) EXPECT_EQ(bits, 8) << "no DRM device: no adapter";
  else EXPECT_TRUE(bits == -1 || bits == 8 || (bits & ~0x37) == 0) << bits;
  EXPECT_EQ(ctrl_->get_IsEnableMemory(nullptr), E_POINTER);
}

}  // namespace
