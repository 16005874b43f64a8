/*
 * Exercises the Direct3D 9 layer with real pixels: stretching, NV12 conversion, rectangle checks,
 * saving to files, presenting to a window, and text and line drawing. The fixture creates a device
 * before a test and afterwards checks that no object of the layer is left alive. Most tests write
 * a known picture with Fill or a lock, run one device call, and copy the result out with Read.
 * Expected values come from arithmetic or from independent programs and libraries such as swscale,
 * djpeg and FFmpeg. Faults are switched on around single calls and off again.
 */
#include "platform/d3d9/d3d9.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/d3d9/d3dx9.h"
#include "platform/ui/surface.h"
#include "platform/ui/window.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace {

using plat::com::ComPtr;

class D3d9Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_EQ(plat::d3d9::CreateDevice(device_.Receive(), &error), D3D_OK) << error;
  }
  void TearDown() override {
    // The device must go before the count is taken, or it would count itself. Pointers local to
    // the test body are already released by the time this runs.
    device_.Reset();
    EXPECT_EQ(plat::d3d9::LiveObjects(), 0) << "an object of the layer outlived the test";
  }
  // A failed creation is reported as a non-fatal failure and an empty pointer is returned, because
  // the fatal ASSERT macros work only in functions returning void.
  ComPtr<IDirect3DSurface9> Surface(int w, int h, D3DFORMAT f) {
    ComPtr<IDirect3DSurface9> s;
    EXPECT_EQ(device_->CreateOffscreenPlainSurface(UINT(w), UINT(h), f, D3DPOOL_DEFAULT, s.Receive(), nullptr), D3D_OK);
    return s;
  }
  ComPtr<IDirect3DDevice9Ex> device_;
};

// Smooth, so every bilinear filter agrees on it up to rounding.
uint32_t Smooth(int x, int y) {
  // The channels must stay below 256, or a carry would spill into the next one. The largest
  // picture drawn with this is 80 x 60, where the last pixel (79, 59) gives red 178, green 207 and
  // blue 238.
  const uint32_t r = uint32_t(20 + x * 2), g = uint32_t(30 + y * 3), b = uint32_t(100 + (x + y));
  return 0xFF000000u | r << 16 | g << 8 | b;
}

// For surfaces with four bytes a pixel. Rows are reached through the pitch, which can be larger
// than w * 4.
void Fill(IDirect3DSurface9* s, int w, int h, uint32_t (*f)(int, int)) {
  D3DLOCKED_RECT l{};
  ASSERT_EQ(s->LockRect(&l, nullptr, 0), D3D_OK);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.pBits) + y * l.Pitch)[x] = f(x, y);
  ASSERT_EQ(s->UnlockRect(), D3D_OK);
}

// Packs the rows without pitch padding, so pixel (x, y) is at index y * w + x. It expects four
// bytes a pixel and a surface of at least w x h.
std::vector<uint32_t> Read(IDirect3DSurface9* s, int w, int h) {
  std::vector<uint32_t> out(size_t(w * h));
  D3DLOCKED_RECT l{};
  EXPECT_EQ(s->LockRect(&l, nullptr, D3DLOCK_READONLY), D3D_OK);
  for (int y = 0; y < h; ++y)
    std::memcpy(&out[size_t(y * w)], static_cast<uint8_t*>(l.pBits) + y * l.Pitch, size_t(w) * 4);
  s->UnlockRect();
  return out;
}

// Returns the largest difference found in one blue, green or red channel. Alpha is left out
// because the shift stops before 24, so the unused byte of an X8R8G8B8 surface cannot matter. b
// must be at least as long as a.
int Worst(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8)
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  return worst;
}

