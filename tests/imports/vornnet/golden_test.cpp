// The network library against byte strings written from docs/protocol.md:
// the client must send exactly the documented bytes and deliver the
// documented fields of what a device sends, over a real 127.0.0.1 socket
// whose other end is played by the test.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <sstream>
#include <thread>

#include "imports/vornnet/frame_header.h"
#include "imports/vornnet/wire.h"
#include "tests/imports/vornnet/golden_protocol.h"

using namespace golden;
using vornnet::FrameHeader;

namespace {

// What a message carried, with its payload written back into the wire form
// the document gives it, so it can be compared with the golden bytes.
struct Delivered {
  // For replies `word` is the u32 that follows the kind in the message body, such as 9 in the
  // "site opened" case. For an error without a record it carries the error's kind, 7 for
  // kResumable.
  uint32_t type = 0, param = 0, word = 0;
  bool hasPayload = false;
  // Stays empty for a reply without payload and for a kind PayloadBack does not know, so an
  // unknown kind cannot match golden bytes that have a payload.
  std::vector<uint8_t> wire;
  uint32_t count = 0;
  bool hasError = false;
  vornnet_error_t error;
  // The 132-byte block behind an error record, copied while the message was still held. Read the
  // block from here, not through the pointer inside `error`, which is not to be followed once the
  // message is freed.
  std::vector<uint8_t> errorBlock;
  std::vector<uint8_t> header, data;
};

// Rebuilds a table reply as its raw header followed by its entries. T needs `count`, a
// `wireHeader` array and `entries` addressed in bytes, because the end is found as count *
// entrySize. The golden content table gives 140 header bytes + 6 * 132 = 932, which with the 8
// bytes of kind and word is the body length 0x3AC.
template <class T>
void TableBack(const void* p, size_t entrySize, Delivered& d) {
  const auto* t = static_cast<const T*>(p);
  d.count = t->count;
  d.wire.assign(t->wireHeader, t->wireHeader + sizeof t->wireHeader);
  // With no entries the header alone is the wire form, and `entries` is not touched.
  if (t->count) d.wire.insert(d.wire.end(), t->entries, t->entries + t->count * entrySize);
}

// Byte i is v shifted right by 8 * i, so 0x01020304 becomes 04 03 02 01 whatever the byte order of
// the host.
void PutLe32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// Turns a reply's payload back into wire bytes. Kinds whose struct points to separate entries or
// files are rebuilt piece by piece in the switch; the others are flat blocks copied by the size
// listed for their kind. A new reply kind needs an entry in one of the two.
void PayloadBack(uint32_t kind, const void* p, Delivered& d) {
  // Sizes of the plain blocks, from the reply table.
  static const std::pair<uint32_t, size_t> blocks[] = {
      {1, 248}, {5, 260}, {6, 152}, {7, 132}, {8, 16}, {9, 4}, {11, 44}, {0x101, 4104},
      {0x107, 64}, {0x404, 53250}, {0x1001, 12290},
  };
  switch (kind) {
    case 4: return TableBack<vornnet_content_info_t>(p, 132, d);
    case 10: return TableBack<vornnet_stream_list_t>(p, 20, d);
    case 12: return TableBack<vornnet_resolution_map_t>(p, 24, d);
    case 0x104: return TableBack<vornnet_bookmark_list_t>(p, 132, d);
    case 0x1002: return TableBack<vornnet_site_info_t>(p, 132, d);
    // This struct keeps no raw header, so the count is written again: 4 + 2 * 64 = 132 bytes for
    // the two golden titles.
    case 0x8006: {
      const auto* t = static_cast<const vornnet_channel_titles_t*>(p);
      d.count = t->count;
      PutLe32(d.wire, t->count);
      if (t->count) d.wire.insert(d.wire.end(), t->entries, t->entries + t->count * 64);
      return;
    }
    // Three words, then both files back to back without padding: 12 + 2 + 3 = 17 bytes for 'ab'
    // and 'xyz'.
    case 0xE10F: {
      const auto* c = static_cast<const configfileinfo*>(p);
      d.count = c->count;
      PutLe32(d.wire, c->count);
      PutLe32(d.wire, c->size1);
      PutLe32(d.wire, c->size2);
      d.wire.insert(d.wire.end(), c->file1, c->file1 + c->size1);
      // The second file may be absent; its size word is written above all the same.
      if (c->file2) d.wire.insert(d.wire.end(), c->file2, c->file2 + c->size2);
      return;
    }
  }
  // Reached only by kinds the switch did not return from. At most one entry matches, as the kinds
  // in the table are distinct.
  for (const auto& [k, size] : blocks)
    if (k == kind) d.wire.assign(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + size);
}

// The message callback: copies each message and returns it at once.
class Inbox {
 public:
  // `arg` is the Inbox given to RegisterMessageCallback, so it has to outlive the library object
  // that calls back.
  static int Callback(void* arg, vornnet_msg_t* m) {
    static_cast<Inbox*>(arg)->Take(m);
    return 0;
  }
  // Hands out messages in the order they arrived. On a timeout it returns false and leaves `out`
  // as it was. The predicate also covers a message queued before the wait began and wake-ups
  // without one.
  bool Next(Delivered& out, int ms = 5000) {
    std::unique_lock<std::mutex> lock(mu_);
    if (!cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return !queue_.empty(); })) return false;
    out = std::move(queue_.front());
    queue_.pop_front();
    return true;
  }

 private:
  // Copies first, frees second, queues last. The lock is needed only for the queue, so the copying
  // and the call back into the library happen without it.
  void Take(vornnet_msg_t* m) {
    Delivered d;
    d.type = m->type;
    d.param = m->param;
    d.word = m->payloadWord;
    // An error can come without a record, as kResumable does; then hasError stays false and
    // `error` keeps its initial value.
    if (m->type == VORNNET_MSG_ERROR && m->error) {
      d.hasError = true;
      d.error = *m->error;
      if (m->error->payload) {
        const auto* b = static_cast<const uint8_t*>(m->error->payload);
        d.errorBlock.assign(b, b + 132);
      }
    }
    // The hand-off holds decoded header fields, not the 128 wire bytes, so the header is encoded
    // again to be compared with the golden one. The amount of data is then read from offset 60 of
    // that header, 28 for kFrameV2.
    if (m->type == VORNNET_MSG_FRAME && m->payload) {
      const auto* f = static_cast<const FrameHandOff*>(m->payload);
      d.header.resize(vornnet::kFrameHeaderSize);
      vornnet::BuildFrameHeader(f->header, d.header.data());
      d.data.assign(f->data, f->data + Le32(d.header, 60));
    }
    if (m->type == VORNNET_MSG_REPLY && m->payload) {
      d.hasPayload = true;
      PayloadBack(m->param, m->payload, d);
    }
    // Everything taken from `m` must be copied above this line. The call also gives back the
    // message's memory, which the count of outstanding blocks at the end of the last test relies
    // on.
    m->sender->FreeMessage(m);
    std::lock_guard<std::mutex> lock(mu_);
    queue_.push_back(std::move(d));
    cv_.notify_all();
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Delivered> queue_;
};

