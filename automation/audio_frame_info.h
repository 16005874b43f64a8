#pragma once
// What the host learns of one received audio frame (AudioFrameReceived),
// copied when the frame is handed off. Read-only for the host.
#include "automation/data_object.h"

namespace vorn {

struct AudioFrameFields {
  int32_t dataSize = 0;
  int16_t timeZone = 0;
  int16_t dst = 0;
  int16_t milliseconds = 0;
  int32_t seconds = 0;
  int16_t channel = 0;
  int16_t waveChannels = 0;
  int32_t samplesPerSec = 0;
  int16_t bitsPerSample = 0;
  int16_t encodingType = 0;
};

class CAudioFrameInfo final : public CDataObject<CAudioFrameInfo, IAudioFrameInfoObject> {
 public:
  static const plat::com::DispatchTable<CAudioFrameInfo>& Table();

  AudioFrameFields& Fields() { return m_f; }

  HRESULT get_fiDataSize(LONG* p) { return Out(m_f.dataSize, p); }
  HRESULT get_fiTimeZone(SHORT* p) { return Out(m_f.timeZone, p); }
  HRESULT get_fiDST(SHORT* p) { return Out(m_f.dst, p); }
  HRESULT get_fiCurrentTimeMiliSecond(SHORT* p) { return Out(m_f.milliseconds, p); }
  HRESULT get_fiCurrentTimeSecond(LONG* p) { return Out(m_f.seconds, p); }
  HRESULT get_fiChannelNumber(SHORT* p) { return Out(m_f.channel, p); }
  HRESULT get_waveChannels(SHORT* p) { return Out(m_f.waveChannels, p); }
  HRESULT get_waveSamplesPerSec(LONG* p) { return Out(m_f.samplesPerSec, p); }
  HRESULT get_waveBitsPerSample(SHORT* p) { return Out(m_f.bitsPerSample, p); }
  HRESULT get_fiEncodingType(SHORT* p) { return Out(m_f.encodingType, p); }

 private:
  template <class T, class U>
  static HRESULT Out(T v, U* p) {
    if (!p) return E_POINTER;
    *p = U(v);
    return S_OK;
  }
  AudioFrameFields m_f;
};

}  // namespace vorn
