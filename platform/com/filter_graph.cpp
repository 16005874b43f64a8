/*
 * Builds filter graphs and a running-object table in memory. MakeStandInFilter gives a filter its
 * pins, EnumPins hands them out through an enumerator, and the graph joins an output to an input
 * by storing a counted reference in each pin. Those two references form a cycle, which ends when
 * both pins are disconnected or a filter's destructor clears both sides. The table is separate:
 * its entries sit in one mutex-guarded map that all table objects share, while pins and graphs
 * take no lock.
 */
#include "platform/com/filter_graph.h"

#include <map>
#include <mutex>

namespace plat::com {
namespace {

class StandInFilter;

class StandInPin final : public ComObject<StandInPin, IPin> {
 public:
  explicit StandInPin(PIN_DIRECTION d) : direction(d) {}
  HRESULT QueryDirection(PIN_DIRECTION* out) override {
    if (!out) return E_POINTER;
    *out = direction;
    return S_OK;
  }
  HRESULT ConnectedTo(IPin** out) override {
    if (!out) return E_POINTER;
    *out = connected.Get();
    // *out is already null here, so an unconnected pin leaves the caller no stale pointer.
    if (!*out) return VFW_E_NOT_CONNECTED;
    (*out)->AddRef();
    return S_OK;
  }
  PIN_DIRECTION direction;
  ComPtr<IPin> connected;
};

// Owns its own list of counted pins, so they outlive the filter if the enumerator does.
class StandInEnum final : public ComObject<StandInEnum, IEnumPins> {
 public:
  explicit StandInEnum(std::vector<ComPtr<IPin>> p) : pins(std::move(p)) {}
  HRESULT Next(ULONG count, IPin** out, ULONG* fetched) override {
    if (!out) return E_POINTER;
    ULONG n = 0;
    while (n < count && at < pins.size()) {
      out[n] = pins[at++].Get();
      out[n++]->AddRef();
    }
    if (fetched) *fetched = n;
    // With three pins and a count of 2, the first call gives two and S_OK, the next gives one and
    // S_FALSE.
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    at = 0;
    return S_OK;
  }
  std::vector<ComPtr<IPin>> pins;
  size_t at = 0;
};

class StandInFilter final : public ComObject<StandInFilter, IBaseFilter> {
 public:
  // A filter that goes away breaks its pins' connections, which would
  // otherwise keep both sides alive.
  ~StandInFilter() {
    for (ComPtr<IPin>& pin : pins) {
      auto* own = static_cast<StandInPin*>(pin.Get());
      // The peer's link is cleared first, because own->connected is the only way to reach the
      // peer.
      if (own->connected) static_cast<StandInPin*>(own->connected.Get())->connected.Reset();
      own->connected.Reset();
    }
  }
  HRESULT EnumPins(IEnumPins** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // Only failure codes block enumeration, so setting S_OK again restores it.
    if (FAILED(enumFailure)) return enumFailure;
    *out = MakeObject<StandInEnum>(pins).Detach();
    return S_OK;
  }
  std::vector<ComPtr<IPin>> pins;
  HRESULT enumFailure = S_OK;
};

// An unchecked cast: the pin must be a StandInPin, as those of MakeStandInFilter are.
StandInPin* AsStandIn(IPin* pin) { return static_cast<StandInPin*>(pin); }

class StandInGraph final : public ComObject<StandInGraph, IGraphBuilder> {
 public:
  explicit StandInGraph(HRESULT r) : connectResult(r) {}
  HRESULT Join(IPin* output, IPin* input) {
    if (!output || !input) return E_POINTER;
    StandInPin* out = AsStandIn(output);
    StandInPin* in = AsStandIn(input);
    // One remaining link is enough to refuse. After Disconnect on one pin, its old peer must be
    // disconnected too before that peer can be joined again. This test precedes the direction
    // test, so a linked pin on the wrong side also reports VFW_E_ALREADY_CONNECTED.
    if (out->connected || in->connected) return VFW_E_ALREADY_CONNECTED;
    if (out->direction != PINDIR_OUTPUT || in->direction != PINDIR_INPUT) return VFW_E_CANNOT_CONNECT;
    out->connected = input;
    in->connected = output;
    return S_OK;
  }
  HRESULT Connect(IPin* output, IPin* input) override {
    // Counted before any check, so failed calls count as well; ConnectDirect is not counted.
    ++connectCalls;
    if (FAILED(connectResult)) return connectResult;
    const HRESULT hr = Join(output, input);
    // Returning connectResult rather than S_OK lets VFW_S_PARTIAL_RENDER reach the caller with the
    // pins really joined.
    return FAILED(hr) ? hr : connectResult;
  }
  HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE*) override { return Join(output, input); }
  HRESULT Disconnect(IPin* pin) override {
    if (!pin) return E_POINTER;
    StandInPin* p = AsStandIn(pin);
    if (!p->connected) return S_FALSE;
    // The other side keeps its link until it is disconnected itself, as a
    // graph's pins do; it no longer holds this pin alive once both are.
    p->connected.Reset();
    return S_OK;
  }
  HRESULT connectResult;
  int connectCalls = 0;
};

class ItemMoniker final : public ComObject<ItemMoniker, IMoniker> {
 public:
  explicit ItemMoniker(std::u16string n) : name(std::move(n)) {}
  std::u16string DisplayName() const override { return name; }
  std::u16string name;
};

struct RotEntry {
  std::u16string name;
  ComPtr<IUnknown> object;
};

std::mutex& RotLock() {
  static std::mutex m;
  return m;
}
// Callers hold RotLock while they use the returned map.
std::map<DWORD, RotEntry>& RotEntries() {
  static auto* entries = new std::map<DWORD, RotEntry>;  // lives to the end
  return *entries;
}

class RunningObjectTable final : public ComObject<RunningObjectTable, IRunningObjectTable> {
 public:
  HRESULT Register(DWORD, IUnknown* object, IMoniker* name, DWORD* cookie) override {
    if (!object || !name || !cookie) return E_INVALIDARG;
    std::lock_guard lock(RotLock());
    // Shared by all table objects and guarded by RotLock; the first cookie is 1.
    static DWORD next = 0;
    *cookie = ++next;
    // The entry keeps a reference to the object until Revoke. Names are not checked for
    // duplicates: registering one twice makes two entries with separate cookies.
    RotEntries()[*cookie] = {name->DisplayName(), ComPtr<IUnknown>(object)};
    return S_OK;
  }
  HRESULT Revoke(DWORD cookie) override {
    std::lock_guard lock(RotLock());
    return RotEntries().erase(cookie) ? S_OK : E_INVALIDARG;
  }
};

}  // namespace

