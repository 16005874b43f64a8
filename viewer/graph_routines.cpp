#include "viewer/graph_routines.h"

#include <cstdio>

#include "platform/base/sysinfo.h"

namespace vorn::viewer {

using plat::com::ComPtr;

HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin) {
  if (pin) *pin = nullptr;
  if (!filter) return E_POINTER;
  if (!pin) return E_POINTER;
  ComPtr<IEnumPins> pins;
  HRESULT hr = filter->EnumPins(pins.Receive());
  if (FAILED(hr)) return hr;
  pins->Reset();
  for (;;) {
    ComPtr<IPin> each;
    if (pins->Next(1, each.Receive(), nullptr) != S_OK) break;
    PIN_DIRECTION d = PIN_DIRECTION(3);
    each->QueryDirection(&d);
    if (d != direction) continue;
    if (index == 0) {
      *pin = each.Detach();
      return S_OK;
    }
    --index;
  }
  return E_FAIL;
}

namespace {

bool IsConnected(IPin* pin) {
  ComPtr<IPin> other;
  return SUCCEEDED(pin->ConnectedTo(other.Receive()));
}

}  // namespace

HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream, int maxAttempts) {
  if (!graph || !upstream || !downstream) return E_POINTER;
  bool connected = false;
  ComPtr<IEnumPins> outputs;
  HRESULT hr = upstream->EnumPins(outputs.Receive());
  if (FAILED(hr)) return hr;
  for (;;) {
    ComPtr<IPin> out;
    if (outputs->Next(1, out.Receive(), nullptr) != S_OK) break;
    PIN_DIRECTION d = PIN_DIRECTION(3);
    if (hr = out->QueryDirection(&d); FAILED(hr)) return hr;
    if (d != PINDIR_OUTPUT || IsConnected(out.Get())) continue;
    ComPtr<IEnumPins> inputs;
    if (hr = downstream->EnumPins(inputs.Receive()); FAILED(hr)) return hr;
    for (;;) {
      ComPtr<IPin> in;
      if (inputs->Next(1, in.Receive(), nullptr) != S_OK) break;
      if (hr = in->QueryDirection(&d); FAILED(hr)) return hr;
      if (d != PINDIR_INPUT || IsConnected(in.Get())) continue;
      // Every free input pin met uses up an attempt, tried or not; only a
      // full S_OK counts as a connection.
      if (maxAttempts > 0 && graph->Connect(out.Get(), in.Get()) == S_OK) connected = true;
      --maxAttempts;
    }
  }
  return connected ? S_OK : E_FAIL;
}

void ConnectFirstPins(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream) {
  if (!graph) return;
  ComPtr<IPin> out, in;
  if (FAILED(GetPin(upstream, PINDIR_OUTPUT, 0, out.Receive())) || FAILED(GetPin(downstream, PINDIR_INPUT, 0, in.Receive())))
    return;
  graph->ConnectDirect(out.Get(), in.Get(), nullptr);
}

void DisconnectFirstPins(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream) {
  if (!graph) return;
  ComPtr<IPin> out, in;
  if (SUCCEEDED(GetPin(upstream, PINDIR_OUTPUT, 0, out.Receive()))) graph->Disconnect(out.Get());
  if (SUCCEEDED(GetPin(downstream, PINDIR_INPUT, 0, in.Receive()))) graph->Disconnect(in.Get());
}

std::u16string RotItemName(uintptr_t graph, uint32_t processId) {
  // The low 32 bits of the pointer, so the name keeps its eight digits on a
  // 64-bit build.
  char text[64];
  std::snprintf(text, sizeof text, "FilterGraph %08x pid %08x", uint32_t(graph & 0xFFFFFFFFu), processId);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

HRESULT AddToRot(IUnknown* graph, DWORD* cookie) {
  if (!graph || !cookie) return E_POINTER;
  ComPtr<IRunningObjectTable> table;
  HRESULT hr = GetRunningObjectTable(0, table.Receive());
  if (FAILED(hr)) return hr;
  const std::u16string name = RotItemName(reinterpret_cast<uintptr_t>(graph), plat::GetCurrentProcessId());
  ComPtr<IMoniker> moniker;
  if (hr = CreateItemMoniker(u"!", name.c_str(), moniker.Receive()); FAILED(hr)) return hr;
  return table->Register(0, graph, moniker.Get(), cookie);
}

}  // namespace vorn::viewer
