// The network library against the device simulator over 127.0.0.1.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "imports/vornnet/rtsp_live_net_ctl.h"
#include "imports/vornnet/wire.h"
#include "tests/imports/vornnet/collector.h"
#include "tools/devsim/device_sim.h"

using namespace vornnet;
using devsim::Codec;
using devsim::DeviceSimulator;
using devsim::Fault;
using devsim::SimConfig;

namespace {

// Requests that get no reply may reach the simulator after later replies came
// back, so their record is waited for rather than read at once.
bool Eventually(const std::function<bool()>& pred, int ms = 5000) {
  // With the default 5000 ms this makes up to 1000 checks, 5 ms apart. Only the sleeps are
  // counted, so a slow predicate stretches the real wait beyond ms.
  for (int waited = 0; waited < ms; waited += 5) {
    if (pred()) return true;
    usleep(5000);
  }
  // One last look after the final sleep, so a condition that turned true during it still counts.
  return pred();
}

// Shared by the simulator's user in Config and the default argument of Client::Open, so a client
// opened without a password of its own logs in successfully.
const char* kPassword = "Tr0ub4dor&3-loopback";

// True once something accepts TCP connections on 127.0.0.1:`port`.
bool Listening(uint16_t port) {
  // SOCK_CLOEXEC keeps the probe's descriptor out of child processes, such as those Capture and
  // TmpDir start.
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The connect further down has no timeout. None is needed on loopback, where a port nobody
  // listens on refuses the connection at once.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

// An unset variable and an empty one are treated alike: both fall back to /tmp. The folder is
// created again on each call, which mkdir -p makes harmless.
std::string TmpDir() {
  const char* d = std::getenv("VORN_TEST_TMP");
  std::string dir = d && *d ? d : "/tmp";
  // One folder per process, so runs of the same build never share files.
  dir += "/vornnet-" + std::to_string(getpid());
  // The single quotes let the folder name hold spaces. A name with a single quote in it would end
  // the quoting early.
  std::string cmd = "mkdir -p '" + dir + "'";
  if (std::system(cmd.c_str()) != 0) return "/tmp";
  return dir;
}

// Returns what the command wrote to standard output. The exit status is dropped and a failed popen
// gives an empty string, so callers notice a missing tool by comparing the number of lines with
// the number of frames they hold.
std::string Capture(const std::string& cmd) {
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// The baseline device: one user, everything else at the simulator's defaults. Tests change their
// own copy before Start.
SimConfig Config() {
  SimConfig c;
  c.users.push_back(devsim::MakeUser("admin", kPassword));
  return c;
}

// Short limits keep the failure tests quick. The keep-alive period has to stay well below the idle
// limit: at 300 ms against 2000 ms, six periods fit into one idle window. RestartAndSilence sleeps
// past these 2000 ms, so raising idleMs means raising that sleep too.
CNetCtrlBase::Timeouts Quick() {
  CNetCtrlBase::Timeouts t;
  t.connectMs = 1500;
  t.idleMs = 2000;
  t.keepAliveMs = 300;
  t.sendMs = 1000;
  return t;
}

// A live object with the collector attached and the login started.
struct Client {
  // Outlives the network object: the destructor body below destroys net first, and members go only
  // after that body has run, so no callback finds a dead collector.
  Collector collector;
  CVornLiveNetCtl* net = nullptr;

  // True means the login was started, not that it succeeded; the outcome arrives later as a
  // message in the collector. On false, net may still be set, and the destructor then cleans it
  // up.
  bool Open(uint16_t port, uint32_t key, const char* password = kPassword) {
    if (!CreateVornLiveNetCtl(&net, "127.0.0.1", port, "admin", password, UNIT_COMPANY_DEFAULT, 0)) return false;
    // Collector, key and timeouts go in before Login, because the library's thread may deliver
    // messages as soon as the login runs. Attached later, the first replies could be missed or
    // carry another key.
    collector.Attach(net);
    net->SetUserDefinedValue(key);
    net->SetTimeouts(Quick());
    return net->Login("admin", password, 1) == 0;
  }
  ~Client() {
    // Null when creation failed. Tests that destroy the object themselves pass the address of net,
    // and this check relies on the destroy call clearing it; otherwise the object would be
    // destroyed twice.
    if (net) {
      net->Disconnect();
      DestroyVornLiveNetCtl(&net);
    }
  }
};

// The ids of this process's threads.
std::set<std::string> ThreadIds() {
  // Linux lists each thread of a process as a directory under /proc/self/task, named by its thread
  // id.
  std::set<std::string> ids;
  std::error_code ec;
  // With the error code overload, a folder that cannot be opened gives an empty set instead of an
  // exception.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec))
    ids.insert(task.path().filename().string());
  return ids;
}

// Checks after each test that the library left nothing behind: no threads, no messages, no payload
// blocks. Locals of a test body, its Client and simulator among them, are destroyed before
// TearDown runs, so their clean-up is part of what gets checked.
class NetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ThreadSanitizer starts a thread of its own with the process's first
    // new thread; one started here first keeps that one out of the census.
    std::thread([] {}).join();
    // Threads alive at this point belong to the process rather than to the test, and
    // ThreadsStarted leaves them out.
    threadsBefore_ = ThreadIds();
  }
  void TearDown() override {
    // An object destroyed from its own callback ends its thread on its own;
    // the test waits for that, so nothing of it outlives the process's exit.
    EXPECT_TRUE(Eventually([&] { return ThreadsStarted() == 0; }, 10000))
        << ThreadsStarted() << " threads the test started are still running";
    // Both counters are read after the threads have ended, since a running thread could still hold
    // a message. They are process-wide, so a leak in one test would also show in the ones after
    // it.
    EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
    EXPECT_EQ(VornOutstandingBlocks(), 0);
  }
  // Threads running now that did not run when the test began.
  size_t ThreadsStarted() const {
    // Ids are compared, not totals. If threads 1 and 2 ran before and 1 and 3 run now, the total
    // is unchanged, yet one thread was started.
    size_t started = 0;
    for (const std::string& id : ThreadIds()) started += threadsBefore_.count(id) == 0;
    return started;
  }
  std::set<std::string> threadsBefore_;
};

}  // namespace

TEST_F(NetTest, LoginRepliesOnLibraryThreadWithEachObjectsKey) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  // The edge values of a 32-bit key: all bits set, zero, and the largest signed value. The first
  // shows that no bit is lost, whether the key is read as signed or unsigned.
  const uint32_t keys[] = {uint32_t(-1), 0, 0x7FFFFFFF};
  {
    Client clients[3];
    // All three logins are started before any reply is awaited, so the sessions overlap and a key
    // mixed up between objects would show.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(clients[i].Open(sim.Port(), keys[i]));
    for (int i = 0; i < 3; ++i) {
      Client& c = clients[i];
      // The content list comes after the connect reply, so once it is here the connect reply can
      // be read without a wait of its own.
      ASSERT_TRUE(c.collector.WaitReply(ACK_CONTENT_INFO)) << i;
      auto connect = c.collector.Of(VORNNET_MSG_REPLY, ACK_CONNECT);
      ASSERT_EQ(connect.size(), 1u);
      ASSERT_EQ(connect[0].payload.size(), kLoginEndSize);
      EXPECT_EQ(GetU32(connect[0].payload.data() + login_end::kProtocolLevel), 6u);
      for (const Seen& s : c.collector.All()) {
        EXPECT_EQ(s.userValue, keys[i]);
        EXPECT_EQ(int32_t(s.userValue), int32_t(keys[i]));
        EXPECT_EQ(s.sender, c.net);
        // Callbacks must not run on the thread that called Login, which is this one.
        EXPECT_NE(s.thread, std::this_thread::get_id());
      }
      EXPECT_EQ(c.net->GetLoginState(), LOGIN_DONE);
      EXPECT_GE(c.net->GetState(), NET_STATE_CONNECTED);
      EXPECT_EQ(c.net->GetDeviceType(), 1);
      EXPECT_EQ(c.net->GetChannelCount(), 1);
      msg_login_end end;
      EXPECT_EQ(c.net->GetLoginEndMsg(&end), 1);
    }
  }
}

