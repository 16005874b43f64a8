#include "control/control_frame_events.h"

#include "automation/audio_frame_info.h"
#include "automation/video_frame_info.h"
#include "control/events/ivorn_monitor_ctrl_events.h"
#include "platform/base/byte_io.h"

namespace {

// The information object holds copies: nothing of it points into the frame,
// which the hand-off frees when the event returns.
void FillVideoInfo(vorn::VideoFrameFields& f, const CallbackFrame& frame) {
  const uint8_t* bi = frame.pictureDescription;
  f.biSize = int32_t(plat::ReadLE32(bi));
  f.biWidth = int32_t(plat::ReadLE32(bi + 4));
  f.biHeight = int32_t(plat::ReadLE32(bi + 8));
  f.biPlanes = plat::ReadLE16(bi + 12);
  f.biBitCount = plat::ReadLE16(bi + 14);
  f.biCompression = int32_t(plat::ReadLE32(bi + 16));
  f.biSizeImage = int32_t(plat::ReadLE32(bi + 20));
  f.biXPelsPerMeter = int32_t(plat::ReadLE32(bi + 24));
  f.biYPelsPerMeter = int32_t(plat::ReadLE32(bi + 28));
  f.biClrUsed = int32_t(plat::ReadLE32(bi + 32));
  f.biClrImportant = int32_t(plat::ReadLE32(bi + 36));
  const vornnet::FrameHeader& h = frame.record.header;
  f.seconds = int32_t(h.seconds);
  f.milliseconds = int16_t(h.micros / 1000);
  f.timeZone = h.ZoneA();
  f.dst = h.DaylightA() ? 1 : 0;
  f.imageSize = int32_t(h.dataLength);
  f.channel = h.channel;
  f.resolution = h.resolution;
  f.encodingType = h.encoding;
  f.errorCode = int32_t(h.status);
  f.alarmLow = int32_t(uint32_t(h.eventMask));
  f.alarmHigh = int32_t(uint32_t(h.eventMask >> 32));
  f.corrupted = (h.verify & 0xFF) != 0;
  for (int i = 0; i < 64; ++i) f.mdArea[i] = int32_t((h.motionBits >> (63 - i)) & 1);
}

}  // namespace

void CControlFrameEvents::VideoFrameReceived(LONG key, const CallbackFrame& frame) {
  const void* data = frame.compressed.empty() ? static_cast<const void*>(frame.picture.data())
                                              : static_cast<const void*>(frame.compressed.data());
  auto info = plat::com::MakeObject<vorn::CVideoFrameInfo>();
  FillVideoInfo(info->Fields(), frame);
  if (key < 0)
    m_events.Fire_VideoFrameReceived(info->Dispatch(), vorn::DataArgument(data));
  else
    m_events.Fire_VideoFrameReceived2(key, info->Dispatch(), vorn::DataArgument(data));
}

void CControlFrameEvents::AudioFrameReceived(LONG key, const AudioFrameInfo& audio, const uint8_t* data,
                                             size_t length) {
  auto info = plat::com::MakeObject<vorn::CAudioFrameInfo>();
  vorn::AudioFrameFields& f = info->Fields();
  f.dataSize = int32_t(length);
  f.seconds = int32_t(audio.seconds);
  f.milliseconds = int16_t(audio.milliseconds);
  f.channel = audio.channel;
  f.waveChannels = 1;
  f.samplesPerSec = int32_t(audio.sampleRate);
  f.bitsPerSample = audio.formatWord == 1 ? 8 : 16;  // mu-law is 8-bit
  f.encodingType = int16_t(audio.codec);
  if (key < 0)
    m_events.Fire_AudioFrameReceived(info->Dispatch(), vorn::DataArgument(data));
  else
    m_events.Fire_AudioFrameReceived2(key, info->Dispatch(), vorn::DataArgument(data));
}

void CControlFrameEvents::Reconnected(LONG key) {
  if (key < 0)
    m_events.Fire_Reconnected();
  else
    m_events.Fire_Reconnected2(key);
}
