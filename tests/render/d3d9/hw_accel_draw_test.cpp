/*
 * Checks the picture overlays by the pixels they leave: zoom marks, title band, event tint, fonts,
 * icons and centre lines. The zoom marks are drawn into a plain memory buffer with guarded edges
 * and need no device. The other drawing tests use a real device: they hand it to the draw object
 * with SetDevice, make it draw and read the surface back. Counters of created fonts, drawing
 * passes and icon loads show what the pixels cannot, namely when a resource is reused or made
 * again.
 */
#include "render/hw_accel_draw.h"

#include <gtest/gtest.h>

#include "tests/render/d3d9/d3d9_fixture.h"

namespace {

using namespace vorn::render;
using d3dtest::ComPtr;

// A locked surface stand-in whose rows are longer than the picture, with
// guard bytes after the last row so a write past the surface shows (and
// AddressSanitizer sees any write past the buffer itself).
struct Pixels {
  // The row length kP is in pixels, so the buffer holds 48 * 30 * 4 + 64 = 5,824 bytes.
  static constexpr int kW = 40, kH = 30, kP = 48, kGuard = 64;
  std::vector<uint8_t> bytes = std::vector<uint8_t>(size_t(kP * kH * 4 + kGuard), 0x11);
  LockedPixels px() { return {bytes.data(), kP, kW, kH}; }
  uint32_t at(int col, int row) const {
    uint32_t v;
    std::memcpy(&v, &bytes[size_t((row * kP + col) * 4)], 4);
    // The top byte is dropped, so comparisons are on colour alone.
    return v & 0xFFFFFF;
  }
  // Bytes outside the picture (row padding and the guard) still hold 0x11.
  bool outsideUntouched() const {
    for (size_t i = 0; i < bytes.size(); ++i) {
      const size_t pixel = i / 4;
      // The first test leaves out the guard bytes, the second the 8 padding pixels at the end of
      // each row.
      const bool inside = i < size_t(kP * kH * 4) && int(pixel % kP) < kW;
      if (!inside && bytes[i] != 0x11) return false;
    }
    return true;
  }
  // Counts pixels that differ from the starting value 0x111111, so zero means that nothing visible
  // was drawn.
  int painted() const {
    int n = 0;
    for (int r = 0; r < kH; ++r)
      for (int c = 0; c < kW; ++c) n += at(c, r) != 0x111111;
    return n;
  }
};

constexpr uint32_t kSelection = 0x8000FF;  // red 0x80, green 0, blue 0xFF

TEST(DigiZoom, SelectionBoxFollowsItsEdgeRulesAndStaysInsideTheSurface) {
  CHWAccelDigiZoom_Impl z;
  Pixels a;
  // Coordinates round to the nearest pixel, halves up: 5.6 becomes 6 and 20.5 becomes 21. Each
  // edge is two pixels thick and lies inside the box, so the left one covers columns 10 and 11 and
  // the right one 29 and 30.
  const double zoom[4] = {10.4, 5.6, 30.2, 20.5};  // x0 10, y0 6, x1 30, y1 21
  z.DrawSelectionBox({}, a.px(), zoom);
  struct Case {
    int col, row;
    bool painted;
  } cases[] = {{10, 12, true}, {11, 12, true}, {12, 12, false}, {9, 12, false},   // left edge: x0, x0 + 1
               {29, 12, true}, {30, 12, true}, {31, 12, false}, {28, 12, false},  // right edge: x1 - 1, x1
               {20, 6, true},  {20, 7, true},  {20, 8, false},  {20, 5, false},   // top: y0, y0 + 1
               {20, 20, true}, {20, 21, true}, {20, 22, false}, {20, 19, false},  // bottom: y1 - 1, y1
               {10, 21, true}};
  for (const Case& c : cases) EXPECT_EQ(a.at(c.col, c.row) == kSelection, c.painted) << c.col << "," << c.row;
  EXPECT_TRUE(a.outsideUntouched());

  // Right edge exactly p is drawn (clipped to the width); p + 1 is skipped.
  Pixels atP, pastP;
  // The right edge is compared with the row length of 48, not with the visible width of 40. At 48
  // the box is drawn as far as it is visible; at 49 it is dropped whole.
  const double edgeP[4] = {30, 2, double(Pixels::kP), 10};
  const double edgeP1[4] = {30, 2, double(Pixels::kP + 1), 10};
  z.DrawSelectionBox({}, atP.px(), edgeP);
  z.DrawSelectionBox({}, pastP.px(), edgeP1);
  EXPECT_GT(atP.painted(), 0);
  EXPECT_TRUE(atP.outsideUntouched());
  EXPECT_EQ(pastP.painted(), 0);

  // Past the last row and from negative coordinates: nothing outside.
  Pixels low, negative;
  // A box that leaves the surface at the bottom or top left is clipped, not dropped: its left edge
  // still reaches the last row, 29, and the other box's right edge still shows at column 20.
  const double pastBottom[4] = {5, 20, 35, 45};
  const double fromNegative[4] = {-10, -8, 20, 12};
  z.DrawSelectionBox({}, low.px(), pastBottom);
  z.DrawSelectionBox({}, negative.px(), fromNegative);
  EXPECT_TRUE(low.outsideUntouched());
  EXPECT_TRUE(negative.outsideUntouched());
  EXPECT_EQ(low.at(5, 29), kSelection);
  EXPECT_EQ(negative.at(20, 5), kSelection);
}

TEST(DigiZoom, MinimapFramedRectangleAndCodes) {
  CHWAccelViewDraw draw;
  Pixels a;
  const RECT picture{0, 0, 40, 30};
  const double zoom[4] = {0.25, 0.25, 0.75, 0.75};
  // The zoom corners are fractions of the picture. Code 303 draws the small map at the top right,
  // while 304, at the end of this test, draws nothing.
  draw.DrawZoomMark(picture, a.px(), zoom, 303);
  // Frame (32..39, 0..6), zoomed area (33..37, 1..4).
  EXPECT_EQ(a.at(32, 3), 0xA0A0A0u);
  EXPECT_EQ(a.at(39, 3), 0xA0A0A0u);
  EXPECT_EQ(a.at(35, 0), 0xA0A0A0u);
  EXPECT_EQ(a.at(35, 6), 0xA0A0A0u);
  EXPECT_EQ(a.at(33, 2), 0xFF8000u);  // red 0xFF, green 0x80, blue 0
  EXPECT_EQ(a.at(35, 1), 0xFF8000u);
  EXPECT_EQ(a.at(35, 3), 0x111111u);  // inside stays
  EXPECT_TRUE(a.outsideUntouched());

  Pixels framed;
  // Here the corners are pixels, and only the outline is drawn: (6, 6) lies inside and keeps its
  // value.
  const int32_t rect[4] = {2, 3, 12, 9};
  draw.DrawFramedRect(picture, framed.px(), rect, 0);
  EXPECT_EQ(framed.at(2, 5), 0x23EDF8u);
  EXPECT_EQ(framed.at(6, 3), 0x23EDF8u);
  EXPECT_EQ(framed.at(6, 6), 0x111111u);

  Pixels none;
  draw.DrawZoomMark(picture, none.px(), zoom, 304);
  EXPECT_EQ(none.painted(), 0);
}

class DrawParts : public d3dtest::DeviceTest {
 protected:
  // The draw object can hold fonts and icons made on the device, so it goes before the device
  // does.
  void Release() override { draw_.reset(); }
  std::unique_ptr<CHWAccelViewDraw> draw_ = std::make_unique<CHWAccelViewDraw>();
};

TEST_F(DrawParts, TitleBandAndTintWriteOnlyTheirRows) {
  auto s = Surface(36, 20);  // rows of 36 pixels in a 48-pixel pitch
  Fill(s.Get(), 0xFF102030);
  // The band covers the rows above the rectangle's top, 0 to 5, not the rectangle itself.
  draw_->FillTitleBand(s.Get(), RECT{0, 6, 36, 15});
  draw_->TintEventArea(s.Get(), RECT{4, 8, 10, 12});
  const auto px = Read(s.Get());
  for (int row = 0; row < 20; ++row)
    for (int col = 0; col < 36; ++col) {
      const uint32_t p = px[size_t(row * 36 + col)] & 0xFFFFFF;
      // The tint stays strictly inside its rectangle, columns 5 to 9 and rows 9 to 11, and sets
      // red to full while green and blue keep their values: 0x102030 becomes 0xFF2030.
      const bool band = row < 6, tint = !band && row > 8 && row < 12 && col > 4 && col < 10;
      const uint32_t want = band ? 0xFFFFFF : tint ? 0xFF2030 : 0x102030;
      ASSERT_EQ(p, want) << col << "," << row;
    }
  // A tint reaching past the surface writes nothing outside it.
  draw_->TintEventArea(s.Get(), RECT{-5, -5, 100, 100});
  EXPECT_EQ(Read(s.Get())[0] & 0xFF0000, 0xFF0000u);
}

TEST_F(DrawParts, FontsFollowTheirHeightAndTheDevice) {
  draw_->SetDevice(device_.Get());
  CHWAccelFont_Impl& fonts = draw_->Fonts();
  draw_->EnsureFont(100, 14);
  // The same slot and height again must not make a second font; a new height replaces the font
  // inside the existing entry.
  draw_->EnsureFont(100, 14);
  EXPECT_EQ(fonts.Created(), 1);
  CHWAccelFont_Impl::Entry* first = fonts.FindFont(100);
  draw_->EnsureFont(100, 16);
  EXPECT_EQ(fonts.Created(), 2);
  EXPECT_EQ(fonts.FindFont(100), first) << "the same entry, a new font";
  EXPECT_EQ(first->height, 16);
  draw_->EnsureFont(101, 16);
  draw_->EnsureFont(103, 11);
  ASSERT_EQ(fonts.Created(), 4);

  // Slot 103 is drawn once; the others with four outline passes first.
  auto target = Surface(100, 30);
  device_->SetRenderTarget(0, target.Get());
  const int before = fonts.Passes();
  draw_->DrawText(103, "A", D3DXCOLOR(1, 1, 1, 1), RECT{0, 0, 100, 30});
  EXPECT_EQ(fonts.Passes(), before + 1);
  draw_->DrawText(100, "A", D3DXCOLOR(1, 1, 1, 1), RECT{0, 0, 100, 30});
  // One pass for slot 103 and five for slot 100, four for the outline and one for the text, make
  // six.
  EXPECT_EQ(fonts.Passes(), before + 6);

  // Another device: every slot and icon is made again on it.
  draw_->EnsureIcons(16);
  const int loads = draw_->Icons().Loads();
  ComPtr<IDirect3DDevice9Ex> other;
  ASSERT_EQ(plat::d3d9::CreateDevice(other.Receive()), D3D_OK);
  draw_->SetDevice(other.Get());
  // Fonts and icons belong to the device they were made on, so the change empties the slots. The
  // three fonts asked for again raise the count from 4 to 7, and the icons need four more loads.
  EXPECT_EQ(fonts.FindFont(101), nullptr);
  EXPECT_FALSE(draw_->Icons().Has(208));
  draw_->EnsureFont(100, 16);
  draw_->EnsureFont(101, 16);
  draw_->EnsureFont(103, 11);
  EXPECT_EQ(fonts.Created(), 7);
  draw_->EnsureIcons(16);
  EXPECT_EQ(draw_->Icons().Loads(), loads + 4);
  // Lets go of the second device while it still exists: draw_ outlives this local pointer.
  draw_->SetDevice(nullptr);
}

TEST_F(DrawParts, IconCodesLoadTheirBitmapsAndDrawScaledAtThePosition) {
  EXPECT_EQ(CHWAccelIcon_Impl::ResourceOf(203), 289);
  EXPECT_EQ(CHWAccelIcon_Impl::ResourceOf(206), 216);
  EXPECT_EQ(CHWAccelIcon_Impl::ResourceOf(207), 216);
  EXPECT_EQ(CHWAccelIcon_Impl::ResourceOf(208), 214);
  EXPECT_EQ(CHWAccelIcon_Impl::ResourceOf(209), 375);
  EXPECT_EQ(CHWAccelIcon_Impl::ResourceOf(210), 0);
  draw_->SetDevice(device_.Get());
  CHWAccelIcon_Impl& icons = draw_->Icons();
  // Code 210 has no bitmap, as its resource number 0 shows, so the load fails. Loads counts
  // attempts, including failed ones.
  icons.EnsureIcon(210, 16);
  EXPECT_FALSE(icons.Has(210));
  const int loads = icons.Loads();
  icons.EnsureIcon(210, 16);
  EXPECT_EQ(icons.Loads(), loads + 1) << "a failed load is tried again";

  auto target = Surface(60, 50);
  Fill(target.Get(), 0xFF000000);
  device_->SetRenderTarget(0, target.Get());
  icons.EnsureIcon(207, 24);  // the sensor: an orange disc
  draw_->BeginDraw();
  draw_->DrawIcon(207, 0, 0, 24, RECT{}, POINT{10, 7});
  draw_->EndDraw();
  const auto px = Read(target.Get());
  // The start values are outside the surface, so if no pixel is red enough, right - left is -100
  // and the size checks fail.
  int left = 99, right = -1, top = 99, bottom = -1;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 60; ++x)
      if (((px[size_t(y * 60 + x)] >> 16) & 0xFF) > 100) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // The 16 x 16 disc (14 across) scaled by 1.5 at (10, 7): about 21 pixels across.
  EXPECT_GE(left, 10);
  // An icon of 24 pixels placed at (10, 7) can reach column 33 and row 30 at most.
  EXPECT_LE(right, 33);
  EXPECT_GE(top, 7);
  EXPECT_LE(bottom, 30);
  EXPECT_GE(right - left, 18);
  EXPECT_GE(bottom - top, 18);
  // The icon colour takes blue down to 120/255.
  draw_->SetDevice(nullptr);
}

