/*
 * Plays the part of a recorder on the loopback interface: it accepts clients, checks their login,
 * answers requests from a configuration and streams video and audio, with faults injected on
 * demand. Start validates the configuration and opens the port, AcceptLoop gives each connection a
 * thread in RunSession, and play requests there add StreamLoop threads. Stream threads and replies
 * share one socket, so writes go through the session's send lock, which keeps messages whole.
 * State shared between sessions is atomic or guarded by mu_, while cfg_ and clip_ are set before
 * the accept thread exists. Stop ends the accept thread first, then the sessions, which join their
 * own streams.
 */
#include "tools/devsim/device_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include "imports/vornnet/frame_header.h"
#include "imports/vornnet/vornnet.h"
#include "imports/vornnet/wire.h"
#include "platform/base/byte_io.h"
#include "platform/base/clock.h"
#include "platform/registry/ini_document.h"

namespace w = vornnet::wire;
using namespace vornnet;

namespace devsim {

namespace {

uint64_t Now() { return plat::RealClock().SteadyMs(); }
// Wall time goes into the stamps that clients see; deadlines and frame pacing use Now(), so a
// change of the system clock does not stretch or cut them.
int64_t WallMs() { return plat::RealClock().WallMs(); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A stream waiting for its next frame looks at its stop flags this often: one
// wake-up a frame at the usual rates, so idle waiting costs next to nothing
// with 64 channels, and Stop still ends a stream within this time.
constexpr uint64_t kStopCheckMs = 50;

}  // namespace

// The salt is drawn anew for each call, so two users with the same password get different keys.
// The password itself is not kept: a login is checked later against a proof computed from the
// derived key.
User MakeUser(const std::string& name, const std::string& password) {
  User u;
  u.name = name;
  u.salt.resize(w::kSaltSize);
  w::RandomBytes(u.salt.data(), u.salt.size());
  u.key = w::DeriveKey(password, u.salt.data());
  return u;
}

namespace {

// Each line of a settings file but blank ones and "#" comments, with its
// number; `take` answers false to stop the reading there.
bool ReadSettingLines(const std::string& path, std::string& error,
                      const std::function<bool(std::string& line, int number)>& take) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    // Blank and comment lines count too, so the number in an error message matches what an editor
    // shows.
    ++n;
    // Files with CRLF line ends leave a carriage return after getline, which would otherwise
    // become part of a password or a title.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    if (!take(line, n)) return false;
  }
  return true;
}

}  // namespace

// Splits at the first colon, so a password may hold colons itself: "guard:a:b" gives the name
// guard and the password a:b. An empty password is accepted, an empty name is not, and the name
// must be shorter than kNameField. Users read before a faulty line stay in `users`.
bool LoadUsers(const std::string& path, std::vector<User>& users, std::string& error) {
  return ReadSettingLines(path, error, [&](std::string& line, int n) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos || colon >= w::kNameField) {
      error = path + ":" + std::to_string(n) + ": expected name:password";
      return false;
    }
    std::string password = line.substr(colon + 1);
    users.push_back(MakeUser(line.substr(0, colon), password));
    std::fill(password.begin(), password.end(), '\0');
    std::fill(line.begin(), line.end(), '\0');
    return true;
  });
}

namespace {

// Empty fields count: "a||b" gives three fields and an empty text gives one, so callers can
// compare the size with an exact field count.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    out.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

// Base 0 lets a settings file write 255 or 0xFF, and a leading zero means octal, so 010 reads as
// 8. The empty text needs its own test because strtoll returns 0 for it with `end` on the
// terminator. `out` is left alone unless the whole text is a number from lo to hi.
bool Number(const std::string& text, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text.c_str(), &end, 0);
  if (text.empty() || errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ContentFrom(const std::vector<std::string>& f, ContentEntry& e) {
  long long v[4];
  if (f.size() != 5) return false;
  for (int i = 0; i < 4; ++i)
    if (!Number(f[size_t(i)], 0, 255, v[i])) return false;
  e = {uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3]), f[4]};
  return true;
}

}  // namespace

// Applies each line to `c` as it is read, so lines before a faulty one have already taken effect
// when this returns false. Keys for list entries, such as title or stream, append on each use;
// keys with a single value overwrite the earlier one. An unknown key fails the load.
bool LoadContent(const std::string& path, SimConfig& c, std::string& error) {
  return ReadSettingLines(path, error, [&](std::string& line, int n) {
    // The key ends at the first space, and the rest of the line is the value with its own spaces
    // kept: "title Front gate" gives the title Front gate. A key without a space has an empty
    // value.
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    const std::vector<std::string> f = SplitFields(value);
    long long v[6] = {};
    bool ok = true;
    // Reads the fields at the given positions into the same positions of v, each from 0 to hi.
    // Once `ok` is false it stays false here, so several calls for one line add up, and a missing
    // field counts as a bad number.
    auto numbers = [&](std::initializer_list<int> at, long long hi) {
      for (int i : at) ok = ok && size_t(i) < f.size() && Number(f[size_t(i)], 0, hi, v[i]);
    };
    if (key == "site") c.siteSerials.push_back(value);
    else if (key == "site-name") c.siteName = value;
    else if (key == "site-status") { numbers({0}, 0xFFFF); c.siteStatus = uint16_t(v[0]); }
    else if (key == "site-content" || key == "content") {
      ContentEntry e;
      ok = ContentFrom(f, e);
      (key == "content" ? c.contents : c.siteContents).push_back(e);
    } else if (key == "nvs") {
      numbers({0}, 0xFFFFFFFF);
      numbers({3, 4}, 255);
      ok = ok && f.size() == 5;
      if (ok) c.nvsChannels.push_back({uint32_t(v[0]), f[1], f[2], uint8_t(v[3]), v[4] != 0});
    } else if (key == "name") c.deviceNames.push_back(value);
    else if (key == "title") c.titles.push_back(value);
    else if (key == "time") { numbers({0}, 0xFFFFFFFF); c.serverTimeSeconds = uint32_t(v[0]); }
    else if (key == "zone") {
      // Number is called directly because the zone may be negative, while `numbers` starts its
      // range at 0. The limits are one day in minutes either way.
      long long z = 0;
      ok = Number(value, -1440, 1440, z);
      c.timeZoneMinutes = int32_t(z);
    } else if (key == "daylight") { numbers({0}, 1); c.daylight = uint32_t(v[0]); }
    else if (key == "stream") {
      numbers({0, 1, 2, 3, 4, 5}, 255);
      ok = ok && f.size() == 6;
      if (ok) c.streams.push_back({uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3]), uint8_t(v[4]), v[5] != 0});
    } else if (key == "resolution") {
      numbers({1, 2, 3}, 0xFFFF);
      numbers({4}, 1);
      ok = ok && f.size() == 5;
      if (ok) c.resolutions.push_back({f[0], uint16_t(v[1]), uint16_t(v[2]), uint16_t(v[3]), v[4] != 0});
    } else if (key == "users") { numbers({0}, 255); c.connectedUsers = int32_t(v[0]); }
    else if (key == "capabilities") { numbers({0}, 0xFFFFFFFF); c.capabilities = uint32_t(v[0]); }
    else if (key == "permissions") { numbers({0}, 0xFFFFFFFF); c.permissions = uint32_t(v[0]); }
    else if (key == "device-type") { numbers({0}, 0xFFFFFFFF); c.deviceType = uint32_t(v[0]); }
    else if (key == "model-code") { numbers({0}, 0xFFFFFFFF); c.modelCode = uint32_t(v[0]); }
    else if (key == "service-channels") { numbers({0}, 255); c.serviceChannels = int(v[0]); }
    else ok = false;
    if (!ok) error = path + ":" + std::to_string(n) + ": cannot read \"" + line + "\"";
    return ok;
  });
}

// One client connection. RunSession's thread reads the socket, while stream threads and callers of
// SendRawToAll may write to it as well; the shared_ptr copies held by live_, the worker and the
// stream threads keep the object until the last of them is done.
struct DeviceSimulator::Session {
  int id = 0;
  int fd = -1;
  uint16_t object = w::kObjectLive;
  bool loggedIn = false;
  // Cleared by a failed send, by CloseAll or at the end of RunSession. The read, send and stream
  // loops test it, so clearing it winds the session down.
  std::atomic<bool> alive{true};
  std::atomic<bool> finished{false};
  std::mutex sendMu;
  std::mutex streamMu;
  struct Stream {
    // The thread holds a second reference to this flag, because kReqStop erases the map entry
    // while the thread may still be reading the flag.
    std::shared_ptr<std::atomic<bool>> stop;
    std::thread thread;
  };
  std::map<int, Stream> streams;  // key: channel, or 1000 + channel for audio; guarded by streamMu
  std::atomic<int> playStream{1};
  // One time stamp sequence for every stream of the session: the receiver
  // orders audio and video frames against the same last value.
  std::atomic<uint64_t> stamp{uint64_t(WallMs())};

