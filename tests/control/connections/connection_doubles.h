/*
 * Runs a connection core in a test without the control or a window. CoreHarness builds the locks,
 * queue and core, and connects the core to RecordingEvents and FakePanels. Messages posted to the
 * queue become event calls when a test drains it, and the events are kept as short strings that
 * tests compare. PumpUntil repeats the drain while the network library works on its own threads.
 * The harness must take the core down before the queue and locks it uses.
 */
#pragma once
// Doubles for the connection layer's seams: a recording event sink, a grid of
// panels that remembers what it was told, and a core on its own locks.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/connections/connection_core.h"
#include "platform/base/sync.h"
#include "tools/devsim/device_sim.h"

// The strings leave out the last argument of both acknowledgement events, so a test cannot check
// that value here.
class RecordingEvents : public CConnectionEvents {
 public:
  std::function<void(const std::string&)> hook;  // runs inside the event
  void AckReceived(LONG a, LONG) override { Add("Ack(" + std::to_string(a) + ")"); }
  void AckReceived2(LONG k, LONG a, LONG) override { Add("Ack2(" + std::to_string(k) + "," + std::to_string(a) + ")"); }
  void ErrorReceived(LONG c, LONG p) override { Add("Err(" + Hex(c) + "," + std::to_string(p) + ")"); }
  void ErrorReceived2(LONG k, LONG c, LONG p) override {
    Add("Err2(" + std::to_string(k) + "," + Hex(c) + "," + std::to_string(p) + ")");
  }
  void TryReconnect() override { Add("Try()"); }
  void TryReconnect2(LONG k) override { Add("Try2(" + std::to_string(k) + ")"); }
  void Reconnected() override { Add("Reconnected()"); }
  void Reconnected2(LONG k) override { Add("Reconnected2(" + std::to_string(k) + ")"); }
  void MonLooped() override { Add("Looped"); }
  void MonCleaned(LONG k) override { Add("Cleaned(" + std::to_string(k) + ")"); }

  // Returns a copy, so a caller can loop over it while further events are being recorded.
  std::vector<std::string> All() {
    std::lock_guard<std::mutex> l(mu);
    return seen;
  }
  int Count(const std::string& e) {
    int n = 0;
    for (auto& s : All()) n += s == e;
    return n;
  }
  bool Has(const std::string& e) { return Count(e) > 0; }
  void Clear() {
    std::lock_guard<std::mutex> l(mu);
    seen.clear();
  }
  // Written under the lock but open to unlocked reads, so read it when no event can be running.
  std::thread::id lastThread;

 private:
  static std::string Hex(LONG v) {
    char b[16];
    // The unsigned cast prints a negative code by its bit pattern, as in "0xF0000000", which fits
    // the buffer with its terminator.
    snprintf(b, sizeof b, "0x%X", unsigned(v));
    return b;
  }
  void Add(const std::string& s) {
    {
      std::lock_guard<std::mutex> l(mu);
      seen.push_back(s);
      lastThread = std::this_thread::get_id();
    }
    // Runs after the lock is released, so a hook can read the recorded events or cause another one
    // without deadlocking on mu.
    if (hook) hook(s);
  }
  std::mutex mu;
  std::vector<std::string> seen;
};

// Plain fields serve both ways: tests set what the core will be told and read back what the core
// did.
class FakePanels : public CPanelLink {
 public:
  int count = 4, selected = 0, width = 400, division = 4, entryValue = -1;
  bool enlarged = false, single = false;
  std::map<int, std::string> texts;
  std::map<int, int> marked, states;
  std::vector<int> selections;
  int PanelCount() override { return count; }
  int SelectedPanel() override { return selected; }
  void SelectPanel(int m) override {
    selected = m;
    selections.push_back(m);
  }
  bool IsEnlarged() override { return enlarged; }
  bool IsSingleMode() override { return single; }
  int SingleMonitor() override { return single ? selected : -1; }
  void LeaveSingleMode() override { single = false; }
  int Division() override { return division; }
  int PanelWidth(int) override { return width; }
  int StreamEntryValue(int) override { return entryValue; }
  void SetPanelState(int m, int s) override { states[m] = s; }
  void SetStatusText(int m, const char* t) override { texts[m] = t; }
  void MarkPanelFailed(int m) override { ++marked[m]; }
};

// A core on locks of its own, the test thread acting as the user-interface
// thread.
struct CoreHarness {
  CRITICAL_SECTION controlLock, queueLock;
  std::unique_ptr<CDeferredQueue> queue;
  ConnectionSettings settings;
  std::unique_ptr<CConnectionCore> core;
  RecordingEvents events;
  FakePanels panels;
  std::mutex settingsMu;

  CoreHarness() {
    InitializeCriticalSectionAndSpinCount(&controlLock, 2000);
    InitializeCriticalSectionAndSpinCount(&queueLock, 2000);
    queue = std::make_unique<CDeferredQueue>(&queueLock);
    settings.HasWindow = true;
    // The core gets a copy of the settings made under settingsMu, so Set can change them while the
    // core is running.
    core = std::make_unique<CConnectionCore>(&controlLock, *queue, [this] {
      std::lock_guard<std::mutex> l(settingsMu);
      return settings;
    });
    core->SetEvents(&events);
    core->SetPanels(&panels);
  }
  ~CoreHarness() {
    // The core works with the queue and both locks, and the queue with its lock, so they go in
    // that order. A test may have reset the core already, which makes this a no-op.
    core.reset();
    queue.reset();
    DeleteCriticalSection(&controlLock);
    DeleteCriticalSection(&queueLock);
  }
  void Set(const std::function<void(ConnectionSettings&)>& f) {
    std::lock_guard<std::mutex> l(settingsMu);
    f(settings);
  }
  // Drains every 5 ms until `done` holds or `ms` pass.
  bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      core->DrainDeferredQueue();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last drain lets a message that arrived during the final sleep still count. With a
    // condition that is never true, the whole call becomes a timed pump.
    core->DrainDeferredQueue();
    return done();
  }
  int State(int32_t key) {
    // A missing record gives -1, so polling for a state simply goes on when the connection is
    // gone.
    CConnectionRecord* r = core->FindByKey(key);
    return r ? r->state.load() : -1;
  }
};

inline devsim::SimConfig SimConfigWithAdmin() {
  devsim::SimConfig c;
  c.users.push_back(devsim::MakeUser("admin", "pw"));
  c.fps = 10;
  c.width = 176;
  c.height = 144;
  return c;
}
