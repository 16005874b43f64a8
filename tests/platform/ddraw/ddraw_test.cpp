/*
 * Checks the DirectDraw layer from device enumeration through surfaces and blits to pixels that
 * land in a window. The fixture gives each test a single 640 x 480 monitor, no faults and a
 * DirectDraw object; tests that need a second monitor or a failing driver change that global state
 * themselves. Offscreen surfaces are filled and read through locks with Paint and At. Primary
 * surfaces are checked in the top window's framebuffer, so those tests convert between monitor,
 * screen and window coordinates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ui/messages.h"

namespace {

using plat::com::ComPtr;

// What one enumeration callback reported: whether it came with a GUID, and its monitor, which can
// be null.
struct Device {
  bool hasGuid;
  HMONITOR monitor;
};

// Appends to the vector passed as context and asks for the next device. A vector used for a second
// enumeration keeps its earlier entries.
BOOL Collect(GUID* guid, char*, char*, void* context, HMONITOR monitor) {
  static_cast<std::vector<Device>*>(context)->push_back({guid != nullptr, monitor});
  return DDENUMRET_OK;
}

class DdrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Faults and desktop layout are global, so they are set before the DirectDraw object is
    // created and reset again in TearDown. The object itself is a member and is released after
    // TearDown, with the fixture.
    plat::ddraw::ResetTestFaults();
    plat::ddraw::SetVirtualDesktop({RECT{0, 0, 640, 480}});
    ASSERT_EQ(DirectDrawCreateEx(nullptr, dd_.ReceiveVoid(), IID_IDirectDraw7, nullptr), DD_OK);
  }
  void TearDown() override {
    plat::ddraw::ResetTestFaults();
    plat::ddraw::SetVirtualDesktop({});
  }
  // Makes a 32-bit RGB surface, or a YV12 one on request. A failed creation is reported and leaves
  // the returned pointer empty.
  ComPtr<IDirectDrawSurface7> Make(int w, int h, bool yv12 = false, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = caps;
    d.dwWidth = DWORD(w);
    d.dwHeight = DWORD(h);
    if (yv12) {
      d.ddpfPixelFormat.dwFlags = DDPF_FOURCC | DDPF_YUV | DDPF_RGBTOYUV;
      d.ddpfPixelFormat.dwFourCC = FOURCC_YV12;
      // Eight bits of luma, plus two chroma planes with a quarter of the samples each: 8 + 2 + 2.
      d.ddpfPixelFormat.dwRGBBitCount = 12;
    } else {
      d.ddpfPixelFormat.dwFlags = DDPF_RGB;
      d.ddpfPixelFormat.dwRGBBitCount = 32;
    }
    ComPtr<IDirectDrawSurface7> s;
    EXPECT_EQ(dd_->CreateSurface(&d, s.Receive(), nullptr), DD_OK);
    return s;
  }
  // Writes pixel(x, y) = f(x, y) through a lock.
  template <class F>
  void Paint(IDirectDrawSurface7* s, F f) {
    // The loops use the size the lock reports, and the rows follow its pitch. This suits surfaces
    // with four bytes a pixel, not YV12.
    DDSURFACEDESC2 d;
    ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < d.dwHeight; ++y)
      for (DWORD x = 0; x < d.dwWidth; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * DWORD(d.lPitch))[x] = f(int(x), int(y));
    s->Unlock(nullptr);
  }
  // Takes its own lock for a single pixel, so it must not be called while the test holds a lock on
  // the same surface; a second lock is answered with DDERR_SURFACEBUSY.
  uint32_t At(IDirectDrawSurface7* s, int x, int y) {
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    uint32_t v = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch)[x];
    s->Unlock(nullptr);
    return v;
  }
  ComPtr<IDirectDraw7> dd_;
};

TEST_F(DdrawTest, EnumerationListsOneDeviceAnOutputAndTheDriverAlone) {
  std::vector<Device> one;
  ASSERT_EQ(DirectDrawEnumerateExA(Collect, &one, DDENUM_ATTACHEDSECONDARYDEVICES), DD_OK);
  ASSERT_EQ(one.size(), 1u);
  // With a single monitor the list is just the driver's own entry, which has neither a GUID nor a
  // monitor.
  EXPECT_FALSE(one[0].hasGuid);
  EXPECT_EQ(one[0].monitor, nullptr);

  plat::ddraw::SetVirtualDesktop({RECT{0, 0, 640, 480}, RECT{640, 0, 1280, 480}});
  std::vector<Device> two;
  DirectDrawEnumerateExA(Collect, &two, DDENUM_ATTACHEDSECONDARYDEVICES);
  // The driver's entry comes first, followed by one entry for each of the two monitors, so index 2
  // is the right-hand one.
  ASSERT_EQ(two.size(), 3u);
  EXPECT_FALSE(two[0].hasGuid);
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfoA(two[2].monitor, &info));
  EXPECT_EQ(info.rcMonitor, (RECT{640, 0, 1280, 480}));
  // The primary monitor flag is not set on the second output.
  EXPECT_EQ(info.dwFlags, 0u);

  plat::ddraw::TestFaults().failEnumeration = true;
  EXPECT_EQ(DirectDrawEnumerateExA(Collect, &two, 1), E_FAIL);
}

TEST_F(DdrawTest, SurfacesReportFormatAndPitchAndRefuseWhatFaultsSay) {
  plat::ddraw::TestFaults().pitchPadding = 24;
  auto rgb = Make(90, 7);
  auto yv = Make(90, 7, true);
  DDSURFACEDESC2 d;
  ASSERT_EQ(rgb->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(d.ddpfPixelFormat.dwRGBBitCount, 32u);
  // 90 pixels need 360 bytes, and the padding raises the minimum to 384. Code that steps rows by
  // width * 4 would read the wrong pixels here.
  EXPECT_GE(d.lPitch, 90 * 4 + 24);
  EXPECT_EQ(rgb->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  rgb->Unlock(nullptr);
  ASSERT_EQ(yv->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(d.ddpfPixelFormat.dwFourCC, FOURCC_YV12);
  // The chroma rows are lPitch / 2 bytes apart, so an odd pitch would not divide cleanly.
  EXPECT_EQ(d.lPitch % 2, 0);
  EXPECT_GT(d.lPitch, 90);
  yv->Unlock(nullptr);

  // Both refusals are active at once. The first request meets the memory refusal, the second
  // passes because of its different caps, and the third fails on its format.
  plat::ddraw::TestFaults().refuseVideoMemory = true;
  plat::ddraw::TestFaults().refuseYV12 = true;
  DDSURFACEDESC2 ask;
  // No pixel format is given, and the second request below still succeeds, so the format is
  // optional.
  ask.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  ask.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  ask.dwWidth = ask.dwHeight = 8;
  ComPtr<IDirectDrawSurface7> s;
  EXPECT_EQ(dd_->CreateSurface(&ask, s.Receive(), nullptr), DDERR_OUTOFVIDEOMEMORY);
  ask.ddsCaps.dwCaps = 0x2840;
  EXPECT_EQ(dd_->CreateSurface(&ask, s.Receive(), nullptr), DD_OK);
  ask.dwFlags |= DDSD_PIXELFORMAT;
  ask.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
  ask.ddpfPixelFormat.dwFourCC = FOURCC_YV12;
  EXPECT_EQ(dd_->CreateSurface(&ask, s.Receive(), nullptr), DDERR_INVALIDPIXELFORMAT);
}

TEST_F(DdrawTest, BltStretchesNearestKeysFillsAndCutsToTheSurface) {
  plat::ddraw::TestFaults().pitchPadding = 12;
  auto src = Make(4, 2);
  // The top row holds 1 to 4 and the bottom row 17 to 20. The values differ from each other and
  // from the fill colour, so a result names the source pixel it came from.
  Paint(src.Get(), [](int x, int y) { return uint32_t(y * 16 + x + 1); });
  auto dst = Make(10, 6);
  DDBLTFX fx;
  fx.dwFillColor = 0x00ABCDEF;
  ASSERT_EQ(dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  EXPECT_EQ(At(dst.Get(), 9, 5), 0x00ABCDEFu);

  // Eight columns for four source pixels, so column x takes source (x + 1) / 2: column 1 takes 1
  // and column 6 takes 3. Row 3 takes source row 1, and 16 + 3 + 1 gives the 20 expected below.
  // Scaling after cutting the rectangle to the surface would shift these columns.
  RECT to{-1, 0, 7, 4};  // 2x stretch, one column off the left edge
  ASSERT_EQ(dst->Blt(&to, src.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(At(dst.Get(), 0, 0), 1u);   // column -1 and 0 both take source 0
  EXPECT_EQ(At(dst.Get(), 1, 0), 2u);
  EXPECT_EQ(At(dst.Get(), 6, 3), 20u);  // source (3, 1)
  // Right and bottom are exclusive, so column 7 and row 4 keep the fill colour.
  EXPECT_EQ(At(dst.Get(), 7, 0), 0x00ABCDEFu);
  EXPECT_EQ(At(dst.Get(), 0, 4), 0x00ABCDEFu);

  Paint(src.Get(), [](int x, int) { return x == 1 ? 0u : 0x00112233u; });
  // The low and high ends are equal, so the key is exactly one colour.
  DDCOLORKEY black{0, 0};
  src->SetColorKey(DDCKEY_SRCBLT, &black);
  RECT same{0, 0, 4, 2};
  ASSERT_EQ(dst->Blt(&same, src.Get(), nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);
  EXPECT_EQ(At(dst.Get(), 0, 0), 0x00112233u);
  EXPECT_EQ(At(dst.Get(), 1, 0), 2u);  // keyed out: the earlier picture stays
}

TEST_F(DdrawTest, Yv12ConvertsAtTheDestinationSizeAndFillsBlack) {
  auto yv = Make(16, 8, true);
  DDSURFACEDESC2 d;
  ASSERT_EQ(yv->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  auto* base = static_cast<uint8_t*>(d.lpSurface);
  for (int y = 0; y < 8; ++y) std::memset(base + y * d.lPitch, 81, 16);  // BT.601 red: Y 81, U 90, V 240
  // In YV12 the V plane comes straight after the luma rows and the U plane after V. Each has half
  // the luma pitch and half the rows, here 4.
  uint8_t* v = base + 8 * d.lPitch;
  uint8_t* u = v + 4 * (d.lPitch / 2);
  for (int y = 0; y < 4; ++y) {
    std::memset(v + y * (d.lPitch / 2), 240, 8);
    std::memset(u + y * (d.lPitch / 2), 90, 8);
  }
  yv->Unlock(nullptr);
  auto rgb = Make(40, 20);
  // 16 x 8 is doubled to 32 x 16 and offset by 2, so (18, 10) is the middle, while (1, 1) and (34,
  // 10) lie just outside.
  RECT to{2, 2, 34, 18};
  ASSERT_EQ(rgb->Blt(&to, yv.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  const uint32_t p = At(rgb.Get(), 18, 10);
  // Luma gives 1.164 * 65, about 76. Red adds 1.596 * 112 and reaches 254; green and blue come out
  // at or slightly below zero and are clamped.
  EXPECT_NEAR(int(p >> 16 & 0xFF), 255, 3);
  EXPECT_NEAR(int(p >> 8 & 0xFF), 0, 3);
  EXPECT_NEAR(int(p & 0xFF), 0, 3);
  EXPECT_EQ(At(rgb.Get(), 1, 1), 0u);
  EXPECT_EQ(At(rgb.Get(), 34, 10), 0u);

  DDBLTFX fx;
  fx.dwFillColor = 0;
  ASSERT_EQ(yv->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  ASSERT_EQ(yv->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // A zero fill colour means black, not zero bytes: in YV12 black is luma 16 with both chroma
  // values at 128.
  EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface)[0], 16);
  EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface)[8 * d.lPitch], 128);
  yv->Unlock(nullptr);

  // A fresh surface filled black (its pixels not made yet) reads black as a
  // source and when locked.
  auto fresh = Make(16, 8, true);
  ASSERT_EQ(fresh->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  // The target is made white first, so black in its middle can only come from the blit.
  fx.dwFillColor = 0x00FFFFFF;
  ASSERT_EQ(rgb->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  ASSERT_EQ(rgb->Blt(&to, fresh.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(At(rgb.Get(), 18, 10) & 0xFFFFFF, 0u);
  EXPECT_EQ(At(rgb.Get(), 1, 1) & 0xFFFFFF, 0xFFFFFFu);
  ASSERT_EQ(fresh->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // The last luma byte of the picture, then a byte in the first chroma row: the fill has to cover
  // both kinds of plane.
  EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface)[7 * d.lPitch + 15], 16);
  EXPECT_EQ(static_cast<uint8_t*>(d.lpSurface)[8 * d.lPitch + 3], 128);
  fresh->Unlock(nullptr);
}

// A YV12 picture stretched to an odd width: an edge near the right keeps
// the place the whole width gives it.
TEST_F(DdrawTest, Yv12ToAnOddWidthKeepsEveryColumnInPlace) {
  constexpr int kW = 64, kH = 8, kEdge = 60;
  auto yv = Make(kW, kH, true);
  DDSURFACEDESC2 d;
  ASSERT_EQ(yv->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  auto* base = static_cast<uint8_t*>(d.lpSurface);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) base[y * d.lPitch + x] = x < kEdge ? 16 : 235;
  // Two planes of 4 rows at half the pitch take as many bytes as 4 rows at the full pitch. 128 is
  // neutral, so the picture is grey and one channel is enough to find the edge.
  std::memset(base + kH * d.lPitch, 128, size_t(kH / 2) * size_t(d.lPitch));  // both chroma planes
  yv->Unlock(nullptr);
  for (int width : {63, 47}) {
    auto rgb = Make(80, 20);
    RECT to{0, 0, width, 10};
    ASSERT_EQ(rgb->Blt(&to, yv.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // Where the row crosses mid-grey, between pixel centres.
    double crossing = -1;
    for (int x = 1; x < width && crossing < 0; ++x) {
      const int a = int(At(rgb.Get(), x - 1, 5) >> 8 & 0xFF), b = int(At(rgb.Get(), x, 5) >> 8 & 0xFF);
      // Interpolates between two neighbouring pixels; the 0.5 is there because a pixel's centre
      // lies half a pixel right of its index. With 0 at column 58 and 255 at column 59 the
      // crossing is 58 + 0.50 + 0.5, about 59.0.
      if (a < 128 && b >= 128) crossing = x - 1 + double(128 - a) / double(b - a) + 0.5;
    }
    // At width 63 the edge belongs at 60 * 63 / 64, about 59.06, and at width 47 at about 44.06.
    // Scaling to a rounded-down even width would put it almost a pixel too far left.
    EXPECT_NEAR(crossing, double(kEdge) * width / kW, 0.35) << "width " << width;
  }
}

TEST_F(DdrawTest, PrimaryBlitLandsInTheClippersWindowOnItsOwnMonitor) {
  plat::ddraw::SetVirtualDesktop({RECT{0, 0, 640, 480}, RECT{640, 0, 1280, 480}});
  plat::Window top, panel;
  // The window spans screen x 600 to 700, so the border between the monitors at 640 runs through
  // it and through the panel.
  ASSERT_TRUE(top.Create(nullptr, {600, 10, 700, 60}, WS_VISIBLE));
  ASSERT_TRUE(panel.Create(top, {10, 5, 90, 45}, WS_CHILD | WS_VISIBLE));
  std::vector<Device> devices;
  DirectDrawEnumerateExA(Collect, &devices, DDENUM_ATTACHEDSECONDARYDEVICES);
  ASSERT_EQ(devices.size(), 3u);

  // The second output's device: its primary's coordinates start at x 640.
  struct Pick { GUID guid; int seen = 0; } pick;
  DirectDrawEnumerateExA(
      [](GUID* g, char*, char*, void* c, HMONITOR) -> BOOL {
        auto* p = static_cast<Pick*>(c);
        // Entries without a GUID are skipped, so the driver's own entry is not counted and the
        // second hit is the second output. The GUID is copied during the callback.
        if (g && ++p->seen == 2) p->guid = *g;
        return DDENUMRET_OK;
      },
      &pick, DDENUM_ATTACHEDSECONDARYDEVICES);
  ComPtr<IDirectDraw7> second;
  ASSERT_EQ(DirectDrawCreateEx(&pick.guid, second.ReceiveVoid(), IID_IDirectDraw7, nullptr), DD_OK);
  DDSURFACEDESC2 pd;
  pd.dwFlags = DDSD_CAPS;
  pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  ComPtr<IDirectDrawSurface7> primary;
  ASSERT_EQ(second->CreateSurface(&pd, primary.Receive(), nullptr), DD_OK);
  ComPtr<IDirectDrawClipper> clipper;
  ASSERT_EQ(second->CreateClipper(0, clipper.Receive(), nullptr), DD_OK);
  // The clipper ties the blit to the panel, so the wider destination rectangle cannot paint the
  // rest of the top window.
  clipper->SetHWnd(0, panel);
  primary->SetClipper(clipper.Get());

  auto src = Make(100, 100);
  Paint(src.Get(), [](int, int) { return 0x00FF0000u; });
  // Screen (600, 10) .. (720, 70) is monitor-2 (-40, 10) .. (80, 70).
  RECT to{-40, 10, 80, 70};
  const int before = plat::ddraw::PrimaryBlitCount();
  // The next two blits report a busy driver even though DDBLT_WAIT is set, so a caller has to
  // retry. The count rises by one, for the blit that got through.
  plat::ddraw::TestFaults().stillDrawingBlts = 2;
  EXPECT_EQ(primary->Blt(&to, src.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_WASSTILLDRAWING);
  EXPECT_EQ(primary->Blt(&to, src.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_WASSTILLDRAWING);
  ASSERT_EQ(primary->Blt(&to, src.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(plat::ddraw::PrimaryBlitCount(), before + 1);
  auto fb = plat::GetFramebuffer(top);
  ASSERT_TRUE(fb);
  // Only the panel's client area (10..90, 5..45 of the top window) and only
  // the second monitor's part (screen x >= 640, top-window x >= 40).
  EXPECT_EQ(fb->Pixel(39, 20) & 0xFFFFFF, 0u);
  // Window column 40 is screen x 640, the first column of the second monitor; column 39 still
  // belongs to the first one and stays unpainted.
  EXPECT_EQ(fb->Pixel(40, 20) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(fb->Pixel(89, 44) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(fb->Pixel(90, 20) & 0xFFFFFF, 0u);
  EXPECT_EQ(fb->Pixel(50, 4) & 0xFFFFFF, 0u);

  // Takes the surfaces of both DirectDraw objects: primary was created by second and src by the
  // fixture's object. Each needs its own Restore before the blit works again.
  plat::ddraw::LoseAllSurfaces();
  EXPECT_EQ(primary->Blt(&to, src.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  primary->Restore();
  EXPECT_EQ(primary->Blt(&to, src.Get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);  // the source too
  src->Restore();
  EXPECT_EQ(primary->Blt(&to, src.Get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
}

TEST_F(DdrawTest, GetDcDrawsOntoTheSurface) {
  plat::ddraw::TestFaults().pitchPadding = 8;
  auto s = Make(20, 10);
  HDC dc = nullptr;
  ASSERT_EQ(s->GetDC(&dc), DD_OK);
  RECT r{2, 3, 5, 6};
  HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
  FillRect(dc, &r, b);
  DeleteObject(b);
  HDC again = nullptr;
  // A surface hands out one device context at a time.
  EXPECT_EQ(s->GetDC(&again), DDERR_DCALREADYCREATED);
  // The context goes back before At locks the surface to read the result.
  ASSERT_EQ(s->ReleaseDC(dc), DD_OK);
  // RGB(1, 2, 3) keeps red in the low byte, while the surface keeps it in bits 16 to 23, so the
  // drawing has to swap red and blue.
  EXPECT_EQ(At(s.Get(), 2, 3) & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(At(s.Get(), 5, 3) & 0xFFFFFF, 0u);
}

}  // namespace

// A panel's picture goes straight into the window's framebuffer: inside its
// rectangle only, with an edge hidden under the window's border kept.
TEST_F(DdrawTest, DrawIntoPrimaryWritesTheShownRectangleOnlyAndKeepsAHiddenEdge) {
  plat::Window top, panel;
  ASSERT_TRUE(top.Create(nullptr, {100, 50, 300, 200}, WS_VISIBLE));
  ASSERT_TRUE(panel.Create(top, {10, 5, 90, 45}, WS_CHILD | WS_VISIBLE));
  DDSURFACEDESC2 pd;
  pd.dwFlags = DDSD_CAPS;
  pd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  ComPtr<IDirectDrawSurface7> primary;
  ASSERT_EQ(dd_->CreateSurface(&pd, primary.Receive(), nullptr), DD_OK);
  // Fills w x h pixels with red from the given address, stepping by the pitch, and returns true
  // for success. Any write beyond the rectangle it is given would show up in the pixel count
  // below.
  const auto draw = [](uint8_t* bits, long pitch, int w, int h, int) {
    for (int y = 0; y < h; ++y) std::fill_n(reinterpret_cast<uint32_t*>(bits + pitch * y), w, 0x00FF0000u);
    return true;
  };
  EXPECT_EQ(plat::ddraw::DrawIntoPrimary(primary.Get(), RECT{110, 55, 190, 95}, draw), DDERR_UNSUPPORTED)
      << "no clipper: no window to draw into";
  ComPtr<IDirectDrawClipper> clipper;
  ASSERT_EQ(dd_->CreateClipper(0, clipper.Receive(), nullptr), DD_OK);
  clipper->SetHWnd(0, panel);
  primary->SetClipper(clipper.Get());
  auto fb = plat::GetFramebuffer(top);
  ASSERT_TRUE(fb);

  // The destinations step outward from the panel's client area. One or two pixels past the left
  // edge, even with one pixel extra on the other sides, are accepted; three are refused.
  struct Case {
    RECT dst;  // screen = primary coordinates
    HRESULT result;
  };
  // The panel's client area is screen (110, 55) .. (190, 95).
  for (const Case c : {Case{{110, 55, 190, 95}, DD_OK}, Case{{109, 55, 190, 95}, DD_OK},
                       Case{{108, 54, 191, 96}, DD_OK}, Case{{107, 55, 190, 95}, DDERR_UNSUPPORTED}}) {
    SCOPED_TRACE(testing::Message() << c.dst.left << "," << c.dst.top << " " << c.dst.right << "," << c.dst.bottom);
    {
      // Repaints the whole window in a third colour so that red from the previous case cannot hide
      // a missing write. The lock ends with this block, before the draw.
      const auto lock = fb->Lock();
      for (int y = 0; y < fb->Height(); ++y) std::fill_n(fb->Row(y), fb->Width(), 0x00123456u);
    }
    bool called = false;
    EXPECT_EQ(plat::ddraw::DrawIntoPrimary(primary.Get(), c.dst,
                                           [&](uint8_t* bits, long pitch, int w, int h, int spare) {
                                             called = true;
                                             // spare is the number of columns from the right edge
                                             // of the destination to the right edge of the 200
                                             // pixel wide window: 110 for a right edge at 190 and
                                             // 109 for 191.
                                             EXPECT_EQ(spare, 200 - (int(c.dst.right) - 100));
                                             return draw(bits, pitch, w, h, spare);
                                           }),
              c.result);
    // A refused draw must not reach the callback at all.
    EXPECT_EQ(called, c.result == DD_OK);
    int wrong = 0;
    for (int y = 0; y < fb->Height(); ++y)
      for (int x = 0; x < fb->Width(); ++x) {
        // The panel's area in window coordinates: screen (110, 55) less the window's origin (100,
        // 50) is (10, 5). It stays the same for the larger rectangles, whose overhang must not
        // become visible.
        const bool inside = c.result == DD_OK && x >= 10 && x < 90 && y >= 5 && y < 45;
        // Counts bad pixels so that a failure gives one number instead of a message for each
        // pixel.
        wrong += (fb->Pixel(x, y) & 0xFFFFFF) != (inside ? 0xFF0000u : 0x123456u);
      }
    EXPECT_EQ(wrong, 0);
  }
}
