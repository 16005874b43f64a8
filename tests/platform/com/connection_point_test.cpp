#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/com/connection_point.h"

namespace {

using plat::com::ComPtr;
using plat::com::ConnectionPoint;
using plat::com::Variant;

// An event interface: a dispatch interface whose members are events.
class IEvents : public IDispatch {
 public:
  static constexpr IID kIid = plat::com::Guid("{E0000000-0000-0000-0000-000000000001}");
};
class IOtherEvents : public IDispatch {
 public:
  static constexpr IID kIid = plat::com::Guid("{E0000000-0000-0000-0000-000000000002}");
};

class CSource : public plat::com::ComObject<CSource, IConnectionPointContainer> {
 public:
  HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
    ConnectionPoint* points[] = {&events};
    return plat::com::FindConnectionPointIn(points, iid, point);
  }
  ConnectionPoint events{this, IEvents::kIid};
};

// Records every event; `during` runs inside an event.
class CSink : public plat::com::ComObject<CSink, IEvents> {
 public:
  explicit CSink(int32_t answer) : answer_(answer) {}
  HRESULT GetTypeInfoCount(UINT* count) override { *count = 0; return S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    EXPECT_EQ(flags, DISPATCH_METHOD);
    std::vector<Variant> args;
    for (UINT i = 0; i < params->cArgs; ++i) args.emplace_back(params->rgvarg[i]);  // as received: reversed
    calls.push_back({id, std::move(args)});
    // Scribble on the arguments: the next sink must get fresh ones.
    for (UINT i = 0; i < params->cArgs; ++i) VariantClear(&params->rgvarg[i]);
    if (during) during();
    result->vt = VT_I4;
    result->lVal = answer_;
    return S_OK;
  }
  struct Call {
    DISPID id;
    std::vector<Variant> reversedArgs;
  };
  std::vector<Call> calls;
  std::function<void()> during;

 private:
  int32_t answer_;
};

class ConnectionPointTest : public ::testing::Test {
 protected:
  ComPtr<IConnectionPoint> FindPoint(REFIID iid = IEvents::kIid) {
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(source->FindConnectionPoint(iid, point.Receive()), S_OK);
    return point;
  }
  ComPtr<CSource> source = plat::com::MakeObject<CSource>();
};

