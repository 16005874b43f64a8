#pragma once
// The network library: objects that log in to a device, play its streams and
// report everything through a message callback. Our own protocol over TCP
// (docs/protocol.md); an address holding "rtsp://" is served over RTSP.
//
// Threads: every object runs one library thread of its own. All callbacks
// run on it, never on the caller's thread. The calls below may be made from
// any thread; the request calls write their bytes to the socket and return
// (0 when sent, negative when the object is not logged in or the arguments
// are refused); only a device that stopped reading makes them wait, at most
// the send time-out, after which the session ends with 0xF0000002. Answers
// arrive later as messages.
//
// Lifetime: Destroy* (and Disconnect) wait for a callback that is running on
// another thread and guarantee that none runs after they return. Called from
// the object's own callback, they return at once and the object goes away
// when that callback returns.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imports/vornnet/messages.h"

enum _UnitCompany : int32_t {
  UNIT_COMPANY_DEFAULT = 1,
  UNIT_COMPANY_RECONNECTING = 3,
  UNIT_COMPANY_RTSP = 100,
  UNIT_COMPANY_101 = 101,
  UNIT_COMPANY_102 = 102,
};

// Permission and capability bits of the login end (docs/protocol.md).
enum : uint32_t {
  PERM_PROHIBIT_QUICK_REC = 1u << 0,
  PERM_PROHIBIT_AUDIO = 1u << 1,
  PERM_PROHIBIT_AVI_BACKUP = 1u << 2,
  PERM_SUPPORT_PTZ = 1u << 3,
  PERM_SUPPORT_OSD = 1u << 4,
  PERM_SUPPORT_BOOKMARK = 1u << 5,
  PERM_PROHIBIT_MIC = 1u << 6,
  PERM_REMOTE_CONTROL = 1u << 7,
};
enum : uint32_t {
  CAP_MULTI_STREAM = 1u << 0,
  CAP_PTZ_BOX = 1u << 1,
  CAP_JPEG_ACK_ONLY = 1u << 2,
  CAP_TTA = 1u << 3,
  CAP_REMOTE_DVR = 1u << 4,
  CAP_SERVICE_CHANNEL = 1u << 5,
  CAP_NEW_CONTENT_TABLE = 1u << 6,
  CAP_RELAY = 1u << 7,
};

// Offsets in the 248-byte login end.
namespace vornnet::login_end {
constexpr size_t kDeviceType = 0, kChannelCount = 4, kUserCount = 6, kOneUserOnly = 7,
                 kPermissions = 8, kProtocolLevel = 12, kHubValue = 16, kCapabilities = 20,
                 kServiceChannels = 24, kModel = 28, kDeviceName = 60, kModelCode = 124, kValueA = 176,
                 kValueB = 204, kText = 208;
}

// Login states of GetLoginState.
enum : int32_t { LOGIN_NONE = 0, LOGIN_PENDING = 1, LOGIN_DONE = 6, LOGIN_ENDED = 9 };

// State word: 0 idle or closed, 1 connecting, 2 logged in, 3 playing video.
enum : int32_t { NET_STATE_IDLE = 0, NET_STATE_CONNECTING = 1, NET_STATE_CONNECTED = 2, NET_STATE_PLAYING = 3 };

class CNetCtrlBase {
 public:
  // The message callback: `arg` as registered, the message to return once
  // through FreeMessage. The result is ignored.
  using MessageCallback = int (*)(void* arg, vornnet_msg_t* msg);

  struct Timeouts {
    uint32_t connectMs = 5000;    // TCP connect, and the login exchange
    uint32_t idleMs = 10000;      // nothing received while logged in: lost
    uint32_t keepAliveMs = 2000;  // keep-alive interval when otherwise silent
    uint32_t sendMs = 5000;       // a send that cannot progress: socket error
  };

  CNetCtrlBase();
  virtual ~CNetCtrlBase();
  CNetCtrlBase(const CNetCtrlBase&) = delete;
  CNetCtrlBase& operator=(const CNetCtrlBase&) = delete;

  // `kind` 2: a plain function and its argument. A null callback detaches:
  // the call then waits for a running callback, and later messages are freed
  // by the library.
  virtual void RegisterMessageCallback(int kind, MessageCallback callback, void* arg);
  void SetUserDefinedValue(uint32_t value) { userValue_.store(value); }
  uint32_t GetUserDefinedValue() const { return userValue_.load(); }
  void SetSecurityType(int type) { securityType_.store(type); }
  int GetSecurityType() const { return securityType_.load(); }

  // Closes the connection; no message is delivered for it. Waits for a
  // running callback (unless called from it).
  virtual void Disconnect();

  // Returns a message and every block still attached to it. A message that
  // is not outstanding (returned before, or not the library's) is ignored.
  void FreeMessage(vornnet_msg_t* msg);
  // Messages delivered and not yet returned, over all objects.
  static long OutstandingMessages();

  int GetState() const { return state_.load(); }
  // The company the object was created for (100: RTSP).
  int GetCompany() const { return company_; }
  void SetTimeouts(const Timeouts& t);
  Timeouts GetTimeouts() const;

