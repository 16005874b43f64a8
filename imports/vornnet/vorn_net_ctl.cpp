// Our device protocol on the client side: connect, challenge-response login,
// then one reader loop that turns device messages into library messages.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "imports/vornnet/vornnet.h"
#include "imports/vornnet/wire.h"
#include "platform/base/clock.h"

using namespace vornnet;
namespace w = vornnet::wire;

namespace {

uint64_t Now() { return plat::RealClock().SteadyMs(); }

// Connects within `timeoutMs`, polling `stop` so a destroy never waits long.
int ConnectTcp(const std::string& host, uint16_t port, uint32_t timeoutMs, const std::atomic<bool>& stop) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* res = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0) return -1;
  int fd = -1;
  const uint64_t deadline = Now() + timeoutMs;
  for (addrinfo* ai = res; ai && fd < 0 && !stop.load(); ai = ai->ai_next) {
    fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) continue;
    bool ok = connect(fd, ai->ai_addr, ai->ai_addrlen) == 0;
    if (!ok && errno == EINPROGRESS) {
      while (!stop.load()) {
        const uint64_t now = Now();
        if (now >= deadline) break;
        pollfd p{fd, POLLOUT, 0};
        const int r = poll(&p, 1, int(std::min<uint64_t>(deadline - now, 100)));
        if (r < 0 && errno != EINTR) break;
        if (r > 0) {
          int err = 0;
          socklen_t len = sizeof err;
          getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
          ok = err == 0;
          break;
        }
      }
    }
    if (!ok) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(res);
  return fd;
}

enum class Rx { Message, Timeout, Closed, Malformed, Failed, Stopped };

// Reads whole messages from the socket with the bounds of the protocol.
class Reader {
 public:
  Reader(int fd, const std::atomic<bool>& stop) : fd_(fd), stop_(stop) {}

  // Waits until `deadline` (steady ms). `onIdle` runs when a poll slice ends
  // without data, so the caller can send keep-alives.
  template <class Idle>
  Rx Next(w::Envelope& env, std::vector<uint8_t>& body, uint64_t deadline, Idle onIdle) {
    for (;;) {
      if (stop_.load()) return Rx::Stopped;
      w::Envelope e;
      const w::Parse p = w::ParseEnvelope(buf_.data(), buf_.size(), e);
      if (p == w::Parse::Malformed) return Rx::Malformed;
      if (p == w::Parse::Ok && buf_.size() >= w::kEnvelopeSize + e.length) {
        env = e;
        body.assign(buf_.begin() + w::kEnvelopeSize, buf_.begin() + w::kEnvelopeSize + e.length);
        buf_.erase(buf_.begin(), buf_.begin() + w::kEnvelopeSize + e.length);
        return Rx::Message;
      }
      const uint64_t now = Now();
      if (now >= deadline) return Rx::Timeout;
      pollfd pf{fd_, POLLIN, 0};
      const int r = poll(&pf, 1, int(std::min<uint64_t>(deadline - now, 100)));
      if (r < 0) {
        if (errno == EINTR) continue;
        return Rx::Failed;
      }
      if (r == 0) {
        onIdle();
        continue;
      }
      uint8_t chunk[65536];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n == 0) return stop_.load() ? Rx::Stopped : Rx::Closed;
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        if (stop_.load()) return Rx::Stopped;
        return errno == ECONNRESET ? Rx::Closed : Rx::Failed;
      }
      buf_.insert(buf_.end(), chunk, chunk + n);
    }
  }

 private:
  int fd_;
  const std::atomic<bool>& stop_;
  std::vector<uint8_t> buf_;
};

}  // namespace

CVornNetCtl::CVornNetCtl() = default;

CVornNetCtl::~CVornNetCtl() { CVornNetCtl::Disconnect(); }

uint16_t CVornNetCtl::ObjectKind() const { return w::kObjectLive; }
uint16_t CVornControlNetCtrl::ObjectKind() const { return w::kObjectRemote; }
uint16_t CVornConfigNetCtrl::ObjectKind() const { return w::kObjectConfig; }

