#pragma once
// Shows a top-level window's framebuffer in a real window (SDL2) when a
// display exists, and feeds the user's mouse and keyboard back as window
// messages; runs headless otherwise. Also writes framebuffers as PNG.
//
// All calls on the thread that owns the top-level window (the host's
// user-interface thread).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/surface.h"
#include "platform/ui/window.h"

namespace plat {

enum class PresenterMode {
  Auto,      // a real window when a display is there, else headless
  Headless,  // never opens a window
  Display,   // a real window or nothing (Create returns null)
};

class Presenter {
 public:
  virtual ~Presenter() = default;
  // VORN_HEADLESS=1 makes Auto headless. Null only in Display mode without a
  // display, or for an invalid window.
  static std::unique_ptr<Presenter> Create(HWND topLevel, PresenterMode mode = PresenterMode::Auto,
                                           const std::string& title = "VORNMonitor");
  virtual bool IsHeadless() const = 0;
  // Shows the framebuffer as it is now.
  virtual void Present() = 0;
  // How often presenting is worth it: the display's refresh period, or 33 ms
  // (30 a second) headless. Loops present at most this often, however many
  // windows drew meanwhile.
  virtual uint32_t RefreshIntervalMs() const = 0;
  // Turns pending user input into window messages (posted to the windows'
  // queues). False once the user closed the window; WM_CLOSE has then been
  // posted to the top-level window.
  virtual bool ProcessEvents() = 0;
  // The picture last presented (the framebuffer when headless).
  virtual std::shared_ptr<Surface> ReadPresented() = 0;
};

// Pumps messages, feeds input and presents once per refresh interval for ms
// on the active clock. False when the window was closed, destroyed or WM_QUIT
// arrived.
bool PresentFor(Presenter& presenter, HWND topLevel, uint32_t ms);

// RGB PNG of the surface; false when the file cannot be written.
bool WritePng(const Surface& surface, const std::string& path);
bool WriteWindowPng(HWND topLevel, const std::string& path);

}  // namespace plat
