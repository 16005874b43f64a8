/*
 * Checks the display path in three stages: the geometry functions alone, the row copies into
 * locked surfaces, and whole frames sent through ShowFrame to the window. The copy and frame tests
 * run on a DirectDraw layer whose faults, pitch padding and monitors are set through global
 * switches, so a switch has to be set before the surfaces or displays it should affect and reset
 * before the next case. Most test pictures carry their own row and column in the sample values, so
 * a wrong pitch, offset or row order shows up as a wrong number.
 */
#include <cstdlib>

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "tests/render/display/display_fixture.h"

namespace vorn::render {
namespace {

using test::DisplayFixture;

TEST(DisplayGeometryTest, SurfaceSizesFollowTheSurfaceRectangle) {
  // Widths switch at 600. At 599 surfaces 0, 2 and 4 take the full width; at 600 surfaces 0 and 2
  // take half and surface 4 two thirds, 600 * 2 / 3 = 400 and 800 * 2 / 3 = 533. Surface 4 gets
  // the height left under 37 rows, 300 - 37 = 263, with a floor of 1, so areas 37 or 10 high still
  // give a size above zero.
  struct Case { int w, h, c0, c2, c4w, c4h; } cases[] = {
      {599, 300, 599, 599, 599, 263}, {600, 300, 300, 300, 400, 263}, {800, 37, 400, 400, 533, 1}, {100, 10, 100, 100, 100, 1}};
  for (const Case& c : cases) {
    // The trace packs both sizes into one number: 599 x 300 shows as 599300.
    SCOPED_TRACE(c.w * 1000 + c.h);
    SIZE s[kCaptionSurfaces];
    CaptionSurfaceSizes(c.w, c.h, s);
    EXPECT_EQ(s[0].cx, c.c0);
    EXPECT_EQ(s[2].cx, c.c2);
    EXPECT_EQ(s[4].cx, c.c4w);
    EXPECT_EQ(s[4].cy, c.c4h);
    // Surface 3 is capped at 38 rows and shrinks with a lower area: 300 gives 38, 37 gives 37, 10
    // gives 10.
    EXPECT_EQ(s[3].cy, std::min(c.h, 38));
    EXPECT_EQ(s[6].cx, c.w);
  }
  // Of these sizes only 704 x 240 doubles its height; 704 x 400 and 700 x 240 share one dimension
  // with it and stay as they are. A width of 92 is cut to 90, so a copy can meet a surface
  // narrower than its source.
  struct Video { int w, h, sw, sh; } videos[] = {{704, 240, 704, 480}, {704, 400, 704, 400}, {700, 240, 700, 240}, {92, 60, 90, 60}};
  for (const Video& v : videos) {
    const SIZE s = VideoSurfaceSize(v.w, v.h);
    EXPECT_EQ(s.cx, v.sw) << v.w << "x" << v.h;
    EXPECT_EQ(s.cy, v.sh) << v.w << "x" << v.h;
  }
}

TEST(DisplayGeometryTest, PlacementKeepsTheAspectBelowTheBands) {
  // 400 * 9 / 16 = 225 rows, and half of the 75 rows left over rounds down to 37, hence 37 to 262.
  // The left edge is -1 because the rectangle carries one spare column outside the window.
  EXPECT_EQ(PlacePicture(400, 300, 16, 9, 2, 0), (RECT{-1, 37, 400, 262}));
  const RECT mode3 = PlacePicture(400, 300, 16, 9, 3, 10);  // H' = 275: 400 x 225, centred, 15 lower
  EXPECT_EQ(mode3, (RECT{-1, (275 - 225) / 2 + 15, 400, (275 - 225) / 2 + 15 + 225}));
  // Mode 1 ignores the 16:9 aspect and fills the whole area, still with the spare column.
  EXPECT_EQ(PlacePicture(400, 300, 16, 9, 1, 0), (RECT{-1, 0, 400, 300}));
  // 260 * 4 / 3 = 346 columns start at (400 - 346) / 2 = 27; the spare column moves the left edge
  // to 26, and the right edge is 27 + 346 = 373.
  EXPECT_EQ(PlacePicture(400, 300, 4, 3, 2, 20), (RECT{26, 20, 373, 280}));  // H' = 260: 346 x 260
}

TEST_F(DisplayFixture, SetUpFallsBackAndRefusesWhatItCannotUse) {
  HWND w = MakeWindow(0, 0, 320, 240);
  {
    plat::ddraw::TestFaults().refuseVideoMemory = true;
    CDisplay display;
    EXPECT_EQ(display.CreateDisplay(w, 320, 240, 4, 3), S_OK);  // system memory, still RGB as asked
    ASSERT_EQ(display.Monitors().size(), 1u);
    EXPECT_TRUE(display.Monitors()[0]->video);
  }
  // The faults are global and outlive the display of the block above, so they are cleared before
  // the next case sets its own.
  plat::ddraw::ResetTestFaults();
  {
    plat::ddraw::TestFaults().refuseYV12 = true;
    CDisplay display;
    display.SetYV12(1);
    // Refused YV12 is not an error: creation reports the fallback and the YV12 setting reads 0
    // afterwards, so a caller has to read it back before choosing a copy.
    EXPECT_EQ(display.CreateDisplay(w, 320, 240, 4, 3), kDisplayFallback);
    EXPECT_EQ(display.GetYV12(), 0);
  }
  plat::ddraw::ResetTestFaults();
  {
    plat::ddraw::TestFaults().reportBitCount = 16;
    CDisplay display;
    // A 16-bit desktop gets no fallback; creation fails outright.
    EXPECT_EQ(display.CreateDisplay(w, 320, 240, 4, 3), E_FAIL);
  }
  plat::ddraw::ResetTestFaults();
  {
    plat::ddraw::TestFaults().failEnumeration = true;
    CDisplay display;
    EXPECT_EQ(display.CreateDisplay(w, 320, 240, 4, 3), E_FAIL);
    // After a failed enumeration the monitor list stays empty, so code that indexes Monitors()[0]
    // must check the result of CreateDisplay first.
    EXPECT_TRUE(display.Monitors().empty());
  }
  plat::ddraw::ResetTestFaults();
  // The desktop layout is set before CreateDisplay, which builds the monitor list from it.
  plat::ddraw::SetVirtualDesktop({RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3840, 1080}});
  CDisplay two;
  EXPECT_EQ(two.CreateDisplay(w, 320, 240, 4, 3), S_OK);
  EXPECT_EQ(two.Monitors().size(), 2u);  // the driver entry gave way to the two outputs
  EXPECT_EQ(two.ClearSurfaces(0), S_OK);
}

// The copy family on surfaces whose pitch is wider than the picture.
class CopyTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    // Surfaces created from here on get a pitch wider than their rows, so a copy that steps by
    // width instead of lPitch puts its second row in the wrong place.
    plat::ddraw::TestFaults().pitchPadding = 40;
    ASSERT_EQ(DirectDrawCreateEx(nullptr, dd_.ReceiveVoid(), IID_IDirectDraw7, nullptr), DD_OK);
  }
  plat::com::ComPtr<IDirectDrawSurface7> Surface(int w, int h, bool yv12) {
    DDSURFACEDESC2 d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    d.dwWidth = DWORD(w);
    d.dwHeight = DWORD(h);
    if (yv12) {
      d.ddpfPixelFormat.dwFlags = DDPF_FOURCC;
      d.ddpfPixelFormat.dwFourCC = FOURCC_YV12;
    } else {
      d.ddpfPixelFormat.dwFlags = DDPF_RGB;
      d.ddpfPixelFormat.dwRGBBitCount = 32;
    }
    plat::com::ComPtr<IDirectDrawSurface7> s;
    // EXPECT is used because a gtest ASSERT returns without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(dd_->CreateSurface(&d, s.Receive(), nullptr), DD_OK);
    return s;
  }
  // Runs f on the locked surface and returns its verdict. The unlock comes after f whether it
  // succeeded or not, so a refused copy leaves the surface free for the next lock. f must not keep
  // the descriptor's pointer, which is valid only while the lock is held.
  template <class F>
  bool WithLock(IDirectDrawSurface7* s, F f) {
    DDSURFACEDESC2 d;
    EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    const bool ok = f(d);
    s->Unlock(nullptr);
    return ok;
  }
  plat::com::ComPtr<IDirectDraw7> dd_;
};