TEST_F(NetTest, WrongPasswordGivesCode2AndNoPasswordCrossesTheWire) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  {
    // An accepted login goes first, so the bytes searched at the end cover a successful login as
    // well as a refused one.
    Client good;
    ASSERT_TRUE(good.Open(sim.Port(), 1));
    ASSERT_TRUE(good.collector.WaitReply(ACK_CONNECT));
    Client bad;
    ASSERT_TRUE(bad.Open(sim.Port(), 2, "wrong-password"));
    ASSERT_TRUE(bad.collector.WaitError());
    // Time for a second error to turn up; without it the check for exactly one could pass too
    // early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto errors = bad.collector.Of(VORNNET_MSG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].error.code, MON_ERR_WRONG_PASSWORD);
    EXPECT_TRUE(bad.collector.Of(VORNNET_MSG_REPLY).empty());
    EXPECT_EQ(bad.net->GetLastErrorNo(), uint32_t(MON_ERR_WRONG_PASSWORD));
  }
  // Read after both clients are gone, so everything they sent up to their disconnect can be part
  // of the search.
  const std::vector<uint8_t> wire = sim.ReceivedBytes();
  ASSERT_FALSE(wire.empty());
  // A plain byte search over all received data, so a password would be found at any offset and
  // inside any kind of message.
  for (const std::string& secret : {std::string(kPassword), std::string("wrong-password")}) {
    auto it = std::search(wire.begin(), wire.end(), secret.begin(), secret.end());
    EXPECT_EQ(it, wire.end()) << "password on the wire";
  }
}

// Play for each codec and header version: the header's encoding, key flag and
// payload size match what ffprobe reads from the same packets, and the title
// comes back as sent.
TEST_F(NetTest, FramesMatchFfprobeForEveryCodecAndHeaderVersion) {
  // Four codecs times three header versions, 12 runs, each with its own simulator and its own tee
  // file.
  struct Case {
    Codec codec;
    uint8_t encoding;
    uint8_t version;
  } cases[] = {
      {Codec::H264, kEncH264, 2},  {Codec::H264, kEncH264, 3},  {Codec::H264, kEncH264, 5},
      {Codec::H265, kEncH265, 2},  {Codec::H265, kEncH265, 3},  {Codec::H265, kEncH265, 5},
      {Codec::Mpeg4, kEncMpeg4, 2}, {Codec::Mpeg4, kEncMpeg4, 3}, {Codec::Mpeg4, kEncMpeg4, 5},
      {Codec::Mjpeg, kEncJpeg, 2}, {Codec::Mjpeg, kEncJpeg, 3}, {Codec::Mjpeg, kEncJpeg, 5},
  };
  const std::string title10 = "TenBytes!!";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(devsim::CodecName(c.codec)) + " v" + std::to_string(c.version));
    SimConfig cfg = Config();
    cfg.codec = c.codec;
    cfg.headerVersion = c.version;
    // The version 5 title has ten characters and is checked together with the trailer's length.
    // The shorter one serves versions 2 and 3, and only version 3 checks it.
    cfg.title = c.version >= 5 ? title10 : "Door";
    cfg.teePath = TmpDir() + "/tee-" + devsim::CodecName(c.codec) + "-" + std::to_string(c.version);
    // The name repeats when a test is run again in the same process, so an old file is removed
    // before ffprobe could read packets from it.
    std::remove(cfg.teePath.c_str());
    DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(cfg));
    std::vector<Seen> frames;
    {
      Client cl;
      ASSERT_TRUE(cl.Open(sim.Port(), 7));
      ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
      ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, 1, 1), 0);
      ASSERT_TRUE(cl.collector.WaitFrames(12));
      EXPECT_EQ(cl.net->GetState(), NET_STATE_PLAYING);
      // The frames are copied only after the stop is acknowledged, and they stay valid outside
      // this block because the collector hands out copies of its own.
      ASSERT_EQ(cl.net->Stop(CONTENT_VIDEO, 1), 0);
      ASSERT_TRUE(cl.collector.WaitReply(ACK_STOPVIDEO));
      frames = cl.collector.Of(VORNNET_MSG_FRAME);
    }
    // Nothing writes to the tee file any more once the simulator has stopped, so ffprobe reads a
    // file at rest.
    sim.Stop();
    const std::string probe =
        Capture("ffprobe -v error -show_entries packet=size,flags -of csv=p=0 '" + cfg.teePath + "'");
    std::vector<std::pair<size_t, bool>> packets;
    std::istringstream lines(probe);
    // ffprobe prints one line per packet, its size, a comma and then the flags. A line such as
    // 1234,K__ becomes the pair 1234 and true.
    for (std::string line; std::getline(lines, line);) {
      const size_t comma = line.find(',');
      if (comma == std::string::npos) continue;
      packets.emplace_back(std::stoul(line.substr(0, comma)), line.find('K', comma) != std::string::npos);
    }
    // The file may hold more packets than the client received, but never fewer. This also makes
    // packets[i] valid below, and it fails when ffprobe is missing and printed nothing.
    ASSERT_GE(packets.size(), frames.size());
    // Starting from zero, the strict comparison below also demands that the first stamp is above
    // zero.
    uint64_t lastStamp = 0;
    // Frame i is paired with packet i, which holds only if the client received the stream from its
    // first packet without a gap.
    for (size_t i = 0; i < frames.size(); ++i) {
      FrameHeader h;
      ASSERT_TRUE(ParseFrameHeader(frames[i].header, kFrameHeaderSize, h));
      EXPECT_EQ(h.content, kFrameVideo);
      EXPECT_EQ(h.encoding, c.encoding);
      EXPECT_EQ(h.channel, 1);
      EXPECT_EQ(h.resolution, 6);  // 352 x 288
      EXPECT_EQ(h.standard, 0u);
      EXPECT_GT(h.timestamp, lastStamp);
      lastStamp = h.timestamp;
      const auto& d = frames[i].data;
      ASSERT_EQ(h.dataLength, d.size());
      const size_t trailer = FrameTrailerSize(h, d.data(), d.size());
      // The payload is a fixed prefix, the codec's packet and a trailer that depends on the header
      // version. ffprobe sees only the middle part, so both ends are taken off before comparing.
      EXPECT_EQ(h.dataLength - kVideoPrefixSize - trailer, packets[i].first) << "frame " << i;
      EXPECT_EQ(h.keyFrame == 1, packets[i].second) << "frame " << i;
      if (c.version >= 5) {
        // Ten title characters plus one closing byte make a trailer of 11.
        ASSERT_EQ(trailer, title10.size() + 1);
        // From 11 before the end to 1 before the end: the ten title bytes without the closing
        // byte.
        EXPECT_EQ(std::string(d.end() - 11, d.end() - 1), title10);
      } else if (c.version >= 3) {
        // In versions 3 and 4 the title is zero-terminated text at the start of the last 24 bytes
        // of the data.
        EXPECT_STREQ(reinterpret_cast<const char*>(&d[d.size() - 24]), "Door");
      }
    }
    ASSERT_FALSE(frames.empty());
    // Read straight from the raw header rather than through ParseFrameHeader, so a parser that
    // looked in the wrong place would not hide a mistake.
    EXPECT_EQ(GetU32(frames[0].header + 112), 1u) << "the stream starts with a key frame";
  }
}

