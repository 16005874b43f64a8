#pragma once
// What the connection layer needs of the viewer, the decoder and the host's
// event sinks, as narrow interfaces. Each has a null form that does nothing,
// so connections run before (or without) the viewer and the decoder; the
// viewer and decoding work fill them, tests put doubles in.
//
// Threads: CPanelLink and CConnectionEvents are called on the user-interface
// thread only, under the control lock. CConnectionDecoder::PushFrame runs on
// library threads.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imports/vornnet/messages.h"
#include "platform/base/types.h"
#include "platform/com/dispatch.h"

struct CConnectionRecord;

// What a panel shows of its connection: the connection caption and the
// channel caption. The texts are borrowed for the call.
struct ConnectionCaption {
  const char* address = "";
  int port = 0;
  const char* user = "";
  const char* siteTitle = "";  // the recorder hub's site name; empty for none
  int dvrs = 0;
  int securityType = 0;
  int channel = -1;
  const char* channelTitle = "";  // the custom title, else the device's
};

// The device commands of a panel's connection (its network object). The
// control gives each panel one; calls on the user-interface thread.
class CPanelDeviceLink {
 public:
  virtual ~CPanelDeviceLink() = default;
  virtual bool HasNetObject() const = 0;
  // The network object's channel for the panel.
  virtual int Channel() const = 0;
  virtual void ChangeVideoType(int channel, const int (&params)[6]) = 0;
  virtual void OsdCommand(int channel, int code) = 0;
  // The connection's login for the PTZ control's own connection: false when
  // the connection is gone. The password is for the PTZ control only.
  struct PtzLogin {
    std::string address, siteName, password, user;
    int port = 0;
    bool dvrs = false;
  };
  virtual bool PtzLoginOf(PtzLogin* out) const {
    (void)out;
    return false;
  }
};

// What a device's login end allows and offers, as the panel of the
// connection acts on it (its caption-bar buttons, its commands).
struct PanelLoginCapabilities {
  int ptzIdleLimit = 0;  // the control's PTZTimeout, seconds
  bool quickRecProhibited = false, audioProhibited = false, aviBackupProhibited = false;
  bool osdCommands = false, ptz = false, bookmarks = false;
  int deviceKind = 0;  // the network library's device type
  bool dvrs = false, ptzBox = false, userCountReported = false;
  int serviceChannels = 0;
  uint32_t modelCode = 0;
  std::shared_ptr<CPanelDeviceLink> device;  // the connection's device commands
  // The login data the panel's remote keys, web page and password prompt
  // use; the password is never logged or shown.
  std::string address, user, password;
  int32_t port = 0;
};