// Planes with distinct bytes: Y = row * 7 + column, U = 100 + row, V = 200 - row.
struct TestPlanes {
  // Rows are w + pad bytes apart and the padding stays 0, so linesize differs from the width here
  // as well. Chroma sizes round up for odd pictures. Luma wraps at 256: row 40, column 0 holds 280
  // - 256 = 24.
  TestPlanes(int w, int h, int pad = 8) {
    const int cw = (w + 1) / 2;
    y.assign(size_t((w + pad) * h), 0);
    u.assign(size_t((cw + pad) * ((h + 1) / 2)), 0);
    v.assign(u.size(), 0);
    for (int r = 0; r < h; ++r)
      for (int c = 0; c < w; ++c) y[size_t(r * (w + pad) + c)] = uint8_t(r * 7 + c);
    for (int r = 0; r < (h + 1) / 2; ++r)
      for (int c = 0; c < cw; ++c) u[size_t(r * (cw + pad) + c)] = uint8_t(100 + r), v[size_t(r * (cw + pad) + c)] = uint8_t(200 - r);
    // The frame points into this object's own vectors. A copied TestPlanes would still point at
    // the original's bytes, so pass it by reference and keep it alive during the copy.
    frame.data[0] = y.data(), frame.data[1] = u.data(), frame.data[2] = v.data();
    frame.linesize[0] = w + pad, frame.linesize[1] = frame.linesize[2] = cw + pad;
    frame.width = w, frame.height = h;
  }
  std::vector<uint8_t> y, u, v;
  FramePlanes frame;
};