  // Where the object connects; the factories call it.
  void InitEndpoint(const std::string& address, uint16_t port, const std::string& user,
                    const std::string& password, int company = UNIT_COMPANY_DEFAULT) {
    Init(address, port, user, password);
    company_ = company;
  }
  const std::string& Address() const { return address_; }
  uint16_t Port() const { return port_; }

 protected:
  // Builds and delivers a message on the library thread.
  void DeliverReply(uint32_t kind, void* payload, uint32_t word = 0);
  void DeliverError(uint32_t code, uint16_t kind = 0, uint32_t word = 0);
  void DeliverFrame(uint32_t contentKind, FrameHandOff* frame);
  void Deliver(vornnet_msg_t* msg);
  bool OnLibraryThread() const;
  // Starts the library thread with `body` after any previous one ended.
  bool StartThread(void (CNetCtrlBase::*body)());
  // Asks the library thread to end and joins it (not from itself).
  void StopThread();
  void Init(const std::string& address, uint16_t port, const std::string& user,
            const std::string& password);

  friend void DestroyNetObject(CNetCtrlBase* object);

  std::string address_;
  uint16_t port_ = 0;
  int company_ = UNIT_COMPANY_DEFAULT;
  std::string user_;
  std::string password_;  // kept only for the login digest; wiped on destruction
  std::atomic<int32_t> state_{NET_STATE_IDLE};
  std::atomic<bool> stop_{false};
  std::atomic<bool> selfDelete_{false};

 private:
  std::atomic<uint32_t> userValue_{0};
  std::atomic<int> securityType_{0};
  std::recursive_mutex callbackMu_;  // held while a callback runs
  MessageCallback callback_ = nullptr;  // guarded by callbackMu_
  void* callbackArg_ = nullptr;         // guarded by callbackMu_
  mutable std::mutex timeoutMu_;
  Timeouts timeouts_;  // guarded by timeoutMu_
  std::mutex threadMu_;
  std::thread thread_;  // guarded by threadMu_
  std::atomic<std::thread::id> threadId_{};
};

class CVornNetCtl : public CNetCtrlBase {
 public:
  CVornNetCtl();
  ~CVornNetCtl() override;

  // Starts the login; the outcome arrives as a message (reply kind 1, or an
  // error: 0x2 wrong password, 0x3 refused, 0xF0000000 connect failed or no
  // answer). Negative when a login is already running or the text is refused.
  virtual int Login(const char* user, const char* password, int flag);
  virtual int Login4RADIUS(const char* user, const char* password, const char* additionalCode, int flag);
  virtual int Logout();
  void Disconnect() override;

  // Values of the device, from the login end (0 before the login).
  int GetChannel() const { return channel_.load(); }
  int GetDeviceType() const;
  int GetLoginState() const { return loginState_.load(); }
  bool IsOneUserOnly() const;
  int GetAbleUserCount() const;
  int GetChannelCount() const;
  uint32_t GetDvrsValue() const;
  int GetProtocolLevel() const;
  int GetServiceChannelCount() const;
  // The device's model number (0 when it reports none); its model text is
  // for people, this is what commands are chosen by.
  uint32_t GetModelCode() const { return LoginEndWord(vornnet::login_end::kModelCode); }
  bool GetProhibitQuickRec() const { return Permission(PERM_PROHIBIT_QUICK_REC); }
  bool GetProhibitAudio() const { return Permission(PERM_PROHIBIT_AUDIO); }
  bool GetProhibitMic() const { return Permission(PERM_PROHIBIT_MIC); }
  bool IsProhibitAVIBackup() const { return Permission(PERM_PROHIBIT_AVI_BACKUP); }
  bool IsSupportPTZ() const { return Permission(PERM_SUPPORT_PTZ); }
  bool GetSupportOSDCamCommand() const { return Permission(PERM_SUPPORT_OSD); }
  bool IsSupportBookmark() const { return Permission(PERM_SUPPORT_BOOKMARK); }
  bool IsSupportMultiStream() const { return Capability(CAP_MULTI_STREAM); }
  bool GetJPEGAckOnly() const { return Capability(CAP_JPEG_ACK_ONLY); }
  bool GetSupportTTA() const { return Capability(CAP_TTA); }
  bool IsSupportRemoteDVR() const { return Capability(CAP_REMOTE_DVR); }
  bool IsSupportServiceChannel() const { return Capability(CAP_SERVICE_CHANNEL); }
  bool GetSupportNewCT() const { return Capability(CAP_NEW_CONTENT_TABLE); }
  bool IsSupportRelay() const { return Capability(CAP_RELAY); }
  // The last error this object reported (0 when none).
  uint32_t GetLastErrorNo() const { return lastError_.load(); }

