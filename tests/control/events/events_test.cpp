#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "automation/monitor_ctrl_tables.h"
#include "control/events/monitor_ctrl_event_source.h"
#include "tests/control/events/event_sinks.h"

namespace events_test {
namespace {

using plat::com::Bstr;
using plat::com::MakeObject;
using vorn::EventInfo;
using vorn::EventRoutes;
using Source = CMonitorCtrlEventSource;

bool SameValue(const VARIANT& a, const VARIANT& b) {
  if (a.vt != b.vt) return false;
  switch (a.vt) {
    case VT_I4: return a.lVal == b.lVal;
    case VT_I2: return a.iVal == b.iVal;
    case VT_R8: return a.dblVal == b.dblVal;
    case VT_UI8: return a.ullVal == b.ullVal;
    case VT_DISPATCH: return a.pdispVal == b.pdispVal;
    case VT_BSTR: return static_cast<const Variant&>(a).Text() == static_cast<const Variant&>(b).Text();
    default: return false;
  }
}

// Distinct arguments for one event, made from its row's types; each getter
// checks the firing call asks for the type the row has at that position.
class Args {
 public:
  explicit Args(const EventInfo& event) : event_(event) {
    for (int i = 0; i < event.paramCount; ++i) {
      const int32_t n = event.dispid * 100 + i;
      switch (event.params[i].type) {
        case VT_I4: values_.emplace_back(int32_t(i % 2 ? -n : n)); break;
        case VT_I2: values_.emplace_back(int16_t(-(event.dispid * 10 + i))); break;
        case VT_R8: values_.emplace_back(event.dispid + 0.25 * (i + 1)); break;
        case VT_UI8: values_.push_back(Variant::UI8(vorn::DataArgument(&data_[i]))); break;
        case VT_BSTR: {
          const std::string text = "text-" + std::to_string(n);
          texts_.emplace_back(std::u16string(text.begin(), text.end()));
          values_.emplace_back(texts_.back().View());
          break;
        }
        case VT_DISPATCH:
          objects_.push_back(MakeObject<ArgumentObject>());
          values_.emplace_back(static_cast<IDispatch*>(objects_.back().Get()));
          break;
        default: ADD_FAILURE() << "unexpected argument type"; values_.emplace_back();
      }
    }
  }

  LONG L(int i) { Check(i, VT_I4); return values_[i].lVal; }
  SHORT S(int i) { Check(i, VT_I2); return values_[i].iVal; }
  double D(int i) { Check(i, VT_R8); return values_[i].dblVal; }
  uint64_t U(int i) { Check(i, VT_UI8); return values_[i].ullVal; }
  IDispatch* P(int i) { Check(i, VT_DISPATCH); return values_[i].pdispVal; }
  BSTR B(int i) {
    Check(i, VT_BSTR);
    size_t k = 0;
    for (int j = 0; j < i; ++j) k += event_.params[j].type == VT_BSTR;
    return texts_[k].Get();  // the caller's own text, not the Variant's copy
  }

  const std::vector<Variant>& Values() const { return values_; }
  std::vector<ULONG> RefCounts() const {
    std::vector<ULONG> counts;
    for (const auto& o : objects_) counts.push_back(o->RefCount());
    return counts;
  }

 private:
  void Check(int i, VARTYPE type) {
    ASSERT_LT(i, event_.paramCount);
    EXPECT_EQ(int(event_.params[i].type), int(type)) << "argument " << i;
  }