// Timeouts for tests that compare messages one by one: the idle limit is well above the 5-second
// default waits, and a keep-alive in between would be taken for the next expected message.
CNetCtrlBase::Timeouts Patient() {
  CNetCtrlBase::Timeouts t;
  t.idleMs = 30000;
  t.keepAliveMs = 60000;  // no keep-alive between the messages a test expects
  return t;
}

// Polls `pred` about every 5 ms and asks once more at the end, so a condition that comes true
// during the last sleep still counts. `ms` adds up the sleeps, not the time spent in `pred`, which
// must bear being called repeatedly.
bool Eventually(const std::function<bool()>& pred, int ms = 5000) {
  for (int waited = 0; waited < ms && !pred(); waited += 5) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return pred();
}

// One library object of `kind` logging in to the device the test plays.
struct Client {
  // Already listening when the library object is created, so a client that connects before Accept
  // is called waits in the queue of the socket.
  Listener listener;
  WirePeer device;
  Inbox inbox;
  // The constructor creates the one object that belongs to `kind`; the other two pointers stay
  // null, and net() goes by that.
  CVornLiveNetCtl* live = nullptr;
  CVornControlNetCtrl* remote = nullptr;
  CVornConfigNetCtrl* config = nullptr;

  // Callback and timeouts are set here, before a test can call Login, so they hold from the first
  // message on.
  explicit Client(Object kind, CNetCtrlBase::Timeouts t = Patient()) {
    const uint16_t port = listener.Port();
    // The 3 at the end comes back as the u16 security type 3 that opens kLoginLive's body. The
    // other two objects are created without one and send 0, as in kLoginPlain.
    if (kind == kLive) CreateVornLiveNetCtl(&live, "127.0.0.1", port, "admin", kPassword, UNIT_COMPANY_DEFAULT, 3);
    if (kind == kRemote) CreateVornControlNetCtl(&remote, "127.0.0.1", port, "admin", kPassword);
    if (kind == kConfig) CreateVornConfigNetCtrl(&config, "127.0.0.1", port, "admin", kPassword);
    net().RegisterMessageCallback(2, &Inbox::Callback, &inbox);
    net().SetTimeouts(t);
  }
  // The library objects are destroyed in the body, the members after it, so the inbox and the
  // sockets are still there while an object shuts down.
  ~Client() {
    DestroyVornLiveNetCtl(&live);
    DestroyVornControlNetCtl(&remote);
    DestroyVornConfigNetCtrl(&config);
  }
  CVornNetCtl& net() {
    if (live) return *live;
    if (remote) return *remote;
    return *config;
  }