  // Sends one whole message; false (and the session ends) when the client
  // does not take it within two seconds.
  bool Send(DeviceSimulator& sim, const std::vector<uint8_t>& m) {
    // A stalled simulator drops the message but reports success: the session has to stay up in
    // silence, whereas false would end it.
    if (sim.stall_.load()) return true;
    std::lock_guard<std::mutex> lock(sendMu);
    return SendLocked(m);
  }
  // A frame takes its stamp under the send lock: stamped in one order by the
  // audio and video threads, frames must not reach the wire in the other.
  bool SendFrame(DeviceSimulator& sim, FrameHeader& h, std::vector<uint8_t>& body) {
    if (sim.stall_.load()) return true;
    std::lock_guard<std::mutex> lock(sendMu);
    h.timestamp = ++stamp;
    BuildFrameHeader(h, body.data() + 4);
    return SendLocked(w::Message(w::kFrame, body));
  }
  bool SendLocked(const std::vector<uint8_t>& m) {
    size_t off = 0;
    // Set once for the whole message and checked when the socket is full; partial progress does
    // not extend it.
    const uint64_t deadline = Now() + 2000;
    while (off < m.size() && alive.load()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
      // could end the process. MSG_DONTWAIT leaves the waiting to the poll below, which runs in
      // slices of at most 100 ms so that a cleared `alive` is noticed.
      const ssize_t n = send(fd, m.data() + off, m.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        off += size_t(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) break;
      pollfd p{fd, POLLOUT, 0};
      const uint64_t now = Now();
      if (now >= deadline || poll(&p, 1, int(std::min<uint64_t>(deadline - now, 100))) < 0) break;
    }
    // A message cut short leaves the client's framing out of step, and nothing sent afterwards
    // could be parsed. The connection is therefore shut down, which also wakes the session's
    // reader.
    if (off < m.size()) {
      alive.store(false);
      shutdown(fd, SHUT_RDWR);
      return false;
    }
    return true;
  }
  // The body is the reply kind, an extra word that the callers here leave at 0, and the payload.
  // SendPtzReadings builds the same layout by hand for a message to all sessions.
  bool Reply(DeviceSimulator& sim, uint32_t kind, const std::vector<uint8_t>& payload, uint32_t word = 0) {
    std::vector<uint8_t> b;
    w::AppendU32(b, kind);
    w::AppendU32(b, word);
    b.insert(b.end(), payload.begin(), payload.end());
    return Send(sim, w::Message(w::kReply, b));
  }
  bool Error(DeviceSimulator& sim, const vornnet_error_t& e) {
    std::vector<uint8_t> b(kErrorRecordSize);
    BuildErrorRecord(e, b.data());
    return Send(sim, w::Message(w::kError, b));
  }
};

// The secret is the key from which RunSession derives the salt shown to unknown user names. Drawn
// once per simulator, it makes that salt repeat for a name over the simulator's life.
DeviceSimulator::DeviceSimulator() {
  secret_.resize(32);
  w::RandomBytes(secret_.data(), secret_.size());
}

DeviceSimulator::~DeviceSimulator() { Stop(); }

// Binds to the loopback address, so clients on other machines cannot connect. Start calls it with
// the configured port, AcceptLoop after a restart with the port in use before. On failure the
// socket is closed and listenFd_ stays as it was.
bool DeviceSimulator::Listen(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // After a restart, connections of the previous listener may linger in TIME_WAIT on this port;
  // without SO_REUSEADDR the bind could fail until they expire.
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return false;
  }
  socklen_t len = sizeof a;
  // With port 0 the system picks a free port, and getsockname tells which. port_ then holds the
  // real number, which a restart binds again.
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port_.store(ntohs(a.sin_port));
  listenFd_.store(fd);
  return true;
}

// The configuration checks come before cfg_ is assigned, so a refused configuration leaves the
// simulator as it was. A failure to listen comes later, with the new configuration already in
// place. `error` may be null.
bool DeviceSimulator::Start(const SimConfig& config, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (config.channels < 1 || config.channels > 64) return fail("channels must be 1 to 64");
  if (config.audioCodec != 6 &&
      (config.audioCodec != 1 || config.trueSpeech.empty() || config.trueSpeech.size() % 32 != 0))
    return fail("audio is mu-law (6) or TrueSpeech (1) with whole 32-byte frames");
  std::shared_ptr<const Clip> clip;
  if (!config.clipPath.empty()) {
    std::string why;
    clip = Clip::Load(config.clipPath, why);
    if (!clip) return fail(why);
  } else {
    if (config.width < 16 || config.height < 16 || config.width > 1920 || config.height > 1080 ||
        config.width % 2 || config.height % 2)
      return fail("size must be even and at most 1920x1080");
    if (config.fps < 1 || config.fps > 60) return fail("fps must be 1 to 60");
    // The encoder is made and dropped at once as a trial. StreamLoop creates its own in a thread
    // that has no way to report an error, so a missing encoder is told here.
    if (!Encoder::Create(config.codec, config.width, config.height, config.fps))
      return fail(std::string("no encoder for ") + CodecName(config.codec));
  }
  cfg_ = config;
  clip_ = clip;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Requests change ptz_ as clients add presets or move cameras; cfg_.ptz stays as configured,
    // and StreamLoop reads it without a lock.
    ptz_ = config.ptz;
    ptzOutputs_.clear();
    ptzRecords_.clear();
    ptzAnswer_ = 0;
    ptzAnswerValue_ = 0;
  }
  SetConfigFiles(config.configFiles.empty() ? DefaultConfigFiles(config) : config.configFiles);
  if (clip) {
    // Content tables, stream lists and frame headers describe the clip.
    cfg_.codec = clip->VideoCodec();
    cfg_.width = clip->Width();
    cfg_.height = clip->Height();
    // The tables carry whole rates, so 30000/1001, about 29.97, becomes 30 here; StreamLoop paces
    // the frames from the clip's exact fraction.
    cfg_.fps = int(std::lround(double(clip->RateNum()) / clip->RateDen()));
  }
  // Cleared before the thread starts, since AcceptLoop ends as soon as it sees the flag set.
  stop_.store(false);
  if (!Listen(config.port)) return fail("cannot listen on 127.0.0.1:" + std::to_string(config.port));
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

// Shuts the sockets down without closing them. The descriptors belong to the session threads: each
// one wakes, joins its streams and closes its own.
void DeviceSimulator::CloseAll() {
  std::lock_guard<std::mutex> lock(mu_);
  for (auto& s : live_) {
    s->alive.store(false);
    shutdown(s->fd, SHUT_RDWR);
  }
}

// The listener goes first and the accept thread is joined, so no session can be added after
// CloseAll has gone through live_. The workers are moved out under the lock and joined without it,
// because a session takes mu_ on its way out and would otherwise wait for this thread forever. The
// exchange makes a repeated call return at once.
void DeviceSimulator::Stop() {
  if (stop_.exchange(true)) return;
  const int lfd = listenFd_.exchange(-1);
  if (lfd >= 0) {
    shutdown(lfd, SHUT_RDWR);
    close(lfd);
  }
  if (acceptThread_.joinable()) acceptThread_.join();
  CloseAll();
  std::vector<Worker> workers;
  {
    std::lock_guard<std::mutex> lock(mu_);
    workers.swap(workers_);
  }
  for (auto& w : workers) w.thread.join();
}

void DeviceSimulator::AcceptLoop() {
  while (!stop_.load()) {
    // 0 when no restart is pending, otherwise the steady time at which the port opens again. If
    // binding fails then, the next try follows about 100 ms later: 50 ms asleep here and a new due
    // time 50 ms ahead.
    const uint64_t until = restartUntil_.load();
    if (until != 0) {
      if (Now() < until) {
        SleepMs(10);
        continue;
      }
      restartUntil_.store(0);
      if (!Listen(port_.load())) {
        SleepMs(50);
        restartUntil_.store(Now() + 50);
        continue;
      }
    }
    const int lfd = listenFd_.load();
    if (lfd < 0) {
      SleepMs(10);
      continue;
    }
    pollfd p{lfd, POLLIN, 0};
    // The 50 ms limit brings the loop back to its stop and restart checks even when no client
    // calls.
    if (poll(&p, 1, 50) <= 0) continue;
    const int fd = accept4(lfd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto s = std::make_shared<Session>();
    s->id = nextSession_.fetch_add(1);
    s->fd = fd;
    std::lock_guard<std::mutex> lock(mu_);
    // Threads of ended sessions are reaped here, when the next client comes. Joining with mu_ held
    // does not deadlock: `finished` is set while RunSession holds mu_, so once this thread has the
    // lock and sees the flag, the other needs the lock no more.
    for (size_t i = 0; i < workers_.size();) {
      if (workers_[i].session->finished.load()) {
        workers_[i].thread.join();
        workers_.erase(workers_.begin() + long(i));
      } else {
        ++i;
      }
    }
    // mu_ is held from here until the worker is stored, so a session that ends at once still finds
    // itself in live_ when it comes to remove its entry.
    live_.push_back(s);
    sessions_.fetch_add(1);
    workers_.push_back(Worker{s, std::thread([this, s] { RunSession(s); })});
  }
}

// RefuseLogin, Silence and Stall last until None clears them; the four frame faults are spent on
// one frame; Drop, Restart, Resumable and Redirect act at once. None does not cancel a pending
// restart or bring back dropped connections. `ms` matters to Restart alone.
void DeviceSimulator::Inject(Fault fault, uint32_t ms) {
  switch (fault) {
    case Fault::None:
      refuseLogin_.store(false);
      silence_.store(false);
      stall_.store(false);
      frameFault_.store(0);
      break;
    case Fault::RefuseLogin: refuseLogin_.store(true); break;
    case Fault::Drop: CloseAll(); break;
    case Fault::Restart: {
      restartUntil_.store(Now() + std::max<uint32_t>(ms, 1));
      // The exchange hands the descriptor to one caller, so Stop and a restart cannot both close
      // it.
      const int lfd = listenFd_.exchange(-1);
      if (lfd >= 0) {
        shutdown(lfd, SHUT_RDWR);  // stops accepting now, even while the accept thread polls it
        close(lfd);
      }
      CloseAll();
      break;
    }
    case Fault::Silence: silence_.store(true); break;
    case Fault::Stall: stall_.store(true); break;
    case Fault::TruncatedFrame:
    case Fault::ShortFrame:
    case Fault::GarbageFrame:
    // The four share one slot, so a second fault replaces a first that no frame has taken yet.
    case Fault::CorruptFrame: frameFault_.store(int(fault)); break;
    case Fault::Resumable: {
      // This error is the bare code, without the full record that Session::Error sends.
      std::vector<uint8_t> b;
      w::AppendU32(b, kErrorResumable);
      SendToAll(w::kError, b);
      break;
    }
    case Fault::Redirect: {
      vornnet_error_t e;
      e.code = MON_ERR_REDIRECT;
      {
        // The lock ends before SendToAll, which takes the same non-recursive mutex to copy the
        // session list.
        std::lock_guard<std::mutex> lock(mu_);
        std::snprintf(e.address, sizeof e.address, "%s", redirectAddress_.c_str());
        std::snprintf(e.user, sizeof e.user, "%s", redirectUser_.c_str());
        std::snprintf(e.password, sizeof e.password, "%s", redirectPassword_.c_str());
        e.port = redirectPort_;
      }
      std::vector<uint8_t> b(kErrorRecordSize);
      BuildErrorRecord(e, b.data());
      SendToAll(w::kError, b);
      break;
    }
  }
}

void DeviceSimulator::SetRedirect(const std::string& address, uint16_t port, const std::string& user,
                                  const std::string& password) {
  std::lock_guard<std::mutex> lock(mu_);
  redirectAddress_ = address;
  redirectPort_ = port;
  redirectUser_ = user;
  redirectPassword_ = password;
}

void DeviceSimulator::SendToAll(uint16_t type, const std::vector<uint8_t>& body) {
  SendRawToAll(w::Message(type, body));
}

void DeviceSimulator::SendRawToAll(const std::vector<uint8_t>& bytes) {
  // The list is copied so that mu_ is free while sending: a slow client can take two seconds, and
  // other sessions need the lock meanwhile. Clients that have not finished logging in are passed
  // over.
  std::vector<std::shared_ptr<Session>> sessions;
  {
    std::lock_guard<std::mutex> lock(mu_);
    sessions = live_;
  }
  for (auto& s : sessions)
    if (s->loggedIn && s->alive.load()) s->Send(*this, bytes);
}

void DeviceSimulator::SendStatusFrame(uint32_t status, uint8_t channel) {
  // A frame without a picture: after the header come the zeroed video prefix and one zero byte. It
  // bypasses SendFrame, so its time stamp is the wall time and not the session's own sequence. For
  // a wall time of 1234567 ms the header gets 1234 seconds and 567000 microseconds.
  FrameHeader h;
  h.content = kFrameVideo;
  h.version = 2;
  h.channel = channel;
  h.status = status;
  h.encoding = EncodingType(cfg_.codec);
  h.dataLength = uint32_t(kVideoPrefixSize + 1);
  const int64_t wall = WallMs();
  h.seconds = uint32_t(wall / 1000);
  h.micros = uint32_t(wall % 1000) * 1000;
  h.timestamp = uint64_t(wall);
  std::vector<uint8_t> body(4 + kFrameHeaderSize + h.dataLength, 0);
  BuildFrameHeader(h, body.data() + 4);
  SendToAll(w::kFrame, body);
}

void DeviceSimulator::SetPtzAnswer(uint32_t status, int32_t value) {
  // From here on AnswerPtz returns this status and value for every operation except close, until
  // PTZ_STATUS_OK is set again.
  std::lock_guard<std::mutex> lock(mu_);
  ptzAnswer_ = status;
  ptzAnswerValue_ = value;
}

void DeviceSimulator::SendPtzReadings(int channel, double x, double y, double z) {
  vornnet_ptz_reply_t r;
  r.operation = PTZ_READINGS;
  r.channel = uint16_t(channel);
  r.x = x, r.y = y, r.z = z;
  std::vector<uint8_t> b;
  w::AppendU32(b, ACK_PTZ);
  w::AppendU32(b, 0);
  const std::vector<uint8_t> payload = w::EncodePtzReply(r);
  b.insert(b.end(), payload.begin(), payload.end());
  SendToAll(w::kReply, b);
}

std::vector<PtzRecord> DeviceSimulator::PtzRequests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return ptzRecords_;
}

