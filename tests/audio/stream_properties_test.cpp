// The per-connection stream properties by name through IDispatch, against
// the device simulator on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "audio/connection_audio.h"
#include "control/vorn_monitor_ctrl.h"
#include "imports/vornnet/wire.h"
#include "platform/com/dispatch_table.h"
#include "platform/sound/direct_sound.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"

namespace {

namespace w = vornnet::wire;
using plat::com::ComPtr;
using plat::com::MakeObject;
using plat::com::Variant;

// Fixture that drives one control by property name. SetUp gives it fake panels and a real child
// window, a test connects a key with Open, then Put and Get go through IDispatch as a script
// host's calls would, and Sent shows which requests the simulator recorded. State changes arrive
// through the control's queue, so a test has to wait with PumpUntil rather than read them straight
// after a call.
class StreamPropertiesTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    // Chosen before the control exists, so playback it opens later uses the manual backend, whose
    // cursor a test has to advance itself.
    plat::sound::SetPlaybackBackend(plat::sound::PlaybackBackend::Manual);
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
    ctrl_->Connections().SetPanels(&panels_);
    ASSERT_NE(host_.Create(nullptr, RECT{0, 0, 320, 240}, 0), nullptr);
    auto window = std::make_unique<CControlWindow>();
    ASSERT_NE(window->CreateIn(host_.m_hWnd, RECT{0, 0, 320, 240}), nullptr);
    ctrl_->AttachWindow(std::move(window));
  }
  void TearDown() override {
    // The control goes first; a message still counted after that has no owner left to free it. The
    // base's teardown comes last, so the control's whole life lies inside the registry folder set
    // up for it.
    ctrl_.Reset();
    EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
    TempRegistryFolderTest::TearDown();
  }
  IDispatch* Dispatch() { return host_test::Dispatch(ctrl_.Get()); }
  HRESULT Put(const char16_t* name, int32_t key, Variant value) {
    const std::vector<Variant> args{Variant(key), value};
    return plat::com::InvokeByName(Dispatch(), name, DISPATCH_PROPERTYPUT, args);
  }
  // The result is converted whatever hr says, because ProhibitedAudioReadsAsOff checks the value
  // that comes with S_FALSE.
  HRESULT Get(const char16_t* name, int32_t key, int32_t* out) {
    const std::vector<Variant> args{Variant(key)};
    Variant result;
    const HRESULT hr = plat::com::InvokeByName(Dispatch(), name, DISPATCH_PROPERTYGET, args, &result);
    result.ToI4(out);
    return hr;
  }
  HRESULT Call(const char16_t* name, std::initializer_list<Variant> args) { return host_test::Call(ctrl_.Get(), name, args); }
  bool PumpUntil(const std::function<bool()>& done, int ms = 8000) { return host_test::DrainUntil(ctrl_.Get(), done, ms); }
  int State(int key) { return host_test::State(ctrl_.Get(), key); }
  // Connects `key` and, with a channel, plays it.
  void Open(devsim::DeviceSimulator& sim, int key, int channel) {
    ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), key, sim.Port()), S_OK);
    // S_OK from the connect call does not yet mean logged in, so the queue is drained until the
    // state says so. Playing is waited for in the same way below.
    ASSERT_TRUE(PumpUntil([&] { return State(key) == kStateLoggedIn; }));
    if (channel == 0) return;
    // The last argument is the frame rate: FrameRateAndResolutionReplayTheChannel reads this 15
    // back.
    ASSERT_EQ(host_test::Play(ctrl_.Get(), key, channel, 5, 15), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return State(key) == kStatePlaying; }));
  }
  static std::vector<std::vector<uint8_t>> Sent(devsim::DeviceSimulator& sim, uint16_t code) {
    return host_test::Sent(sim, code);
  }

  // The control holds a plain pointer to panels_, and members are destroyed in reverse order, so
  // panels_ would go before ctrl_. The Reset in TearDown releases the control while the panels
  // still exist.
  ComPtr<CVORNMonitorCtrl> ctrl_;
  FakePanels panels_;
  plat::Window host_;
};

}  // namespace

TEST_F(StreamPropertiesTest, RefusalsAndWhatIsKept) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  Open(sim, 5, 0);  // logged in, no channel played yet
  // Starts at a value no getter here returns, so the 0 below must have been written by the call.
  int32_t v = -1;
  // No channel, so no audio entry for it: refused, nothing changes.
  EXPECT_EQ(Put(u"AudioPlay", 5, Variant(int32_t(1))), S_FALSE);
  EXPECT_EQ(Get(u"AudioPlay", 5, &v), S_OK);
  EXPECT_EQ(v, 0);
  // A refused put does not even create the audio object.
  EXPECT_EQ(ctrl_->ConnectionAudio(), nullptr);
  // Volume: 0 to 128 only. Without an open audio window 128 is stored but
  // reported as not applied.
  struct VolumeCase {
    int16_t put;
    HRESULT hr;
    int32_t kept;
  };
  // The order matters: 100 is the volume before a put has taken effect, and both refused values
  // must leave it alone before 128 replaces it.
  for (const VolumeCase& c : {VolumeCase{129, S_FALSE, 100}, VolumeCase{-1, S_FALSE, 100}, VolumeCase{128, S_FALSE, 128}}) {
    EXPECT_EQ(Put(u"AudioVolume", 5, Variant(c.put)), c.hr) << c.put;
    EXPECT_EQ(Get(u"AudioVolume", 5, &v), S_OK);
    EXPECT_EQ(v, c.kept) << c.put;
  }
  // No such connection.
  EXPECT_EQ(Put(u"FrameRate", 99, Variant(int32_t(5))), S_FALSE);
  EXPECT_EQ(Get(u"resolution", 99, &v), S_FALSE);
}

