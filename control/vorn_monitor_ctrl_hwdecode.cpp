// The hardware-decoding switch, its capacity rule and load shedding, the
// adapter classification and the choice of decoding libraries.
//
// Locks: the user-interface thread takes the control lock, then a
// connection's frame lock. A decode thread asks for hardware decoding while
// it holds its record lock, which library threads take under the frame
// lock, so on that path every lock is only tried, with a deadline.
#include <atomic>
#include <cstdio>

#include "control/connections/connection_record.h"
#include "control/decoder_binding.h"
#include "control/vorn_monitor_ctrl.h"
#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/my_lock.h"
#include "platform/base/sysinfo.h"
#include "platform/base/thread.h"

namespace {

// Load shedding: an overload this many ticks after the last switch sheds at
// once; later it takes this many overloaded ticks.
constexpr int kCalmTicksBeforeStrikes = 30;
constexpr int kStrikesToShed = 3;
// The budget of the hardware path; a connection costs more of it for a
// large picture and when the machine has under 4 GB.
constexpr int kHardwareBudget = 640;
constexpr uint64_t kBytesPerG = 1000000000u;
constexpr uint64_t kSmallMachineG = 4;
// Less than this share of the memory available sheds a connection.
constexpr double kLowMemoryShare = 0.1;

std::atomic<bool> g_qtFlag{false};

int HardwareWeight(const CConnectionRecord& r, bool smallMachine) {
  const bool large = r.resolution != 2 && r.autoResolution == 0;
  if (large) return smallMachine ? 320 : 40;
  return smallMachine ? 40 : 17;
}

}  // namespace

HRESULT CVORNMonitorCtrl::get_SetHWDecodingFlag(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_hwDecoding.load();
  return S_OK;
}

// Decode threads read the setting at their first frame; the ones already
// playing are switched here and apply it, with the capacity test, before
// their next picture frame. Switching off stops the second threads now
// rather than at each connection's next frame.
HRESULT CVORNMonitorCtrl::put_SetHWDecodingFlag(LONG newVal) {
  plat::MEMORYSTATUS memory;
  plat::GlobalMemoryStatus(&memory);
  m_totalVirtual.store(memory.dwTotalVirtual);
  const int32_t on = newVal != 0 ? 1 : 0;
  if (on != m_hwDecoding.load()) {
    // Set before the walk: the decode threads' capacity tests count from the
    // switch on.
    m_hwDecoding.store(on);
    SetHWDecoding(nullptr, on != 0);
    if (!on) {
      CMyLock lock(&m_controlLock);
      for (CConnectionRecord* r = Connections().Head(); r != nullptr; r = r->next) StopSecondThread(r);
    }
    m_viewerManager->HideFisheyeDialog();
  }
  RefreshHardwareState();
  return S_OK;
}

bool CVORNMonitorCtrl::SetHWDecoding(CConnectionRecord* record, bool on) {
  CMyLock lock(&m_controlLock);
  if (record) {
    {
      std::lock_guard<std::mutex> frames(record->frameLock);
      if (!record->decoder) return on;
    }
    // The capacity walk takes every connection's frame lock, this one's too.
    if (on) on = CanAddHWDecoding(record);
    {
      std::lock_guard<std::mutex> frames(record->frameLock);
      if (!record->decoder) return on;
      // The panel's hardware caption follows the path the decode thread
      // then takes.
      record->decoder->RequestHardwareDecoding(on);
      record->decoder->ResetHardwareCounter();
    }
    m_calmTicks.store(0);
    if (on) StartSecondThread(record);
    return on;
  }
  for (CConnectionRecord* r = Connections().Head(); r != nullptr; r = r->next) {
    std::unique_lock<std::mutex> frames(r->frameLock, std::defer_lock);
    const uint32_t start = plat::GetTickCount();
    while (!frames.try_lock() && uint32_t(plat::GetTickCount() - start) < kHwSwitchWaitMs) plat::SleepMs(1);
    if (!frames.owns_lock() || !r->decoder) continue;
    r->decoder->RequestHardwareDecoding(on);
    r->decoder->ResetHardwareCounter();
    frames.unlock();
    m_calmTicks.store(0);
    if (on) StartSecondThread(r);
  }
  return on;
}

// Under the control lock. Whether the connections from `head` on fit the
// budget with `candidate` counted as decoding in hardware; `isHardware` reads
// each other connection's flag under its frame lock, as its caller may take it.
bool CVORNMonitorCtrl::FitsHardwareBudget(CConnectionRecord* head, const CConnectionRecord* candidate,
                                          const std::function<bool(CConnectionRecord&)>& isHardware) const {
  const bool smallMachine = m_totalVirtual.load() / kBytesPerG < kSmallMachineG;
  int sum = 0;
  for (CConnectionRecord* r = head; r != nullptr; r = r->next) {
    if (r == candidate || isHardware(*r)) sum += HardwareWeight(*r, smallMachine);
    if (sum > kHardwareBudget) return false;
  }
  return true;
}

bool CVORNMonitorCtrl::CanAddHWDecoding(const CConnectionRecord* candidate) {
  CMyLock lock(&m_controlLock);
  if (Connections().Head() == nullptr || m_hwDecoding.load() == 0) return true;
  return FitsHardwareBudget(Connections().Head(), candidate, [](CConnectionRecord& r) {
    std::lock_guard<std::mutex> frames(r.frameLock);
    return r.decoder && r.decoder->HardwareDecodingFlag();
  });
}

