/*
 * Checks the caption and marks surfaces that lie over the picture: when each is repainted, and
 * what pixels it then holds. A test edits record_, calls Update, and reads back either the set of
 * repainted surfaces or their pixels. The display, its node and cache_ live for the whole test
 * while the drawing context is new on each update, so what counts as unchanged depends on cache_
 * alone. Each Update therefore builds on the ones before it, and the order of steps within a test
 * matters.
 */
#include <set>

#include "render/resources.h"
#include "tests/render/display/display_fixture.h"

namespace vorn::render {
namespace {

class OverlayTest : public test::DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    HWND w = MakeWindow(0, 0, 640, 360);
    ASSERT_EQ(display_.CreateDisplay(w, 320, 180, 0, 0), S_OK);
    // The node belongs to display_; this is only a borrowed pointer, so display_ must not be
    // created again while a test uses it.
    node_ = display_.Monitors()[0].get();
    record_.width = 640;
    record_.height = 360;
    record_.captionFontHeight = 12;
    record_.textColour = RGB(255, 255, 255);
    std::strcpy(record_.fontFace, "Sans-serif");
  }
  // One overlay update on a fresh context, as ShowFrame makes per frame.
  std::set<int> Update(const LineMark* line = nullptr, bool highlight = false) {
    display_.SetEventHighlight(highlight);
    CMonitorDrawContext context(*node_, display_);
    // The cache carries the last painted inputs from one context to the next. With a new cache on
    // each call, every update would look like the first.
    context.UpdateOverlay(0, 0, 640, 360, record_, labels_, line, &cache_);
    std::set<int> painted;
    for (int i = 0; i < kCaptionSurfaces; ++i)
      if (context.Repainted(i)) painted.insert(i);
    return painted;
  }
  IDirectDrawSurface7* Caption(int i) { return node_->captions[i].Get(); }
  // Rows of a caption surface holding any pixel other than black.
  std::pair<int, int> InkRows(int i) {
    DDSURFACEDESC2 d;
    const auto bytes = Bytes(Caption(i), &d);
    int first = -1, last = -1;
    for (int y = 0; y < int(d.dwHeight); ++y)
      for (int x = 0; x < int(d.dwWidth); ++x)
        if (reinterpret_cast<const uint32_t*>(bytes.data() + y * d.lPitch)[x] & 0xFFFFFF) {
          if (first < 0) first = y;
          last = y;
          break;
        }
    return {first, last};
  }
  int CountColour(int i, uint32_t colour) {
    DDSURFACEDESC2 d;
    const auto bytes = Bytes(Caption(i), &d);
    int n = 0;
    for (int y = 0; y < int(d.dwHeight); ++y)
      for (int x = 0; x < int(d.dwWidth); ++x)
        n += (reinterpret_cast<const uint32_t*>(bytes.data() + y * d.lPitch)[x] & 0xFFFFFF) == colour;
    return n;
  }
  CDisplay display_;
  MonitorNode* node_ = nullptr;
  PanelDrawRecord record_;
  CaptionCache cache_;
  const SubCellLabel* labels_ = nullptr;
};

TEST_F(OverlayTest, OnlyChangedInputsRepaintAndTheFontCounts) {
  std::strcpy(record_.topLeftLine1, "Lobby");
  std::strcpy(record_.statusLine, "2026.12.31 02:00:00");
  std::strcpy(record_.topRightText, "REC 00:01");
  // The first update finds nothing cached. Surfaces 4 and 5 are not in the set, as no user caption
  // has been given yet.
  EXPECT_EQ(Update(), (std::set<int>{0, 1, 2, 3, 6}));
  EXPECT_TRUE(Update().empty());  // the same frame again
  std::strcpy(record_.statusLine, "2026.12.31 02:00:01");
  // Only the last digit of the status line changed, so its surface alone is repainted.
  EXPECT_EQ(Update(), std::set<int>{1});
  record_.captionFontHeight = 18;  // the font alone
  EXPECT_EQ(Update(), (std::set<int>{0, 1, 2, 3, 6}));
  std::strcpy(record_.fontFace, "DejaVu Serif");
  EXPECT_EQ(Update(), (std::set<int>{0, 1, 2, 3, 6}));
  LineMark line{0, 0, 1920, 1080, RGB(0, 255, 0), 3};
  EXPECT_EQ(Update(&line), std::set<int>{6});
  EXPECT_EQ(Update(&line), std::set<int>{6});  // a line mark repaints its layer every frame
}