TEST_F(CopyTest, PlanarLinesDoubleWithTheirChroma) {
  TestPlanes p(704, 240);
  auto s = Surface(704, 480, true);
  ASSERT_TRUE(WithLock(s.Get(), [&](const DDSURFACEDESC2& d) {
    // The size given is that of the source, 240 rows; the surface holds twice as many.
    return CMonitorDrawContext::CopyPlanesDoubled(&p.frame, d, 704, 240);
  }));
  DDSURFACEDESC2 d;
  const auto bytes = Bytes(s.Get(), &d);
  const int pitch = d.lPitch, cp = pitch / 2;
  ASSERT_GT(pitch, 704);
  // A YV12 surface holds Y, then V, then U, and its chroma rows are half the luma pitch apart. V
  // therefore starts after 480 luma rows, and U after 240 more half-pitch rows.
  const uint8_t* vPlane = bytes.data() + pitch * 480;
  const uint8_t* uPlane = vPlane + cp * 240;
  int wrong = 0;
  // Surface rows 2n and 2n + 1 both hold source row n: row 5 must show 2 * 7 + c. Steps of 37
  // columns sample the row without testing each byte.
  for (int r = 0; r < 480; ++r)
    for (int c = 0; c < 704; c += 37) wrong += bytes[size_t(r * pitch + c)] != uint8_t((r / 2) * 7 + c);
  for (int r = 0; r < 240; ++r) {
    // Chroma doubles the same way, from 120 source rows to 240. Column 351 is the last of the 352,
    // so a row copied short is caught.
    wrong += vPlane[r * cp + 3] != uint8_t(200 - r / 2);
    wrong += uPlane[r * cp + 351] != uint8_t(100 + r / 2);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(bytes[size_t(704)], 16);  // padding keeps the surface's black
}

TEST_F(CopyTest, TintsAreExactAndNeverTouchTheSource) {
  // RGB32: (B, G, R) = (10, 20, 30) -> (5, 10, 150, 255).
  std::vector<uint8_t> rgb(4 * 4 * 2);
  for (size_t i = 0; i < rgb.size(); i += 4) rgb[i] = 10, rgb[i + 1] = 20, rgb[i + 2] = 30;
  const auto keep = rgb;
  auto s = Surface(4, 2, false);
  ASSERT_TRUE(WithLock(s.Get(), [&](const DDSURFACEDESC2& d) {
    return CMonitorDrawContext::CopyRgb(rgb.data(), rgb.size(), 4, d, 4, 2, false, true);
  }));
  DDSURFACEDESC2 d;
  ASSERT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
  // Little-endian order puts B in the lowest byte, so (5, 10, 150, 255) reads as 0xFF960A05. Index
  // 3 is the last pixel of the first row.
  EXPECT_EQ(reinterpret_cast<uint32_t*>(d.lpSurface)[3], 0xFF960A05u);
  s->Unlock(nullptr);
  EXPECT_EQ(rgb, keep);

  // YV12 buffer, pitch equal to the width or not: Y 128 -> 89, V 128 -> 170, U 128 -> 118.
  for (int padding : {0, 40}) {
    // The padding applies to surfaces created after this line, so it is set before Surface is
    // called.
    plat::ddraw::TestFaults().pitchPadding = padding;
    auto yv = Surface(64, 4, true);
    // Tightly packed YV12: 256 luma bytes and two chroma planes of 32 x 2, 384 in all.
    std::vector<uint8_t> buffer(64 * 4 + 2 * 32 * 2, 128);
    const auto before = buffer;
    ASSERT_TRUE(WithLock(yv.Get(), [&](const DDSURFACEDESC2& desc) {
      return CMonitorDrawContext::CopyYV12Tinted(buffer.data(), buffer.size(), desc, 64, 4);
    }));
    const auto bytes = Bytes(yv.Get(), &d);
    // The tint halves a sample and adds an offset for its plane: Y 64 + 25 = 89, V 64 + 106 = 170,
    // U 64 + 54 = 118.
    EXPECT_EQ(bytes[0], 89);
    EXPECT_EQ(bytes[size_t(d.lPitch * 4)], 170);                    // V
    EXPECT_EQ(bytes[size_t(d.lPitch * 4 + d.lPitch / 2 * 2)], 118);  // U
    EXPECT_EQ(buffer, before);
  }
}

TEST_F(CopyTest, PlanesCopyTheirOwnRowsFlippedOrFieldDoubled) {
  // The picture has 1088 rows and the surface 1080. The copy must stop at the surface's height,
  // and its last row must be source row 1079, not a row scaled down from 1088.
  TestPlanes tall(1920, 1088);
  auto s = Surface(1920, 1080, true);
  ASSERT_TRUE(WithLock(s.Get(), [&](const DDSURFACEDESC2& d) { return CMonitorDrawContext::CopyPlanes(&tall.frame, d, false, false); }));
  DDSURFACEDESC2 d;
  auto bytes = Bytes(s.Get(), &d);
  EXPECT_EQ(bytes[size_t(1079 * d.lPitch + 5)], uint8_t(1079 * 7 + 5));

  TestPlanes p(16, 8);
  auto small = Surface(16, 8, true);
  ASSERT_TRUE(WithLock(small.Get(), [&](const DDSURFACEDESC2& desc) { return CMonitorDrawContext::CopyPlanes(&p.frame, desc, true, false); }));
  bytes = Bytes(small.Get(), &d);
  // Flipped, surface row 0 holds source row 7: 7 * 7 + 2 = 51.
  EXPECT_EQ(bytes[size_t(0 * d.lPitch + 2)], uint8_t(7 * 7 + 2));  // last row first
  EXPECT_EQ(bytes[size_t(d.lPitch * 8)], uint8_t(200 - 3));          // V, last chroma row first
  ASSERT_TRUE(WithLock(small.Get(), [&](const DDSURFACEDESC2& desc) { return CMonitorDrawContext::CopyPlanes(&p.frame, desc, false, true); }));
  bytes = Bytes(small.Get(), &d);
  // With field doubling only even source rows are shown, each twice: 0, 0, 2, 2, 4, 4, 6, 6.
  // Surface row 5 holds source row 4, so column 1 reads 29.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(bytes[size_t(r * d.lPitch + 1)], uint8_t((r / 2 * 2) * 7 + 1)) << r;
}

// JPEG planes (full range) reach the video surface, which is shown at the
// video range, at video levels: black 0 -> 16, white 255 -> 235, chroma
// 255 -> 240; under the tint those levels are tinted.
TEST_F(CopyTest, FullRangePlanesLandAtVideoLevels) {
  // The planes are overwritten with flat extreme values, so each result depends only on the level
  // conversion and not on the position read.
  TestPlanes p(16, 8);
  std::fill(p.y.begin(), p.y.end(), 255);
  std::fill(p.u.begin(), p.u.end(), 0);
  std::fill(p.v.begin(), p.v.end(), 255);
  p.frame.fullRange = true;
  using Copy = bool (*)(const FramePlanes*, const DDSURFACEDESC2&);
  // The copies take different arguments, so lambdas without captures give them one signature. The
  // doubled copy is told 4 source rows, which fill the 8 rows of the surface. The tinted row
  // expects the range conversion before the tint: Y 255 becomes 235, then 235 / 2 + 25 = 142.
  const struct {
    const char* name;
    Copy copy;
    int y, u, v;
  } rows[] = {
      {"plain", [](const FramePlanes* f, const DDSURFACEDESC2& d) { return CMonitorDrawContext::CopyPlanes(f, d, false, false); },
       235, 16, 240},
      {"doubled", [](const FramePlanes* f, const DDSURFACEDESC2& d) { return CMonitorDrawContext::CopyPlanesDoubled(f, d, 16, 4); },
       235, 16, 240},
      {"tinted", [](const FramePlanes* f, const DDSURFACEDESC2& d) { return CMonitorDrawContext::CopyPlanesTinted(f, d, 16, 8); },
       235 / 2 + 25, 16 / 2 + 54, 240 / 2 + 106},
  };
  for (const auto& row : rows) {
    auto s = Surface(16, 8, true);
    ASSERT_TRUE(WithLock(s.Get(), [&](const DDSURFACEDESC2& d) { return row.copy(&p.frame, d); })) << row.name;
    DDSURFACEDESC2 d;
    const auto bytes = Bytes(s.Get(), &d);
    EXPECT_EQ(bytes[size_t(d.lPitch + 3)], row.y) << row.name;
    EXPECT_EQ(bytes[size_t(d.lPitch * 8 + 1)], row.v) << row.name;                    // V
    EXPECT_EQ(bytes[size_t(d.lPitch * 8 + d.lPitch / 2 * 4 + 1)], row.u) << row.name;  // U
  }
}

TEST_F(CopyTest, ShortSourcesAreRefusedAndWidthsNeverPassTheSurface) {
  auto s = Surface(90, 10, false);
  std::vector<uint8_t> rgb(92 * 10 * 4, 0x55);
  ASSERT_TRUE(WithLock(s.Get(), [&](const DDSURFACEDESC2& d) {
    // The source is 92 wide and the surface 90, as VideoSurfaceSize makes it. The copy succeeds,
    // dropping the extra columns, while source rows still count 92 pixels.
    return CMonitorDrawContext::CopyRgb(rgb.data(), rgb.size(), 4, d, 92, 10, false, false);  // 92 into 90
  }));
  EXPECT_FALSE(WithLock(s.Get(), [&](const DDSURFACEDESC2& d) {
    // One byte short of 92 * 10 * 4 = 3680 is refused, even though the 90 columns shown would not
    // need that byte.
    return CMonitorDrawContext::CopyRgb(rgb.data(), rgb.size() - 1, 4, d, 92, 10, false, false);
  }));
  auto yv = Surface(64, 8, true);
  // A 64 x 8 YV12 picture takes 512 + 2 * 128 = 768 bytes; this buffer has 767, so each of the
  // copies must refuse it.
  std::vector<uint8_t> buffer(64 * 8 + 2 * 32 * 4 - 1);
  for (auto copy : {&CMonitorDrawContext::CopyYV12, &CMonitorDrawContext::CopyYV12Tinted, &CMonitorDrawContext::CopyYV12Doubled})
    EXPECT_FALSE(WithLock(yv.Get(), [&](const DDSURFACEDESC2& d) { return copy(buffer.data(), buffer.size(), d, 64, 8); }));
  TestPlanes p(64, 8);
  // A chroma row of this picture is 32 bytes, so reading it at a linesize of 10 would run into the
  // rows after it.
  p.frame.linesize[1] = 10;  // shorter than a chroma row
  EXPECT_FALSE(WithLock(yv.Get(), [&](const DDSURFACEDESC2& d) { return CMonitorDrawContext::CopyPlanes(&p.frame, d, false, false); }));
}

// Whole frames through ShowFrame: the composition surface's rectangles.
class CompositionTest : public DisplayFixture {
 protected:
  // A 32-bit bottom-up picture whose pixel (x, y from the top) is x | y << 12.
  void Picture(int w, int h) {
    header_ = BITMAPINFOHEADER{};
    header_.biWidth = w;
    header_.biHeight = h;
    header_.biBitCount = 32;
    header_.biSizeImage = DWORD(w * h * 4);
    pixels_.assign(size_t(w * h), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels_[size_t((h - 1 - y) * w + x)] = uint32_t(x | y << 12);
    record_ = PanelDrawRecord{};
    record_.sourceWidth = w;
    record_.sourceHeight = h;
    record_.header = &header_;
    record_.pixels = pixels_.data();
  }
  void Area(int w, int h) {
    record_.width = w;
    record_.height = h;
  }
  BITMAPINFOHEADER header_;
  std::vector<uint32_t> pixels_;
  PanelDrawRecord record_;
};

TEST_F(CompositionTest, OneToOneCentresThePictureWithoutCaptions) {
  HWND w = MakeWindow(0, 0, 704, 576);
  CDisplay display;
  ASSERT_EQ(display.CreateDisplay(w, 352, 288, 0, 0), S_OK);
  display.UpdatePictureRect(0, 0);
  Picture(352, 288);
  record_.oneToOne = 1;
  record_.captionFontHeight = 12;
  std::strcpy(record_.topLeftLine1, "SITE");
  record_.width = 704;
  record_.height = 576;
  ASSERT_EQ(display.ShowFrame(&record_, nullptr), S_OK);
  IDirectDrawSurface7* comp = display.Monitors()[0]->composition.Get();
  // The margins are (704 - 352) / 2 = 176 and (576 - 288) / 2 = 144, so the picture ends at 527,
  // 431. Its first pixel has the value 0, like black, so the far corner is what pins the position;
  // the three points after it lie just outside.
  EXPECT_EQ(At(comp, 176, 144), 0u | 0 << 12);
  EXPECT_EQ(At(comp, 527, 431), uint32_t(351 | 287 << 12));
  EXPECT_EQ(At(comp, 175, 144), 0u);
  EXPECT_EQ(At(comp, 528, 300), 0u);
  EXPECT_EQ(At(comp, 300, 432), 0u);
  // Top-left caption not composed: its corner holds picture or black only.
  EXPECT_EQ(At(comp, 3, 3), 0u);
}

TEST_F(CompositionTest, ZoomTakesTheDoubledSourceRectangleAndAddsTheMinimap) {
  HWND w = MakeWindow(0, 0, 352, 240);
  CDisplay display;
  ASSERT_EQ(display.CreateDisplay(w, 704, 240, 0, 0), S_OK);
  Picture(704, 240);
  Area(352, 240);
  record_.zoomMode = 1;
  // The zoom rectangle is given in fractions: 0.25 and 0.75 of 704 are 176 and 528, and of the
  // doubled 480 rows 120 and 360.
  record_.zoomRect[0] = record_.zoomRect[1] = 0.25;
  record_.zoomRect[2] = record_.zoomRect[3] = 0.75;
  ASSERT_EQ(display.ShowFrame(&record_, nullptr), S_OK);
  IDirectDrawSurface7* comp = display.Monitors()[0]->composition.Get();
  // (176, 120, 528, 360) of the 704 x 480 surface lands 1:1 on 352 x 240.
  EXPECT_EQ(At(comp, 0, 0), uint32_t(176 | 60 << 12));
  // Column 176 + 100 = 276, and surface row 120 + 50 = 170, which shows source row 85 because
  // lines are doubled.
  EXPECT_EQ(At(comp, 100, 50), uint32_t(276 | (170 / 2) << 12));
  // Minimap (281, 2, 348, 48) shows the whole surface scaled: its top-left is the picture's.
  EXPECT_EQ(At(comp, 281, 2), 0u);
  // 347, 47 is the last pixel inside the minimap and 280, 47 lies just left of it, so the two must
  // come from different parts of the picture.
  EXPECT_NE(At(comp, 347, 47), At(comp, 280, 47));
}

// A picture at the size it is shown in reaches the window one to one, not
// stretched over the composition's spare first column (left of the window):
// that column repeats its neighbour, and the window holds FFmpeg's own
// conversion of the planes at their size.
TEST_F(CompositionTest, PlanesAtTheShownSizeReachTheWindowOneToOne) {
  constexpr int kW = 320, kH = 180;
  HWND w = MakeWindow(0, 0, kW, kH);
  CDisplay display;
  display.SetViewMode(VIEWMODE_FULL, 0);
  ASSERT_EQ(display.CreateDisplay(w, kW, kH, 16, 9), S_OK);
  display.UpdatePictureRect(16, 9);
  ASSERT_EQ(display.SurfaceRect(), (RECT{-1, 0, kW, kH}));
  // Neighbouring columns far apart, so a stretch anywhere shows.
  std::vector<uint8_t> y(size_t(kW * kH)), chroma(size_t(kW / 2 * kH / 2), 128);
  // Luma stays within 16 to 235, the video range, so no sample is clipped in the conversion, and
  // chroma of 128 keeps the picture grey.
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) y[size_t(r * kW + c)] = uint8_t(16 + (c * 37 + r * 11) % 220);
  FramePlanes planes;
  planes.data[0] = y.data(), planes.data[1] = planes.data[2] = chroma.data();
  planes.linesize[0] = kW, planes.linesize[1] = planes.linesize[2] = kW / 2;
  planes.width = kW, planes.height = kH;
  record_ = PanelDrawRecord{};
  record_.sourceWidth = kW, record_.sourceHeight = kH;
  record_.planes = &planes;
  Area(kW, kH);
  ASSERT_EQ(display.ShowFrame(&record_, nullptr), S_OK);

  std::vector<uint32_t> want(size_t(kW * kH));
  // The reference converts at the same size, so it changes only the format. BGRA bytes read as
  // 0xAARRGGBB in a little-endian uint32_t, the layout the framebuffer pixels are compared in.
  SwsContext* sws = sws_getContext(kW, kH, AV_PIX_FMT_YUV420P, kW, kH, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr);
  ASSERT_NE(sws, nullptr);
  uint8_t* out[4] = {reinterpret_cast<uint8_t*>(want.data()), nullptr, nullptr, nullptr};
  const int outStride[4] = {kW * 4, 0, 0, 0};
  sws_scale(sws, planes.data, planes.linesize, 0, kH, out, outStride);
  sws_freeContext(sws);
  auto fb = plat::GetFramebuffer(w);
  int off = 0;
  for (int r = 0; r < kH; ++r)
    for (int c = 0; c < kW; ++c) {
      const uint32_t a = fb->Pixel(c, r), b = want[size_t(r * kW + c)];
      // Only B, G and R are compared; the top byte is left out.
      for (int shift : {0, 8, 16}) off += std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 2;
    }
  EXPECT_EQ(off, 0) << "samples more than 2 off FFmpeg's conversion";
  IDirectDrawSurface7* comp = display.Monitors()[0]->composition.Get();
  // Composition column 0 is the spare one at window column -1, and column 1 is the window's first.
  for (int r : {0, kH / 2, kH - 1}) EXPECT_EQ(At(comp, 0, r), At(comp, 1, r)) << r;
}

TEST_F(CompositionTest, EachMonitorsPrimaryGetsItsShiftedPart) {
  plat::ddraw::SetVirtualDesktop({RECT{0, 0, 1920, 1080}, RECT{1920, 0, 3840, 1080}});
  // The window covers desktop columns 1820 to 2019, so the seam at 1920 falls on window column
  // 100. Pixels 99 and 100 below come from different monitors.
  HWND w = MakeWindow(1820, 100, 200, 100);  // across the seam
  CDisplay display;
  ASSERT_EQ(display.CreateDisplay(w, 200, 100, 0, 0), S_OK);
  ASSERT_EQ(display.Monitors().size(), 2u);
  display.UpdatePictureRect(0, 0);
  Picture(200, 100);
  Area(200, 100);
  const int before = plat::ddraw::PrimaryBlitCount();
  ASSERT_EQ(display.ShowFrame(&record_, nullptr), S_OK);
  // One primary blit per monitor: a frame across the seam needs both, each with the part that lies
  // on that output.
  EXPECT_EQ(plat::ddraw::PrimaryBlitCount(), before + 2);
  auto fb = plat::GetFramebuffer(w);
  EXPECT_EQ(fb->Pixel(99, 50) & 0xFFFFFF, uint32_t(99 | 50 << 12));
  EXPECT_EQ(fb->Pixel(100, 50) & 0xFFFFFF, uint32_t(100 | 50 << 12));
  EXPECT_EQ(fb->Pixel(150, 10) & 0xFFFFFF, uint32_t(150 | 10 << 12));
}

TEST_F(CompositionTest, LostAndUnreadableFramesDoNotHangOrLookDrawn) {
  HWND w = MakeWindow(0, 0, 160, 120);
  CDisplay display;
  ASSERT_EQ(display.CreateDisplay(w, 160, 120, 0, 0), S_OK);
  display.UpdatePictureRect(0, 0);
  Picture(160, 120);
  Area(160, 120);
  header_.biSizeImage -= 4;  // one pixel short
  // S_FALSE tells the caller that nothing was shown, as distinct from a device error.
  EXPECT_EQ(display.ShowFrame(&record_, nullptr), S_FALSE);
  header_.biSizeImage += 4;
  plat::ddraw::TestFaults().stillDrawingBlts = 1000;  // a device that never finishes
  // The wait for a busy device has to be bounded: the call must return, and it still reports S_OK.
  EXPECT_EQ(display.ShowFrame(&record_, nullptr), S_OK);
  plat::ddraw::ResetTestFaults();
  plat::ddraw::LoseAllSurfaces();
  EXPECT_EQ(display.ShowFrame(&record_, nullptr), S_OK);  // restored in place
  EXPECT_EQ(display.ShowFrame(&record_, nullptr), S_OK);
  EXPECT_EQ(plat::GetFramebuffer(w)->Pixel(20, 30) & 0xFFFFFF, uint32_t(20 | 30 << 12));
}

}  // namespace
}  // namespace vorn::render
