// The device simulator against byte strings written from docs/protocol.md:
// a raw client on 127.0.0.1 sends the documented client messages and expects
// the documented device messages back, byte for byte.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <chrono>
#include <cstring>

#include "tests/imports/vornnet/golden_protocol.h"
#include "tools/devsim/device_sim.h"

using namespace golden;

namespace {

// The device the golden answers were written for.
devsim::SimConfig GoldenConfig(bool remoteControl = true) {
  devsim::SimConfig c;
  c.channels = 2;
  c.width = 352;
  c.height = 288;
  c.fps = 25;
  c.codec = devsim::Codec::H264;
  devsim::User u;
  u.name = "admin";
  u.salt = Bytes({kSalt});
  u.key = Bytes({kKey});
  u.remoteControl = remoteControl;
  c.users.push_back(u);
  c.sendKeepAlives = false;
  c.record = false;
  return c;
}

constexpr size_t kNonceAt = 12 + 4 + 16, kProofAt = 12 + 4 + 32;

// Sends `hello`, expects the golden challenge with the user's salt, and
// answers with the golden login whose proof is made for the device's nonce
// (or left as written, which no fresh nonce matches).
::testing::AssertionResult LogIn(WirePeer& peer, const Pieces& hello, bool rightProof = true) {
  if (!peer.Send(Bytes(hello))) return ::testing::AssertionFailure() << "cannot send Hello";
  const std::vector<uint8_t> challenge = peer.Next();
  if (auto r = Matches({"56 4E 50 31 02 00 00 00 34 00 00 00 01 00 00 00", kSalt, "??*32"}, challenge); !r)
    return r << " (Challenge)";
  std::vector<uint8_t> login = Bytes(kLoginPlain);
  if (rightProof) {
    const std::vector<uint8_t> key = Bytes({kKey});
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()), challenge.data() + kNonceAt, 32, login.data() + kProofAt, &len);
  }
  if (!peer.Send(login)) return ::testing::AssertionFailure() << "cannot send Login";
  return ::testing::AssertionSuccess();
}

// The next message that is not a frame.
std::vector<uint8_t> NextAnswer(WirePeer& peer) {
  for (;;) {
    std::vector<uint8_t> m = peer.Next();
    if (m.size() < kEnvelope || Le16(m, 4) != 0x30) return m;
  }
}

const Pieces& Request(const std::vector<RequestCase>& all, const std::string& name) {
  for (const auto& r : all)
    if (name == r.name) return r.request;
  throw std::invalid_argument("no request " + name);
}

}  // namespace

TEST(GoldenDevice, LoginAnswersAsDocumented) {
  const Pieces accepted = {kLoginAccepted, kDeviceLoginEnd};
  struct Case {
    const char* name;
    Pieces hello;
    bool remoteControl, rightProof;
    std::vector<Pieces> answers;
    bool closes;
  } cases[] = {
      {"live", kHelloLive, true, true,
       {accepted, {kReplyLoginEnd, kDeviceLoginEnd}, kDeviceInfo, kDeviceContentTable, kDeviceTitles, {kKeepAlive}},
       false},
      {"wrong proof", kHelloLive, true, false, {kLoginWrongPassword}, true},
      {"remote control", kHelloRemote, true, true, {accepted, kStarted}, false},
      {"remote control not permitted", kHelloRemote, false, true, {accepted, kRemoteRefused}, true},
      {"configuration", kHelloConfig, true, true, {accepted, kStarted}, false},
  };
  for (const auto& c : cases) {
    devsim::SimConfig cfg = GoldenConfig(c.remoteControl);
    cfg.sendKeepAlives = true;
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(cfg)) << c.name;
    WirePeer peer = WirePeer::Connect(sim.Port());
    ASSERT_TRUE(LogIn(peer, c.hello, c.rightProof)) << c.name;
    for (const auto& a : c.answers) EXPECT_TRUE(Matches(a, peer.Next(3000))) << c.name;
    EXPECT_EQ(peer.ClosesWithin(c.closes ? 3000 : 200), c.closes) << c.name;
  }
}

TEST(GoldenDevice, MalformedHelloClosesWithoutAChallenge) {
  const Pieces cases[] = {
      {"56 4E 50 32 01 00 00 00 24 00 00 00", "01 00 01 00 'admin' 00*27"},  // magic
      {"56 4E 50 31 01 00 00 00 24 00 00 00", "02 00 01 00 'admin' 00*27"},  // version 2
      {"56 4E 50 31 01 00 00 00 24 00 00 00", "01 00 04 00 'admin' 00*27"},  // object kind 4
      {"56 4E 50 31 01 00 00 00 24 00 00 00", "01 00 01 00 61*32"},          // no terminator
      {"56 4E 50 31 01 00 00 00 23 00 00 00", "01 00 01 00 'admin' 00*26"},  // short
  };
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(GoldenConfig()));
  for (const auto& hello : cases) {
    WirePeer peer = WirePeer::Connect(sim.Port());
    ASSERT_TRUE(peer.Send(Bytes(hello)));
    EXPECT_TRUE(peer.ClosesWithin(3000)) << Bytes(hello).size();
  }
}