TEST_F(StreamPropertiesTest, FrameRateAndResolutionReplayTheChannel) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  Open(sim, 6, 1);
  int32_t v = 0;
  ASSERT_EQ(Get(u"FrameRate", 6, &v), S_OK);
  EXPECT_EQ(v, 15);
  // Open has already sent a play request, so the checks compare against a count taken here, not
  // against zero.
  const size_t plays = Sent(sim, w::kReqPlay).size();
  // The stored rate: nothing is sent.
  EXPECT_EQ(Put(u"FrameRate", 6, Variant(int32_t(15))), S_OK);
  // Out of the byte the request holds: refused.
  EXPECT_EQ(Put(u"FrameRate", 6, Variant(int32_t(256))), S_FALSE);
  EXPECT_EQ(Put(u"FrameRate", 6, Variant(int32_t(-1))), S_FALSE);
  // A request that must not come cannot be waited for; the pause gives a wrongly sent one time to
  // be recorded.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Sent(sim, w::kReqPlay).size(), plays);
  // A new rate plays the channel again with it in both rate words.
  EXPECT_EQ(Put(u"FrameRate", 6, Variant(int32_t(7))), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPlay).size() > plays; }));
  const std::vector<uint8_t> request = Sent(sim, w::kReqPlay).back();
  // Guards the indexing below, which reaches byte 43.
  ASSERT_GE(request.size(), 64u);
  // The request's words are 32-bit, little-endian and start at byte 24, so the top byte of word n
  // is at 24 + 4n + 3: 35 for word 2 and 43 for word 4.
  EXPECT_EQ(request[24 + 11], 7);  // word 2, top byte
  EXPECT_EQ(request[24 + 19], 7);  // word 4, top byte
  ASSERT_EQ(Get(u"FrameRate", 6, &v), S_OK);
  EXPECT_EQ(v, 7);
  // Resolution: stored, the panel told value + 1, the channel played again.
  const size_t before = Sent(sim, w::kReqPlay).size();
  EXPECT_EQ(Put(u"resolution", 6, Variant(int16_t(3))), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Sent(sim, w::kReqPlay).size() > before; }));
  ASSERT_EQ(Get(u"resolution", 6, &v), S_OK);
  EXPECT_EQ(v, 3);
  // Byte 36 is the low byte of word 3. It carries the stored 3, not the 4 the panel is told.
  EXPECT_EQ(Sent(sim, w::kReqPlay).back()[24 + 12], 3);
}

TEST_F(StreamPropertiesTest, AudioPlayOpensAndClosesTheWindow) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  Open(sim, 8, 1);
  EXPECT_EQ(Put(u"AudioPlay", 8, Variant(int32_t(1))), S_OK);
  ASSERT_NE(ctrl_->ConnectionAudio(), nullptr);
  EXPECT_TRUE(ctrl_->ConnectionAudio()->IsOpen(8));
  int32_t v = 0;
  EXPECT_EQ(Get(u"AudioPlay", 8, &v), S_OK);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(Put(u"AudioVolume", 8, Variant(int16_t(128))), S_OK);
  // Byte 16 names the content of a request. Open has already played the channel, so the test waits
  // until the latest play request is the one for audio.
  ASSERT_TRUE(PumpUntil([&] { return !Sent(sim, w::kReqPlay).empty() && Sent(sim, w::kReqPlay).back()[16] == CONTENT_AUDIO; }));
  EXPECT_EQ(Put(u"AudioPlay", 8, Variant(int32_t(0))), S_OK);
  // Closing the last window leaves the audio object in place with no windows in it.
  EXPECT_EQ(ctrl_->ConnectionAudio()->WindowCount(), 0u);
  EXPECT_EQ(Put(u"AudioVolume", 8, Variant(int16_t(64))), S_FALSE);  // no window now
  ASSERT_TRUE(PumpUntil([&] { return !Sent(sim, w::kReqStop).empty(); }));
  EXPECT_EQ(Sent(sim, w::kReqStop).back()[16], CONTENT_AUDIO);
}

TEST_F(StreamPropertiesTest, ProhibitedAudioReadsAsOff) {
  devsim::SimConfig config = SimConfigWithAdmin();
  // Set before the simulator starts and added with |=, so the other permissions stay as
  // configured.
  config.permissions |= 0x2;  // audio prohibited
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(config));
  Open(sim, 9, 1);
  // Starts at 1 so that the 0 below shows the getter wrote a value although it returned S_FALSE.
  int32_t v = 1;
  EXPECT_EQ(Get(u"AudioPlay", 9, &v), S_FALSE);
  EXPECT_EQ(v, 0);
}