ComPtr<IBaseFilter> MakeStandInFilter(int inputs, int outputs) {
  auto filter = MakeObject<StandInFilter>();
  for (int i = 0; i < inputs; ++i) filter->pins.push_back(MakeObject<StandInPin>(PINDIR_INPUT));
  for (int i = 0; i < outputs; ++i) filter->pins.push_back(MakeObject<StandInPin>(PINDIR_OUTPUT));
  return filter;
}

ComPtr<IGraphBuilder> MakeStandInGraph(HRESULT connectResult) { return MakeObject<StandInGraph>(connectResult); }

int ConnectCalls(IGraphBuilder* graph) { return static_cast<StandInGraph*>(graph)->connectCalls; }

void FailPinEnumeration(IBaseFilter* filter, HRESULT result) { static_cast<StandInFilter*>(filter)->enumFailure = result; }

std::vector<std::u16string> RunningObjectNames() {
  std::lock_guard lock(RotLock());
  std::vector<std::u16string> names;
  // The map is ordered by cookie, so names come in order of registration.
  for (const auto& [cookie, entry] : RotEntries()) names.push_back(entry.name);
  return names;
}

}  // namespace plat::com

HRESULT GetRunningObjectTable(DWORD, IRunningObjectTable** table) {
  if (!table) return E_POINTER;
  *table = plat::com::MakeObject<plat::com::RunningObjectTable>().Detach();
  return S_OK;
}

HRESULT CreateItemMoniker(const char16_t* delimiter, const char16_t* item, IMoniker** moniker) {
  if (!moniker) return E_POINTER;
  *moniker = plat::com::MakeObject<plat::com::ItemMoniker>(std::u16string(delimiter ? delimiter : u"") +
                                                           (item ? item : u""))
                 .Detach();
  return S_OK;
}