// The header bytes of received frames, decoded by Python's struct module,
// give the values the C++ builder wrote.
TEST_F(NetTest, HeaderLayoutAgreesWithPythonStruct) {
  SimConfig cfg = Config();
  cfg.headerVersion = 5;
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(cfg));
  std::vector<Seen> frames;
  {
    Client cl;
    ASSERT_TRUE(cl.Open(sim.Port(), 3));
    ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
    ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, 1, 1), 0);
    ASSERT_TRUE(cl.collector.WaitFrames(3));
    frames = cl.collector.Of(VORNNET_MSG_FRAME);
  }
  const std::string path = TmpDir() + "/headers.bin";
  {
    // The headers are written back to back without separators; the script below finds them by
    // stepping 128 bytes at a time.
    std::ofstream out(path, std::ios::binary);
    for (const auto& f : frames) out.write(reinterpret_cast<const char*>(f.header), kFrameHeaderSize);
  }
  // The < in each format means little-endian without padding, so the script states the layout on
  // its own, independently of any C++ struct. Byte 33 is masked with 127 because the encoding
  // takes only its low seven bits. The values must be printed in the same order as they are put
  // into want.
  const std::string script =
      "import struct,sys\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "for i in range(0,len(d),128):\n"
      "  h=d[i:i+128]\n"
      "  v=[struct.unpack_from('<B',h,0)[0],struct.unpack_from('<B',h,1)[0],struct.unpack_from('<B',h,2)[0],"
      "struct.unpack_from('<I',h,4)[0],struct.unpack_from('<B',h,33)[0]&127,struct.unpack_from('<I',h,44)[0],"
      "struct.unpack_from('<I',h,48)[0],struct.unpack_from('<I',h,60)[0],struct.unpack_from('<Q',h,72)[0],"
      "struct.unpack_from('<B',h,90)[0],struct.unpack_from('<I',h,92)[0],struct.unpack_from('<I',h,112)[0]]\n"
      "  print(' '.join(map(str,v)))\n";
  const std::string scriptPath = TmpDir() + "/headers.py";
  // The temporary stream is closed at the end of this statement, so the script is complete on disk
  // before python3 starts.
  std::ofstream(scriptPath) << script;
  std::istringstream lines(Capture("python3 '" + scriptPath + "' '" + path + "'"));
  size_t n = 0;
  for (std::string line; std::getline(lines, line); ++n) {
    // Stops the test before frames[n] could be read past its end if the script printed more lines
    // than there are frames.
    ASSERT_LT(n, frames.size());
    FrameHeader h;
    ParseFrameHeader(frames[n].header, kFrameHeaderSize, h);
    std::ostringstream want;
    // One-byte fields are cast to int, since a stream would print them as characters instead of
    // numbers.
    want << int(h.content) << ' ' << int(h.version) << ' ' << int(h.channel) << ' ' << h.status << ' '
         << int(h.encoding) << ' ' << h.seconds << ' ' << h.micros << ' ' << h.dataLength << ' ' << h.timestamp
         << ' ' << int(h.resolution) << ' ' << h.standard << ' ' << h.keyFrame;
    EXPECT_EQ(line, want.str());
    EXPECT_EQ(h.version, 5);
    EXPECT_EQ(h.encoding, kEncH264);
  }
  // Fewer lines than frames means that the script failed or stopped early; in that case the loop
  // alone would have checked nothing.
  EXPECT_EQ(n, frames.size());
}

// Table replies: the delivered count is the one the device wrote, and a count
// one above the entries sent is a malformed message.
TEST_F(NetTest, TableRepliesCarryTrueCountsAndBadCountsDropTheConnection) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  Client cl;
  ASSERT_TRUE(cl.Open(sim.Port(), 9));
  ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
  // The login brought a content list of its own. Clearing it here lets the counts below refer to
  // the replies sent by hand.
  cl.collector.Clear();
  // Builds a reply body: the kind, a zero word, the kind's own header and then the entries. Entry
  // bytes simply count up modulo 256, so a payload cut at the wrong offset shows in its values.
  auto reply = [](uint32_t kind, std::vector<uint8_t> header, size_t entries, size_t entrySize) {
    std::vector<uint8_t> b;
    wire::AppendU32(b, kind);
    wire::AppendU32(b, 0);
    b.insert(b.end(), header.begin(), header.end());
    for (size_t i = 0; i < entries * entrySize; ++i) b.push_back(uint8_t(i));
    return b;
  };
  // The entry count of a content list sits at the start of its 140-byte header. The stream list
  // below carries its count in the second byte of a 16-byte header instead.
  std::vector<uint8_t> h4(140, 0);
  h4[0] = 3;
  sim.SendToAll(wire::kReply, reply(ACK_CONTENT_INFO, h4, 3, kStreamEntrySize));
  std::vector<uint8_t> h10(16, 0);
  h10[1] = 2;
  sim.SendToAll(wire::kReply, reply(ACK_STREAM_LIST, h10, 2, kStreamListEntrySize));
  sim.SendToAll(wire::kReply, reply(ACK_SERVER_TIME, std::vector<uint8_t>(16, 5), 0, 0));
  sim.SendToAll(wire::kReply, reply(ACK_SERVER_TIME, {}, 0, 0));  // no payload: still 16 bytes
  std::vector<uint8_t> h12(8, 0);
  h12[0] = 1;
  sim.SendToAll(wire::kReply, reply(ACK_RESOLUTION_MAP, h12, 1, kResolutionEntrySize));
  // Replies arrive in the order they were sent, so waiting for the last one makes all the earlier
  // ones available.
  ASSERT_TRUE(cl.collector.WaitReply(ACK_RESOLUTION_MAP));
  auto info = cl.collector.Of(VORNNET_MSG_REPLY, ACK_CONTENT_INFO);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_EQ(info[0].count, 3u);
  EXPECT_EQ(info[0].payload.size(), 3 * kStreamEntrySize);
  // 395 modulo 256 is 139. Finding it at index 395 shows that the payload starts at the first
  // entry, with the header removed, and that it is whole beyond 256 bytes.
  EXPECT_EQ(info[0].payload[395], uint8_t(395));
  auto list = cl.collector.Of(VORNNET_MSG_REPLY, ACK_STREAM_LIST);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].count, 2u);
  EXPECT_EQ(list[0].payload.size(), 40u);
  auto times = cl.collector.Of(VORNNET_MSG_REPLY, ACK_SERVER_TIME);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[0].payload, std::vector<uint8_t>(16, 5));
  // The reply without a payload is delivered as 16 zero bytes, so a callback can always read the
  // full size.
  EXPECT_EQ(times[1].payload, std::vector<uint8_t>(16, 0));

  h4[0] = 4;  // one more than sent
  sim.SendToAll(wire::kReply, reply(ACK_CONTENT_INFO, h4, 3, kStreamEntrySize));
  ASSERT_TRUE(cl.collector.WaitError());
  auto errors = cl.collector.Of(VORNNET_MSG_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].error.code, MON_ERR_SOCKET_ERROR);
  // Still the one from before: the malformed list was not delivered, not even in part.
  EXPECT_EQ(cl.collector.Of(VORNNET_MSG_REPLY, ACK_CONTENT_INFO).size(), 1u);
}

// Each fault gives exactly one error message with the documented code.
TEST_F(NetTest, EachFaultGivesExactlyOneErrorWithItsCode) {
  struct Case {
    const char* name;
    Fault fault;
    uint32_t code;
  } cases[] = {
      {"drop", Fault::Drop, MON_ERR_DISCONNECTED},
      {"garbage frame", Fault::GarbageFrame, MON_ERR_SOCKET_ERROR},
      {"length one above", Fault::TruncatedFrame, MON_ERR_SOCKET_ERROR},
      {"length one below", Fault::ShortFrame, MON_ERR_SOCKET_ERROR},
      {"stall", Fault::Stall, MON_ERR_DISCONNECTED},
      {"refused login", Fault::RefuseLogin, MON_ERR_LOGIN_REFUSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(Config()));
    // A refusal has to be in place before the login. The other faults need a running stream and
    // are set off after the first frames.
    if (c.fault == Fault::RefuseLogin) sim.Inject(c.fault);
    Client cl;
    ASSERT_TRUE(cl.Open(sim.Port(), 11));
    if (c.fault != Fault::RefuseLogin) {
      ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
      ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, 1, 1), 0);
      ASSERT_TRUE(cl.collector.WaitFrames(2));
      sim.Inject(c.fault);
    }
    // Longer than the 2000 ms idle limit, because a stalled device is noticed only when that limit
    // runs out.
    ASSERT_TRUE(cl.collector.WaitError(6000));
    // Leaves time for a second error, for instance one from closing the connection after the first
    // was reported.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto errors = cl.collector.Of(VORNNET_MSG_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_TRUE(errors[0].hasError);
    EXPECT_EQ(errors[0].error.code, c.code);
    // After any of these faults the object is back at idle.
    EXPECT_EQ(cl.net->GetState(), NET_STATE_IDLE);
    sim.Inject(Fault::None);
  }
}

