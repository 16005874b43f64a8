#include "control/control_frame_events.h"

#include "control/events/ivorn_monitor_ctrl_events.h"

void CControlFrameEvents::VideoFrameReceived(LONG key, const CallbackFrame& frame) {
  const void* data = frame.compressed.empty() ? static_cast<const void*>(frame.picture.data())
                                              : static_cast<const void*>(frame.compressed.data());
  if (key < 0)
    m_events.Fire_VideoFrameReceived(nullptr, vorn::DataArgument(data));
  else
    m_events.Fire_VideoFrameReceived2(key, nullptr, vorn::DataArgument(data));
}

void CControlFrameEvents::AudioFrameReceived(LONG key, const AudioFrameInfo&, const uint8_t* data,
                                             size_t) {
  if (key < 0)
    m_events.Fire_AudioFrameReceived(nullptr, vorn::DataArgument(data));
  else
    m_events.Fire_AudioFrameReceived2(key, nullptr, vorn::DataArgument(data));
}

void CControlFrameEvents::Reconnected(LONG key) {
  if (key < 0)
    m_events.Fire_Reconnected();
  else
    m_events.Fire_Reconnected2(key);
}