PtzChannel DeviceSimulator::PtzState(int channel) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = ptz_.find(channel);
  return it == ptz_.end() ? PtzChannel{} : it->second;
}

// Empty until a request for the channel has got past the checks in AnswerPtz, which sizes the list
// from the channel's outputs.
std::vector<bool> DeviceSimulator::PtzOutputs(int channel) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = ptzOutputs_.find(channel);
  return it == ptzOutputs_.end() ? std::vector<bool>() : it->second;
}

// Recording comes first, so refused and closing requests show up in PtzRequests too. The checks
// then run in a fixed order: close, a forced answer from SetPtzAnswer, the model text, which needs
// no camera, and at last the permission, the channel range and the camera's presence. A request
// that passes them acts on ptz_, which all sessions share.
vornnet_ptz_reply_t DeviceSimulator::AnswerPtz(int session, const vornnet_ptz_request& r) {
  vornnet_ptz_reply_t out;
  out.operation = r.operation;
  out.channel = r.channel;
  auto name = [&](const std::string& text) { std::snprintf(out.name, sizeof out.name, "%s", text.c_str()); };
  std::lock_guard<std::mutex> lock(mu_);
  ptzRecords_.push_back(PtzRecord{session, r});
  if (r.operation == PTZ_CLOSE) return out;
  if (ptzAnswer_ != PTZ_STATUS_OK) {
    out.status = ptzAnswer_;
    out.value = ptzAnswerValue_;
    return out;
  }
  if (r.operation == PTZ_MODEL_TEXT) {
    name(cfg_.modelText);
    return out;
  }
  if (!(cfg_.permissions & PERM_SUPPORT_PTZ) || r.channel < 1 || r.channel > cfg_.channels) {
    out.status = PTZ_STATUS_NO_DEVICE;
    return out;
  }
  PtzChannel& ch = ptz_[r.channel];
  if (!ch.present) {
    out.status = PTZ_STATUS_NO_DEVICE;
    return out;
  }
  std::vector<bool>& on = ptzOutputs_[r.channel];
  // Resizing keeps the states already set and adds missing ones as off.
  on.resize(ch.outputs.size(), false);
  switch (r.operation) {
    // The highest preset number, not how many there are: with presets 1 and 5 the answer is 5, so
    // a client that asks for 1 to 5 meets them all and finds nothing filled in for 2 to 4.
    case PTZ_PRESET_COUNT: out.value = ch.presets.empty() ? 0 : ch.presets.rbegin()->first; break;
    case PTZ_PRESET_INFO: {
      auto it = ch.presets.find(r.a);
      if (it != ch.presets.end()) out.value = 1, name(it->second);
      break;
    }
    case PTZ_SET_PRESET:
      // Setting an existing preset keeps its name; a new one gets a made-up name such as Preset 7.
      if (r.a >= 1 && !ch.presets.count(r.a)) ch.presets[r.a] = "Preset " + std::to_string(r.a);
      break;
    case PTZ_CLEAR_PRESET: ch.presets.erase(r.a); break;
    case PTZ_ADD_PRESET: {
      // Takes the lowest free number: with 1, 2 and 4 in use the new preset becomes 3, which the
      // reply returns.
      int n = 1;
      while (ch.presets.count(n)) ++n;
      ch.presets[n] = r.name;
      out.value = n;
      break;
    }
    case PTZ_AUX_COUNT: out.value = int32_t(ch.outputs.size()); break;
    case PTZ_AUX_INFO:
      if (r.a >= 1 && size_t(r.a) <= ch.outputs.size()) {
        out.value = 1;
        out.extra = on[size_t(r.a) - 1];
        name(ch.outputs[size_t(r.a) - 1]);
      }
      break;
    case PTZ_AUX_SWITCH:
      // Requests count outputs from 1, the vector from 0. A number out of range changes nothing
      // and still gets the normal reply.
      if (r.a >= 1 && size_t(r.a) <= on.size()) on[size_t(r.a) - 1] = r.b != 0;
      break;
    case PTZ_GROUP_COUNT: out.value = int32_t(ch.groups.size()); break;
    // Groups by number from 1, as presets and outputs; the current group is
    // told by its id, 0 for none.
    case PTZ_GROUP_INFO:
      if (r.a >= 1 && size_t(r.a) <= ch.groups.size()) {
        out.value = 1;
        out.extra = ch.groups[size_t(r.a) - 1].id;
        name(ch.groups[size_t(r.a) - 1].name);
      }
      break;
    case PTZ_GROUP_SELECT:
      // A number outside the list, 0 included, selects no group.
      ch.currentGroup = r.a >= 1 && size_t(r.a) <= ch.groups.size() ? ch.groups[size_t(r.a) - 1].id : 0;
      break;
    case PTZ_GROUP_CURRENT: out.value = ch.currentGroup; break;
    // The position is taken over as given, and a following PTZ_SENSOR_STATUS reads it back.
    case PTZ_ABSOLUTE: ch.pan = r.x, ch.tilt = r.y, ch.zoom = r.z; break;
    case PTZ_SENSOR_STATUS: out.x = ch.pan, out.y = ch.tilt, out.z = ch.zoom; break;
    case PTZ_CAMERA_NAME: name(ch.cameraName); break;
    case PTZ_CAPABILITY: out.value = ch.capabilityA, out.extra = ch.capabilityB; break;
    default: break;  // moves, keys and commands are recorded only
  }
  return out;
}

// The result is collected apart and moved to `out` at the end, so a bad text leaves `out`
// untouched. "1:Gate,2:Yard" gives two presets; a repeated number keeps the later name, and a name
// may be empty.
bool ParsePtzPresets(const std::string& text, std::map<int, std::string>& out) {
  std::map<int, std::string> got;
  size_t at = 0;
  // The <= gives a trailing comma its empty last item, which has no colon and is refused:
  // "1:Gate," is 7 characters long, and `at` reaches 7 after the first item. An empty text fails
  // the same way.
  while (at <= text.size()) {
    const size_t end = std::min(text.find(',', at), text.size());
    const std::string item = text.substr(at, end - at);
    const size_t colon = item.find(':');
    if (colon == std::string::npos || colon == 0 || item.size() - colon - 1 >= kPtzNameSize) return false;
    int number = 0;
    for (size_t i = 0; i < colon; ++i) {
      // The limit is tested before each further digit, so `number` cannot pass 65535 * 10 + 9 and
      // the int does not overflow, however many digits come.
      if (item[i] < '0' || item[i] > '9' || number > 65535) return false;
      number = number * 10 + (item[i] - '0');
    }
    if (number < 1 || number > 65535) return false;
    got[number] = item.substr(colon + 1);
    at = end + 1;
  }
  out = std::move(got);
  return true;
}