TEST_F(NetTest, ClosedPortGivesConnectFailed) {
  // A port that was just bound and released: the kernel answers with RST.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port asks the kernel for a free one; getsockname then writes the chosen port back
  // into a, in network byte order. The socket is never put into listening state, so connections to
  // it are refused.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  // Companies other than RTSP's are kept as given and served by our protocol.
  for (int company : {1, 3, 101, 102}) {
    CVornLiveNetCtl* net = nullptr;
    ASSERT_TRUE(CreateVornLiveNetCtl(&net, "127.0.0.1", ntohs(a.sin_port), "admin", "x", company, 0));
    EXPECT_EQ(net->GetCompany(), company);
    EXPECT_EQ(dynamic_cast<CRTSPLiveNetCtl*>(net), nullptr);
    DestroyVornLiveNetCtl(&net);
  }
  Client cl;
  ASSERT_TRUE(cl.Open(ntohs(a.sin_port), 12));
  ASSERT_TRUE(cl.collector.WaitError());
  auto errors = cl.collector.Of(VORNNET_MSG_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].error.code, MON_ERR_CONNECT_FAIL);
}

TEST_F(NetTest, SilentPeerTimesOutAndDestroyReturnsAtOnce) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // The kernel completes connections from the backlog although nobody calls accept. The client
  // therefore gets its connection but no answer, and the limit that must end the wait covers the
  // login as well. A backlog of 4 has room for both logins below.
  ASSERT_EQ(listen(fd, 4), 0);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  {
    Client cl;
    ASSERT_TRUE(CreateVornLiveNetCtl(&cl.net, "127.0.0.1", ntohs(a.sin_port), "admin", "x", 1, 0));
    cl.collector.Attach(cl.net);
    auto t = Quick();
    // Different from the 1500 ms in Quick on purpose: with the upper bound of 1500 ms below, the
    // test fails if the new limit is ignored. The lower bound leaves 50 ms for timer tolerance.
    t.connectMs = 600;
    cl.net->SetTimeouts(t);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(cl.net->Login("admin", "x", 1), 0);
    ASSERT_TRUE(cl.collector.WaitError(3000));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(550));
    EXPECT_LT(took, std::chrono::milliseconds(1500));
    EXPECT_EQ(cl.collector.Of(VORNNET_MSG_ERROR)[0].error.code, MON_ERR_CONNECT_FAIL);

    // A second login against the same silent peer, destroyed while it waits.
    ASSERT_EQ(cl.net->Login("admin", "x", 1), 0);
    // Puts the second login well into its wait, about 500 ms before its limit would end it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto before = std::chrono::steady_clock::now();
    DestroyVornLiveNetCtl(&cl.net);
    // The limit of 300 ms is shorter than the rest of the login's wait, so a destroy that merely
    // sat it out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(300));
    // Only the first login's error: destroying the object during a login reports nothing.
    EXPECT_EQ(cl.collector.Of(VORNNET_MSG_ERROR).size(), 1u);
  }
  close(fd);
}

TEST_F(NetTest, RedirectCarriesTerminatedEndpointTexts) {
  DeviceSimulator sim, second;
  ASSERT_TRUE(sim.Start(Config()));
  ASSERT_TRUE(second.Start(Config()));
  // The longest text that fits a 24-byte field together with its terminating zero, so a copy that
  // forgets the zero or drops the last character shows.
  sim.SetRedirect("127.0.0.1", second.Port(), "admin", "abcdefghijklmnopqrstuvw");  // 23 characters
  Client cl;
  ASSERT_TRUE(cl.Open(sim.Port(), 13));
  ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
  sim.Inject(Fault::Redirect);
  ASSERT_TRUE(cl.collector.WaitError());
  auto errors = cl.collector.Of(VORNNET_MSG_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  const vornnet_error_t& e = errors[0].error;
  EXPECT_EQ(e.code, uint32_t(MON_ERR_REDIRECT));
  EXPECT_STREQ(e.address, "127.0.0.1");
  EXPECT_EQ(e.port, second.Port());
  EXPECT_STREQ(e.user, "admin");
  EXPECT_STREQ(e.password, "abcdefghijklmnopqrstuvw");

  // The 140-byte form, decoded by Python's struct module.
  uint8_t rec[kErrorRecordSize];
  // Turns the delivered struct into its fixed byte layout, which is then checked without any help
  // from the C++ definitions.
  BuildErrorRecord(e, rec);
  const std::string path = TmpDir() + "/redirect.bin";
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rec), sizeof rec);
  const std::string got = Capture(
      "python3 -c \"import struct,sys;d=open(sys.argv[1],'rb').read();"
      "t=lambda o:d[o:o+24].split(b'\\0')[0].decode();"
      "print(len(d),struct.unpack_from('<H',d,0)[0],hex(struct.unpack_from('<I',d,4)[0]),t(8),"
      "struct.unpack_from('<H',d,32)[0],t(34),t(58),d[81])\" '" + path + "'");
  // The fields follow one another without gaps: address at 8, port at 32, user at 34, password at
  // 58, each text 24 bytes long. The password ends at 58 + 24 = 82, so the last value printed,
  // byte 81, is its terminating zero.
  EXPECT_EQ(got, "140 0 0x11004 127.0.0.1 " + std::to_string(second.Port()) +
                     " admin abcdefghijklmnopqrstuvw 0\n");
}

TEST_F(NetTest, ResumableNoticeAndStatusFrames) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  Client cl;
  ASSERT_TRUE(cl.Open(sim.Port(), 14));
  ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
  // No Play was requested, so this is the only frame the client should receive. It is sent before
  // the notice and has therefore arrived once the notice has.
  sim.SendStatusFrame(0x11001, 1);
  sim.Inject(Fault::Resumable);
  ASSERT_TRUE(cl.collector.WaitError());
  auto errors = cl.collector.Of(VORNNET_MSG_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  // A notice of this kind comes as an error message without an error record; only its word tells
  // what it is.
  EXPECT_FALSE(errors[0].hasError);
  EXPECT_EQ(errors[0].word, kErrorResumable);
  auto frames = cl.collector.Of(VORNNET_MSG_FRAME);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(GetU32(frames[0].header + 4), 0x11001u);
  EXPECT_FALSE(frames[0].data.empty()) << "a status frame still carries data";
}

