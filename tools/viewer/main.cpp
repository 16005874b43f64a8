// vorn-viewer: the host program. It registers the control library found
// beside it and creates the control through its class factory, as any host
// would, places it in a top-level window of its own and pumps messages. With a
// display the window is shown through the presenter and the user's mouse and
// keyboard reach the control; without one it runs headless.
//
//   vorn-viewer [--size WxH] [--channels N] [--device HOST:PORT --user U --password P | --rtsp URL | --clip FILE]
//               [--script FILE|-] [--idle] [--screenshot FILE.png] [--after MS] [--stats]
//   vorn-viewer --defaults
//
// Without --script it shows live video: by default it starts the device
// simulator inside itself on a free loopback port and connects N channels
// (4) into a grid; --device connects to a recorder instead, --rtsp to a
// camera's RTSP address. --clip makes the simulator loop an H.264 or H.265
// file on every channel instead of encoding, so that a load test measures
// the control. --idle shows the control with no connection.
//
// --script runs one automation call per line through IDispatch and prints
// each call's HRESULT, result and out-parameters; every event the control fires is printed
// as "event NAME arg..." in order (script.h). --screenshot writes the window
// as a PNG after --after milliseconds (after the script, when there is one)
// and ends. --after alone runs for that long. --defaults prints the
// control's settings by name ("name = value") and ends. --stats prints, once
// a second, one line per panel that has been given frames,
// "stats PANEL received decoded drawn dropped queue-full late decode-error
// bytes", and one for the process, "stats process decode-cpu-ms N ui-cpu-ms
// N" (CPU time so far), so that a load test needs no screenshots.
//
// The registry is the one VORN_REGISTRY_DIR names, else the user's;
// VORN_HEADLESS=1 keeps it headless with a display.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "automation/monitor_ctrl_tables.h"
#include "control/ole_control.h"
#include "platform/base/clock.h"
#include "platform/base/codepage.h"
#include "platform/base/library.h"
#include "platform/base/sysinfo.h"
#include "platform/com/class_factory.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_table.h"
#include "platform/gdi/gdi.h"
#include "platform/registry/registry.h"
#include "platform/gdi/menu_window.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/presenter.h"
#include "tools/devsim/device_sim.h"
#include "tools/viewer/event_printer.h"
#include "tools/viewer/script.h"
#include "viewer/panel/statistics.h"

