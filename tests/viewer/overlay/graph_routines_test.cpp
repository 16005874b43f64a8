#include "viewer/graph_routines.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/base/sysinfo.h"

namespace vorn::viewer {
namespace {

using plat::com::ComPtr;

// References held on an object now (one probe reference excluded).
ULONG Refs(IUnknown* p) {
  // Release returns the count left after the probe is dropped, so an object held by one ComPtr
  // reads 1.
  p->AddRef();
  return p->Release();
}

ComPtr<IPin> PinOf(IBaseFilter* f, PIN_DIRECTION d, int i) {
  ComPtr<IPin> pin;
  // The result is dropped on purpose: a pin that isn't found leaves the ComPtr empty. A found pin
  // arrives with its own reference, which the ComPtr gives back.
  GetPin(f, d, i, pin.Receive());
  return pin;
}

bool Linked(IPin* pin) {
  ComPtr<IPin> other;
  // ConnectedTo hands out a reference on the peer pin; holding it in a ComPtr keeps the probe from
  // disturbing later Refs checks.
  return pin->ConnectedTo(other.Receive()) == S_OK;
}

TEST(GraphRoutines, GetPinCountsByDirection) {
  auto filter = plat::com::MakeStandInFilter(2, 1);
  // A non-null junk value, so the null check below proves that GetPin clears the pointer when it
  // fails.
  IPin* pin = reinterpret_cast<IPin*>(1);
  EXPECT_EQ(GetPin(filter.Get(), PINDIR_OUTPUT, 1, &pin), E_FAIL);
  EXPECT_EQ(pin, nullptr);
  EXPECT_EQ(GetPin(nullptr, PINDIR_OUTPUT, 0, &pin), E_POINTER);
  // The index counts within one direction: input 1 is the second of two inputs, while output 1
  // above is past the single output.
  ASSERT_EQ(GetPin(filter.Get(), PINDIR_INPUT, 1, &pin), S_OK);
  PIN_DIRECTION d{};
  pin->QueryDirection(&d);
  EXPECT_EQ(d, PINDIR_INPUT);
  EXPECT_EQ(Refs(pin), 2u);  // the filter's and the caller's
  pin->Release();
  // The enumerator's own error must come through, not the E_FAIL of a missing pin.
  plat::com::FailPinEnumeration(filter.Get(), E_OUTOFMEMORY);
  EXPECT_EQ(GetPin(filter.Get(), PINDIR_INPUT, 0, &pin), E_OUTOFMEMORY);
  EXPECT_EQ(Refs(filter.Get()), 1u);
}

TEST(GraphRoutines, ConnectFiltersCountsOnlyFullConnections) {
  // One output faces two inputs, so the graph is asked twice whatever it answers. No attempts
  // allowed, or no free pin, means it isn't asked at all.
  struct Case {
    const char* name;
    HRESULT graphAnswer;
    int maxAttempts;
    bool preconnect;
    HRESULT result;
    int connectCalls;
  } cases[] = {
      {"connects", S_OK, 4, false, S_OK, 2},
      {"no attempts", S_OK, 0, false, E_FAIL, 0},
      {"partial render does not count", VFW_S_PARTIAL_RENDER, 4, false, E_FAIL, 2},
      {"refused", VFW_E_CANNOT_CONNECT, 4, false, E_FAIL, 2},
      {"all connected", S_OK, 4, true, E_FAIL, 0},
  };
  for (const Case& c : cases) {
    auto up = plat::com::MakeStandInFilter(0, 1);
    auto down = plat::com::MakeStandInFilter(2, 0);
    auto graph = plat::com::MakeStandInGraph(c.graphAnswer);
    // Filters on the other side of existing connections, alive for the case.
    auto spare = plat::com::MakeStandInFilter(0, 2);
    auto spareIn = plat::com::MakeStandInFilter(1, 0);
    if (c.preconnect) {
      // A second graph makes these links, leaving the tested one untouched. It goes at the end of
      // this block, but the links must last: they take up's only output and both of down's inputs.
      auto other = plat::com::MakeStandInGraph();
      other->ConnectDirect(PinOf(up.Get(), PINDIR_OUTPUT, 0).Get(), PinOf(spareIn.Get(), PINDIR_INPUT, 0).Get(), nullptr);
      other->ConnectDirect(PinOf(spare.Get(), PINDIR_OUTPUT, 0).Get(), PinOf(down.Get(), PINDIR_INPUT, 0).Get(), nullptr);
      other->ConnectDirect(PinOf(spare.Get(), PINDIR_OUTPUT, 1).Get(), PinOf(down.Get(), PINDIR_INPUT, 1).Get(), nullptr);
    }
    EXPECT_EQ(ConnectFilters(graph.Get(), up.Get(), down.Get(), c.maxAttempts), c.result) << c.name;
    EXPECT_EQ(plat::com::ConnectCalls(graph.Get()), c.connectCalls) << c.name;
    EXPECT_EQ(Refs(up.Get()), 1u) << c.name;
    EXPECT_EQ(Refs(down.Get()), 1u) << c.name;
    EXPECT_EQ(Refs(graph.Get()), 1u) << c.name;
  }
}

TEST(GraphRoutines, FirstPinsConnectAndDisconnectDirectly) {
  auto up = plat::com::MakeStandInFilter(0, 2);
  auto down = plat::com::MakeStandInFilter(1, 1);
  auto graph = plat::com::MakeStandInGraph(E_FAIL);  // intelligent connect unused
  ConnectFirstPins(graph.Get(), up.Get(), down.Get());
  ComPtr<IPin> out = PinOf(up.Get(), PINDIR_OUTPUT, 0), in = PinOf(down.Get(), PINDIR_INPUT, 0);
  EXPECT_TRUE(Linked(out.Get()));
  EXPECT_TRUE(Linked(in.Get()));
  EXPECT_FALSE(Linked(PinOf(up.Get(), PINDIR_OUTPUT, 1).Get()));
  EXPECT_EQ(plat::com::ConnectCalls(graph.Get()), 0);
  // In DirectShow a disconnect acts on one pin only, so both ends are checked afterwards.
  DisconnectFirstPins(graph.Get(), up.Get(), down.Get());
  EXPECT_FALSE(Linked(out.Get()));
  EXPECT_FALSE(Linked(in.Get()));
  EXPECT_EQ(Refs(out.Get()), 2u);  // the filter's and ours: nothing left over
  EXPECT_EQ(Refs(in.Get()), 2u);
  // A filter without the pin: nothing happens.
  auto sink = plat::com::MakeStandInFilter(1, 0);
  // The sink has one input and no output, so the upstream side finds no first pin.
  ConnectFirstPins(graph.Get(), sink.Get(), down.Get());
  DisconnectFirstPins(graph.Get(), sink.Get(), sink.Get());
  EXPECT_EQ(Refs(sink.Get()), 1u);
}

TEST(GraphRoutines, RotNamesKeepEightDigitsAndTheCallerRevokes) {
  EXPECT_EQ(RotItemName(0x1A2B, 0x3039), u"FilterGraph 00001a2b pid 00003039");
  // Only the low 32 bits go into the name: 0x12345678ABCDEF01 gives abcdef01.
  EXPECT_EQ(RotItemName(uintptr_t(0x12345678ABCDEF01ull), 7), u"FilterGraph abcdef01 pid 00000007");
  auto graph = plat::com::MakeStandInGraph();
  DWORD cookie = 0;
  ASSERT_EQ(AddToRot(graph.Get(), &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  const auto names = plat::com::RunningObjectNames();
  const std::u16string mine =
      u"!" + RotItemName(reinterpret_cast<uintptr_t>(static_cast<IUnknown*>(graph.Get())), plat::GetCurrentProcessId());
  EXPECT_NE(std::find(names.begin(), names.end(), mine), names.end());
  EXPECT_EQ(Refs(graph.Get()), 2u);  // the table holds it
  ComPtr<IRunningObjectTable> table;
  ASSERT_EQ(GetRunningObjectTable(0, table.Receive()), S_OK);
  // Until the cookie is revoked the table's reference would keep the graph alive past this test.
  EXPECT_EQ(table->Revoke(cookie), S_OK);
  EXPECT_EQ(Refs(graph.Get()), 1u);
  EXPECT_EQ(AddToRot(nullptr, &cookie), E_POINTER);
}

}  // namespace
}  // namespace vorn::viewer
