#include "render/hw_accel_view_mng.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/render/d3d9/d3d9_fixture.h"

namespace {

using namespace vorn::render;
using d3dtest::ComPtr;

// Records every text, icon and mark call with its rectangle; draws through
// the real parts as well.
class Recording : public CHWAccelViewDraw {
 public:
  struct Call {
    std::string what;
    // The slot argument for texts, the code argument for icons and zoom marks, and 0 for the other
    // calls.
    int slot = 0;
    // The drawn string for texts, the icon size in decimal for icons, and empty for the rest.
    std::string text;
    RECT rect{};
    D3DCOLOR colour = 0;
  };
  std::vector<Call> calls;
  void DrawText(int32_t slot, const char* text, const D3DXCOLOR& colour, const RECT& rect) override {
    calls.push_back({"text", slot, text, rect, D3DCOLOR(colour)});
    CHWAccelViewDraw::DrawText(slot, text, colour, rect);
  }
  void DrawIcon(int32_t code, int32_t a, int32_t b, int32_t size, const RECT& r, POINT at) override {
    // The rectangle is rebuilt from the icon's position and size, since the one passed in is not
    // the icon's own box: a size of 16 at (5, 208) is logged as {5, 208, 21, 224}.
    calls.push_back({"icon", code, std::to_string(size), RECT{at.x, at.y, at.x + size, at.y + size}, 0});
    CHWAccelViewDraw::DrawIcon(code, a, b, size, r, at);
  }
  void DrawZoomMark(const RECT& p, const LockedPixels& px, const double z[4], int32_t code) override {
    calls.push_back({"zoom", code, "", p, 0});
    CHWAccelViewDraw::DrawZoomMark(p, px, z, code);
  }
  void FillTitleBand(IDirect3DSurface9* s, const RECT& r) override {
    // Logged before the real part runs, as in the other overrides, so the entry is there even if
    // the base call throws, and the log keeps the order in which calls were entered.
    calls.push_back({"band", 0, "", r, 0});
    CHWAccelViewDraw::FillTitleBand(s, r);
  }
  void TintEventArea(IDirect3DSurface9* s, const RECT& r) override {
    calls.push_back({"tint", 0, "", r, 0});
    CHWAccelViewDraw::TintEventArea(s, r);
  }
  void BeginDraw() override {
    Call begin;
    begin.what = "begin";
    calls.push_back(begin);
    CHWAccelViewDraw::BeginDraw();
  }
  // Finds the first text call with this exact string, passing over draws in 0xFF0A0A0A so that a
  // string drawn in that colour as well as its own is reported with its own. The pointer leads
  // into the vector, so it must not be used after the log is cleared or grows. Null means no such
  // draw.
  const Call* Text(const std::string& text) const {
    for (const Call& c : calls)
      if (c.what == "text" && c.text == text && c.colour != 0xFF0A0A0A) return &c;
    return nullptr;
  }
  int Count(const std::string& what) const {
    int n = 0;
    for (const Call& c : calls) n += c.what == what;
    return n;
  }
};

// Cuts the text to the field and always leaves a terminator. The "%s" keeps percent signs in the
// text literal, which the format directive test relies on.
void Set(char* field, size_t size, const char* text) { std::snprintf(field, size, "%s", text); }
// Takes the size with sizeof, so the field must be a real array; for a pointer it would be the
// pointer's size.
#define SET(f, t) Set(f, sizeof f, t)

// Holds the surfaces, the recording parts, the manager and a record for a plain 320x240 picture
// with no texts or marks set, so a test sets just what it wants to see drawn.
class Manager : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    source_ = Surface(320, 240);
    Fill(source_.Get(), 0xFF406080);
    // Larger than the picture by 10 in each direction, so pixel indexes into this surface step by
    // 330 per row, not 320.
    dest_ = Surface(330, 250);
    // Captions land in the device's current render target, so it has to be this surface before any
    // Compose; the snapshot test checks that it is bound again afterwards.
    device_->SetRenderTarget(0, dest_.Get());
    draw_ = std::make_shared<Recording>();
    manager_ = std::make_unique<CHWAccelView_Mng>(draw_);
    manager_->AttachDevice(device_.Get());
    manager_->SetTarget(dest_.Get(), source_.Get(), RECT{0, 0, 320, 240});
    r_.width = 320, r_.height = 240;
    r_.sourceWidth = 320, r_.sourceHeight = 240;
    r_.pictureRect = {0, 0, 320, 240};
    r_.captionFontHeight = 12;
    r_.textColour = RGB(255, 255, 0);
  }
  // Gives up the manager before the parts and surfaces it was set up with, and leaves no reference
  // in the fixture.
  void Release() override {
    manager_.reset();
    draw_.reset();
    source_.Reset();
    dest_.Reset();
  }
  ComPtr<IDirect3DSurface9> source_, dest_;
  std::shared_ptr<Recording> draw_;
  std::unique_ptr<CHWAccelView_Mng> manager_;
  PanelDrawRecord r_;
};

