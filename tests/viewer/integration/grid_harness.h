#pragma once
// The real chain on loopback: the device simulator, the network library, the
// connection layer, the decode workers and a grid of panels. The test thread
// acts as the user-interface thread: Pump drains the deferred queue, delivers
// the panels' own posts and runs their one-second timers.
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/connections/connection_core.h"
#include "control/connections/connection_record.h"
#include "platform/base/clock.h"
#include "tests/viewer/recording_link.h"
#include "platform/ui/message_loop.h"
#include "tools/devsim/device_sim.h"
#include "pipeline/connection_pipeline.h"
#include "viewer/viewer_links.h"
#include "viewer/viewer_windows.h"

namespace vorn::viewer::test {

// The grid fires no host events.
struct NoFrameEvents final : CHandOffEvents {
  void VideoFrameReceived(LONG, const CallbackFrame&) override {}
  void AudioFrameReceived(LONG, const AudioFrameInfo&, const uint8_t*, size_t) override {}
  void Reconnected(LONG) override {}
};

// The viewer's panel end, counting the pictures each panel is given.
struct CountingPanelEnd final : pipeline::CPanelEnd {
  explicit CountingPanelEnd(pipeline::CPanelEnd& inner) : inner(inner) {}
  bool ShowsPanel(int m) override { return inner.ShowsPanel(m); }
  void FrameReceived(int m, const FrameHandOff& f, size_t n, uint8_t box) override { inner.FrameReceived(m, f, n, box); }
  void DrawPicture(int m, const decode::Picture& p) override {
    // A blocked panel holds its decode thread, as a stuck draw would.
    while (blocked.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (m >= 0 && m < 16) drawn[size_t(m)].fetch_add(1);
    if (onDraw) onDraw(m, p);
    inner.DrawPicture(m, p);
  }
  bool IsRecording(int m) override { return inner.IsRecording(m); }
  void WriteRecord(int m, const FrameHandOff& f) override { inner.WriteRecord(m, f); }
  void SetDecodeLock(int m, CRITICAL_SECTION* lock) override { inner.SetDecodeLock(m, lock); }
  void SetDecodePath(int m, CConnectionDecoder::DecodePath path) override { inner.SetDecodePath(m, path); }
  bool WantsSurface(int m) override { return inner.WantsSurface(m); }
  bool DrawSurface(int m, IDirect3DSurface9* s, int w, int h) override {
    const bool taken = inner.DrawSurface(m, s, w, h);
    if (taken && m >= 0 && m < 16) {
      drawn[size_t(m)].fetch_add(1);
      surfaces[size_t(m)].fetch_add(1);
    }
    return taken;
  }
  int DrawFisheye(int m, const decode::PictureRecord& p) override {
    if (holdFisheye.load()) return 0;  // the view keeps its last picture
    const int drawn = inner.DrawFisheye(m, p);
    if (drawn) {
      std::lock_guard<std::mutex> g(fisheyeLock);
      lastFisheye = p;
    }
    return drawn;
  }
  void RedrawFisheye(int m) override { inner.RedrawFisheye(m); }
  void ReleaseFisheyeView(int m) override { inner.ReleaseFisheyeView(m); }
  void FramesLost(int m, pipeline::FrameLoss why, uint32_t n) override { inner.FramesLost(m, why, n); }
  decode::PictureRecord LastFisheye() {
    std::lock_guard<std::mutex> g(fisheyeLock);
    return lastFisheye;
  }
  pipeline::CPanelEnd& inner;
  // Set before playing; the decode threads call it with each picture drawn.
  std::function<void(int, const decode::Picture&)> onDraw;
  std::mutex fisheyeLock;
  decode::PictureRecord lastFisheye;  // the last picture a fisheye view drew
  std::array<std::atomic<int>, 16> drawn{};
  std::array<std::atomic<int>, 16> surfaces{};  // pictures drawn through the Direct3D path
  std::atomic<bool> blocked{false};
  std::atomic<bool> holdFisheye{false};
};

// A top-level window standing in for the control's window; keeps the
// panels' private messages the manager passes on to it.
struct HostWindow : plat::Window {
  struct Message {
    UINT id;
    WPARAM w;
    LPARAM l;
  };
  std::vector<Message> panelMessages;
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= 0x4C8 && message <= 0x4FF) panelMessages.push_back({message, wParam, lParam});
    return plat::Window::WindowProc(message, wParam, lParam);
  }
  std::vector<std::pair<UINT, LPARAM>> Seen(UINT id) const {
    std::vector<std::pair<UINT, LPARAM>> out;
    for (const Message& m : panelMessages)
      if (m.id == id) out.push_back({m.id, m.l});
    return out;
  }
};

