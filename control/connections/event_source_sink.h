#pragma once
// The connection layer's events sent through the control's two event
// routes (direct sinks first, then the dispatch sinks).
#include "control/connections/connection_links.h"
#include "control/events/monitor_ctrl_event_source.h"

class CEventSourceSink final : public CConnectionEvents {
 public:
  // `source` outlives this object.
  explicit CEventSourceSink(CMonitorCtrlEventSource* source) : m_source(source) {}
  void AckReceived(LONG ackCode, LONG param) override;
  void AckReceived2(LONG lKey, LONG ackCode, LONG param) override;
  void ErrorReceived(LONG code, LONG param) override;
  void ErrorReceived2(LONG lKey, LONG code, LONG param) override;
  void TryReconnect() override;
  void TryReconnect2(LONG lKey) override;
  void Reconnected() override;
  void Reconnected2(LONG lKey) override;
  void MonLooped() override;
  void MonCleaned(LONG lKey) override;
  void PlayStreamChanged(LONG lKey, LONG streamNo) override;
  void ServerTimeReceived(IDispatch* time) override;
  void ServerTimeReceived2(LONG lKey, IDispatch* time) override;
  void StreamListReceived(LONG lKey, IDispatch* list) override;
  void ResolutionMapReceived(LONG lKey, IDispatch* map) override;
  void DeviceNameReceived(IDispatch* names) override;
  void DeviceNameReceived2(LONG lKey, IDispatch* names) override;
  void MonNVSChannelListReceived(LONG lKey, IDispatch* list) override;
  void MonDVrSSiteListReceived(LONG lKey, IDispatch* list) override;
  void DVrSSiteInfoReceived(LONG lKey, IDispatch* info) override;
  void ContentListReceived(LONG lKey, IDispatch* list) override;

 private:
  CMonitorCtrlEventSource* m_source;
};
