/*
 * Runs a body on a std::thread that afterwards sets finished_ under m_ and signals cv_, so that
 * Join can wait with a time limit before it makes the real, unlimited join.
 */
#include "platform/base/thread.h"

#include <pthread.h>

#include "platform/base/clock.h"

namespace plat {

uint64_t CurrentThreadId() {
  static std::atomic<uint64_t> next{1};
  thread_local const uint64_t id = next.fetch_add(1);
  return id;
}

std::unique_ptr<Thread> Thread::Start(std::function<void()> body, std::string name) {
  std::unique_ptr<Thread> t(new Thread());
  t->name_ = std::move(name);
  Thread* self = t.get();
  try {
    t->thread_ = std::thread([self, body = std::move(body)] {
      self->id_.store(CurrentThreadId());
      // Linux thread names hold 15 characters and a terminator; a longer name is refused, not cut.
      if (!self->name_.empty()) pthread_setname_np(pthread_self(), self->name_.substr(0, 15).c_str());
      body();
      {
        // Setting the flag under m_ keeps a Join that is between its check and its sleep from
        // missing the notification.
        std::lock_guard lock(self->m_);
        self->finished_.store(true);
      }
      self->cv_.notify_all();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return t;
}

Thread::~Thread() {
  if (thread_.joinable()) thread_.join();
}

bool Thread::Join(uint32_t timeoutMs) {
  {
    std::unique_lock lock(m_);
    if (!WaitOn(lock, cv_, timeoutMs, [&] { return finished_.load(); })) return false;
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

}  // namespace plat