struct GridHarness {
  devsim::DeviceSimulator sim;
  CRITICAL_SECTION controlLock, queueLock;
  std::unique_ptr<CDeferredQueue> queue;
  ConnectionSettings settings;
  NoFrameEvents frameEvents;
  RecordingLink control;
  std::mutex linksLock;
  std::map<RecordingLink*, CVORNViewerPanel*> links;  // each panel window's link
  // Windowed: the manager and its panels in real windows under `host`, the
  // pump being the window system's. Otherwise recording links stand in.
  const bool windowed;
  HostWindow host;
  std::unique_ptr<CManagerWindow> managerWindow;
  CVORNViewerManager plainManager;
  CVORNViewerManager& manager;
  std::unique_ptr<CViewerPanelLink> panels;
  std::unique_ptr<CViewerPanelEnd> panelEnd;
  std::unique_ptr<CountingPanelEnd> counting;
  std::atomic<bool> hardwareDecoding{false};  // the control's setting, as workers read it
  std::atomic<uint8_t> deinterlaceMode{0}, fieldOrder{0};  // the control's de-interlacing choice, likewise
  std::unique_ptr<pipeline::CPipelineDecodeLink> decode;
  std::unique_ptr<CConnectionCore> core;
  uint64_t nextTickMs = 0;
  plat::VirtualClock* virtualClock = nullptr;  // advanced with real time when set

  explicit GridHarness(bool inWindows = false)
      : windowed(inWindows),
        managerWindow(inWindows ? std::make_unique<CManagerWindow>() : nullptr),
        manager(inWindows ? managerWindow->Manager() : plainManager) {
    InitializeCriticalSectionAndSpinCount(&controlLock, 2000);
    InitializeCriticalSectionAndSpinCount(&queueLock, 2000);
    queue = std::make_unique<CDeferredQueue>(&queueLock);
    settings.HasWindow = true;
    settings.BufferingTime = 0;
  }
  ~GridHarness() {
    if (core) {
      EnterCriticalSection(&controlLock);
      core->CloseAllConnections();
      LeaveCriticalSection(&controlLock);
      core.reset();
    }
    managerWindow.reset();
    if (host.m_hWnd) host.DestroyWindow();
    sim.Stop();
    queue.reset();
    DeleteCriticalSection(&controlLock);
    DeleteCriticalSection(&queueLock);
  }

  bool Start(const devsim::SimConfig& config, int panelCount, int division, int width, int height) {
    if (!sim.Start(config)) return false;
    if (windowed) {
      if (!host.Create(nullptr, RECT{0, 0, width, height}, WS_POPUP | WS_VISIBLE)) return false;
      if (!managerWindow->Create(host, RECT{0, 0, width, height})) return false;
    } else {
      manager.CreateWindow(&control, [this](int i) {
        auto link = std::make_unique<RecordingLink>();
        std::lock_guard<std::mutex> g(linksLock);
        links[link.get()] = manager.Panel(i);
        return link;
      }, nullptr, width, height);
    }
    manager.CreatePanels(panelCount);
    manager.SetDivision(division);
    panels = std::make_unique<CViewerPanelLink>(manager);
    panelEnd = std::make_unique<CViewerPanelEnd>(manager);
    counting = std::make_unique<CountingPanelEnd>(*panelEnd);
    decode = std::make_unique<pipeline::CPipelineDecodeLink>(*counting, frameEvents, [this] {
      HandOffSettings s;
      s.hardwareDecoding = hardwareDecoding.load();
      s.deinterlaceMode = deinterlaceMode.load();
      s.fieldOrder = fieldOrder.load();
      return s;
    });
    core = std::make_unique<CConnectionCore>(&controlLock, *queue, [this] { return settings; });
    core->SetPanels(panels.get());
    core->SetDecodeLink(decode.get());
    Pump(0);
    return true;
  }

  // Connects `key` to panel `monitor` and plays `channel`.
  bool Play(int32_t key, int monitor, int channel) {
    core->OpenConnection({.lKey = key, .address = "127.0.0.1", .port = sim.Port(),
                          .user = "admin", .password = "pw", .monitor = monitor});
    const bool in = PumpUntil([&] {
      CConnectionRecord* r = core->FindByKey(key);
      return r && r->state.load() == kStateLoggedIn;
    });
    if (!in) return false;
    EnterCriticalSection(&controlLock);
    video_req_param p;
    p.words[2] = 10u << 24;
    const bool ok = core->PlayChannel(core->FindByKey(key), channel, p, true);
    LeaveCriticalSection(&controlLock);
    return ok;
  }

