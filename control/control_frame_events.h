#pragma once
// Frame events of the decode workers, fired to the host on the worker's own
// thread (a host's handler must not touch windows). The frame information
// objects of these events belong to the automation data objects, which the
// control does not make yet: the events carry a null information object and
// the data, valid during the call only.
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