int CVornNetCtl::StartLogin(const char* user, const char* password, const char* additionalCode) {
  if (user == nullptr || password == nullptr) return -1;
  if (strnlen(user, w::kNameField) >= w::kNameField) return -1;
  if (additionalCode && strnlen(additionalCode, w::kNameField) >= w::kNameField) return -1;
  if (state_.load() != NET_STATE_IDLE || selfDelete_.load()) return -1;
  user_ = user;
  password_ = password;
  radius_ = additionalCode != nullptr;
  additionalCode_ = additionalCode ? additionalCode : "";
  loginState_.store(LOGIN_PENDING);
  state_.store(NET_STATE_CONNECTING);
  if (!StartThread(static_cast<void (CNetCtrlBase::*)()>(&CVornNetCtl::Session))) {
    state_.store(NET_STATE_IDLE);
    loginState_.store(LOGIN_NONE);
    return -1;
  }
  return 0;
}

int CVornNetCtl::Login(const char* user, const char* password, int /*flag*/) {
  return StartLogin(user, password, nullptr);
}

int CVornNetCtl::Login4RADIUS(const char* user, const char* password, const char* additionalCode, int) {
  return StartLogin(user, password, additionalCode ? additionalCode : "");
}

int CVornNetCtl::Logout() {
  loggingOut_.store(true);
  const int r = SendRequest(w::kReqLogout, {});
  loginState_.store(LOGIN_ENDED);
  return r;
}

void CVornNetCtl::Disconnect() {
  stop_.store(true);
  const int fd = fd_.load();
  if (fd >= 0) shutdown(fd, SHUT_RDWR);
  StopThread();
  if (!OnLibraryThread()) state_.store(NET_STATE_IDLE);
}

int CVornNetCtl::SendRequest(uint16_t code, const std::vector<uint8_t>& args) {
  if (loginState_.load() != LOGIN_DONE) return -1;
  std::vector<uint8_t> body;
  w::AppendU16(body, code);
  w::AppendU16(body, 0);
  body.insert(body.end(), args.begin(), args.end());
  const std::vector<uint8_t> m = w::Message(w::kRequest, body);
  std::lock_guard<std::mutex> lock(sendMu_);
  const int fd = fd_.load();
  if (fd < 0) return -1;
  if (!SendAll(fd, m, GetTimeouts().sendMs)) {
    // A peer that stopped reading: the reader reports the socket error.
    sendFailed_.store(true);
    shutdown(fd, SHUT_RDWR);
    return -1;
  }
  return 0;
}

