/*
 * Hangs three buffers on a socket context and checks that destroying it closes the descriptor,
 * then passes null and socketless values to the same functions.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/socket_context.h"

namespace {

TEST(SocketContext, DestroyFreesTheChainAndClosesTheSocket) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  SocketContext* context = CreateSocketContext(fds[0]);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->count, 16);
  EXPECT_EQ(context->first, nullptr);
  EXPECT_FALSE(context->event->IsSet());
  for (uint32_t size : {16u, 0u, 4096u}) {
    SocketBuffer* buffer = AllocSocketBuffer(size);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->capacity, size);
    EXPECT_EQ(buffer->used, 0u);
    // Pushes at the head; the context owns the buffer from here on.
    buffer->next = context->first;
    context->first = buffer;
  }
  DestroySocketContext(context);
  // F_GETFD fails on a closed descriptor.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  close(fds[1]);
  DestroySocketContext(CreateSocketContext(kNoSocket));
  DestroySocketContext(nullptr);
  FreeSocketBuffer(nullptr);
}

}  // namespace