  // Plays the device up to the login result: the client must send `hello`
  // and, after the golden challenge, `login`.
  ::testing::AssertionResult Handshake(const Pieces& hello, const Pieces& login, const Pieces& result) {
    // Login must have been started before this, since it is what makes the client connect. Each
    // step waits for the client's message before the device answers.
    device = listener.Accept();
    if (!device.Ok()) return ::testing::AssertionFailure() << "the client did not connect";
    if (auto r = Matches(hello, device.Next()); !r) return r << " (Hello)";
    // Salt and nonce are fixed, so the proof in the client's Login is fixed too and the whole
    // message can be compared byte for byte.
    device.Send(Bytes(kChallenge));
    if (auto r = Matches(login, device.Next()); !r) return r << " (Login)";
    device.Send(Bytes(result));
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult LogIn(Object kind) {
    // A return of 0 means only that the login has started; whether it succeeded is seen later from
    // GetLoginState.
    if (net().Login("admin", kPassword, 1) != 0) return ::testing::AssertionFailure() << "Login refused";
    const Pieces& hello = kind == kLive ? kHelloLive : kind == kRemote ? kHelloRemote : kHelloConfig;
    // The accepted result is sent as two pieces: 12 envelope bytes and the zero result word, then
    // the 248-byte login end. Together the last two make the body length 0xFC = 252.
    auto r = Handshake(hello, kind == kLive ? kLoginLive : kLoginPlain, {kLoginAccepted, kLoginEnd});
    if (!r) return r;
    // The client handles the result some time after the device sent it, so the state is polled.
    // Without this wait a test could call into an object that is not logged in yet.
    if (!Eventually([&] { return net().GetLoginState() == LOGIN_DONE; }))
      return ::testing::AssertionFailure() << "not logged in";
    return r;
  }
};

// The bytes from `from` up to but not including `to`; SIZE_MAX stands for the end. Both offsets
// must lie within `b`, with from <= to.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t from, size_t to = SIZE_MAX) {
  return {b.begin() + long(from), to == SIZE_MAX ? b.end() : b.begin() + long(to)};
}

// Writes the fields as one line of text, so a single comparison covers them and a failure shows
// the field that differs. Numbers are in hex: a data length of 28 reads 1c. The int casts keep
// byte-wide fields from being printed as characters.
std::string Describe(const FrameHeader& h) {
  std::ostringstream o;
  o << std::hex << "content " << int(h.content) << " version " << int(h.version) << " channel " << int(h.channel)
    << " status " << h.status << " events " << h.eventMask << " motion " << h.motionBits << " encoding "
    << int(h.encoding) << " verify " << h.verify << " check " << h.checkCode << " seconds " << h.seconds
    << " micros " << h.micros << " word52 " << h.word52 << " word56 " << h.word56 << " length " << h.dataLength
    << " flags " << int(h.pictureFlags) << " stamp " << h.timestamp << " daylightB " << h.daylightB << " zoneB "
    << h.zoneB << " resolution " << int(h.resolution) << " gop " << int(h.gopId) << " standard " << h.standard
    << " attribute " << h.attribute << " panel " << h.panelWord << " noDraw " << h.noDraw << " key "
    << h.keyFrame;
  return o.str();
}

// One golden frame with what the library should make of it. `fields` serves both directions: the
// header must decode to it and be built from it.
struct FrameCase {
  const char* name;
  const Pieces* message;
  // The byte that follows the envelope, delivered as the message's `param`.
  uint32_t contentKind;
  FrameHeader fields;
  // The three parts of the data add up to fields.dataLength: 20 + 0 + 8 = 28 for the first frame,
  // 20 + 24 + 4 = 48 for the second.
  size_t prefix, trailer, payload;
};

