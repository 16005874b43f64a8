#pragma once
// Frame events of the decode workers, fired to the host on the worker's own
// thread (a host's handler must not touch windows). Each event carries a
// frame information object filled with copies of the frame's header (the
// host may keep it) and the data, valid during the call only: the hand-off
// frees it when the event returns.
#include "control/events/monitor_ctrl_event_source.h"
#include "control/connections/frame_event_link.h"

class CControlFrameEvents final : public CHandOffEvents {
 public:
  explicit CControlFrameEvents(CMonitorCtrlEventSource& events) : m_events(events) {}
  void VideoFrameReceived(LONG key, const CallbackFrame& frame) override;
  void AudioFrameReceived(LONG key, const AudioFrameInfo& info, const uint8_t* data,
                          size_t length) override;
  void Reconnected(LONG key) override;

 private:
  CMonitorCtrlEventSource& m_events;
};
