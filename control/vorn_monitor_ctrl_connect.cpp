// The control's connect, play and stop methods over its connection core.
#include <cstring>
#include <string.h>

#include "control/connections/event_source_sink.h"
#include "control/host_text.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/codepage.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"
#include "platform/com/bstr.h"

namespace {

// The host's texts must be shorter than these, in characters; the converted
// texts have the same sizes in bytes (the additional code keeps 21).
constexpr size_t kAddressLimit = 128, kUserLimit = 24, kPasswordLimit = 128, kAdditionalCodeLimit = 24;
// ConvertText gets 24 as this code's character limit and 21 as its byte room, so a code of 21 to
// 23 characters passes the length test and then depends on the conversion reporting a complete
// result.
constexpr size_t kAdditionalCodeBytes = 21;
// A device sends at most this many frames a second.
constexpr LONG kMaxFrameRate = 30;
// The largest resolution code a host may ask for.
constexpr LONG kMaxResolutionCode = 100;
// The error a play request outside these limits reports to the host.
constexpr LONG kPlayRefusedError = 3;
// The quality the Play request asks for with its encoding type.
constexpr uint8_t kRequestQuality = 10;

// Holds one call's arguments on the stack in the ANSI code page. The destructor wipes the password
// on every way out of the caller; explicit_bzero is used because a plain memset of a dying object
// may be optimised away.
struct HostTexts {
  char address[kAddressLimit];
  char user[kUserLimit];
  char password[kPasswordLimit];
  ~HostTexts() { explicit_bzero(password, sizeof password); }
  // Stops at the first text that fails, which leaves the later arrays unset, so the fields may be
  // read only after a true result. The parameters hide two members of the same name, hence the
  // this-> on those.
  bool Convert(BSTR ip, BSTR user, BSTR password) {
    return ConvertText(ip, kAddressLimit, address, sizeof address) &&
           ConvertText(user, kUserLimit, this->user, sizeof this->user) &&
           ConvertText(password, kPasswordLimit, this->password, sizeof this->password);
  }
};

// A TCP port a connection can reach; anything else would only retry for ever.
bool IsPortNumber(LONG port) { return port >= 1 && port <= 65535; }

// Writes one byte of the request by its byte offset, lowest byte of each word first, and leaves
// the word's other three bytes alone. Offset 13 with value 10: word 13 / 4 = 3, shift (13 % 4) * 8
// = 8, so the word gains 0x00000A00.
void PutByte(video_req_param& q, size_t offset, uint8_t v) {
  uint32_t& w = q.words[offset / 4];
  const unsigned shift = unsigned(offset % 4) * 8;
  w = (w & ~(0xFFu << shift)) | uint32_t(v) << shift;
}

// The request of Play and PlayVideo: the normal values serve as the alarm
// values too; `withEncoding` adds the encoding type and quality 10.
video_req_param MakeRequest(int frameRate, int resolution, bool withEncoding, uint8_t encoding) {
  video_req_param q;
  // The rate sits in the top byte of its word, at byte offset 11: 15 frames a second give
  // 0x0F000000. Assigning the whole word also clears offsets 8 to 10.
  q.words[2] = uint32_t(uint8_t(frameRate)) << 24;
  q.words[4] = q.words[2];
  // Offset 12 is the low byte of word 3 and offset 20 the low byte of word 5, so the normal and
  // the alarm resolution lie eight bytes apart, as the two rates in words 2 and 4 do.
  PutByte(q, 12, uint8_t(resolution));
  PutByte(q, 20, uint8_t(resolution));
  if (withEncoding) {
    PutByte(q, 6, encoding);
    PutByte(q, 13, kRequestQuality);
    PutByte(q, 14, encoding);
    PutByte(q, 21, kRequestQuality);
  }
  // These two words are the eight alarm mask bytes at offsets 24 to 31, here with all bits set;
  // PlayFromVideoType can fill the same bytes from the host's object.
  q.words[6] = q.words[7] = 0xFFFFFFFFu;
  return q;
}

// The record keeps the host's values; with the automatic flag the panel's
// resolution code replaces the host's, else the panel learns the host's.
void StorePlayValues(CConnectionCore& core, CConnectionRecord* r, int frameRate, int resolution) {
  // Call with the control lock held and before PlayChannel, as Play and PlayFromVideoType do. The
  // values stay in the record even if the play is then not sent.
  r->frameRate = int16_t(frameRate);
  r->resolution = int16_t(resolution);
  CPanelLink& panels = core.Panels();
  // Runs after the host's value was stored, so it overrides it. Without a panel the code falls
  // back to 2. In the other branch the panel's number is one above the record's: resolution 2 is
  // told to the panel as 3.
  if (r->autoResolution) r->resolution = int16_t(panels.PanelExists(r->monitor) ? panels.ResolutionCode(r->monitor) : 2);
  else panels.SetResolution(r->monitor, resolution + 1);
}

}  // namespace