  const EventInfo& event_;
  std::vector<Variant> values_;
  std::vector<Bstr> texts_;
  std::vector<ComPtr<ArgumentObject>> objects_;
  char data_[8] = {};
};

struct Firing {
  const char* name;
  std::function<LONG(Source&, Args&)> fire;
};

const Firing kFirings[] = {
    {"AckReceived", [](Source& s, Args& a) { return s.Fire_AckReceived(a.L(0), a.L(1)); }},
    {"ErrorReceived", [](Source& s, Args& a) { return s.Fire_ErrorReceived(a.L(0), a.L(1)); }},
    {"VideoFrameReceived", [](Source& s, Args& a) { return s.Fire_VideoFrameReceived(a.P(0), a.U(1)); }},
    {"ServerTimeReceived", [](Source& s, Args& a) { return s.Fire_ServerTimeReceived(a.P(0)); }},
    {"AckReceived2", [](Source& s, Args& a) { return s.Fire_AckReceived2(a.L(0), a.L(1), a.L(2)); }},
    {"ErrorReceived2", [](Source& s, Args& a) { return s.Fire_ErrorReceived2(a.L(0), a.L(1), a.L(2)); }},
    {"VideoFrameReceived2", [](Source& s, Args& a) { return s.Fire_VideoFrameReceived2(a.L(0), a.P(1), a.U(2)); }},
    {"ServerTimeReceived2", [](Source& s, Args& a) { return s.Fire_ServerTimeReceived2(a.L(0), a.P(1)); }},
    {"MonCleaned", [](Source& s, Args& a) { return s.Fire_MonCleaned(a.L(0)); }},
    {"ContentListReceived", [](Source& s, Args& a) { return s.Fire_ContentListReceived(a.L(0), a.P(1)); }},
    {"MonDVrSSiteListReceived", [](Source& s, Args& a) { return s.Fire_MonDVrSSiteListReceived(a.L(0), a.P(1)); }},
    {"DVrSSiteInfoReceived", [](Source& s, Args& a) { return s.Fire_DVrSSiteInfoReceived(a.L(0), a.P(1)); }},
    {"MonSelected", [](Source& s, Args& a) { return s.Fire_MonSelected(a.S(0)); }},
    {"MonLooped", [](Source& s, Args&) { return s.Fire_MonLooped(); }},
    {"MouseMoved", [](Source& s, Args& a) { return s.Fire_MouseMoved(a.L(0), a.L(1)); }},
    {"MouseDropped", [](Source& s, Args& a) { return s.Fire_MouseDropped(a.L(0), a.L(1), a.L(2)); }},
    {"ResolutionChanged", [](Source& s, Args& a) { return s.Fire_ResolutionChanged(a.S(0)); }},
    {"ResolutionChanged2", [](Source& s, Args& a) { return s.Fire_ResolutionChanged2(a.L(0), a.S(1)); }},
    {"TryReconnect", [](Source& s, Args&) { return s.Fire_TryReconnect(); }},
    {"Reconnected", [](Source& s, Args&) { return s.Fire_Reconnected(); }},
    {"TryReconnect2", [](Source& s, Args& a) { return s.Fire_TryReconnect2(a.L(0)); }},
    {"Reconnected2", [](Source& s, Args& a) { return s.Fire_Reconnected2(a.L(0)); }},
    {"MonSwapped", [](Source& s, Args& a) { return s.Fire_MonSwapped(a.S(0), a.S(1)); }},
    {"AckGetPtzPos", [](Source& s, Args& a) { return s.Fire_AckGetPtzPos(a.D(0), a.D(1), a.D(2)); }},
    {"AckGetPtzPos2", [](Source& s, Args& a) { return s.Fire_AckGetPtzPos2(a.L(0), a.D(1), a.D(2), a.D(3)); }},
    {"FrameRateChanged", [](Source& s, Args& a) { return s.Fire_FrameRateChanged(a.S(0)); }},
    {"FrameRateChanged2", [](Source& s, Args& a) { return s.Fire_FrameRateChanged2(a.L(0), a.S(1)); }},
    {"DeviceNameReceived", [](Source& s, Args& a) { return s.Fire_DeviceNameReceived(a.P(0)); }},
    {"DeviceNameReceived2", [](Source& s, Args& a) { return s.Fire_DeviceNameReceived2(a.L(0), a.P(1)); }},
    {"ShowCaptionChanged", [](Source& s, Args&) { return s.Fire_ShowCaptionChanged(); }},
    {"ShowCaptionChanged2", [](Source& s, Args& a) { return s.Fire_ShowCaptionChanged2(a.L(0)); }},
    {"StreamListReceived", [](Source& s, Args& a) { return s.Fire_StreamListReceived(a.L(0), a.P(1)); }},
    {"PlayStreamChanged", [](Source& s, Args& a) { return s.Fire_PlayStreamChanged(a.L(0), a.L(1)); }},
    {"PlayMicWaveCompleted", [](Source& s, Args& a) { return s.Fire_PlayMicWaveCompleted(a.L(0)); }},
    {"ResolutionMapReceived", [](Source& s, Args& a) { return s.Fire_ResolutionMapReceived(a.L(0), a.P(1)); }},
    {"MonNVSChannelListReceived", [](Source& s, Args& a) { return s.Fire_MonNVSChannelListReceived(a.L(0), a.P(1)); }},
    {"RecordingFileMade", [](Source& s, Args& a) { return s.Fire_RecordingFileMade(a.L(0), a.S(1), a.B(2)); }},
    {"AudioFrameReceived", [](Source& s, Args& a) { return s.Fire_AudioFrameReceived(a.P(0), a.U(1)); }},
    {"AudioFrameReceived2", [](Source& s, Args& a) { return s.Fire_AudioFrameReceived2(a.L(0), a.P(1), a.U(2)); }},
    {"CloseFullScreen", [](Source& s, Args&) { return s.Fire_CloseFullScreen(); }},
    {"AckPtzReceived", [](Source& s, Args& a) { return s.Fire_AckPtzReceived(a.L(0), a.L(1)); }},
    {"AckPtzReceived2", [](Source& s, Args& a) { return s.Fire_AckPtzReceived2(a.L(0), a.L(1), a.L(2)); }},
    {"InstantPlayerMenuSelected", [](Source& s, Args& a) { return s.Fire_InstantPlayerMenuSelected(a.L(0), a.L(1)); }},
    {"ServiceChannelGroupChanged", [](Source& s, Args& a) { return s.Fire_ServiceChannelGroupChanged(a.L(0), a.S(1), a.S(2)); }},
    {"ChannelOpenPrevented", [](Source& s, Args&) { return s.Fire_ChannelOpenPrevented(); }},
    {"MouseDblClicked", [](Source& s, Args&) { return s.Fire_MouseDblClicked(); }},
    {"FisheyeSelected", [](Source& s, Args& a) { return s.Fire_FisheyeSelected(a.L(0), a.B(1)); }},};

struct Fixture {
  ComPtr<TestControl> control = MakeObject<TestControl>();
  CallLog log;
  template <class Sink>
  ComPtr<Sink> AdviseSink(REFIID iid, const std::string& label, DWORD* cookie) {
    auto sink = MakeObject<Sink>(label, &log);
    const DWORD c = control->Advise(iid, sink.Get());
    EXPECT_NE(c, 0u);
    if (cookie) *cookie = c;
    return sink;
  }
  ComPtr<DispatchSink> AdviseDispatch(const std::string& label, DWORD* cookie = nullptr) {
    return AdviseSink<DispatchSink>(vorn::DIID__IVORNMonitorCtrlEvents, label, cookie);
  }
  ComPtr<DirectSink> AdviseDirect(const std::string& label, DWORD* cookie = nullptr) {
    return AdviseSink<DirectSink>(vorn::IID_IVORNMonitorCtrlEvents, label, cookie);
  }
};

// Every firing function, both sink interfaces and the event rows come from one
// list; this pins that list to the interface hosts were built against, so a
// changed number, argument or route cannot pass unseen.
TEST(EventList, IsTheInterfaceHostsKnow) {
  EXPECT_EQ(vorn::DescribeEvents(), R"([uuid(F4D48BD7-57C6-4CF7-8749-F707FD2132E4)]
dispinterface _IVORNMonitorCtrlEvents {
methods:
  [id(0x00000001)] HRESULT AckReceived(long ackCode, long param);
  [id(0x00000002)] HRESULT ErrorReceived(long errorCode, long param);
  [id(0x00000003)] HRESULT VideoFrameReceived(IVideoFrameInfo* pIVfi, uint64 pFrameData);
  [id(0x00000004)] HRESULT ServerTimeReceived(IServerTime* pIST);
  [id(0x00000005)] HRESULT AckReceived2(long lKey, long ackCode, long param);
  [id(0x00000006)] HRESULT ErrorReceived2(long lKey, long errorCode, long param);
  [id(0x00000007)] HRESULT VideoFrameReceived2(long lKey, IVideoFrameInfo* pIVfi, uint64 pFrameData);
  [id(0x00000008)] HRESULT ServerTimeReceived2(long lKey, IServerTime* pIST);
  [id(0x00000009)] HRESULT MonCleaned(long lKey);
  [id(0x0000000A)] HRESULT ContentListReceived(long lKey, IContentList* pIContentList);
  [id(0x0000000B)] HRESULT MonDVrSSiteListReceived(long lKey, IMonDVrSSiteList* pIMonDVrSSiteList);
  [id(0x0000000C)] HRESULT DVrSSiteInfoReceived(long lKey, IMonDVrSSiteInfo* pIMonDVrSSiteInfo);
  [id(0x0000000D)] HRESULT MonSelected(short monNo);
  [id(0x0000000E)] HRESULT MonLooped();
  [id(0x0000000F)] HRESULT MouseMoved(long x, long y);
  [id(0x00000010)] HRESULT MouseDropped(long lKey, long x, long y);
  [id(0x00000011)] HRESULT ResolutionChanged(short resolution);
  [id(0x00000012)] HRESULT ResolutionChanged2(long lKey, short resolution);
  [id(0x00000013)] HRESULT TryReconnect();
  [id(0x00000014)] HRESULT Reconnected();
  [id(0x00000015)] HRESULT TryReconnect2(long lKey);
  [id(0x00000016)] HRESULT Reconnected2(long lKey);
  [id(0x00000017)] HRESULT MonSwapped(short fromMonNo, short toMonNo);
  [id(0x00000018)] HRESULT AckGetPtzPos(double Pan, double Tilt, double Zoom);
  [id(0x00000019)] HRESULT AckGetPtzPos2(long lKey, double Pan, double Tilt, double Zoom);
  [id(0x0000001A)] HRESULT FrameRateChanged(short fps);
  [id(0x0000001B)] HRESULT FrameRateChanged2(long lKey, short fps);
  [id(0x0000001C)] HRESULT DeviceNameReceived(IDeviceName* pIDN);
  [id(0x0000001D)] HRESULT DeviceNameReceived2(long lKey, IDeviceName* pIDN);
  [id(0x0000001E)] HRESULT ShowCaptionChanged();
  [id(0x0000001F)] HRESULT ShowCaptionChanged2(long lKey);
  [id(0x00000020)] HRESULT StreamListReceived(long lKey, IStreamList* pIStreamList);
  [id(0x00000021)] HRESULT PlayStreamChanged(long lKey, long streamNo);
  [id(0x00000022)] HRESULT PlayMicWaveCompleted(long lKey);
  [id(0x00000023)] HRESULT ResolutionMapReceived(long lKey, IMonResolutionMap* pIResolutionMap);  // connection point only
  [id(0x00000024)] HRESULT MonNVSChannelListReceived(long lKey, IMonNVSChannelList* pIMonNvsChannelList);
  [id(0x00000025)] HRESULT RecordingFileMade(long lKey, short Status, BSTR filename);
  [id(0x00000026)] HRESULT AudioFrameReceived(IAudioFrameInfo* pIAfi, uint64 pAudioData);  // connection point only
  [id(0x00000027)] HRESULT AudioFrameReceived2(long lKey, IAudioFrameInfo* pIAfi, uint64 pAudioData);  // connection point only
  [id(0x00000028)] HRESULT CloseFullScreen();  // connection point only
  [id(0x00000029)] HRESULT AckPtzReceived(long ackCode, long param);
  [id(0x0000002A)] HRESULT AckPtzReceived2(long lKey, long ackCode, long param);
  [id(0x0000002B)] HRESULT InstantPlayerMenuSelected(long lKey, long lPlayTime);
  [id(0x0000002C)] HRESULT ServiceChannelGroupChanged(long lKey, short Count, short index);
  [id(0x0000002D)] HRESULT ChannelOpenPrevented();  // never fired
  [id(0x0000002E)] HRESULT MouseDblClicked();
  [id(0x0000002F)] HRESULT FisheyeSelected(long lKey, BSTR FishEye);
};
)");
}

TEST(EventFiring, EveryEventReachesExactlyTheRoutesOfItsRowWithItsArgumentsInOrder) {
  Fixture f;
  auto dispatch = f.AdviseDispatch("dispatch");
  auto direct = f.AdviseDirect("direct");
  const auto events = vorn::IVORNMonitorCtrlEvents();
  ASSERT_EQ(events.size(), 47u);
  ASSERT_EQ(std::size(kFirings), events.size());

  for (const EventInfo& row : events) {
    SCOPED_TRACE(row.name);
    const Firing* firing = nullptr;
    for (const Firing& candidate : kFirings)
      if (std::strcmp(candidate.name, row.name) == 0) firing = &candidate;
    ASSERT_NE(firing, nullptr);

    Args args(row);
    const auto countsBefore = args.RefCounts();
    f.log.calls.clear();
    firing->fire(*f.control, args);

    std::vector<std::string> expected;
    if (row.routes == EventRoutes::Both) expected = {"direct", "dispatch"};
    if (row.routes == EventRoutes::ConnectionPointOnly) expected = {"dispatch"};
    EXPECT_EQ(f.log.calls, expected);

    const auto& values = args.Values();
    const size_t n = values.size();
    if (dispatch->CallCount() > 0) {
      const Call call = dispatch->Calls().back();
      EXPECT_EQ(call.dispid, row.dispid);
      EXPECT_TRUE(call.riid == IID_NULL);
      EXPECT_EQ(call.locale, LOCALE_USER_DEFAULT);
      EXPECT_EQ(call.flags, DISPATCH_METHOD);
      EXPECT_EQ(call.namedArgs, 0u);
      ASSERT_EQ(call.args.size(), n);
      for (size_t k = 0; k < n; ++k) {
        EXPECT_TRUE(SameValue(call.args[k], values[n - 1 - k])) << "element " << k;
        if (values[n - 1 - k].vt == VT_BSTR) {
          EXPECT_NE(call.raw[k], static_cast<const void*>(args.B(int(n - 1 - k)))) << "text not copied";
        }
      }
    }
    if (direct->CallCount() > 0) {
      const Call call = direct->Calls().back();
      EXPECT_EQ(call.name, row.name);
      ASSERT_EQ(call.args.size(), n);
      for (size_t k = 0; k < n; ++k) {
        EXPECT_TRUE(SameValue(call.args[k], values[k])) << "argument " << k;
        if (values[k].vt == VT_BSTR) {
          EXPECT_EQ(call.raw[k], static_cast<const void*>(args.B(int(k))));
        }
      }
    }
    // Once the sinks drop what they recorded, every reference the fire took is
    // given back.
    dispatch->ClearCalls();
    direct->ClearCalls();
    EXPECT_EQ(args.RefCounts(), countsBefore);
  }
}

TEST(EventFiring, PacksTheLastArgumentFirst) {
  Fixture f;
  auto sink = f.AdviseDispatch("dispatch");
  f.control->Fire_ErrorReceived2(5, 7, 0);
  f.control->Fire_AckGetPtzPos2(1, 10.5, 20.5, 30.5);
  // The data argument of a frame event is the address itself, zero-extended.
  f.control->Fire_AudioFrameReceived2(2, nullptr, vorn::DataArgument(reinterpret_cast<void*>(uintptr_t{0x80001000})));

  const auto calls = sink->Calls();
  ASSERT_EQ(calls.size(), 3u);
  const auto& e = calls[0].args;
  ASSERT_EQ(e.size(), 3u);
  EXPECT_TRUE(e[0].vt == VT_I4 && e[0].lVal == 0);
  EXPECT_TRUE(e[1].vt == VT_I4 && e[1].lVal == 7);
  EXPECT_TRUE(e[2].vt == VT_I4 && e[2].lVal == 5);
  const auto& p = calls[1].args;
  ASSERT_EQ(p.size(), 4u);
  EXPECT_TRUE(p[0].vt == VT_R8 && p[0].dblVal == 30.5);
  EXPECT_TRUE(p[1].vt == VT_R8 && p[1].dblVal == 20.5);
  EXPECT_TRUE(p[2].vt == VT_R8 && p[2].dblVal == 10.5);
  EXPECT_TRUE(p[3].vt == VT_I4 && p[3].lVal == 1);
  const auto& a = calls[2].args;
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].vt, VT_UI8);
  EXPECT_EQ(a[0].ullVal, 0x80001000ull);
  EXPECT_TRUE(a[1].vt == VT_DISPATCH && a[1].pdispVal == nullptr);
}

