#pragma once
// A connection's worker threads. The decode thread takes paced frames out of
// the connection's frame source and hands each to the frame hand-off,
// switching between software and hardware decoding on the way. While the
// connection decodes in hardware, or its panel's fisheye view is on, a second
// thread draws the decoder's pictures into the panel.
//
// Threads: PushFrame runs on library threads; Stop, Reset and the switches on
// the user-interface thread (Stop may be called under the connection's frame
// lock, so the threads never take it). Host calls run on the decode thread
// under the worker's record lock, except HardwarePictureStep (no lock on the
// software path) and the host's frame events, which hold no lock.
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>

#include "control/connections/connection_links.h"
#include "imports/vornnet/messages.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"

namespace vorn::pipeline {

// The connection's pacing queue, as the worker uses it.
class CFrameSource {
 public:
  virtual ~CFrameSource() = default;
  // True: the source owns the frame. False: the caller keeps it.
  virtual bool Push(FrameHandOff* frame) = 0;
  // 0 and a frame the caller now owns, or another value and null.
  virtual int Pop(FrameHandOff** out) = 0;
  // Decode thread. Blocks until a frame may be popped, a push or Wake comes,
  // or maxMs pass on the active clock; it may return early.
  virtual void WaitForFrame(uint32_t maxMs) = 0;
  // Any thread. Ends a WaitForFrame now.
  virtual void Wake() = 0;
  virtual void Reset() = 0;
  virtual int QueuedCount() const = 0;
  // Any thread. The buffer's length in seconds; the frames it holds go.
  virtual void SetBufferingTime(double seconds) { (void)seconds; }
  virtual double BufferingTime() const { return 0.0; }
  // Any thread. Client pulling: frames come one at a time as acknowledged,
  // so they are not paced; the frames held go.
  virtual void SetPullingMode(bool on) { (void)on; }
  // Any thread. Video frames lost to an overflow since the last call.
  virtual uint32_t TakeOverflowLost() { return 0; }
};

class CDecodeWorker;

// Sees every hand-off of every worker: its duration on the steady clock and
// whether it ran on the hardware path. For benchmarks; called on decode
// threads, so it must be quick and thread-safe.
class CHandOffObserver {
 public:
  virtual ~CHandOffObserver() = default;
  virtual void HandedOff(int monitor, int64_t microseconds, bool hardware) = 0;
};
// Null (the default) sees nothing. The observer must outlive every worker
// that runs while it is set.
void SetHandOffObserver(CHandOffObserver* observer);

// What the worker needs of the control and the panel.
class CWorkerHost {
 public:
  virtual ~CWorkerHost() = default;
  // The control's hardware-decoding setting.
  virtual bool HardwareDecodingSetting() = 0;
  // Under the record lock. Applies hardware (true) or software decoding;
  // returns what it could apply (it may also clear the worker's byte). The
  // worker starts or stops its second thread after the lock is left.
  virtual bool SetHardwareDecoding(CDecodeWorker& worker, bool on) = 0;
  // Under the record lock. Owns the frame. `kind` is its content (FrameContent).
  // The frame's host event goes to *hostEvent; the worker fires it after
  // leaving the record lock.
  virtual void HandOff(CDecodeWorker& worker, int kind, FrameHandOff* frame, std::function<void()>* hostEvent) = 0;
  // One round of the hardware-decode thread; `hardware` is the worker's byte.
  virtual void HardwarePictureStep(CDecodeWorker& worker, bool hardware) = 0;
  // The hardware-decode thread's last call before it ends.
  virtual void HardwareThreadEnds(CDecodeWorker& worker) { (void)worker; }
};

class CDecodeWorker final : public CConnectionDecoder {
 public:
  // Starts the decode thread at once. `monitor` names the connection in logs.
  CDecodeWorker(int monitor, std::unique_ptr<CFrameSource> source, CWorkerHost& host);
  ~CDecodeWorker() override;
  CDecodeWorker(const CDecodeWorker&) = delete;
  CDecodeWorker& operator=(const CDecodeWorker&) = delete;

