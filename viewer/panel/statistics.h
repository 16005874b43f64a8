#pragma once
// The panel's per-second statistics while it plays (timer 100: the bit rate
// over five seconds, the frame rate, the stall test that asks the control to
// reconnect) and the connecting watchdog (timer 104).
//
// Threads: PanelCounters is written by the decode thread (bytes taken in,
// pictures drawn) and read and reset by the timers; everything else is
// user-interface thread only.
#include <atomic>
#include <cstdint>
#include <string>

#include "viewer/panel/panel_context.h"

namespace vorn::record {
class CPanelRecording;
}

namespace vorn::viewer {

class CPanelDrawingGlue;
class CPanelFrameIntake;

struct PanelCounters {
  std::atomic<uint32_t> bytes[5] = {};  // per second; index is the current second
  std::atomic<int> index{0};
  std::atomic<int> frames{0};           // pictures drawn this second
  std::atomic<int> frameRate{0};        // last second's count, read by the recording
  void AddBytes(size_t n) { bytes[index.load() % 5].fetch_add(uint32_t(n)); }
};

class CPanelStatistics {
 public:
  static constexpr UINT_PTR kTimerStatistics = 100, kTimerWatchdog = 104;

  CPanelStatistics(CPanelContext& context, PanelCounters& counters, CPanelDrawingGlue& drawing,
                   CPanelFrameIntake& intake, vorn::record::CPanelRecording& recording);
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
