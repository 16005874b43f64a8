#include "imports/vornnet/wire.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <cstring>
#include <new>

#include "platform/base/byte_io.h"

namespace vornnet::wire {

uint32_t MaxBody(uint16_t type) {
  switch (type) {
    case kHello: return 4 + kNameField;
    case kChallenge: return 4 + kSaltSize + kNonceSize;
    case kLogin: return 4 + kNameField + kDigestSize + kNameField;
    case kLoginResult: return 4 + kLoginEndSize;
    case kRequest: return 4 + 12 + 2 * kMaxConfigFile;
    case kReply: return 8 + 12 + 2 * kMaxConfigFile;
    case kError: return kErrorRecordSize + kStreamEntrySize;
    case kFrame: return 4 + kFrameHeaderSize + kMaxFrameData;
    case kKeepAlive: return 0;
    default: return 0;
  }
}

static bool KnownType(uint16_t t) {
  switch (t) {
    case kHello: case kChallenge: case kLogin: case kLoginResult: case kRequest:
    case kReply: case kError: case kFrame: case kKeepAlive: return true;
    default: return false;
  }
}

Parse ParseEnvelope(const uint8_t* p, size_t n, Envelope& out) {
  if (n < kEnvelopeSize) return Parse::NeedMore;
  if (plat::ReadLE32(p) != kMagic) return Parse::Malformed;
  const uint16_t type = plat::ReadLE16(p + 4);
  const uint32_t length = plat::ReadLE32(p + 8);
  if (!KnownType(type) || plat::ReadLE16(p + 6) != 0 || length > MaxBody(type)) return Parse::Malformed;
  out.type = type;
  out.length = length;
  return Parse::Ok;
}

std::vector<uint8_t> Message(uint16_t type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> m;
  m.reserve(kEnvelopeSize + body.size());
  AppendU32(m, kMagic);
  AppendU16(m, type);
  AppendU16(m, 0);
  AppendU32(m, uint32_t(body.size()));
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

void AppendU8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
void AppendU16(std::vector<uint8_t>& b, uint16_t v) { plat::AppendLE16(b, v); }
void AppendU32(std::vector<uint8_t>& b, uint32_t v) { plat::AppendLE32(b, v); }
void AppendBytes(std::vector<uint8_t>& b, const void* p, size_t n) {
  const auto* c = static_cast<const uint8_t*>(p);
  b.insert(b.end(), c, c + n);
}
void AppendText(std::vector<uint8_t>& b, const std::string& text, size_t width) {
  const size_t n = std::min(text.size(), width - 1);
  b.insert(b.end(), text.begin(), text.begin() + n);
  b.insert(b.end(), width - n, 0);
}
bool ReadText(const uint8_t* p, size_t width, std::string& out) {
  const void* nul = std::memchr(p, 0, width);
  if (nul == nullptr) return false;
  out.assign(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(nul) - p);
  return true;
}

std::vector<uint8_t> DeriveKey(const std::string& password, const uint8_t* salt) {
  std::vector<uint8_t> key(kDigestSize);
  PKCS5_PBKDF2_HMAC(password.data(), int(password.size()), salt, int(kSaltSize), int(kKeyIterations),
                    EVP_sha256(), int(key.size()), key.data());
  return key;
}

std::vector<uint8_t> LoginProof(const std::vector<uint8_t>& key, const uint8_t* nonce) {
  std::vector<uint8_t> mac(kDigestSize);
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), int(key.size()), nonce, kNonceSize, mac.data(), &len);
  return mac;
}

bool RandomBytes(uint8_t* out, size_t n) { return RAND_bytes(out, int(n)) == 1; }

bool SameDigest(const uint8_t* a, const uint8_t* b, size_t n) { return CRYPTO_memcmp(a, b, n) == 0; }

