/*
 * Checks the way from a window's framebuffer to a PNG file and to a presenter, headless or on a
 * real display. A known pattern is painted and then read back through an independent decoder or
 * from the presenter, so that swapped channels or shifted rows show up. The display test also
 * pushes SDL events and looks for the messages they become.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "platform/base/settings.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/presenter.h"
#include "recording_window.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Creates the directory as well, so callers can write at once.
std::string TempPath(const std::string& name) {
  std::filesystem::path dir = plat::Setting("VORN_TEST_TMP", std::filesystem::temp_directory_path().string());
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

// Red follows x, green follows y and blue is fixed, so each pixel tells its own position: x 5, y
// 17 gives red 20, green 68. The factor of 4 fits a byte only up to coordinate 63, so larger
// windows would spill into the next channel. The lock is held for the whole write.
void Paint(const std::shared_ptr<plat::Surface>& fb) {
  auto lock = fb->Lock();
  for (int y = 0; y < fb->Height(); ++y)
    for (int x = 0; x < fb->Width(); ++x) fb->Row(y)[x] = 0xFF000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x40;
}

TEST(PngTest, FramebufferReadsBackThroughADecoder) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 48, 32}, WS_VISIBLE));
  auto fb = plat::GetFramebuffer(w);
  Paint(fb);
  const std::string path = TempPath("present_fb.png");
  ASSERT_TRUE(plat::WriteWindowPng(w, path));
  int width, height, channels;
  // Three channels are asked for whatever the file holds, so the step per pixel below is 3.
  unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
  ASSERT_TRUE(data);
  EXPECT_EQ(width, 48);
  EXPECT_EQ(height, 32);
  // First, inner and last rows and columns, where an error in row length or size would show.
  for (int y : {0, 17, 31})
    for (int x : {0, 5, 47}) {
      // Rows are packed without padding: x 5, y 17 starts at byte (17 * 48 + 5) * 3 = 2463.
      const unsigned char* p = data + (y * width + x) * 3;
      EXPECT_EQ(p[0], x * 4);
      EXPECT_EQ(p[1], y * 4);
      EXPECT_EQ(p[2], 0x40);
    }
  stbi_image_free(data);
  // A missing directory makes the write fail; it is not created.
  EXPECT_FALSE(plat::WritePng(*fb, "/nonexistent-dir/x.png"));
}

TEST(PresenterTest, HeadlessPresenterNeverOpensAWindow) {
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 20, 10}, WS_VISIBLE));
  auto p = plat::Presenter::Create(w, plat::PresenterMode::Headless);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->IsHeadless());
  EXPECT_TRUE(p->ProcessEvents());
  EXPECT_TRUE(plat::PresentFor(*p, w, 20));
  // Headless, what was presented is the framebuffer object itself and not a copy.
  EXPECT_EQ(p->ReadPresented(), plat::GetFramebuffer(w));
  RecordingWindow child;
  ASSERT_TRUE(child.Create(w, {0, 0, 5, 5}, WS_CHILD));
  EXPECT_FALSE(plat::Presenter::Create(child, plat::PresenterMode::Headless));  // top-level windows only
}

// Runs under Xvfb (ctest's presenter_xvfb entry); skipped without a display.
TEST(PresenterDisplayTest, RealWindowShowsTheFramebufferAndFeedsInput) {
  if (plat::Setting("DISPLAY").empty()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  RecordingWindow w;
  ASSERT_TRUE(w.Create(nullptr, {0, 0, 64, 40}, WS_VISIBLE));
  plat::PumpUntilIdle();
  auto p = plat::Presenter::Create(w, plat::PresenterMode::Display, "test");
  ASSERT_TRUE(p) << "display set but no window could be opened";
  EXPECT_FALSE(p->IsHeadless());
  auto fb = plat::GetFramebuffer(w);
  Paint(fb);
  // The framebuffer is shown only when presented, so this must come before reading back.
  p->Present();
  auto shown = p->ReadPresented();
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->Width(), 64);
  ASSERT_EQ(shown->Height(), 40);
  // The top byte is masked off, as only the colours have to survive the trip.
  for (int y : {0, 20, 39})
    for (int x : {0, 33, 63}) EXPECT_EQ(shown->Pixel(x, y) & 0xFFFFFF, fb->Pixel(x, y) & 0xFFFFFF) << x << "," << y;

  // A click in the real window arrives as a button message in client
  // coordinates; closing it posts WM_CLOSE.
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 12;
  e.button.y = 7;
  SDL_PushEvent(&e);
  // SDL copies the event when it is pushed, so the same variable can be reused for the key.
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_TAB;
  SDL_PushEvent(&e);
  // The return value says whether to go on: true here, false after the quit event below.
  EXPECT_TRUE(p->ProcessEvents());
  // The events arrive as posted messages, so the window sees them only after a pump.
  plat::PumpUntilIdle();
  ASSERT_EQ(w.Of(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(GetXParam(w.Of(WM_LBUTTONDOWN)[0].lParam), 12);
  EXPECT_EQ(GetYParam(w.Of(WM_LBUTTONDOWN)[0].lParam), 7);
  ASSERT_EQ(w.Of(WM_KEYDOWN).size(), 1u);
  EXPECT_EQ(w.Of(WM_KEYDOWN)[0].wParam, WPARAM(VK_TAB));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  EXPECT_FALSE(p->ProcessEvents());
  plat::PumpUntilIdle();
  EXPECT_EQ(w.Of(WM_CLOSE).size(), 1u);
  EXPECT_FALSE(IsWindow(w.m_hWnd));  // DefWindowProc destroyed it
}

}  // namespace
