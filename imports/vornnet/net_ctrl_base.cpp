/*
 * Runs a network object's background thread and passes its messages to one registered callback. A
 * Deliver helper builds the message, Deliver records it in a process-wide set and calls back on
 * the calling thread, and FreeMessage takes it out of the set before freeing what is still
 * attached. The stop flag turns later deliveries into frees, and the stored thread id keeps the
 * library thread from joining itself.
 */
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "imports/vornnet/vornnet.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/settings.h"

namespace {

// Every message handed out and not yet returned, so that FreeMessage frees
// each exactly once and a test can count what is left.
std::mutex g_msgMu;
std::unordered_set<const vornnet_msg_t*>& LiveMessages() {
  // The set is never destroyed, so messages can still be freed while static objects are being torn
  // down at exit.
  static auto* set = new std::unordered_set<const vornnet_msg_t*>();
  return *set;
}

uint32_t SettingMs(const char* name, uint32_t fallback) {
  const std::string v = plat::Setting(name);
  if (v.empty()) return fallback;
  // Parsing stops at the first non-digit, so "1500ms" gives 1500, while "abc", "0" and "-5" give
  // the fallback.
  const long n = std::strtol(v.c_str(), nullptr, 10);
  return n > 0 ? uint32_t(n) : fallback;
}

vornnet_msg_t* NewMessage() {
  void* p = VornAlloc(sizeof(vornnet_msg_t));
  return p ? new (p) vornnet_msg_t() : nullptr;
}

void FreeAttached(vornnet_msg_t* m) {
  switch (m->type) {
    case VORNNET_MSG_ERROR:
      if (m->error) {
        VornFree(m->error->payload);
        VornFree(m->error);
      }
      break;
    case VORNNET_MSG_REPLY: FreePayload(m->param, m->payload); break;
    case VORNNET_MSG_FRAME: FreeFrameHandOff(static_cast<FrameHandOff*>(m->payload)); break;
    default: break;
  }
  VornFree(m);
}

}  // namespace

CNetCtrlBase::CNetCtrlBase() {
  timeouts_.connectMs = SettingMs("VORNNET_CONNECT_TIMEOUT_MS", timeouts_.connectMs);
  timeouts_.idleMs = SettingMs("VORNNET_IDLE_TIMEOUT_MS", timeouts_.idleMs);
  timeouts_.keepAliveMs = SettingMs("VORNNET_KEEPALIVE_MS", timeouts_.keepAliveMs);
  timeouts_.sendMs = SettingMs("VORNNET_SEND_TIMEOUT_MS", timeouts_.sendMs);
}

CNetCtrlBase::~CNetCtrlBase() {
  if (!password_.empty()) {
    // Writing through a volatile pointer keeps the compiler from dropping stores to memory that is
    // about to be released.
    volatile char* p = password_.data();
    for (size_t i = 0; i < password_.size(); ++i) p[i] = 0;
  }
}

void CNetCtrlBase::Init(const std::string& address, uint16_t port, const std::string& user,
                        const std::string& password) {
  address_ = address;
  port_ = port;
  user_ = user;
  password_ = password;
}

void CNetCtrlBase::RegisterMessageCallback(int /*kind*/, MessageCallback callback, void* arg) {
  std::lock_guard<std::recursive_mutex> lock(callbackMu_);
  callback_ = callback;
  callbackArg_ = arg;
}

void CNetCtrlBase::SetTimeouts(const Timeouts& t) {
  std::lock_guard<std::mutex> lock(timeoutMu_);
  timeouts_ = t;
}

CNetCtrlBase::Timeouts CNetCtrlBase::GetTimeouts() const {
  std::lock_guard<std::mutex> lock(timeoutMu_);
  return timeouts_;
}

void CNetCtrlBase::Disconnect() {
  // The flag must be set before the join, which waits until the thread's body returns.
  stop_.store(true);
  StopThread();
  state_.store(NET_STATE_IDLE);
}

void CNetCtrlBase::FreeMessage(vornnet_msg_t* msg) {
  if (msg == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_msgMu);
    // The pointer serves only as a key until it is found, so a second free of the same message
    // returns without reading released memory.
    if (LiveMessages().erase(msg) == 0) {
      OutputDebugStringA("vornnet: FreeMessage of a message that is not outstanding\n");
      return;
    }
  }
  FreeAttached(msg);
}

