// Records, their list and maps, and the sessions on the network library.
#include "control/connections/connection_core.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <string.h>

#include "control/connections/frame_event_link.h"
#include "control/language/language.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"
#include "platform/base/thread.h"

// Keeps connection records from allocation to deletion, along with the network session and decode
// worker each may own. Records sit in a list sorted by monitor number and in maps by key and by
// monitor, guarded by the list lock. OpenConnection clears older holders of the key or panel and
// logs in; PlayChannel then asks for video and starts the worker. ReleaseConnection unlinks a
// record and parks it, and FinishReleases later joins the worker and frees it. Where locks nest,
// the control lock comes before the list lock or a record's frame lock.
void CopyBounded(char* out, size_t capacity, const char* text) {
  if (capacity == 0) return;
  size_t n = 0;
  if (text)
    while (n + 1 < capacity && text[n] != '\0') ++n;
  if (n) std::memcpy(out, text, n);
  std::memset(out + n, 0, capacity - n);
}

// FreeRecord calls this just before the delete, where a plain memset could be optimised away as a
// dead store; explicit_bzero is not.
void WipeSecrets(CConnectionRecord& r) {
  explicit_bzero(r.password, sizeof r.password);
  explicit_bzero(r.altPassword, sizeof r.altPassword);
  explicit_bzero(r.additionalCode, sizeof r.additionalCode);
}

namespace {

// The null worker keeps no more frames than the pacer would.
constexpr size_t kNullWorkerDepth = 45;
// A join that takes longer than this is worth a line in the debugger output.
constexpr DWORD kJoinWarningMs = 3000;
// The level a new connection's audio starts at (the full volume).
constexpr uint16_t kStartAudioLevel = 100;
// Below this width a panel asks for the smaller of the two stream sizes.
constexpr int kNarrowPanelWidth = 871;
// The caption of a content entry: 64 bytes from byte 12.
constexpr size_t kEntryCaptionOffset = 12, kEntryCaptionLength = 64;

// The decode worker while no decoder is bound: a thread that takes frames
// from a bounded queue (45, the pacer's size; the oldest goes when full) and
// drops them.
class CNullDecoder final : public CConnectionDecoder {
 public:
  // The thread starts in the body, not in an initialiser, so the mutex, the queue and the flag
  // that Run uses are all built first.
  CNullDecoder() {
    m_thread = plat::Thread::Start([this] { Run(); }, "decode");
  }
  ~CNullDecoder() override { Stop(); }
  // On true the queue owns the frame and frees it; on false the frame was not taken and stays with
  // the caller. With 45 frames waiting, the next push frees the oldest and the count stays at 45.
  bool PushFrame(FrameHandOff* frame) override {
    std::lock_guard<std::mutex> lock(m_mu);
    if (m_stop) return false;
    if (m_frames.size() >= kNullWorkerDepth) {
      FreeFrameHandOff(m_frames.front());
      m_frames.pop_front();
    }
    m_frames.push_back(frame);
    m_cv.notify_one();
    return true;
  }
  // A later call, such as the destructor's after an explicit Stop, finds no thread and an empty
  // queue and does nothing more.
  void Stop() override {
    {
      std::lock_guard<std::mutex> lock(m_mu);
      m_stop = true;
      m_cv.notify_all();
    }
    if (m_thread) {
      // The timed join only decides whether to log the warning. The second has no limit, because
      // Run uses this object's members until it returns.
      if (!m_thread->Join(kJoinWarningMs)) OutputDebugStringA("decode thread: join takes more than 3 s\n");
      m_thread->Join(INFINITE);
      m_thread.reset();
    }
    // Run leaves on the stop flag without draining, so the frames still queued are freed here,
    // once the thread is gone.
    std::lock_guard<std::mutex> lock(m_mu);
    for (FrameHandOff* f : m_frames) FreeFrameHandOff(f);
    m_frames.clear();
  }
  int ThreadsStarted() const override { return 1; }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mu);
    for (;;) {
      // The condition is tested before sleeping, so a frame pushed or a stop set before the thread
      // gets here is not missed.
      m_cv.wait(lock, [&] { return m_stop || !m_frames.empty(); });
      if (m_stop) return;
      FrameHandOff* f = m_frames.front();
      m_frames.pop_front();
      // The frame is freed outside the lock so that PushFrame does not wait for it.
      lock.unlock();
      FreeFrameHandOff(f);
      lock.lock();
    }
  }
  std::mutex m_mu;
  std::condition_variable m_cv;
  std::deque<FrameHandOff*> m_frames;  // guarded by m_mu
  bool m_stop = false;                 // guarded by m_mu
  std::unique_ptr<plat::Thread> m_thread;
};

}  // namespace

