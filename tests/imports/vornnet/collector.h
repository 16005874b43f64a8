#pragma once
// A message callback for tests: keeps a summary of every message, returns
// each through FreeMessage at once, and lets a test wait for what it expects.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "imports/vornnet/vornnet.h"

struct Seen {
  uint32_t type = 0, param = 0, word = 0, userValue = 0;
  CNetCtrlBase* sender = nullptr;
  std::thread::id thread;
  vornnet_error_t error;  // errors: a copy of the record
  bool hasError = false;
  std::vector<uint8_t> payload;  // fixed-size replies: the bytes; tables: the entries
  uint32_t count = 0;            // tables: the delivered count
  uint8_t header[vornnet::kFrameHeaderSize] = {};  // frames
  std::vector<uint8_t> data;                       // frames
};

class Collector {
 public:
  // A hook that runs inside the callback (tests of slow handlers).
  std::function<void(const Seen&)> hook;

  static int Callback(void* arg, vornnet_msg_t* msg) {
    static_cast<Collector*>(arg)->Take(msg);
    return 0;
  }

  void Attach(CNetCtrlBase* object) { object->RegisterMessageCallback(2, &Callback, this); }

  bool WaitFor(const std::function<bool(const Seen&)>& pred, int ms = 5000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] {
      for (const auto& s : seen_)
        if (pred(s)) return true;
      return false;
    });
  }
  bool WaitReply(uint32_t kind, int ms = 5000) {
    return WaitFor([&](const Seen& s) { return s.type == VORNNET_MSG_REPLY && s.param == kind; }, ms);
  }
  bool WaitError(int ms = 5000) {
    return WaitFor([](const Seen& s) { return s.type == VORNNET_MSG_ERROR; }, ms);
  }
  bool WaitFrames(size_t n, int ms = 8000) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return Count(VORNNET_MSG_FRAME) >= n; });
  }
  std::vector<Seen> All() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  std::vector<Seen> Of(uint32_t type, uint32_t param = ~0u) {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<Seen> out;
    for (const auto& s : seen_)
      if (s.type == type && (param == ~0u || s.param == param)) out.push_back(s);
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mu_);
    seen_.clear();
  }

 private:
  size_t Count(uint32_t type) const {
    size_t n = 0;
    for (const auto& s : seen_) n += s.type == type;
    return n;
  }

  void Take(vornnet_msg_t* m) {
    Seen s;
    s.type = m->type;
    s.param = m->param;
    s.word = m->payloadWord;
    s.userValue = m->userValue;
    s.sender = m->sender;
    s.thread = std::this_thread::get_id();
    if (m->type == VORNNET_MSG_ERROR && m->error) {
      s.error = *m->error;
      s.hasError = true;
    }
    if (m->type == VORNNET_MSG_FRAME && m->payload) {
      auto* f = static_cast<FrameHandOff*>(m->payload);
      // The header as it leaves the library again, so tests see the wire bytes.
      vornnet::BuildFrameHeader(f->header, s.header);
      const uint32_t n = f->header.dataLength;
      s.data.assign(f->data, f->data + n);
    }
    if (m->type == VORNNET_MSG_REPLY && m->payload) CopyPayload(m->param, m->payload, s);
    if (hook) hook(s);
    m->sender->FreeMessage(m);
    std::lock_guard<std::mutex> lock(mu_);
    seen_.push_back(std::move(s));
    cv_.notify_all();
  }

  static void CopyPayload(uint32_t kind, void* p, Seen& s) {
    auto bytes = [&](size_t n) { s.payload.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n); };
    switch (kind) {
      case ACK_CONNECT: bytes(kLoginEndSize); break;
      case ACK_PLAYVIDEO: bytes(kPlayAckSize); break;
      case ACK_SERVER_TIME: bytes(kServerTimeSize); break;
      case ACK_CONTENT_INFO: {
        auto* t = static_cast<vornnet_content_info_t*>(p);
        s.count = t->count;
        s.payload.assign(t->entries, t->entries + t->count * kStreamEntrySize);
        break;
      }
      case ACK_STREAM_LIST: {
        auto* t = static_cast<vornnet_stream_list_t*>(p);
        s.count = t->count;
        s.payload.assign(t->entries, t->entries + t->count * kStreamListEntrySize);
        break;
      }
      case ACK_RESOLUTION_MAP: {
        auto* t = static_cast<vornnet_resolution_map_t*>(p);
        s.count = t->count;
        s.payload.assign(t->entries, t->entries + t->count * kResolutionEntrySize);
        break;
      }
      case ACK_BOOKMARK: {
        auto* t = static_cast<vornnet_bookmark_list_t*>(p);
        s.count = t->count;
        s.payload.assign(t->entries, t->entries + t->count * kBookmarkEntrySize);
        break;
      }
      case ACK_DEVICE_NAME: bytes(kDeviceNameSize); break;
      case ACK_PTZ: bytes(sizeof(vornnet_ptz_reply_t)); break;
      case CONFIG_FILES: {
        auto* c = static_cast<configfileinfo*>(p);
        s.count = c->count;
        s.payload.assign(c->file1, c->file1 + c->size1);
        break;
      }
      default: break;
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Seen> seen_;
};