TEST_F(D3d9Test, StretchRectMatchesSwscaleBilinearUpAndDown) {
  const int sw = 80, sh = 60;
  auto source = Surface(sw, sh, D3DFMT_A8R8G8B8);
  Fill(source.Get(), sw, sh, Smooth);
  std::vector<uint32_t> sourcePixels = Read(source.Get(), sw, sh);
  // One size enlarges by uneven factors, the other halves both sides.
  for (auto [dw, dh] : {std::pair{131, 97}, std::pair{40, 30}}) {
    auto dest = Surface(dw, dh, D3DFMT_X8R8G8B8);
    ASSERT_EQ(device_->StretchRect(source.Get(), nullptr, dest.Get(), nullptr, D3DTEXF_LINEAR), D3D_OK);
    // BGRA names the byte order in memory, which is how a little-endian 0xAARRGGBB pixel is
    // stored, so both sides can share the buffers unconverted.
    SwsContext* s = sws_getContext(sw, sh, AV_PIX_FMT_BGRA, dw, dh, AV_PIX_FMT_BGRA, SWS_BILINEAR | SWS_ACCURATE_RND,
                                   nullptr, nullptr, nullptr);
    std::vector<uint32_t> reference(size_t(dw * dh));
    // A packed format uses the first plane only; the other three pointers and strides stay zero.
    const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(sourcePixels.data())};
    const int srcStride[4] = {sw * 4};
    uint8_t* dst[4] = {reinterpret_cast<uint8_t*>(reference.data())};
    const int dstStride[4] = {dw * 4};
    sws_scale(s, src, srcStride, 0, sh, dst, dstStride);
    sws_freeContext(s);
    const int worst = Worst(Read(dest.Get(), dw, dh), reference);
    std::printf("%dx%d -> %dx%d: largest difference to swscale %d levels\n", sw, sh, dw, dh, worst);
    // Two levels leave room for different rounding, while a shift of the sampling position by one
    // pixel would already change green by more.
    EXPECT_LE(worst, 2);
  }
}

TEST_F(D3d9Test, Nv12SurfaceFilledThroughItsLockIsConvertedByStretchRect) {
  const int w = 64, h = 48;
  auto nv12 = Surface(w, h, D3DFMT_NV12);
  ASSERT_TRUE(nv12);
  D3DLOCKED_RECT l{};
  ASSERT_EQ(nv12->LockRect(&l, nullptr, 0), D3D_OK);
  auto* bytes = static_cast<uint8_t*>(l.pBits);
  for (int y = 0; y < h; ++y) std::memset(bytes + y * l.Pitch, 16 + 219 / 2, size_t(w));  // mid grey
  // The chroma plane starts after h luma rows and has the same pitch but half the rows. Its bytes
  // alternate U and V, one pair for each 2 x 2 block of pixels.
  for (int y = 0; y < h / 2; ++y)
    for (int x = 0; x < w; x += 2) bytes[(h + y) * l.Pitch + x] = 128, bytes[(h + y) * l.Pitch + x + 1] = 240;  // red
  ASSERT_EQ(nv12->UnlockRect(), D3D_OK);
  auto rgb = Surface(w, h, D3DFMT_X8R8G8B8);
  ASSERT_EQ(device_->StretchRect(nv12.Get(), nullptr, rgb.Get(), nullptr, D3DTEXF_LINEAR), D3D_OK);
  const uint32_t p = Read(rgb.Get(), w, h)[size_t(10 * w + 10)];
  // Y 125, V 240: R = 1.164 * 109 + 1.596 * 112 clipped, G and B lower.
  EXPECT_EQ((p >> 16) & 0xFF, 255u);
  // Green is 1.164 * 109 - 0.813 * 112, about 36. Blue depends on U, which is neutral at 128, so
  // it stays at 1.164 * 109, about 127.
  EXPECT_NEAR(int((p >> 8) & 0xFF), 36, 2);
  EXPECT_NEAR(int(p & 0xFF), 127, 2);
}