  bool PushFrame(FrameHandOff* frame) override;
  // Stops and joins both threads (2,000 ms steps, no limit), then empties the
  // source. Later pushes are refused.
  void Stop() override;
  void RequestStop() override;
  void Reset() override;
  int ThreadsStarted() const override { return threadsStarted_.load(); }
  // Stop has begun: no frame may reach the host any more.
  bool IsStopped() const { return stopped_.load(); }

  // The hardware-failure callback the decoder calls: back to software.
  void OnHwFailure(int);
  bool HardwareDecoding() const { return hwByte_.load(); }
  void SetHardwareByte(bool on) { hwByte_.store(on); }
  // The panel's fisheye view asks for the hardware-decode thread.
  void SetHwDecodeRequested(bool on) { hwRequested_.store(on); }
  bool HwDecodeRequested() const { return hwRequested_.load(); }
  void StartHwDecodeThread();
  // Only when neither hardware decoding nor the fisheye view needs it.
  void StopHwDecodeThread();
  bool HwDecodeThreadRunning() const { return hwRunning_.load(); }
  CRITICAL_SECTION* RecordLock() { return &recordLock_; }
  int Monitor() const { return monitor_.load(); }
  void SetMonitor(int monitor) { monitor_.store(monitor); }
  CFrameSource& Source() { return *source_; }
  // The slow-hardware counter: -200 from a hardware switch, counting up
  // through the hand-offs that follow it (they are not judged while it is
  // below 0), then the number of slow hand-offs in a row on the hardware path.
  int SlowHardwareCounter() const { return slowHardware_.load(); }
  void SetSlowHardwareCounter(int v) { slowHardware_.store(v); }
  // Set when more than kSlowHandOffsInARow hand-offs in a row on the hardware
  // path took longer than kSlowHandOffUs (steady clock); the user-interface
  // thread reads and clears it.
  bool OverloadMark() const { return overload_.load(); }
  void SetOverloadMark(bool on) { overload_.store(on); }
  static constexpr int64_t kSlowHandOffUs = 35000;
  static constexpr int kSlowHandOffsInARow = 3;
  // One hand-off of `us` microseconds on the hardware path.
  void CountHardwareHandOff(int64_t us);

 private:
  void RunDecode();
  void RunHwDecode();
  static void JoinInSteps(std::unique_ptr<plat::Thread>& thread);

  std::atomic<int> monitor_;
  std::unique_ptr<CFrameSource> source_;
  CWorkerHost& host_;
  CRITICAL_SECTION recordLock_;
  std::atomic<bool> stop_{false}, running_{false}, stopped_{false};
  std::atomic<bool> hwStop_{false}, hwRunning_{false};
  std::atomic<bool> hwByte_{false}, hwRequested_{false};
  std::atomic<int> slowHardware_{0};
  std::atomic<bool> overload_{false};
  std::atomic<int> threadsStarted_{0};
  std::unique_ptr<plat::Thread> decodeThread_;  // user-interface thread only
  // The decode thread and the user-interface thread both start and stop the
  // hardware-decode thread; the hardware-decode thread never takes this lock.
  std::mutex hwThreadLock_;
  std::unique_ptr<plat::Thread> hwThread_;  // guarded by hwThreadLock_
};

// What SwitchFisheye needs of the control's records.
class CFisheyeRecords {
 public:
  virtual ~CFisheyeRecords() = default;
  virtual int CountFisheyePanels() = 0;
  virtual CDecodeWorker* FindByKey(LONG key) = 0;
  virtual void ShowLimitMessage() = 0;  // language text 385, once per refusal
  virtual void NotifyFisheyeState(LONG key, int monitor, int a, int b) = 0;
};
// The fisheye switch a panel calls (mode 0 from its commands, 2 when it stops
// the view). 1 when done; 0 when refused or the key is unknown.
// Nothing calls it yet: the panel's Dewarp commands come with the fisheye view.
int SwitchFisheye(CFisheyeRecords& records, LONG key, int mode, int32_t* on);

}  // namespace vorn::pipeline
