#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ui/messages.h"
#include "render/display.h"

namespace vorn::render::test {

// A visible top-level window of w x h at (x, y) on a 1920 x 1080 desktop.
class DisplayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::ddraw::ResetTestFaults();
    plat::ddraw::SetVirtualDesktop({RECT{0, 0, 1920, 1080}});
  }
  void TearDown() override {
    plat::ddraw::ResetTestFaults();
    plat::ddraw::SetVirtualDesktop({});
  }
  HWND MakeWindow(int x, int y, int w, int h) {
    EXPECT_TRUE(window_.Create(nullptr, {x, y, x + w, y + h}, WS_VISIBLE));
    return window_;
  }
  static uint32_t At(IDirectDrawSurface7* s, int x, int y) {
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const uint32_t v = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x];
    s->Unlock(nullptr);
    return v & 0xFFFFFF;
  }
  // Bytes of a locked surface, row by row (pitch included).
  static std::vector<uint8_t> Bytes(IDirectDrawSurface7* s, DDSURFACEDESC2* out = nullptr) {
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    // YV12: the Y plane and two chroma planes of half the rows at half the pitch.
    const size_t size = d.ddpfPixelFormat.dwFourCC ? size_t(d.lPitch) * d.dwHeight + size_t(d.lPitch / 2) * (d.dwHeight / 2) * 2
                                                   : size_t(d.lPitch) * d.dwHeight;
    std::vector<uint8_t> v(static_cast<uint8_t*>(d.lpSurface), static_cast<uint8_t*>(d.lpSurface) + size);
    s->Unlock(nullptr);
    if (out) *out = d;
    return v;
  }
  plat::Window window_;
};

}  // namespace vorn::render::test