// Fields not named keep their default, so a non-zero header byte must have its field listed. In
// the first entry events 0 and 2 give mask 5, and the same bytes E4 FD read as 0xFDE4 in the
// unsigned word56 but as -540 in the signed zoneB. The sized title of version 5 takes 6 bytes:
// "Lobby" and its length byte.
const FrameCase kFrames[] = {
    {"version 2 H.264", &kFrameV2, 0,
     {.content = 0, .version = 2, .channel = 1, .status = 0, .eventMask = 5, .motionBits = 0x8000000000000001ull,
      .encoding = 6, .verify = 0, .checkCode = 0x01020304, .seconds = 1767225600, .micros = 250000, .word52 = 1,
      .word56 = 0xFDE4, .dataLength = 28, .pictureFlags = 4, .timestamp = 1000, .daylightB = 1, .zoneB = -540,
      .resolution = 9, .gopId = 0, .standard = 0, .attribute = 0x20, .panelWord = 0, .noDraw = 0, .keyFrame = 1},
     20, 0, 8},
    {"version 3 MPEG-4 with a 24-byte title", &kFrameV3, 0,
     {.content = 0, .version = 3, .channel = 2, .encoding = 4, .seconds = 1767225601, .dataLength = 48,
      .timestamp = 1040, .resolution = 6, .standard = 1, .noDraw = 1},
     20, 24, 4},
    {"version 5 JPEG with a sized title", &kFrameV5, 0,
     {.content = 0, .version = 5, .channel = 3, .eventMask = 0x8000000000000000ull, .encoding = 3,
      .seconds = 1767225602, .dataLength = 30, .pictureFlags = 1, .timestamp = 1041, .resolution = 11, .gopId = 2,
      .keyFrame = 1},
     20, 6, 4},
    {"audio", &kFrameAudio, 1,
     {.content = 1, .version = 2, .channel = 1, .seconds = 1767225600, .word52 = 1, .word56 = 8000, .dataLength = 8,
      .timestamp = 1001},
     0, 0, 8},
};

// Envelope 12, content kind and 3 zeros, then the header.
constexpr size_t kHeaderAt = 16, kDataAt = 16 + 128;

}  // namespace

// Tries lengths exactly at the bound of a type and one above it, and changes the magic, the zero
// word and the type one at a time. A short envelope must give NeedMore, not Malformed, since the
// rest may still arrive.
TEST(GoldenEnvelope, MagicTypeAndBoundsAsDocumented) {
  struct Case {
    const char* name;
    const char* envelope;
    vornnet::wire::Parse want;
    // Type and length are compared only where the envelope parses; the other rows hold 0.
    uint16_t type;
    uint32_t length;
  } cases[] = {
      {"keep-alive", kKeepAlive, vornnet::wire::Parse::Ok, 0x40, 0},
      {"hello at its bound", "56 4E 50 31 01 00 00 00 24 00 00 00", vornnet::wire::Parse::Ok, 1, 36},
      {"login result at its bound", "56 4E 50 31 04 00 00 00 FC 00 00 00", vornnet::wire::Parse::Ok, 4, 252},
      {"error at its bound", "56 4E 50 31 21 00 00 00 10 01 00 00", vornnet::wire::Parse::Ok, 0x21, 272},
      {"request at 8 MiB + 16", "56 4E 50 31 10 00 00 00 10 00 80 00", vornnet::wire::Parse::Ok, 0x10, 0x800010},
      {"reply at 8 MiB + 20", "56 4E 50 31 20 00 00 00 14 00 80 00", vornnet::wire::Parse::Ok, 0x20, 0x800014},
      {"frame at 8 MiB + 132", "56 4E 50 31 30 00 00 00 84 00 80 00", vornnet::wire::Parse::Ok, 0x30, 0x800084},
      {"frame above its bound", "56 4E 50 31 30 00 00 00 85 00 80 00", vornnet::wire::Parse::Malformed, 0, 0},
      {"hello above its bound", "56 4E 50 31 01 00 00 00 25 00 00 00", vornnet::wire::Parse::Malformed, 0, 0},
      {"keep-alive with a body", "56 4E 50 31 40 00 00 00 01 00 00 00", vornnet::wire::Parse::Malformed, 0, 0},
      {"wrong magic", "56 4E 50 32 40 00 00 00 00 00 00 00", vornnet::wire::Parse::Malformed, 0, 0},
      {"magic in the other byte order", "31 50 4E 56 40 00 00 00 00 00 00 00", vornnet::wire::Parse::Malformed, 0, 0},
      {"non-zero word at 6", "56 4E 50 31 40 00 01 00 00 00 00 00", vornnet::wire::Parse::Malformed, 0, 0},
      {"unknown type", "56 4E 50 31 50 00 00 00 00 00 00 00", vornnet::wire::Parse::Malformed, 0, 0},
      {"eleven bytes", "56 4E 50 31 40 00 00 00 00 00 00", vornnet::wire::Parse::NeedMore, 0, 0},
  };
  for (const auto& c : cases) {
    const std::vector<uint8_t> b = Bytes({c.envelope});
    vornnet::wire::Envelope env;
    ASSERT_EQ(vornnet::wire::ParseEnvelope(b.data(), b.size(), env), c.want) << c.name;
    if (c.want != vornnet::wire::Parse::Ok) continue;
    EXPECT_EQ(env.type, c.type) << c.name;
    EXPECT_EQ(env.length, c.length) << c.name;
    // Encodes the same envelope the other way. The body really has the stated length, 8 MiB and
    // more in the largest cases, but only the 12 envelope bytes are compared.
    const std::vector<uint8_t> m = vornnet::wire::Message(c.type, std::vector<uint8_t>(c.length));
    EXPECT_EQ(Slice(m, 0, 12), b) << c.name;
  }
}

