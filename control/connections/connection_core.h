#pragma once
// The control's connections: the records with their list and maps, the
// sessions on the network library, the library callback, the deferred
// queue's drain and dispatch, device errors, reconnection and the control
// timers. One object per control, made by the control.
//
// Threads: everything runs on the user-interface thread except OnNetMessage
// and, for frames, HandleNetMessage, which run on library threads. Those
// never take the control lock and never touch panels or host events: they
// append to the deferred queue, whose drain runs on the user-interface
// thread.
//
// Locks, in nesting order: the control lock, then the list lock. The list
// lock guards the maps, the list links and each record's in-use and busy
// values, so a library thread can look a record up without the control
// lock; release waits until no library thread holds the record (busy 0)
// before it unlinks and frees it.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <thread>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "control/connections/connection_links.h"
#include "control/connections/connection_modes.h"
#include "control/connections/connection_record.h"
#include "control/deferred_queue.h"
#include "imports/vornnet/vornnet.h"
#include "platform/base/sync.h"

// Deferred-queue message ids.
enum : UINT {
  kMsgNetMessage = 0x1300,
  kMsgFrameStatus = 0x415,
  // WM_USER+42: 0, the panel of a pulled picture, acknowledged by the control.
  kMsgFrameAck = 0x42A,
  // WM_USER+43: the control's frame-rate change of every connection, the
  // rate in lParam (kRestoreFrameRates gives paused ones their rate back).
  kMsgFrameRateLevel = 0x42B,
  kMsgRestartPlay = 0x42D,
  kMsgDeviceError = 0x42E,
  kMsgReply = 0x431,
  kMsgLooped = 0x435,
  kMsgCleaned = 0x436,
  kMsgLayout = 0x6BF,
  kMsgContentList = 0x41D,  // WM_USER+29: key, a content-table copy (ContentListCopy)
  kMsgDeviceName = 0x424,   // WM_USER+36: key, the device-name payload (sent, never queued)
  kMsgFinishRelease = 0x1301,  // records released inside a host's frame event wait to be freed
  kMsgBookmarks = 0x1302,      // key, the bookmark reply (a library message the handler frees)
  kMsgRemoteControl = 0x1303,  // generation, a message of the remote-control object (freed by the handler)
};

constexpr LPARAM kRestoreFrameRates = -1;

// A panel's copy of the stream list of its connection's channel, and the
// names of a synthetic RTSP list (24-byte entries: name, u16 index at 20).
struct PanelStreams {
  uint8_t playing = 0;  // the stream number now playing
  uint8_t selected = 0;  // the host's choice: position + 1, or the number asked for
  std::vector<uint8_t> entries;  // count x 20 bytes
  std::vector<uint8_t> rtspNames;
  size_t Count() const { return entries.size() / kStreamListEntrySize; }
};

// The content table a content list is made from, as QueueContentList copies
// it: count x 132-byte entries.
struct ContentListCopy {
  std::vector<uint8_t> entries;
};

// The control's settings the connection layer reads, at the moment it reads.
struct ConnectionSettings {
  int VideoReceivingMode = kReceiveToPanels;
  int ClientPullingMode = kPullingOff;
  bool UseDirectShow = false;
  int NoClearMode = 0;
  bool Reconnect = true;       // automatic reconnection
  int ReconnectTimeout = 0;    // seconds; 0 or below: no limit
  int BufferingTime = 200;     // milliseconds
  bool HasWindow = false;
  int VariantSetting = 0;
  bool FrameRateAdaptation = false;
  int AudioReceivingMode = 1;
  int PtzTimeout = 0;  // seconds a panel's PTZ mode may stay idle; 0: no limit
};

// The frame-rate levels of timer 1: an average above `up` + 0.6 moves one
// level up, at or below `down` one level down; each level plays at `fps`.
struct FrameRateLevel {
  double up, down;
  int fps;
};
extern const FrameRateLevel kFrameRateLevels[8];  // level L is kFrameRateLevels[L - 1]

// What a connect asks of OpenConnection.
struct ConnectionRequest {
  int unitCompany = UNIT_COMPANY_DEFAULT;  // becomes UNIT_COMPANY_RTSP for an "rtsp://" address
  int32_t lKey = -1;
  const char* address = "";
  int port = 0;
  const char* user = "";
  const char* password = "";
  int monitor = 0;  // the panel that shows the connection
  int dvrs = 0;     // 1: through a recorder hub
  int radius = 0;   // 1: log in with the additional code
  const char* additionalCode = "";
};

// How ReleaseConnection lets a record go.
struct ReleaseOptions {
  bool notify = false;      // tell the host the panel was cleaned (kMsgCleaned)
  bool unlink = true;       // unlink and free the record; without it only the states are reset
  bool clearPanel = false;  // clear the record's panel
};

