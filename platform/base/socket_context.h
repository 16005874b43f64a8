#pragma once
// A socket with a chain of receive buffers, an event and a lock of its own.
// No caller yet: the network library keeps its own sockets and buffers.
#include <cstdint>
#include <memory>

#include "platform/base/sync.h"

constexpr int32_t kNoSocket = -1;  // all bits set

struct SocketBuffer {
  char* data = nullptr;
  uint32_t capacity = 0;  // bytes
  uint32_t used = 0;
  SocketBuffer* next = nullptr;
};

struct SocketContext {
  int32_t socket = kNoSocket;
  std::unique_ptr<plat::Event> event;  // manual reset, not signalled at start
  SocketBuffer* first = nullptr;       // guarded by lock; the context owns the chain
  int32_t count = 16;
  CRITICAL_SECTION lock;
};

// A buffer of `size` zeroed bytes; null when it cannot be allocated.
SocketBuffer* AllocSocketBuffer(uint32_t size);
void FreeSocketBuffer(SocketBuffer* buffer);  // null is ignored

// Takes ownership of the socket. Null when it cannot be allocated.
SocketContext* CreateSocketContext(int32_t socket);
// Frees the buffer chain under the context's lock, closes the event and the
// socket (unless kNoSocket), deletes the lock and frees the context. Null is
// ignored. No other thread may use the context any more.
void DestroySocketContext(SocketContext* context);
