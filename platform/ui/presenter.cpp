/*
 * Shows a top-level window's framebuffer in an SDL window and turns SDL's events into window-layer
 * input, or stands in for a display where there is none. Presenter::Create picks one of the two
 * implementations, and PresentFor drives it: take in events, pump messages for one refresh, then
 * present, until the time is up. Input goes in through InjectMouse and InjectKey, and drawing
 * comes out through the shared framebuffer, which is locked only while its pixels are uploaded. A
 * close request is posted as WM_CLOSE, so the loop must pump once more for the window to see it.
 */
#include "platform/ui/presenter.h"

#include <SDL.h>

#include <cstring>
#include <map>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/debug.h"
#include "platform/base/settings.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"

namespace plat {
namespace {

// Nobody watches a headless window: 30 presents a second are enough for
// screenshots and tests.
constexpr uint32_t kHeadlessRefreshMs = 33;
constexpr uint32_t kDisplayRefreshMs = 16;

// Has no copy of its own: ReadPresented hands out the live framebuffer, so it shows later drawing
// too, whether or not Present was called.
class HeadlessPresenter final : public Presenter {
 public:
  explicit HeadlessPresenter(HWND hwnd) : hwnd_(hwnd) {}
  bool IsHeadless() const override { return true; }
  void Present() override {}
  uint32_t RefreshIntervalMs() const override { return kHeadlessRefreshMs; }
  bool ProcessEvents() override { return IsWindow(hwnd_) != FALSE; }
  std::shared_ptr<Surface> ReadPresented() override { return GetFramebuffer(hwnd_); }