TEST(ManagerValues, IconSizeAndSnapshotMetrics) {
  // Both pairs are four thirds of the font height: 12 * 4 / 3 = 16 and 18 * 4 / 3 = 24.
  EXPECT_EQ(CHWAccelView_Mng::IconSize(12), 16);
  EXPECT_EQ(CHWAccelView_Mng::IconSize(18), 24);
  struct Case {
    int w, h, f, m;
  } cases[] = {
      {1920, 600, 27, 45}, {1280, 1080, 27, 45}, {704, 480, 12, 15}, {1280, 720, 18, 28}, {1280, 1079, 18, 28}};
  // The cases pin the edges. 1280x1080 gets the large font and 1280x1079 the middle one, so a
  // height of 1080 is enough by itself; 1920x600 shows that a width of 1920 is enough too.
  for (const Case& c : cases) {
    int f = 0, m = 0;
    CHWAccelView_Mng::SnapshotMetrics(c.w, c.h, &f, &m);
    EXPECT_EQ(f, c.f) << c.w << "x" << c.h;
    EXPECT_EQ(m, c.m) << c.w << "x" << c.h;
  }
}

TEST_F(Manager, TextsIconsAndMarksGoWhereTheirStepsPutThem) {
  SET(r_.topLeftLine1, "Site");
  SET(r_.topLeftLine2, "CH1 Gate");
  SET(r_.topLeftLine3, "Tampered");
  SET(r_.statusLine, "2026.12.31 10:00:00");
  SET(r_.topRightText, "REC");
  SET(r_.bottomLeftText, "BL");
  SET(r_.bottomRightLine1, "25fps");
  SET(r_.bottomRightLine2, "U2");
  SET(r_.statusText, "S1");
  SET(r_.statusText2, "F");
  SET(r_.largeText1, "Flame Detected");
  r_.mark1On = r_.mark2On = r_.mark3On = 1;
  const char* left = "left";
  r_.leftUserCaption = left;
  manager_->Compose(r_, 0, nullptr, nullptr);
  // Font height, icon size, margin, left offset, picture right and bottom, and the height of the
  // large text, which is a sixth of the picture: 240 / 6 = 40. With these, bottomY is 223 and lowY
  // is 208.
  const int H = 12, S = 16, m = 5, X0 = 5, R = 320, B = 240, E = 240 / 6;
  const int bottomY = B - H - 5, lowY = 240 - 2 * H - 8;
  // Texts on the right are placed by their left edge, counting half the font height per character:
  // "REC" starts at 320 - 3 * 6 - 12 - 3 = 287. The large text is centred the same way: 14
  // characters of 20 make 280, so it starts at 160 - 140 + 5 = 25. The right bound is the picture
  // edge in each row.
  struct Expect {
    const char* text;
    int slot;
    RECT rect;
  } table[] = {
      {"Site", 100, {X0, m, R, m + H}},
      {"CH1 Gate", 100, {X0, m + H + 4, R, m + H + 4 + H}},
      {"Tampered", 100, {X0, m + H + 4 + H, R, m + H + 4 + 2 * H}},
      {"2026.12.31 10:00:00", 100, {X0 + m, bottomY, R, bottomY + H}},
      {"left", 100, {X0 + 5, 3 * H + 5, R, bottomY + H}},
      {"REC", 100, {320 - 3 * (H / 2) - H - 3, m, R, H + m}},
      {"BL", 100, {15, bottomY, R, bottomY + H}},
      {"25fps", 100, {320 - 5 * (H / 2) + X0 - 6, bottomY, R, bottomY + H}},
      {"U2", 100, {320 - 2 * (H / 2) + X0 - 4, lowY, R, lowY + H}},
      {"S1", 101, {m + 2 * S + X0, lowY, R, lowY + H}},
      {"F", 101, {2 * (H / 2) + 2 * S + 7 + X0, lowY, R, lowY + H}},
      {"Flame Detected", 102, {320 / 2 - (E / 2 * 14) / 2 + X0, 240 / 2 - 10, R, lowY + H}},
  };
  for (const Expect& e : table) {
    const Recording::Call* c = draw_->Text(e.text);
    ASSERT_TRUE(c) << e.text;
    EXPECT_EQ(c->slot, e.slot) << e.text;
    EXPECT_EQ(c->rect, e.rect) << e.text;
  }
  EXPECT_EQ(draw_->Text("Tampered")->colour, 0xFFFF0000u);
  // RGB keeps red in the lowest byte while D3DCOLOR has it in bits 16 to 23, so yellow matches
  // only if the channels are reordered and the alpha is made opaque.
  EXPECT_EQ(draw_->Text("Site")->colour, 0xFFFFFF00u);
  const int iconTop = B - H - S - 4;
  std::vector<std::pair<int, RECT>> icons;
  for (const auto& c : draw_->calls)
    if (c.what == "icon") icons.push_back({c.slot, c.rect});
  ASSERT_EQ(icons.size(), 3u);
  // The order is checked as well as the place, since the entries are in call order: codes 208, 207
  // and 203 start at x 5, 21 and 33, all at y 208.
  EXPECT_EQ(icons[0], (std::pair{208, RECT{m, iconTop, m + S, iconTop + S}}));
  EXPECT_EQ(icons[1], (std::pair{207, RECT{m + S, iconTop, m + 2 * S, iconTop + S}}));
  EXPECT_EQ(icons[2], (std::pair{203, RECT{m + S + 2 * (H / 2), iconTop, m + 2 * S + 2 * (H / 2), iconTop + S}}));
  EXPECT_EQ(draw_->Count("tint"), 1);
  EXPECT_EQ(manager_->Drawn(), 1);
}