// The same test as CanAddHWDecoding, from the connection's decode thread.
// A lock that stays busy past the deadline refuses: the connection then
// decodes in software until the next switch. A refusal clears the
// connection's flag before the control lock goes, so the next connection's
// test no longer counts it.
bool CVORNMonitorCtrl::AdmitHardwareDecoding(CConnectionRecord& record, bool on, const std::function<bool()>& giveUp) {
  m_calmTicks.store(0);
  if (!on) return false;
  const uint32_t start = plat::GetTickCount();
  const auto late = [&] { return giveUp() || uint32_t(plat::GetTickCount() - start) >= kHwSwitchWaitMs; };
  while (!TryEnterCriticalSection(&m_controlLock)) {
    if (late()) return false;
    plat::SleepMs(1);
  }
  bool fits = true;
  if (m_hwDecoding.load() != 0) {
    // The list is walked from this record, not through the connection
    // layer, which a closing control may be tearing down (the list itself
    // changes only under the control lock).
    CConnectionRecord* head = &record;
    while (head->prev != nullptr) head = head->prev;
    // This thread's own decoder cannot go while it runs; the others are read
    // under their frame locks, and one that cannot be read in time counts
    // as decoding in hardware.
    fits = FitsHardwareBudget(head, &record, [&](CConnectionRecord& r) {
      std::unique_lock<std::mutex> frames(r.frameLock, std::defer_lock);
      while (!frames.try_lock() && !late()) plat::SleepMs(1);
      return !frames.owns_lock() || (r.decoder && r.decoder->HardwareDecodingFlag());
    });
  }
  if (!fits && record.decoder) record.decoder->RequestHardwareDecoding(false);
  LeaveCriticalSection(&m_controlLock);
  if (!fits) {
    char line[96];
    std::snprintf(line, sizeof line, "Mon No : %d, HW refused: over capacity\r\n", record.monitor.load());
    OutputDebugStringA(line);
  }
  return fits;
}

void CVORNMonitorCtrl::StartSecondThread(CConnectionRecord* record) {
  if (record == nullptr) return;
  CMyLock lock(&m_controlLock);
  std::lock_guard<std::mutex> frames(record->frameLock);
  if (record->decoder && !record->decoder->SecondThreadRunning()) record->decoder->StartSecondThread();
}

void CVORNMonitorCtrl::StopSecondThread(CConnectionRecord* record) {
  if (record == nullptr) return;
  {
    CMyLock lock(&m_controlLock);
    std::lock_guard<std::mutex> frames(record->frameLock);
    if (record->decoder) record->decoder->StopSecondThread();
  }
  RefreshHardwareState();
}

HRESULT CVORNMonitorCtrl::SetHardLoadProcessingHW() {
  if (!ShedHWLoad()) ShedHWOnLowMemory();
  return S_OK;
}

// The decode thread applies the software path at the connection's next
// picture frame and then lets its second thread go.
bool CVORNMonitorCtrl::ShedHWLoad() {
  CMyLock lock(&m_controlLock);
  if (Connections().Head() == nullptr || m_hwDecoding.load() == 0) return false;
  bool overload = false;
  CConnectionRecord* first = nullptr;
  for (CConnectionRecord* r = Connections().Head(); r != nullptr; r = r->next) {
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (!r->decoder) continue;
    overload = overload || r->decoder->OverloadMark();
    if (!first && r->decoder->HardwareDecodingFlag()) first = r;
    r->decoder->ClearOverload();
  }
  if (!overload) {
    m_calmTicks.fetch_add(1);
    if (m_strikes.load() > 0) m_strikes.fetch_sub(1);
    return false;
  }
  // A mark left by a connection that is already back in software sheds
  // nothing.
  if (first == nullptr) return false;
  if (m_calmTicks.load() < kCalmTicksBeforeStrikes) {
    m_calmTicks.store(0);
  } else {
    if (m_strikes.fetch_add(1) + 1 < kStrikesToShed) return false;
    m_strikes.store(0);
  }
  std::lock_guard<std::mutex> frames(first->frameLock);
  if (first->decoder) first->decoder->RequestHardwareDecoding(false);
  return true;
}

void CVORNMonitorCtrl::ShedHWOnLowMemory() {
  CMyLock lock(&m_controlLock);
  if (Connections().Head() == nullptr || m_hwDecoding.load() == 0) return;
  plat::MEMORYSTATUS memory;
  plat::GlobalMemoryStatus(&memory);
  if (memory.dwTotalVirtual == 0 || double(memory.dwAvailVirtual) / double(memory.dwTotalVirtual) >= kLowMemoryShare)
    return;
  for (CConnectionRecord* r = Connections().Head(); r != nullptr; r = r->next) {
    std::lock_guard<std::mutex> frames(r->frameLock);
    if (r->decoder && r->decoder->HardwareDecodingFlag()) {
      r->decoder->RequestHardwareDecoding(false);
      return;
    }
  }
}

HRESULT CVORNMonitorCtrl::get_IsEnableMemory(LONG* pVal) {
  if (pVal == nullptr) return E_POINTER;
  *pVal = m_viewerManager->ProbeAdapters(0);
  return S_OK;
}

HRESULT CVORNMonitorCtrl::put_SetQtFlag(LONG newVal) {
  g_qtFlag.store(newVal != 0);
  ReloadCodecLibraries();
  OutputDebugStringA("put_SetQtFlag\n");
  return S_OK;
}

bool CVORNMonitorCtrl::QtFlag() { return g_qtFlag.load(); }

void CVORNMonitorCtrl::ReloadCodecLibraries() { ReloadCodecBinding(g_qtFlag.load()); }
