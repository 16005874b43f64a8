#pragma once
// Golden byte strings and a peer that moves whole messages over 127.0.0.1,
// for tests that pin the device protocol to docs/protocol.md. Nothing here
// uses the library's own encoders: the strings are written by hand from the
// document, and the peer finds a message's end from the envelope alone.
//
// A golden string is a row of tokens separated by blanks:
//   4E        one byte in hex          00*27   that byte 27 times
//   'admin'   the bytes of the text    ??  ??*32   any byte (device output only)
//   ...       any run of bytes, at most once (frames of varying size)
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace golden {

// A parsed golden string; -1 stands for any byte.
struct Pattern {
  std::vector<int> head;
  std::vector<int> tail;  // after "...", when `open`
  bool open = false;
};

inline Pattern Parse(std::initializer_list<const char*> pieces) {
  Pattern p;
  for (const char* piece : pieces) {
    const std::string s = piece;
    size_t i = 0;
    while (i < s.size()) {
      if (s[i] == ' ' || s[i] == '\n' || s[i] == '\t') {
        ++i;
        continue;
      }
      std::vector<int>& out = p.open ? p.tail : p.head;
      if (s[i] == '\'') {
        const size_t end = s.find('\'', i + 1);
        if (end == std::string::npos) throw std::invalid_argument("unterminated text in golden: " + s);
        for (size_t k = i + 1; k < end; ++k) out.push_back(uint8_t(s[k]));
        i = end + 1;
        continue;
      }
      size_t end = s.find_first_of(" \n\t", i);
      if (end == std::string::npos) end = s.size();
      const std::string token = s.substr(i, end - i);
      i = end;
      if (token == "...") {
        if (p.open) throw std::invalid_argument("two '...' in one golden");
        p.open = true;
        continue;
      }
      const size_t star = token.find('*');
      const std::string value = token.substr(0, star);
      const long times = star == std::string::npos ? 1 : std::stol(token.substr(star + 1));
      if (value.size() != 2 || times < 1) throw std::invalid_argument("bad golden token: " + token);
      const int byte = value == "??" ? -1 : int(std::stoul(value, nullptr, 16));
      out.insert(out.end(), size_t(times), byte);
    }
  }
  return p;
}

// The exact bytes of a golden string without wildcards.
inline std::vector<uint8_t> Bytes(std::initializer_list<const char*> pieces) {
  const Pattern p = Parse(pieces);
  if (p.open) throw std::invalid_argument("'...' in a golden used as exact bytes");
  std::vector<uint8_t> b;
  for (int v : p.head) {
    if (v < 0) throw std::invalid_argument("wildcard in a golden used as exact bytes");
    b.push_back(uint8_t(v));
  }
  return b;
}

inline ::testing::AssertionResult Matches(const Pattern& p, const std::vector<uint8_t>& got) {
  const size_t fixed = p.head.size() + p.tail.size();
  if (p.open ? got.size() < fixed : got.size() != fixed)
    return ::testing::AssertionFailure() << got.size() << " bytes, the golden has " << fixed
                                         << (p.open ? " or more" : "");
  auto compare = [&](const std::vector<int>& want, size_t at) -> ::testing::AssertionResult {
    for (size_t i = 0; i < want.size(); ++i)
      if (want[i] >= 0 && got[at + i] != want[i]) {
        char line[96];
        std::snprintf(line, sizeof line, "byte %zu is 0x%02X, the golden has 0x%02X", at + i, got[at + i], want[i]);
        return ::testing::AssertionFailure() << line;
      }
    return ::testing::AssertionSuccess();
  };
  if (auto r = compare(p.head, 0); !r) return r;
  return compare(p.tail, got.size() - p.tail.size());
}

inline ::testing::AssertionResult Matches(std::initializer_list<const char*> pieces,
                                          const std::vector<uint8_t>& got) {
  return Matches(Parse(pieces), got);
}

// Little-endian reads at documented offsets, kept apart from the library's.
inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
         uint32_t(b.at(at + 3)) << 24;
}
inline uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b.at(at) | b.at(at + 1) << 8); }

// Envelope offsets of docs/protocol.md: type at 4, body length at 8.
constexpr size_t kEnvelope = 12;

// One end of a TCP connection that reads and writes whole messages.
class WirePeer {
 public:
  explicit WirePeer(int fd = -1) : fd_(fd) {}
  ~WirePeer() {
    if (fd_ >= 0) close(fd_);
  }
  WirePeer(WirePeer&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
  WirePeer& operator=(WirePeer&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }

  static WirePeer Connect(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(fd);
      return WirePeer();
    }
    return WirePeer(fd);
  }

  bool Ok() const { return fd_ >= 0; }

  bool Send(const std::vector<uint8_t>& m) {
    size_t off = 0;
    while (off < m.size()) {
      const ssize_t n = send(fd_, m.data() + off, m.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += size_t(n);
    }
    return true;
  }

  // The next whole message, envelope included; empty when the peer closed or
  // nothing complete came within `ms`.
  std::vector<uint8_t> Next(int ms = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::vector<uint8_t> m;
    if (!Read(m, kEnvelope, deadline)) return {};
    const uint32_t length = Le32(m, 8);
    if (length > 16u * 1024 * 1024 || !Read(m, kEnvelope + length, deadline)) return {};
    return m;
  }

  // True when the peer closes (or resets) within `ms` without sending more.
  bool ClosesWithin(int ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    uint8_t byte;
    return recv(fd_, &byte, 1, 0) <= 0;
  }

 private:
  bool Read(std::vector<uint8_t>& m, size_t want, std::chrono::steady_clock::time_point deadline) {
    while (m.size() < want) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0) return false;
      uint8_t chunk[65536];
      const ssize_t n = recv(fd_, chunk, std::min(sizeof chunk, want - m.size()), 0);
      if (n <= 0) return false;
      m.insert(m.end(), chunk, chunk + n);
    }
    return true;
  }

  int fd_;
};

// A listening socket on 127.0.0.1 that plays the device in a test.
class Listener {
 public:
  Listener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { close(fd_); }
  uint16_t Port() const { return port_; }
  WirePeer Accept(int ms = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return WirePeer();
    return WirePeer(accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace golden
