#pragma once
// The panel's frame intake: every compressed frame of the panel's channel
// passes here before or beside decoding. It keeps a copy of the last frame
// (snapshots, recording starts, the stall test), the group queue of frames
// since the last key frame (a recording starts with a whole group), follows
// the frame format for the picture aspect, learns whether the channel offers
// PTZ, takes the camera title from the frame trailer and counts the bytes.
//
// Threads:
//   OnFrameReceived: the connection's decode thread.
//   The last frame, its buffer and the times stamped from it: written by the
//     intake under the drawing lock (CPanelDrawingGlue::DrawingLock), which
//     readers on other threads take too.
//   The group queue and its limits: guarded by queueLock_; any thread.
//   The camera title: written under the drawing lock and namesLock_;
//     readers on other threads copy it under namesLock_ (CameraTitleCopy).
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imports/vornnet/messages.h"
#include "platform/base/sync.h"
#include "record/panel_recording.h"
#include "viewer/panel/drawing_glue.h"
#include "viewer/panel/panel_context.h"
#include "viewer/panel/statistics.h"

namespace vorn::viewer {

// Bounds of the frame queue (frames and bytes). Hitting either empties the
// queue and queues nothing until the next key frame, because a recording
// start needs a whole group from its key frame.
struct FrameQueueLimits {
  size_t maxFrames = 600;
  size_t maxBytes = 64u * 1024u * 1024u;
  static FrameQueueLimits FromSettings();  // VORN_PANEL_QUEUE_FRAMES, VORN_PANEL_QUEUE_BYTES
};

class CPanelFrameIntake {
 public:
  // Every frame reaches `recording` before it joins the group queue.
  CPanelFrameIntake(CPanelContext& context, CPanelDrawingGlue& drawing, vorn::record::CPanelRecording& recording,
                    PanelCounters& counters);
  ~CPanelFrameIntake();
  CPanelFrameIntake(const CPanelFrameIntake&) = delete;
  CPanelFrameIntake& operator=(const CPanelFrameIntake&) = delete;

  // Decode thread. `receivedBytes` bounds the data whatever the header says.
  void OnFrameReceived(const FrameHandOff* record, uint8_t ptzBox, size_t receivedBytes);
  // Any thread. Copies the oldest queued frame: header into `out`, data into a
  // new VornAlloc block of length + 1,024 bytes that the caller frees. The
  // frame stays queued. Returns 1 when copied, 0 on an empty queue.
  int PopQueuedFrame(FrameHandOff* out);
  void ClearFrameQueue();
  size_t QueuedFrames() const;
  void SetFrameQueueLimits(const FrameQueueLimits& limits);
  // Any thread: the group for a recording start, under the queue lock.
  std::vector<vorn::record::QueuedRecordFrame> CopyQueuedFrames() const;
  // Copies the last frame (the caller frees out->data with VornFree); leaves
  // `out` untouched when there is no last-frame buffer.
  void CopyLastFrame(FrameHandOff* out);
  // The same; returns the bytes of data copied (the header may announce
  // more than was kept), 0 when nothing was.
  size_t CopyLastFrameData(FrameHandOff* out);
  void FreeLastFrame();
  // The last frame's header as its bytes; all zero before any frame.
  std::array<uint8_t, vornnet::kFrameHeaderSize> LastHeaderBytes() const;
  void FreeFrameBuffers();
  // The first connection's last-frame buffer.
  void AllocateFirstBuffer();

  // The caller holds the drawing lock.
  uint32_t VideoStandard() const;
  uint64_t LastArrivalMs() const { return lastArrivalMs_; }
  // The stall test saw the stream stop: its times start again.
  void ClearArrivalTimes();
  int64_t LastChangeSeconds() const { return lastChangeSeconds_; }
  void SetLastChangeSeconds(int64_t s) { lastChangeSeconds_ = s; }

  // User-interface and decode threads.
  const std::string& CameraTitle() const { return cameraTitle_; }
  std::string CameraTitleCopy() const;
  void ClearCameraTitle();
  uint32_t PtzAvailable() const { return ptzAvailable_.load(); }
  uint32_t PtzBox() const { return ptzBox_.load(); }
  uint8_t LastVideoEncoding() const { return lastVideoEncoding_.load(); }
  // The connection's lock, which the drawing's surface belongs to.
  void SetDecodeLock(CRITICAL_SECTION* lock) { connectionLock_.store(lock); }

 private:
  struct QueuedFrame {
    FrameHandOff record;
    std::unique_ptr<uint8_t[]> data;  // length + 1,024 bytes
    size_t length = 0;
  };
  void UpdateFrameFacts(const vornnet::FrameHeader& header, const uint8_t* data, size_t length);

  CPanelContext& ctx_;
  CPanelDrawingGlue& drawing_;
  vorn::record::CPanelRecording& recording_;
  PanelCounters& counters_;

  // Guarded by the drawing lock.
  FrameHandOff lastFrame_;
  std::unique_ptr<uint8_t[]> lastBuffer_;
  size_t lastCapacity_ = 0;
  uint32_t lastSeconds_ = 0;
  int64_t lastChangeSeconds_ = 0;
  // Stamped at intake from the active steady clock, which the stall test reads.
  uint64_t lastArrivalMs_ = 0;
  std::string cameraTitle_;
  mutable std::mutex namesLock_;  // other threads' copies of cameraTitle_
  // Decode thread.
  uint32_t panelWord104_ = 0;
  std::atomic<uint32_t> ptzBox_{0};  // read by the PTZ button
  std::atomic<uint32_t> ptzAvailable_{0};
  std::atomic<uint8_t> lastVideoEncoding_{0};
  std::atomic<CRITICAL_SECTION*> connectionLock_{nullptr};

  // Guarded by queueLock_.
  mutable std::mutex queueLock_;
  std::deque<QueuedFrame> queue_;
  size_t queuedBytes_ = 0;
  bool waitingForKey_ = false;
  FrameQueueLimits limits_;
};

}  // namespace vorn::viewer