// Builds a fresh snapshot from the members at each call. The core holds this as a callback, so a
// property the host changes is seen the next time the core asks, without any push from the setter.
ConnectionSettings CVORNMonitorCtrl::CurrentConnectionSettings() const {
  ConnectionSettings s;
  s.VideoReceivingMode = m_VideoReceivingMode;
  s.ClientPullingMode = m_ClientPullingMode;
  s.UseDirectShow = m_UseDirectShow != 0;
  s.NoClearMode = m_NoClearMode;
  s.Reconnect = m_Reconnect != 0;
  s.ReconnectTimeout = m_ReconnectTimeout;
  s.BufferingTime = m_BufferingTime;
  s.HasWindow = m_window != nullptr;
  s.AudioReceivingMode = m_AudioReceivingMode;
  s.PtzTimeout = m_PTZTimeout;
  // Frame-rate adaptation (timers 1, 2 and 5) runs with the automatic
  // performance setting.
  s.FrameRateAdaptation = m_AutoPerformanceMode != 0;
  return s;
}

// Creates the core on first use and returns the same one afterwards. m_connections is set before
// the hooks are installed, so a call back into this method during the setup finds the new core
// instead of building a second.
CConnectionCore& CVORNMonitorCtrl::Connections() {
  if (m_connections) return *m_connections;
  // The core works under the control's own lock and queue, not under ones of its own. This lambda
  // and those below capture the control's pointer, so the core must not be used after the control
  // is gone.
  m_connections = std::make_unique<CConnectionCore>(&m_controlLock, m_deferredQueue,
                                                    [this] { return CurrentConnectionSettings(); });
  // The core receives a bare pointer to the sink, so the member has to keep the sink alive for as
  // long as the core may raise events.
  m_connectionEvents = std::make_unique<CEventSourceSink>(this);
  m_connections->SetEvents(m_connectionEvents.get());
  m_connections->SetAudioSink([this](int32_t key, const FrameHandOff& frame, int mode) {
    return OnAudioFrame(key, frame, mode);
  });
  m_connections->SetAudioStop([this](CConnectionRecord* r) {
    StopConnectionAudio(r);
    ReleaseTalkBack(r);
    OnControlledConnectionReleased(r);
  });
  m_connections->SetLoadChanged([this] { UpdateBandwidthMode(false); });
  m_connections->SetFisheyeInfoHandler([this](int32_t key, int monitor, const uint8_t* record, bool toDialog) {
    OnFisheyeInfoReceived(key, monitor, record, toDialog);
  });
  InstallBandwidthHandlers();
  m_connections->SetStreamPlayer([this](int32_t key, int channel, int stream) { PlayStream(key, channel, stream); });
  m_viewerManager->AttachConnections(*m_connections);
  m_connections->SetHardwareSwitch([this](CConnectionRecord* r, bool on) { return SetHWDecoding(r, on); },
                                   [this](CConnectionRecord& r, bool on, const std::function<bool()>& giveUp) {
                                     return AdmitHardwareDecoding(r, on, giveUp);
                                   });
  // The queue entries and timers the window leaves to the connections.
  auto dispatch = [this](UINT message, WPARAM wParam, LPARAM lParam, BOOL&) -> LRESULT {
    // The core is tested for each message because one may still be delivered after the core has
    // gone. Its entry then goes back to the queue for release, so that whatever it carries is not
    // simply dropped.
    if (m_connections) m_connections->DispatchDeferred(message, wParam, lParam);
    else m_deferredQueue.ReleaseEntry({message, wParam, lParam});
    return 0;
  };
  for (UINT id : {kMsgNetMessage, kMsgReply, kMsgDeviceError, kMsgRestartPlay,
                  kMsgLayout, kMsgContentList, kMsgFinishRelease})
    m_messageMap.Add(id, dispatch);
  m_messageMap.Add(WM_TIMER, [this](UINT, WPARAM wParam, LPARAM, BOOL& handled) -> LRESULT {
    // Timer ids 1 to 5 belong to the connections. Any other id, or a tick without a core, is
    // marked as not handled so that the window's remaining handling can still take it.
    if (wParam >= 1 && wParam <= 5 && m_connections) m_connections->OnTimer(UINT(wParam));
    else handled = FALSE;
    return 0;
  });
  return *m_connections;
}