// Requests reach the device byte for byte, the 40-byte play request included.
TEST_F(NetTest, RequestsAreRecordedByteExactly) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  Client cl;
  ASSERT_TRUE(cl.Open(sim.Port(), 15));
  ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
  video_req_param p;
  // Ten different values with four different bytes each, for example 0x01020304 first and
  // 0x0A141E28 last, so a swapped byte or a word in the wrong place changes the message.
  for (int i = 0; i < 10; ++i) p.words[i] = 0x01020304u * uint32_t(i + 1);
  p.words[6] = p.words[7] = 0xFFFFFFFFu;
  // Set before Play, because these words become part of the play request.
  cl.net->SetVideoServiceParam(p);
  ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, 1, 1), 0);
  ASSERT_EQ(cl.net->GetCurrentServerTime(), 0);
  ASSERT_EQ(cl.net->GetStreamInfo(1), 0);
  char talk[160];
  std::memset(talk, 0x55, sizeof talk);
  ASSERT_EQ(cl.net->SendAudioFrame(1, sizeof talk, talk), 0);
  // The play request went out before these two, so its reply is there once theirs are.
  ASSERT_TRUE(cl.collector.WaitReply(ACK_SERVER_TIME));
  ASSERT_TRUE(cl.collector.WaitReply(ACK_STREAM_LIST));
  auto ack = cl.collector.Of(VORNNET_MSG_REPLY, ACK_PLAYVIDEO);
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_EQ(ack[0].payload.size(), kPlayAckSize);
  EXPECT_EQ(ack[0].payload[132], 1);

  // Built by hand from the wire helpers instead of taken from the library. The body is 2 + 2 + 8 +
  // 40 = 52 bytes: request code, a zero field, the fixed play fields and the ten words.
  std::vector<uint8_t> want = wire::Message(wire::kRequest, [&] {
    std::vector<uint8_t> b;
    wire::AppendU16(b, wire::kReqPlay);
    wire::AppendU16(b, 0);
    b.insert(b.end(), {0, 1, 0, 0, 1, 0, 0, 0});
    for (uint32_t w : p.words) wire::AppendU32(b, w);
    return b;
  }());
  bool foundPlay = false, foundTalk = false;
  // The result is ignored because the two flags are checked one by one below, which tells which
  // request is missing.
  Eventually([&] {
    for (const auto& r : sim.Requests()) {
      if (r.bytes == want) foundPlay = true;
      // Bytes 0 to 11 are the message's frame, so the request code is at 12. A talk request of 160
      // bytes is 12 + 4 + 12 + 160 = 188 bytes long, and its last byte is the last byte of sound.
      if (r.type == wire::kRequest && GetU16(r.bytes.data() + 12) == wire::kReqTalkAudio)
        foundTalk = r.bytes.size() == 12 + 4 + 12 + 160 && r.bytes.back() == 0x55;
    }
    return foundPlay && foundTalk;
  });
  EXPECT_TRUE(foundPlay);
  EXPECT_TRUE(foundTalk);
  EXPECT_EQ(cl.net->GetChannel(), 1);
}

// Destroy while frames flow and the callback sits in a slow handler: it
// returns only after the handler, and no callback runs after it.
TEST_F(NetTest, DestroyWaitsForTheCallbackAndNoneRunsAfter) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  Client cl;
  // Written on the library's callback thread and read here, hence atomic.
  std::atomic<bool> destroyed{false}, lateCallback{false}, inSlow{false};
  std::atomic<int> frames{0};
  cl.collector.hook = [&](const Seen& s) {
    if (destroyed.load()) lateCallback.store(true);
    // Frames alone are counted, since the type is tested before the increment. The third one holds
    // the callback for 300 ms while further frames keep coming.
    if (s.type == VORNNET_MSG_FRAME && ++frames == 3) {
      inSlow.store(true);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      inSlow.store(false);
    }
  };
  ASSERT_TRUE(cl.Open(sim.Port(), 16));
  ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
  ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, 1, 1), 0);
  // Waits up to 3 seconds for the handler to be in its sleep, so that the destroy below really
  // overlaps with it.
  for (int i = 0; i < 300 && !inSlow.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(inSlow.load());
  DestroyVornLiveNetCtl(&cl.net);
  EXPECT_FALSE(inSlow.load()) << "destroy returned while the handler ran";
  // Set only after the destroy has returned. Any callback that starts in the 200 ms that follow
  // sets lateCallback.
  destroyed.store(true);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(lateCallback.load());
}

// The remote-control object may be destroyed from inside its own callback.
TEST_F(NetTest, RemoteControlLoginMouseAndDestroyFromCallback) {
  DeviceSimulator sim;
  SimConfig cfg = Config();
  cfg.remoteStatus = 4099;
  ASSERT_TRUE(sim.Start(cfg));
  CVornControlNetCtrl* rc = nullptr;
  ASSERT_TRUE(CreateVornControlNetCtl(&rc, "127.0.0.1", sim.Port(), "admin", kPassword));
  Collector col;
  col.Attach(rc);
  rc->SetTimeouts(Quick());
  ASSERT_EQ(rc->Login("admin", kPassword, 1), 0);
  ASSERT_TRUE(col.WaitReply(REMOTE_STATUS_STARTED_SITE));
  // The middle of a 1920 x 1080 screen is accepted. The next two points lie one past the width and
  // one past the height and are refused with -1.
  EXPECT_EQ(rc->SendMouseEvent(1, 960, 540), 0);
  EXPECT_EQ(rc->SendMouseEvent(1, 1921, 540), -1);
  EXPECT_EQ(rc->SendMouseEvent(1, 0, 1081), -1);
  // Lets just the first callback destroy the object. The exchange tests and sets the flag in one
  // step.
  std::atomic<bool> gone{false};
  // Installed after the login is complete, so the login's own replies do not set off the destroy.
  col.hook = [&](const Seen& s) {
    if (s.type == VORNNET_MSG_REPLY && s.param == CONFIG_APPLIED) return;
    if (!gone.exchange(true)) DestroyVornControlNetCtl(&rc);
  };
  sim.SendToAll(wire::kReply, [] {
    std::vector<uint8_t> b;
    wire::AppendU32(b, REMOTE_STATUS_ENDED);
    wire::AppendU32(b, 0);
    return b;
  }());
  ASSERT_TRUE(col.WaitReply(REMOTE_STATUS_ENDED));
  // The thread cannot wait for its own end, so the session closes a little after the callback; up
  // to 2 seconds are allowed for it.
  for (int i = 0; i < 200 && sim.LoggedIn() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sim.LoggedIn(), 0);
  // The destroy call clears the caller's pointer, here through the reference the hook captured.
  EXPECT_EQ(rc, nullptr);
  // Each mouse request overwrites the result, so the last one decides. Had one of the refused
  // positions been sent after all, this would end up false.
  bool mouse = false;
  for (const auto& r : sim.Requests())
    if (r.type == wire::kRequest && GetU16(r.bytes.data() + 12) == wire::kReqMouse)
      mouse = GetU32(r.bytes.data() + 20) == 960 && GetU32(r.bytes.data() + 24) == 540;
  EXPECT_TRUE(mouse);
}

TEST_F(NetTest, RemoteControlWithoutPermissionIsRefusedWithStatus5) {
  DeviceSimulator sim;
  SimConfig cfg = Config();
  // One below the level 6 that a default simulator gives in its login reply, which is enough for
  // the remote-control login to be refused.
  cfg.protocolLevel = 5;
  ASSERT_TRUE(sim.Start(cfg));
  CVornControlNetCtrl* rc = nullptr;
  ASSERT_TRUE(CreateVornControlNetCtl(&rc, "127.0.0.1", sim.Port(), "admin", kPassword));
  Collector col;
  col.Attach(rc);
  ASSERT_EQ(rc->Login("admin", kPassword, 1), 0);
  ASSERT_TRUE(col.WaitError());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  auto errors = col.Of(VORNNET_MSG_ERROR);
  // At least one error is required and only the first is examined; the number is left open here.
  ASSERT_GE(errors.size(), 1u);
  EXPECT_EQ(errors[0].error.code, 5u);
  DestroyVornControlNetCtl(&rc);
}