class CConnectionCore {
 public:
  using SettingsSource = std::function<ConnectionSettings()>;

  // `controlLock` and `queue` belong to the control and outlive this object.
  // Registers the queue's release of the entries that carry library
  // messages; the destructor releases every record and discards what is
  // still queued, firing nothing.
  CConnectionCore(CRITICAL_SECTION* controlLock, CDeferredQueue& queue, SettingsSource settings);
  ~CConnectionCore();
  CConnectionCore(const CConnectionCore&) = delete;
  CConnectionCore& operator=(const CConnectionCore&) = delete;

  // Seams; null forms until set. The objects outlive this one or are reset
  // before it goes.
  void SetPanels(CPanelLink* panels) { m_panels = panels ? panels : &m_nullPanels; }
  void SetEvents(CConnectionEvents* events) { m_events = events ? events : &m_nullEvents; }
  void SetDecodeLink(CDecodeLink* link) {
    m_decodeLink = link ? link : &m_nullDecode;
    if (m_hardwareAdmission) m_decodeLink->SetHardwareAdmission(m_hardwareAdmission);
  }
  // Where received audio frames go, on the library thread that delivers them:
  // (key, frame, audio receiving mode) -> whether the frame was taken. Set
  // before the first connection; the frame stays the caller's.
  using AudioSink = std::function<bool(int32_t, const FrameHandOff&, int)>;
  void SetAudioSink(AudioSink sink) { m_audioSink = std::move(sink); }
  // Called under the control lock as a record is released, before its
  // network object is let go: the record's audio stops with it.
  void SetAudioStop(std::function<void(CConnectionRecord*)> stop) { m_audioStop = std::move(stop); }
  CPanelLink& Panels() { return *m_panels; }
  CConnectionEvents& Events() { return *m_events; }

  // The per-key security types (put_SecurityType); one connect consumes it.
  void SetSecurityType(int32_t lKey, uint16_t type);
  // The type a connect of `lKey` will use; a key never set gets 0 and is kept.
  uint16_t SecurityTypeOf(int32_t lKey) { return m_securityTypes.try_emplace(lKey, uint16_t(0)).first->second; }

  // --- Records (callers hold the control lock) ---
  // Allocates, links (after every record of a greater or equal monitor
  // number) and enters a record in both maps; null when out of memory.
  // In panel-less modes the monitor map is left alone.
  CConnectionRecord* AllocConnection(int32_t lKey, int32_t monitor);
  CConnectionRecord* FindByKey(int32_t lKey);
  CConnectionRecord* FindByMonitor(int32_t monitor);
  // Panels a and b traded places: the connections they show take each
  // other's numbers (a missing side is skipped).
  void SwapPanelNumbers(int32_t a, int32_t b);
  CConnectionRecord* Head() { return m_head; }
  int RecordCount() const { return m_recordCount; }
  int ConnectionCount() const { return m_connectionCount; }
  // True when `record` (by address and serial) is still linked.
  bool IsLive(const CConnectionRecord* record, uint64_t serial);

  // --- Sessions ---
  void OpenConnection(const ConnectionRequest& request);
  void LogIn(CConnectionRecord* record);
  // False when the record has no network object or the library refused
  // the play request.
  bool PlayChannel(CConnectionRecord* record, int channel, const video_req_param& params, bool selectStream);
  // The panel's microphone and audio entry for the record's channel, from
  // the content table: at play, and again when the table comes after it.
  void PushChannelSound(CConnectionRecord* record);
  void StopChannel(CConnectionRecord* record);
  // Lets the record's network object go before it is made again: the
  // callback detached (waiting for a running one), the pacer reset, the
  // object destroyed. The panel sees no network object from here on.
  void TearDownNetObject(CConnectionRecord* record);
  // Waits for library threads that hold the record and stops its worker;
  // an unlinked record is joined and freed by FinishReleases.
  void ReleaseConnection(CConnectionRecord* record, const ReleaseOptions& options);
  // User-interface thread, with the control lock NOT held: joins the workers
  // of the released records and frees them. Callers that release run it
  // once their lock is gone; the drain runs it too (kMsgFinishRelease).
  // Does nothing on a decode thread.
  void FinishReleases();
  void CloseAllConnections();
  // Automatic play: the record plays these values when its content table
  // arrives and reports none of the acknowledgements.
  void SetAutoPlay(CConnectionRecord* record, int channel, int resolution, int frameRate);
  // The 132-byte content entry of `kind` on `channel` (false when none);
  // sets the record's encoding type from video entries.
  bool SelectStreamEntry(CConnectionRecord* record, int kind, int channel, uint8_t* entry132);
  // The first audio entry of the content table for `channel` (its own, or
  // one for every channel: 0xFF or 0); null when there is none.
  static const uint8_t* ChannelAudioEntry(const CConnectionRecord& record, int channel);
  // The `number`-th entry (from 1) of a content type in the content table;
  // null when there is none.
  static const uint8_t* NthContentEntry(const CConnectionRecord& record, int contentType, int number);
  // 1 when the record's content table holds a video entry of the record's
  // channel at `serviceLevel`, else 0.
  static int HasStreamEntry(const CConnectionRecord& record, int serviceLevel);
  // The record's panel takes the connection caption (address, port, user,
  // site title, hub flag, security type) and the channel caption (channel,
  // the custom title or else the device's). Control lock held.
  void RefreshConnectionCaptions(const CConnectionRecord* record);
  // Everything the record's panel shows of it: the address and port, the
  // connection and channel captions, and the channel.
  void AnnounceConnection(const CConnectionRecord* record);
  // After the login (and a recorder hub's site opening): the panel takes the
  // control's PTZ time-out and what the device allows and offers.
  void PushDeviceCapabilities(CConnectionRecord* record);
  // The grid's caption switch 0: whether panels show their captions at all.
  bool CaptionsShown();
  bool PanelLess() const;

