// The fisheye view of a connection's panel: the host's parameter text, the
// one-time OpenGL check, the limit of fisheye connections, the device's
// fisheye record and the FisheyeSelected event.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "control/host_text.h"
#include "control/language/language.h"
#include "control/connections/connection_record.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/my_lock.h"
#include "platform/ui/message_box.h"

namespace {

constexpr UINT kTextNoOpenGl = 118, kTextFisheyeLimit = 385;
constexpr UINT kFisheyeTextLimit = 1024;
constexpr size_t kSelectedTextBytes = 100;

std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

bool IsNumber(const std::string& field) {
  char* end = nullptr;
  const double v = std::strtod(field.c_str(), &end);
  if (end == field.c_str() || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  return *end == '\0';
}

}  // namespace

HRESULT CVORNMonitorCtrl::put_FisheyeSetting(LONG lKey, BSTR newVal) {
  const std::optional<std::string> text = HostText(newVal, kFisheyeTextLimit);
  if (!text || text->empty()) return HRESULT(-1);
  const std::vector<std::string> fields = SplitFields(*text);
  if (fields.size() != 6) return HRESULT(-1);
  for (size_t i = 1; i < fields.size(); ++i)
    if (!IsNumber(fields[i])) return HRESULT(-1);
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return S_FALSE;
  r->fisheyeByHost = true;
  int mode = std::atoi(fields[0].c_str());
  if (mode == 1 && !r->fisheye && !CheckOpenGLForFisheye()) mode = 0;
  // The panel takes the mode and the values first: FisheyeSelected carries them.
  m_viewerManager->SetPanelFisheye(r->monitor, mode, *text);
  if (!EnableFisheye(lKey, 0, mode != 0 ? 1 : 0)) m_viewerManager->SetPanelFisheyeMode(r->monitor, 0);
  return S_OK;
}

int CVORNMonitorCtrl::CheckOpenGLForFisheye() {
  if (m_fisheyeProbeOk) return 1;
  if (m_fisheyeCheckPending) {
    float version = 0;
    const int ok = m_viewerManager->ProbeOpenGL(&version);
    m_fisheyeGlVersion = version;
    if (ok) {
      m_fisheyeProbeOk = true;
      m_fisheyeCheckPending = 0;
      return 1;
    }
  }
  // The language text's own "%.1f" takes the version; the text is never used
  // as a format of its own.
  std::string message = LoadResText(kTextNoOpenGl);
  char version[32];
  std::snprintf(version, sizeof version, "%.1f", m_fisheyeGlVersion);
  if (const size_t at = message.find("%.1f"); at != std::string::npos) message.replace(at, 4, version);
  MessageBox(WindowHandle(), message.c_str(), "", MB_OK | MB_ICONEXCLAMATION);
  m_fisheyeCheckPending = 0;
  return 0;
}

int CVORNMonitorCtrl::CountFisheyeConnections() {
  int count = 0;
  for (CConnectionRecord* r = Connections().Head(); r != nullptr; r = r->next) count += r->fisheye ? 1 : 0;
  return count;
}

int CVORNMonitorCtrl::EnableFisheye(LONG lKey, int fromPanel, int on) {
  (void)fromPanel;
  CConnectionRecord* r = Connections().FindByKey(lKey);
  if (!r) return 0;
  const bool want = on != 0;
  if (want == r->fisheye) return 1;  // a repeated switch changes nothing
  if (want && CountFisheyeConnections() >= kMaxFisheyeConnections) {
    MessageBox(WindowHandle(), LoadResText(kTextFisheyeLimit).c_str(), "", MB_OK | MB_ICONEXCLAMATION);
    m_viewerManager->SetPanelFisheyeMode(r->monitor, 0);
    return 0;
  }
  r->fisheye = want;
  // The connection's drawing thread stops with the view: the settings
  // dialog has nothing to show.
  if (!want) m_viewerManager->HideFisheyeDialog();
  {
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (r->decoder) r->decoder->RequestFisheye(want);
  }
  const int mode = want ? std::max(1, m_viewerManager->PanelFisheyeMode(r->monitor)) : 0;
  NotifyFisheyeSelected(lKey, r->monitor, want ? 1 : 0, mode);
  return 1;
}

void CVORNMonitorCtrl::NotifyFisheyeSelected(LONG lKey, int monitor, int state, int mode) {
  m_viewerManager->SetPanelFisheyeMode(monitor, mode);
  char text[kSelectedTextBytes + 1];
  std::snprintf(text, sizeof text, "%d|%d|%s", mode, state, m_viewerManager->PanelFisheyeText(monitor).c_str());
  const std::u16string wide = plat::DecodeText(plat::CP_UTF8, text).value_or(u"");
  plat::com::Bstr event = plat::com::Bstr::Attach(SysAllocStringLen(wide.data(), UINT(wide.size())));
  Fire_FisheyeSelected(lKey, event.Get());
}

void CVORNMonitorCtrl::OnFisheyeInfoReceived(LONG lKey, int monitor, const uint8_t* record, bool toDialog) {
  // The record: mode (signed 16-bit), enable flag, view mode, five floats.
  int16_t mode;
  float v[5];
  std::memcpy(&mode, record, 2);
  const uint8_t enable = record[2], viewMode = record[3];
  std::memcpy(v, record + 4, sizeof v);
  // Room for five floats of any size in "%.3f" (up to 45 characters each),
  // so a device's far-out value is read as sent, not cut into another.
  char list[320];
  std::snprintf(list, sizeof list, "%d|%.3f|%.3f|%.3f|%.3f|%.3f", mode, v[0] / 100.0, v[1] / 100.0, v[2] / 200.0,
                v[3] / 200.0, double(v[4]));
  if (toDialog) {
    // An import the settings dialog asked for.
    m_viewerManager->ApplyFisheyeSetting(list, enable);
    return;
  }
  m_viewerManager->SetPanelFisheyeViewMode(monitor, viewMode);
  m_viewerManager->SetPanelFisheye(monitor, m_viewerManager->PanelFisheyeMode(monitor), list);
  if (enable && !CheckOpenGLForFisheye()) return;
  EnableFisheye(lKey, 0, enable ? 1 : 0);
}

namespace {

// The configuration client's callbacks, on its threads: to the control window.
void PostConfigAck(long key, long code, void* arg) {
  if (HWND window = static_cast<CVORNMonitorCtrl*>(arg)->WindowHandle())
    PostMessage(window, CVORNMonitorCtrl::kMsgConfigAck, WPARAM(key), LPARAM(code));
}
void PostConfigError(long key, long code, void* arg) {
  if (HWND window = static_cast<CVORNMonitorCtrl*>(arg)->WindowHandle())
    PostMessage(window, CVORNMonitorCtrl::kMsgConfigError, WPARAM(key), LPARAM(code));
}

}  // namespace

void CVORNMonitorCtrl::InstallFisheyeHandlers() {
  m_messageMap.Add(kMsgImportFisheye, [this](UINT, WPARAM w, LPARAM, BOOL&) { return OnImportFisheyeInfo(w); });
  m_messageMap.Add(kMsgExportFisheye, [this](UINT, WPARAM w, LPARAM l, BOOL&) { return OnExportFisheyeInfo(w, l); });
  m_messageMap.Add(kMsgConfigAck, [this](UINT, WPARAM w, LPARAM l, BOOL&) { return OnConfigAck(w, l); });
  m_messageMap.Add(kMsgConfigError, [this](UINT, WPARAM w, LPARAM l, BOOL&) { return OnConfigError(w, l); });
}

LRESULT CVORNMonitorCtrl::OnImportFisheyeInfo(WPARAM panel) {
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByMonitor(int32_t(panel));
  if (!r || !r->net) return 0;
  r->fisheyeInfoRequested = true;
  r->net->GetFishEyeInfo(r->channel);
  return 0;
}

LRESULT CVORNMonitorCtrl::OnExportFisheyeInfo(WPARAM panel, LPARAM lParam) {
  // A dispatched message hands its record to the handler (the queue frees it
  // only when the message is dropped).
  const std::unique_ptr<FisheyeExportRecord> bytes(reinterpret_cast<FisheyeExportRecord*>(lParam));
  if (!bytes) return 0;
  // Channel, enable flag, a reserved byte, then the five values.
  fisheyeinfo_t record;
  std::memcpy(&record.reserved, bytes->data(), 2);
  record.enabled = (*bytes)[2] != 0;
  float v[5];
  std::memcpy(v, bytes->data() + 4, sizeof v);
  record.hoffset = v[0], record.voffset = v[1], record.innerRadius = v[2], record.outerRadius = v[3];
  record.startAngle = v[4];
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = Connections().FindByMonitor(int32_t(panel));
  if (!r) return 0;
  std::unique_ptr<FisheyeExport>& slot = m_fisheyeExports[r->lKey];
  if (!slot) {
    slot = std::make_unique<FisheyeExport>();
    slot->config.SetAckCallback(PostConfigAck);
    slot->config.SetErrorCallback(PostConfigError);
    slot->config.SetArg(this);
  }
  slot->config.SetClientKey(r->lKey);
  char address[sizeof r->address], user[sizeof r->user], password[sizeof r->password];
  std::memcpy(address, r->address, sizeof address);
  std::memcpy(user, r->user, sizeof user);
  std::memcpy(password, r->password, sizeof password);
  const int started = slot->config.Connect(address, short(r->port), user, password, short(r->securityType));
  std::memset(password, 0, sizeof password);
  if (started != 0) return 0;
  slot->pending = true;
  slot->channel = short(r->channel);
  slot->record = record;
  return 0;
}

LRESULT CVORNMonitorCtrl::OnConfigAck(WPARAM key, LPARAM code) {
  CMyLock lock(&m_controlLock);
  auto it = m_fisheyeExports.find(LONG(key));
  if (it == m_fisheyeExports.end()) return 0;
  FisheyeExport& e = *it->second;
  if (code == 0 && e.pending) {
    e.pending = false;
    // An apply the library refuses is never acknowledged: the connection
    // would stay open for nothing.
    if (e.config.SetFishEyeInfo(e.channel, &e.record) != 0 || e.config.Apply() != 0) e.config.Disconnect();
  } else if (code == 1) {
    e.config.Disconnect();
  }
  return 0;
}

LRESULT CVORNMonitorCtrl::OnConfigError(WPARAM key, LPARAM) {
  CMyLock lock(&m_controlLock);
  auto it = m_fisheyeExports.find(LONG(key));
  if (it != m_fisheyeExports.end()) {
    it->second->pending = false;
    it->second->config.Disconnect();
  }
  return 0;
}