// The viewer manager's panels, by monitor number.
class CPanelLink {
 public:
  virtual ~CPanelLink() = default;
  virtual int PanelCount() { return 0; }
  virtual int SelectedPanel() { return 0; }
  virtual void SelectPanel(int monitor) { (void)monitor; }
  virtual bool IsEnlarged() { return false; }
  // Single view: one panel shown alone; SingleMonitor tells which.
  virtual bool IsSingleMode() { return false; }
  virtual int SingleMonitor() { return -1; }
  virtual void LeaveSingleMode() {}
  virtual int Division() { return 1; }
  virtual int PanelWidth(int monitor) { (void)monitor; return 0; }
  virtual bool PanelExists(int monitor) { return monitor >= 0 && monitor < PanelCount(); }
  virtual void SetPanelState(int monitor, int state) { (void)monitor; (void)state; }
  virtual void SetStatusText(int monitor, const char* text) { (void)monitor; (void)text; }
  virtual void MarkPanelFailed(int monitor) { (void)monitor; }
  virtual void ClearPanel(int monitor) { (void)monitor; }
  // The resolution the panel last remembered (2 without one) and the stream
  // entry value of its stream table (negative without a table).
  virtual int SavedResolution(int monitor) { (void)monitor; return 2; }
  virtual int StreamEntryValue(int monitor) { (void)monitor; return -1; }
  virtual void SetStreamTable(int monitor, const vornnet_stream_list_t& list) { (void)monitor; (void)list; }
  virtual int ResolutionCode(int monitor) { (void)monitor; return 2; }
  virtual void SetResolution(int monitor, int resolution) { (void)monitor; (void)resolution; }
  virtual void SetChannelInfo(int monitor, int channel, const char* caption, int resolution) {
    (void)monitor; (void)channel; (void)caption; (void)resolution;
  }
  virtual void SetAudioAvailable(int monitor, bool available) { (void)monitor; (void)available; }
  // Whether the device takes microphone audio on the panel's channel.
  virtual void SetMicAvailable(int monitor, bool available) { (void)monitor; (void)available; }
  // The panel's PTZ control: its IDispatch (null without one; no reference
  // added), and starting and stopping it. User-interface thread.
  virtual IDispatch* PtzDispatch(int monitor) { (void)monitor; return nullptr; }
  virtual bool StartPtz(int monitor) { (void)monitor; return false; }
  virtual bool StopPtz(int monitor) { (void)monitor; return false; }
  // At the login end of the connection shown in `monitor`.
  virtual void SetLoginCapabilities(int monitor, const PanelLoginCapabilities& caps) { (void)monitor; (void)caps; }
  // The device's audio stream entry (132 bytes) for the panel's channel, or
  // null when the channel has none; the panel's recording decodes by it.
  virtual void SetAudioEntry(int monitor, const uint8_t* entry) { (void)monitor; (void)entry; }
  virtual void SetConnectionInfo(int monitor, const char* address, int port) {
    (void)monitor; (void)address; (void)port;
  }
  // Whether the panel's user-status block asks for the device's user count.
  virtual bool WantsUserStatus(int monitor) { (void)monitor; return false; }
  // The panel's current frame rate (timer 2's samples).
  virtual double CurrentFrameRate(int monitor) { (void)monitor; return 0.0; }
  virtual void RedrawLayout() {}
  // The manager's twelve caption switches; false (and `flags` untouched)
  // without a manager.
  virtual bool CopyCaptionFlags(int32_t (&flags)[12]) { (void)flags; return false; }
  // One panel takes the switches, the manager keeps its own.
  virtual void SetPanelCaptionFlags(int monitor, const int32_t (&flags)[12]) { (void)monitor; (void)flags; }
  virtual void SetConnectionCaption(int monitor, const ConnectionCaption& caption) { (void)monitor; (void)caption; }
  // The panel's caption word: 1 while the played stream has captions.
  virtual void SetPanelOption(int monitor, int value) { (void)monitor; (void)value; }
  // What the device reported, for the panel's captions and menus: its
  // 260-byte device information, the connected-user count, the resolution
  // map (count entries of 24 bytes), the channel titles (count x 64 bytes),
  // and the open recorder-hub site's model text and status words.
  virtual void SetDeviceInfo(int monitor, const uint8_t (&info)[260]) { (void)monitor; (void)info; }
  virtual void SetUserCount(int monitor, uint32_t users) { (void)monitor; (void)users; }
  virtual void SetResolutionMap(int monitor, const uint8_t* entries, size_t count) {
    (void)monitor; (void)entries; (void)count;
  }
  virtual void SetChannelTitles(int monitor, const uint8_t* titles, size_t count) {
    (void)monitor; (void)titles; (void)count;
  }
  virtual void SetSiteDetails(int monitor, const char* model, uint16_t value346, uint16_t status, const char* mac) {
    (void)monitor; (void)model; (void)value346; (void)status; (void)mac;
  }
};

// The host's events, as the connection layer fires them. A negative key
// reaches the host through the key-less event of each pair.
class CConnectionEvents {
 public:
  virtual ~CConnectionEvents() = default;
  virtual void AckReceived(LONG ackCode, LONG param) { (void)ackCode; (void)param; }
  virtual void AckReceived2(LONG lKey, LONG ackCode, LONG param) { (void)lKey; (void)ackCode; (void)param; }
  virtual void ErrorReceived(LONG code, LONG param) { (void)code; (void)param; }
  virtual void ErrorReceived2(LONG lKey, LONG code, LONG param) { (void)lKey; (void)code; (void)param; }
  virtual void TryReconnect() {}
  virtual void TryReconnect2(LONG lKey) { (void)lKey; }
  virtual void Reconnected() {}
  virtual void Reconnected2(LONG lKey) { (void)lKey; }
  virtual void MonLooped() {}
  virtual void MonCleaned(LONG lKey) { (void)lKey; }
  virtual void PlayStreamChanged(LONG lKey, LONG streamNo) { (void)lKey; (void)streamNo; }
  // The data-object events; the object is the host's during the call and
  // the caller releases its own reference after.
  virtual void ServerTimeReceived(IDispatch* time) { (void)time; }
  virtual void ServerTimeReceived2(LONG lKey, IDispatch* time) { (void)lKey; (void)time; }
  virtual void StreamListReceived(LONG lKey, IDispatch* list) { (void)lKey; (void)list; }
  virtual void ResolutionMapReceived(LONG lKey, IDispatch* map) { (void)lKey; (void)map; }
  virtual void DeviceNameReceived(IDispatch* names) { (void)names; }
  virtual void DeviceNameReceived2(LONG lKey, IDispatch* names) { (void)lKey; (void)names; }
  virtual void MonNVSChannelListReceived(LONG lKey, IDispatch* list) { (void)lKey; (void)list; }
  virtual void MonDVrSSiteListReceived(LONG lKey, IDispatch* list) { (void)lKey; (void)list; }
  virtual void DVrSSiteInfoReceived(LONG lKey, IDispatch* info) { (void)lKey; (void)info; }
  virtual void ContentListReceived(LONG lKey, IDispatch* list) { (void)lKey; (void)list; }
};