TEST_F(NetTest, ConfigurationFilesBothWays) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  CVornConfigNetCtrl* cfgNet = nullptr;
  ASSERT_TRUE(CreateVornConfigNetCtrl(&cfgNet, "127.0.0.1", sim.Port(), "admin", kPassword));
  Collector col;
  col.Attach(cfgNet);
  // A negative key, to be read back as -7 after its trip through the unsigned field.
  cfgNet->SetUserDefinedValue(uint32_t(-7));
  ASSERT_EQ(cfgNet->Login("admin", kPassword, 1), 0);
  ASSERT_TRUE(col.WaitReply(CONFIG_LOGGED_IN));
  ASSERT_EQ(cfgNet->GetConfigFile(), 0);
  ASSERT_TRUE(col.WaitReply(CONFIG_FILES));
  auto files = col.Of(VORNNET_MSG_REPLY, CONFIG_FILES);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].count, 2u);  // the device keeps two files
  // The payload is not zero-terminated text, so the string is built from its bounds.
  const std::string ini(files[0].payload.begin(), files[0].payload.end());
  EXPECT_NE(ini.find("general_videochannel_number=1"), std::string::npos);
  EXPECT_EQ(int32_t(files[0].userValue), -7);

  std::string a = "[General]\nx=1\n", b = "[Camera]\ny=2\n";
  configfileinfo out;
  // The struct only points into the two strings, which therefore have to stay alive and unchanged
  // during the call. The sizes are byte counts without a terminating zero, 14 and 13 here.
  out.count = 2;
  out.size1 = uint32_t(a.size());
  out.size2 = uint32_t(b.size());
  out.file1 = reinterpret_cast<uint8_t*>(a.data());
  out.file2 = reinterpret_cast<uint8_t*>(b.data());
  ASSERT_EQ(cfgNet->SetConfigFile(&out), 0);
  // The device stores the files before it confirms them, so they are compared only after this
  // reply.
  ASSERT_TRUE(col.WaitReply(CONFIG_APPLIED));
  auto stored = sim.ConfigFiles();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(std::string(stored[1].begin(), stored[1].end()), b);
  cfgNet->Disconnect();
  DestroyVornConfigNetCtrl(&cfgNet);
}

TEST_F(NetTest, FreeMessageFreesOnceAndDetachMovesOwnership) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  CVornLiveNetCtl* net = nullptr;
  ASSERT_TRUE(CreateVornLiveNetCtl(&net, "127.0.0.1", sim.Port(), "admin", kPassword, 1, 0));
  std::mutex mu;
  std::vector<vornnet_msg_t*> kept;
  // The callback is a plain function pointer and cannot capture anything, so the lock and the list
  // travel through its single user argument. The pair must live as long as the callback is
  // registered.
  std::pair<std::mutex*, std::vector<vornnet_msg_t*>*> arg(&mu, &kept);
  // Keeps the message instead of freeing it. From then on it belongs to the test and counts as
  // outstanding until FreeMessage takes it back.
  net->RegisterMessageCallback(2, [](void* a, vornnet_msg_t* m) {
    auto* v = static_cast<std::pair<std::mutex*, std::vector<vornnet_msg_t*>*>*>(a);
    std::lock_guard<std::mutex> l(*v->first);
    v->second->push_back(m);
    return 0;
  }, &arg);
  ASSERT_EQ(net->Login("admin", kPassword, 1), 0);
  // Waits up to 3 seconds for four messages, taking the lock for each look because the callback
  // appends from another thread.
  for (int i = 0; i < 300; ++i) {
    {
      std::lock_guard<std::mutex> l(mu);
      if (kept.size() >= 4) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Detach first: the callback takes `mu` inside the library's callback lock.
  net->RegisterMessageCallback(2, nullptr, nullptr);
  std::lock_guard<std::mutex> l(mu);
  ASSERT_GE(kept.size(), 4u);
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), long(kept.size()));
  void* detached = nullptr;
  // Takes the payload out of its message, so that freeing the message below leaves the payload
  // alive.
  for (auto* m : kept)
    if (m->param == ACK_CONTENT_INFO) detached = DetachPayload(m);
  ASSERT_NE(detached, nullptr);
  for (auto* m : kept) net->FreeMessage(m);
  net->FreeMessage(kept[0]);  // a second return is ignored
  EXPECT_EQ(CNetCtrlBase::OutstandingMessages(), 0);
  // The messages are all returned, yet a block remains: the detached payload has an owner of its
  // own now.
  EXPECT_GT(VornOutstandingBlocks(), 0);
  // The kind has to be passed along, since the message that carried it no longer exists. After
  // this the fixture's check for zero blocks can hold.
  FreePayload(ACK_CONTENT_INFO, detached);
  DestroyVornLiveNetCtl(&net);
}

// A restart drops the session; logins fail while the device is away and work
// again on the same port once it is back. Silence keeps the session.
TEST_F(NetTest, RestartAndSilence) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  // Kept for the logins after the restart, when the device has to come back under the same number.
  const uint16_t port = sim.Port();
  {
    Client cl;
    ASSERT_TRUE(cl.Open(port, 21));
    ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
    ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, 1, 1), 0);
    ASSERT_TRUE(cl.collector.WaitFrames(2));
    sim.Inject(Fault::Silence);
    // Lets frames that were already on their way arrive before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t before = cl.collector.Of(VORNNET_MSG_FRAME).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));  // beyond the 2 s idle time
    // One more frame is tolerated for one that was just being delivered while the count was read.
    EXPECT_LE(cl.collector.Of(VORNNET_MSG_FRAME).size(), before + 1);
    EXPECT_TRUE(cl.collector.Of(VORNNET_MSG_ERROR).empty()) << "keep-alives hold a silent session";
    EXPECT_EQ(cl.net->GetState(), NET_STATE_PLAYING);
    sim.Inject(Fault::None);

    // Away long enough that the login below, however late a loaded machine
    // runs it, still finds the device gone.
    sim.Inject(Fault::Restart, 3000);
    ASSERT_TRUE(cl.collector.WaitError());
    EXPECT_EQ(cl.collector.Of(VORNNET_MSG_ERROR)[0].error.code, MON_ERR_DISCONNECTED);
    // Removes the restart's error, so that the next WaitError waits for the failed login instead
    // of finding the old message.
    cl.collector.Clear();
    ASSERT_EQ(cl.net->Login("admin", kPassword, 1), 0);  // the device is still away
    ASSERT_TRUE(cl.collector.WaitError());
    EXPECT_EQ(cl.collector.Of(VORNNET_MSG_ERROR)[0].error.code, MON_ERR_CONNECT_FAIL);
  }
  // Probes with a bare connection until the port accepts one, so the login below does not race the
  // device's return.
  ASSERT_TRUE(Eventually([&] { return Listening(port); }, 10000)) << "the device never came back";
  Client again;
  ASSERT_TRUE(again.Open(port, 22));
  EXPECT_TRUE(again.collector.WaitReply(ACK_CONNECT));
}

TEST_F(NetTest, AudioFramesAreMuLawWithOneStampSequence) {
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(Config()));
  Client cl;
  ASSERT_TRUE(cl.Open(sim.Port(), 23));
  ASSERT_TRUE(cl.collector.WaitReply(ACK_CONTENT_INFO));
  // Audio and video are requested together, since the shared stamp sequence only shows when both
  // arrive on one session.
  ASSERT_EQ(cl.net->Play(CONTENT_AUDIO, 1, 1), 0);
  ASSERT_EQ(cl.net->Play(CONTENT_VIDEO, 1, 1), 0);
  ASSERT_TRUE(cl.collector.WaitReply(ACK_PLAY_AUDIO));
  ASSERT_TRUE(cl.collector.WaitFrames(20));
  size_t audio = 0;
  uint64_t last = 0;
  for (const Seen& f : cl.collector.Of(VORNNET_MSG_FRAME)) {
    FrameHeader h;
    ParseFrameHeader(f.header, kFrameHeaderSize, h);
    EXPECT_GT(h.timestamp, last) << "audio and video share one rising sequence";
    last = h.timestamp;
    // The stamp check above covers both kinds; the rest applies to audio alone.
    if (f.param != CONTENT_AUDIO) continue;
    ++audio;
    EXPECT_EQ(h.content, kFrameAudio);
    EXPECT_EQ(h.word56, 8000u);
    EXPECT_EQ(f.data.size(), 160u);
  }
  // Guards against an empty check: without audio frames the loop would pass with nothing compared.
  EXPECT_GE(audio, 5u);
}

