// A host that takes frames (receive mode 2) reads the frame information
// objects of VideoFrameReceived2 and AudioFrameReceived2 by name, and may
// disconnect from inside the audio and the video events.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "imports/vornnet/frame_header.h"
#include "platform/base/clock.h"
#include "tests/integration/host_fixture.h"

namespace {

using integration_test::HostTest;
using plat::com::ComPtr;
using plat::com::Variant;

std::string Capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

int32_t I4(IDispatch* d, const char16_t* name) {
  Variant v;
  EXPECT_EQ(plat::com::GetProperty(d, name, &v), S_OK) << "get";
  int32_t n = -1;
  v.ToI4(&n);
  return n;
}

class FrameEventTest : public HostTest {
 protected:
  void AdviseDispatchSink() {
    dispatchSink_ = plat::com::MakeObject<events_test::DispatchSink>("dispatch", &log_);
    ASSERT_EQ(ctrl_.As<IConnectionPointContainer>()->FindConnectionPoint(vorn::DIID__IVORNMonitorCtrlEvents,
                                                                          point_.Receive()), S_OK);
    ASSERT_EQ(point_->Advise(static_cast<IDispatch*>(dispatchSink_.Get()), &cookie_), S_OK);
  }
  void TearDown() override {
    if (point_) point_->Unadvise(cookie_);
    point_.Reset();
    dispatchSink_.Reset();
    HostTest::TearDown();
  }
  // The objects the dispatch sink got with event `dispid` (arguments arrive
  // last first: the object is at `at` from the end).
  std::vector<IDispatch*> Objects(DISPID dispid, size_t at) {
    std::vector<IDispatch*> out;
    calls_ = dispatchSink_->Calls();
    for (const auto& c : calls_)
      if (c.dispid == dispid && c.args.size() > at && c.args[at].vt == VT_DISPATCH) out.push_back(c.args[at].pdispVal);
    return out;
  }
  ComPtr<events_test::DispatchSink> dispatchSink_;
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  std::vector<events_test::Call> calls_;
};

constexpr DISPID kVideoFrameReceived2 = 0x07, kAudioFrameReceived2 = 0x27;

TEST_F(FrameEventTest, InformationObjectsCarryTheFramesTheDeviceSent) {
  devsim::SimConfig c = SimConfigWithAdmin();
  c.width = 352;
  c.height = 288;
  c.teePath = ::testing::TempDir() + "frame-events-tee.nut";
  std::remove(c.teePath.c_str());
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(c));
  AdviseDispatchSink();
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"VideoReceivingMode", Variant(int16_t(2))), S_OK);
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  ASSERT_EQ(Play(7, 1, 6, 10), S_OK);
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"AudioPlay", DISPATCH_PROPERTYPUT,
                                    std::vector<Variant>{Variant(int32_t(7)), Variant(int32_t(1))}), S_OK);
  ASSERT_TRUE(PumpUntil([&] {
    return Objects(kVideoFrameReceived2, 1).size() >= 8 && Objects(kAudioFrameReceived2, 1).size() >= 3;
  })) << Objects(kVideoFrameReceived2, 1).size() << " " << Objects(kAudioFrameReceived2, 1).size() << " " << calls_.size();
  ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(7))}), S_OK);
  sim.Stop();

  const std::vector<IDispatch*> video = Objects(kVideoFrameReceived2, 1);
  const std::string probe = Capture("ffprobe -v error -show_entries packet=size -of csv=p=0 '" + c.teePath + "'");
  std::vector<int32_t> sizes;
  std::istringstream lines(probe);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) sizes.push_back(std::stoi(line));
  ASSERT_GE(sizes.size(), video.size());
  uint32_t standard = 0;
  const int resolution = vornnet::ResolutionCode(352, 288, standard);
  int32_t lastSecond = 0;
  for (size_t i = 0; i < video.size(); ++i) {
    SCOPED_TRACE(i);
    // The data length at 60: the 20-byte prefix and the coded packet.
    EXPECT_EQ(I4(video[i], u"fiImageSize"), sizes[i] + 20);
    EXPECT_EQ(I4(video[i], u"fiChannelNumber"), 1);
    EXPECT_EQ(I4(video[i], u"fiEncodingType"), 6);
    EXPECT_EQ(I4(video[i], u"fiImageResolution"), resolution);
    EXPECT_EQ(I4(video[i], u"fiErrorCode"), 0);
    const int32_t second = I4(video[i], u"fiCurrentTimeSecond");
    EXPECT_GE(second, lastSecond);
    EXPECT_LT(std::abs(int64_t(second) - int64_t(time(nullptr))), 60);
    const int32_t ms = I4(video[i], u"fiCurrentTimeMiliSecond");
    EXPECT_TRUE(ms >= 0 && ms < 1000);
    lastSecond = second;
  }
  for (IDispatch* a : Objects(kAudioFrameReceived2, 1)) {
    EXPECT_EQ(I4(a, u"fiChannelNumber"), 1);
    EXPECT_EQ(I4(a, u"waveSamplesPerSec"), 8000);
    EXPECT_GT(I4(a, u"fiDataSize"), 0);
  }
}