namespace {

template <class T>
T* NewBlock() {
  void* p = VornAlloc(sizeof(T));
  return p ? new (p) T() : nullptr;
}

void* CopyBlock(const uint8_t* p, size_t n, size_t size) {
  auto* b = static_cast<uint8_t*>(VornAlloc(size));
  if (b && n) std::memcpy(b, p, n);
  return b;
}

// A table reply: a header of `headerSize` bytes holding the count, then
// count entries. The count must match the bytes exactly and stay in bounds.
template <class T>
bool ParseTable(const uint8_t* p, size_t n, uint32_t count, uint32_t maxCount, size_t entrySize,
                void*& out, T*& table) {
  constexpr size_t HeaderSize = sizeof(T::wireHeader);
  if (count > maxCount) return false;
  if (n != HeaderSize + size_t(count) * entrySize) return false;
  table = NewBlock<T>();
  if (!table) return false;
  std::memcpy(table->wireHeader, p, HeaderSize);
  if (count) {
    table->entries = static_cast<uint8_t*>(CopyBlock(p + HeaderSize, count * entrySize, count * entrySize));
    if (!table->entries) {
      FreePayload(0, table);
      return false;
    }
  }
  out = table;
  return true;
}

bool ParseLive(uint32_t kind, const uint8_t* p, size_t n, void*& out) {
  auto fixed = [&](size_t size, bool mayBeEmpty, bool allocWhenEmpty) {
    if (n == 0 && mayBeEmpty) {
      if (allocWhenEmpty) out = CopyBlock(p, 0, size);
      return !allocWhenEmpty || out != nullptr;
    }
    if (n != size) return false;
    out = CopyBlock(p, n, size);
    return out != nullptr;
  };
  switch (kind) {
    case ACK_CONNECT: return fixed(kLoginEndSize, false, false);
    case ACK_DISCONNECT: case ACK_LOGOUT: case ACK_OPENSITE: return n == 0;
    case ACK_DEVICE_INFO: return fixed(kDeviceInfoSize, false, false);
    case ACK_PLAYVIDEO: return fixed(kPlayAckSize, true, false);
    case ACK_STOPVIDEO: return fixed(kStopAckSize, true, false);
    case ACK_SERVER_TIME: return fixed(kServerTimeSize, true, true);
    case ACK_USER_STATUS: return fixed(kUserStatusSize, false, false);
    case ACK_PLAY_AUDIO: return fixed(kAudioAckSize, false, false);
    case ACK_DEVICE_NAME:
      return n == kDeviceNameSize && GetU32(p + kDeviceNameCountAt) <= kMaxDeviceNames && fixed(n, false, false);
    case ACK_FISHEYE_INFO: return fixed(kFisheyeInfoSize, false, false);
    case ACK_PTZ: {
      vornnet_ptz_reply_t r;
      if (!DecodePtzReply(p, n, r)) return false;
      auto* b = NewBlock<vornnet_ptz_reply_t>();
      if (!b) return false;
      *b = r;
      out = b;
      return true;
    }
    case ACK_NVS_CHANNELS:
      return n == kNvsChannelsSize && GetU16(p) <= kMaxNvsChannels && fixed(n, false, false);
    case ACK_SITE_LIST: return n == kSiteListSize && GetU16(p) <= kMaxSites && fixed(n, false, false);
    case ACK_CONTENT_INFO: {
      if (n < 140) return false;
      vornnet_content_info_t* t = nullptr;
      const uint16_t count = GetU16(p + vornnet_content_info_t::kCountAt);
      if (!ParseTable(p, n, count, kMaxStreamEntries, kStreamEntrySize, out, t)) return false;
      t->count = count;
      return true;
    }
    case ACK_STREAM_LIST: {
      if (n < 16) return false;
      vornnet_stream_list_t* t = nullptr;
      const uint8_t count = p[vornnet_stream_list_t::kCountAt];
      if (!ParseTable(p, n, count, 255, kStreamListEntrySize, out, t)) return false;
      t->count = count;
      return true;
    }
    case ACK_RESOLUTION_MAP: {
      if (n < 8) return false;
      vornnet_resolution_map_t* t = nullptr;
      const uint8_t count = p[vornnet_resolution_map_t::kCountAt];
      if (!ParseTable(p, n, count, 255, kResolutionEntrySize, out, t)) return false;
      t->count = count;
      return true;
    }
    case ACK_BOOKMARK: {
      if (n < 12) return false;
      vornnet_bookmark_list_t* t = nullptr;
      const uint8_t count = p[vornnet_bookmark_list_t::kCountAt];
      if (!ParseTable(p, n, count, 255, kBookmarkEntrySize, out, t)) return false;
      t->count = count;
      return true;
    }
    case ACK_SITE_INFO: {
      if (n < 604) return false;
      vornnet_site_info_t* t = nullptr;
      const uint32_t count = GetU32(p + vornnet_site_info_t::kCountAt);
      if (!ParseTable(p, n, count, kMaxSiteEntries, kStreamEntrySize, out, t)) return false;
      t->count = count;
      return true;
    }
    case ACK_CHANNEL_TITLES: {
      if (n < 4) return false;
      const uint32_t count = plat::ReadLE32(p);
      if (count > kMaxTitleEntries || n != 4 + size_t(count) * kTitleEntrySize) return false;
      auto* t = NewBlock<vornnet_channel_titles_t>();
      if (!t) return false;
      t->count = count;
      if (count) t->entries = static_cast<uint8_t*>(CopyBlock(p + 4, n - 4, n - 4));
      out = t;
      return true;
    }
    default: return false;
  }
}

bool ParseConfig(uint32_t kind, const uint8_t* p, size_t n, void*& out) {
  switch (kind) {
    case CONFIG_LOGGED_IN: case CONFIG_LOGGED_OUT: case CONFIG_APPLIED: return n == 0;
    case CONFIG_FILES: {
      if (n < 12) return false;
      const uint32_t count = plat::ReadLE32(p), s1 = plat::ReadLE32(p + 4), s2 = plat::ReadLE32(p + 8);
      if (count < 1 || count > 2 || s1 > kMaxConfigFile || s2 > kMaxConfigFile) return false;
      if (count == 1 && s2 != 0) return false;
      if (n != 12 + size_t(s1) + s2) return false;
      auto* c = NewBlock<configfileinfo>();
      if (!c) return false;
      c->count = count;
      c->size1 = s1;
      c->size2 = s2;
      c->file1 = static_cast<uint8_t*>(CopyBlock(p + 12, s1, s1));
      if (count == 2) c->file2 = static_cast<uint8_t*>(CopyBlock(p + 12 + s1, s2, s2));
      out = c;
      return true;
    }
    default: return false;
  }
}

}  // namespace