namespace {

using plat::com::ComPtr;
using plat::com::Variant;

std::atomic<bool> g_stop{false};
std::mutex g_output;  // standard output: script lines and events

// SIGTERM and SIGINT ask the loop to stop; a second one ends the program
// at once, for a teardown that hangs.
void OnSignal(int signal) {
  if (g_stop.exchange(true)) std::_Exit(128 + signal);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a script read from standard input ends its read at once.
  action.sa_flags = 0;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

std::string LibraryBesideProgram() {
  const std::filesystem::path program = plat::ModulePathOf(reinterpret_cast<const void*>(&LibraryBesideProgram));
  std::error_code ignored;
  return std::filesystem::weakly_canonical(program.parent_path() / ".." / "lib" / "libvornmonitor.so", ignored)
      .string();
}

std::string Utf8(std::u16string_view text) { return plat::EncodeText(plat::CP_UTF8, text).value_or("?"); }

int Fail(const char* what, HRESULT hr, const std::string& why = {}) {
  std::fprintf(stderr, "vorn-viewer: %s failed (0x%08X)%s%s\n", what, static_cast<unsigned>(hr), why.empty() ? "" : ": ",
               why.c_str());
  return 1;
}

int Usage(const std::string& problem) {
  std::fprintf(stderr,
               "vorn-viewer: %s\n"
               "usage: vorn-viewer [--size WxH] [--channels N]\n"
               "                   [--device HOST:PORT --user U --password P | --rtsp URL | --clip FILE]\n"
               "                   [--script FILE|-] [--idle] [--screenshot FILE.png] [--after MS] [--stats]\n"
               "       vorn-viewer --defaults\n",
               problem.c_str());
  return 2;
}

struct Options {
  bool defaults = false;
  int width = 640;
  int height = 480;
  std::optional<std::string> script;
  std::optional<std::string> screenshot;
  std::optional<uint32_t> afterMs;
  // The live view (no script).
  bool idle = false;
  int channels = 4;
  std::optional<std::string> deviceHost;
  int devicePort = 0;
  std::optional<std::string> rtspUrl;
  std::optional<std::string> clip;  // the simulator loops this file
  std::string user = "admin";
  std::string password;
  bool stats = false;
};

std::optional<uint32_t> ParseCount(const char* text) {
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (!*text || *end || v > 24u * 3600u * 1000u || text[0] == '-') return std::nullopt;
  return uint32_t(v);
}

// Empty text on success, else what is wrong.
std::string ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--defaults") {
      options->defaults = true;
    } else if (arg == "--size") {
      const char* v = value();
      int w = 0, h = 0;
      char tail = 0;
      if (!v || std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
        return "--size takes WIDTHxHEIGHT, each 1 to 8192";
      options->width = w;
      options->height = h;
    } else if (arg == "--script") {
      const char* v = value();
      if (!v) return "--script takes a file, or - for standard input";
      options->script = v;
    } else if (arg == "--screenshot") {
      const char* v = value();
      if (!v) return "--screenshot takes a file name";
      options->screenshot = v;
    } else if (arg == "--after") {
      const char* v = value();
      const auto ms = v ? ParseCount(v) : std::nullopt;
      if (!ms) return "--after takes a number of milliseconds";
      options->afterMs = ms;
    } else if (arg == "--idle") {
      options->idle = true;
    } else if (arg == "--stats") {
      options->stats = true;
    } else if (arg == "--channels") {
      const char* v = value();
      const auto n = v ? ParseCount(v) : std::nullopt;
      if (!n || *n < 1 || *n > 64) return "--channels takes a number from 1 to 64";
      options->channels = int(*n);
    } else if (arg == "--device") {
      const char* v = value();
      const char* colon = v ? std::strrchr(v, ':') : nullptr;
      const auto port = colon ? ParseCount(colon + 1) : std::nullopt;
      if (!colon || colon == v || !port || *port < 1 || *port > 65535) return "--device takes HOST:PORT";
      options->deviceHost = std::string(v, colon);
      options->devicePort = int(*port);
    } else if (arg == "--rtsp") {
      const char* v = value();
      if (!v || std::strncmp(v, "rtsp://", 7) != 0) return "--rtsp takes an address starting with rtsp://";
      options->rtspUrl = v;
    } else if (arg == "--clip") {
      const char* v = value();
      if (!v) return "--clip takes an H.264 or H.265 file";
      options->clip = v;
    } else if (arg == "--user") {
      const char* v = value();
      if (!v) return "--user takes a name";
      options->user = v;
    } else if (arg == "--password") {
      const char* v = value();
      if (!v) return "--password takes a password";
      options->password = v;
    } else {
      return "unknown option " + arg;
    }
  }
  if (options->clip && (options->deviceHost || options->rtspUrl))
    return "--clip plays through the built-in simulator, not with --device or --rtsp";
  return {};
}

int PrintDefaults(IDispatch* control) {
  // Every property without an index that the control answers.
  for (const plat::com::DispatchRow& row : vorn::IVORNMonitorCtrl2Table<vorn::DescribedControl>().Rows()) {
    if (row.kind != plat::com::DispatchKind::PropertyGet || !row.params.empty()) continue;
    const std::string name = row.name;
    Variant value;
    if (plat::com::GetProperty(control, std::u16string(name.begin(), name.end()), &value) != S_OK) continue;
    std::u16string text;
    if (FAILED(value.ToText(&text))) continue;
    std::printf("%s = %s\n", name.c_str(), Utf8(text).c_str());
  }
  return 0;
}

// The host's top-level window: keeps the control filling its client area
// and ends the program when it goes.
class HostFrame final : public plat::Window {
 public:
  static constexpr COLORREF kHostBackground = RGB(64, 64, 64);
  ComPtr<IOleInPlaceObject> placed;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    switch (message) {
      case WM_SIZE:
        if (placed) {
          const RECT all{0, 0, LONG(LOWORD(lParam)), LONG(HIWORD(lParam))};
          placed->SetObjectRects(&all, &all);
        }
        return 0;
      case WM_PAINT: {
        // The host's own background; the control paints over its part.
        PAINTSTRUCT ps;
        if (HDC hdc = BeginPaint(m_hWnd, &ps)) {
          HBRUSH brush = CreateSolidBrush(kHostBackground);
          FillRect(hdc, &ps.rcPaint, brush);
          DeleteObject(brush);
        }
        EndPaint(m_hWnd, &ps);
        return 0;
      }
      case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
      default:
        return DefWindowProc(message, wParam, lParam);
    }
  }
};

