#include "pipeline/decode_worker.h"

#include <chrono>
#include <cstdio>

#include "control/connections/frame_event_link.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"

namespace vorn::pipeline {

namespace {
constexpr uint32_t kJoinStepMs = 2000;
// The longest the decode thread sleeps with nothing queued; a push or a stop
// wakes it sooner, so this only bounds a wakeup that went missing.
constexpr uint32_t kIdleWaitMs = 100;
// The hardware-decode threads one process can run for fisheye views.
constexpr int kMaxFisheyePanels = 16;

std::atomic<CHandOffObserver*> g_observer{nullptr};

class RecordLockGuard {
 public:
  explicit RecordLockGuard(CRITICAL_SECTION* cs) : cs_(cs) { EnterCriticalSection(cs_); }
  ~RecordLockGuard() { LeaveCriticalSection(cs_); }
  RecordLockGuard(const RecordLockGuard&) = delete;
  RecordLockGuard& operator=(const RecordLockGuard&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};
}  // namespace

void SetHandOffObserver(CHandOffObserver* observer) { g_observer.store(observer); }

CDecodeWorker::CDecodeWorker(int monitor, std::unique_ptr<CFrameSource> source, CWorkerHost& host)
    : monitor_(monitor), source_(std::move(source)), host_(host) {
  InitializeCriticalSection(&recordLock_);
  running_.store(true);
  decodeThread_ = plat::Thread::Start([this] { RunDecode(); }, "decode");
  if (decodeThread_) threadsStarted_.fetch_add(1);
  else running_.store(false);
}

CDecodeWorker::~CDecodeWorker() {
  Stop();
  DeleteCriticalSection(&recordLock_);
}

bool CDecodeWorker::PushFrame(FrameHandOff* frame) {
  if (stopped_.load() || !frame) return false;
  return source_->Push(frame);
}

void CDecodeWorker::JoinInSteps(std::unique_ptr<plat::Thread>& thread) {
  if (!thread) return;
  while (!thread->Join(kJoinStepMs)) OutputDebugStringA("decode worker: still waiting for a thread to end\n");
  thread.reset();
}

void CDecodeWorker::Stop() {
  stopped_.store(true);
  stop_.store(true);
  source_->Wake();
  JoinInSteps(decodeThread_);
  hwStop_.store(true);
  {
    std::lock_guard<std::mutex> lock(hwThreadLock_);
    JoinInSteps(hwThread_);
  }
  source_->Reset();
}

void CDecodeWorker::RequestStop() {
  stopped_.store(true);
  stop_.store(true);
  source_->Wake();
}

void CDecodeWorker::Reset() { source_->Reset(); }

void CDecodeWorker::OnHwFailure(int) {
  char line[64];
  std::snprintf(line, sizeof line, "Mon No : %d, HW -> SW\r\n", monitor_.load());
  OutputDebugStringA(line);
  hwByte_.store(false);
}

void CDecodeWorker::RunDecode() {
  bool seen = false, applied = false;
  while (!stop_.load()) {
    FrameHandOff* frame = nullptr;
    if (source_->Pop(&frame) != 0 || !frame) {
      // Sleeps until the head frame is due or a new one arrives.
      source_->WaitForFrame(kIdleWaitMs);
      continue;
    }
    if (frame->header.status == 0) {
      if (!seen) {
        hwByte_.store(host_.HardwareDecodingSetting());
        seen = true;
      }
      const bool wanted = hwByte_.load();
      if (wanted != applied) {
        bool result;
        {
          RecordLockGuard lock(&recordLock_);
          result = host_.SetHardwareDecoding(*this, wanted);
        }
        // Not under the record lock: a stop joins the second thread, which
        // takes that lock, and a start waits for a stop in progress.
        if (result) StartHwDecodeThread();
        else if (!hwByte_.load()) StopHwDecodeThread();
        applied = result;
      }
    }
    std::function<void()> hostEvent;
    const bool hardware = applied && hwByte_.load();
    const auto start = std::chrono::steady_clock::now();
    {
      RecordLockGuard lock(&recordLock_);
      host_.HandOff(*this, frame->header.content, frame, &hostEvent);
    }
    const int64_t us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    if (hardware) CountHardwareHandOff(us);
    if (CHandOffObserver* observer = g_observer.load()) observer->HandedOff(monitor_.load(), us, hardware);
    // No lock of the connection is held here: the host may call the control,
    // also to release this connection (which then only marks the worker).
    if (hostEvent && !stopped_.load()) {
      CHostFrameEventScope scope;
      hostEvent();
    }
  }
  running_.store(false);
}

// The user-interface thread sets the counter meanwhile (a switch's warm-up,
// its tick's reset): each change here is made on the value it saw, so none
// of those is overwritten.
void CDecodeWorker::CountHardwareHandOff(int64_t us) {
  int count = slowHardware_.load();
  int next;
  do {
    // The first pictures after a switch open the codec and are slow anyway.
    next = count < 0 || us > kSlowHandOffUs ? count + 1 : 0;
  } while (!slowHardware_.compare_exchange_weak(count, next));
  if (count >= 0 && next > kSlowHandOffsInARow) overload_.store(true);
}

void CDecodeWorker::StartHwDecodeThread() {
  std::lock_guard<std::mutex> lock(hwThreadLock_);
  if (hwThread_ || stopped_.load()) return;
  hwStop_.store(false);
  hwRunning_.store(true);
  hwThread_ = plat::Thread::Start([this] { RunHwDecode(); }, "hw-decode");
  if (hwThread_) threadsStarted_.fetch_add(1);
  else hwRunning_.store(false);
}

void CDecodeWorker::StopHwDecodeThread() {
  // The flags are read under the lock a start takes, so a start asked for
  // meanwhile is not undone.
  std::lock_guard<std::mutex> lock(hwThreadLock_);
  if (hwByte_.load() || hwRequested_.load() || !hwThread_) return;
  hwStop_.store(true);
  JoinInSteps(hwThread_);
}

void CDecodeWorker::RunHwDecode() {
  while (!hwStop_.load()) {
    const bool hardware = hwByte_.load();
    if (hardware) {
      RecordLockGuard lock(&recordLock_);
      host_.HardwarePictureStep(*this, true);
    } else {
      host_.HardwarePictureStep(*this, false);
    }
    plat::SleepMs(1);
  }
  host_.HardwareThreadEnds(*this);
  hwRunning_.store(false);
}

int SwitchFisheye(CFisheyeRecords& records, LONG key, int mode, int32_t* on) {
  if (!on) return 0;
  if (*on && records.CountFisheyePanels() >= kMaxFisheyePanels) {
    records.ShowLimitMessage();
    return 0;
  }
  CDecodeWorker* worker = records.FindByKey(key);
  if (!worker) return 0;
  worker->SetHwDecodeRequested(*on != 0);
  if (*on) worker->StartHwDecodeThread();
  else worker->StopHwDecodeThread();
  if (mode == 0) records.NotifyFisheyeState(key, worker->Monitor(), *on, 1);
  else records.NotifyFisheyeState(key, worker->Monitor(), worker->HwDecodeRequested() ? 1 : 0, *on);
  return 1;
}

}  // namespace vorn::pipeline