TEST(GoldenFrameHeader, HeadersDecodeToTheirFieldsAndEncodeBack) {
  for (const auto& c : kFrames) {
    const std::vector<uint8_t> m = Bytes(*c.message);
    // Byte 16 starts the header: 12 of envelope, then the content kind and its 3 zeros. The data
    // follows 128 bytes later, at 144.
    const std::vector<uint8_t> header = Slice(m, kHeaderAt, kDataAt), data = Slice(m, kDataAt);
    FrameHeader h;
    ASSERT_TRUE(vornnet::ParseFrameHeader(header.data(), header.size(), h)) << c.name;
    EXPECT_EQ(Describe(h), Describe(c.fields)) << c.name;
    // Filled with a non-zero byte, so a reserved byte the encoder leaves unwritten shows up as a
    // difference instead of passing for zero.
    std::vector<uint8_t> built(128, 0xEE);
    // Built from the expected fields, not from the parsed `h`, so an error in the parser cannot be
    // cancelled out by the same error in the encoder.
    vornnet::BuildFrameHeader(c.fields, built.data());
    EXPECT_EQ(built, header) << c.name;
    EXPECT_EQ(vornnet::CheckFrame(h, data.data(), data.size()), vornnet::FrameCheck::Ok) << c.name;
    EXPECT_EQ(vornnet::FramePrefixSize(h), c.prefix) << c.name;
    EXPECT_EQ(vornnet::FrameTrailerSize(h, data.data(), data.size()), c.trailer) << c.name;
    EXPECT_EQ(vornnet::FramePayloadSize(h, data.data(), data.size()), c.payload) << c.name;
  }
}

// Decodes each 140-byte record, compares its fields and encodes it again. Here the encoder gets
// the decoded record, so what the parser drops is missing from the rebuilt bytes.
TEST(GoldenErrorRecord, RecordsDecodeAndEncodeBack) {
  struct Case {
    const char* name;
    const Pieces* message;
    uint16_t kind;
    uint32_t code;
    uint8_t channel;
    const char *address, *user, *password;
    uint16_t port;
  } cases[] = {
      {"redirect", &kRedirect, 0, 0x11004, 0, "127.0.0.1", "guest", "secret", 40001},
      {"no video, text hidden", &kNoVideo, 6, 0x11001, 1, "", "", "", 0},
      {"disabled channel", &kChannelError, 6, 0x11002, 0, "", "", "", 0},
      {"kind 6 with its block", &kErrorWithBlock, 6, 0xF0006, 0, "", "", "", 0},
      {"remote control refused", &kRemoteRefused, 0, 5, 0, "", "", "", 0},
  };
  for (const auto& c : cases) {
    // Skips the envelope and cuts off whatever follows the record, such as the 132-byte block of
    // kErrorWithBlock.
    const std::vector<uint8_t> record = Slice(Bytes(*c.message), 12, 12 + 140);
    vornnet_error_t e;
    ASSERT_TRUE(ParseErrorRecord(record.data(), record.size(), e)) << c.name;
    EXPECT_EQ(e.kind, c.kind) << c.name;
    EXPECT_EQ(e.code, c.code) << c.name;
    // The byte after the code is the channel for kind 6, but in a redirect the address text begins
    // there, so the channel is compared only for kind 6.
    if (c.kind == 6) {
      EXPECT_EQ(e.channel, c.channel) << c.name;
    }
    EXPECT_STREQ(e.address, c.address) << c.name;
    EXPECT_STREQ(e.user, c.user) << c.name;
    EXPECT_STREQ(e.password, c.password) << c.name;
    EXPECT_EQ(e.port, c.port) << c.name;
    std::vector<uint8_t> built(140, 0xEE);
    BuildErrorRecord(e, built.data());
    EXPECT_EQ(built, record) << c.name;
  }
}