TEST(EventFiring, DirectSinksFirstThenDispatchSinksInListOrderEachWithFreshArguments) {
  Fixture f;
  auto first = f.AdviseDispatch("first");
  auto second = f.AdviseDispatch("second");
  auto direct = f.AdviseDirect("direct");
  // The first sink scribbles over what it was given.
  first->onInvoke = [](DISPPARAMS* params) {
    params->rgvarg[0].bstrVal[0] = u'X';
    params->rgvarg[1].iVal = -1;
    params->rgvarg[2].lVal = -1;
  };
  Bstr name(u"rec.avi");
  f.control->Fire_RecordingFileMade(4, 2, name.Get());

  EXPECT_EQ(f.log.calls, (std::vector<std::string>{"direct", "first", "second"}));
  const auto seen = second->Calls();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].args[0].Text(), u"rec.avi");
  EXPECT_EQ(seen[0].args[1].iVal, 2);
  EXPECT_EQ(seen[0].args[2].lVal, 4);
  EXPECT_EQ(name.View(), u"rec.avi");
}

TEST(EventFiring, ReturnValuesOfBothRoutes) {
  Fixture f;
  Source& source = *f.control;
  // No sink on either route.
  EXPECT_EQ(source.CProxy_IVORNMonitorCtrlEvents::Fire_ErrorReceived2(1, 2, 3), 0);
  EXPECT_EQ(source.CProxyIVORNMonitorCtrlEvents::Fire_ErrorReceived2(1, 2, 3), 0);

  auto a = f.AdviseDispatch("a");
  auto b = f.AdviseDispatch("b");
  a->answer = Variant(int32_t(3));
  b->answer = Variant(int32_t(9));
  auto d1 = f.AdviseDirect("d1");
  auto d2 = f.AdviseDirect("d2");
  d1->answer = S_FALSE;
  d2->answer = E_FAIL;
  EXPECT_EQ(source.CProxy_IVORNMonitorCtrlEvents::Fire_ErrorReceived2(1, 2, 3), 9);
  EXPECT_EQ(source.CProxyIVORNMonitorCtrlEvents::Fire_ErrorReceived2(1, 2, 3), E_FAIL);
  EXPECT_EQ(source.Fire_ErrorReceived2(1, 2, 3), 9);
  // A direct-only event's direct route is silent.
  EXPECT_EQ(source.CProxyIVORNMonitorCtrlEvents::Fire_CloseFullScreen(), 0);

  // Other result types count by their 32-bit value; a text result is freed.
  b->answer = Variant(u"12");
  EXPECT_EQ(source.Fire_MonLooped(), 12);
  b->answer = Variant();
  EXPECT_EQ(source.Fire_MonLooped(), 0);
}

