#pragma once
// The two ways a host hears the control's events.
//
// The dispatch interface _IVORNMonitorCtrlEvents
// (vorn::DIID__IVORNMonitorCtrlEvents): the host advises an IDispatch sink
// that answers that identifier and is called through Invoke with the event's DISPID (the event table in
// automation/monitor_ctrl_tables.h) and its arguments packed in reverse order.
//
// The direct sink IVORNMonitorCtrlEvents (vorn::IID_IVORNMonitorCtrlEvents):
// the host advises an object with this interface on the control's connection point
// of that identifier and is called through these methods with plain values.
// It receives every event whose route is "both"; ResolutionMapReceived,
// AudioFrameReceived, AudioFrameReceived2 and CloseFullScreen reach only the
// dispatch sinks, and ChannelOpenPrevented is never fired at all.
//
// Threads. VideoFrameReceived, VideoFrameReceived2, AudioFrameReceived and
// AudioFrameReceived2 arrive on a worker thread (the network library's or the
// connection's decode thread), possibly several at once for different
// connections; so do Reconnected and Reconnected2 when the first frame after a
// reconnection brings them. Every other event arrives on the host's
// user-interface thread. A host may stop or disconnect inside a frame event,
// also the connection the frame came from: the control holds none of its
// connection locks during the call, stops that connection's frames at once and
// frees what is left of it on the user-interface thread afterwards.
// A sink may advise and unadvise from any thread, also from inside an event.
//
// Arguments. Interface pointers are borrowed for the call: AddRef to keep one.
// BSTR arguments are borrowed too; a dispatch sink gets its own copy, freed
// after its Invoke returns. A uint64 data argument is the address of the
// frame's bytes, valid only during the call.
#include <cstdint>

#include "automation/monitor_ctrl_tables.h"
#include "platform/com/dispatch.h"

// One method per event of the list in automation/monitor_ctrl_tables.h, in
// DISPID order (AckReceived is 0x1), which is the order of the interface table
// a host implements; the events the control never calls here are declared too.
// The control hands each HRESULT back to the firing site unread.
class IVORNMonitorCtrlEvents : public IDispatch {
 public:
  static constexpr IID kIid = vorn::IID_IVORNMonitorCtrlEvents;

#define VORN_EVENT_SINK_METHOD(name, dispid, routes, ...) virtual HRESULT name(VORN_EVENT_PARAMS(__VA_ARGS__)) = 0;
  VORN_MONITOR_CTRL_EVENTS(VORN_EVENT_SINK_METHOD)
#undef VORN_EVENT_SINK_METHOD
};

// Declares one firing function per event, Fire_ and the event's name, taking
// the event's arguments; each firing class expands the list with it.
#define VORN_EVENT_FIRE_DECLARATION(name, dispid, routes, ...) LONG Fire_##name(VORN_EVENT_PARAMS(__VA_ARGS__));

namespace vorn {

// The uint64 data argument of the frame events: the address itself,
// zero-extended, so any address a 64-bit process has reaches the host intact.
inline uint64_t DataArgument(const void* data) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(data));
}

}  // namespace vorn