using ReadPanelCounters = int (*)(vorn::viewer::PanelCountersRow*, int);

// CPU time in ms of this process's threads: those named `name`, or the
// main (user-interface) thread when name is empty.
uint64_t ThreadCpuMs(const std::string& name) {
  const std::string self = std::to_string(getpid());
  uint64_t total = 0;
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ignored)) {
    const std::string tid = task.path().filename().string();
    std::string comm;
    std::getline(std::ifstream(task.path() / "comm"), comm);
    if (name.empty() ? tid != self : comm != name) continue;
    total += plat::TaskCpuMs((task.path() / "stat").string()).value_or(0);
  }
  return total;
}

// --stats: the panels' counters and the process's decode CPU, once a second.
class StatsPrinter {
 public:
  explicit StatsPrinter(ReadPanelCounters read) : m_read(read) {}
  void PrintIfDue(uint64_t now) {
    if (now < m_next) return;
    m_next = now + kPeriodMs;
    std::vector<vorn::viewer::PanelCountersRow> rows(kMaxPanels);
    const int count = std::min(m_read(rows.data(), int(rows.size())), int(rows.size()));
    std::lock_guard lock(g_output);
    for (int i = 0; i < count; ++i) {
      const auto& r = rows[size_t(i)];
      using vorn::viewer::DropReason;
      const uint64_t full = r.dropped[size_t(DropReason::QueueFull)], late = r.dropped[size_t(DropReason::Late)],
                     error = r.dropped[size_t(DropReason::DecodeError)];
      std::printf("stats %d %llu %llu %llu %llu %llu %llu %llu %llu\n", r.panel, (unsigned long long)r.received,
                  (unsigned long long)r.decoded, (unsigned long long)r.drawn,
                  (unsigned long long)(full + late + error), (unsigned long long)full, (unsigned long long)late,
                  (unsigned long long)error, (unsigned long long)r.bytesReceived);
    }
    std::printf("stats process decode-cpu-ms %llu ui-cpu-ms %llu\n", (unsigned long long)ThreadCpuMs("decode"),
                (unsigned long long)ThreadCpuMs(""));
    std::fflush(stdout);
  }

 private:
  static constexpr uint64_t kPeriodMs = 1000;
  static constexpr size_t kMaxPanels = 144;
  ReadPanelCounters m_read;
  uint64_t m_next = 0;
};

bool IsInputMessage(UINT message) {
  return (message >= WM_KEYDOWN && message <= WM_SYSKEYUP) || (message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL);
}

// The message loop: input is offered to the control first, as hosts do.
// Its work per refresh is bounded whatever the load: messages are dispatched
// until the next refresh is due, then every invalid window paints once and
// the window is presented. The deadline and the stop flag are looked at
// between any two messages, so a flood of them cannot hold the loop.
class Host {
 public:
  Host(HostFrame& frame, plat::Presenter& presenter, IOleInPlaceActiveObject* active, StatsPrinter* stats)
      : m_frame(frame), m_presenter(presenter), m_active(active), m_stats(stats) {}

  // False once the window was closed, the program was asked to stop or
  // WM_QUIT arrived.
  bool RunFor(uint32_t ms) {
    const uint64_t deadline = plat::GetTickCount64() + ms;
    for (;;) {
      if (m_quit || g_stop) return false;
      if (!m_presenter.ProcessEvents()) m_frame.DestroyWindow();
      uint64_t now = plat::GetTickCount64();
      const uint64_t sliceEnd = std::max(now, std::min(m_nextRefresh, deadline));
      MSG msg;
      while (now <= sliceEnd && !g_stop && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | kAllButPaint)) {
        if (msg.message == WM_QUIT) {
          m_quit = true;
          return false;
        }
        if (!IsInputMessage(msg.message) || !m_active || m_active->TranslateAccelerator(&msg) != S_OK)
          DispatchMessage(&msg);
        now = plat::GetTickCount64();
      }
      if (g_stop || !IsWindow(m_frame.m_hWnd)) return false;
      if (now >= m_nextRefresh) {
        PaintInvalidWindows();
        m_presenter.Present();
        m_nextRefresh = now + m_presenter.RefreshIntervalMs();
      }
      if (m_stats) m_stats->PrintIfDue(now);
      if (now >= deadline) return true;
      // The signal handler cannot wake the wait; it is short enough to see it.
      const uint64_t until = std::min({m_nextRefresh, deadline, now + kStopCheckMs});
      plat::WaitForMessage(uint32_t(until > now ? until - now : 0));
    }
  }
  void RunUntilClosed() {
    while (RunFor(1000)) {
    }
  }

 private:
  HostFrame& m_frame;
  plat::Presenter& m_presenter;
  IOleInPlaceActiveObject* m_active;
  StatsPrinter* m_stats;
  // Each window that is invalid now paints once; one invalidated again while
  // the others paint waits for the next refresh.
  void PaintInvalidWindows() {
    std::vector<HWND> painted;
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE | PM_QS_PAINT) && msg.message == WM_PAINT) {
      if (std::find(painted.begin(), painted.end(), msg.hwnd) != painted.end()) break;
      painted.push_back(msg.hwnd);
      DispatchMessage(&msg);
    }
  }

  static constexpr UINT kAllButPaint = PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
  static constexpr uint64_t kStopCheckMs = 50;
  uint64_t m_nextRefresh = 0;
  bool m_quit = false;
};