  // Requests; answers arrive as the reply kinds named.
  int GetUserStatus();                                          // kind 9
  int OpenDvrsSite(const char* serial);                         // kind 0x1003
  int GetDVrSSiteList();                                        // kind 0x1001
  int GetDVrSSiteInfo(const char* serial, int channel);         // kind 0x1002
  int GetDeviceName(int type);                                  // kind 0x101
  int GetNVSChannelList();                                      // kind 0x404
  int GetContentList(int which);                                // kind 4
  int GetFishEyeInfo(int channel);                              // kind 0x107
  int SetAuxSetup(int first, int second);
  int SetEncType(int type);
  int STWChangeVideoType(int channel, int p0, int p1, int p2, int p3, int p4, int p5);
  int STWOSDCommand(int channel, int code);
  int SendPTZCommand(int channel, int command, int arg1, int arg2);
  // A PTZ request (docs/protocol.md, "PTZ"); the answer is reply kind
  // ACK_PTZ. Negative for an operation outside the protocol's.
  int SendPtzRequest(const vornnet_ptz_request& request);

 protected:
  friend class CNetSession;
  bool Permission(uint32_t bit) const;
  bool Capability(uint32_t bit) const;
  uint32_t LoginEndWord(size_t offset) const;
  int SendRequest(uint16_t code, const std::vector<uint8_t>& args);
  // Writes all of `m` within `timeoutMs`; the caller holds sendMu_.
  static bool SendAll(int fd, const std::vector<uint8_t>& m, uint32_t timeoutMs);
  virtual uint16_t ObjectKind() const;
  void Session();  // the library thread of our protocol
  int StartLogin(const char* user, const char* password, const char* additionalCode);

  std::atomic<int32_t> channel_{0};
  std::atomic<int32_t> loginState_{LOGIN_NONE};
  std::atomic<uint32_t> lastError_{0};
  std::string additionalCode_;
  bool radius_ = false;
  mutable std::mutex loginEndMu_;
  msg_login_end loginEnd_;  // guarded by loginEndMu_
  std::mutex sendMu_;       // one writer at a time on the socket
  std::atomic<int> fd_{-1};
  std::atomic<bool> sendFailed_{false};  // a send timed out: report a socket error
  std::atomic<bool> loggingOut_{false};  // the device's close after Logout is no error
};

class CVornLiveNetCtl : public CVornNetCtl {
 public:
  CVornLiveNetCtl();
  ~CVornLiveNetCtl() override;

  void SetIsDvrs(bool on) { isDvrs_.store(on); }
  bool GetIsDvrs() const { return isDvrs_.load(); }
  void SetVideoServiceParam(const video_req_param& param);
  video_req_param GetVideoServiceParam() const;
  virtual int GetStreamInfo(int channel);                       // kind 10
  virtual int Play(content_t content, unsigned char channel, int flag);  // 6 video, 11 audio/mic
  virtual int Stop(content_t content, unsigned char channel);   // kind 7
  virtual int PlayStream(unsigned char channel, int stream);    // kind 6
  int PlayServiceChannel(int count, const uint8_t* channels);   // kind 6
  void SetClientPullingMode(bool on) { pulling_.store(on); }
  bool GetClientPullingMode() const { return pulling_.load(); }
  int PlayClientPullingMode(bool on, bool lowBandwidth);
  bool GetLowBandWidth() const { return lowBandwidth_.load(); }
  bool IsPTZBoxType() const { return Capability(CAP_PTZ_BOX); }
  // Copies the login end; 0 before the login, 1 after.
  int GetLoginEndMsg(msg_login_end* out) const;
  // Talk-back: `length` bytes of encoded audio for the microphone `channel`.
  virtual int SendAudioFrame(int channel, int length, char* data);
  int SendAck();
  int AddBookmark(const bookmarkInfo* entry);
  int GetBookmark();                                            // kind 0x104
  int GetCurrentServerTime();                                   // kind 8

 protected:
  std::atomic<bool> isDvrs_{false};
  std::atomic<bool> pulling_{false};
  std::atomic<bool> lowBandwidth_{false};
  mutable std::mutex paramMu_;
  video_req_param param_;  // guarded by paramMu_
};

// Remote mouse control of a recorder's screen.
class CVornControlNetCtrl : public CVornNetCtl {
 public:
  // x in 0..1920 and y in 0..1080; other positions are refused (-1).
  int SendMouseEvent(int code, int x, int y);

 protected:
  uint16_t ObjectKind() const override;
};

// The configuration client.
class CVornConfigNetCtrl : public CVornNetCtl {
 public:
  int GetConfigFile();                          // kind 0xE10F
  int SetConfigFile(const configfileinfo* files);  // kind 0xE103

 protected:
  uint16_t ObjectKind() const override;
};

// Factories: non-zero on success. Destroy ends, frees and clears the pointer.
int CreateVornLiveNetCtl(CVornLiveNetCtl** out, const char* address, uint16_t port, const char* user,
                         const char* password, int company, short securityType);
void DestroyVornLiveNetCtl(CVornLiveNetCtl** object);
int CreateVornControlNetCtl(CVornControlNetCtrl** out, const char* address, uint16_t port,
                            const char* user, const char* password);
void DestroyVornControlNetCtl(CVornControlNetCtrl** object);
int CreateVornConfigNetCtrl(CVornConfigNetCtrl** out, const char* address, uint16_t port,
                            const char* user, const char* password);
void DestroyVornConfigNetCtrl(CVornConfigNetCtrl** object);