long CNetCtrlBase::OutstandingMessages() {
  std::lock_guard<std::mutex> lock(g_msgMu);
  return long(LiveMessages().size());
}

void CNetCtrlBase::Deliver(vornnet_msg_t* m) {
  m->sender = this;
  m->userValue = userValue_.load();
  {
    std::lock_guard<std::mutex> lock(g_msgMu);
    LiveMessages().insert(m);
  }
  // The lock is held through the callback, so registering from another thread waits for a running
  // callback to return. It is recursive because the callback may itself register or cause another
  // delivery.
  std::lock_guard<std::recursive_mutex> lock(callbackMu_);
  if (stop_.load() || callback_ == nullptr) {
    FreeMessage(m);
    return;
  }
  callback_(callbackArg_, m);
}

void CNetCtrlBase::DeliverReply(uint32_t kind, void* payload, uint32_t word) {
  vornnet_msg_t* m = NewMessage();
  if (!m) {
    // The payload belongs to this call from the start, so it is freed even when no message can be
    // made.
    FreePayload(kind, payload);
    return;
  }
  m->type = VORNNET_MSG_REPLY;
  m->param = kind;
  m->payload = payload;
  m->payloadWord = word;
  Deliver(m);
}

void CNetCtrlBase::DeliverError(uint32_t code, uint16_t kind, uint32_t word) {
  vornnet_msg_t* m = NewMessage();
  if (!m) return;
  void* p = VornAlloc(sizeof(vornnet_error_t));
  if (!p) {
    VornFree(m);
    return;
  }
  auto* e = new (p) vornnet_error_t();
  e->kind = kind;
  e->code = code;
  m->type = VORNNET_MSG_ERROR;
  m->error = e;
  m->payloadWord = word;
  Deliver(m);
}

void CNetCtrlBase::DeliverFrame(uint32_t contentKind, FrameHandOff* frame) {
  vornnet_msg_t* m = NewMessage();
  if (!m) {
    FreeFrameHandOff(frame);
    return;
  }
  frame->arrivalMs = plat::RealClock().SteadyMs();
  m->type = VORNNET_MSG_FRAME;
  m->param = contentKind;
  m->payload = frame;
  Deliver(m);
}

bool CNetCtrlBase::OnLibraryThread() const { return threadId_.load() == std::this_thread::get_id(); }

bool CNetCtrlBase::StartThread(void (CNetCtrlBase::*body)()) {
  std::lock_guard<std::mutex> lock(threadMu_);
  if (thread_.joinable()) {
    // A thread cannot join itself, so a restart from inside the body is refused.
    if (OnLibraryThread()) return false;
    thread_.join();
  }
  // Cleared only after the old thread has been joined, or that thread could miss its request to
  // stop.
  stop_.store(false);
  try {
    thread_ = std::thread([this, body] {
      threadId_.store(std::this_thread::get_id());
      (this->*body)();
      // A later thread may be given the same id; it must not pass for ours.
      if (!selfDelete_.load()) threadId_.store(std::thread::id());
      if (selfDelete_.load()) {
        // Destroyed from its own callback: nobody else will join this thread.
        {
          std::lock_guard<std::mutex> l(threadMu_);
          // Destroying a std::thread that is still joinable terminates the process, hence the
          // detach. The inner scope releases threadMu_ before the delete destroys it.
          thread_.detach();
        }
        delete this;
      }
    });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void CNetCtrlBase::StopThread() {
  std::lock_guard<std::mutex> lock(threadMu_);
  if (!thread_.joinable() || OnLibraryThread()) return;
  thread_.join();
}

void DestroyNetObject(CNetCtrlBase* object) {
  if (object == nullptr) return;
  object->stop_.store(true);
  if (object->OnLibraryThread()) {
    object->Disconnect();  // only wakes the thread; it deletes the object on its way out
    // The callback's callers are still on the stack, so the object is only marked here and must
    // outlive this call.
    object->selfDelete_.store(true);
    return;
  }
  object->Disconnect();
  delete object;
}