TEST_F(D3d9Test, RectanglesOutsideEitherSurfaceAreInvalidCalls) {
  auto a = Surface(32, 32, D3DFMT_A8R8G8B8), b = Surface(16, 16, D3DFMT_A8R8G8B8);
  // In order: one column too wide for the 32 x 32 surface, a negative left edge, no width, and a
  // right edge before the left one. They are tried as source and as destination rectangles.
  const RECT cases[] = {{0, 0, 33, 32}, {-1, 0, 10, 10}, {0, 0, 0, 10}, {5, 5, 4, 10}};
  for (const RECT& r : cases) {
    EXPECT_EQ(device_->StretchRect(a.Get(), &r, b.Get(), nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
    EXPECT_EQ(device_->StretchRect(b.Get(), nullptr, a.Get(), &r, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
  }
  // Right and bottom are exclusive, so 32 is still inside.
  const RECT ok{0, 0, 32, 32};
  EXPECT_EQ(device_->StretchRect(a.Get(), &ok, b.Get(), nullptr, D3DTEXF_LINEAR), D3D_OK);
  // The same call has just succeeded, so the failure below comes from the fault alone. The switch
  // is not part of the device, so it is turned off again rather than left to later tests.
  plat::d3d9::SetFault(plat::d3d9::Fault::StretchRect, true);
  EXPECT_EQ(device_->StretchRect(a.Get(), &ok, b.Get(), nullptr, D3DTEXF_LINEAR), D3DERR_INVALIDCALL);
  plat::d3d9::SetFault(plat::d3d9::Fault::StretchRect, false);
}

std::string TempPath(const char* name) {
  // The environment variable chooses the directory, with /tmp as the fallback. The directory is
  // created when it does not exist yet.
  const char* dir = std::getenv("VORN_TEST_TMP");
  std::filesystem::path p = dir ? dir : "/tmp";
  std::filesystem::create_directories(p);
  return (p / name).string();
}

// Returns what the command wrote to standard output. Bytes are appended by count, so zero bytes in
// raw video survive. The exit status is not looked at: a command that fails to start or prints
// nothing yields an empty string, which the callers' checks then reject.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, f)) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

TEST_F(D3d9Test, SavedSurfacesOpenInRealReadersWithTheirSize) {
  auto s = Surface(70, 45, D3DFMT_A8R8G8B8);
  Fill(s.Get(), 70, 45, Smooth);
  const std::string jpg = TempPath("d3d9_save.jpg"), bmp = TempPath("d3d9_save.bmp");
  ASSERT_EQ(D3DXSaveSurfaceToFileA(jpg.c_str(), D3DXIFF_JPG, s.Get(), nullptr, nullptr), D3D_OK);
  const RECT part{0, 0, 61, 40};
  ASSERT_EQ(D3DXSaveSurfaceToFileA(bmp.c_str(), D3DXIFF_BMP, s.Get(), nullptr, &part), D3D_OK);
  // The PNM header holds the magic number, the size and the maximum value, 13 bytes for this
  // picture, so the first 16 bytes are enough to find the size.
  const std::string ppm = Shell("djpeg -pnm '" + jpg + "' | head -c 16");
  EXPECT_NE(ppm.find("70 45"), std::string::npos) << ppm;
  const std::string probe = Shell("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + bmp + "'");
  // 61 x 40 is the size of the part rectangle, not of the 70 x 45 surface.
  EXPECT_EQ(probe, "61,40\n");
  // A pixel of the BMP, through FFmpeg: the smooth picture at (3, 2).
  const std::string raw = Shell("ffmpeg -v error -i '" + bmp + "' -f rawvideo -pix_fmt bgra - | head -c 65536");
  ASSERT_GE(raw.size(), size_t(61 * 40 * 4));
  uint32_t p;
  // The offset is (2 * 61 + 3) * 4 = 500 bytes. The pixel there should be red 26, green 36 and
  // blue 105; alpha is masked off.
  std::memcpy(&p, raw.data() + (2 * 61 + 3) * 4, 4);
  EXPECT_EQ(p & 0xFFFFFF, Smooth(3, 2) & 0xFFFFFF);
}

TEST_F(D3d9Test, SwapChainPresentsTheBackBufferIntoTheWindow) {
  plat::Window top;
  ASSERT_TRUE(top.Create(nullptr, {0, 0, 120, 90}, WS_VISIBLE));
  // The back buffer's width and height stay zero, which makes the chain take the client size of
  // the window; the checks below compare the two.
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferFormat = D3DFMT_A8R8G8B8;
  p.BackBufferCount = 4;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = top;
  p.Windowed = 1;
  p.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER | D3DPRESENTFLAG_VIDEO;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  ComPtr<IDirect3DSwapChain9> chain;
  ASSERT_EQ(device_->CreateAdditionalSwapChain(&p, chain.Receive()), D3D_OK);
  D3DPRESENT_PARAMETERS got{};
  chain->GetPresentParameters(&got);
  RECT client{};
  GetClientRect(top, &client);
  EXPECT_EQ(LONG(got.BackBufferWidth), client.right);
  EXPECT_EQ(LONG(got.BackBufferHeight), client.bottom);
  ComPtr<IDirect3DSurface9> back;
  ASSERT_EQ(chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, back.Receive()), D3D_OK);
  // Clear writes to the current render target, so the back buffer has to be selected before the
  // two clears.
  ASSERT_EQ(device_->SetRenderTarget(0, back.Get()), D3D_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 0, 200), 1.0f, 0), D3D_OK);
  // The corners are x1, y1, x2, y2 with the last two exclusive. That makes (29, 24) the last red
  // pixel and (30, 24) blue again in the checks below.
  const D3DRECT corner{10, 20, 30, 25};
  ASSERT_EQ(device_->Clear(1, &corner, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 250, 0, 0), 1.0f, 0), D3D_OK);
  const int before = plat::d3d9::PresentCount();
  ASSERT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3D_OK);
  EXPECT_EQ(plat::d3d9::PresentCount(), before + 1);
  auto fb = plat::GetFramebuffer(top);
  ASSERT_TRUE(fb);
  EXPECT_EQ(fb->Pixel(5, 5) & 0xFFFFFF, 0x0000C8u);
  EXPECT_EQ(fb->Pixel(10, 20) & 0xFFFFFF, 0xFA0000u);
  EXPECT_EQ(fb->Pixel(29, 24) & 0xFFFFFF, 0xFA0000u);
  EXPECT_EQ(fb->Pixel(30, 24) & 0xFFFFFF, 0x0000C8u);
  // The surface keeps its device; the device its render target.
  ComPtr<IDirect3DDevice9> owner;
  ASSERT_EQ(back->GetDevice(owner.Receive()), D3D_OK);
  // GetDevice returns the base interface, so it is converted to the Ex interface before the
  // pointers are compared.
  EXPECT_EQ(owner.As<IDirect3DDevice9Ex>().Get(), device_.Get());
  plat::d3d9::SetFault(plat::d3d9::Fault::GetDevice, true);
  EXPECT_EQ(back->GetDevice(owner.Receive()), D3DERR_INVALIDCALL);
  plat::d3d9::SetFault(plat::d3d9::Fault::GetDevice, false);
  plat::d3d9::SetFault(plat::d3d9::Fault::CreateSwapChain, true);
  ComPtr<IDirect3DSwapChain9> second;
  EXPECT_NE(device_->CreateAdditionalSwapChain(&p, second.Receive()), D3D_OK);
  plat::d3d9::SetFault(plat::d3d9::Fault::CreateSwapChain, false);
  // A lost device shows up both in Present and in TestCooperativeLevel. The fault is cleared
  // before the fixture releases the device.
  plat::d3d9::SetFault(plat::d3d9::Fault::DeviceLost, true);
  EXPECT_EQ(chain->Present(nullptr, nullptr, nullptr, nullptr, 0), D3DERR_DEVICELOST);
  EXPECT_EQ(device_->TestCooperativeLevel(), D3DERR_DEVICELOST);
  plat::d3d9::SetFault(plat::d3d9::Fault::DeviceLost, false);
}