TEST(Lines, CentreCrossAndCentreRectanglePoints) {
  CHWAccelLine_Impl lines;
  // Kind 1 is the centre cross: points 0 to 10 run across, from x 276.67 to 383.33 at y 259, and
  // points 11 to 21 run down, from y 200 to 320 at x 329. The offsets 10 and 20 are included.
  lines.SetGeometry(640, 480, 10, 20, 1);
  ASSERT_EQ(lines.Count(), 22);
  EXPECT_FLOAT_EQ(lines.Points()[0].x, 640.0f / 60 * 25 + 10);
  EXPECT_FLOAT_EQ(lines.Points()[0].y, 480.0f / 2 - 1 + 20);
  EXPECT_FLOAT_EQ(lines.Points()[10].x, 640.0f / 60 * 35 + 10);
  EXPECT_FLOAT_EQ(lines.Points()[11].x, 640.0f / 2 - 1 + 10);
  EXPECT_FLOAT_EQ(lines.Points()[11].y, 480.0f / 40 * 15 + 20);
  EXPECT_FLOAT_EQ(lines.Points()[21].y, 480.0f / 40 * 25 + 20);
  // Only the x offset differs from the first call, and the points stay as they were; a caller that
  // moves the picture sideways alone does not get new ones.
  lines.SetGeometry(640, 480, 11, 20, 1);
  EXPECT_FLOAT_EQ(lines.Points()[0].x, 640.0f / 60 * 25 + 10) << "x alone does not move the points";
  // Kind 2 is the centre rectangle, from 3/8 to 5/8 of each side: 240 to 400 and 180 to 300.
  // Unlike the cross, it does not add the offsets.
  lines.SetGeometry(640, 480, 10, 20, 2);
  ASSERT_EQ(lines.Count(), 5);
  EXPECT_FLOAT_EQ(lines.Points()[0].x, 240);
  EXPECT_FLOAT_EQ(lines.Points()[0].y, 180);
  EXPECT_FLOAT_EQ(lines.Points()[2].x, 400);
  EXPECT_FLOAT_EQ(lines.Points()[2].y, 300);
}

TEST_F(DrawParts, CentreCrossDrawsAlternatingSegmentsWithAGap) {
  auto target = Surface(120, 90);
  Fill(target.Get(), 0xFF000000);
  device_->SetRenderTarget(0, target.Get());
  draw_->SetDevice(device_.Get());
  // With a width of 120 the cross runs from x = 120 / 60 * 25 = 50 to 120 / 60 * 35 = 70, which is
  // the range scanned below.
  draw_->SetMarkGeometry(120, 80, 0, 0, 1);
  draw_->DrawCrossMark();
  const auto px = Read(target.Get());
  const int row = 39;  // 80 / 2 - 1
  int grey = 0, white = 0;
  for (int x = 50; x < 70; ++x) {
    const uint32_t g = (px[size_t(row * 120 + x)] >> 8) & 0xFF;
    // Green alone tells the two segment colours apart on the black ground; ranges are used so that
    // small differences in shade still count.
    grey += g > 100 && g < 160;
    white += g > 230;
  }
  EXPECT_GT(grey, 0);
  EXPECT_GT(white, 0);
  draw_->SetDevice(nullptr);
}

}  // namespace