TEST_F(OverlayTest, CaptionsGoneOrMovedToTheBandLeaveNothingBehind) {
  record_.leftUserCaption = "Gate 3 opened";
  std::strcpy(record_.topLeftLine1, "Lobby");
  Update();
  EXPECT_GT(CountColour(4, 0xFFFFFF), 0);
  record_.leftUserCaption = nullptr;  // removed: caption 4 repainted black
  // Taking the caption away counts as a change too: the surface must be painted once more, or the
  // old text would stay on the picture.
  EXPECT_EQ(Update(), std::set<int>{4});
  EXPECT_EQ(InkRows(4).first, -1);
  EXPECT_GT(CountColour(0, 0xFFFFFF), 0);
  record_.captionFontHeight = 0;  // the panel now draws its captions in its band
  Update();
  for (int i = 0; i < kCaptionSurfaces; ++i) EXPECT_EQ(InkRows(i).first, -1) << i;
  // Blanking happens once; the following update finds the empty state in the cache and paints
  // nothing.
  EXPECT_TRUE(Update().empty());
}

TEST_F(OverlayTest, TextsKeepTheirOutlineThroughTheBlackKeyAndBreakAtLineFeeds) {
  record_.textColour = RGB(0, 0, 0);
  std::strcpy(record_.topLeftLine1, "Lobby");
  Update();
  // Black text would vanish, since black is the transparent colour of these surfaces. Its outline
  // is 0x0A0A0A, near black but not equal to the key.
  const int outline = CountColour(0, 0x0A0A0A);
  EXPECT_GT(outline, 10);
  // Through the composition's black key the outline stays.
  std::vector<uint32_t> picture(320 * 180, 0x00FFFFFF);
  BITMAPINFOHEADER header;
  header.biWidth = 320, header.biHeight = 180, header.biBitCount = 32, header.biSizeImage = 320 * 180 * 4;
  record_.header = &header;
  record_.pixels = picture.data();
  record_.sourceWidth = 320, record_.sourceHeight = 180;
  ASSERT_EQ(display_.ShowFrame(&record_, nullptr), S_OK);
  DDSURFACEDESC2 d;
  const auto comp = Bytes(node_->composition.Get(), &d);
  int seen = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) seen += (reinterpret_cast<const uint32_t*>(comp.data() + y * d.lPitch)[x] & 0xFFFFFF) == 0x0A0A0A;
  // On a white picture this colour can come only from the outline, so equal counts mean that no
  // outline pixel was keyed out or covered.
  EXPECT_EQ(seen, outline);

  record_.textColour = RGB(255, 255, 255);
  record_.topLeftLine1[0] = 0;
  record_.leftUserCaption = "A";
  Update();
  const auto one = InkRows(4);
  record_.leftUserCaption = "A\nA";
  Update();
  const auto two = InkRows(4);
  EXPECT_EQ(two.first, one.first);
  // The second line starts one font height plus 2 rows lower, 12 + 2 = 14, while the first line
  // stays in place.
  EXPECT_EQ(two.second - one.second, 12 + 2);
}

TEST_F(OverlayTest, MarksLayerGridBorderAndIconSizes) {
  record_.cellGridFlag = 1;
  // 0x81 has bits 0 and 7 set, the first and last of the eight 80-pixel cells across 640.
  record_.cellBits[0] = 0x81;
  Update();
  // Cells of 80 x 45: the first and last of row 0 hatched red, the others framed grey.
  auto at = [&](int x, int y) { return At(Caption(6), x, y); };
  int red = 0;
  // Columns 40 and 600 run through the middle of cells 0 and 7. The hatching crosses them only on
  // some rows, so red rows are counted instead of expecting each one.
  for (int y = 1; y < 44; ++y) red += at(40, y) == 0xFF0000u || at(600, y) == 0xFF0000u;
  EXPECT_GT(red, 4);
  for (int y = 1; y < 44; ++y) EXPECT_NE(at(320, y), 0xFF0000u);
  EXPECT_EQ(at(80, 20), 0xB2B2B2u);
  EXPECT_EQ(at(320, 0), 0xB2B2B2u);

  record_.cellGridFlag = 0;
  record_.redBorder = 1;
  Update();
  // The border is 4 pixels wide: columns 0 to 3 and 636 to 639 are red, 4 and 635 are not.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(at(x, 180), 0xFF0000u) << x;
  EXPECT_EQ(at(4, 180), 0u);
  EXPECT_EQ(at(636, 180), 0xFF0000u);
  EXPECT_EQ(at(639, 180), 0xFF0000u);
  EXPECT_EQ(at(635, 180), 0u);

  // A white 16 x 16 icon shows as s x s: 16 at f = 12, 24 at f = 18.
  std::vector<uint32_t> white(256, 0x00FFFFFF);
  HBITMAP image = CreateBitmap(16, 16, 1, 32, white.data());
  HBITMAP mask = CreateBitmap(16, 16, 1, 32, white.data());
  record_.redBorder = 0;
  record_.statusMarks[0] = {1, image, mask};
  for (int f : {12, 18}) {
    record_.captionFontHeight = f;
    Update();
    const int s = f == 12 ? 16 : 24;
    // The status line is left empty, since its white text would land on the same surface and add
    // to the count. What remains is the icon, 16 * 16 = 256 or 24 * 24 = 576 pixels.
    EXPECT_EQ(CountColour(1, 0xFFFFFF), s * s) << f;
  }
  DeleteObject(image);
  DeleteObject(mask);
}