std::u16string Wide(const std::string& text) {
  return plat::DecodeText(plat::CP_UTF8, text).value_or(u"");
}

HRESULT Call(IDispatch* control, std::u16string_view name, std::initializer_list<Variant> args) {
  return plat::com::InvokeByName(control, name, DISPATCH_METHOD, std::span<const Variant>(args.begin(), args.size()));
}

// A password for the simulator's one user, never shown.
std::string RandomPassword() {
  std::ifstream random("/dev/urandom", std::ios::binary);
  unsigned char bytes[12] = {};
  random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// The smallest square grid that holds every channel.
int DivisionFor(int channels) {
  for (int d : {1, 4, 9, 16, 25, 36, 49, 64})
    if (channels <= d) return d;
  return 64;
}

// Connects the live view's channels (one panel each) and plays them, as a
// page's script would. Plays that the device refuses while its logins are
// still under way are asked again for a few seconds.
bool StartLiveView(IDispatch* control, Host& host, const Options& options, const std::string& address, int port,
                   const std::string& password) {
  const bool rtsp = options.rtspUrl.has_value();
  const int channels = rtsp ? 1 : options.channels;
  const int company = rtsp ? 100 : 1;
  plat::com::PutProperty(control, u"Division", Variant(int16_t(DivisionFor(channels))));
  for (int key = 1; key <= channels; ++key) {
    const HRESULT hr = Call(control, u"ConnectEx2",
                            {Variant(int32_t(key)), Variant(int32_t(0)), Variant(Wide(address)), Variant(int32_t(port)),
                             Variant(Wide(options.user)), Variant(Wide(password)), Variant(int32_t(company))});
    if (hr != S_OK) {
      std::fprintf(stderr, "vorn-viewer: connecting channel %d was refused (0x%08X)\n", key, unsigned(hr));
      return false;
    }
  }
  std::vector<bool> playing(size_t(channels) + 1, false);
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (!host.RunFor(500)) return false;
    bool all = true;
    for (int key = 1; key <= channels; ++key) {
      if (playing[size_t(key)]) continue;
      playing[size_t(key)] = Call(control, u"Play", {Variant(int32_t(key)), Variant(int32_t(key)), Variant(int32_t(5)),
                                                      Variant(int32_t(25))}) == S_OK;
      all = all && playing[size_t(key)];
    }
    if (all) return true;
  }
  std::fprintf(stderr, "vorn-viewer: not every channel could be played\n");
  return true;
}

// Runs the script; false when a line could not be read.
bool RunScript(std::istream& in, IDispatch* control, Host& host) {
  // The control's default interface, whose table binds each call.
  const plat::com::DispatchTableBase& table = vorn::IVORNMonitorCtrl2Table<vorn::DescribedControl>();
  bool clean = true;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    const viewer::ScriptLine line = viewer::ParseScriptLine(text);
    switch (line.kind) {
      case viewer::ScriptLine::Kind::Nothing:
        break;
      case viewer::ScriptLine::Kind::Error: {
        std::lock_guard lock(g_output);
        std::fprintf(stderr, "vorn-viewer: script line %d: %s\n", number, line.error.c_str());
        clean = false;
        break;
      }
      case viewer::ScriptLine::Kind::Wait:
        if (!host.RunFor(line.waitMs)) return clean;
        break;
      case viewer::ScriptLine::Kind::Call: {
        const viewer::ScriptCallResult call = viewer::RunScriptCall(control, table, line);
        std::lock_guard lock(g_output);
        if (!call.scriptError.empty()) {
          std::fprintf(stderr, "vorn-viewer: script line %d: %s\n", number, call.scriptError.c_str());
          clean = false;
          break;
        }
        std::string shown = text.substr(text.find_first_not_of(" \t"));
        while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t')) shown.pop_back();
        std::printf("%s -> %s\n", shown.c_str(), viewer::FormatCallResult(call).c_str());
        std::fflush(stdout);
        break;
      }
    }
  }
  return clean;
}