std::string PtzRecord::Describe() const {
  const vornnet_ptz_request& r = request;
  auto n = [](int v) { return std::to_string(v); };
  auto f = [](double v) {
    char b[32];
    // %g drops trailing zeros, so 2.0 prints as 2 and 1.50 as 1.5.
    std::snprintf(b, sizeof b, "%g", v);
    return std::string(b);
  };
  switch (r.operation) {
    case PTZ_OPEN: return "open";
    case PTZ_CLOSE: return "close";
    case PTZ_PRESET_COUNT: return "preset count";
    case PTZ_PRESET_INFO: return "preset info " + n(r.a);
    case PTZ_GOTO_PRESET: return "go to preset " + n(r.a);
    case PTZ_SET_PRESET: return "set preset " + n(r.a);
    case PTZ_CLEAR_PRESET: return "clear preset " + n(r.a);
    case PTZ_ADD_PRESET: return "add preset " + std::string(r.name);
    case PTZ_AUX_COUNT: return "output count";
    case PTZ_AUX_INFO: return "output info " + n(r.a);
    case PTZ_AUX_SWITCH: return "output " + n(r.a) + (r.b ? " on" : " off");
    case PTZ_GROUP_COUNT: return "group count";
    case PTZ_GROUP_INFO: return "group info " + n(r.a);
    case PTZ_GROUP_SELECT: return "select group " + n(r.a);
    case PTZ_GROUP_CURRENT: return "current group";
    case PTZ_CAMERA_KEY: return "camera key " + n(r.a);
    case PTZ_COMMAND: return "command " + n(r.a) + " " + n(r.b) + " " + n(r.c) + " " + n(r.d);
    case PTZ_MOVE: return "move " + n(r.a) + " " + n(r.b) + " " + n(r.c);
    case PTZ_RELATIVE_MOVE: return "relative move " + n(r.a) + " " + n(r.b) + " " + n(r.c);
    case PTZ_ZOOM: return "zoom " + n(r.a) + " " + n(r.b);
    case PTZ_ZOOM_STEP: return "zoom step " + n(r.a) + " " + n(r.b);
    case PTZ_FOCUS: return "focus " + n(r.a) + " " + n(r.b);
    case PTZ_STOP: return "stop";
    case PTZ_AREA_ZOOM: return "area zoom " + n(r.a) + " " + n(r.b) + " " + n(r.c) + " " + n(r.d);
    case PTZ_ABSOLUTE: return "absolute " + f(r.x) + " " + f(r.y) + " " + f(r.z);
    case PTZ_SENSOR_STATUS: return "sensor status";
    case PTZ_MODEL_TEXT: return "model text";
    case PTZ_CAMERA_NAME: return "camera name";
    case PTZ_CAPABILITY: return "capability";
    default: return "operation " + n(r.operation);
  }
}

std::vector<Recorded> DeviceSimulator::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return requests_;
}
std::vector<uint8_t> DeviceSimulator::ReceivedBytes() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}
std::vector<std::vector<uint8_t>> DeviceSimulator::ConfigFiles() const {
  std::lock_guard<std::mutex> lock(mu_);
  return configFiles_;
}
// Replaces the whole set. The fisheye handler reads the first file at each request, so a
// configuration stored by a client shows in the next fisheye reply.
void DeviceSimulator::SetConfigFiles(const std::vector<std::vector<uint8_t>>& files) {
  std::lock_guard<std::mutex> lock(mu_);
  configFiles_ = files;
}