TEST_F(OverlayTest, ShadedDiscSizesAndSteps) {
  // One more than the table's side of 128: the disc is not drawn at all.
  record_.disc = {1, 0, 129, 129, RGB(200, 100, 0)};
  Update();
  EXPECT_EQ(InkRows(6).first, -1);
  record_.disc = {1, 0, 64, 64, RGB(200, 100, 0)};
  Update();
  const uint8_t* table = DiscTable();
  int checked = 0;
  for (int j = 0; j < 64; j += 5)
    for (int i = 0; i < 64; i += 5) {
      // A disc of 64 uses each second row and column of the 128-wide table, so pixel i, j reads
      // entry 2i, 2j. The value 255 marks points outside the disc, which stay black.
      const uint8_t a = table[(2 * j) * 128 + 2 * i];
      const uint32_t p = At(Caption(6), i, j);
      if (a == 255) {
        EXPECT_EQ(p, 0u);
        continue;
      }
      // Red runs from half the given colour, 200 / 2 = 100, up to 255 as the table value grows.
      // For 123 it is 100 + 155 * 123 / 255 = 174.
      const uint32_t r = 100 + (255 - 100) * a / 255;
      EXPECT_EQ(p >> 16, r) << i << "," << j;
      ++checked;
    }
  EXPECT_GT(checked, 50);
  // The sample rows of the table.
  const uint8_t row64[8] = {255, 123, 112, 95, 73, 48, 21, 0};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(table[64 * 128 + 16 * c], row64[c]) << c;
  record_.disc = {1, 0, 0, 0, 0};
  Update();  // nothing, no division
  EXPECT_EQ(InkRows(6).first, -1);
}

}  // namespace
}  // namespace vorn::render

namespace vorn::render {
namespace {

TEST_F(OverlayTest, SurfaceHelpersKeyFillPaintAndWrite) {
  CMonitorDrawContext context(*node_, display_);
  EXPECT_EQ(context.ColorToSurfaceValue(RGB(1, 2, 3)), 0x010203u);
  int shift = 0, bits = 0;
  // The green mask starts at bit 8 and is 8 bits wide.
  CMonitorDrawContext::MaskShift(0x0000FF00, &shift, &bits);
  EXPECT_EQ(shift, 8);
  EXPECT_EQ(bits, 8);
  ASSERT_EQ(context.FillWithColorKey(RGB(9, 8, 7)), S_OK);
  EXPECT_EQ(At(node_->video.Get(), 5, 5), 0x090807u);
  EXPECT_EQ(context.PaintBitmap(nullptr, 0, 0), E_INVALIDARG);
  std::vector<uint32_t> red(4, 0x00FF0000);
  HBITMAP two = CreateBitmap(2, 2, 1, 32, red.data());
  ASSERT_EQ(context.PaintBitmap(two, 10, 10), S_OK);  // stretched to 10 x 10
  // Sizes of 10 x 10 cover pixels 0 to 9; pixel 10, 10 must keep the fill from before.
  EXPECT_EQ(At(node_->video.Get(), 9, 9), 0xFF0000u);
  EXPECT_EQ(At(node_->video.Get(), 10, 10), 0x090807u);
  DeleteObject(two);
  EXPECT_EQ(context.PaintBitmapResource(12345), E_INVALIDARG);
  EXPECT_EQ(context.PaintBitmapResource(278), S_OK);

  ASSERT_EQ(display_.ShowStatusMessage(0, "No Video", "", "192.168.0.9"), S_OK);
  DDSURFACEDESC2 d;
  const auto bytes = Bytes(node_->video.Get(), &d);
  int lit5 = 0, lit18 = 0;
  // The text lines start 13 rows apart, at 5 and 18; each band of 11 rows is searched for lit
  // pixels.
  for (int y = 5; y < 16; ++y)
    for (int x = 5; x < 80; ++x) lit5 += (reinterpret_cast<const uint32_t*>(bytes.data() + y * d.lPitch)[x] & 0xFFFFFF) != 0;
  for (int y = 18; y < 29; ++y)
    for (int x = 5; x < 80; ++x) lit18 += (reinterpret_cast<const uint32_t*>(bytes.data() + y * d.lPitch)[x] & 0xFFFFFF) != 0;
  EXPECT_GT(lit5, 10);
  EXPECT_GT(lit18, 10);  // the third line moved up into the empty second's place
}

}  // namespace
}  // namespace vorn::render