 private:
  HWND hwnd_;
};

// Returns 0 for a key without a virtual key, which Handle then drops. Runs of consecutive key
// codes are computed, the rest looked up.
UINT VirtualKey(SDL_Keycode k) {
  // SDL names letter keys by their lower-case character, virtual keys by the upper-case one:
  // SDLK_c is 2 past SDLK_a and gives 'C'.
  if (k >= SDLK_a && k <= SDLK_z) return UINT('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return UINT('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + UINT(k - SDLK_F1);
  // SDL places keypad 0 after keypad 9, so only 1 to 9 can be computed (7 gives 0x60 + 1 + 6 =
  // 0x67); 0 is in the table below.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + UINT(k - SDLK_KP_1);
  static const std::map<SDL_Keycode, UINT> kKeys = {
      {SDLK_TAB, VK_TAB},         {SDLK_RETURN, VK_RETURN},   {SDLK_ESCAPE, VK_ESCAPE},
      {SDLK_BACKSPACE, VK_BACK},  {SDLK_SPACE, VK_SPACE},     {SDLK_PAGEUP, VK_PRIOR},
      {SDLK_PAGEDOWN, VK_NEXT},   {SDLK_END, VK_END},         {SDLK_HOME, VK_HOME},
      {SDLK_LEFT, VK_LEFT},       {SDLK_UP, VK_UP},           {SDLK_RIGHT, VK_RIGHT},
      {SDLK_DOWN, VK_DOWN},       {SDLK_INSERT, VK_INSERT},   {SDLK_DELETE, VK_DELETE},
      {SDLK_LSHIFT, VK_SHIFT},    {SDLK_RSHIFT, VK_SHIFT},    {SDLK_LCTRL, VK_CONTROL},
      {SDLK_RCTRL, VK_CONTROL},   {SDLK_LALT, VK_MENU},       {SDLK_RALT, VK_MENU},
      {SDLK_KP_0, VK_NUMPAD0},    {SDLK_KP_PLUS, VK_ADD},     {SDLK_KP_MINUS, VK_SUBTRACT},
      {SDLK_KP_MULTIPLY, VK_MULTIPLY}, {SDLK_KP_DIVIDE, VK_DIVIDE}, {SDLK_KP_PERIOD, VK_DECIMAL},
      {SDLK_KP_ENTER, VK_RETURN},
  };
  auto it = kKeys.find(k);
  return it == kKeys.end() ? 0 : it->second;
}

// Shapes without a case of their own get the arrow.
SDL_SystemCursor SdlCursor(int shape) {
  switch (shape) {
    case IDC_IBEAM: return SDL_SYSTEM_CURSOR_IBEAM;
    case IDC_WAIT: return SDL_SYSTEM_CURSOR_WAIT;
    case IDC_CROSS: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case IDC_SIZENWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case IDC_SIZENESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case IDC_SIZEWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case IDC_SIZENS: return SDL_SYSTEM_CURSOR_SIZENS;
    case IDC_SIZEALL: return SDL_SYSTEM_CURSOR_SIZEALL;
    case IDC_NO: return SDL_SYSTEM_CURSOR_NO;
    case IDC_HAND: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// Owns the SDL window, renderer, texture and cursors, but not the HWND, which may be destroyed
// first; ProcessEvents checks for that.
class SdlPresenter final : public Presenter {
 public:
  static std::unique_ptr<SdlPresenter> Open(HWND hwnd, const std::string& title) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      OutputDebugStringA((std::string("presenter: no display: ") + SDL_GetError() + "\n").c_str());
      return nullptr;
    }
    // Made only after SDL's video start succeeded, so that the destructor's SDL_QuitSubSystem has
    // a start to match. From here on a plain return cleans up whatever was opened.
    std::unique_ptr<SdlPresenter> p(new SdlPresenter(hwnd));
    RECT r;
    GetClientRect(hwnd, &r);
    // An empty client area still opens a window of 1 by 1.
    p->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  std::max<LONG>(r.right, 1), std::max<LONG>(r.bottom, 1),
                                  SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (p->window_) p->renderer_ = SDL_CreateRenderer(p->window_, -1, SDL_RENDERER_SOFTWARE);
    // Covers both failures, since without a window no renderer is tried.
    if (!p->renderer_) {
      OutputDebugStringA((std::string("presenter: no window: ") + SDL_GetError() + "\n").c_str());
      return nullptr;
    }
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
      SetScreenSize(mode.w, mode.h);
      // 60 Hz gives 16 ms and 144 Hz gives 6. A rate of 0 means unknown and keeps the default; the
      // lower bound of 1 keeps rates above 1000 from giving 0.
      if (mode.refresh_rate > 0) p->refreshMs_ = uint32_t(std::max(1, 1000 / mode.refresh_rate));
    }
    SDL_StartTextInput();
    return p;
  }

  // Goes from the dependent objects to the window. The texture must go before its renderer,
  // because destroying a renderer frees its textures as well.
  ~SdlPresenter() override {
    for (auto& [shape, cursor] : cursors_) SDL_FreeCursor(cursor);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user shuts SDL down whole, which also releases its D-Bus link.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  bool IsHeadless() const override { return false; }
  uint32_t RefreshIntervalMs() const override { return refreshMs_; }

  void Present() override {
    auto fb = GetFramebuffer(hwnd_);
    if (!fb || fb->Width() == 0 || fb->Height() == 0) return;
    // The texture has a fixed size, so a resized framebuffer needs a new one, and the SDL window
    // is made to follow. If creation fails, texture_ stays null and the next Present tries again.
    if (!texture_ || fb->Width() != textureWidth_ || fb->Height() != textureHeight_) {
      if (texture_) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, fb->Width(),
                                   fb->Height());
      textureWidth_ = fb->Width();
      textureHeight_ = fb->Height();
      int w, h;
      SDL_GetWindowSize(window_, &w, &h);
      if (w != fb->Width() || h != fb->Height()) SDL_SetWindowSize(window_, fb->Width(), fb->Height());
    }
    if (!texture_) return;
    {
      auto lock = fb->Lock();
      // The pitch of width * 4 relies on rows of 32-bit pixels lying one after another without
      // padding.
      SDL_UpdateTexture(texture_, nullptr, fb->Row(0), fb->Width() * 4);
    }
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    // Keeps the surface alive and gives ReadPresented its size; the pixels are shared, not copied.
    presented_ = fb;
  }

  // After a close request the events still queued are handled, then this and later calls return
  // false.
  bool ProcessEvents() override {
    if (closed_ || !IsWindow(hwnd_)) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Handle(e);
    UpdateCursor();
    return !closed_;
  }

  // Null before the first successful Present or when reading fails; otherwise a new surface,
  // independent of the framebuffer.
  std::shared_ptr<Surface> ReadPresented() override {
    if (!presented_) return nullptr;
    // The renderer's own pixels, so a test sees what the window shows.
    auto out = Surface::Create(presented_->Width(), presented_->Height());
    if (!out || SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out->Row(0), out->Width() * 4) != 0)
      return nullptr;
    return out;
  }

 private:
  explicit SdlPresenter(HWND hwnd) : hwnd_(hwnd) {}

  POINT ToScreen(int x, int y) {
    POINT p{x, y};
    ClientToScreen(hwnd_, &p);
    return p;
  }

  // The modifiers are those SDL reports when the event is handled; SDL's mouse events do not carry
  // them.
  void Mouse(MouseAction action, MouseButton button, int x, int y, int wheel = 0) {
    MouseInput in;
    in.action = action;
    in.button = button;
    in.screen = ToScreen(x, y);
    in.wheelDelta = wheel;
    const SDL_Keymod mod = SDL_GetModState();
    in.shift = (mod & KMOD_SHIFT) != 0;
    in.control = (mod & KMOD_CTRL) != 0;
    InjectMouse(in);
  }

  static MouseButton Button(Uint8 b) {
    switch (b) {
      case SDL_BUTTON_LEFT: return MouseButton::Left;
      case SDL_BUTTON_RIGHT: return MouseButton::Right;
      case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
      default: return MouseButton::None;
    }
  }