bool ParseReplyPayload(ObjectKind object, uint32_t kind, const uint8_t* p, size_t n, void*& out) {
  out = nullptr;
  switch (object) {
    case kObjectLive: return ParseLive(kind, p, n, out);
    case kObjectConfig: return ParseConfig(kind, p, n, out);
    case kObjectRemote:
      return n == 0 && (kind == REMOTE_STATUS_STARTED || kind == REMOTE_STATUS_ENDED ||
                        kind == REMOTE_STATUS_STARTED_SITE);
  }
  return false;
}

bool ParseFrameBody(const uint8_t* p, size_t n, uint32_t& contentKind, FrameHandOff*& frame) {
  frame = nullptr;
  if (n < 4 + kFrameHeaderSize) return false;
  if (p[0] != CONTENT_VIDEO && p[0] != CONTENT_AUDIO) return false;
  FrameHeader h;
  ParseFrameHeader(p + 4, kFrameHeaderSize, h);
  const uint8_t* data = p + 4 + kFrameHeaderSize;
  const size_t size = n - 4 - kFrameHeaderSize;
  if (CheckFrame(h, data, size) != FrameCheck::Ok) return false;
  auto* f = NewBlock<FrameHandOff>();
  if (!f) return false;
  SetFrameTrailer(h, data, size);
  f->header = h;
  f->data = static_cast<uint8_t*>(CopyBlock(data, size, size));
  if (!f->data) {
    FreeFrameHandOff(f);
    return false;
  }
  f->secondTime = uint64_t(h.seconds) * 1000 + h.micros / 1000;
  contentKind = p[0];
  frame = f;
  return true;
}