TEST(EventFiring, WithoutSinksAFireReturnsZeroAndTouchesNothing) {
  Fixture f;
  auto object = MakeObject<ArgumentObject>();
  Bstr text(u"name");
  EXPECT_EQ(f.control->Fire_RecordingFileMade(1, 2, text.Get()), 0);
  EXPECT_EQ(f.control->Fire_VideoFrameReceived2(1, object.Get(), 0x1234), 0);
  EXPECT_EQ(f.control->Fire_AudioFrameReceived(object.Get(), 0x1234), 0);
  EXPECT_EQ(f.control->textCopies, 0);
  EXPECT_EQ(object->addRefs, 0);
}

TEST(EventFiring, AFailedTextCopyStopsTheDispatchRouteWithOutOfMemory) {
  struct Case {
    int failCopyAfter;
    size_t firstCalls, secondCalls;
  };
  for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}}) {
    SCOPED_TRACE(c.failCopyAfter);
    Fixture f;
    auto first = f.AdviseDispatch("first");
    auto second = f.AdviseDispatch("second");
    auto direct = f.AdviseDirect("direct");
    f.control->failCopyAfter = c.failCopyAfter;
    Bstr text(u"fisheye");
    EXPECT_EQ(f.control->Fire_FisheyeSelected(3, text.Get()), E_OUTOFMEMORY);
    EXPECT_EQ(first->CallCount(), c.firstCalls);
    EXPECT_EQ(second->CallCount(), c.secondCalls);
    EXPECT_EQ(direct->CallCount(), 1u);  // the direct route copies nothing
  }
  // A null text is the empty text, not a failed copy.
  Fixture f;
  auto sink = f.AdviseDispatch("sink");
  f.control->failCopyAfter = 0;
  EXPECT_EQ(f.control->Fire_FisheyeSelected(3, nullptr), 0);
  ASSERT_EQ(sink->CallCount(), 1u);
  const auto call = sink->Calls()[0];
  EXPECT_EQ(call.args[0].vt, VT_BSTR);
  EXPECT_EQ(call.raw[0], nullptr);
}