// Every request the library offers reaches the device and comes back as its
// reply kind; Logout ends the session without an error.
TEST_F(NetTest, EveryRequestGetsItsReply) {
  DeviceSimulator sim;
  SimConfig cfg = Config();
  // Several calls below address channel 2, which a default device does not have.
  cfg.channels = 2;
  ASSERT_TRUE(sim.Start(cfg));
  Client cl;
  ASSERT_TRUE(cl.Open(sim.Port(), 24));
  ASSERT_TRUE(cl.collector.WaitReply(ACK_CHANNEL_TITLES));
  CVornLiveNetCtl* n = cl.net;
  bookmarkInfo mark;
  std::memcpy(mark.bytes, "mark-1", 6);
  // The calls stand inside the initialiser, so all of them run, in order, while the table is
  // built; the loop afterwards only checks results and waits for replies. The order matters: the
  // bookmark is added before it is read back, and audio is played before it is stopped. A kind of
  // 0 means that no reply is awaited.
  struct Row {
    const char* call;
    int result;
    uint32_t kind;
  } rows[] = {
      {"GetUserStatus", n->GetUserStatus(), ACK_USER_STATUS},
      {"GetDeviceName", n->GetDeviceName(2), ACK_DEVICE_NAME},
      {"AddBookmark", n->AddBookmark(&mark), 0},
      {"GetBookmark", n->GetBookmark(), ACK_BOOKMARK},
      {"GetFishEyeInfo", n->GetFishEyeInfo(1), ACK_FISHEYE_INFO},
      {"GetNVSChannelList", n->GetNVSChannelList(), ACK_NVS_CHANNELS},
      {"GetDVrSSiteList", n->GetDVrSSiteList(), ACK_SITE_LIST},
      {"GetDVrSSiteInfo", n->GetDVrSSiteInfo("SITE-0001", 255), ACK_SITE_INFO},
      {"OpenDvrsSite", n->OpenDvrsSite("SITE-0001"), ACK_OPENSITE},
      {"GetContentList", n->GetContentList(255), ACK_CONTENT_INFO},
      {"PlayStream", n->PlayStream(2, 2), ACK_PLAYVIDEO},
      {"Play audio", n->Play(CONTENT_AUDIO, 2, 1), ACK_PLAY_AUDIO},
      {"Stop audio", n->Stop(CONTENT_AUDIO, 2), ACK_STOPVIDEO},
      {"STWOSDCommand", n->STWOSDCommand(2, 1), 0},
      {"STWChangeVideoType", n->STWChangeVideoType(2, 1, 2, 3, 4, 5, 6), 0},
      {"SendPTZCommand", n->SendPTZCommand(2, 7, 1, 0), 0},
      {"SendAck", n->SendAck(), 0},
      {"PlayClientPullingMode", n->PlayClientPullingMode(true, false), 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(r.result, 0) << r.call;
    if (r.kind) {
      EXPECT_TRUE(cl.collector.WaitReply(r.kind)) << r.call;
    }
  }
  // With 32 characters this serial does not fit and is refused with -1 instead of being cut short.
  EXPECT_EQ(n->OpenDvrsSite("a-serial-that-is-too-long-for-24"), -1);
  EXPECT_TRUE(n->GetClientPullingMode());
  auto marks = cl.collector.Of(VORNNET_MSG_REPLY, ACK_BOOKMARK);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].count, 1u);
  EXPECT_EQ(std::memcmp(marks[0].payload.data(), "mark-1", 6), 0);
  auto names = cl.collector.Of(VORNNET_MSG_REPLY, ACK_DEVICE_NAME);
  ASSERT_EQ(names.size(), 1u);
  // An 8-byte header is followed by names of 64 bytes each, so the second channel's name starts at
  // 8 + 64 = 72.
  EXPECT_STREQ(reinterpret_cast<const char*>(&names[0].payload[8 + 64]), "Camera 2");
  size_t camera = 0;
  Eventually([&] {
    // Counted anew on each poll, because every look goes over all requests recorded so far.
    camera = 0;
    for (const auto& r : sim.Requests())
      if (r.type == wire::kRequest && GetU16(r.bytes.data() + 12) == wire::kReqCamera) ++camera;
    return camera >= 3;
  });
  // The wait ends at three or more; this line then insists on exactly three, so a request sent
  // twice is noticed.
  EXPECT_EQ(camera, 3u);

  ASSERT_EQ(n->Logout(), 0);
  ASSERT_TRUE(cl.collector.WaitReply(ACK_LOGOUT));
  // The acknowledgement can arrive before the state changes, so up to one second is allowed for
  // the object to reach idle.
  for (int i = 0; i < 100 && n->GetState() != NET_STATE_IDLE; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(n->GetState(), NET_STATE_IDLE);
  EXPECT_TRUE(cl.collector.Of(VORNNET_MSG_ERROR).empty());
  EXPECT_EQ(n->GetUserStatus(), -1) << "no requests after the logout";
}

namespace {

vornnet_ptz_reply_t PtzReply(const Seen& s) {
  vornnet_ptz_reply_t r;
  // Copied rather than cast, since the bytes of a vector are not a reply object. The payload must
  // hold at least the size of the struct.
  std::memcpy(&r, s.payload.data(), sizeof r);
  return r;
}

// Sends one PTZ request and waits for its answer.
bool AskPtz(Client& c, vornnet_ptz_request r, vornnet_ptz_reply_t& out) {
  // Clears first, so an older answer to the same operation cannot be taken for the new one.
  // Whatever else the collector held is lost too, so callers read it beforehand.
  c.collector.Clear();
  if (c.net->SendPtzRequest(r) != 0) return false;
  // Matches on the operation, because the device can also send PTZ replies nobody asked for.
  if (!c.collector.WaitFor([&](const Seen& s) {
        return s.type == VORNNET_MSG_REPLY && s.param == ACK_PTZ && PtzReply(s).operation == r.operation;
      }))
    return false;
  // The last match wins. When the function returns false, out keeps its former content.
  for (const Seen& s : c.collector.Of(VORNNET_MSG_REPLY, ACK_PTZ))
    if (PtzReply(s).operation == r.operation) out = PtzReply(s);
  return true;
}

vornnet_ptz_request Ptz(uint16_t op, int channel, int a = 0, int b = 0) {
  vornnet_ptz_request r;
  r.operation = op;
  r.channel = uint16_t(channel);
  r.a = a;
  r.b = b;
  return r;
}

}  // namespace