// PlayChannel stores the worker in the record, and FreeRecord later stops and destroys it.
std::unique_ptr<CConnectionDecoder> CDecodeLink::StartDecoding(CConnectionRecord& record) {
  (void)record;
  return std::make_unique<CNullDecoder>();
}

CConnectionCore::CConnectionCore(CRITICAL_SECTION* controlLock, CDeferredQueue& queue, SettingsSource settings)
    : m_controlLock(controlLock), m_queue(queue), m_settings(std::move(settings)) {
  RefreshThreadSettings();
  // Entries with these ids carry an owned pointer in lParam, so each id gets a function that frees
  // it: library messages go back through ReturnMessage, content lists are deleted.
  auto release = [](const DeferredMessage& entry) { ReturnMessage(reinterpret_cast<vornnet_msg_t*>(entry.lParam)); };
  for (UINT id : {kMsgNetMessage, kMsgReply, kMsgDeviceError, kMsgBookmarks, kMsgRemoteControl})
    m_queue.SetRelease(id, release);
  m_queue.SetRelease(kMsgContentList,
                     [](const DeferredMessage& entry) { delete reinterpret_cast<ContentListCopy*>(entry.lParam); });
}

CConnectionCore::~CConnectionCore() {
  // The host event thread ends first, so no queued event runs while the records are taken down.
  StopHostEvents();
  // The control is going: its callbacks must not see the releases below.
  m_loadChanged = nullptr;
  m_streamPlayer = nullptr;
  m_hardwareSwitch = nullptr;
  {
    CMyLock lock(m_controlLock);
    while (m_head) ReleaseConnection(m_head, {});
  }
  // This comes after the control lock is let go, because a worker being joined may be waiting for
  // it. The queue is emptied last, since the releases above post messages of their own.
  FinishReleases();
  m_queue.DiscardAll();
}

// One object is made on the first call and kept for good, so a message can be returned from any
// thread and as late as shutdown.
void CConnectionCore::ReturnMessage(vornnet_msg_t* msg) {
  // FreeMessage reads nothing of the object it is called on.
  static CNetCtrlBase* const freer = new CNetCtrlBase();
  freer->FreeMessage(msg);
}

bool CConnectionCore::PanelLess() const {
  return IsPanelLessMode(m_settings().VideoReceivingMode);
}

// The type waits under its key until OpenConnection moves it into the new record and erases it. It
// therefore serves one opening, and a second call before that replaces the first.
void CConnectionCore::SetSecurityType(int32_t lKey, uint16_t type) {
  CMyLock lock(m_controlLock);
  m_securityTypes[lKey] = type;
}

// --- Records ---

CConnectionRecord* CConnectionCore::AllocConnection(int32_t lKey, int32_t monitor) {
  // A failed allocation gives null rather than an exception, and OpenConnection then returns
  // without a connection.
  auto* r = new (std::nothrow) CConnectionRecord();
  if (!r) return nullptr;
  r->lKey = lKey;
  r->monitor = monitor;
  r->inUse = true;
  r->busy = 0;
  r->directShow = m_settings().UseDirectShow ? 1 : 0;
  const bool panelLess = PanelLess();
  std::lock_guard<std::mutex> lock(m_listLock);
  r->serial = m_nextSerial++;
  LinkInOrder(r);
  m_keyMap[lKey] = r;
  // Panel-less modes put many records on panel 0: none of them owns it.
  if (!panelLess && monitor >= 0 && monitor <= 0xFFFF) m_monitorMap[uint16_t(monitor)] = r;
  ++m_recordCount;
  return r;
}

// The list runs from the highest monitor number to the lowest, and equal numbers keep their order
// of arrival. With 5, 3, 1 in the list, a new 3 goes between 3 and 1, and a 7 becomes the head.
void CConnectionCore::LinkInOrder(CConnectionRecord* r) {
  // List lock held. After every record whose monitor number is greater or equal.
  CConnectionRecord* after = nullptr;
  for (CConnectionRecord* p = m_head; p && p->monitor >= r->monitor; p = p->next) after = p;
  r->prev = after;
  if (!after) {
    r->next = m_head;
    if (m_head) m_head->prev = r;
    m_head = r;
  } else {
    r->next = after->next;
    if (after->next) after->next->prev = r;
    after->next = r;
  }
}

