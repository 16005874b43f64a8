/*
 * Allocates, counts and frees the blocks that messages are built from, converts error records to
 * and from their 140-byte form, and moves frames and payloads out of messages. The atomic block
 * counter is the only shared state. Detaching leaves null in the message, so a later free passes
 * over it and the caller must free what it took.
 */
#include "imports/vornnet/messages.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/base/byte_io.h"

namespace {
std::atomic<long> g_blocks{0};

void PutText(uint8_t* field, size_t width, const char* text) {
  std::memset(field, 0, width);
  // At most width - 1 bytes are copied, so the zero in the last byte survives: a 24-byte field
  // holds 23 characters and longer text is cut.
  const size_t n = strnlen(text, width - 1);
  std::memcpy(field, text, n);
}

// A text field is valid only with a terminator inside it.
bool GetText(const uint8_t* field, size_t width, char* out) {
  const void* nul = std::memchr(field, 0, width);
  if (nul == nullptr) return false;
  std::memset(out, 0, width);
  std::memcpy(out, field, static_cast<const uint8_t*>(nul) - field);
  return true;
}
}  // namespace

void* VornAlloc(size_t size) {
  // A zero size still asks for one byte, so null means failure only, and a failed call leaves the
  // count alone.
  void* p = std::calloc(1, size == 0 ? 1 : size);
  if (p != nullptr) g_blocks.fetch_add(1);
  return p;
}

void VornFree(void* block) {
  if (block == nullptr) return;
  g_blocks.fetch_sub(1);
  std::free(block);
}

long VornOutstandingBlocks() { return g_blocks.load(); }

void BuildErrorRecord(const vornnet_error_t& e, uint8_t* out) {
  using namespace vornnet;
  std::memset(out, 0, kErrorRecordSize);
  plat::WriteLE16(out + 0, e.kind);
  plat::WriteLE32(out + 4, e.code);
  if (e.code == MON_ERR_REDIRECT) {
    PutText(out + 8, 24, e.address);
    plat::WriteLE16(out + 32, e.port);
    PutText(out + 34, 24, e.user);
    PutText(out + 58, 24, e.password);
  } else {
    // Byte 8 is also where a redirect's address begins, so a record holds one layout or the other.
    out[8] = e.channel;
  }
}

bool ParseErrorRecord(const uint8_t* in, size_t size, vornnet_error_t& e) {
  using namespace vornnet;
  if (in == nullptr || size < kErrorRecordSize) return false;
  // Decoding into a local leaves the caller's record untouched when a text is rejected.
  vornnet_error_t r;
  r.kind = plat::ReadLE16(in + 0);
  r.code = plat::ReadLE32(in + 4);
  r.channel = in[8];
  if (r.code == MON_ERR_REDIRECT) {
    if (!GetText(in + 8, 24, r.address) || !GetText(in + 34, 24, r.user) ||
        !GetText(in + 58, 24, r.password))
      return false;
    r.port = plat::ReadLE16(in + 32);
  }
  e = r;
  return true;
}

FrameHandOff* DetachFrame(vornnet_msg_t* msg) {
  if (msg == nullptr || msg->type != VORNNET_MSG_FRAME) return nullptr;
  auto* f = static_cast<FrameHandOff*>(msg->payload);
  msg->payload = nullptr;
  return f;
}

void* DetachPayload(vornnet_msg_t* msg) {
  if (msg == nullptr || msg->type == VORNNET_MSG_FRAME) return nullptr;
  void* p = msg->payload;
  msg->payload = nullptr;
  return p;
}

void FreeFrameHandOff(FrameHandOff* frame) {
  if (frame == nullptr) return;
  VornFree(frame->data);
  frame->~FrameHandOff();
  VornFree(frame);
}

template <class T>
static void FreeTable(void* p) {
  auto* t = static_cast<T*>(p);
  // The entries go first because their pointer lies in the record.
  VornFree(t->entries);
  t->~T();
  VornFree(t);
}

// The kind must match the payload, since it selects the struct the block is read as.
void FreePayload(uint32_t kind, void* payload) {
  if (payload == nullptr) return;
  switch (kind) {
    case ACK_CONTENT_INFO: return FreeTable<vornnet_content_info_t>(payload);
    case ACK_STREAM_LIST: return FreeTable<vornnet_stream_list_t>(payload);
    case ACK_RESOLUTION_MAP: return FreeTable<vornnet_resolution_map_t>(payload);
    case ACK_BOOKMARK: return FreeTable<vornnet_bookmark_list_t>(payload);
    case ACK_SITE_INFO: return FreeTable<vornnet_site_info_t>(payload);
    case ACK_CHANNEL_TITLES: return FreeTable<vornnet_channel_titles_t>(payload);
    case CONFIG_FILES: {
      auto* c = static_cast<configfileinfo*>(payload);
      VornFree(c->file1);
      VornFree(c->file2);
      VornFree(c);
      return;
    }
    default: VornFree(payload);
  }
}