  // --- Library side ---
  static int OnNetMessage(void* core, vornnet_msg_t* msg);
  // Handles one library message (frames at once; replies and errors go on
  // as kMsgReply / kMsgDeviceError). Frees or hands on the message.
  // `deferred`: taken from the deferred queue on the user-interface thread.
  void HandleNetMessage(vornnet_msg_t* msg, bool deferred = false);
  int PostDeferredMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return m_queue.Post(message, wParam, lParam);
  }
  void FreeMessage(vornnet_msg_t* msg) { ReturnMessage(msg); }
  // Returns a library message; usable after this object is gone (the
  // queue's release of discarded entries).
  static void ReturnMessage(vornnet_msg_t* msg);

  // --- User-interface side ---
  // Timer 100: takes the queue and dispatches each entry in order.
  void DrainDeferredQueue();
  // One deferred entry; unknown ids are skipped.
  void DispatchDeferred(UINT message, WPARAM wParam, LPARAM lParam);
  void OnReply(int32_t lKey, vornnet_msg_t* msg);
  void OnDeviceError(int32_t lKey, vornnet_msg_t* msg);
  void RestartPlay(int32_t lKey);
  // One reconnection attempt; `force` skips the 30-second rule and the
  // saved-request condition (a redirect reconnects at once).
  void Reconnect(CConnectionRecord* record, bool force);
  void OnTimer(UINT id);
  int FrameRateLevel() const { return m_frameRateLevel; }
  // The frame check of a hand-off record: 1 when a picture of it is ready.
  int HandleFrameStatus(const FrameHandOff* frame, CConnectionRecord* record);
  // The panel the next connection goes to (see the automation methods).
  int FindNextFreePanel(int skip);
  void SetFrozen(bool on) { m_frozen.store(on); }

  // --- Device answers (connection_replies.cpp; user-interface thread, the
  // control lock held or taken) ---
  // Copies the record's content table and queues it as kMsgContentList.
  void QueueContentList(CConnectionRecord* record);
  // Takes the copy: fires ContentListReceived with a content list of it.
  void OnContentListReceived(int32_t lKey, ContentListCopy* copy);
  // Fires DeviceNameReceived(2) with the names of a 4,104-byte payload.
  void OnDeviceNameReceived(int32_t lKey, const uint8_t* payload, size_t size);
  // Plays the record again with its request, after a change of its
  // parameters: at the alternate address for resolution codes below 9 and
  // at its own for 9 and above, when the two differ. Network object needed.
  void ReplayConnection(CConnectionRecord* record);
  // The stream list of panel `monitor`; null while it has none.
  PanelStreams* StreamsOf(int monitor);
  void SetStreams(int monitor, PanelStreams streams) { m_panelStreams[monitor] = std::move(streams); }
  // Runs when the playing connections change (a play acknowledged, a
  // release): the control recomputes its decoding load.
  void SetLoadChanged(std::function<void()> changed) { m_loadChanged = std::move(changed); }
  // The device's fisheye record (kFisheyeInfoSize bytes) of a connection,
  // under the control lock; `toDialog` when the settings dialog asked.
  using FisheyeInfoHandler = std::function<void(int32_t lKey, int monitor, const uint8_t* record, bool toDialog)>;
  void SetFisheyeInfoHandler(FisheyeInfoHandler handler) { m_fisheyeInfo = std::move(handler); }
  // The control's PlayStream, for a stream list that arrives after it.
  using StreamPlayer = std::function<void(int32_t lKey, int channel, int stream)>;
  void SetStreamPlayer(StreamPlayer player) { m_streamPlayer = std::move(player); }
  // The control's hardware switch of one connection (its result), which a
  // resolution map may call; and its admission for the decode threads,
  // handed to the decode link now and to any link set later.
  using HardwareSwitch = std::function<bool(CConnectionRecord* record, bool on)>;
  void SetHardwareSwitch(HardwareSwitch hardwareSwitch, CDecodeLink::HardwareAdmission admission) {
    m_hardwareSwitch = std::move(hardwareSwitch);
    m_hardwareAdmission = std::move(admission);
    m_decodeLink->SetHardwareAdmission(m_hardwareAdmission);
  }

  ConnectionSettings Settings() const { return m_settings(); }
  CRITICAL_SECTION* ControlLock() { return m_controlLock; }

 private:
  // Language texts are loaded into buffers of this size.
  static constexpr size_t kTextCapacity = 1024;
  void Unlink(CConnectionRecord* record);
  void UnlinkFromList(CConnectionRecord* record);
  void LinkInOrder(CConnectionRecord* record);
  void FreeRecord(CConnectionRecord* record);
  std::vector<CConnectionRecord*> m_released;  // control lock
  // Library thread: takes the record of `lKey` for a message (busy + 1), or null.
  CConnectionRecord* AcquireForMessage(int32_t lKey);
  void ReleaseFromMessage(CConnectionRecord* record);
  void HandleFrame(CConnectionRecord* record, vornnet_msg_t* msg, bool& kept, std::function<void()>& audioEvent);
  void ShowText(int monitor, UINT textId);
  void FireAck(int32_t lKey, LONG kind, LONG word);
  void FireError(int32_t lKey, LONG code, LONG param);
  void FireReconnected(int32_t lKey);
  void ApplyFrameRateLevel(int level);
  // The reply kinds that carry data objects; false when the record went
  // inside an event.
  bool OnServerTime(CConnectionRecord* record, const vornnet_msg_t* msg);
  bool OnStreamList(CConnectionRecord* record, const vornnet_msg_t* msg);
  bool OnResolutionMap(CConnectionRecord* record, const vornnet_msg_t* msg);
  bool OnSiteInfo(CConnectionRecord* record, const vornnet_msg_t* msg);
  StreamPlayer m_streamPlayer;
  std::function<void()> m_loadChanged;
  FisheyeInfoHandler m_fisheyeInfo;

  // The host's audio events, fired in order on a thread of their own: never
  // inside the library's callback (whose lock the control's own calls take)
  // nor under a lock of the connection, so a host may disconnect in one.
  void PostHostEvent(std::function<void()> event);
  void StopHostEvents();
  std::mutex m_hostEventLock;
  std::condition_variable m_hostEventReady;
  std::deque<std::function<void()>> m_hostEvents;  // m_hostEventLock
  bool m_hostEventsStopping = false;               // m_hostEventLock
  std::thread m_hostEventThread;
  std::unordered_map<int, PanelStreams> m_panelStreams;  // control lock

  CRITICAL_SECTION* m_controlLock;
  CDeferredQueue& m_queue;
  SettingsSource m_settings;

  CPanelLink m_nullPanels;
  CConnectionEvents m_nullEvents;
  CDecodeLink m_nullDecode;
  CPanelLink* m_panels = &m_nullPanels;
  CConnectionEvents* m_events = &m_nullEvents;
  CDecodeLink* m_decodeLink = &m_nullDecode;
  AudioSink m_audioSink;
  std::function<void(CConnectionRecord*)> m_audioStop;
  HardwareSwitch m_hardwareSwitch;
  CDecodeLink::HardwareAdmission m_hardwareAdmission;

  std::mutex m_listLock;
  CConnectionRecord* m_head = nullptr;                            // list lock
  std::unordered_map<int32_t, CConnectionRecord*> m_keyMap;       // list lock
  std::unordered_map<uint16_t, CConnectionRecord*> m_monitorMap;  // list lock
  uint64_t m_nextSerial = 1;                                      // list lock

  int m_recordCount = 0;      // control lock
  int m_connectionCount = 0;  // control lock
  std::unordered_map<int32_t, uint16_t> m_securityTypes;  // control lock
  int m_frameRateLevel = 8;                              // control lock
  std::atomic<bool> m_frozen{false};

  // What library threads read of the settings: copied on the user-interface
  // thread whenever it enters the core, so the control's own fields are
  // never read from another thread.
  void RefreshThreadSettings();
  ConnectionSettings ThreadSettings() const;
  std::atomic<int> m_threadMode{kReceiveToPanels}, m_threadPulling{kPullingOff};
  std::atomic<bool> m_threadDirectShow{false}, m_threadHasWindow{false};
};