TEST_F(D3d9Test, SpriteFontAndLineDrawIntoTheRenderTarget) {
  ComPtr<IDirect3DTexture9> target;
  ASSERT_EQ(D3DXCreateTexture(device_.Get(), 200, 60, 0, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                              target.Receive()),
            D3D_OK);
  ComPtr<IDirect3DSurface9> level;
  ASSERT_EQ(target->GetSurfaceLevel(0, level.Receive()), D3D_OK);
  ASSERT_EQ(device_->SetRenderTarget(0, level.Get()), D3D_OK);
  // Opaque black first, so that any lit pixel found later was drawn by the text or the line.
  device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 0, 0), 1.0f, 0);
  ComPtr<ID3DXSprite> sprite;
  ComPtr<ID3DXFont> font;
  ComPtr<ID3DXLine> line;
  ASSERT_EQ(D3DXCreateSprite(device_.Get(), sprite.Receive()), D3D_OK);
  ASSERT_EQ(D3DXCreateFontA(device_.Get(), 20, 0, 400, 1, FALSE, 1, 0, 0, 48, "Sans-serif", font.Receive()), D3D_OK);
  ASSERT_EQ(D3DXCreateLine(device_.Get(), line.Receive()), D3D_OK);
  ASSERT_EQ(sprite->Begin(D3DXSPRITE_ALPHABLEND | D3DXSPRITE_SORT_TEXTURE | D3DXSPRITE_DONOTSAVESTATE), D3D_OK);
  // Twelve wide letters at height 20 need far more than the 55 pixels between x 5 and 60, so the
  // text must be cut for the outside count to stay zero.
  RECT clip{5, 5, 60, 40};
  EXPECT_GT(font->DrawTextA(sprite.Get(), "WWWWWWWWWWWW", -1, &clip, 0, D3DCOLOR_ARGB(255, 255, 255, 0)), 0);
  sprite->End();
  line->SetWidth(2.0f);
  line->Begin();
  const D3DXVECTOR2 points[2] = {{100, 50}, {190, 50}};
  line->Draw(points, 2, D3DCOLOR_ARGB(255, 0, 255, 0));
  line->End();
  const auto px = Read(level.Get(), 200, 60);
  int yellow = 0, outside = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 100; ++x) {
      const uint32_t p = px[size_t(y * 200 + x)];
      // Bright yellow: strong red and green with little blue. Dim pixels at the smoothed edges of
      // letters count neither as text nor as spill.
      const bool lit = ((p >> 16) & 0xFF) > 128 && ((p >> 8) & 0xFF) > 128 && (p & 0xFF) < 60;
      if (!lit) continue;
      if (x >= 5 && x < 60 && y >= 5 && y < 40) ++yellow;
      else ++outside;
    }
  EXPECT_GT(yellow, 40) << "the text is drawn";
  EXPECT_EQ(outside, 0) << "the text is clipped to its rectangle";
  // The line is two pixels thick around y 50, so row 50 must be full green at x 150. Ten rows
  // higher the target is still black.
  EXPECT_EQ((px[size_t(50 * 200 + 150)] >> 8) & 0xFF, 255u) << "the line is drawn";
  EXPECT_EQ(px[size_t(40 * 200 + 150)] & 0xFFFFFF, 0u);
  // A colour-keyed copy: key pixels become transparent black.
  auto src = Surface(8, 8, D3DFMT_A8R8G8B8), dst = Surface(8, 8, D3DFMT_A8R8G8B8);
  // Columns 0 to 3 hold the key colour and 4 to 7 another one, so pixels 0 and 5 of the copy show
  // both outcomes.
  Fill(src.Get(), 8, 8, [](int x, int) { return x < 4 ? 0xFF000000u : 0xFF123456u; });
  ASSERT_EQ(D3DXLoadSurfaceFromSurface(dst.Get(), nullptr, nullptr, src.Get(), nullptr, nullptr, D3DX_DEFAULT,
                                       0xFF000000u),
            D3D_OK);
  const auto copied = Read(dst.Get(), 8, 8);
  EXPECT_EQ(copied[0], 0u);
  EXPECT_EQ(copied[5], 0xFF123456u);
  // 0.04 * 255 is 10.2, which becomes 10, or 0x0A, in each colour channel.
  EXPECT_EQ(uint32_t(D3DXCOLOR(0.04f, 0.04f, 0.04f, 1.0f)), 0xFF0A0A0Au);
}

}  // namespace
