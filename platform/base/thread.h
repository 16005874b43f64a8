#pragma once
// Threads with a join that times out on the active clock.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace plat {

uint64_t CurrentThreadId();  // never 0

class Thread {
 public:
  // Starts body on a new thread. Returns null when the thread cannot be made.
  static std::unique_ptr<Thread> Start(std::function<void()> body, std::string name = {});
  // Joins without limit if not joined yet.
  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // True when the body has returned and the thread is joined; false when the
  // time ran out first (the thread keeps running and can be joined again).
  bool Join(uint32_t timeoutMs);
  bool HasFinished() const { return finished_.load(); }
  uint64_t Id() const { return id_.load(); }
  const std::string& Name() const { return name_; }

 private:
  Thread() = default;
  std::thread thread_;
  std::string name_;
  std::atomic<bool> finished_{false};
  std::atomic<uint64_t> id_{0};
  std::mutex m_;
  std::condition_variable cv_;
};

}  // namespace plat