// Runs the whole login for each kind of object, with results that accept and that refuse. A
// refused login must reach the callback as an error whose code is the result word the device sent,
// 2 or 3.
TEST(GoldenClient, LoginExchangeAsDocumented) {
  struct Case {
    const char* name;
    Object object;
    const char* radiusCode;  // null: Login, else Login4RADIUS
    const Pieces *hello, *login;
    Pieces result;
    uint32_t error;  // 0: logged in
  } cases[] = {
      {"live", kLive, nullptr, &kHelloLive, &kLoginLive, {kLoginAccepted, kLoginEnd}, 0},
      {"live with RADIUS, wrong password", kLive, "otp-4242", &kHelloLive, &kLoginRadius, kLoginWrongPassword, 2},
      {"remote control", kRemote, nullptr, &kHelloRemote, &kLoginPlain, {kLoginAccepted, kLoginEnd}, 0},
      {"configuration, refused", kConfig, nullptr, &kHelloConfig, &kLoginPlain, kLoginRefused, 3},
  };
  for (const auto& c : cases) {
    // A new object and a new listening port for each case, so no login state carries over.
    Client cl(c.object);
    // Login4RADIUS is called on the live object, so a case with a code must be of kind kLive.
    const int started = c.radiusCode ? cl.live->Login4RADIUS("admin", kPassword, c.radiusCode, 1)
                                     : cl.net().Login("admin", kPassword, 1);
    ASSERT_EQ(started, 0) << c.name;
    ASSERT_TRUE(cl.Handshake(*c.hello, *c.login, c.result)) << c.name;
    if (c.error == 0) {
      EXPECT_TRUE(Eventually([&] { return cl.net().GetLoginState() == LOGIN_DONE; })) << c.name;
      continue;
    }
    Delivered d;
    ASSERT_TRUE(cl.inbox.Next(d)) << c.name;
    EXPECT_EQ(d.type, uint32_t(VORNNET_MSG_ERROR)) << c.name;
    EXPECT_EQ(d.error.code, c.error) << c.name;
  }
}

TEST(GoldenClient, LoginEndReachesTheGettersAndKeepAlivesAreEmpty) {
  CNetCtrlBase::Timeouts t = Patient();
  // Short enough for a keep-alive to fall within the 2-second wait at the end of the test.
  t.keepAliveMs = 200;
  Client cl(kLive, t);
  ASSERT_TRUE(cl.LogIn(kLive));
  CVornLiveNetCtl& n = *cl.live;
  // int64_t holds signed, unsigned and yes/no results alike, so one loop compares them. The golden
  // login end sets some flags and leaves others clear, so the table expects both ones and zeros.
  struct {
    const char* name;
    int64_t got, want;
  } fields[] = {
      {"device type", n.GetDeviceType(), 3},
      {"channels", n.GetChannelCount(), 16},
      {"users", n.GetAbleUserCount(), 5},
      {"one user only", n.IsOneUserOnly(), 1},
      {"quick recording prohibited", n.GetProhibitQuickRec(), 1},
      {"audio prohibited", n.GetProhibitAudio(), 0},
      {"AVI backup prohibited", n.IsProhibitAVIBackup(), 0},
      {"PTZ", n.IsSupportPTZ(), 1},
      {"OSD commands", n.GetSupportOSDCamCommand(), 0},
      {"bookmarks", n.IsSupportBookmark(), 1},
      {"microphone prohibited", n.GetProhibitMic(), 0},
      {"protocol level", n.GetProtocolLevel(), 7},
      {"hub value", n.GetDvrsValue(), 0x01020304},
      {"several streams", n.IsSupportMultiStream(), 1},
      {"PTZ box", n.IsPTZBoxType(), 0},
      {"JPEG acknowledgement only", n.GetJPEGAckOnly(), 0},
      {"TTA", n.GetSupportTTA(), 0},
      {"remote DVR", n.IsSupportRemoteDVR(), 0},
      {"service channels", n.IsSupportServiceChannel(), 1},
      {"new content table", n.GetSupportNewCT(), 1},
      {"relay", n.IsSupportRelay(), 0},
      {"service channel count", n.GetServiceChannelCount(), 4},
  };
  for (const auto& f : fields) EXPECT_EQ(f.got, f.want) << f.name;
  // The raw block must come back unchanged as well, including bytes that no getter above reads.
  msg_login_end end;
  ASSERT_EQ(n.GetLoginEndMsg(&end), 1);
  EXPECT_EQ(std::vector<uint8_t>(end.bytes, end.bytes + sizeof end.bytes), Bytes({kLoginEnd}));
  // The first message after the login must be the keep-alive, which also shows that the getters
  // sent nothing to the device.
  EXPECT_TRUE(Matches({kKeepAlive}, cl.device.Next(2000)));
}