// Exchanges the panels of two connections without touching their sessions. One side may be empty:
// with a connection on 2 and none on 5, the connection moves to 5 and 2 becomes free.
void CConnectionCore::SwapPanelNumbers(int32_t a, int32_t b) {
  if (a == b || PanelLess()) return;
  CMyLock lock(m_controlLock);
  CConnectionRecord* first = FindByMonitor(a);
  CConnectionRecord* second = FindByMonitor(b);
  if (!first && !second) return;
  {
    std::lock_guard<std::mutex> list(m_listLock);
    // Both entries go before either is written, so when only one panel holds a connection, the
    // number it leaves does not keep pointing at it.
    m_monitorMap.erase(uint16_t(a));
    m_monitorMap.erase(uint16_t(b));
    for (auto [r, to] : {std::pair{first, b}, std::pair{second, a}}) {
      if (!r) continue;
      // The list is sorted by monitor number, so a record has to be taken out before its number
      // changes and linked in again after. Its key map entry stays valid.
      UnlinkFromList(r);
      r->monitor = to;
      LinkInOrder(r);
      m_monitorMap[uint16_t(to)] = r;
    }
  }
  // The stream lists, kept by panel number, go with their connections.
  auto streamsA = m_panelStreams.extract(a), streamsB = m_panelStreams.extract(b);
  // Both nodes are already out of the map here; inserting under a key still present would leave
  // the old entry in place.
  if (streamsA) streamsA.key() = b, m_panelStreams.insert(std::move(streamsA));
  if (streamsB) streamsB.key() = a, m_panelStreams.insert(std::move(streamsB));
  // The decode threads draw into the panel of the new number from their
  // next frame on.
  for (auto [r, to] : {std::pair{first, b}, std::pair{second, a}}) {
    if (!r) continue;
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (r->decoder) r->decoder->SetMonitor(to);
  }
}

// The pointer stays usable while the caller holds the control lock, because unlinking a record and
// collecting it for deletion both need that lock. Code without it uses AcquireForMessage.
CConnectionRecord* CConnectionCore::FindByKey(int32_t lKey) {
  std::lock_guard<std::mutex> lock(m_listLock);
  auto it = m_keyMap.find(lKey);
  return it == m_keyMap.end() ? nullptr : it->second;
}

CConnectionRecord* CConnectionCore::FindByMonitor(int32_t monitor) {
  // The range is checked before the cast to 16 bits, which would turn 65536 into panel 0.
  if (monitor < 0 || monitor >= kMonitorCount) return nullptr;
  std::lock_guard<std::mutex> lock(m_listLock);
  auto it = m_monitorMap.find(uint16_t(monitor));
  return it == m_monitorMap.end() ? nullptr : it->second;
}

// Tells whether a pointer kept from earlier still means the same connection. It is only compared,
// and read once found in the list, so a freed record does no harm. The serial catches a new record
// allocated at the old address.
bool CConnectionCore::IsLive(const CConnectionRecord* record, uint64_t serial) {
  if (!record) return false;
  std::lock_guard<std::mutex> lock(m_listLock);
  for (CConnectionRecord* p = m_head; p; p = p->next)
    if (p == record) return p->serial == serial;
  return false;
}

// A map entry is erased only if it points to this record, since a key or monitor number may by now
// belong to another one.
void CConnectionCore::Unlink(CConnectionRecord* r) {
  // List lock held.
  auto k = m_keyMap.find(r->lKey);
  if (k != m_keyMap.end() && k->second == r) m_keyMap.erase(k);
  if (r->monitor >= 0 && r->monitor <= 0xFFFF) {
    auto m = m_monitorMap.find(uint16_t(r->monitor));
    if (m != m_monitorMap.end() && m->second == r) m_monitorMap.erase(m);
  }
  UnlinkFromList(r);
}

// A record that is in no list has null links and is not the head, so nothing changes for it. The
// links are cleared so that LinkInOrder can use the record again.
void CConnectionCore::UnlinkFromList(CConnectionRecord* r) {
  // List lock held.
  if (r->prev) r->prev->next = r->next;
  else if (m_head == r) m_head = r->next;
  if (r->next) r->next->prev = r->prev;
  r->next = r->prev = nullptr;
}

// Drops the session but keeps the record and its worker. The callback is cleared first, so the
// session no longer reports to this object while the decoder is reset.
void CConnectionCore::TearDownNetObject(CConnectionRecord* r) {
  if (!r || !r->net) return;
  r->net->RegisterMessageCallback(2, nullptr, nullptr);
  {
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (r->decoder) r->decoder->Reset();
  }
  DestroyVornLiveNetCtl(&r->net);
}