// Device texts fill their fields to the brim and may hold format directives:
// they are read bounded by their field and drawn as they stand.
TEST_F(Manager, RecordTextsAreReadBoundedAndDrawnAsText) {
  // The recorder builds its string up to a terminator, so a read that ran past the field would
  // give a longer string and miss the lookup for exactly sizeof characters.
  std::memset(r_.topLeftLine1, 'A', sizeof r_.topLeftLine1);  // no terminator
  SET(r_.topLeftLine2, "%s%n%x CH1");
  std::memset(r_.bottomRightLine1, 'B', sizeof r_.bottomRightLine1);
  manager_->Compose(r_, 0, nullptr, nullptr);
  EXPECT_TRUE(draw_->Text(std::string(sizeof r_.topLeftLine1, 'A')));
  EXPECT_TRUE(draw_->Text("%s%n%x CH1"));
  EXPECT_TRUE(draw_->Text(std::string(sizeof r_.bottomRightLine1, 'B')));
}

TEST_F(Manager, LabelsReplaceTheTopLeftLinesAndTheTitleBandRules) {
  SET(r_.topLeftLine1, "Site");
  SET(r_.topLeftLine2, "CH1");
  // Passing the array is what drops the two lines: they are gone even though the count says there
  // is nothing in it.
  SubCellLabel labels[1];
  manager_->Compose(r_, 0, labels, nullptr);  // labels with a count of 0
  EXPECT_FALSE(draw_->Text("Site"));
  EXPECT_FALSE(draw_->Text("CH1"));

  draw_->calls.clear();
  r_.titleBand = 1;  // with T = 0: no band, but the line in slot 103
  manager_->Compose(r_, 0, nullptr, nullptr);
  EXPECT_EQ(draw_->Count("band"), 0);
  const Recording::Call* c = draw_->Text("CH1");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->slot, 103);
  EXPECT_EQ(c->rect, (RECT{0, 2, 320, 15}));
  EXPECT_EQ(c->colour, 0xFF000000u);

  draw_->calls.clear();
  // With the picture starting at 20 there is room above it for the band, which gets a rectangle
  // starting at 20 - 5 = 15.
  r_.pictureRect = {0, 20, 320, 240};
  manager_->Compose(r_, 0, nullptr, nullptr);
  ASSERT_EQ(draw_->Count("band"), 1);
  // Being entry 0 also proves that the band is filled before the "begin" entry and before any
  // text.
  EXPECT_EQ(draw_->calls[0].rect, (RECT{0, 15, 320, 240}));
  const auto px = Read(dest_.Get());
  // Row 5 lies above the logged rectangle's top of 15, so the white area is above that rectangle.
  // Column 300 is far from the caption at the left.
  EXPECT_EQ(px[size_t(5 * 330 + 300)] & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(Manager, ZoomSourceIsRaisedToEvenAndKeptInsideThePicture) {
  r_.zoomMode = 1;
  // The left edge is 101 / 320 of 320, which is 101, an odd value that must go up to 102.
  r_.zoomRect[0] = 101.0 / 320, r_.zoomRect[1] = 0.25, r_.zoomRect[2] = 0.75, r_.zoomRect[3] = 0.75;
  manager_->Compose(r_, 0, nullptr, nullptr);
  EXPECT_EQ(manager_->ZoomSource().left, 102);
  EXPECT_EQ(draw_->Count("zoom"), 1);
  // The mark is the last call recorded, so nothing logged is drawn over it.
  EXPECT_EQ(draw_->calls.back().slot, 303);

  // A 721-wide picture zoomed to its right edge: 721 would become 722.
  auto odd = Surface(721, 481);
  manager_->SetTarget(dest_.Get(), odd.Get(), RECT{0, 0, 721, 481});
  r_.sourceWidth = 721, r_.sourceHeight = 481;
  // The right edge is 1.0 * 721 = 721 and the bottom 481, both odd and already on the border.
  // Raising them would leave the surface, so they have to stay as they are.
  r_.zoomRect[0] = 0.5, r_.zoomRect[1] = 0.5, r_.zoomRect[2] = 1.0, r_.zoomRect[3] = 1.0;
  EXPECT_NO_THROW(manager_->Compose(r_, 0, nullptr, nullptr));
  EXPECT_EQ(manager_->ZoomSource().right, 721);
  EXPECT_EQ(manager_->ZoomSource().bottom, 481);

  draw_->calls.clear();
  r_.oneToOne = 1;  // no zoom mark, the copy still zoomed
  manager_->Compose(r_, 0, nullptr, nullptr);
  EXPECT_EQ(draw_->Count("zoom"), 0);
  // The odd surface is a local that drops its reference when the test ends, while the manager
  // lives on until Release, so it is pointed back at the fixture's surface.
  manager_->SetTarget(dest_.Get(), source_.Get(), RECT{0, 0, 320, 240});
}

TEST_F(Manager, AFailedPictureCopyThrowsBeforeAnySceneOrLock) {
  r_.zoomMode = 2;
  plat::d3d9::SetFault(plat::d3d9::Fault::StretchRect, true);
  EXPECT_THROW(manager_->Compose(r_, 0, nullptr, nullptr), CHWAccelView_Mng::ERROR_TYPE);
  plat::d3d9::SetFault(plat::d3d9::Fault::StretchRect, false);
  // No "begin" entry means the copy comes before the scene is opened, so a throw leaves no open
  // scene behind.
  EXPECT_EQ(draw_->Count("begin"), 0);
  EXPECT_EQ(draw_->Count("zoom"), 0);
  // The count moves only for a Compose that gets through; the first test sees 1 after one good
  // call.
  EXPECT_EQ(manager_->Drawn(), 0);
  try {
    // EXPECT_THROW checks the type alone, so a second run catches the value. The fault stays on
    // from here through the snapshot below.
    plat::d3d9::SetFault(plat::d3d9::Fault::StretchRect, true);
    manager_->Compose(r_, 0, nullptr, nullptr);
  } catch (CHWAccelView_Mng::ERROR_TYPE e) {
    EXPECT_EQ(e, CHWAccelView_Mng::ERROR_STRETCH_VIEW);
  }
  const std::string path = d3dtest::TempPath("d3d_failed_snapshot.jpg");
  // A file left by an earlier run would make the check for no file fail.
  std::remove(path.c_str());
  r_.snapshotWidth = 320, r_.snapshotHeight = 240;
  EXPECT_THROW(manager_->SnapshotToFile("a", "b", r_, path.c_str()), CHWAccelView_Mng::ERROR_TYPE);
  plat::d3d9::SetFault(plat::d3d9::Fault::StretchRect, false);
  EXPECT_FALSE(std::filesystem::exists(path)) << "a failed snapshot writes no file";
}

// Counts pixels whose red is above 200, with right and bottom exclusive and w as the row length in
// pixels. The source fill 0xFF406080 has a red of 64 and is not counted, while the yellow captions
// have 255.
int Bright(const std::vector<uint32_t>& px, int w, RECT r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += ((px[size_t(y * w + x)] >> 16) & 0xFF) > 200;
  return n;
}

TEST_F(Manager, SnapshotThenComposeKeepsTheFramesCaptionsAndTheSnapshotItsOwn) {
  SET(r_.statusLine, "2026.12.31 10:00:00");
  SET(r_.snapshotLine, "Snapshot line");
  r_.snapshotWidth = 1280, r_.snapshotHeight = 1080;
  r_.snapshotTime = r_.snapshotCaption = r_.snapshotBand = 1;
  r_.mark1On = 1;  // an icon in the frame, none in the snapshot
  const std::string jpg = d3dtest::TempPath("d3d_snapshot.jpg"), bmp = d3dtest::TempPath("d3d_snapshot.bmp"),
                    upper = d3dtest::TempPath("d3d_snapshot_upper.BMP");
  manager_->SnapshotToFile("Site", "CH1", r_, jpg.c_str());
  const Recording::Call* title = draw_->Text("2026.12.31 10:00:00");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->slot, 104);
  // 1280x1080 has a margin of 45 and a font of 27, so the line spans rows 1035 to 1062. The
  // recorded slot is 104, where the same text in a frame uses 100.
  EXPECT_EQ(title->rect, (RECT{5, 1080 - 45, 320, 1080 - 45 + 27}));
  EXPECT_EQ(draw_->Count("icon"), 0);
  // The caller's render target is back: the frame's captions land in it.
  ComPtr<IDirect3DSurface9> target;
  ASSERT_EQ(device_->GetRenderTarget(0, target.Receive()), D3D_OK);
  EXPECT_EQ(target.Get(), dest_.Get());
  manager_->Compose(r_, 0, nullptr, nullptr);
  const auto px = Read(dest_.Get());
  EXPECT_GT(Bright(px, 330, RECT{10, 240 - 12 - 5, 150, 240 - 5}), 20) << "the frame's time text";

  // A PNM file opens with its size as text, so the first 20 bytes are enough.
  const std::string ppm = d3dtest::Shell("djpeg -pnm '" + jpg + "' | head -c 20");
  EXPECT_NE(ppm.find("1280 1100"), std::string::npos) << ppm;  // the band adds 20 rows
  manager_->SnapshotToFile("Site", "CH1", r_, bmp.c_str());
  EXPECT_EQ(d3dtest::Shell("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + bmp + "'"),
            "1280,1100\n");
  // The saved time text (bright) over the dark picture.
  const std::string raw = d3dtest::Shell("ffmpeg -v error -i '" + bmp + "' -f rawvideo -pix_fmt bgra - 2>/dev/null");
  ASSERT_EQ(raw.size(), size_t(1280 * 1100 * 4));
  std::vector<uint32_t> saved(size_t(1280 * 1100));
  std::memcpy(saved.data(), raw.data(), raw.size());
  EXPECT_GT(Bright(saved, 1280, RECT{5, 1080 - 45, 320, 1080 - 45 + 27}), 50);
  manager_->SnapshotToFile("Site", "CH1", r_, upper.c_str());
  std::ifstream f(upper, std::ios::binary);
  char magic[2] = {};
  f.read(magic, 2);
  // The casts matter where char is signed: 0xFF would compare as -1. FF D8 is the marker that
  // starts a JPEG file.
  EXPECT_EQ(uint8_t(magic[0]), 0xFF);  // "x.BMP" is written as JPEG
  EXPECT_EQ(uint8_t(magic[1]), 0xD8);
}

}  // namespace
