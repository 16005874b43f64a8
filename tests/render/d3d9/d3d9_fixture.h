/*
 * Gives each test its own Direct3D 9 device, with helpers to create surfaces, fill them and read
 * their pixels back, so that drawing is checked by its result. TearDown releases the test's
 * objects, then the device, and expects no live object to remain. Two free functions supply a
 * scratch path and the output of a shell command.
 */
#pragma once
// A real device (OpenGL through EGL) and surfaces for the Direct3D path's tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d9/d3dx9.h"

namespace d3dtest {

using plat::com::ComPtr;

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(plat::d3d9::CreateDevice(device_.Receive(), &error), D3D_OK) << error;
  }
  void TearDown() override {
    Release();
    device_.Reset();
    EXPECT_EQ(plat::d3d9::LiveObjects(), 0);
  }
  // A derived fixture drops its device objects here, because its members are destroyed only after
  // TearDown has counted what is left.
  virtual void Release() {}
  ComPtr<IDirect3DSurface9> Surface(int w, int h, D3DFORMAT f = D3DFMT_A8R8G8B8) {
    ComPtr<IDirect3DSurface9> s;
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(UINT(w), UINT(h), f, D3DPOOL_DEFAULT, s.Receive(), nullptr), D3D_OK);
    return s;
  }
  // Needs a format of 4 bytes per pixel. Rows are stepped by Pitch, in bytes, which can be more
  // than the width takes.
  static void Fill(IDirect3DSurface9* s, uint32_t colour) {
    D3DSURFACE_DESC d{};
    s->GetDesc(&d);
    D3DLOCKED_RECT l{};
    ASSERT_EQ(s->LockRect(&l, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < d.Height; ++y)
      for (UINT x = 0; x < d.Width; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.pBits) + y * l.Pitch)[x] = colour;
    s->UnlockRect();
  }
  // Returns the rows without their padding, so pixel (x, y) is at y * width + x.
  static std::vector<uint32_t> Read(IDirect3DSurface9* s) {
    D3DSURFACE_DESC d{};
    s->GetDesc(&d);
    std::vector<uint32_t> out(size_t(d.Width) * d.Height);
    D3DLOCKED_RECT l{};
    EXPECT_EQ(s->LockRect(&l, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < d.Height; ++y)
      std::memcpy(&out[size_t(y) * d.Width], static_cast<uint8_t*>(l.pBits) + y * l.Pitch, size_t(d.Width) * 4);
    s->UnlockRect();
    return out;
  }
  ComPtr<IDirect3DDevice9Ex> device_;
};

inline std::string TempPath(const char* name) {
  const char* dir = std::getenv("VORN_TEST_TMP");
  std::filesystem::path p = dir ? dir : "/tmp";
  std::filesystem::create_directories(p);
  return (p / name).string();
}

// Returns standard output only; the exit status is dropped, and a command that cannot be started
// gives an empty string.
inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, f)) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

}  // namespace d3dtest
