#pragma once
// What the host learns of one received video frame (VideoFrameReceived): the
// decoded picture's bitmap header and the frame header's fields, copied when
// the frame is handed off. Read-only for the host.
#include "automation/data_object.h"

namespace vorn {

struct VideoFrameFields {
  // The decoded picture's bitmap header, field by field.
  int32_t biSize = 0, biWidth = 0, biHeight = 0, biPlanes = 0, biBitCount = 0, biCompression = 0,
          biSizeImage = 0, biXPelsPerMeter = 0, biYPelsPerMeter = 0, biClrUsed = 0, biClrImportant = 0;
  int32_t identifier = 0;
  int32_t imageSize = 0;
  int16_t timeZone = 0;
  int16_t dst = 0;
  int16_t milliseconds = 0;
  int32_t seconds = 0;
  int32_t alarmLow = 0, alarmHigh = 0;
  int16_t qualityLevel = 0;
  int16_t channel = 0;
  int16_t resolution = 0;
  int32_t mdArea[64] = {};  // one word per motion cell, cell 1 first
  int32_t corrupted = 0;
  int16_t mdLevel = 0;
  int16_t ptzEnable = 0;
  int16_t encodingType = 0;
  int32_t errorCode = 0;
};

class CVideoFrameInfo final : public CDataObject<CVideoFrameInfo, IVideoFrameInfoObject> {
 public:
  static const plat::com::DispatchTable<CVideoFrameInfo>& Table();

  VideoFrameFields& Fields() { return m_f; }

  HRESULT get_biSize(LONG* p) { return Out(m_f.biSize, p); }
  HRESULT get_biWidth(LONG* p) { return Out(m_f.biWidth, p); }
  HRESULT get_biHeight(LONG* p) { return Out(m_f.biHeight, p); }
  HRESULT get_biPlanes(LONG* p) { return Out(m_f.biPlanes, p); }
  HRESULT get_biBitCount(LONG* p) { return Out(m_f.biBitCount, p); }
  HRESULT get_biCompression(LONG* p) { return Out(m_f.biCompression, p); }
  HRESULT get_biSizeImage(LONG* p) { return Out(m_f.biSizeImage, p); }
  HRESULT get_biXPelsPerMeter(LONG* p) { return Out(m_f.biXPelsPerMeter, p); }
  HRESULT get_biYPelsPerMeter(LONG* p) { return Out(m_f.biYPelsPerMeter, p); }
  HRESULT get_biClrUsed(LONG* p) { return Out(m_f.biClrUsed, p); }
  HRESULT get_biClrImportant(LONG* p) { return Out(m_f.biClrImportant, p); }
  HRESULT get_fiIdentifier(LONG* p) { return Out(m_f.identifier, p); }
  HRESULT get_fiImageSize(LONG* p) { return Out(m_f.imageSize, p); }
  HRESULT get_fiTimeZone(SHORT* p) { return Out(m_f.timeZone, p); }
  HRESULT get_fiDST(SHORT* p) { return Out(m_f.dst, p); }
  HRESULT get_fiCurrentTimeMiliSecond(SHORT* p) { return Out(m_f.milliseconds, p); }
  HRESULT get_fiCurrentTimeSecond(LONG* p) { return Out(m_f.seconds, p); }
  HRESULT get_fiAlarmNotifyLowField(LONG* p) { return Out(m_f.alarmLow, p); }
  HRESULT get_fiAlarmNotifyHighField(LONG* p) { return Out(m_f.alarmHigh, p); }
  HRESULT get_fiImageQualityLevel(SHORT* p) { return Out(m_f.qualityLevel, p); }
  HRESULT get_fiChannelNumber(SHORT* p) { return Out(m_f.channel, p); }
  HRESULT get_fiImageResolution(SHORT* p) { return Out(m_f.resolution, p); }
  // Index 1 to 64; any other is E_INVALIDARG.
  HRESULT get_fiMDArea(SHORT index, LONG* p);
  HRESULT get_fiCorrupted(LONG* p) { return Out(m_f.corrupted, p); }
  HRESULT get_fiMDLevel(SHORT* p) { return Out(m_f.mdLevel, p); }
  HRESULT get_fiPTZEnable(SHORT* p) { return Out(m_f.ptzEnable, p); }
  HRESULT get_fiEncodingType(SHORT* p) { return Out(m_f.encodingType, p); }
  HRESULT get_fiErrorCode(LONG* p) { return Out(m_f.errorCode, p); }

 private:
  template <class T, class U>
  static HRESULT Out(T v, U* p) {
    if (!p) return E_POINTER;
    *p = U(v);
    return S_OK;
  }
  VideoFrameFields m_f;
};

}  // namespace vorn