// Expects a record that is already unlinked, as ReleaseConnection leaves it, so no lookup can
// return it any more.
void CConnectionCore::FreeRecord(CConnectionRecord* r) {
  if (r->net) DestroyVornLiveNetCtl(&r->net);
  std::unique_ptr<CConnectionDecoder> decoder;
  {
    std::lock_guard<std::mutex> lock(r->frameLock);
    // Moving the worker out under the frame lock means that whoever takes that lock next finds no
    // decoder, while the join can wait without it.
    decoder = std::move(r->decoder);
  }
  // Joined with no lock held: the worker may be inside a host's frame event
  // that calls back into the control.
  if (decoder) decoder->Stop();
  decoder.reset();
  WipeSecrets(*r);
  delete r;
}

void CConnectionCore::FinishReleases() {
  // A decode thread (a host's frame event) never joins a worker: the
  // user-interface thread's next drain does.
  if (InHostFrameEvent()) return;
  std::vector<CConnectionRecord*> records;
  {
    CMyLock lock(m_controlLock);
    // The swap hands the whole batch to one caller, so two threads finishing at once cannot free
    // the same record.
    records.swap(m_released);
  }
  for (CConnectionRecord* r : records) FreeRecord(r);
}

// Pins a record for a message handler: ReleaseConnection does not unlink it while busy is above
// zero. Each non-null result needs exactly one ReleaseFromMessage, and the handler must not
// release the record while it holds the pin, or it would wait for itself.
CConnectionRecord* CConnectionCore::AcquireForMessage(int32_t lKey) {
  std::lock_guard<std::mutex> lock(m_listLock);
  auto it = m_keyMap.find(lKey);
  if (it == m_keyMap.end()) return nullptr;
  CConnectionRecord* r = it->second;
  if (!r->inUse || r->monitor < 0 || r->monitor >= kMonitorCount) return nullptr;
  ++r->busy;
  return r;
}

void CConnectionCore::ReleaseFromMessage(CConnectionRecord* r) {
  std::lock_guard<std::mutex> lock(m_listLock);
  --r->busy;
}

// --- Sessions ---

void CConnectionCore::OpenConnection(const ConnectionRequest& request) {
  int unitCompany = request.unitCompany;
  const int32_t lKey = request.lKey;
  const char *address = request.address, *user = request.user, *password = request.password;
  const int port = request.port, monitor = request.monitor;
  CMyLock lock(m_controlLock);
  RefreshThreadSettings();
  if (std::strstr(address, "rtsp://")) unitCompany = UNIT_COMPANY_RTSP;
  CConnectionRecord* released = nullptr;
  // A repeated request for a key still connecting with the same address, port, user and password
  // is ignored, so the login under way is not restarted. Any difference, or any other state,
  // releases the old record first.
  if (CConnectionRecord* old = FindByKey(lKey)) {
    if (old->state.load() == kStateConnecting && std::strcmp(old->address, address) == 0 &&
        old->port == port && std::strcmp(old->user, user) == 0 && std::strcmp(old->password, password) == 0)
      return;
    // Kept only to compare addresses below, so the record released for its key is not released
    // again for its panel.
    released = old;
    ReleaseConnection(old, {.notify = true, .clearPanel = true});
  }
  if (!PanelLess()) {
    CConnectionRecord* holder = FindByMonitor(monitor);
    if (holder && holder != released) ReleaseConnection(holder, {.notify = true, .clearPanel = true});
  }
  CConnectionRecord* r = AllocConnection(lKey, monitor);
  if (!r) return;
  // CopyBounded cuts what does not fit and zeroes the rest: "abcdef" into four bytes becomes "abc"
  // and a terminator. Null gives an empty field.
  CopyBounded(r->address, sizeof r->address, address);
  CopyBounded(r->user, sizeof r->user, user);
  CopyBounded(r->password, sizeof r->password, password);
  r->port = port;
  r->SetState(kStateConnecting);
  r->dvrs = request.dvrs;
  r->channelOverride[0] = '\0';
  r->applyAutoLevel = 1;
  auto st = m_securityTypes.find(lKey);
  if (st != m_securityTypes.end()) {
    r->securityType = st->second;
    m_securityTypes.erase(st);
  }
  if (request.radius == 1) {
    r->radius = 1;
    CopyBounded(r->additionalCode, sizeof r->additionalCode, request.additionalCode);
  }
  r->reconnect = {};
  r->unitCompany = unitCompany;
  LogIn(r);
  // Counted even if LogIn ended without a session, because ReleaseConnection takes one off for
  // each record it unlinks.
  ++m_connectionCount;
}

