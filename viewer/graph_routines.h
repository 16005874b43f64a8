#pragma once
// Routines that build a media filter graph by hand: find a pin of a filter,
// connect or disconnect two filters, and list a graph in the running-object
// table so an inspection tool can find it. They hold no state, and every
// interface they obtain is released before they return, except a pin handed
// to the caller. Nothing in the control builds graphs today; these work on
// the in-process graph stand-in of platform/com.
#include <cstdint>
#include <string>

#include "platform/com/filter_graph.h"

namespace vorn::viewer {

// The index-th pin (from 0) of that direction: S_OK with a reference for the
// caller, E_POINTER for a null filter, E_FAIL (and a null pin) when there is
// no such pin, or the enumeration's failure.
HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int index, IPin** pin);
// Connects free output pins of `upstream` to free input pins of `downstream`
// through the builder, trying at most `maxAttempts` input pins. S_OK when a
// connection gave S_OK, else E_FAIL; a failing enumeration or direction query
// is returned as it is.
HRESULT ConnectFilters(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream, int maxAttempts);
// The first output pin of upstream straight to the first input pin of
// downstream; nothing when either is missing.
void ConnectFirstPins(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream);
// Disconnects each of those two pins that exists.
void DisconnectFirstPins(IGraphBuilder* graph, IBaseFilter* upstream, IBaseFilter* downstream);
// Lists the graph as "FilterGraph <low 32 bits of its pointer> pid <process
// id>" (eight lower-case hex digits each) and stores the cookie; the caller
// revokes it. The first failing step's result, else the registration's.
HRESULT AddToRot(IUnknown* graph, DWORD* cookie);
std::u16string RotItemName(uintptr_t graph, uint32_t processId);

}  // namespace vorn::viewer