// Each golden request, sent in session order, gets exactly the golden answers.
TEST(GoldenDevice, RequestsGetTheDocumentedAnswers) {
  const std::vector<RequestCase> requests = Requests();
  struct Session {
    Object object;
    const Pieces* hello;
  } sessions[] = {{kLive, &kHelloLive}, {kRemote, &kHelloRemote}, {kConfig, &kHelloConfig}};
  for (const auto& s : sessions) {
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(GoldenConfig()));
    WirePeer peer = WirePeer::Connect(sim.Port());
    ASSERT_TRUE(LogIn(peer, *s.hello));
    // The login answers ahead of the requests are pinned by the login test.
    const size_t loginAnswers = s.object == kLive ? 5 : 2;
    for (size_t i = 0; i < loginAnswers; ++i) ASSERT_FALSE(peer.Next().empty());
    bool lastAnswered = true;
    for (const auto& r : requests) {
      if (r.object != s.object) continue;
      ASSERT_TRUE(peer.Send(Bytes(r.request))) << r.name;
      for (const auto& a : r.answers) EXPECT_TRUE(Matches(a, NextAnswer(peer))) << r.name;
      lastAnswered = !r.answers.empty();
    }
    // A request without an answer is still taken: the device keeps the session.
    if (!lastAnswered) {
      EXPECT_FALSE(peer.ClosesWithin(300)) << s.object;
    }
    if (s.object == kLive) {
      EXPECT_TRUE(peer.ClosesWithin(3000)) << "after Logout";
    }
    if (s.object == kConfig) {
      const std::vector<std::vector<uint8_t>> files = {Bytes({"'ab'"}), Bytes({"'xyz'"})};
      EXPECT_EQ(sim.ConfigFiles(), files);
    }
  }
}

// Frames of each header version: every byte the document fixes, with the
// clock fields and the coded payload left open.
TEST(GoldenDevice, FramesAsDocumented) {
  const std::vector<RequestCase> requests = Requests();
  auto video = [](const char* version, const char* trailer) -> Pieces {
    return {"56 4E 50 31 30 00 00 00 ??*4", "00 00 00 00",
            "00", version, "01 00  00 00 00 00  00*8"      // content, version, channel 1, status
            " 00*8  00*8"                                  // no events, no motion
            " 00 06 00 00  00 00 00 00  00 00 00 00"       // H.264
            " ??*4  ??*4  00 00 00 00  00 00 00 00"        // device time
            " ??*4  00 00*7  ??*8"                         // length, flags, time stamp
            " 00*4  00 00 00 00  00 00  06 00  00 00 00 00"  // 352 x 288 is code 6, 625 lines
            " 00*4  00*4  00*4  00*4  ?? 00 00 00  00*12",  // key frame flag
            "00*20 ...", trailer};
  };
  struct Case {
    const char* name;
    uint8_t headerVersion;
    const char* play;
    Pieces frame;
  } cases[] = {
      {"video, version 2", 2, "Play video 1", video("02", "")},
      {"video, version 3", 3, "Play video 1", video("03", "'Camera' 00*18")},
      {"video, version 5", 5, "Play video 1", video("05", "'Camera' 06")},
      {"audio, version 2", 2, "Play audio 2",
       {"56 4E 50 31 30 00 00 00 24 01 00 00", "01 00 00 00",
        "01 02 02 00  00 00 00 00  00*8  00*8  00*8  00 00 00 00  00*4  00*4"
        " ??*4  ??*4  01 00 00 00  40 1F 00 00"  // mu-law, 8000 samples a second
        " A0 00 00 00  00 00*7  ??*8  00*4  00*4  00 00  00 00  00 00 00 00"
        " 00*4  00*4  00*4  00*4  00 00 00 00  00*12",
        "??*160"}},
  };
  for (const auto& c : cases) {
    devsim::SimConfig cfg = GoldenConfig();
    cfg.headerVersion = c.headerVersion;
    devsim::DeviceSimulator sim;
    ASSERT_TRUE(sim.Start(cfg)) << c.name;
    WirePeer peer = WirePeer::Connect(sim.Port());
    ASSERT_TRUE(LogIn(peer, kHelloLive)) << c.name;
    ASSERT_TRUE(peer.Send(Bytes(Request(requests, c.play)))) << c.name;
    uint64_t lastStamp = 0;
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch()).count();
    for (int frames = 0; frames < 3;) {
      const std::vector<uint8_t> m = peer.Next();
      ASSERT_GE(m.size(), kEnvelope) << c.name;
      if (Le16(m, 4) != 0x30) continue;  // the replies to Play
      ++frames;
      EXPECT_TRUE(Matches(c.frame, m)) << c.name;
      const size_t h = kEnvelope + 4;
      EXPECT_EQ(Le32(m, h + 60), m.size() - h - 128) << c.name;
      EXPECT_NEAR(double(Le32(m, h + 44)), double(now), 5.0) << c.name;
      EXPECT_LT(Le32(m, h + 48), 1000000u) << c.name;
      const uint64_t stamp = Le32(m, h + 72) | uint64_t(Le32(m, h + 76)) << 32;
      EXPECT_GT(stamp, lastStamp) << c.name;
      lastStamp = stamp;
    }
  }
}