void CConnectionCore::LogIn(CConnectionRecord* r) {
  m_frozen.store(false);
  const ConnectionSettings s = m_settings();
  const bool panelLess = PanelLess();
  if (!panelLess) {
    m_panels->SetPanelState(r->monitor, kStateConnecting);
    // A panel whose own switches were changed starts each connection with
    // the grid's.
    int32_t captionFlags[12];
    if (m_panels->CopyCaptionFlags(captionFlags)) m_panels->SetPanelCaptionFlags(r->monitor, captionFlags);
    if (s.NoClearMode == 0) {
      RefreshConnectionCaptions(r);
      ShowText(r->monitor, 61585);
    }
  }
  // The flag switches address, port, user and password together, so the two sets are never mixed.
  // The panel is still told the main address at the end.
  const bool alt = r->altEndpoint;
  const char* address = alt ? r->altAddress : r->address;
  const int port = alt ? r->altPort : r->port;
  const char* user = alt ? r->altUser : r->user;
  const char* password = alt ? r->altPassword : r->password;
  const int ok = CreateVornLiveNetCtl(&r->net, address, uint16_t(port), user, password, r->unitCompany,
                                      short(r->securityType));
  if (ok && r->net) {
    // The callback, the key and the options are set before Login, so the first message the session
    // sends already finds them.
    r->net->RegisterMessageCallback(2, &CConnectionCore::OnNetMessage, this);
    r->net->SetUserDefinedValue(uint32_t(r->lKey));
    r->net->SetSecurityType(r->securityType);
    r->net->SetClientPullingMode(IsPullingMode(s.ClientPullingMode));
    r->net->SetIsDvrs(r->dvrs == 1);
    int result;
    if (alt) result = r->net->Login(user, password, 1);
    else if (r->radius == 1) result = r->net->Login4RADIUS(user, password, r->additionalCode, 1);
    else result = r->net->Login(user, password, 1);
    // A refused login leaves the session in place and the state closed; if no session could be
    // made, the state is idle and net is null.
    if (result < 0) r->SetState(kStateClosed);
  } else {
    r->net = nullptr;
    r->SetState(kStateIdle);
  }
  r->audioLevel = kStartAudioLevel;
  if (!panelLess) m_panels->SetConnectionInfo(r->monitor, r->address, r->port);
}

// Returns the first audio entry whose byte 3 is 255, 0 or the channel itself, in table order, so a
// general entry ahead of an exact one wins. The pointer leads into the record's table and is good
// only until that table changes.
const uint8_t* CConnectionCore::ChannelAudioEntry(const CConnectionRecord& r, int channel) {
  const size_t n = r.streamEntries.size() / kStreamEntrySize;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = r.streamEntries.data() + i * kStreamEntrySize;
    if (e[0] == CONTENT_AUDIO && (e[3] == 0xFF || e[3] == 0 || e[3] == channel)) return e;
  }
  return nullptr;
}

// Counts entries of one type from 1: number 2 returns the second match, whatever channel its byte
// 3 names. Null means that there are fewer.
const uint8_t* CConnectionCore::NthContentEntry(const CConnectionRecord& r, int contentType, int number) {
  if (number < 1) return nullptr;
  const size_t n = r.streamEntries.size() / kStreamEntrySize;
  int seen = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = r.streamEntries.data() + i * kStreamEntrySize;
    if (e[0] == contentType && ++seen == number) return e;
  }
  return nullptr;
}

// Here byte 3 must equal the record's channel exactly; 0 and 255 do not stand for every channel as
// they do for audio.
int CConnectionCore::HasStreamEntry(const CConnectionRecord& r, int serviceLevel) {
  const size_t n = r.streamEntries.size() / kStreamEntrySize;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = r.streamEntries.data() + i * kStreamEntrySize;
    if (e[0] == CONTENT_VIDEO && e[1] == serviceLevel && e[3] == r.channel) return 1;
  }
  return 0;
}

bool CConnectionCore::CaptionsShown() {
  int32_t flags[12];
  return m_panels->CopyCaptionFlags(flags) && flags[0] != 0;
}

void CConnectionCore::RefreshConnectionCaptions(const CConnectionRecord* r) {
  if (!r) return;
  ConnectionCaption caption;
  caption.address = r->address;
  caption.port = r->port;
  caption.user = r->user;
  caption.siteTitle = r->siteName;
  caption.dvrs = r->dvrs;
  caption.securityType = r->securityType;
  caption.channel = r->channel;
  // A title set as an override wins over the caption taken from the content table.
  caption.channelTitle = r->channelOverride[0] ? r->channelOverride : r->channelCaption;
  m_panels->SetConnectionCaption(r->monitor, caption);
}

void CConnectionCore::AnnounceConnection(const CConnectionRecord* r) {
  if (!r) return;
  m_panels->SetConnectionInfo(r->monitor, r->address, r->port);
  RefreshConnectionCaptions(r);
  const char* caption = r->channelOverride[0] ? r->channelOverride : r->channelCaption;
  m_panels->SetChannelInfo(r->monitor, r->channel, caption, r->resolution);
}

