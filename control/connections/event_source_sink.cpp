#include "control/connections/event_source_sink.h"

void CEventSourceSink::AckReceived(LONG ackCode, LONG param) { m_source->Fire_AckReceived(ackCode, param); }
void CEventSourceSink::AckReceived2(LONG lKey, LONG ackCode, LONG param) {
  m_source->Fire_AckReceived2(lKey, ackCode, param);
}
void CEventSourceSink::ErrorReceived(LONG code, LONG param) { m_source->Fire_ErrorReceived(code, param); }
void CEventSourceSink::ErrorReceived2(LONG lKey, LONG code, LONG param) {
  m_source->Fire_ErrorReceived2(lKey, code, param);
}
void CEventSourceSink::TryReconnect() { m_source->Fire_TryReconnect(); }
void CEventSourceSink::TryReconnect2(LONG lKey) { m_source->Fire_TryReconnect2(lKey); }
void CEventSourceSink::Reconnected() { m_source->Fire_Reconnected(); }
void CEventSourceSink::Reconnected2(LONG lKey) { m_source->Fire_Reconnected2(lKey); }
void CEventSourceSink::MonLooped() { m_source->Fire_MonLooped(); }
void CEventSourceSink::MonCleaned(LONG lKey) { m_source->Fire_MonCleaned(lKey); }
void CEventSourceSink::PlayStreamChanged(LONG lKey, LONG streamNo) { m_source->Fire_PlayStreamChanged(lKey, streamNo); }
void CEventSourceSink::ServerTimeReceived(IDispatch* time) { m_source->Fire_ServerTimeReceived(time); }
void CEventSourceSink::ServerTimeReceived2(LONG lKey, IDispatch* time) { m_source->Fire_ServerTimeReceived2(lKey, time); }
void CEventSourceSink::StreamListReceived(LONG lKey, IDispatch* list) { m_source->Fire_StreamListReceived(lKey, list); }
void CEventSourceSink::ResolutionMapReceived(LONG lKey, IDispatch* map) {
  m_source->Fire_ResolutionMapReceived(lKey, map);
}
void CEventSourceSink::DeviceNameReceived(IDispatch* names) { m_source->Fire_DeviceNameReceived(names); }
void CEventSourceSink::DeviceNameReceived2(LONG lKey, IDispatch* names) {
  m_source->Fire_DeviceNameReceived2(lKey, names);
}
void CEventSourceSink::MonNVSChannelListReceived(LONG lKey, IDispatch* list) {
  m_source->Fire_MonNVSChannelListReceived(lKey, list);
}
void CEventSourceSink::MonDVrSSiteListReceived(LONG lKey, IDispatch* list) {
  m_source->Fire_MonDVrSSiteListReceived(lKey, list);
}
void CEventSourceSink::DVrSSiteInfoReceived(LONG lKey, IDispatch* info) {
  m_source->Fire_DVrSSiteInfoReceived(lKey, info);
}
void CEventSourceSink::ContentListReceived(LONG lKey, IDispatch* list) {
  m_source->Fire_ContentListReceived(lKey, list);
}