bool CVornNetCtl::SendAll(int fd, const std::vector<uint8_t>& m, uint32_t timeoutMs) {
  size_t off = 0;
  const uint64_t deadline = Now() + timeoutMs;
  while (off < m.size()) {
    const ssize_t n = send(fd, m.data() + off, m.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      off += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    pollfd pf{fd, POLLOUT, 0};
    const uint64_t now = Now();
    if (now >= deadline || poll(&pf, 1, int(deadline - now)) <= 0) return false;
  }
  return true;
}

void CVornNetCtl::Session() {
  const Timeouts t = GetTimeouts();
  sendFailed_.store(false);
  loggingOut_.store(false);
  lastError_.store(0);
  // The error that ends the session goes out after the state has changed, so
  // a handler may log in again at once.
  uint32_t finalError = 0;
  auto fail = [&](uint32_t code) {
    lastError_.store(code);
    finalError = code;
  };
  auto deliverFinal = [&] {
    if (finalError != 0 && !stop_.load()) DeliverError(finalError);
  };
  const int fd = ConnectTcp(address_, port_, t.connectMs, stop_);
  if (fd < 0) {
    fail(MON_ERR_CONNECT_FAIL);
    loginState_.store(LOGIN_ENDED);
    state_.store(NET_STATE_IDLE);
    deliverFinal();
    return;
  }
  fd_.store(fd);
  if (stop_.load()) shutdown(fd, SHUT_RDWR);
  Reader reader(fd, stop_);
  w::Envelope env;
  std::vector<uint8_t> body;
  auto noIdle = [] {};
  auto sendRaw = [&](const std::vector<uint8_t>& m) {
    std::lock_guard<std::mutex> lock(sendMu_);
    return SendAll(fd, m, t.sendMs);
  };
  // Ends the session with the code that fits how the socket ended.
  auto endWith = [&](Rx rx, bool loggedIn) {
    if (rx == Rx::Stopped) return;
    if (loggingOut_.load() && rx == Rx::Closed) return;
    if (rx == Rx::Timeout) return fail(loggedIn ? MON_ERR_DISCONNECTED : MON_ERR_CONNECT_FAIL);
    // A device that closes during the login never took the connection: the
    // caller retries as after a refused connect.
    if (rx == Rx::Closed && !sendFailed_.load()) return fail(loggedIn ? MON_ERR_DISCONNECTED : MON_ERR_CONNECT_FAIL);
    fail(MON_ERR_SOCKET_ERROR);
  };

  bool loggedIn = false;
  do {
    // Hello, then the device's challenge.
    std::vector<uint8_t> hello;
    w::AppendU16(hello, w::kProtocolVersion);
    w::AppendU16(hello, ObjectKind());
    w::AppendText(hello, user_, w::kNameField);
    if (!sendRaw(w::Message(w::kHello, hello))) {
      endWith(Rx::Failed, false);
      break;
    }
    const uint64_t loginDeadline = Now() + t.connectMs;
    Rx rx = reader.Next(env, body, loginDeadline, noIdle);
    if (rx != Rx::Message) {
      endWith(rx, false);
      break;
    }
    if (env.type == w::kError) {
      // A device that refuses before the challenge (too many users, say).
      vornnet_error_t* e = nullptr;
      uint32_t word = 0;
      if (!w::ParseErrorBody(body.data(), body.size(), e, word) || e == nullptr) {
        endWith(Rx::Malformed, false);
        break;
      }
      lastError_.store(e->code);
      const uint32_t code = e->code;
      VornFree(e->payload);
      VornFree(e);
      fail(code);
      break;
    }
    if (env.type != w::kChallenge || body.size() != w::MaxBody(w::kChallenge) ||
        GetU16(body.data()) != w::kProtocolVersion) {
      endWith(Rx::Malformed, false);
      break;
    }
    const uint8_t* salt = body.data() + 4;
    const uint8_t* nonce = salt + w::kSaltSize;
    const std::vector<uint8_t> proof = w::LoginProof(w::DeriveKey(password_, salt), nonce);
    std::vector<uint8_t> login;
    w::AppendU16(login, uint16_t(GetSecurityType()));
    w::AppendU8(login, radius_ ? 1 : 0);
    w::AppendU8(login, 0);
    w::AppendText(login, user_, w::kNameField);
    w::AppendBytes(login, proof.data(), proof.size());
    w::AppendText(login, additionalCode_, w::kNameField);
    if (!sendRaw(w::Message(w::kLogin, login))) {
      endWith(Rx::Failed, false);
      break;
    }
    rx = reader.Next(env, body, loginDeadline, noIdle);
    if (rx != Rx::Message) {
      endWith(rx, false);
      break;
    }
    if (env.type != w::kLoginResult || body.size() < 4) {
      endWith(Rx::Malformed, false);
      break;
    }
    const uint32_t result = GetU32(body.data());
    if (result != 0) {
      if (body.size() != 4) {
        endWith(Rx::Malformed, false);
        break;
      }
      fail(result);
      break;
    }
    if (body.size() != 4 + kLoginEndSize) {
      endWith(Rx::Malformed, false);
      break;
    }
    {
      std::lock_guard<std::mutex> lock(loginEndMu_);
      std::memcpy(loginEnd_.bytes, body.data() + 4, kLoginEndSize);
    }
    loggedIn = true;
    loginState_.store(LOGIN_DONE);
    state_.store(NET_STATE_CONNECTED);

    // Logged in: replies, errors and frames until the connection ends.
    uint64_t lastRx = Now(), lastTx = Now();
    auto keepAlive = [&] {
      if (Now() - lastTx >= t.keepAliveMs) {
        lastTx = Now();
        if (!sendRaw(w::Message(w::kKeepAlive, {}))) {
          sendFailed_.store(true);
          shutdown(fd, SHUT_RDWR);
        }
      }
    };
    for (;;) {
      rx = reader.Next(env, body, lastRx + t.idleMs, keepAlive);
      if (rx != Rx::Message) {
        endWith(rx, true);
        break;
      }
      lastRx = Now();
      keepAlive();  // frames may never leave the poll idle, so look after each message too
      bool ok = true;
      switch (env.type) {
        case w::kKeepAlive: break;
        case w::kReply: {
          if (body.size() < 8) {
            ok = false;
            break;
          }
          const uint32_t kind = GetU32(body.data()), word = GetU32(body.data() + 4);
          void* payload = nullptr;
          if (!w::ParseReplyPayload(w::ObjectKind(ObjectKind()), kind, body.data() + 8, body.size() - 8,
                                    payload)) {
            ok = false;
            break;
          }
          if (ObjectKind() == w::kObjectLive) {
            if (kind == ACK_PLAYVIDEO) state_.store(NET_STATE_PLAYING);
            if (kind == ACK_STOPVIDEO) state_.store(NET_STATE_CONNECTED);
          }
          DeliverReply(kind, payload, word);
          break;
        }
        case w::kError: {
          vornnet_error_t* e = nullptr;
          uint32_t word = 0;
          if (!w::ParseErrorBody(body.data(), body.size(), e, word)) {
            ok = false;
            break;
          }
          if (e) lastError_.store(e->code);
          vornnet_msg_t* m = static_cast<vornnet_msg_t*>(VornAlloc(sizeof(vornnet_msg_t)));
          if (!m) {
            if (e) {
              VornFree(e->payload);
              VornFree(e);
            }
            break;
          }
          new (m) vornnet_msg_t();
          m->type = VORNNET_MSG_ERROR;
          m->error = e;
          m->payloadWord = word;
          Deliver(m);
          break;
        }
        case w::kFrame: {
          uint32_t content = 0;
          FrameHandOff* f = nullptr;
          if (!w::ParseFrameBody(body.data(), body.size(), content, f)) {
            ok = false;
            break;
          }
          DeliverFrame(content, f);
          break;
        }
        default: ok = false;
      }
      if (!ok) {
        endWith(Rx::Malformed, true);
        break;
      }
    }
  } while (false);

  {
    std::lock_guard<std::mutex> lock(sendMu_);
    fd_.store(-1);
    close(fd);
  }
  (void)loggedIn;
  if (loginState_.load() != LOGIN_NONE) loginState_.store(LOGIN_ENDED);
  state_.store(NET_STATE_IDLE);
  deliverFinal();
}

uint32_t CVornNetCtl::LoginEndWord(size_t offset) const {
  std::lock_guard<std::mutex> lock(loginEndMu_);
  return GetU32(loginEnd_.bytes + offset);
}
bool CVornNetCtl::Permission(uint32_t bit) const { return (LoginEndWord(login_end::kPermissions) & bit) != 0; }
bool CVornNetCtl::Capability(uint32_t bit) const { return (LoginEndWord(login_end::kCapabilities) & bit) != 0; }
int CVornNetCtl::GetDeviceType() const {
  const uint32_t t = LoginEndWord(login_end::kDeviceType);
  return t == 0 ? 1 : int(t);
}
bool CVornNetCtl::IsOneUserOnly() const {
  std::lock_guard<std::mutex> lock(loginEndMu_);
  return loginEnd_.bytes[login_end::kOneUserOnly] != 0;
}
int CVornNetCtl::GetAbleUserCount() const {
  std::lock_guard<std::mutex> lock(loginEndMu_);
  return loginEnd_.bytes[login_end::kUserCount];
}
int CVornNetCtl::GetChannelCount() const {
  std::lock_guard<std::mutex> lock(loginEndMu_);
  return GetU16(loginEnd_.bytes + login_end::kChannelCount);
}
uint32_t CVornNetCtl::GetDvrsValue() const { return LoginEndWord(login_end::kHubValue); }
int CVornNetCtl::GetProtocolLevel() const { return int(LoginEndWord(login_end::kProtocolLevel)); }
int CVornNetCtl::GetServiceChannelCount() const {
  std::lock_guard<std::mutex> lock(loginEndMu_);
  return loginEnd_.bytes[login_end::kServiceChannels];
}

namespace {
std::vector<uint8_t> I32s(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> b;
  for (int32_t v : values) w::AppendU32(b, uint32_t(v));
  return b;
}
std::vector<uint8_t> Serial(const char* serial) {
  std::vector<uint8_t> b;
  w::AppendText(b, serial ? serial : "", 24);
  return b;
}
bool SerialFits(const char* serial) { return serial && strnlen(serial, 24) < 24; }
}  // namespace

int CVornNetCtl::GetUserStatus() { return SendRequest(w::kReqUserStatus, {}); }
int CVornNetCtl::OpenDvrsSite(const char* serial) {
  return SerialFits(serial) ? SendRequest(w::kReqOpenSite, Serial(serial)) : -1;
}
int CVornNetCtl::GetDVrSSiteList() { return SendRequest(w::kReqSiteList, {}); }
int CVornNetCtl::GetDVrSSiteInfo(const char* serial, int channel) {
  if (!SerialFits(serial)) return -1;
  auto b = Serial(serial);
  w::AppendU32(b, uint32_t(channel));
  return SendRequest(w::kReqSiteInfo, b);
}
int CVornNetCtl::GetDeviceName(int type) { return SendRequest(w::kReqDeviceName, I32s({type})); }
int CVornNetCtl::GetNVSChannelList() { return SendRequest(w::kReqNvsChannels, {}); }
int CVornNetCtl::GetContentList(int which) { return SendRequest(w::kReqContentList, I32s({which})); }
int CVornNetCtl::GetFishEyeInfo(int channel) { return SendRequest(w::kReqFisheye, I32s({channel})); }
int CVornNetCtl::SetAuxSetup(int first, int second) { return SendRequest(w::kReqAuxSetup, I32s({first, second})); }
int CVornNetCtl::SetEncType(int type) { return SendRequest(w::kReqSetEncType, I32s({type})); }
int CVornNetCtl::STWChangeVideoType(int channel, int p0, int p1, int p2, int p3, int p4, int p5) {
  std::vector<uint8_t> b;
  w::AppendU16(b, w::kCamVideoType);
  w::AppendU16(b, uint16_t(channel));
  auto rest = I32s({p0, p1, p2, p3, p4, p5});
  b.insert(b.end(), rest.begin(), rest.end());
  return SendRequest(w::kReqCamera, b);
}
int CVornNetCtl::STWOSDCommand(int channel, int code) {
  std::vector<uint8_t> b;
  w::AppendU16(b, w::kCamOsd);
  w::AppendU16(b, uint16_t(channel));
  auto rest = I32s({code, 0, 0, 0, 0, 0});
  b.insert(b.end(), rest.begin(), rest.end());
  return SendRequest(w::kReqCamera, b);
}
int CVornNetCtl::SendPTZCommand(int channel, int command, int arg1, int arg2) {
  std::vector<uint8_t> b;
  w::AppendU16(b, w::kCamPtz);
  w::AppendU16(b, uint16_t(channel));
  auto rest = I32s({command, arg1, arg2, 0, 0, 0});
  b.insert(b.end(), rest.begin(), rest.end());
  return SendRequest(w::kReqCamera, b);
}
int CVornNetCtl::SendPtzRequest(const vornnet_ptz_request& request) {
  if (request.operation < PTZ_OPEN || request.operation > PTZ_CLOSE || request.operation == PTZ_READINGS) return -1;
  return SendRequest(w::kReqPtz, w::EncodePtzRequest(request));
}

// ---- live object

CVornLiveNetCtl::CVornLiveNetCtl() = default;
CVornLiveNetCtl::~CVornLiveNetCtl() = default;

void CVornLiveNetCtl::SetVideoServiceParam(const video_req_param& param) {
  std::lock_guard<std::mutex> lock(paramMu_);
  param_ = param;
}
video_req_param CVornLiveNetCtl::GetVideoServiceParam() const {
  std::lock_guard<std::mutex> lock(paramMu_);
  return param_;
}
int CVornLiveNetCtl::GetStreamInfo(int channel) { return SendRequest(w::kReqStreamInfo, I32s({channel})); }

int CVornLiveNetCtl::Play(content_t content, unsigned char channel, int flag) {
  if (content != CONTENT_VIDEO && content != CONTENT_AUDIO && content != CONTENT_MIC) return -1;
  std::vector<uint8_t> b;
  w::AppendU8(b, uint8_t(content));
  w::AppendU8(b, channel);
  w::AppendU16(b, 0);
  w::AppendU32(b, uint32_t(flag));
  const video_req_param p = GetVideoServiceParam();
  for (uint32_t word : p.words) w::AppendU32(b, word);
  const int r = SendRequest(w::kReqPlay, b);
  if (r == 0) channel_.store(channel);
  return r;
}

int CVornLiveNetCtl::Stop(content_t content, unsigned char channel) {
  std::vector<uint8_t> b;
  w::AppendU8(b, uint8_t(content));
  w::AppendU8(b, channel);
  const int r = SendRequest(w::kReqStop, b);
  if (r == 0 && content == CONTENT_VIDEO && state_.load() == NET_STATE_PLAYING) state_.store(NET_STATE_CONNECTED);
  return r;
}

int CVornLiveNetCtl::PlayStream(unsigned char channel, int stream) {
  std::vector<uint8_t> b;
  w::AppendU8(b, channel);
  b.insert(b.end(), 3, 0);
  w::AppendU32(b, uint32_t(stream));
  return SendRequest(w::kReqPlayStream, b);
}

int CVornLiveNetCtl::PlayServiceChannel(int count, const uint8_t* channels) {
  if (count < 0 || count > int(w::kMaxServiceChannels) || (count > 0 && channels == nullptr)) return -1;
  std::vector<uint8_t> b;
  w::AppendU32(b, uint32_t(count));
  w::AppendBytes(b, channels, size_t(count));
  return SendRequest(w::kReqServiceChannels, b);
}

int CVornLiveNetCtl::PlayClientPullingMode(bool on, bool lowBandwidth) {
  pulling_.store(on);
  lowBandwidth_.store(lowBandwidth);
  std::vector<uint8_t> b{uint8_t(on), uint8_t(lowBandwidth)};
  return SendRequest(w::kReqPullingMode, b);
}

int CVornLiveNetCtl::GetLoginEndMsg(msg_login_end* out) const {
  if (out == nullptr || loginState_.load() != LOGIN_DONE) return 0;
  std::lock_guard<std::mutex> lock(loginEndMu_);
  *out = loginEnd_;
  return 1;
}

int CVornLiveNetCtl::SendAudioFrame(int channel, int length, char* data) {
  if (length < 0 || uint32_t(length) > w::kMaxTalkAudio || (length > 0 && data == nullptr)) return -1;
  std::vector<uint8_t> b;
  w::AppendU32(b, uint32_t(channel));
  w::AppendU32(b, 0);
  w::AppendU32(b, uint32_t(length));
  w::AppendBytes(b, data, size_t(length));
  return SendRequest(w::kReqTalkAudio, b);
}

int CVornLiveNetCtl::SendAck() { return SendRequest(w::kReqClientAck, {}); }
int CVornLiveNetCtl::AddBookmark(const bookmarkInfo* entry) {
  if (entry == nullptr) return -1;
  std::vector<uint8_t> b(entry->bytes, entry->bytes + kBookmarkEntrySize);
  return SendRequest(w::kReqAddBookmark, b);
}
int CVornLiveNetCtl::GetBookmark() { return SendRequest(w::kReqBookmarks, {}); }
int CVornLiveNetCtl::GetCurrentServerTime() { return SendRequest(w::kReqServerTime, {}); }

// ---- remote control and configuration

int CVornControlNetCtrl::SendMouseEvent(int code, int x, int y) {
  if (x < 0 || x > 1920 || y < 0 || y > 1080) return -1;
  return SendRequest(w::kReqMouse, I32s({code, x, y}));
}

int CVornConfigNetCtrl::GetConfigFile() { return SendRequest(w::kReqGetConfig, {}); }

int CVornConfigNetCtrl::SetConfigFile(const configfileinfo* files) {
  if (files == nullptr || files->count < 1 || files->count > 2) return -1;
  const uint32_t s2 = files->count == 2 ? files->size2 : 0;
  if (files->size1 > w::kMaxConfigFile || s2 > w::kMaxConfigFile) return -1;
  if ((files->size1 && !files->file1) || (s2 && !files->file2)) return -1;
  std::vector<uint8_t> b;
  w::AppendU32(b, files->count);
  w::AppendU32(b, files->size1);
  w::AppendU32(b, s2);
  w::AppendBytes(b, files->file1, files->size1);
  w::AppendBytes(b, files->file2, s2);
  return SendRequest(w::kReqSetConfig, b);
}