TEST(EventFiring, SinksUnadvisedDuringAFireAreSkippedAndNotUsedAfterRelease) {
  Fixture f;
  DWORD aCookie = 0, bCookie = 0, leavingCookie = 0;
  auto a = f.AdviseDispatch("a", &aCookie);
  auto b = f.AdviseDispatch("b", &bCookie);
  auto c = f.AdviseDispatch("c");
  DirectSink* leaving = nullptr;
  {
    auto d = f.AdviseDirect("d", &leavingCookie);
    leaving = d.Get();
  }
  TestControl* control = f.control.Get();
  a->onInvoke = [control, aCookie, bCookie](DISPPARAMS*) {
    EXPECT_EQ(control->Unadvise(vorn::DIID__IVORNMonitorCtrlEvents, aCookie), S_OK);
    EXPECT_EQ(control->Unadvise(vorn::DIID__IVORNMonitorCtrlEvents, bCookie), S_OK);
  };
  leaving->onCall = [control, leavingCookie] {
    EXPECT_EQ(control->Unadvise(vorn::IID_IVORNMonitorCtrlEvents, leavingCookie), S_OK);
  };
  // Only the points hold a and d now: their Unadvise during the fire must not
  // free them while the fire still uses them.
  a.Reset();

  f.control->Fire_MonCleaned(7);
  EXPECT_EQ(f.log.calls, (std::vector<std::string>{"d", "a", "c"}));
  f.log.calls.clear();
  f.control->Fire_MonCleaned(8);
  EXPECT_EQ(f.log.calls, (std::vector<std::string>{"c"}));
  EXPECT_EQ(b->CallCount(), 0u);
}