// Copies one matching entry out and leaves the output untouched if there is none. The first match
// is taken, but for kind 0 each later one whose byte 1 is not 3 replaces it: byte 1 values 3, 4, 3
// end with the entry of 4, and 3, 3 with the first.
bool CConnectionCore::SelectStreamEntry(CConnectionRecord* r, int kind, int channel, uint8_t* entry) {
  bool found = false;
  int matches = 0;
  const size_t n = r->streamEntries.size() / kStreamEntrySize;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* e = r->streamEntries.data() + i * kStreamEntrySize;
    if (e[0] != kind || e[3] != channel) continue;
    ++matches;
    if (!found || (kind == 0 && e[1] != 3)) {
      std::memcpy(entry, e, kStreamEntrySize);
      found = true;
    }
    // A 3 is stored only while no type is known, so the sequence 3, 4, 3 leaves 4.
    if (kind == 0 && (e[1] != 3 || r->encodingType == 0)) r->encodingType = e[1];
  }
  if (matches > 1) r->severalStreams = 1;
  return found;
}

// Chooses the stream and the resolution, hands the parameters to the session, asks for video and
// makes sure a worker exists. The result says only whether Play was accepted; the state is
// kStatePlayAsked either way.
bool CConnectionCore::PlayChannel(CConnectionRecord* r, int channel, const video_req_param& given, bool selectStream) {
  if (!r || !r->net) return false;
  RefreshThreadSettings();
  video_req_param params = given;
  const bool panelLess = PanelLess();
  const int mode = m_settings().VideoReceivingMode;
  const bool single = m_panels->IsSingleMode() && m_panels->SingleMonitor() == r->monitor;
  uint8_t entry[kStreamEntrySize] = {};
  if (selectStream) {
    if (channel != kAllChannels) {
      if (SelectStreamEntry(r, 0, channel, entry)) {
        // The field may fill all 64 bytes without a terminator, so the buffer has one more, which
        // stays zero.
        char name[kEntryCaptionLength + 1] = {};
        std::memcpy(name, entry + kEntryCaptionOffset, kEntryCaptionLength);
        CopyBounded(r->channelCaption, sizeof r->channelCaption, name);
      }
      // Reached with an empty caption when the entry has none or no entry matched; channel 5 is
      // then shown as CH5.
      if (r->channelCaption[0] == '\0') snprintf(r->channelCaption, sizeof r->channelCaption, "CH%d", channel);
    } else {
      r->channelCaption[0] = '\0';
    }
  }
  // The saved resolution is the starting point, and 2 is used if the panel does not exist.
  int choice = m_panels->PanelExists(r->monitor) ? m_panels->SavedResolution(r->monitor) : 2;
  r->channel = channel;
  if (r->unitCompany == UNIT_COMPANY_RTSP) r->serviceLevel = 6;
  if (r->serviceLevel >= 4 || r->net->IsSupportMultiStream()) {
    if (r->applyAutoLevel) {
      // The panel's entry value replaces the saved choice, and a negative one gives 25. A 3
      // depends on the width: 640 pixels give 4, 1280 give 9. A 20 becomes 2 in a division of 9 or
      // more.
      const int entryValue = m_panels->StreamEntryValue(r->monitor);
      choice = entryValue >= 0 ? entryValue : 25;
      if (choice == 3) choice = m_panels->PanelWidth(r->monitor) < kNarrowPanelWidth ? 4 : 9;
      if (choice == 20 && m_panels->Division() >= 9) choice = 2;
    }
  }
  // When frames go to the host, the caller's own resolution codes are left alone.
  if (!HandsFramesToHost(mode) && r->applyAutoLevel) {
    r->resolutionChoice = choice;
    // Byte 12 and byte 20: the normal and the alarm resolution.
    params.words[3] = (params.words[3] & ~0xFFu) | uint8_t(choice);
    // Only the low byte changes: 0x19000009 with choice 4 becomes 0x19000004.
    params.words[5] = (params.words[5] & ~0xFFu) | uint8_t(choice);
  }
  if (!panelLess) m_panels->SetChannelInfo(r->monitor, channel, r->channelOverride[0] ? r->channelOverride : r->channelCaption, choice);
  r->savedParams = params;
  r->playSaved = true;
  const int pulling = m_settings().ClientPullingMode;
  // The order of the tests matters. kPullingWatched on the panel in single view fails the first
  // three and reaches the last branch; outside single view it switches pulling off.
  if (pulling == kPullingWatched && !single) r->net->SetClientPullingMode(false);
  else if (pulling == kPullingOn) r->net->SetClientPullingMode(true);
  else if (pulling == kPullingPlay) r->net->PlayClientPullingMode(true, true);
  else if (single) r->net->PlayClientPullingMode(false, false);
  r->net->SetVideoServiceParam(params);
  if (!panelLess) m_panels->SetPanelOption(r->monitor, r->captionless ? 0 : 1);
  // Set before Play, because a quick reply on another thread may already move the state on, and a
  // later store would overwrite that.
  r->SetState(kStatePlayAsked);
  const bool sent = r->net->Play(CONTENT_VIDEO, uint8_t(channel), 1) >= 0;
  r->net->GetStreamInfo(channel);
  {
    std::lock_guard<std::mutex> lock(r->frameLock);
    // The worker is made on the first play and kept when the channel changes. The frame lock
    // guards the pointer, which other methods use under the same lock.
    if (!r->decoder) {
      r->decoder = m_decodeLink->StartDecoding(*r);
      // A fisheye view switched on before the first play draws from now on.
      if (r->decoder && r->fisheye) r->decoder->RequestFisheye(true);
    }
  }
  if (!panelLess) PushChannelSound(r);
  return sent;
}