DWORD AdviseEvents(IDispatch* control, IUnknown* sink, ComPtr<IConnectionPoint>* point) {
  ComPtr<IConnectionPointContainer> container = ComPtr<IDispatch>(control).As<IConnectionPointContainer>();
  DWORD cookie = 0;
  if (container && SUCCEEDED(container->FindConnectionPoint(vorn::DIID__IVORNMonitorCtrlEvents, point->Receive())))
    (*point)->Advise(sink, &cookie);
  return cookie;
}

int RunHost(const Options& options, IDispatch* control, ReadPanelCounters readCounters) {
  InstallSignalHandlers();

  auto printer = plat::com::MakeObject<viewer::EventPrinter>(stdout, &g_output);
  ComPtr<IConnectionPoint> point;
  const DWORD cookie = AdviseEvents(control, static_cast<IDispatch*>(printer.Get()), &point);
  if (!cookie) return Fail("advising the event sink", E_NOINTERFACE);

  HostFrame frame;
  if (!frame.Create(nullptr, RECT{0, 0, options.width, options.height}, WS_VISIBLE))
    return Fail("creating the host window", E_FAIL);
  ComPtr<IOleObject> ole = ComPtr<IDispatch>(control).As<IOleObject>();
  if (!ole) return Fail("finding the control's placement", E_NOINTERFACE);
  const RECT all{0, 0, options.width, options.height};
  if (const HRESULT hr = ole->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, frame.m_hWnd, &all); FAILED(hr))
    return Fail("placing the control", hr);
  frame.placed = ole.As<IOleInPlaceObject>();
  ComPtr<IOleInPlaceActiveObject> active = ole.As<IOleInPlaceActiveObject>();

  std::unique_ptr<plat::Presenter> presenter = plat::Presenter::Create(frame.m_hWnd, plat::PresenterMode::Auto);
  if (!presenter) return Fail("starting the presenter", E_FAIL);
  std::optional<StatsPrinter> stats;
  if (options.stats) stats.emplace(readCounters);
  Host host(frame, *presenter, active.Get(), stats ? &*stats : nullptr);
  std::fprintf(stderr, "vorn-viewer: %s\n",
               presenter->IsHeadless() ? "headless (no display)" : "showing the control in a window");
  // On a display the panels' menus are drawn and worked with the mouse and keys;
  // headless, with nobody to ask, they are cancelled.
  plat::Presenter* shown = presenter.get();
  plat::DrawnMenuTracker menus([shown] {
    if (!shown->ProcessEvents()) return false;
    shown->Present();
    return true;
  });
  struct TrackerScope {
    plat::DrawnMenuTracker* tracker;
    explicit TrackerScope(plat::DrawnMenuTracker* t) : tracker(t) {
      if (tracker) plat::SetMenuTracker(tracker);
    }
    ~TrackerScope() {
      if (tracker) plat::SetMenuTracker(nullptr);
    }
  } trackerScope(presenter->IsHeadless() ? nullptr : &menus);
  // On a display a person answers the modal dialogs (the password prompt,
  // the preset dialogs, the notices); headless keeps the prompter's answers.
  struct DialogScope {
    bool on;
    ~DialogScope() {
      if (on) plat::SetDialogsInteractive(false);
    }
  } dialogScope{!presenter->IsHeadless()};
  if (dialogScope.on)
    plat::SetDialogsInteractive(true, [shown] {
      if (!shown->ProcessEvents()) return false;
      shown->Present();
      return true;
    });

  int status = 0;
  bool running = host.RunFor(0);
  std::unique_ptr<devsim::DeviceSimulator> simulator;
  if (running && !options.script && !options.idle) {
    std::string address = options.deviceHost.value_or("127.0.0.1");
    int port = options.devicePort;
    std::string password = options.password;
    if (options.rtspUrl) {
      address = *options.rtspUrl;
      port = 554;
    } else if (!options.deviceHost) {
      simulator = std::make_unique<devsim::DeviceSimulator>();
      devsim::SimConfig config;
      config.channels = options.channels;
      config.clipPath = options.clip.value_or("");
      config.record = false;
      config.headerVersion = 5;  // frames carry a camera title, shown in the caption
      config.title = "Simulated camera";
      password = RandomPassword();
      config.users.push_back(devsim::MakeUser(options.user, password));
      std::string error;
      if (!simulator->Start(config, &error)) {
        std::fprintf(stderr, "vorn-viewer: the device simulator did not start: %s\n", error.c_str());
        return 1;
      }
      port = simulator->Port();
      std::fprintf(stderr, "vorn-viewer: device simulator on 127.0.0.1:%d with %d channels\n", port, options.channels);
    }
    if (!StartLiveView(control, host, options, address, port, password)) status = 1;
  }
  if (running && options.script) {
    bool clean = true;
    if (*options.script == "-") {
      clean = RunScript(std::cin, control, host);
    } else {
      std::ifstream file(*options.script);
      if (!file) {
        std::fprintf(stderr, "vorn-viewer: cannot read the script %s\n", options.script->c_str());
        status = 1;
      } else {
        clean = RunScript(file, control, host);
      }
    }
    if (!clean) status = 2;
  }
  if (status == 0 && options.screenshot) {
    host.RunFor(options.afterMs.value_or(0));
    // What the window shows: the presenter's own pixels with a display.
    presenter->Present();
    const std::shared_ptr<plat::Surface> shown = presenter->ReadPresented();
    if (!shown || !plat::WritePng(*shown, *options.screenshot)) {
      std::fprintf(stderr, "vorn-viewer: cannot write %s\n", options.screenshot->c_str());
      status = 1;
    }
  } else if (status == 0 && !options.script) {
    if (options.afterMs) {
      host.RunFor(*options.afterMs);
    } else {
      host.RunUntilClosed();
    }
  }

  Call(control, u"DisconnectAll", {});
  point->Unadvise(cookie);
  frame.placed.Reset();
  ole->Close(OLECLOSE_NOSAVE);
  presenter.reset();
  if (IsWindow(frame.m_hWnd)) frame.DestroyWindow();
  if (simulator) simulator->Stop();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::string problem = ParseOptions(argc, argv, &options); !problem.empty()) return Usage(problem);

  const std::string path = LibraryBesideProgram();
  std::string error;
  // Kept loaded until the program ends: the library's registry cache is only
  // released with the process.
  static plat::Library* const library = plat::Library::OpenAbsolute(path, &error).release();
  if (!library) {
    std::fprintf(stderr, "vorn-viewer: cannot load %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  auto registerServer = library->Function<HRESULT (*)()>("DllRegisterServer");
  if (!registerServer) return Fail("finding DllRegisterServer", CO_E_ERRORINDLL);
  // The code alone says only that the registry failed; the tree says which file and why.
  if (const HRESULT hr = registerServer(); FAILED(hr))
    return Fail("DllRegisterServer", hr, plat::registry::TreeProblem(plat::registry::Tree::LocalMachine));

  // The PTZ control's library beside it: without it the panels have no PTZ.
  const std::string ptzPath = path.substr(0, path.rfind('/') + 1) + "libvornptz.so";
  static plat::Library* const ptzLibrary = plat::Library::OpenAbsolute(ptzPath, &error).release();
  auto registerPtz = ptzLibrary ? ptzLibrary->Function<HRESULT (*)()>("DllRegisterServer") : nullptr;
  if (!registerPtz || FAILED(registerPtz()))
    std::fprintf(stderr, "vorn-viewer: no PTZ control (%s)\n", ptzPath.c_str());

  auto readCounters = library->Function<ReadPanelCounters>("VornReadPanelCounters");
  if (options.stats && !readCounters) return Fail("finding VornReadPanelCounters", CO_E_ERRORINDLL);

  plat::com::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComPtr<IDispatch> control;
  if (const HRESULT hr = plat::com::CoCreateInstance(vorn::CLSID_VORNMonitorCtrl, nullptr, CLSCTX_INPROC_SERVER,
                                                     IID_IDispatch, control.ReceiveVoid());
      FAILED(hr))
    return Fail("CoCreateInstance", hr);

  const int status = options.defaults ? PrintDefaults(control.Get()) : RunHost(options, control.Get(), readCounters);

  control.Reset();
  plat::com::CoFreeUnusedLibraries();
  plat::com::CoUninitialize();
  return status;
}