TEST_F(NetTest, PtzPresetsOutputsAndGroupsAnswerFromTheChannelsStateAndEveryRequestIsRecorded) {
  SimConfig cfg = Config();
  cfg.channels = 2;
  cfg.modelText = "ORVA-K240";
  devsim::PtzChannel& ch = cfg.ptz[2];
  // Number 2 is left free on purpose: it shows that the count is the highest number, and it is the
  // place the added preset takes.
  ch.presets = {{1, "Door"}, {3, "Gate"}};
  ch.outputs = {"Light", "Siren"};
  // The ids 5 and 7 differ from the positions 1 and 2, so an answer that confuses position and id
  // is wrong in a visible way.
  ch.groups = {{5, "Tour A"}, {7, "Tour B"}};
  ch.currentGroup = 7;
  ch.cameraName = "Yard";
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(cfg));
  Client c;
  ASSERT_TRUE(c.Open(sim.Port(), 1));
  ASSERT_TRUE(c.collector.WaitReply(ACK_CONTENT_INFO));
  auto end = c.collector.Of(VORNNET_MSG_REPLY, ACK_CONNECT);
  ASSERT_EQ(end.size(), 1u);
  EXPECT_STREQ(reinterpret_cast<const char*>(end[0].payload.data() + login_end::kModel), "ORVA-K240");

  vornnet_ptz_reply_t r;
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_PRESET_COUNT, 2), r));
  EXPECT_EQ(r.value, 3);  // the highest number: 2 is a gap
  // The gap at 2 and the number past the end, 4, both answer with 0 and an empty name instead of
  // an error.
  const struct {
    int number, exists;
    const char* name;
  } presets[] = {{1, 1, "Door"}, {2, 0, ""}, {3, 1, "Gate"}, {4, 0, ""}};
  for (const auto& p : presets) {
    ASSERT_TRUE(AskPtz(c, Ptz(PTZ_PRESET_INFO, 2, p.number), r));
    EXPECT_EQ(r.value, p.exists) << p.number;
    EXPECT_STREQ(r.name, p.name) << p.number;
  }
  vornnet_ptz_request add = Ptz(PTZ_ADD_PRESET, 2);
  std::snprintf(add.name, sizeof add.name, "Porch");
  ASSERT_TRUE(AskPtz(c, add, r));
  EXPECT_EQ(r.value, 2);  // the first free number
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_CLEAR_PRESET, 2, 1), r));
  // Presets 1 and 3 became 1, 2 and 3 with the added one, and then 2 and 3 after clearing 1.
  EXPECT_EQ(sim.PtzState(2).presets, (std::map<int, std::string>{{2, "Porch"}, {3, "Gate"}}));

  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_AUX_COUNT, 2), r));
  EXPECT_EQ(r.value, 2);
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_AUX_SWITCH, 2, 2, 1), r));
  // Outputs are numbered from 1 in requests and from 0 here, so switching on number 2 sets the
  // second element.
  EXPECT_EQ(sim.PtzOutputs(2), (std::vector<bool>{false, true}));
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_AUX_INFO, 2, 2), r));
  EXPECT_EQ(r.value, 1);
  EXPECT_EQ(r.extra, 1);
  EXPECT_STREQ(r.name, "Siren");

  // Groups are asked for by position: the second one answers with its id, 7, in extra.
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_GROUP_INFO, 2, 2), r));
  EXPECT_EQ(r.extra, 7);
  EXPECT_STREQ(r.name, "Tour B");
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_GROUP_SELECT, 2, 2), r));
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_GROUP_CURRENT, 2), r));
  EXPECT_EQ(r.value, 7) << "told by its id";
  // Zero is no position but means no group, and the current group then reads 0 as well.
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_GROUP_SELECT, 2, 0), r));
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_GROUP_CURRENT, 2), r));
  EXPECT_EQ(r.value, 0) << "none";

  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_MODEL_TEXT, 2), r));
  EXPECT_STREQ(r.name, "ORVA-K240");
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_CAMERA_NAME, 2), r));
  EXPECT_STREQ(r.name, "Yard");
  vornnet_ptz_request abs = Ptz(PTZ_ABSOLUTE, 2);
  abs.x = 1.5, abs.y = 20.0, abs.z = 30.0;
  ASSERT_TRUE(AskPtz(c, abs, r));
  // The simulator's sensor status tells the position the absolute move left behind, so the two
  // requests have to stay in this order.
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_SENSOR_STATUS, 2), r));
  EXPECT_EQ(r.x, 1.5);
  EXPECT_EQ(r.z, 30.0);

  // The camera's moves carry their arguments into the record.
  vornnet_ptz_request cmd = Ptz(PTZ_COMMAND, 2, 9, -1);
  // Filled in after the helper, which takes only the first two arguments; c and d must show up as
  // 40 and 2 at the end of the record.
  cmd.c = 40, cmd.d = 2;
  ASSERT_TRUE(AskPtz(c, cmd, r));
  ASSERT_TRUE(AskPtz(c, Ptz(PTZ_GOTO_PRESET, 2, 3), r));
  std::vector<std::string> said;
  for (const devsim::PtzRecord& rec : sim.PtzRequests()) said.push_back(rec.Describe());
  // One text for each of the 21 requests asked above, in the order they were sent. A new request
  // in this test needs its entry here at the same place.
  const std::vector<std::string> want = {"preset count", "preset info 1", "preset info 2", "preset info 3",
                                         "preset info 4", "add preset Porch", "clear preset 1", "output count",
                                         "output 2 on", "output info 2", "group info 2", "select group 2",
                                         "current group", "select group 0", "current group", "model text", "camera name", "absolute 1.5 20 30",
                                         "sensor status", "command 9 -1 40 2", "go to preset 3"};
  EXPECT_EQ(said, want);
  // Outside the protocol's operations nothing is sent.
  EXPECT_LT(c.net->SendPtzRequest(Ptz(PTZ_READINGS, 2)), 0);
  // A refused operation returns a negative value straight away, so AskPtz, which waits for an
  // answer, is not used here.
  EXPECT_LT(c.net->SendPtzRequest(Ptz(999, 2)), 0);
}

TEST_F(NetTest, PtzRefusalsAndUnaskedReadings) {
  SimConfig cfg = Config();
  cfg.channels = 2;
  // Channel 2 exists but has no camera, which must read the same as channel 3, which does not
  // exist.
  cfg.ptz[2].present = false;
  DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(cfg));
  Client c;
  ASSERT_TRUE(c.Open(sim.Port(), 1));
  ASSERT_TRUE(c.collector.WaitReply(ACK_CONTENT_INFO));
  vornnet_ptz_reply_t r;
  // Answer and value are what the simulator is told to reply, status is what must arrive. They
  // differ where the channel has no camera: the device reports that although it was told to answer
  // OK.
  const struct {
    int channel;
    uint32_t answer;
    int32_t value;
    uint32_t status;
  } cases[] = {
      {1, PTZ_STATUS_OK, 0, PTZ_STATUS_OK},
      {2, PTZ_STATUS_OK, 0, PTZ_STATUS_NO_DEVICE},  // a channel without a camera
      {3, PTZ_STATUS_OK, 0, PTZ_STATUS_NO_DEVICE},  // past the device's channels
      {1, PTZ_STATUS_BUSY, 12, PTZ_STATUS_BUSY},
      {1, PTZ_STATUS_NO_PERMISSION, 0, PTZ_STATUS_NO_PERMISSION},
      {1, PTZ_STATUS_UNAUTHORIZED, 0, PTZ_STATUS_UNAUTHORIZED},
  };
  for (const auto& k : cases) {
    sim.SetPtzAnswer(k.answer, k.value);
    ASSERT_TRUE(AskPtz(c, Ptz(PTZ_OPEN, k.channel), r));
    EXPECT_EQ(r.status, k.status) << k.channel << " " << k.answer;
    // The value arrives even with a refusal, as the 12 beside the busy status shows.
    EXPECT_EQ(r.value, k.value);
  }
  sim.SetPtzAnswer(PTZ_STATUS_OK);
  // Leaves the collector empty, so the reading found below can only be the one sent next.
  c.collector.Clear();
  sim.SendPtzReadings(1, 21.5, 40.0, -3.0);
  ASSERT_TRUE(c.collector.WaitFor([](const Seen& s) {
    return s.type == VORNNET_MSG_REPLY && s.param == ACK_PTZ && PtzReply(s).operation == PTZ_READINGS;
  }));
  const vornnet_ptz_reply_t readings = PtzReply(c.collector.Of(VORNNET_MSG_REPLY, ACK_PTZ).back());
  EXPECT_EQ(readings.x, 21.5);
  EXPECT_EQ(readings.z, -3.0);
  // Six cases give six records: refused requests are recorded as well, and readings sent by the
  // device add none.
  EXPECT_EQ(sim.PtzRequests().size(), std::size(cases));
}

// Needs neither sockets nor threads, so it runs without the fixture and its checks.
TEST(PtzPresetOption, ParsesNumberedNamesAndRefusesTheRest) {
  std::map<int, std::string> got;
  ASSERT_TRUE(devsim::ParsePtzPresets("1:Door,3:Gate", got));
  EXPECT_EQ(got, (std::map<int, std::string>{{1, "Door"}, {3, "Gate"}}));
  // In turn: empty text, no number, an empty number, zero, a number above the 16-bit maximum of
  // 65535, a trailing comma, a letter before the number, and a number without a name.
  for (const char* bad : {"", "Door", ":Door", "0:Door", "65536:X", "1:Door,", "x1:Door", "1"})
    EXPECT_FALSE(devsim::ParsePtzPresets(bad, got)) << bad;
  // A name of 64 characters is refused rather than shortened.
  EXPECT_FALSE(devsim::ParsePtzPresets("1:" + std::string(64, 'a'), got));
}
