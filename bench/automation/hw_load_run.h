#pragma once
// One run of the hardware-decoding load: the device simulator in process
// with N channels, a control in a headless host window showing all of them
// in a grid with hardware decoding on, and the host's once-a-second tick
// (SetHardLoadProcessingHW) or none. What the run saw comes back as figures;
// hw_load_bench prints them and the load-shedding test checks them.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "control/connections/connection_record.h"
#include "control/vorn_monitor_ctrl.h"
#include "pipeline/decode_worker.h"
#include "platform/base/clock.h"
#include "platform/base/my_lock.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/message_loop.h"
#include "tests/control/connections/host_calls.h"
#include "tools/devsim/device_sim.h"
#include "viewer/panel/statistics.h"

namespace hw_load {

struct Options {
  int channels = 16;
  int seconds = 10;
  int width = 1920, height = 1080, fps = 25;
  std::string clip;      // an H.264 file every channel loops; empty: the simulator encodes
  int resolution = 5;    // Play's resolution code (2 counts as a small picture)
  bool shedding = true;  // the host's tick once a second
  uint64_t memory = 0;   // injected total (and available) memory in bytes; 0: the machine's
};

struct Result {
  bool standIn = false;                // the hardware path ran on the CPU stand-in
  std::vector<int> hardwarePerSecond;  // connections decoding in hardware, each second
  int maxHardware = 0;                 // the most at any sample (every 50 ms)
  bool roseAfterShedding = false;      // more in hardware at a later sample than after a shed
  int overloadMarks = 0;               // marks seen before the ticks
  int sheds = 0;                       // ticks that turned a connection back
  uint64_t handedOff = 0, dropped = 0;
  double medianUs = 0, p99Us = 0;  // hand-off times
};

// True when a VAAPI render node exists.
inline bool HasRenderNode() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
    if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
  return false;
}

class TimesObserver : public vorn::pipeline::CHandOffObserver {
 public:
  void HandedOff(int, int64_t us, bool) override {
    std::lock_guard<std::mutex> lock(lock_);
    times_.push_back(us);
  }
  std::vector<int64_t> Take() {
    std::lock_guard<std::mutex> lock(lock_);
    return std::move(times_);
  }

 private:
  std::mutex lock_;
  std::vector<int64_t> times_;
};

inline double Percentile(std::vector<int64_t> v, double p) {
  if (v.empty()) return 0;
  const size_t at = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
  std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(at), v.end());
  return double(v[at]);
}

// The host's loop for `ms`, with `each` after every round.
inline void Pump(int ms, const std::function<void()>& each) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    plat::PumpUntilIdle();
    each();
    plat::SleepMs(5);
  }
}

// Runs the load; `error` says why it could not start.
inline bool Run(const Options& o, Result* result, std::string* error) {
  *result = {};
  result->standIn = !HasRenderNode();
  if (result->standIn) setenv("VORN_HW_DECODER", "software", 1);
  if (o.memory) {
    plat::MEMORYSTATUS m;
    m.dwTotalVirtual = m.dwAvailVirtual = o.memory;
    plat::OverrideMemoryStatus(m);
  }
  devsim::SimConfig config;
  config.users.push_back(devsim::MakeUser("admin", "pw"));
  config.channels = o.channels;
  config.width = o.width;
  config.height = o.height;
  config.fps = o.fps;
  config.clipPath = o.clip;
  devsim::DeviceSimulator sim;
  if (!sim.Start(config, error)) return false;
  TimesObserver times;
  vorn::pipeline::SetHandOffObserver(&times);
  {
    plat::Window host;
    const RECT place{0, 0, 1920, 1080};
    if (!host.Create(nullptr, place, WS_POPUP | WS_VISIBLE)) {
      *error = "no host window";
      return false;
    }
    auto ctrl = plat::com::MakeObject<CVORNMonitorCtrl>();
    ctrl.As<IOleObject>()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host.m_hWnd, &place);
    int division = 1;
    while (division * division < o.channels) ++division;
    ctrl->put_Division(SHORT(division * division));
    ctrl->put_SetHWDecodingFlag(1);
    plat::PumpUntilIdle();
    for (int key = 1; key <= o.channels; ++key) {
      host_test::ConnectEx2(ctrl.Get(), key, sim.Port());
      host_test::PumpUntil([&] { return host_test::State(ctrl.Get(), key) == kStateLoggedIn; }, 8000);
      host_test::Play(ctrl.Get(), key, key, o.resolution, o.fps);
    }
    times.Take();  // the runs compare steady playing, not the start
    // Connections whose decoder answers `is`.
    const auto count = [&](bool (*is)(const CConnectionDecoder&)) {
      CMyLock lock(ctrl->ControlLock());
      int n = 0;
      for (CConnectionRecord* r = ctrl->Connections().Head(); r; r = r->next) {
        std::lock_guard<std::mutex> frames(r->frameLock);
        n += r->decoder && is(*r->decoder) ? 1 : 0;
      }
      return n;
    };
    const auto hardwareNow = [&] {
      return count([](const CConnectionDecoder& d) {
        return d.CurrentDecodePath() == CConnectionDecoder::DecodePath::Hardware;
      });
    };
    const auto marksNow = [&] { return count([](const CConnectionDecoder& d) { return d.OverloadMark(); }); };
    const auto flagsNow = [&] { return count([](const CConnectionDecoder& d) { return d.HardwareDecodingFlag(); }); };
    int lowestAfterShed = -1;
    const auto sample = [&] {
      const int n = hardwareNow();
      result->maxHardware = std::max(result->maxHardware, n);
      if (lowestAfterShed >= 0 && n > lowestAfterShed) result->roseAfterShedding = true;
      if (lowestAfterShed >= 0) lowestAfterShed = std::min(lowestAfterShed, n);
    };
    for (int s = 0; s < o.seconds; ++s) {
      Pump(1000, sample);
      result->hardwarePerSecond.push_back(hardwareNow());
      if (!o.shedding) continue;
      result->overloadMarks += marksNow();
      const int flagged = flagsNow();
      ctrl->SetHardLoadProcessingHW();
      if (flagsNow() < flagged) {
        ++result->sheds;
        // The decode thread takes the shed connection to software at its
        // next frame; from then on none may come back.
        Pump(300, [] {});
        lowestAfterShed = lowestAfterShed < 0 ? hardwareNow() : std::min(lowestAfterShed, hardwareNow());
      }
    }
    if (!o.shedding) result->overloadMarks = marksNow();
    for (const auto& row : vorn::viewer::ReadPanelCounters())
      for (uint64_t d : row.dropped) result->dropped += d;
    ctrl.As<IOleObject>()->Close(OLECLOSE_NOSAVE);
    ctrl.Reset();
    host.DestroyWindow();
  }
  vorn::pipeline::SetHandOffObserver(nullptr);
  const std::vector<int64_t> all = times.Take();
  result->handedOff = all.size();
  result->medianUs = Percentile(all, 0.5);
  result->p99Us = Percentile(all, 0.99);
  sim.Stop();
  plat::OverrideMemoryStatus(std::nullopt);
  return true;
}

}  // namespace hw_load
