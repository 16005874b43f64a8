#pragma once
// The panel's per-second statistics while it plays (timer 100: the bit rate
// over five seconds, the frame rate, the stall test that asks the control to
// reconnect) and the connecting watchdog (timer 104).
//
// Threads: PanelCounters is written by the decode thread (frames taken in,
// pictures decoded, drawn and dropped) and read and reset by the timers, and
// read by hosts through ReadPanelCounters; everything else is user-interface
// thread only.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/panel/panel_context.h"

namespace vorn::record {
class CPanelRecording;
}

namespace vorn::viewer {

class CPanelDrawingGlue;
class CPanelFrameIntake;

// Why a frame the panel was given did not become a drawn picture.
enum class DropReason { QueueFull, Late, DecodeError, Count };

// The pictures drawn over the last second, by their draw times: the frame
// rate stays true when the statistics timer runs late under load.
class DrawnWindow {
 public:
  static constexpr uint64_t kSpanMs = 1000;
  // The drawing thread (one at a time).
  void Add(uint64_t nowMs);
  // Any thread. Draws in (nowMs - 1000, nowMs].
  int CountAt(uint64_t nowMs) const;
  void Clear();

 private:
  static constexpr size_t kSlots = 256;  // the highest rate it can tell
  std::atomic<uint64_t> times_[kSlots] = {};
  std::atomic<size_t> next_{0};
};

struct PanelCounters {
  std::atomic<uint32_t> bytes[5] = {};  // per second; index is the current second
  std::atomic<int> index{0};
  std::atomic<int> frames{0};           // pictures drawn since the last statistics tick
  std::atomic<int> frameRate{0};        // last second's count, read by the recording
  DrawnWindow drawnLastSecond;
  // Totals since the panel was made, for hosts and benchmarks: bumped where
  // each thing happens on the live path, read by any thread.
  std::atomic<uint64_t> received{0}, bytesReceived{0}, decoded{0}, drawn{0};
  std::atomic<uint64_t> dropped[size_t(DropReason::Count)] = {};
  // The intake, once per frame it keeps.
  void AddBytes(size_t n) {
    bytes[index.load() % 5].fetch_add(uint32_t(n));
    bytesReceived.fetch_add(n);
  }
  void CountDrawn(uint64_t nowMs) {
    frames.fetch_add(1);
    drawn.fetch_add(1);
    drawnLastSecond.Add(nowMs);
  }
  void CountDropped(DropReason why) { dropped[size_t(why)].fetch_add(1); }
  uint64_t DroppedTotal() const;
};

// One panel's totals as a host reads them.
struct PanelCountersRow {
  int panel = 0;
  uint64_t received = 0, decoded = 0, drawn = 0, bytesReceived = 0;
  uint64_t dropped[size_t(DropReason::Count)] = {};
};
// Any thread. Every panel of this process that has been given a frame, in
// panel order (panels of several controls in the order they were made).
std::vector<PanelCountersRow> ReadPanelCounters();

class CPanelStatistics {
 public:
  static constexpr UINT_PTR kTimerStatistics = 100, kTimerWatchdog = 104;

  CPanelStatistics(CPanelContext& context, PanelCounters& counters, CPanelDrawingGlue& drawing,
                   CPanelFrameIntake& intake, vorn::record::CPanelRecording& recording);
  ~CPanelStatistics();
  CPanelStatistics(const CPanelStatistics&) = delete;
  CPanelStatistics& operator=(const CPanelStatistics&) = delete;

  // The panel starts playing: counters cleared, timer 100 started, the frame
  // rate text shows 1. False, with nothing done, when the timer already runs.
  bool StartPlaying();
  // Any state but playing: both timers stop and the counters clear.
  void Stop();
  // State 4: the watchdog runs from now.
  void StartConnecting();
  void OnStatisticsTimer();
  void OnWatchdogTimer();

  const std::string& FpsText() const { return fpsText_; }
  const std::string& KbpsText() const { return kbpsText_; }
  int FrameCounter() const { return counters_.frames.load(); }
  uint32_t ByteCounter(int i) const { return counters_.bytes[i].load(); }
  void SetStallHold(int v) { stallHold_ = v; }
  void SetChannelTableHead(const uint32_t (&words)[4]);

 private:
  CPanelContext& ctx_;
  PanelCounters& counters_;
  CPanelDrawingGlue& drawing_;
  CPanelFrameIntake& intake_;
  vorn::record::CPanelRecording& recording_;

  // User-interface thread only.
  std::string fpsText_, kbpsText_;
  int stallHold_ = 0;
  uint32_t channelTableHead_[4] = {};
  uint64_t connectingSinceMs_ = 0;
};

}  // namespace vorn::viewer