  // The control's hardware switch: the setting, then every playing worker.
  void SwitchHardwareDecoding(bool on) {
    hardwareDecoding.store(on);
    EnterCriticalSection(&controlLock);
    for (CConnectionRecord* r = core->Head(); r != nullptr; r = r->next) {
      std::lock_guard<std::mutex> frames(r->frameLock);
      if (r->decoder) r->decoder->RequestHardwareDecoding(on);
    }
    LeaveCriticalSection(&controlLock);
  }
  // The panel's fisheye view asks for (or lets go of) the drawing thread.
  bool RequestFisheye(int32_t key, bool on) {
    EnterCriticalSection(&controlLock);
    CConnectionRecord* r = core->FindByKey(key);
    bool ok = false;
    if (r) {
      std::lock_guard<std::mutex> frames(r->frameLock);
      if (r->decoder) ok = r->decoder->RequestFisheye(on);
    }
    LeaveCriticalSection(&controlLock);
    return ok;
  }
  CConnectionDecoder::DecodePath PathOf(int32_t key) {
    EnterCriticalSection(&controlLock);
    CConnectionRecord* r = core->FindByKey(key);
    auto path = CConnectionDecoder::DecodePath::None;
    if (r) {
      std::lock_guard<std::mutex> frames(r->frameLock);
      if (r->decoder) path = r->decoder->CurrentDecodePath();
    }
    LeaveCriticalSection(&controlLock);
    return path;
  }

  // One round of the user-interface thread.
  void Round() {
    core->DrainDeferredQueue();
    if (windowed) {
      plat::PumpUntilIdle();
      return;
    }
    std::map<RecordingLink*, CVORNViewerPanel*> copy;
    {
      std::lock_guard<std::mutex> g(linksLock);
      copy = links;
    }
    for (auto& [link, panel] : copy) {
      CVORNViewerPanel* p = panel;
      link->Pump([p](UINT m, WPARAM w, LPARAM l) { p->ProcessWindowMessage(m, w, l); });
      std::vector<Message> up;
      {
        std::lock_guard<std::mutex> g(link->lock);
        up.swap(link->postedToParent);
      }
      for (const Message& m : up) manager.ProcessWindowMessage(m.msg, m.w, m.l);
    }
    const uint64_t now = plat::ActiveClock().SteadyMs();
    if (nextTickMs == 0) nextTickMs = now + 1000;
    if (now >= nextTickMs) {
      nextTickMs += 1000;
      for (auto& [link, panel] : copy)
        if (panel->TimerRunning(100)) panel->OnTimer(100);
      if (onTick) onTick();
    }
  }
  std::function<void()> onTick;

  void Sleep5() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (virtualClock) virtualClock->Advance(5);
  }
  void Pump(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      Round();
      Sleep5();
    } while (std::chrono::steady_clock::now() < end);
  }
  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Round();
      if (done()) return true;
      Sleep5();
    }
    return done();
  }
  // Each of the first `panels` panels is given at least `n` more pictures
  // (`counted`: the counter array, drawn or surfaces).
  bool CountsGrow(const std::array<std::atomic<int>, 16>& counted, int n, int panels = 4) {
    std::vector<int> start(static_cast<size_t>(panels), 0);
    for (int i = 0; i < panels; ++i) start[size_t(i)] = counted[size_t(i)].load();
    return PumpUntil([&] {
      for (int i = 0; i < panels; ++i)
        if (counted[size_t(i)].load() < start[size_t(i)] + n) return false;
      return true;
    });
  }
};

// An H.264 clip of three seconds made by FFmpeg from a lavfi source (10
// frames a second, a key frame each second), in the test's temporary folder;
// empty when FFmpeg failed.
inline std::string MakeClip(const std::string& name, const std::string& lavfi) {
  const char* dir = std::getenv("VORN_TEST_TMP");
  const std::string path = std::string(dir ? dir : "/tmp") + "/" + name;
  const std::string command = "mkdir -p \"$(dirname '" + path + "')\" && ffmpeg -v error -y -f lavfi -i '" + lavfi +
                              "' -t 3 -c:v libx264 -g 10 -bf 0 -pix_fmt yuv420p '" + path + "'";
  return std::system(command.c_str()) == 0 ? path : std::string();
}

inline devsim::SimConfig SimConfig(int channels, int width, int height, int fps) {
  devsim::SimConfig c;
  c.users.push_back(devsim::MakeUser("admin", "pw"));
  c.channels = channels;
  c.width = width;
  c.height = height;
  c.fps = fps;
  return c;
}

// The simulator tints channel c with U = 128 + (23c mod 64), V = 128 - (17c mod 64).
inline int NearestChannel(const std::vector<uint32_t>& pixels, int channels) {
  double u = 0, v = 0;
  for (uint32_t p : pixels) {
    const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    u += 128 - 0.148 * r - 0.291 * g + 0.439 * b;
    v += 128 + 0.439 * r - 0.368 * g - 0.071 * b;
  }
  if (pixels.empty()) return -1;
  u /= double(pixels.size());
  v /= double(pixels.size());
  int best = -1;
  double bestDistance = 1e9;
  for (int c = 1; c <= channels; ++c) {
    const double du = u - (128 + (23 * c) % 64), dv = v - (128 - (17 * c) % 64);
    const double d = du * du + dv * dv;
    if (d < bestDistance) bestDistance = d, best = c;
  }
  return best;
}

}  // namespace vorn::viewer::test