// Makes each library call and compares what reaches the device. The device sends no answers here,
// so the calls must return 0 without waiting for one.
TEST(GoldenClient, RequestsCrossTheWireAsDocumented) {
  const std::vector<RequestCase> requests = Requests();
  for (Object object : {kLive, kRemote, kConfig}) {
    Client cl(object);
    ASSERT_TRUE(cl.LogIn(object)) << object;
    // The order of the list matters: the first case sets the 40 bytes of the play request, and the
    // later Play cases expect those same bytes without setting them again.
    for (const auto& r : requests) {
      if (r.object != object) continue;
      ASSERT_EQ(r.call(cl.net()), 0) << r.name;
      // Each request is read before the next call is made, so a failure belongs to the named case.
      // A call that sends nothing ends in a timeout and an empty message, which matches no golden.
      EXPECT_TRUE(Matches(r.request, cl.device.Next())) << r.name;
    }
  }
}

TEST(GoldenClient, DeviceMessagesArriveWithTheirDocumentedFields) {
  // AsSent: the payload, written back, equals the message from byte 20 on. None: the payload
  // pointer is null. SixteenZeros: an empty server time reply is delivered as a zeroed 16-byte
  // block.
  enum Payload { AsSent, None, SixteenZeros };
  struct Case {
    const char* name;
    Object object;
    Pieces message;
    uint32_t kind, word;
    Payload payload;
    uint32_t count;  // tables
  } replies[] = {
      {"login end", kLive, {kReplyLoginEnd, kLoginEnd}, 1, 0, AsSent, 0},
      {"device information", kLive, kDeviceInfo, 5, 0, AsSent, 0},
      {"content table", kLive, kDeviceContentTable, 4, 0, AsSent, 6},
      {"channel titles", kLive, kDeviceTitles, 0x8006, 0, AsSent, 2},
      {"play acknowledged", kLive, kPlayAck2, 6, 0, AsSent, 0},
      {"play acknowledged, empty", kLive, {"56 4E 50 31 20 00 00 00 08 00 00 00 06 00 00 00 00 00 00 00"}, 6, 0,
       None, 0},
      {"stop acknowledged", kLive, kStopAck, 7, 0, AsSent, 0},
      {"stop acknowledged, empty", kLive, {"56 4E 50 31 20 00 00 00 08 00 00 00 07 00 00 00 00 00 00 00"}, 7, 0,
       None, 0},
      {"server time", kLive,
       {"56 4E 50 31 20 00 00 00 18 00 00 00 08 00 00 00 00 00 00 00", "00 B9 55 69 90 D0 03 00 E4 FD FF FF 01 00 00 00"},
       8, 0, AsSent, 0},
      {"server time, empty", kLive, {"56 4E 50 31 20 00 00 00 08 00 00 00 08 00 00 00 00 00 00 00"}, 8, 0,
       SixteenZeros, 0},
      {"user status", kLive, kUserStatus, 9, 0, AsSent, 0},
      {"stream list", kLive, kStreamList, 10, 0, AsSent, 2},
      {"audio acknowledged", kLive, kAudioAck, 11, 0, AsSent, 0},
      {"resolution map", kLive, kResolutionMap, 12, 0, AsSent, 2},
      {"device names", kLive, kDeviceNames, 0x101, 0, AsSent, 0},
      {"bookmarks", kLive, kBookmarks, 0x104, 0, AsSent, 1},
      {"fisheye lens on channel 3", kLive, {"56 4E 50 31 20 00 00 00 48 00 00 00 07 01 00 00 00 00 00 00", "03 00 01 00*61"},
       0x107, 0, AsSent, 0},
      {"NVS channel list", kLive, kNvsChannels, 0x404, 0, AsSent, 0},
      {"site list", kLive, kSiteList, 0x1001, 0, AsSent, 0},
      {"site information", kLive, kSiteInfo, 0x1002, 0, AsSent, 1},
      {"site opened, word 9", kLive, {"56 4E 50 31 20 00 00 00 08 00 00 00 03 10 00 00 09 00 00 00"}, 0x1003, 9, None,
       0},
      {"logged out", kLive, kLoggedOut, 3, 0, None, 0},
      {"started", kRemote, kStarted, 1, 0, None, 0},
      {"started on a site", kRemote, {"56 4E 50 31 20 00 00 00 08 00 00 00 03 10 00 00 00 00 00 00"}, 4099, 0, None, 0},
      {"logged in", kConfig, kStarted, 1, 0, None, 0},
      {"applied", kConfig, kConfigApplied, 0xE103, 0, None, 0},
      {"files", kConfig, kConfigFiles, 0xE10F, 0, AsSent, 2},
  };
  struct ErrorCase {
    const char* name;
    const Pieces* message;
    // Whether an error record is attached. Without one the code stays 0 and the number arrives in
    // `word`.
    bool record;
    uint32_t code, word;
    const char* block;
  } errors[] = {
      {"redirect", &kRedirect, true, 0x11004, 0, nullptr},
      {"no video", &kNoVideo, true, 0x11001, 0, nullptr},
      {"kind 6 with its block", &kErrorWithBlock, true, 0xF0006, 0, "00 06 00 03 00*128"},
      {"resumable", &kResumable, false, 0, 7, nullptr},
  };
  // All messages for one kind of object go over a single login. None of them follows a request, so
  // the client must deliver replies it did not ask for.
  for (Object object : {kLive, kRemote, kConfig}) {
    Client cl(object);
    ASSERT_TRUE(cl.LogIn(object)) << object;
    for (const auto& c : replies) {
      if (c.object != object) continue;
      const std::vector<uint8_t> m = Bytes(c.message);
      ASSERT_TRUE(cl.device.Send(m)) << c.name;
      Delivered d;
      ASSERT_TRUE(cl.inbox.Next(d)) << c.name;
      EXPECT_EQ(d.type, uint32_t(VORNNET_MSG_REPLY)) << c.name;
      EXPECT_EQ(d.param, c.kind) << c.name;
      EXPECT_EQ(d.word, c.word) << c.name;
      EXPECT_EQ(d.hasPayload, c.payload != None) << c.name;
      // The payload starts at byte 20: 12 of envelope, 4 of kind, 4 of word.
      const std::vector<uint8_t> want =
          c.payload == AsSent ? Slice(m, 20) : c.payload == SixteenZeros ? std::vector<uint8_t>(16, 0)
                                                                 : std::vector<uint8_t>();
      EXPECT_EQ(d.wire, want) << c.name;
      EXPECT_EQ(d.count, c.count) << c.name;
    }
    // Errors and frames are tried on the live object only.
    if (object != kLive) continue;
    // These errors must leave the connection open, as the frames below are sent over it.
    for (const auto& c : errors) {
      ASSERT_TRUE(cl.device.Send(Bytes(*c.message))) << c.name;
      Delivered d;
      ASSERT_TRUE(cl.inbox.Next(d)) << c.name;
      EXPECT_EQ(d.type, uint32_t(VORNNET_MSG_ERROR)) << c.name;
      EXPECT_EQ(d.hasError, c.record) << c.name;
      EXPECT_EQ(d.error.code, c.code) << c.name;
      EXPECT_EQ(d.word, c.word) << c.name;
      EXPECT_EQ(d.errorBlock, c.block ? Bytes({c.block}) : std::vector<uint8_t>()) << c.name;
    }
    for (const auto& c : kFrames) {
      const std::vector<uint8_t> m = Bytes(*c.message);
      ASSERT_TRUE(cl.device.Send(m)) << c.name;
      Delivered d;
      ASSERT_TRUE(cl.inbox.Next(d)) << c.name;
      EXPECT_EQ(d.type, uint32_t(VORNNET_MSG_FRAME)) << c.name;
      EXPECT_EQ(d.param, c.contentKind) << c.name;
      EXPECT_EQ(d.header, Slice(m, kHeaderAt, kDataAt)) << c.name;
      EXPECT_EQ(d.data, Slice(m, kDataAt)) << c.name;
    }
    // The length at 60 one above the data: malformed, nothing of it delivered.
    std::vector<uint8_t> bad = Bytes(kFrameV2);
    // Only the low byte is raised, 28 to 29 in kFrameV2, with no carry. This has to come last on
    // the connection, since the client is expected to report a socket error for it.
    bad[kHeaderAt + 60] += 1;
    ASSERT_TRUE(cl.device.Send(bad));
    Delivered d;
    ASSERT_TRUE(cl.inbox.Next(d));
    EXPECT_EQ(d.type, uint32_t(VORNNET_MSG_ERROR));
    EXPECT_EQ(d.error.code, uint32_t(MON_ERR_SOCKET_ERROR));
  }
  // Each Client has been destroyed by the end of its round, so a count above zero means that a
  // message or its payload was not given back.
  EXPECT_EQ(VornOutstandingBlocks(), 0);
}
