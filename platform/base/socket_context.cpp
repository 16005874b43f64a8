#include "platform/base/socket_context.h"

#include <new>

#include "platform/base/file_io.h"

SocketBuffer* AllocSocketBuffer(uint32_t size) {
  auto* buffer = new (std::nothrow) SocketBuffer;
  if (buffer == nullptr) return nullptr;
  buffer->data = new (std::nothrow) char[size == 0 ? 1 : size]();
  if (buffer->data == nullptr) {
    delete buffer;
    return nullptr;
  }
  buffer->capacity = size;
  return buffer;
}

void FreeSocketBuffer(SocketBuffer* buffer) {
  if (buffer == nullptr) return;
  delete[] buffer->data;
  delete buffer;
}

SocketContext* CreateSocketContext(int32_t socket) {
  auto* context = new (std::nothrow) SocketContext;
  if (context == nullptr) return nullptr;
  context->socket = socket;
  context->event = std::make_unique<plat::Event>(plat::Event::Reset::Manual, false);
  InitializeCriticalSectionAndSpinCount(&context->lock, 2000);
  return context;
}

void DestroySocketContext(SocketContext* context) {
  if (context == nullptr) return;
  EnterCriticalSection(&context->lock);
  for (SocketBuffer* b = context->first; b != nullptr;) {
    SocketBuffer* next = b->next;
    FreeSocketBuffer(b);
    b = next;
  }
  context->first = nullptr;
  LeaveCriticalSection(&context->lock);
  context->event.reset();
  if (context->socket != kNoSocket) plat::CloseDescriptor(context->socket);
  DeleteCriticalSection(&context->lock);
  delete context;
}