// --- Connect ---

HRESULT CVORNMonitorCtrl::Connect(BSTR IPAddr, LONG PortNum, BSTR UserID, BSTR Password) {
  // The single-connection form: it replaces the head record by a new one with key -1. Port and
  // texts are checked first, so a refused call leaves the present connection untouched.
  HostTexts t;
  if (!IsPortNumber(PortNum) || !t.Convert(IPAddr, UserID, Password)) return S_FALSE;
  CConnectionCore& core = Connections();
  {
    // Release and opening share one hold of the lock, so a thread that takes the lock never finds
    // the list between the two steps. The block ends before FinishReleases, which this method
    // calls without its hold.
    CMyLock lock(&m_controlLock);
    if (CConnectionRecord* head = core.Head()) core.ReleaseConnection(head, {.notify = true, .clearPanel = true});
    core.OpenConnection({.lKey = -1, .address = t.address, .port = PortNum, .user = t.user, .password = t.password});
  }
  core.FinishReleases();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::ConnectEx(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password) {
  HostTexts t;
  if (!t.Convert(IP, UserID, Password)) return S_FALSE;
  const LONG company = std::strstr(t.address, "rtsp://") ? UNIT_COMPANY_RTSP : UNIT_COMPANY_DEFAULT;
  return static_cast<IVORNMonitorCtrl2*>(this)->ConnectEx2(lKey, bDvrs, IP, Port, UserID, Password, company);
}

HRESULT CVORNMonitorCtrl::ConnectEx2(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password,
                                     LONG extcompany) {
  HostTexts t;
  if (!IsPortNumber(Port) || !t.Convert(IP, UserID, Password)) return S_FALSE;
  CConnectionCore& core = Connections();
  // When the receiving mode hands frames to the host there is no panel to choose: the record gets
  // monitor 0, and neither the selection nor the loop message below applies.
  const bool withPanels = !HandsFramesToHost(m_VideoReceivingMode);
  int panel = 0, next = 0;
  if (withPanels) {
    panel = core.Panels().SelectedPanel();
    if (panel < 0) return S_FALSE;
    // The following panel is looked up before the connection is opened, because the new record
    // takes the panel selected now and the selection moves on only afterwards.
    next = core.FindNextFreePanel(1);
  }
  core.OpenConnection({.unitCompany = extcompany, .lKey = lKey, .address = t.address, .port = Port, .user = t.user,
                       .password = t.password, .monitor = panel, .dvrs = bDvrs});
  core.FinishReleases();  // a record the key had before
  if (withPanels) {
    // Moving the selection lets a host open several connections in a row, each on another panel.
    // An enlarged view keeps its selection.
    if (next != panel && !core.Panels().IsEnlarged()) core.Panels().SelectPanel(next);
    // A next panel that is not higher means the search came round to the start. With panel 3, a
    // next of 0 posts the message and a next of 4 does not; an equal number, where no other panel
    // was found, posts it too.
    if (next <= panel) core.PostDeferredMessage(kMsgLooped, 0, 0);
  }
  return S_OK;
}

HRESULT CVORNMonitorCtrl::ConnectWithType(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password,
                                          LONG extcompany, LONG Type, BSTR AdditionalCode) {
  HostTexts t;
  char code[kAdditionalCodeBytes];
  if (!IsPortNumber(Port) || !t.Convert(IP, UserID, Password) || !ConvertText(AdditionalCode, kAdditionalCodeLimit, code, sizeof code))
    return S_FALSE;
  CConnectionCore& core = Connections();
  // The type and code are kept before a panel is looked for, so they change even if the call then
  // fails for want of one. The local copy of the code is wiped at once; the connection is opened
  // from the member's copy.
  m_lastConnectType = Type;
  std::memcpy(m_lastAdditionalCode.text, code, sizeof code);
  explicit_bzero(code, sizeof code);
  // Unlike ConnectEx2, this path needs a selected panel in every receiving mode.
  const int panel = core.Panels().SelectedPanel();
  if (panel < 0) return S_FALSE;
  const int next = core.FindNextFreePanel(1);
  // The connection type travels to the core in the field called radius.
  core.OpenConnection({.unitCompany = extcompany, .lKey = lKey, .address = t.address, .port = Port, .user = t.user,
                       .password = t.password, .monitor = panel, .dvrs = bDvrs, .radius = Type,
                       .additionalCode = m_lastAdditionalCode.text});
  core.FinishReleases();
  if (next != panel && !core.Panels().IsEnlarged()) core.Panels().SelectPanel(next);
  if (next <= panel) core.PostDeferredMessage(kMsgLooped, 0, 0);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::ConnectEx3(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password,
                                     LONG extcompany, LONG Type, BSTR AdditionalCode) {
  // ConnectSession takes the same path with the same arguments, so a change in ConnectWithType
  // reaches both entry points.
  return ConnectWithType(lKey, bDvrs, IP, Port, UserID, Password, extcompany, Type, AdditionalCode);
}

HRESULT CVORNMonitorCtrl::ConnectSession(LONG lKey, LONG bDvrs, BSTR IP, LONG Port, BSTR UserID, BSTR Password,
                                         LONG extcompany, LONG Type, BSTR AdditionalCode) {
  return ConnectWithType(lKey, bDvrs, IP, Port, UserID, Password, extcompany, Type, AdditionalCode);
}

// --- Disconnect ---

HRESULT CVORNMonitorCtrl::Disconnect() {
  if (!m_connections) return S_FALSE;  // never connected
  CConnectionCore& core = *m_connections;
  {
    CMyLock lock(&m_controlLock);
    CConnectionRecord* head = core.Head();
    // An empty list is reported as S_FALSE here, while DisconnectEx answers S_OK for a key it does
    // not find. The early return leaves the lock through CMyLock's destructor.
    if (!head) return S_FALSE;
    core.ReleaseConnection(head, {.clearPanel = true});
  }
  core.FinishReleases();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::DisconnectEx(LONG lKey) {
  if (!m_connections) return S_OK;
  CConnectionCore& core = *m_connections;
  {
    CMyLock lock(&m_controlLock);
    if (CConnectionRecord* r = core.FindByKey(lKey)) core.ReleaseConnection(r, {.clearPanel = true});
  }
  core.FinishReleases();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::DisconnectAll() {
  // Comes before the test for a core, so remote control is stopped even if no connection was ever
  // made.
  StopRemoteControl();
  // Without a core there is nothing to close; making one now (the window's
  // teardown calls this) would only change the queue's releases.
  if (!m_connections) return S_OK;
  CConnectionCore& core = *m_connections;
  core.CloseAllConnections();
  core.FinishReleases();
  if (core.Panels().IsSingleMode()) core.Panels().LeaveSingleMode();
  return S_OK;
}

// --- State queries ---

namespace {
// Gives 1 from the logged-in state upwards. The closed state is excluded by name, since the
// comparison alone would let it through if it ranks higher.
LONG Connected(const CConnectionRecord* r) {
  if (!r) return 0;
  const int32_t st = r->state.load();
  return st >= kStateLoggedIn && st != kStateClosed ? 1 : 0;
}
// The stream table is a flat run of bytes, kStreamEntrySize to an entry: byte 0 is the content
// type, 0 being video, and byte 3 the channel. The loop's bound skips a cut-off last entry and
// also copes with an empty table.
LONG HasVideo(const CConnectionRecord* r, LONG channel) {
  if (!r) return 0;
  for (size_t i = 0; i + kStreamEntrySize <= r->streamEntries.size(); i += kStreamEntrySize)
    if (r->streamEntries[i] == 0 && r->streamEntries[i + 3] == channel) return 1;
  return 0;
}
}  // namespace

HRESULT CVORNMonitorCtrl::get_Connection(LONG* pVal) {
  if (!pVal) return E_POINTER;
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  *pVal = Connected(core.Head());
  return S_OK;
}

// An unknown key is no error: Connected turns the missing record into 0 and the call still returns
// S_OK.
HRESULT CVORNMonitorCtrl::get_ConnectionOf(LONG lKey, LONG* pVal) {
  if (!pVal) return E_POINTER;
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  *pVal = Connected(core.FindByKey(lKey));
  return S_OK;
}

HRESULT CVORNMonitorCtrl::IsVideoAvailable(LONG ChannelNumber, LONG* retVal) {
  if (!retVal) return E_POINTER;
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  *retVal = HasVideo(core.Head(), ChannelNumber);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::IsVideoAvailableEx(LONG lKey, LONG ChannelNumber, LONG* retVal) {
  if (!retVal) return E_POINTER;
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  *retVal = HasVideo(core.FindByKey(lKey), ChannelNumber);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetCurrentServerTime() {
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = core.Head();
  if (!r || !r->net) return S_FALSE;
  // This only starts the request: S_OK means that it was made, and the time itself is not returned
  // by this method.
  r->net->GetCurrentServerTime();
  return S_OK;
}

HRESULT CVORNMonitorCtrl::GetCurrentServerTimeEx(LONG lKey) {
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = core.FindByKey(lKey);
  if (!r || !r->net) return S_FALSE;
  r->net->GetCurrentServerTime();
  return S_OK;
}

// --- Play and stop ---

void CVORNMonitorCtrl::ApplyAudioProhibition(CConnectionRecord* r) {
  // Callers hold the control lock, since the record and its stream table are read here. Without
  // panels there is no audio button to set.
  if (IsPanelLessMode(m_VideoReceivingMode) || !r || !r->net) return;
  CConnectionCore& core = Connections();
  // The device's prohibition wins over the stream table: a listed audio stream is then not even
  // looked for.
  if (r->net->GetProhibitAudio()) {
    core.Panels().SetAudioAvailable(r->monitor, false);
    return;
  }
  bool audio = false;
  for (size_t i = 0; i + kStreamEntrySize <= r->streamEntries.size(); i += kStreamEntrySize) {
    const uint8_t ch = r->streamEntries[i + 3];
    // An audio entry counts if it is for all channels, for channel 0 or for the channel the record
    // is on. For a record on channel 3, an entry for channel 2 does not make audio available.
    if (r->streamEntries[i] == CONTENT_AUDIO && (ch == kAllChannels || ch == 0 || ch == r->channel)) audio = true;
  }
  core.Panels().SetAudioAvailable(r->monitor, audio);
}

HRESULT CVORNMonitorCtrl::Play(LONG lKey, LONG channelNum, LONG resolution, LONG FrameRate) {
  CConnectionCore& core = Connections();
  // The lock is taken by hand so that the refusal below can give it up before raising an event.
  // Every return from here on has to leave it.
  EnterCriticalSection(&m_controlLock);
  CConnectionRecord* r = core.FindByKey(lKey);
  if (!r || !r->net) {
    LeaveCriticalSection(&m_controlLock);
    return S_FALSE;
  }
  const int32_t state = r->state.load();
  // Rate 0 pauses. The request is the connection's current one with both rate words cleared, so
  // resolution, encoding and mask stay as they were. Before login nothing is sent and the answer
  // is still S_OK.
  if (FrameRate == 0) {
    if (state >= kStateLoggedIn) {
      video_req_param q = r->net->GetVideoServiceParam();
      q.words[2] = 0;
      q.words[4] = 0;
      r->net->SetVideoServiceParam(q);
      r->savedParams = q;
      r->frameRate = 0;
      // The paused request reaches the device with a play of the same channel.
      r->net->Play(CONTENT_VIDEO, uint8_t(r->channel), 1);
    }
    LeaveCriticalSection(&m_controlLock);
    return S_OK;
  }
  // A negative resolution switches the record to the automatic flag, which this method does not
  // clear again: a later call with resolution 4 still has StorePlayValues take the panel's code
  // for the record. The request itself carries 2.
  if (resolution < 0) {
    r->autoResolution = 1;
    resolution = 2;
  }
  // Channel 0 passes only with remote DVR support. For ordinary channels, channel 3 at 25 frames
  // with resolution 2 is accepted, and 31 frames is refused.
  const bool accepted = state >= kStateLoggedIn &&
                        ((channelNum == 0 && r->net->IsSupportRemoteDVR()) ||
                         (channelNum >= 1 && channelNum < kAllChannels && FrameRate > 0 && FrameRate <= kMaxFrameRate &&
                          (r->autoResolution || (resolution >= 0 && resolution <= kMaxResolutionCode))));
  if (!accepted) {
    // The lock is left first because the host may call back into the control from its event
    // handler. A negative key, such as the -1 of Connect, is reported by the event that carries no
    // key.
    LeaveCriticalSection(&m_controlLock);
    if (lKey >= 0) core.Events().ErrorReceived2(lKey, kPlayRefusedError, 0);
    else core.Events().ErrorReceived(kPlayRefusedError, 0);
    return S_FALSE;
  }
  uint8_t entry[kStreamEntrySize] = {};
  core.SelectStreamEntry(r, 0, channelNum, entry);
  // Read after the stream entry is selected, so that an encoding type changed by that choice goes
  // into the request.
  const uint8_t encoding = r->encodingType;
  const video_req_param q = MakeRequest(FrameRate, resolution, true, encoding);
  StorePlayValues(core, r, FrameRate, resolution);
  const bool sent = core.PlayChannel(r, channelNum, q, true);
  ApplyAudioProhibition(r);
  LeaveCriticalSection(&m_controlLock);
  return sent ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::PlayVideo(LONG channelNum, LONG resolution, LONG FrameRate) {
  CConnectionCore& core = Connections();
  EnterCriticalSection(&m_controlLock);
  CConnectionRecord* r = core.Head();
  // No record, no network object or an idle one fails quietly. A record that is past idle but not
  // logged in reaches the end of the method and raises the refusal event.
  if (!r || !r->net || r->state.load() == kStateIdle) {
    LeaveCriticalSection(&m_controlLock);
    return S_FALSE;
  }
  if (r->state.load() >= kStateLoggedIn && channelNum >= 1 && channelNum < kAllChannels && FrameRate >= 0 &&
      FrameRate <= kMaxFrameRate) {
    const video_req_param q = MakeRequest(FrameRate, resolution, false, 0);
    r->frameRate = int16_t(FrameRate);
    r->resolution = int16_t(resolution);
    // With the automatic flag the panel keeps its own resolution and is not told the host's,
    // though the record takes the host's value in both cases.
    if (!r->autoResolution) core.Panels().SetResolution(r->monitor, resolution + 1);
    // A change of channel stops the old stream first. Asking for the same channel again goes
    // straight to PlayChannel with the new values.
    if (r->channel != channelNum) core.StopChannel(r);
    const bool sent = core.PlayChannel(r, channelNum, q, true);
    ApplyAudioProhibition(r);
    LeaveCriticalSection(&m_controlLock);
    return sent ? S_OK : S_FALSE;
  }
  LeaveCriticalSection(&m_controlLock);
  core.Events().ErrorReceived(kPlayRefusedError, 0);
  return S_FALSE;
}

// Plays with values read by name from a host object, under the lock its callers hold. Everything
// is read and checked before the record is touched, so a missing property or a rate of 31 returns
// S_FALSE and leaves the running play as it was.
HRESULT CVORNMonitorCtrl::PlayFromVideoType(CConnectionRecord* r, IDispatch* videoType, bool ownMask,
                                            bool selectStream) {
  if (!videoType) return S_FALSE;
  auto read = [&](const char16_t* name, int32_t* out) {
    plat::com::Variant v;
    return plat::com::GetProperty(videoType, name, &v) == S_OK && v.ToI4(out) == S_OK;
  };
  int32_t channel = 0, fps = 0, alarmFps = 0, res = 0, alarmRes = 0, startSec = 0, startMs = 0, duration = 0;
  if (!read(u"nChannelNumber", &channel) || !read(u"nFrameRate", &fps) || !read(u"nAlarmFrameRate", &alarmFps) ||
      !read(u"byResolution", &res) || !read(u"byAlarmResolution", &alarmRes) ||
      !read(u"nServiceStartTimeSec", &startSec) || !read(u"nServiceStartTimeMSec", &startMs) ||
      !read(u"nAlarmDuration", &duration))
    return S_FALSE;
  if (channel < 1 || channel >= kAllChannels || fps < 0 || fps > kMaxFrameRate || alarmFps < 0 ||
      alarmFps > kMaxFrameRate || duration < 0)
    return S_FALSE;
  video_req_param q;
  // The start time takes word 0 for the seconds and offsets 4 and 5 for the milliseconds, low byte
  // first: 500 is 0x01F4, so offset 4 gets 0xF4 and offset 5 gets 0x01.
  q.words[0] = uint32_t(startSec);
  PutByte(q, 4, uint8_t(startMs));
  PutByte(q, 5, uint8_t(uint32_t(startMs) >> 8));
  q.words[2] = uint32_t(uint8_t(fps)) << 24;
  PutByte(q, 12, uint8_t(res));
  q.words[4] = uint32_t(uint8_t(alarmFps)) << 24;
  PutByte(q, 20, uint8_t(alarmRes));
  q.words[6] = q.words[7] = 0xFFFFFFFFu;
  // PlayVideoEx asks for the object's own mask; PlayEx keeps all bits set. The property is indexed
  // from 1, so index 1 fills offset 24 and index 8 fills offset 31.
  if (ownMask) {
    for (int i = 1; i <= 8; ++i) {
      plat::com::Variant index{int32_t(i)}, v;
      const plat::com::Variant args[] = {index};
      int32_t b = 0;
      if (plat::com::InvokeByName(videoType, u"baAlarmMask", DISPATCH_PROPERTYGET, args, &v) != S_OK ||
          v.ToI4(&b) != S_OK)
        return S_FALSE;
      PutByte(q, 24 + size_t(i - 1), uint8_t(b));
    }
  }
  q.words[8] = uint32_t(duration);
  CConnectionCore& core = Connections();
  StorePlayValues(core, r, fps, res);
  const bool sent = core.PlayChannel(r, channel, q, selectStream);
  ApplyAudioProhibition(r);
  return sent ? S_OK : S_FALSE;
}

HRESULT CVORNMonitorCtrl::PlayEx(LONG lKey, IDispatch* pIVideoTypeEx) {
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = core.FindByKey(lKey);
  if (!r || !r->net || r->state.load() < kStateLoggedIn) return S_FALSE;
  return PlayFromVideoType(r, pIVideoTypeEx, false, false);
}

HRESULT CVORNMonitorCtrl::PlayVideoEx(IDispatch* pIVideoTypeEx) {
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = core.Head();
  if (!r || !r->net || r->state.load() < kStateLoggedIn) return S_FALSE;
  return PlayFromVideoType(r, pIVideoTypeEx, true, true);
}

HRESULT CVORNMonitorCtrl::Stop(LONG lKey) {
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  CConnectionRecord* r = core.FindByKey(lKey);
  if (!r) return S_FALSE;
  // A record that exists but is not playing needs no stop and still gives S_OK; only an unknown
  // key fails.
  if (r->state.load() >= kStatePlaying) core.StopChannel(r);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::StopVideo() {
  CConnectionCore& core = Connections();
  CMyLock lock(&m_controlLock);
  // Stops the whole list, not just the head. The next pointer is read after StopChannel, so the
  // walk relies on the lock and on a stopped record staying in the list.
  for (CConnectionRecord* r = core.Head(); r; r = r->next)
    if (r->state.load() >= kStatePlaying) core.StopChannel(r);
  return S_OK;
}

// Converts a host text for the methods that take one. The limit counts characters and is
// exclusive, the capacity counts bytes: 23 double-byte characters pass a limit of 24 but need 46
// bytes. The buffer is zeroed first, so a text refused for its length leaves an empty string. A
// null BSTR has length 0 and counts as empty.
bool ConvertText(BSTR text, size_t limit, char* out, size_t capacity) {
  std::memset(out, 0, capacity);
  const UINT n = SysStringLen(text);
  if (n >= limit) return false;
  if (n == 0) return true;
  const plat::BoundedResult r = plat::EncodeTextBounded(plat::AnsiCodePage(), std::u16string_view(text, n), out, capacity);
  return r.complete;
}