TEST(EventFiring, FiresFromWorkerThreadsWhileSinksComeAndGo) {
  Fixture f;
  auto dispatch = f.AdviseDispatch("dispatch");
  auto direct = f.AdviseDirect("direct");
  auto frameInfo = MakeObject<ArgumentObject>();
  const ULONG countBefore = frameInfo->RefCount();

  constexpr int kThreads = 4;
  constexpr int kFires = 1000;
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      while (!go) std::this_thread::yield();
      char frame[16];
      for (int i = 0; i < kFires; ++i)
        f.control->Fire_VideoFrameReceived2(t, frameInfo.Get(), vorn::DataArgument(frame));
    });
  }
  go = true;
  for (int i = 0; i < 200; ++i) {
    auto transientDispatch = MakeObject<DispatchSink>("transient", nullptr);
    auto transientDirect = MakeObject<DirectSink>("transient", nullptr);
    const DWORD dc = f.control->Advise(vorn::DIID__IVORNMonitorCtrlEvents, transientDispatch.Get());
    const DWORD ic = f.control->Advise(vorn::IID_IVORNMonitorCtrlEvents, transientDirect.Get());
    std::this_thread::yield();
    EXPECT_EQ(f.control->Unadvise(vorn::DIID__IVORNMonitorCtrlEvents, dc), S_OK);
    EXPECT_EQ(f.control->Unadvise(vorn::IID_IVORNMonitorCtrlEvents, ic), S_OK);
  }
  for (auto& w : workers) w.join();

  EXPECT_EQ(dispatch->CallCount(), size_t(kThreads * kFires));
  EXPECT_EQ(direct->CallCount(), size_t(kThreads * kFires));
  dispatch->ClearCalls();
  direct->ClearCalls();
  EXPECT_EQ(frameInfo->RefCount(), countBefore);
}

}  // namespace
}  // namespace events_test