// Channel 3 has a microphone only if the table holds at least three CONTENT_MIC entries and the
// session does not prohibit talking. A channel without an audio entry passes null to the panel.
void CConnectionCore::PushChannelSound(CConnectionRecord* r) {
  const int channel = r->channel;
  // Talk-back numbers a device's microphones by their order in the table;
  // the panel talks through the one of its channel.
  const bool mic = NthContentEntry(*r, CONTENT_MIC, channel) != nullptr;
  m_panels->SetMicAvailable(r->monitor, mic && !(r->net && r->net->GetProhibitMic()));
  m_panels->SetAudioEntry(r->monitor, ChannelAudioEntry(*r, channel));
}

// Relies on the numeric order of the states: those below kStatePlaying return unchanged. The
// record and its session remain, so the channel can be played again.
void CConnectionCore::StopChannel(CConnectionRecord* r) {
  if (!r || r->state.load() < kStatePlaying) return;
  r->SetState(kStateStopping);
  if (r->net) r->net->Stop(CONTENT_VIDEO, uint8_t(r->channel));
  if (!PanelLess()) m_panels->SetPanelState(r->monitor, kStateStopping);
}

// Nothing is sent from here; the values wait in the record for the code that starts the play, as
// after the new login in ReplayConnection.
void CConnectionCore::SetAutoPlay(CConnectionRecord* r, int channel, int resolution, int frameRate) {
  r->silent = true;
  r->channel = channel;
  r->silentResolution = resolution;
  r->silentFrameRate = frameRate;
}

// Takes a connection off its panel and, with unlink set, out of the list and maps. After that the
// record exists only in m_released until FinishReleases frees it, so callers must not use it
// again.
void CConnectionCore::ReleaseConnection(CConnectionRecord* r, const ReleaseOptions& options) {
  const bool notify = options.notify, unlink = options.unlink, clearPanel = options.clearPanel;
  if (!r || r->monitor < -1 || r->monitor > kReleaseMonitorLimit) return;
  CMyLock lock(m_controlLock);
  RefreshThreadSettings();
  const bool panelLess = PanelLess();
  const int mode = m_settings().VideoReceivingMode;
  const int monitor = r->monitor;
  const int32_t key = r->lKey;
  r->SetState(kStateIdle);
  if (m_audioStop) m_audioStop(r);
  if (m_panels->IsSingleMode() && m_panels->SingleMonitor() == monitor) m_panels->LeaveSingleMode();
  if (r->net && r->net->GetState() == NET_STATE_PLAYING) r->net->Stop(CONTENT_VIDEO, uint8_t(r->channel));
  if (unlink && clearPanel) m_panelStreams.erase(monitor);
  if (unlink && !panelLess && clearPanel && !m_panels->IsSingleMode() && monitor < m_panels->PanelCount())
    m_panels->ClearPanel(monitor);
  if (unlink) {
    for (;;) {
      {
        std::lock_guard<std::mutex> list(m_listLock);
        // From here on AcquireForMessage refuses the record, so its busy count can only fall and
        // the loop comes to an end. The count is checked and the record unlinked under one hold of
        // the list lock, so no handler can slip in between.
        r->inUse = false;
        if (r->busy == 0) {
          Unlink(r);
          --m_recordCount;
          break;
        }
      }
      // The list lock is free during the sleep, because ReleaseFromMessage needs it to lower the
      // count.
      plat::SleepMs(1);
    }
    // No callback runs after this. The worker stops handing frames on at
    // once, but is joined (and the record freed) only once the control lock
    // is let go (FinishReleases): a worker inside a host's frame event may be
    // waiting for that lock, and a decode thread cannot join itself.
    if (r->net) r->net->Disconnect();
    {
      std::lock_guard<std::mutex> frames(r->frameLock);
      if (r->decoder) r->decoder->RequestStop();
    }
    m_released.push_back(r);
    // Asks for a later call of FinishReleases, which cannot do its work here while the control
    // lock is held.
    PostDeferredMessage(kMsgFinishRelease, 0, 0);
    --m_connectionCount;
    // The cast through uint32_t keeps a negative key at 32 bits: -1 travels as 0xFFFFFFFF even
    // where WPARAM is wider.
    if (notify && !panelLess) PostDeferredMessage(kMsgCleaned, WPARAM(uint32_t(key)), 0);
    if (m_loadChanged) m_loadChanged();
  }
  if (!HandsFramesToHost(mode) && m_panels->PanelExists(monitor)) m_panels->SetPanelState(monitor, kStateIdle);
}