TEST_F(ConnectionPointTest, AdviseFireUnadvise) {
  ComPtr<IConnectionPoint> point = FindPoint();
  EXPECT_EQ(source->RefCount(), 2u) << "the point counts on its container";
  IID iid;
  point->GetConnectionInterface(&iid);
  EXPECT_EQ(iid, IEvents::kIid);
  ComPtr<IConnectionPoint> none;
  EXPECT_EQ(source->FindConnectionPoint(IOtherEvents::kIid, none.Receive()), CONNECT_E_NOCONNECTION);
  EXPECT_FALSE(none);

  // No sink: nothing happens, an empty result.
  Variant last;
  EXPECT_EQ(source->events.FireDispatch(0x6, {}, &last), S_OK);
  EXPECT_EQ(last.vt, VT_EMPTY);

  auto first = plat::com::MakeObject<CSink>(10);
  auto second = plat::com::MakeObject<CSink>(20);
  DWORD c1 = 0, c2 = 0;
  ASSERT_EQ(point->Advise(first->Identity(), &c1), S_OK);
  ASSERT_EQ(point->Advise(second->Identity(), &c2), S_OK);
  EXPECT_NE(c1, 0u);
  EXPECT_NE(c1, c2);
  EXPECT_EQ(first->RefCount(), 2u);

  const Variant args[] = {int32_t(7), int32_t(-3), Variant(u"text")};
  ASSERT_EQ(source->events.FireDispatch(0x6, args, &last), S_OK);
  for (CSink* sink : {first.Get(), second.Get()}) {
    ASSERT_EQ(sink->calls.size(), 1u);
    EXPECT_EQ(sink->calls[0].id, 0x6);
    const auto& got = sink->calls[0].reversedArgs;
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].Text(), u"text");  // the last argument first
    EXPECT_EQ(got[1].lVal, -3);
    EXPECT_EQ(got[2].lVal, 7);
  }
  EXPECT_EQ(last.lVal, 20) << "the last sink's result";

  EXPECT_EQ(point->Unadvise(c1), S_OK);
  EXPECT_EQ(first->RefCount(), 1u);
  EXPECT_EQ(point->Unadvise(c1), CONNECT_E_NOCONNECTION);
  source->events.FireDispatch(0x6, args);
  EXPECT_EQ(first->calls.size(), 1u);
  EXPECT_EQ(second->calls.size(), 2u);

  // A sink without the event interface is refused; bad arguments too.
  class CPlain : public plat::com::ComObject<CPlain, IUnknown> {};
  auto plain = plat::com::MakeObject<CPlain>();
  DWORD cookie = 5;
  EXPECT_EQ(point->Advise(plain.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);

  ComPtr<IEnumConnections> list;
  ASSERT_EQ(point->EnumConnections(list.Receive()), S_OK);
  CONNECTDATA data[2];
  ULONG fetched = 0;
  EXPECT_EQ(list->Next(2, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  EXPECT_EQ(data[0].dwCookie, c2);
  data[0].pUnk->Release();
}

TEST_F(ConnectionPointTest, SinksMayUnadviseAndAdviseDuringAFire) {
  ComPtr<IConnectionPoint> point = FindPoint();
  auto a = plat::com::MakeObject<CSink>(1);
  auto b = plat::com::MakeObject<CSink>(2);
  auto late = plat::com::MakeObject<CSink>(3);
  DWORD ca = 0, cb = 0, cl = 0;
  point->Advise(a->Identity(), &ca);
  point->Advise(b->Identity(), &cb);
  // a drops itself and b, and brings in `late`, from inside the event.
  int aCalls = 0;
  a->during = [&] {
    ++aCalls;
    EXPECT_EQ(point->Unadvise(ca), S_OK);
    EXPECT_EQ(point->Unadvise(cb), S_OK);
    EXPECT_EQ(point->Advise(late->Identity(), &cl), S_OK);
  };
  a.Reset();  // only the point holds a now: the fire must keep it alive
  source->events.FireDispatch(0x1, {});
  EXPECT_EQ(aCalls, 1);
  EXPECT_TRUE(b->calls.empty()) << "unadvised before its turn";
  EXPECT_TRUE(late->calls.empty()) << "advised during the fire";
  source->events.FireDispatch(0x1, {});
  EXPECT_EQ(late->calls.size(), 1u);
  EXPECT_EQ(source->events.Count(), 1u);
}

TEST_F(ConnectionPointTest, FiringWhileOtherThreadsAdviseAndUnadvise) {
  ComPtr<IConnectionPoint> point = FindPoint();
  auto steady = plat::com::MakeObject<CSink>(0);
  DWORD steadyCookie = 0;
  point->Advise(steady->Identity(), &steadyCookie);
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    for (int i = 0; i < 2000; ++i) {
      auto transient = plat::com::MakeObject<CSink>(i);
      DWORD cookie = 0;
      point->Advise(transient->Identity(), &cookie);
      point->Unadvise(cookie);
    }
    stop = true;
  });
  int fires = 0;
  // The walk only compares pointers; what it tests is that a snapshot keeps
  // each transient sink alive while the other thread unadvises and drops it.
  while (!stop || fires < 100) {
    source->events.ForEachSink<IEvents>([&](IEvents* sink) {
      if (sink == static_cast<IEvents*>(steady.Get())) ++fires;
    });
  }
  churn.join();
  EXPECT_GE(fires, 100);
  EXPECT_EQ(source->events.Count(), 1u);
}

}  // namespace