bool ParseErrorBody(const uint8_t* p, size_t n, vornnet_error_t*& error, uint32_t& word) {
  error = nullptr;
  word = 0;
  if (n == 4) {
    word = plat::ReadLE32(p);
    return word == kErrorResumable;
  }
  if (n != kErrorRecordSize && n != kErrorRecordSize + kStreamEntrySize) return false;
  vornnet_error_t e;
  if (!ParseErrorRecord(p, n, e)) return false;
  const bool withBlock = e.kind == 6 && e.code == 0xF0006;
  if (withBlock != (n == kErrorRecordSize + kStreamEntrySize)) return false;
  auto* r = NewBlock<vornnet_error_t>();
  if (!r) return false;
  *r = e;
  r->payload = nullptr;
  if (withBlock) r->payload = CopyBlock(p + kErrorRecordSize, kStreamEntrySize, kStreamEntrySize);
  error = r;
  return true;
}

namespace {
void AppendF64(std::vector<uint8_t>& b, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  AppendU32(b, uint32_t(bits));
  AppendU32(b, uint32_t(bits >> 32));
}
double ReadF64(const uint8_t* p) {
  const uint64_t bits = uint64_t(plat::ReadLE32(p)) | uint64_t(plat::ReadLE32(p + 4)) << 32;
  double v;
  std::memcpy(&v, &bits, 8);
  return v;
}
bool ReadName(const uint8_t* p, char (&name)[kPtzNameSize]) {
  if (std::memchr(p, 0, kPtzNameSize) == nullptr) return false;
  std::memcpy(name, p, kPtzNameSize);
  return true;
}
void AppendName(std::vector<uint8_t>& b, const char (&name)[kPtzNameSize]) {
  AppendText(b, std::string(name, strnlen(name, kPtzNameSize)), kPtzNameSize);
}
}  // namespace

std::vector<uint8_t> EncodePtzRequest(const vornnet_ptz_request& r) {
  std::vector<uint8_t> b;
  AppendU16(b, r.operation);
  AppendU16(b, r.channel);
  for (int32_t v : {r.a, r.b, r.c, r.d}) AppendU32(b, uint32_t(v));
  for (double v : {r.x, r.y, r.z}) AppendF64(b, v);
  AppendName(b, r.name);
  return b;
}

bool DecodePtzRequest(const uint8_t* p, size_t n, vornnet_ptz_request& out) {
  if (n != kPtzRequestSize) return false;
  out.operation = plat::ReadLE16(p);
  out.channel = plat::ReadLE16(p + 2);
  out.a = int32_t(plat::ReadLE32(p + 4));
  out.b = int32_t(plat::ReadLE32(p + 8));
  out.c = int32_t(plat::ReadLE32(p + 12));
  out.d = int32_t(plat::ReadLE32(p + 16));
  out.x = ReadF64(p + 20);
  out.y = ReadF64(p + 28);
  out.z = ReadF64(p + 36);
  return ReadName(p + 44, out.name);
}

std::vector<uint8_t> EncodePtzReply(const vornnet_ptz_reply_t& r) {
  std::vector<uint8_t> b;
  AppendU16(b, r.operation);
  AppendU16(b, r.channel);
  AppendU32(b, r.status);
  AppendU32(b, uint32_t(r.value));
  AppendU32(b, uint32_t(r.extra));
  for (double v : {r.x, r.y, r.z}) AppendF64(b, v);
  AppendName(b, r.name);
  return b;
}

bool DecodePtzReply(const uint8_t* p, size_t n, vornnet_ptz_reply_t& out) {
  if (n != kPtzReplySize) return false;
  out.operation = plat::ReadLE16(p);
  out.channel = plat::ReadLE16(p + 2);
  out.status = plat::ReadLE32(p + 4);
  out.value = int32_t(plat::ReadLE32(p + 8));
  out.extra = int32_t(plat::ReadLE32(p + 12));
  out.x = ReadF64(p + 16);
  out.y = ReadF64(p + 24);
  out.z = ReadF64(p + 32);
  return ReadName(p + 40, out.name);
}

}  // namespace vornnet::wire