  void Handle(const SDL_Event& e) {
    switch (e.type) {
      case SDL_QUIT:
        Close();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) Close();
        // Also arrives after Present resized the SDL window itself. Comparing sizes first stops
        // the two sides from answering each other.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          RECT r;
          GetWindowRect(hwnd_, &r);
          if (e.window.data1 != RectWidth(r) || e.window.data2 != RectHeight(r))
            MoveWindow(hwnd_, r.left, r.top, e.window.data1, e.window.data2, TRUE);
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Present();
        break;
      case SDL_MOUSEMOTION:
        Mouse(MouseAction::Move, MouseButton::None, e.motion.x, e.motion.y);
        // Kept because a wheel event's own x and y are scroll amounts, not a position;
        // UpdateCursor uses it as well.
        mouse_ = {e.motion.x, e.motion.y};
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        if (Button(e.button.button) != MouseButton::None)
          Mouse(e.type == SDL_MOUSEBUTTONDOWN ? MouseAction::Down : MouseAction::Up, Button(e.button.button),
                e.button.x, e.button.y);
        break;
      case SDL_MOUSEWHEEL: {
        int y = e.wheel.y;
        // With flipped scrolling SDL reports the opposite sign. One notch becomes 120, two the
        // other way -240.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        Mouse(MouseAction::Wheel, MouseButton::None, mouse_.x, mouse_.y, y * WHEEL_DELTA);
        break;
      }
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (UINT vk = VirtualKey(e.key.keysym.sym)) InjectKey(e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, vk, hwnd_);
        break;
      case SDL_TEXTINPUT:
        // One message per byte of SDL's UTF-8 text. The cast to uint8_t keeps bytes above 127
        // positive: 0xC3 arrives as 195, not sign-extended.
        for (const char* c = e.text.text; *c; ++c) InjectKey(WM_CHAR, WPARAM(uint8_t(*c)), hwnd_);
        break;
      default:
        break;
    }
  }

  // SDL can report one closing both as a window event and as SDL_QUIT; the flag lets only the
  // first post WM_CLOSE.
  void Close() {
    if (closed_) return;
    closed_ = true;
    PostMessage(hwnd_, WM_CLOSE, 0, 0);
  }

  void UpdateCursor() {
    HWND under = WindowFromPoint(ToScreen(mouse_.x, mouse_.y));
    HWND capture = GetCapture();
    // A window that has captured the mouse decides the cursor even when the pointer is over
    // another one.
    const int shape = CursorShape(GetWindowCursor(capture ? capture : under));
    if (shape == shownCursor_) return;
    // A reference into the map: a new shape starts as null, is created once and stays cached until
    // the destructor frees it.
    SDL_Cursor*& c = cursors_[shape];
    if (!c) c = SDL_CreateSystemCursor(SdlCursor(shape));
    if (c) SDL_SetCursor(c);
    shownCursor_ = shape;
  }

  HWND hwnd_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  uint32_t refreshMs_ = kDisplayRefreshMs;  // a display that does not say its rate: 60 Hz
  SDL_Texture* texture_ = nullptr;
  int textureWidth_ = 0;
  int textureHeight_ = 0;
  bool closed_ = false;
  POINT mouse_{};
  int shownCursor_ = 0;
  std::map<int, SDL_Cursor*> cursors_;
  std::shared_ptr<Surface> presented_;
};

// Only a hint that opening is worth a try; SdlPresenter::Open can still fail.
bool DisplayAvailable() {
  return !Setting("DISPLAY").empty() || !Setting("WAYLAND_DISPLAY").empty();
}

}  // namespace

// Null for an invalid or child window. Headless mode never touches SDL; Auto falls back to
// headless when the setting asks for it, no display is named or opening fails. Display ignores the
// setting and returns null on failure, so the caller can tell.
std::unique_ptr<Presenter> Presenter::Create(HWND topLevel, PresenterMode mode, const std::string& title) {
  if (!IsWindow(topLevel) || GetParent(topLevel)) return nullptr;
  const bool forcedHeadless = Setting("VORN_HEADLESS") == "1";
  if (mode == PresenterMode::Headless || (mode == PresenterMode::Auto && (forcedHeadless || !DisplayAvailable())))
    return std::make_unique<HeadlessPresenter>(topLevel);
  if (auto sdl = SdlPresenter::Open(topLevel, title)) return sdl;
  if (mode == PresenterMode::Display) return nullptr;
  return std::make_unique<HeadlessPresenter>(topLevel);
}

// True when the time ran out, false when the window closed or WM_QUIT arrived. With 16 ms frames,
// 50 ms is cut into 16, 16, 16 and 2 if each pump takes just its slice.
bool PresentFor(Presenter& presenter, HWND topLevel, uint32_t ms) {
  const uint32_t frameMs = presenter.RefreshIntervalMs();
  const uint64_t deadline = ActiveClock().SteadyMs() + ms;
  for (;;) {
    if (!presenter.ProcessEvents()) {
      PumpUntilIdle();  // let WM_CLOSE run
      return false;
    }
    const uint64_t now = ActiveClock().SteadyMs();
    // Handling events may already have passed the deadline; the test avoids an unsigned
    // subtraction that would wrap to a huge wait.
    const uint32_t slice = uint32_t(std::min<uint64_t>(frameMs, deadline > now ? deadline - now : 0));
    if (!PumpFor(slice) || !IsWindow(topLevel)) return false;
    presenter.Present();
    // Checked after presenting, so even ms = 0 pumps and shows one frame.
    if (ActiveClock().SteadyMs() >= deadline) return true;
  }
}

}  // namespace plat