namespace {

// The 248-byte login end of docs/protocol.md.
// One item per channel, joined as the device writes its lists.
std::string PerChannel(int channels, const std::string& item) {
  // Three channels and the item 5 give "5, 5, 5", with no separator at either end.
  std::string out;
  for (int i = 0; i < channels; ++i) out += (i ? ", " : "") + item;
  return out;
}

std::string OneDecimal(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", double(v));
  return text;
}

// The 64-byte fisheye record of a channel (counted from 1, as the
// configuration client counts them) from the configuration's first file
// (docs/protocol.md): the mode (1 while the lens is on), the enable flag, the
// view mode and the five values. Zeros for a channel the device lacks.
std::vector<uint8_t> FisheyeRecord(const std::vector<uint8_t>& file, int channel, uint8_t viewMode) {
  std::vector<uint8_t> f(kFisheyeInfoSize, 0);
  if (channel < 1) return f;
  --channel;
  const auto ini = plat::registry::IniDocument::Parse(std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  // Picks the channel's entry from a comma-separated list and strips leading blanks: from "false,
  // true" the second channel gets "true". A missing key or a list that is too short gives an empty
  // text, which reads as not enabled or as 0 below.
  auto item = [&](const char* key) -> std::string {
    const std::string list = ini.Get("General", key).value_or("");
    size_t start = 0;
    for (int i = 0; i < channel && start != std::string::npos; ++i) {
      start = list.find(',', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    // Without a further comma the count is npos - start, still far beyond the text, and substr
    // stops at its end.
    std::string value = list.substr(start, list.find(',', start) - start);
    value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
    return value;
  };
  f[2] = item("camera_fisheye_en") == "true" ? 1 : 0;
  plat::WriteLE16(f.data(), f[2]);
  f[3] = viewMode;
  const char* keys[5] = {"camera_fisheye_hoffset", "camera_fisheye_voffset", "camera_fisheye_inner_radius",
                         "camera_fisheye_outer_radius", "camera_fisheye_startangle"};
  for (int i = 0; i < 5; ++i) {
    const float v = std::strtof(item(keys[i]).c_str(), nullptr);
    // The five floats go out as their bit patterns at bytes 4, 8, 12, 16 and 20; memcpy takes the
    // bits without breaking the aliasing rules.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    plat::WriteLE32(f.data() + 4 + 4 * i, bits);
  }
  return f;
}

}  // namespace

// Two texts in INI form: camera settings with one list item per channel, and the network settings.
// FisheyeRecord reads the camera_fisheye_ keys back, so their names and the comma-separated form
// must match there.
std::vector<std::vector<uint8_t>> DefaultConfigFiles(const SimConfig& c) {
  const int n = c.channels;
  std::string g = "[General]\n";
  g += "general_videochannel_number=" + std::to_string(n) + "\n";
  g += "general_camera_type=0\n";
  g += "camera_brightness=" + PerChannel(n, "0") + "\n";
  g += "camera_contrast=" + PerChannel(n, "0") + "\n";
  g += "motion_active=" + PerChannel(n, "true") + "\n";
  g += "motion_sensitivity=" + PerChannel(n, "5") + "\n";
  g += "camera_fisheye_en=" + PerChannel(n, c.fisheye.enabled ? "true" : "false") + "\n";
  g += "camera_fisheye_hoffset=" + PerChannel(n, OneDecimal(c.fisheye.hoffset)) + "\n";
  g += "camera_fisheye_voffset=" + PerChannel(n, OneDecimal(c.fisheye.voffset)) + "\n";
  g += "camera_fisheye_inner_radius=" + PerChannel(n, OneDecimal(c.fisheye.innerRadius)) + "\n";
  g += "camera_fisheye_outer_radius=" + PerChannel(n, OneDecimal(c.fisheye.outerRadius)) + "\n";
  g += "camera_fisheye_startangle=" + PerChannel(n, std::to_string(c.fisheye.startAngle)) + "\n";
  g += "camera_status=" + PerChannel(n, "true") + "\n";
  std::string names, urls, uids;
  for (int i = 1; i <= n; ++i) {
    names += (i > 1 ? ", " : "") + std::string("Camera ") + std::to_string(i);
    urls += (i > 1 ? ", " : "") + std::string("192.168.1.") + std::to_string(100 + i);
    uids += (i > 1 ? ", " : "") + std::string("CAM") + std::to_string(1000 + i);
  }
  g += "camera_name=" + names + "\n";
  g += "camera_url=" + urls + "\n";
  g += "camera_port=" + PerChannel(n, "554") + "\n";
  g += "camera_uid=" + uids + "\n";
  g += "camera_password=" + PerChannel(n, c.cameraPassword) + "\n";
  struct Section {
    const char* name;
    std::string value;
  } const sections[] = {
      {"record_program_normal_framerate", "30, 1, 0, 15, 1, 0, 7, 1, 0"},
      {"record_program_event_framerate", "30, 1, 0, 15, 1, 0, 7, 1, 0"},
      {"record_program_normal_quality", "7, 3, 3, 4, 4, 4, 5, 5, 5"},
      {"record_program_event_quality", "7, 3, 3, 4, 4, 4, 5, 5, 5"},
      {"motion_area", "32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767"},
      {"camera_privacy", "@Invalid()"},
  };
  for (const Section& section : sections) {
    g += std::string("\n[") + section.name + "]\n";
    for (int i = 1; i <= n; ++i) g += std::to_string(i) + "\\_=" + section.value + "\n";
  }
  const std::string network =
      "[Network]\nnetwork_dhcp=false\nnetwork_ip=127.0.0.1\nnetwork_port=" + std::to_string(c.port) +
      "\nnetwork_web_port=80\n";
  return {std::vector<uint8_t>(g.begin(), g.end()), std::vector<uint8_t>(network.begin(), network.end())};
}

namespace {

std::vector<uint8_t> LoginEnd(const SimConfig& c) {
  // Zeroed, so bytes that no field covers go out as 0. Live sessions get this block twice, in the
  // login result and again as the ACK_CONNECT reply.
  std::vector<uint8_t> b(kLoginEndSize, 0);
  using namespace vornnet::login_end;
  plat::WriteLE32(&b[kDeviceType], c.deviceType);
  plat::WriteLE16(&b[kChannelCount], uint16_t(c.channels));
  b[kUserCount] = c.userCount;
  b[kOneUserOnly] = c.oneUserOnly;
  plat::WriteLE32(&b[kPermissions], c.permissions);
  plat::WriteLE32(&b[kProtocolLevel], c.protocolLevel);
  plat::WriteLE32(&b[kHubValue], c.hubValue);
  plat::WriteLE32(&b[kCapabilities], c.capabilities);
  // A negative setting stands for none, and the channel count is sent instead.
  b[kServiceChannels] = uint8_t(c.serviceChannels >= 0 ? c.serviceChannels : c.channels);
  std::snprintf(reinterpret_cast<char*>(&b[kModel]), 32, "%s", c.modelText.c_str());
  std::snprintf(reinterpret_cast<char*>(&b[kDeviceName]), 64, "Simulated recorder");
  plat::WriteLE32(&b[kModelCode], c.modelCode);
  plat::WriteLE32(&b[kValueA], c.valueA);
  plat::WriteLE32(&b[kValueB], c.valueB);
  std::snprintf(reinterpret_cast<char*>(&b[kText]), 40, "devsim");
  return b;
}

// Content table: per channel one video entry, one audio entry and one
// microphone entry (docs/protocol.md, stream entries).
std::vector<uint8_t> EntryBytes(const ContentEntry& e) {
  std::vector<uint8_t> b(kStreamEntrySize, 0);
  b[0] = e.type;
  b[1] = e.streamType;
  b[2] = e.subType;
  b[3] = e.channel;
  std::snprintf(reinterpret_cast<char*>(&b[12]), 64, "%s", e.name.c_str());
  return b;
}

std::vector<uint8_t> ContentInfo(const SimConfig& c) {
  std::vector<std::vector<uint8_t>> entries;
  for (const ContentEntry& e : c.contents) entries.push_back(EntryBytes(e));
  // The test of c.contents is part of the loop condition: configured entries replace the generated
  // ones altogether, they do not mix.
  for (int ch = 1; c.contents.empty() && ch <= c.channels; ++ch) {
    std::vector<uint8_t> v(kStreamEntrySize, 0), a(kStreamEntrySize, 0), m(kStreamEntrySize, 0);
    v[0] = 0;
    v[1] = EncodingType(c.codec);
    v[3] = uint8_t(ch);
    plat::WriteLE16(&v[4], uint16_t(c.width));
    plat::WriteLE16(&v[6], uint16_t(c.height));
    v[9] = uint8_t(c.fps);
    std::snprintf(reinterpret_cast<char*>(&v[12]), 64, "CH%d", ch);
    a[0] = 1;
    a[1] = c.audioCodec;
    a[3] = uint8_t(ch);
    // Microphone entries are numbered differently: channel 1 gives sub-type 0 with number 1, and a
    // channel n above it gives sub-type 1 with number n - 1, so channel 3 is sent as 1 and 2.
    m[0] = 4;
    m[1] = c.micCodec;
    m[2] = ch == 1 ? 0 : 1;
    m[3] = uint8_t(ch == 1 ? 1 : ch - 1);
    plat::WriteLE32(&m[4], c.micBits);
    plat::WriteLE32(&m[8], c.micRate);
    entries.push_back(v);
    entries.push_back(a);
    entries.push_back(m);
  }
  // The head is 140 bytes with the entry count in its first two; 64 channels make 192 generated
  // entries.
  std::vector<uint8_t> b(140, 0);
  plat::WriteLE16(b.data(), uint16_t(entries.size()));
  for (auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

// Configured streams as they are, or else two made-up ones: number 1 at the configured size and
// number 2 with code 6, which ResolutionMap pairs with 352x288. StreamList, the play request and
// the range check of kReqPlayStream all call this, so they agree on the numbers.
std::vector<StreamOffer> Streams(const SimConfig& c) {
  if (!c.streams.empty()) return c.streams;
  uint32_t standard = 0;
  const uint8_t code = ResolutionCode(c.width, c.height, standard);
  std::vector<StreamOffer> out;
  for (int i = 1; i <= 2; ++i) {
    StreamOffer o;
    o.number = uint8_t(i);
    o.encoding = EncodingType(c.codec);
    o.fps = uint8_t(c.fps);
    o.resolution = i == 1 ? code : 6;
    o.quality = 5;
    o.ntsc = standard != 0;
    out.push_back(o);
  }
  return out;
}

std::vector<uint8_t> StreamList(const SimConfig& c, int current) {
  const std::vector<StreamOffer> streams = Streams(c);
  std::vector<uint8_t> b(16, 0);
  // The count is one byte, and the loop runs to the stored count, so the two agree even for a
  // longer list.
  b[1] = uint8_t(std::min<size_t>(streams.size(), 255));
  b[3] = uint8_t(current);
  for (size_t i = 0; i < b[1]; ++i) {
    const StreamOffer& o = streams[i];
    std::vector<uint8_t> e(kStreamListEntrySize, 0);
    e[0] = o.number;
    e[1] = o.encoding;
    // The rate sits in the top byte of a little-endian word: 25 is written as 0x19000000 and lands
    // in the last of the four bytes, e[7].
    plat::WriteLE32(&e[4], uint32_t(o.fps) << 24);
    e[8] = o.resolution;
    e[9] = o.quality;
    plat::WriteLE32(&e[12], uint32_t(o.fps) << 24);
    e[18] = o.ntsc;
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

std::vector<uint8_t> ResolutionMap(const SimConfig& c) {
  std::vector<ResolutionOffer> offers = c.resolutions;
  // Without configured entries the map offers the main picture size and 352x288, so the codes of
  // both streams generated by Streams can be looked up here.
  if (offers.empty()) {
    uint32_t standard = 0;
    const uint8_t code = ResolutionCode(c.width, c.height, standard);
    offers.push_back({std::to_string(c.width) + "x" + std::to_string(c.height), uint16_t(c.width),
                      uint16_t(c.height), code, standard != 0});
    offers.push_back({"352x288", 352, 288, 6, false});
  }
  std::vector<uint8_t> b(8, 0);
  b[0] = uint8_t(std::min<size_t>(offers.size(), 255));
  for (size_t i = 0; i < b[0]; ++i) {
    std::vector<uint8_t> e(kResolutionEntrySize, 0);
    std::snprintf(reinterpret_cast<char*>(e.data()), 16, "%s", offers[i].name.c_str());
    plat::WriteLE16(&e[16], offers[i].width);
    plat::WriteLE16(&e[18], offers[i].height);
    plat::WriteLE16(&e[20], offers[i].code);
    e[22] = offers[i].ntsc;
    b.insert(b.end(), e.begin(), e.end());
  }
  return b;
}

std::vector<uint8_t> Titles(const SimConfig& c) {
  std::vector<uint8_t> b;
  const size_t n = c.titles.empty() ? size_t(c.channels) : std::min<size_t>(c.titles.size(), 256);
  w::AppendU32(b, uint32_t(n));
  for (size_t i = 0; i < n; ++i)
    w::AppendText(b, c.titles.empty() ? "Camera " + std::to_string(i + 1) : c.titles[i], kTitleEntrySize);
  return b;
}

std::vector<uint8_t> DeviceInfo(const SimConfig& c) {
  std::vector<uint8_t> b(kDeviceInfoSize, 0);
  std::snprintf(reinterpret_cast<char*>(&b[kDeviceInfoNameAt]), 64, "%s", c.deviceInfoName.c_str());
  std::snprintf(reinterpret_cast<char*>(&b[kDeviceInfoModelAt]), 32, "%s", c.deviceInfoModel.c_str());
  std::snprintf(reinterpret_cast<char*>(&b[kDeviceInfoFirmwareAt]), 32, "%s", c.deviceInfoFirmware.c_str());
  return b;
}

// Copies at most size - 1 bytes of `text` into the zeroed field.
void PutField(uint8_t* field, size_t size, const std::string& text) {
  std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

std::vector<uint8_t> DeviceNames(const SimConfig& c, uint32_t type) {
  std::vector<uint8_t> n(kDeviceNameSize, 0);
  // The requested type goes back in the first word. Names past kMaxDeviceNames are left out, and
  // the count covers those that are sent.
  plat::WriteLE32(&n[0], type);
  std::vector<std::string> names = c.deviceNames;
  if (names.empty())
    for (int ch = 1; ch <= std::min(c.channels, 64); ++ch) names.push_back("Camera " + std::to_string(ch));
  const size_t count = std::min<size_t>(names.size(), kMaxDeviceNames);
  plat::WriteLE32(&n[kDeviceNameCountAt], uint32_t(count));
  for (size_t i = 0; i < count; ++i) PutField(&n[kDeviceNamesAt + i * kDeviceNameLength], kDeviceNameLength, names[i]);
  return n;
}

std::vector<uint8_t> SiteList(const SimConfig& c) {
  std::vector<uint8_t> b(kSiteListSize, 0);
  const size_t count = std::min<size_t>(c.siteSerials.size(), kMaxSites);
  plat::WriteLE16(&b[0], uint16_t(count));
  for (size_t i = 0; i < count; ++i) PutField(&b[kSitesAt + i * kSiteSerialLength], kSiteSerialLength, c.siteSerials[i]);
  return b;
}

std::vector<uint8_t> NvsChannels(const SimConfig& c) {
  // Entries are filled in place in the zeroed block, so unused ones stay zero and the reply has
  // the same size for any number of channels.
  std::vector<uint8_t> b(kNvsChannelsSize, 0);
  const size_t count = std::min<size_t>(c.nvsChannels.size(), kMaxNvsChannels);
  plat::WriteLE16(&b[0], uint16_t(count));
  for (size_t i = 0; i < count; ++i) {
    const NvsChannel& ch = c.nvsChannels[i];
    uint8_t* e = &b[kNvsChannelsAt + i * kNvsChannelEntrySize];
    plat::WriteLE32(e + kNvsNumberAt, ch.number);
    e[kNvsStatusAt] = ch.status;
    e[kNvsRtspAt] = ch.rtsp;
    PutField(e + kNvsNameAt, kNvsNameLength, ch.name);
    PutField(e + kNvsSerialAt, kNvsSerialLength, ch.serial);
  }
  return b;
}

// Expected argument sizes of each request code; -1: variable (checked by the
// handler), -2: unknown code.
int ArgsSize(uint16_t code) {
  // RunSession ends a session whose argument size differs from a fixed size here. The handlers of
  // those requests rely on it and read their arguments without a test of their own, so a handler
  // that is to read further needs a larger size here first.
  switch (code) {
    case w::kReqPlay: return 8 + 40;
    case w::kReqStop: return 2;
    case w::kReqStreamInfo: case w::kReqDeviceName: case w::kReqFisheye: case w::kReqContentList:
    case w::kReqSetEncType: return 4;
    case w::kReqPlayStream: return 8;
    case w::kReqServerTime: case w::kReqBookmarks: case w::kReqGetConfig: case w::kReqClientAck:
    case w::kReqUserStatus: case w::kReqSiteList: case w::kReqNvsChannels: case w::kReqLogout: return 0;
    case w::kReqAddBookmark: return int(kBookmarkEntrySize);
    case w::kReqCamera: return 4 + 24;
    case w::kReqMouse: return 12;
    case w::kReqPullingMode: return 2;
    case w::kReqOpenSite: return 24;
    case w::kReqSiteInfo: return 28;
    case w::kReqAuxSetup: return 8;
    case w::kReqPtz: return int(kPtzRequestSize);
    case w::kReqTalkAudio: case w::kReqSetConfig: case w::kReqServiceChannels: return -1;
    default: return -2;
  }
}

}  // namespace

// One connection from hello to close. The login runs inside a do-while(false) whose breaks, like
// those that leave the request loop, lead to one common ending, where the streams are joined, the
// socket is closed and the session is taken off live_.
void DeviceSimulator::RunSession(std::shared_ptr<Session> s) {
  // Bytes received but not yet parsed. One recv may bring several messages or part of one, and
  // what is left over here serves the following call of `next`.
  std::vector<uint8_t> buf;
  auto record = [&](const uint8_t* p, size_t n) {
    if (!cfg_.record) return;
    std::lock_guard<std::mutex> lock(mu_);
    received_.insert(received_.end(), p, p + n);
  };
  // Reads one message within `ms`; false on close, time-out or bad framing.
  auto next = [&](w::Envelope& env, std::vector<uint8_t>& body, uint32_t ms) {
    const uint64_t deadline = Now() + ms;
    for (;;) {
      if (!s->alive.load() || stop_.load()) return false;
      // While stalled nothing is read, so the client's data piles up in the socket buffers. Once
      // the stall ends, reading goes on where it stopped.
      if (stall_.load()) {
        if (Now() >= deadline) return false;
        SleepMs(10);
        continue;
      }
      const w::Parse p = w::ParseEnvelope(buf.data(), buf.size(), env);
      if (p == w::Parse::Malformed) return false;
      if (p == w::Parse::Ok && buf.size() >= w::kEnvelopeSize + env.length) {
        const size_t total = w::kEnvelopeSize + env.length;
        body.assign(buf.begin() + w::kEnvelopeSize, buf.begin() + total);
        if (cfg_.record) {
          std::lock_guard<std::mutex> lock(mu_);
          requests_.push_back(Recorded{s->id, env.type, std::vector<uint8_t>(buf.begin(), buf.begin() + total)});
        }
        buf.erase(buf.begin(), buf.begin() + total);
        return true;
      }
      const uint64_t now = Now();
      if (now >= deadline) return false;
      pollfd pf{s->fd, POLLIN, 0};
      // Slices of 50 ms at most, so that Stop, a dropped session and a stall are noticed while
      // waiting.
      const int r = poll(&pf, 1, int(std::min<uint64_t>(deadline - now, 50)));
      if (r < 0 && errno != EINTR) return false;
      if (r <= 0) continue;
      uint8_t chunk[65536];
      const ssize_t n = recv(s->fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        return false;
      }
      record(chunk, size_t(n));
      buf.insert(buf.end(), chunk, chunk + n);
    }
  };

  w::Envelope env;
  std::vector<uint8_t> body;
  do {
    if (!next(env, body, 10000) || env.type != w::kHello || body.size() != w::MaxBody(w::kHello)) break;
    if (plat::ReadLE16(body.data()) != w::kProtocolVersion) break;
    s->object = plat::ReadLE16(body.data() + 2);
    if (s->object < w::kObjectLive || s->object > w::kObjectConfig) break;
    std::string userName;
    if (!w::ReadText(body.data() + 4, w::kNameField, userName)) break;
    const User* user = nullptr;
    for (const auto& u : cfg_.users)
      if (u.name == userName) user = &u;
    // Unknown users get a salt that is stable per name, so a client cannot
    // tell them from known ones by the challenge.
    uint8_t nameBlock[w::kNonceSize] = {};
    std::memcpy(nameBlock, userName.data(), std::min(userName.size(), sizeof nameBlock));
    // LoginProof serves as a keyed hash here: secret_ and the name give the same bytes each time.
    // The name fills a nonce-sized block, padded with zeros or cut, and the result is brought to
    // the length of a real salt.
    std::vector<uint8_t> salt = user ? user->salt : w::LoginProof(secret_, nameBlock);
    salt.resize(w::kSaltSize);
    uint8_t nonce[w::kNonceSize];
    w::RandomBytes(nonce, sizeof nonce);
    std::vector<uint8_t> ch;
    w::AppendU16(ch, w::kProtocolVersion);
    w::AppendU16(ch, 0);
    w::AppendBytes(ch, salt.data(), salt.size());
    w::AppendBytes(ch, nonce, sizeof nonce);
    if (!s->Send(*this, w::Message(w::kChallenge, ch))) break;
    if (!next(env, body, 10000) || env.type != w::kLogin || body.size() != w::MaxBody(w::kLogin)) break;
    std::string loginName, additional;
    if (!w::ReadText(body.data() + 4, w::kNameField, loginName) ||
        !w::ReadText(body.data() + 4 + w::kNameField + w::kDigestSize, w::kNameField, additional))
      break;
    const uint8_t* proof = body.data() + 4 + w::kNameField;
    // The name must match the one in the hello, because the salt in the challenge was chosen for
    // that name.
    bool ok = user != nullptr && loginName == userName;
    if (ok) {
      const std::vector<uint8_t> want = w::LoginProof(user->key, nonce);
      ok = w::SameDigest(want.data(), proof, w::kDigestSize);
    }
    uint32_t result = ok ? 0u : uint32_t(MON_ERR_WRONG_PASSWORD);
    // The fault replaces a good result alone: a wrong password is still reported as such.
    if (ok && refuseLogin_.load()) result = MON_ERR_LOGIN_REFUSED;
    std::vector<uint8_t> lr;
    w::AppendU32(lr, result);
    if (result != 0) {
      s->Send(*this, w::Message(w::kLoginResult, lr));
      break;
    }
    const std::vector<uint8_t> end = LoginEnd(cfg_);
    lr.insert(lr.end(), end.begin(), end.end());
    if (!s->Send(*this, w::Message(w::kLoginResult, lr))) break;
    s->loggedIn = true;
    loggedIn_.fetch_add(1);

    bool sent = true;
    // A live session is sent four replies before any request is read; the && chain stops at the
    // first that fails.
    if (s->object == w::kObjectLive) {
      sent = s->Reply(*this, ACK_CONNECT, end) && s->Reply(*this, ACK_DEVICE_INFO, DeviceInfo(cfg_)) &&
             s->Reply(*this, ACK_CONTENT_INFO, ContentInfo(cfg_)) && s->Reply(*this, ACK_CHANNEL_TITLES, Titles(cfg_));
    } else if (s->object == w::kObjectConfig) {
      sent = s->Reply(*this, CONFIG_LOGGED_IN, {});
    } else {
      // The remaining kind of session needs protocol level 6 or more and a user with remote
      // control, otherwise it gets an error and ends. `user` is not null here, as the login has
      // passed.
      if (cfg_.protocolLevel < 6 || !user->remoteControl) {
        vornnet_error_t e;
        e.code = 5;
        s->Error(*this, e);
        break;
      }
      sent = s->Reply(*this, cfg_.remoteStatus, {});
    }
    if (!sent) break;

    // Changed by keep-alives alone, so they go out about once a second whatever other traffic
    // there is, up to one 250 ms wait late.
    uint64_t lastTx = Now();
    for (;;) {
      // False can mean a time-out, a closed socket or bad framing; the !got branch below finds out
      // which.
      const bool got = next(env, body, 250);
      if (!s->alive.load() || stop_.load()) break;
      if (cfg_.sendKeepAlives && !stall_.load() && Now() - lastTx >= 1000) {
        lastTx = Now();
        if (!s->Send(*this, w::Message(w::kKeepAlive, {}))) break;
      }
      if (!got) {
        // A poll slice without a message: go on unless the socket ended.
        pollfd pf{s->fd, POLLIN, 0};
        if (poll(&pf, 1, 0) > 0 && (pf.revents & (POLLHUP | POLLERR))) break;
        char peek;
        // A readable socket whose peek returns 0 bytes has been closed by the client. The peek
        // leaves waiting data in place for the next read.
        if (poll(&pf, 1, 0) > 0 && recv(s->fd, &peek, 1, MSG_PEEK | MSG_DONTWAIT) == 0) break;
        // A malformed envelope stays in buf, so parsing again tells it from a plain time-out.
        if (w::ParseEnvelope(buf.data(), buf.size(), env) == w::Parse::Malformed) break;
        continue;
      }
      if (env.type == w::kKeepAlive) continue;
      if (env.type != w::kRequest || body.size() < 4) break;
      const uint16_t code = plat::ReadLE16(body.data());
      const uint8_t* a = body.data() + 4;
      const size_t an = body.size() - 4;
      const int want = ArgsSize(code);
      if (want == -2 || (want >= 0 && an != size_t(want))) break;
      // Cleared by a handler to end the session. Requests that are merely refused, such as a play
      // for an unknown channel, leave it set.
      bool good = true;
      switch (code) {
        case w::kReqPlay: {
          const uint8_t content = a[0], channel = a[1];
          if (content == CONTENT_VIDEO) {
            const bool screen = channel == kRemoteScreenChannel && cfg_.remoteScreen;
            if ((channel < 1 || channel > cfg_.channels) && !screen) {
              vornnet_error_t e;
              e.kind = 6;
              e.code = 0x11002;  // disabled channel
              s->Error(*this, e);
              break;
            }
            // A request that names one of the streams (its encoding,
            // rate, resolution and quality) plays that stream.
            const uint8_t* q = a + 8;
            for (const StreamOffer& o : Streams(cfg_))
              if (q[6] == o.encoding && q[11] == o.fps && q[12] == o.resolution && q[13] == o.quality) {
                // The number is shown in play acknowledgements and the stream list; what
                // StreamLoop sends follows cfg_. Without a match the earlier choice stays, 1 at
                // first.
                s->playStream.store(o.number);
                break;
              }
            std::vector<uint8_t> ack(kPlayAckSize, 0);
            ack[132] = uint8_t(s->playStream.load());
            good = s->Reply(*this, ACK_PLAYVIDEO, ack) && s->Reply(*this, ACK_RESOLUTION_MAP, ResolutionMap(cfg_));
          } else {
            good = s->Reply(*this, ACK_PLAY_AUDIO, std::vector<uint8_t>(kAudioAckSize, 0));
            if (content == CONTENT_MIC) {
              // Microphone sound comes from the client, so the event is noted and no stream thread
              // starts.
              RecordTalk(channel, TalkEvent{TalkEvent::Play, s->id, {}});
              break;
            }
          }
          // Audio keys start at 1000 because a channel is one byte: video 3 is key 3, its audio
          // 1003, and the two ranges cannot meet.
          const int key = content == CONTENT_AUDIO ? 1000 + channel : channel;
          std::lock_guard<std::mutex> lock(s->streamMu);
          // A repeated play is acknowledged again but does not start a second thread.
          if (s->streams.count(key)) break;
          auto stop = std::make_shared<std::atomic<bool>>(false);
          Session::Stream st;
          st.stop = stop;
          st.thread = std::thread([this, s, channel, content, stop] {
            StreamLoop(s, channel, content == CONTENT_AUDIO, stop);
          });
          s->streams[key] = std::move(st);
          break;
        }
        case w::kReqStop: {
          if (a[0] == CONTENT_MIC) {
            RecordTalk(a[1], TalkEvent{TalkEvent::Stop, s->id, {}});
            good = s->Reply(*this, ACK_STOPVIDEO, std::vector<uint8_t>(kStopAckSize, 0));
            break;
          }
          const int key = a[0] == CONTENT_AUDIO ? 1000 + a[1] : a[1];
          // The thread is moved out and joined after streamMu is released. The join comes before
          // the reply, so no frame of this stream follows the acknowledgement.
          std::thread t;
          {
            std::lock_guard<std::mutex> lock(s->streamMu);
            auto it = s->streams.find(key);
            if (it != s->streams.end()) {
              it->second.stop->store(true);
              t = std::move(it->second.thread);
              s->streams.erase(it);
            }
          }
          if (t.joinable()) t.join();
          good = s->Reply(*this, ACK_STOPVIDEO, std::vector<uint8_t>(kStopAckSize, 0));
          break;
        }
        case w::kReqStreamInfo: good = s->Reply(*this, ACK_STREAM_LIST, StreamList(cfg_, s->playStream.load())); break;
        case w::kReqPlayStream: {
          const int32_t stream = int32_t(plat::ReadLE32(a + 4));
          // A number outside the offered streams gets no reply, and the session goes on.
          if (stream < 1 || stream > int(Streams(cfg_).size())) break;
          s->playStream.store(stream);
          std::vector<uint8_t> ack(kPlayAckSize, 0);
          ack[132] = uint8_t(stream);
          good = s->Reply(*this, ACK_PLAYVIDEO, ack);
          break;
        }
        case w::kReqServerTime: {
          std::vector<uint8_t> t;
          const int64_t wall = WallMs();
          // A configured time fixes the seconds, while the microseconds keep running with the real
          // clock. A negative zone travels as two's complement: -60 becomes 0xFFFFFFC4.
          w::AppendU32(t, cfg_.serverTimeSeconds ? cfg_.serverTimeSeconds : uint32_t(wall / 1000));
          w::AppendU32(t, uint32_t(wall % 1000) * 1000);
          w::AppendU32(t, uint32_t(cfg_.timeZoneMinutes));
          w::AppendU32(t, cfg_.daylight);
          good = s->Reply(*this, ACK_SERVER_TIME, t);
          break;
        }
        case w::kReqDeviceName: {
          good = s->Reply(*this, ACK_DEVICE_NAME, DeviceNames(cfg_, plat::ReadLE32(a)));
          break;
        }
        case w::kReqBookmarks: {
          std::vector<uint8_t> b(12, 0);
          std::lock_guard<std::mutex> lock(mu_);
          b[4] = uint8_t(bookmarks_.size());
          for (auto& e : bookmarks_) b.insert(b.end(), e.begin(), e.end());
          good = s->Reply(*this, ACK_BOOKMARK, b);
          break;
        }
        case w::kReqAddBookmark: {
          std::lock_guard<std::mutex> lock(mu_);
          // Bookmarks belong to the simulator, not to the session, so clients see those of the
          // others. A 21st is dropped, which keeps the count within its one byte in the
          // kReqBookmarks reply.
          if (bookmarks_.size() < 20) bookmarks_.emplace_back(a, a + an);
          break;
        }
        case w::kReqFisheye: {
          const std::vector<std::vector<uint8_t>> files = ConfigFiles();
          good = s->Reply(*this, ACK_FISHEYE_INFO,
                          FisheyeRecord(files.empty() ? std::vector<uint8_t>() : files[0], int(plat::ReadLE32(a)),
                                        uint8_t(cfg_.fisheye.viewMode)));
          break;
        }
        case w::kReqUserStatus: {
          std::vector<uint8_t> u;
          // A setting of 0 or more overrides the number of sessions now logged in, which includes
          // this one.
          w::AppendU32(u, uint32_t(cfg_.connectedUsers >= 0 ? cfg_.connectedUsers : loggedIn_.load()));
          good = s->Reply(*this, ACK_USER_STATUS, u);
          break;
        }
        case w::kReqContentList: good = s->Reply(*this, ACK_CONTENT_INFO, ContentInfo(cfg_)); break;
        case w::kReqOpenSite: good = s->Reply(*this, ACK_OPENSITE, {}); break;
        case w::kReqSiteList: good = s->Reply(*this, ACK_SITE_LIST, SiteList(cfg_)); break;
        case w::kReqSiteInfo: {
          std::vector<uint8_t> info(604, 0);
          plat::WriteLE16(&info[8], cfg_.siteStatus);
          // Without a configured name the first 24 bytes of the request come back in the field at
          // 36. Byte 59 = 36 + 23, its last, is then cleared, since the client's bytes may lack a
          // terminator.
          if (cfg_.siteName.empty()) std::memcpy(&info[36], a, 24);
          else PutField(&info[36], 24, cfg_.siteName);
          info[59] = 0;
          std::snprintf(reinterpret_cast<char*>(&info[220]), 32, "devsim");
          std::vector<ContentEntry> entries = cfg_.siteContents;
          if (entries.empty()) entries.push_back({0, EncodingType(cfg_.codec), 0, 1, ""});
          plat::WriteLE32(&info[464], uint32_t(entries.size()));
          for (const ContentEntry& e : entries) {
            const std::vector<uint8_t> bytes = EntryBytes(e);
            info.insert(info.end(), bytes.begin(), bytes.end());
          }
          good = s->Reply(*this, ACK_SITE_INFO, info);
          break;
        }
        case w::kReqNvsChannels: good = s->Reply(*this, ACK_NVS_CHANNELS, NvsChannels(cfg_)); break;
        case w::kReqServiceChannels: {
          // The size is variable, so the count is read once at least 4 bytes are known to be
          // there, and it is held to its limit before it enters the sum.
          if (an < 4 || plat::ReadLE32(a) > w::kMaxServiceChannels || an != 4 + plat::ReadLE32(a)) {
            good = false;
            break;
          }
          std::vector<uint8_t> ack(kPlayAckSize, 0);
          ack[132] = 1;
          good = s->Reply(*this, ACK_PLAYVIDEO, ack);
          break;
        }
        case w::kReqTalkAudio:
          // The length at byte 8 must match what follows exactly: 160 bytes of sound need an
          // argument size of 172. The && order keeps the reads behind the size test.
          good = an >= 12 && plat::ReadLE32(a + 8) <= w::kMaxTalkAudio && an == 12 + plat::ReadLE32(a + 8);
          if (good) RecordTalk(int32_t(plat::ReadLE32(a)), TalkEvent{TalkEvent::Audio, s->id, {a + 12, a + an}});
          break;
        case w::kReqGetConfig: {
          const std::vector<std::vector<uint8_t>> files = ConfigFiles();
          std::vector<uint8_t> b;
          w::AppendU32(b, uint32_t(std::min<size_t>(files.size(), 2)));
          w::AppendU32(b, files.empty() ? 0 : uint32_t(files[0].size()));
          w::AppendU32(b, files.size() > 1 ? uint32_t(files[1].size()) : 0);
          if (!files.empty()) b.insert(b.end(), files[0].begin(), files[0].end());
          if (files.size() > 1) b.insert(b.end(), files[1].begin(), files[1].end());
          good = s->Reply(*this, CONFIG_FILES, b);
          break;
        }
        case w::kReqSetConfig: {
          if (an < 12) {
            good = false;
            break;
          }
          const uint32_t count = plat::ReadLE32(a), s1 = plat::ReadLE32(a + 4), s2 = plat::ReadLE32(a + 8);
          // Both sizes are limited before they are added, so large 32-bit values cannot wrap to a
          // matching total.
          if (count < 1 || count > 2 || s1 > w::kMaxConfigFile || s2 > w::kMaxConfigFile ||
              an != 12 + size_t(s1) + s2) {
            good = false;
            break;
          }
          std::vector<std::vector<uint8_t>> files{{a + 12, a + 12 + s1}};
          if (count == 2) files.emplace_back(a + 12 + s1, a + 12 + s1 + s2);
          SetConfigFiles(files);
          good = s->Reply(*this, CONFIG_APPLIED, {});
          break;
        }
        case w::kReqPtz: {
          vornnet_ptz_request r;
          if (!w::DecodePtzRequest(a, an, r)) {
            good = false;
            break;
          }
          // A close is recorded by AnswerPtz but gets no reply.
          if (r.operation == PTZ_CLOSE) {
            AnswerPtz(s->id, r);
            break;
          }
          good = s->Reply(*this, ACK_PTZ, w::EncodePtzReply(AnswerPtz(s->id, r)));
          break;
        }
        case w::kReqLogout:
          // The reply goes out first; clearing `good` then ends the session through the common
          // path.
          s->Reply(*this, ACK_LOGOUT, {});
          good = false;
          break;
        default: break;  // camera, mouse, acks, pulling mode, aux: recorded only
      }
      if (!good) break;
    }
  } while (false);

  // Clearing `alive` and shutting the socket down make a stream thread that waits in a send give
  // up, so the joins below are short. The map is swapped out under the lock and the joins run
  // without it.
  s->alive.store(false);
  shutdown(s->fd, SHUT_RDWR);
  std::map<int, Session::Stream> streams;
  {
    std::lock_guard<std::mutex> lock(s->streamMu);
    streams.swap(s->streams);
  }
  for (auto& [key, st] : streams) {
    st.stop->store(true);
    if (st.thread.joinable()) st.thread.join();
  }
  {
    // Waits for a send that SendRawToAll may still have under way, so the descriptor is not closed
    // in the middle of it.
    std::lock_guard<std::mutex> lock(s->sendMu);
    close(s->fd);
  }
  if (s->loggedIn) loggedIn_.fetch_sub(1);
  std::lock_guard<std::mutex> lock(mu_);
  for (size_t i = 0; i < live_.size(); ++i)
    if (live_[i] == s) {
      live_.erase(live_.begin() + long(i));
      break;
    }
  // Last, with mu_ still held: after it the thread has nothing left but to release the lock and
  // return, which AcceptLoop counts on when it joins.
  s->finished.store(true);
}

void DeviceSimulator::RecordTalk(int channel, TalkEvent event) {
  // The file gets sound alone and is appended to, so several talks on a channel follow each other.
  // talk_ keeps the play and stop events as well, in the order they are recorded.
  if (!cfg_.talkOutDir.empty() && event.kind == TalkEvent::Audio) {
    const std::string path = cfg_.talkOutDir + "/talk-" + std::to_string(channel) + ".bin";
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
      std::fwrite(event.bytes.data(), 1, event.bytes.size(), f);
      std::fclose(f);
    }
  }
  std::lock_guard<std::mutex> lock(mu_);
  talk_[channel].push_back(std::move(event));
}

std::vector<TalkEvent> DeviceSimulator::TalkAudio(int channel) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto found = talk_.find(channel);
  return found == talk_.end() ? std::vector<TalkEvent>{} : found->second;
}

std::vector<uint8_t> DeviceSimulator::TalkBytes(int channel) const {
  std::vector<uint8_t> out;
  for (const TalkEvent& e : TalkAudio(channel))
    if (e.kind == TalkEvent::Audio) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
  return out;
}

void DeviceSimulator::StreamLoop(std::shared_ptr<Session> s, int channel, bool audio,
                                 std::shared_ptr<std::atomic<bool>> stop) {
  auto stopped = [&] { return !s->alive.load() || stop_.load() || stop->load(); };
  // Video comes from the shared clip when there is one, else from an encoder
  // of this stream's own.
  const Clip* clip = audio ? nullptr : clip_.get();
  std::unique_ptr<Encoder> enc;
  std::unique_ptr<PacketFile> tee;
  if (!audio) {
    if (!clip) {
      enc = Encoder::Create(cfg_.codec, cfg_.width, cfg_.height, cfg_.fps);
      if (!enc) return;
    }
    // The exchange lets one video stream win the file, so packets of two streams never mix in it.
    if (!cfg_.teePath.empty() && !teeTaken_.exchange(true))
      tee = PacketFile::Create(cfg_.teePath, cfg_.codec, cfg_.width, cfg_.height, cfg_.fps);
  }
  uint32_t standard = 0;
  uint8_t resolution = ResolutionCode(cfg_.width, cfg_.height, standard);
  // Interlaced mode swaps code 3 for 4 and 7 for 8, for standard 0 alone; other sizes keep their
  // code.
  if (cfg_.interlaced && standard == 0 && (resolution == 3 || resolution == 7)) resolution = resolution == 3 ? 4 : 8;
  // Frame i is due i periods after the start; a period is `periodMs` / `periodDiv`
  // milliseconds, which keeps a clip's 30000/1001 rate exact.
  const bool trueSpeech = audio && cfg_.audioCodec == 1 && cfg_.trueSpeech.size() >= 32;
  // At 25 fps frame 3 is due 3 * 1000 / 25 = 120 ms after the start. A 30000/1001 clip has
  // periodMs 1001000 and periodDiv 30000, so frame 1 is due at 33 ms and frame 30 at 1001 ms.
  // TrueSpeech packets come every 30 ms, mu-law ones every 20.
  const uint64_t periodMs = audio ? (trueSpeech ? 30 : 20) : clip ? 1000 * uint64_t(clip->RateDen()) : 1000;
  const uint64_t periodDiv = audio ? 1 : clip ? uint64_t(clip->RateNum()) : uint64_t(cfg_.fps);
  const uint64_t start = Now();
  for (int64_t i = 0; !stopped(); ++i) {
    // Due times count from the start and not from the frame before, so rounding does not add up,
    // and a late stream sends without waiting until it has caught up.
    const uint64_t due = start + uint64_t(i) * periodMs / periodDiv;
    while (Now() < due && !stopped()) SleepMs(std::min<uint64_t>(due - Now(), kStopCheckMs));
    if (stopped()) break;
    const int64_t wall = WallMs();
    std::vector<Packet> made;  // the audio block or the encoder's packets
    // Points into `made` or into the shared clip, so `made` must not change once the pointers are
    // taken.
    std::vector<const Packet*> packets;
    if (trueSpeech) {
      // The configured sound repeats: 96 bytes hold 3 frames, so packet 4 starts at 4 % 3 * 32 =
      // 32.
      const size_t frames = cfg_.trueSpeech.size() / 32, at = size_t(i) % frames * 32;
      Packet p;
      p.data.assign(cfg_.trueSpeech.begin() + long(at), cfg_.trueSpeech.begin() + long(at + 32));
      made.push_back(std::move(p));
    } else if (audio) {
      Packet p;
      // 160 samples are 20 ms at 8000 a second. The sine's argument runs on from i * 160 + k, so
      // the 440 Hz tone has no break between packets.
      p.data.resize(160);
      for (int k = 0; k < 160; ++k)
        p.data[size_t(k)] = MuLaw(int16_t(8000 * std::sin(2 * M_PI * 440 * double(i * 160 + k) / 8000)));
      made.push_back(std::move(p));
    } else if (clip) {
      // Wrapping lands on the clip's first frame, a key frame.
      packets.push_back(&clip->Packets()[size_t(i) % clip->Packets().size()]);
    } else {
      made = enc->Encode(i, channel, wall);
    }
    for (const Packet& p : made) packets.push_back(&p);
    for (const Packet* packet : packets) {
      const Packet& p = *packet;
      // Written before the silence test, so the file goes on growing while clients get nothing.
      if (tee) tee->Write(p);
      if (silence_.load()) continue;
      FrameHeader h;
      h.content = audio ? kFrameAudio : kFrameVideo;
      h.version = cfg_.headerVersion;
      h.channel = uint8_t(channel);
      h.encoding = audio ? 0 : EncodingType(cfg_.codec);
      h.keyFrame = p.key ? 1 : 0;
      h.seconds = uint32_t(wall / 1000);
      h.micros = uint32_t(wall % 1000) * 1000;
      if (audio) {
        h.word52 = 1;     // mu-law
        h.word56 = 8000;  // samples a second
      } else {
        h.resolution = resolution;
        h.standard = standard;
        // A channel named in the PTZ table says in its pictures that it has a
        // PTZ camera, as the panel's PTZ command asks.
        const auto ptz = cfg_.ptz.find(channel);
        if (ptz != cfg_.ptz.end() && ptz->second.present) h.attribute = 1;
      }
      // Data: the prefix of the coded types, the payload, the GPS block, the
      // camera title.
      std::vector<uint8_t> data(audio ? 0 : kVideoPrefixSize, 0);
      data.insert(data.end(), p.data.begin(), p.data.end());
      if (!audio && cfg_.gps) {
        h.pictureFlags |= kPictureFlagGps;
        data.resize(data.size() + kGpsBlockSize);
        WriteGpsBlock(*cfg_.gps, data.data() + data.size() - kGpsBlockSize);
      }
      // Versions 3 and 4 carry the title in a fixed field padded with zeros. From 5 on the text
      // comes first and its length last, so "Gate" is sent as its four letters and the byte 4.
      // Below 3 there is no title.
      if (cfg_.headerVersion >= 3 && cfg_.headerVersion <= 4) {
        std::vector<uint8_t> title(kFixedTitleSize, 0);
        std::memcpy(title.data(), cfg_.title.data(), std::min(cfg_.title.size(), kFixedTitleSize - 1));
        data.insert(data.end(), title.begin(), title.end());
      } else if (cfg_.headerVersion >= 5) {
        const size_t n = std::min<size_t>(cfg_.title.size(), 255);
        data.insert(data.end(), cfg_.title.begin(), cfg_.title.begin() + long(n));
        data.push_back(uint8_t(n));
      }
      h.dataLength = uint32_t(data.size());
      // A corrupt frame waits for a video frame.
      const bool corruptWaits = audio && frameFault_.load() == int(Fault::CorruptFrame);
      // The exchange takes the fault away, so it spoils one frame, of whichever stream comes
      // first.
      const int fault = corruptWaits ? 0 : frameFault_.exchange(0);
      if (fault == int(Fault::CorruptFrame) && !p.data.empty())
        w::RandomBytes(data.data() + kVideoPrefixSize, p.data.size());
      // The header now promises one byte more than follows; a short frame promises one fewer. The
      // message is built from the real body in both cases, so its envelope still fits.
      if (fault == int(Fault::TruncatedFrame)) h.dataLength += 1;
      if (fault == int(Fault::ShortFrame)) h.dataLength -= 1;
      std::vector<uint8_t> body(4 + kFrameHeaderSize);
      body[0] = audio ? CONTENT_AUDIO : CONTENT_VIDEO;
      BuildFrameHeader(h, body.data() + 4);
      body.insert(body.end(), data.begin(), data.end());
      if (fault == int(Fault::GarbageFrame)) {
        body.assign(body.size(), 0);
        // The envelope stays valid and the whole body is noise. Send is used because SendFrame
        // would write a proper header over it.
        w::RandomBytes(body.data(), body.size());
        if (!s->Send(*this, w::Message(w::kFrame, body))) break;
      } else if (!s->SendFrame(*this, h, body)) {
        // Leaves the packet loop alone; the failed send has cleared `alive`, which ends the outer
        // loop.
        break;
      }
      framesSent_.fetch_add(1);
    }
  }
}

}  // namespace devsim