void CConnectionCore::CloseAllConnections() {
  CMyLock lock(m_controlLock);
  if (!m_head && !PanelLess()) return;
  // All streams are stopped in a first pass, so the later ones do not keep playing while the
  // releases wait for the earlier ones.
  for (CConnectionRecord* p = m_head; p; p = p->next)
    if (p->net) p->net->Stop(CONTENT_VIDEO, uint8_t(p->channel));
  while (m_head) ReleaseConnection(m_head, {});
  m_recordCount = 0;
  if (!PanelLess()) {
    m_panels->SetPanelState(-1, kStateIdle);
    m_panels->RedrawLayout();
  }
}

// Searches onward from the selected panel and wraps round. With 4 panels and 2 selected, skip
// tries 3, 0, 1, while without it the order is 2, 3, 0, 1. If all are taken, the starting panel is
// returned, so the result is not proof of a free one.
int CConnectionCore::FindNextFreePanel(int skip) {
  const int count = m_panels->PanelCount();
  const int sel = m_panels->SelectedPanel();
  if (sel < 0 || count < 1 || m_panels->IsEnlarged()) return 0;
  bool used[kMonitorCount] = {};
  {
    // Always under the control lock (re-entrant on this thread): the scan
    // never reads the list while another thread changes it.
    CMyLock lock(m_controlLock);
    std::lock_guard<std::mutex> list(m_listLock);
    for (CConnectionRecord* p = m_head; p; p = p->next)
      if (p->state.load() != kStateIdle && p->monitor >= 0 && p->monitor < kMonitorCount) used[p->monitor] = true;
  }
  const int start = skip ? (sel + 1) % count : sel % count;
  for (int i = 0; i < count; ++i) {
    const int panel = (start + i) % count;
    if (skip && panel == sel) break;
    if (panel < kMonitorCount && !used[panel]) return panel;
  }
  return start;
}

void CConnectionCore::ShowText(int monitor, UINT id) {
  char text[kTextCapacity] = {};
  LoadResString(id, text, sizeof text);
  m_panels->SetStatusText(monitor, text);
}

// Runs host events one after another, in the order posted, on a thread that is started by the
// first of them. Events posted after StopHostEvents are dropped.
void CConnectionCore::PostHostEvent(std::function<void()> event) {
  std::lock_guard<std::mutex> lock(m_hostEventLock);
  if (m_hostEventsStopping) return;
  m_hostEvents.push_back(std::move(event));
  if (!m_hostEventThread.joinable()) {
    m_hostEventThread = std::thread([this] {
      std::unique_lock<std::mutex> lock(m_hostEventLock);
      for (;;) {
        m_hostEventReady.wait(lock, [this] { return m_hostEventsStopping || !m_hostEvents.empty(); });
        if (m_hostEventsStopping) return;
        std::function<void()> next = std::move(m_hostEvents.front());
        m_hostEvents.pop_front();
        // The event runs without the lock, so it can post another event itself and does not hold
        // up other threads that post.
        lock.unlock();
        next();
        lock.lock();
      }
    });
  }
  m_hostEventReady.notify_one();
}

// Drops the events still waiting and waits for the one that is running. It must not be called from
// inside an event, since the thread cannot join itself.
void CConnectionCore::StopHostEvents() {
  {
    std::lock_guard<std::mutex> lock(m_hostEventLock);
    m_hostEventsStopping = true;
    m_hostEvents.clear();
  }
  m_hostEventReady.notify_one();
  // The join is outside the lock, which the thread takes again before it sees the flag. With the
  // flag set, PostHostEvent starts no new thread.
  if (m_hostEventThread.joinable()) m_hostEventThread.join();
}
