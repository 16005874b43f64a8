// Feeds arbitrary bytes to the device-protocol parsers the way the library's
// reader does: envelopes one after another, each body to the parser of its
// type. The first byte picks the object kind whose replies are parsed.
#include <cstddef>
#include <cstdint>

#include "imports/vornnet/frame_header.h"
#include "imports/vornnet/messages.h"
#include "imports/vornnet/wire.h"

using namespace vornnet;
namespace w = vornnet::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const auto object = w::ObjectKind(1 + data[0] % 3);
  ++data;
  --size;
  // The frame-header reader on its own, over the first 128 bytes.
  FrameHeader h;
  if (ParseFrameHeader(data, size, h)) {
    const uint8_t* rest = data + kFrameHeaderSize;
    const size_t n = size - kFrameHeaderSize;
    if (CheckFrame(h, rest, n) == FrameCheck::Ok) (void)FramePayloadSize(h, rest, n);
  }
  size_t off = 0;
  while (off < size) {
    w::Envelope env;
    if (w::ParseEnvelope(data + off, size - off, env) != w::Parse::Ok) break;
    if (size - off - w::kEnvelopeSize < env.length) break;
    const uint8_t* body = data + off + w::kEnvelopeSize;
    const size_t n = env.length;
    off += w::kEnvelopeSize + n;
    if (env.type == w::kReply && n >= 8) {
      void* payload = nullptr;
      const uint32_t kind = GetU32(body);
      if (w::ParseReplyPayload(object, kind, body + 8, n - 8, payload)) FreePayload(kind, payload);
    } else if (env.type == w::kFrame) {
      uint32_t content = 0;
      FrameHandOff* f = nullptr;
      if (w::ParseFrameBody(body, n, content, f)) FreeFrameHandOff(f);
    } else if (env.type == w::kError) {
      vornnet_error_t* e = nullptr;
      uint32_t word = 0;
      if (w::ParseErrorBody(body, n, e, word) && e) {
        VornFree(e->payload);
        VornFree(e);
      }
    }
  }
  if (VornOutstandingBlocks() != 0) __builtin_trap();  // a parser kept a block
  return 0;
}
