/*
 * Turns the counters that the decode thread bumps into a panel's bit rate and frame rate once a
 * second, and asks the control to reconnect when frames stop. StartPlaying resets the counters and
 * starts the statistics timer; StartConnecting starts a separate watchdog for the time before
 * play; Stop ends both. Each statistics object also enters its panel's counters in a process-wide
 * list, from which ReadPanelCounters builds its rows on any thread.
 */
#include "viewer/panel/statistics.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "platform/base/clock.h"
#include "record/panel_recording.h"
#include "viewer/panel/drawing_glue.h"
#include "viewer/panel/frame_intake.h"

namespace vorn::viewer {

namespace {

// A stream that stopped this long ago is reconnected.
constexpr uint64_t kStallMs = 30000;

uint64_t NowMs() { return plat::ActiveClock().SteadyMs(); }

// The pattern must take exactly one int. Text beyond 31 characters is cut.
std::string Format(const char* pattern, int value) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// Every panel's counters, so that a host can read them without a panel.
struct CounterEntry {
  // Both pointers are borrowed. They stay valid because the statistics object removes its entry in
  // its destructor.
  const CPanelContext* context;
  const PanelCounters* counters;
};
std::mutex g_countersLock;
// A function-local static is built on first use, so the list exists whatever the order in which
// other statics are set up.
std::vector<CounterEntry>& CounterEntries() {  // guarded by g_countersLock
  static std::vector<CounterEntry> entries;
  return entries;
}

}  // namespace

// The slots form a ring: the 257th draw overwrites slot 0, the oldest. fetch_add gives each call
// its own position.
void DrawnWindow::Add(uint64_t nowMs) { times_[next_.fetch_add(1) % kSlots].store(nowMs); }

int DrawnWindow::CountAt(uint64_t nowMs) const {
  int count = 0;
  for (const auto& t : times_) {
    const uint64_t at = t.load();
    // A slot holding 0 is unused. Testing at <= nowMs first keeps the unsigned subtraction from
    // wrapping when a draw was stamped after the caller read the clock. At 5000, a draw at 4001
    // counts and one at 4000 does not.
    if (at != 0 && at <= nowMs && nowMs - at < kSpanMs) ++count;
  }
  return count;
}

// next_ can stay where it is, since zeroed slots are skipped wherever the ring goes on.
void DrawnWindow::Clear() {
  for (auto& t : times_) t.store(0);
}

uint64_t PanelCounters::DroppedTotal() const {
  uint64_t sum = 0;
  for (const auto& d : dropped) sum += d.load();
  return sum;
}

std::vector<PanelCountersRow> ReadPanelCounters() {
  std::vector<PanelCountersRow> rows;
  // Held for the whole walk, so no panel can leave the list while its counters are read. The
  // counters themselves keep moving.
  std::lock_guard lock(g_countersLock);
  for (const CounterEntry& e : CounterEntries()) {
    const PanelCounters& c = *e.counters;
    if (c.received.load() == 0) continue;
    PanelCountersRow row;
    row.panel = e.context->panelNumber.load();
    // Read downstream first, so that a row never shows more drawn than received.
    row.drawn = c.drawn.load();
    // If decoded still reads 99 after drawn read 100, the row says 100; received is raised in the
    // same way below.
    row.decoded = std::max(c.decoded.load(), row.drawn);
    for (size_t i = 0; i < size_t(DropReason::Count); ++i) row.dropped[i] = c.dropped[i].load();
    row.bytesReceived = c.bytesReceived.load();
    row.received = std::max(c.received.load(), row.decoded);
    rows.push_back(row);
  }
  // Panels with equal numbers, from different controls, keep the order in which they were
  // registered.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.panel < b.panel; });
  return rows;
}

CPanelStatistics::CPanelStatistics(CPanelContext& context, PanelCounters& counters, CPanelDrawingGlue& drawing,
                                   CPanelFrameIntake& intake, vorn::record::CPanelRecording& recording)
    : ctx_(context), counters_(counters), drawing_(drawing), intake_(intake), recording_(recording) {
  std::lock_guard lock(g_countersLock);
  CounterEntries().push_back({&ctx_, &counters_});
}

CPanelStatistics::~CPanelStatistics() {
  std::lock_guard lock(g_countersLock);
  // Found by the address of the counters, which must therefore outlive this object.
  std::erase_if(CounterEntries(), [&](const CounterEntry& e) { return e.counters == &counters_; });
}

// The running totals are kept, since hosts read them over the panel's whole life.
void CPanelStatistics::Stop() {
  ctx_.KillTimer(kTimerStatistics);
  ctx_.KillTimer(kTimerWatchdog);
  fpsText_.clear();
  kbpsText_.clear();
  for (auto& c : counters_.bytes) c.store(0);
  counters_.frames.store(0);
}

bool CPanelStatistics::StartPlaying() {
  if (ctx_.TimerRunning(kTimerStatistics)) return false;
  for (auto& c : counters_.bytes) c.store(0);
  counters_.index.store(0);
  counters_.frames.store(0);
  counters_.drawnLastSecond.Clear();
  ctx_.SetTimer(kTimerStatistics, 1000);
  fpsText_ = Format(ctx_.HostStyle() == 1 ? "%d pps" : "%d fps", 1);
  return true;
}

void CPanelStatistics::StartConnecting() {
  ctx_.SetTimer(kTimerWatchdog, 1000);
  connectingSinceMs_ = NowMs();
}

// The watchdog asks for a reconnect only when words 1 and 3 are both nonzero.
void CPanelStatistics::SetChannelTableHead(const uint32_t (&w)[4]) { std::copy(w, w + 4, channelTableHead_); }

void CPanelStatistics::OnStatisticsTimer() {
  uint64_t sum = 0;
  for (const auto& c : counters_.bytes) sum += c.load();
  // The five slots cover about five seconds, so bytes * 8 / 5 / 1000 gives Kbps: 625000 bytes show
  // as 1000 Kbps. The bitRate field below holds the same rate in bits per second.
  kbpsText_ = Format("%d Kbps", int(sum * 8 / 5000));
  const int next = (counters_.index.load() + 1) % 5;
  // The slot after the current one holds the oldest second. It is emptied before the index moves
  // there; the other way round, bytes just added by the decode thread would be wiped.
  counters_.bytes[next].store(0);
  counters_.index.store(next);

  // The pictures of the last second, not those since the last tick: under
  // load this timer comes late, and the count since then would be too high.
  int count = counters_.drawnLastSecond.CountAt(NowMs());
  // Read under one lock so that the values belong together. It is released before the renderer
  // lock is taken further down.
  EnterCriticalSection(drawing_.DrawingLock());
  const uint32_t standard = intake_.VideoStandard();
  const uint64_t arrival = intake_.LastArrivalMs();
  const int pictureWidth = drawing_.PictureWidth();
  LeaveCriticalSection(drawing_.DrawingLock());
  // Here the shown rate is adjusted: with a nonzero standard, a count of 22 becomes 30 while 19
  // stays; with standard 0, 27 is cut to 25.
  if (ctx_.captionFlags[9] == 0 && ctx_.HostStyle() == 1 && ctx_.playback && pictureWidth < 720) {
    if (standard != 0 && count >= 20) count = 30;
    if (standard == 0 && count > 25) count = 25;
  }
  const std::string previous = fpsText_;
  fpsText_ = Format("%d fps", count);
  // Stored after the adjustment, so the recording's host reports the same number as the caption.
  counters_.frameRate.store(count);
  {
    DrawGuard g(drawing_.RendererLock());
    render::PanelFields& fields = drawing_.Fields();
    fields.frameRateText = fpsText_;
    fields.bitRate = double(sum) * 8.0 / 5.0;
    fields.recordingDuration = int64_t(ctx_.recDuration);
  }
  recording_.FlushRecording();
  // The stall test applies to live play in state 6 with no status text, no picture drawn since the
  // last tick and a known arrival time.
  if (ctx_.statusText.empty() && !ctx_.playback && counters_.frames.load() == 0 && ctx_.state == 6 && arrival != 0) {
    // When the rate caption is on and its text changed, this tick only asks for a redraw, and the
    // stall test waits for a later one.
    if (ctx_.captionFlags[5] && fpsText_ != previous) {
      ctx_.redrawNeeded = true;
    } else if (stallHold_ == 0 && NowMs() - arrival > kStallMs) {
      // Clearing the arrival times keeps the next tick from sending the same request again.
      EnterCriticalSection(drawing_.DrawingLock());
      intake_.ClearArrivalTimes();
      LeaveCriticalSection(drawing_.DrawingLock());
      if (ctx_.link && ctx_.statusText.empty()) ctx_.link->PostToParent(msg::kReconnect, WPARAM(ctx_.index), 0);
    }
  }
  // Reset last, because the stall test above reads it as the count since the previous tick.
  counters_.frames.store(0);
}

// Stops itself once the panel is in state 0 or 9 or shows an error.
void CPanelStatistics::OnWatchdogTimer() {
  if (ctx_.state == 0 || ctx_.state == 9 || ctx_.errorShown) {
    ctx_.KillTimer(kTimerWatchdog);
    return;
  }
  const int64_t now = int64_t(NowMs() / 1000);
  EnterCriticalSection(drawing_.DrawingLock());
  const int64_t since = intake_.LastChangeSeconds();
  LeaveCriticalSection(drawing_.DrawingLock());
  // Whole seconds are compared: a gap of 30 passes, 31 triggers.
  if (now - since > 30 && !ctx_.playback) {
    if (channelTableHead_[1] && channelTableHead_[3] && ctx_.link)
      ctx_.link->PostToParent(msg::kReconnect, WPARAM(ctx_.index), 0);
    // The time moves to now even when no request was posted, so the next one is at least 31
    // seconds away.
    EnterCriticalSection(drawing_.DrawingLock());
    intake_.SetLastChangeSeconds(now);
    LeaveCriticalSection(drawing_.DrawingLock());
  }
}

}  // namespace vorn::viewer