TEST_F(FrameEventTest, AHostThatDisconnectsInsideTheAudioEventReturnsAndTheControlGoesOn) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  AdviseDispatchSink();
  std::atomic<int> disconnects{0};
  std::atomic<HRESULT> result{E_FAIL};
  dispatchSink_->onInvoke = [&](DISPPARAMS* params) {
    // Only the audio event's object knows waveChannels.
    Variant probe;
    if (params->cArgs == 3 && params->rgvarg[2].lVal == 7 && params->rgvarg[1].vt == VT_DISPATCH &&
        plat::com::GetProperty(params->rgvarg[1].pdispVal, u"waveChannels", &probe) == S_OK &&
        disconnects.fetch_add(1) == 0)
      result = host_test::Call(ctrl_.Get(), u"DisconnectEx", {Variant(int32_t(7))});
  };
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"VideoReceivingMode", Variant(int16_t(2))), S_OK);
  ASSERT_EQ(ConnectEx2(7, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(7,4,0)") == 1; }));
  ASSERT_EQ(Play(7, 1, 6, 10), S_OK);
  ASSERT_EQ(plat::com::InvokeByName(Dispatch(), u"AudioPlay", DISPATCH_PROPERTYPUT,
                                    std::vector<Variant>{Variant(int32_t(7)), Variant(int32_t(1))}), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return result.load() == S_OK; }));
  EXPECT_EQ(State(7), -1);
  // The control goes on: another connection logs in and plays.
  ASSERT_EQ(ConnectEx2(8, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(8,4,0)") == 1; }));
}

// The video event runs on the connection's decode thread, which a release
// joins: each member that lets go of the connection returns inside it, no
// frame event follows for the connection, and the control goes on.
TEST_F(FrameEventTest, AHostThatStopsOrDisconnectsInsideTheVideoEventReturnsAndTheControlGoesOn) {
  struct Case {
    const char16_t* member;
    bool withKey;
    bool released;
  };
  const Case cases[] = {{u"DisconnectEx", true, true},
                        {u"Disconnect", false, true},
                        {u"DisconnectAll", false, true},
                        {u"Stop", true, false}};
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  AdviseDispatchSink();
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"VideoReceivingMode", Variant(int16_t(2))), S_OK);
  int32_t key = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.member, c.member + std::char_traits<char16_t>::length(c.member)));
    ++key;
    std::atomic<int> calls{0}, after{0};
    std::atomic<HRESULT> result{E_FAIL};
    dispatchSink_->onInvoke = [&, key](DISPPARAMS* params) {
      // Only the video event's object knows fiImageResolution.
      Variant probe;
      if (params->cArgs != 3 || params->rgvarg[2].lVal != key || params->rgvarg[1].vt != VT_DISPATCH ||
          plat::com::GetProperty(params->rgvarg[1].pdispVal, u"fiImageResolution", &probe) != S_OK)
        return;
      if (calls.fetch_add(1) > 0) {
        after.fetch_add(1);
        return;
      }
      result = c.withKey ? host_test::Call(ctrl_.Get(), c.member, {Variant(int32_t(key))})
                         : host_test::Call(ctrl_.Get(), c.member, {});
    };
    ASSERT_EQ(ConnectEx2(key, sim.Port()), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(" + std::to_string(key) + ",4,0)") == 1; }));
    ASSERT_EQ(Play(key, 1, 6, 10), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return result.load() == S_OK; }));
    if (c.released) {
      ASSERT_TRUE(PumpUntil([&] { return State(key) == -1; }));
      const int seen = after.load();
      PumpUntil([] { return false; }, 300);
      EXPECT_EQ(after.load(), seen) << "frames after the release";
      EXPECT_LE(seen, 1);
    } else {
      EXPECT_NE(State(key), -1);
      ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(key))}), S_OK);
    }
    dispatchSink_->onInvoke = nullptr;
  }
  // A new connection logs in and hands frames to the host again.
  const size_t before = Objects(kVideoFrameReceived2, 1).size();
  ASSERT_EQ(ConnectEx2(30, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(30,4,0)") == 1; }));
  ASSERT_EQ(Play(30, 1, 6, 10), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Objects(kVideoFrameReceived2, 1).size() >= before + 3; }));
  ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(30))}), S_OK);
}

}  // namespace

namespace {

// The user-interface thread lets go of a connection while its decode thread
// is inside the host's video event, and the host calls a member that takes
// the control lock there: the release joins the worker only once the lock
// is free, so both return.
TEST_F(FrameEventTest, AReleaseWaitsForTheDecodeThreadOnlyOutsideTheControlLock) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  AdviseDispatchSink();
  ASSERT_EQ(plat::com::PutProperty(Dispatch(), u"VideoReceivingMode", Variant(int16_t(2))), S_OK);
  std::atomic<int> entered{0}, done{0};
  std::atomic<HRESULT> inside{E_FAIL};
  dispatchSink_->onInvoke = [&](DISPPARAMS* params) {
    Variant probe;
    if (params->cArgs != 3 || params->rgvarg[2].lVal != 40 || params->rgvarg[1].vt != VT_DISPATCH ||
        plat::com::GetProperty(params->rgvarg[1].pdispVal, u"fiImageResolution", &probe) != S_OK)
      return;
    if (entered.fetch_add(1) > 0) return;
    // Long enough for the user-interface thread to be inside DisconnectEx.
    plat::SleepMs(300);
    Variant connected;
    inside = plat::com::InvokeByName(Dispatch(), u"ConnectionOf", DISPATCH_PROPERTYGET,
                                     std::vector<Variant>{Variant(int32_t(40))}, &connected);
    done = 1;
  };
  ASSERT_EQ(ConnectEx2(40, sim.Port()), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Count("AckReceived2(40,4,0)") == 1; }));
  ASSERT_EQ(Play(40, 1, 6, 10), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return entered.load() > 0; }));
  ASSERT_EQ(Call(u"DisconnectEx", {Variant(int32_t(40))}), S_OK);
  // DisconnectEx joined the worker: the event had returned by then.
  EXPECT_EQ(done.load(), 1);
  EXPECT_EQ(inside.load(), S_OK);
  EXPECT_EQ(State(40), -1);
  dispatchSink_->onInvoke = nullptr;
}

}  // namespace