// A connection's decode worker: takes due frames and decodes them. Started
// by the first play of a record, stopped (joined) by its release.
class CConnectionDecoder {
 public:
  virtual ~CConnectionDecoder() = default;
  // Library thread. True when the worker took the frame (it frees it);
  // false leaves it with the caller.
  virtual bool PushFrame(FrameHandOff* frame) = 0;
  // Library thread (or the user-interface thread for deferred frames). An
  // audio frame goes through the hand-off at once, unpaced. True when it was
  // taken (it frees it); false leaves it with the caller. The host's audio
  // event is not fired here: it goes to *event, holding copies of all it
  // needs, for the caller to run once it holds no lock of the connection
  // (a host may disconnect inside the event).
  virtual bool HandOffAudio(FrameHandOff* frame, std::function<void()>* event) {
    (void)frame;
    (void)event;
    return false;
  }
  // Ends and joins the worker; later pushes are refused. Never waits for the
  // control lock or the user-interface thread.
  virtual void Stop() = 0;
  // Any thread, also the worker's own (a host's frame event): ends the
  // worker without waiting for it; no frame reaches the host after the
  // current event. Stop still joins it afterwards.
  virtual void RequestStop() {}
  // User-interface thread. The pacing buffer's length (0: frames play as they
  // come); the frames it holds are let go.
  virtual void SetBufferingTime(double seconds) { (void)seconds; }
  virtual double BufferingTime() const { return 0.0; }
  // User-interface thread. The pacer follows the connection's client pulling
  // (frames unpaced while on); the frames it holds are let go.
  virtual void SetPullingMode(bool on) { (void)on; }
  virtual void Reset() {}
  virtual int ThreadsStarted() const = 0;
  // User-interface thread. Asks for hardware (true) or software decoding from
  // the next picture frame on; a hardware attempt that fails falls back to
  // software. False: this worker has no hardware path.
  virtual bool RequestHardwareDecoding(bool on) { (void)on; return false; }
  // Any thread. The hardware-decoding flag the decode thread goes by.
  virtual bool HardwareDecodingFlag() const { return false; }
  // User-interface thread. A switch starts the slow-hardware count again
  // and clears the overload mark.
  virtual void ResetHardwareCounter() {}
  // Any thread. Set by the decode thread when more than three hand-offs in a
  // row on the hardware path took over 35 ms.
  virtual bool OverloadMark() const { return false; }
  // User-interface thread. Clears the overload mark and the slow count.
  virtual void ClearOverload() {}
  // User-interface thread. The second (hardware-decode) thread: started when
  // none runs; stopped and joined only when neither hardware decoding nor the
  // fisheye view needs it.
  virtual void StartSecondThread() {}
  virtual void StopSecondThread() {}
  virtual bool SecondThreadRunning() const { return false; }
  // Any thread. Where the connection's pictures are decoded now.
  enum class DecodePath { None, Software, Hardware };
  virtual DecodePath CurrentDecodePath() const { return DecodePath::None; }
  // The panel's fisheye view asks for the connection's second thread, which
  // draws it (on), or lets it go (off). False when there is no such thread.
  virtual bool RequestFisheye(bool on) { (void)on; return false; }
  // User-interface thread. The last picture as a bottom-up 32-bit bitmap (a
  // 40-byte bitmap info header, then the pixels); false and empty without one.
  virtual bool FetchPicture(std::vector<uint8_t>& out) { out.clear(); return false; }
  // User-interface thread. The size of the last decoded picture; false
  // while there is none.
  virtual bool LastPictureSize(int32_t* width, int32_t* height) {
    (void)width, (void)height;
    return false;
  }
  // User-interface thread. The connection is shown in another panel from
  // its next frame on.
  virtual void SetMonitor(int monitor) { (void)monitor; }
};

class CDecodeLink {
 public:
  virtual ~CDecodeLink() = default;
  // The control's side of a decode thread's switch to hardware (on) or
  // software decoding: whether the connection may decode in hardware.
  // Called on the decode thread under its record lock, so it never waits
  // for a lock without a deadline and gives up once `giveUp` answers true.
  using HardwareAdmission = std::function<bool(CConnectionRecord& record, bool on, const std::function<bool()>& giveUp)>;
  // User-interface thread, before the first connection plays.
  virtual void SetHardwareAdmission(HardwareAdmission admission) { (void)admission; }
  // A new worker for `record`, started; null when none can be made.
  virtual std::unique_ptr<CConnectionDecoder> StartDecoding(CConnectionRecord& record);
  // Runs one picture frame through the record's decoder; true when a new
  // picture is ready. The null link decodes nothing.
  virtual bool DecodeFrame(CConnectionRecord& record, const FrameHandOff& frame) {
    (void)record; (void)frame;
    return false;
  }
};
