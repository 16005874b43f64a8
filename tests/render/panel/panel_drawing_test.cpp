/*
 * Drives the panel drawing through real windows of the platform layer, mostly with a counting
 * display in place of the renderer. The fixture's Picture builds a header and pixel buffer, Draw
 * hands them to DrawFrame, and the tests then look at the return value, the counts and the pixels
 * of the back buffer or window. A return of 0 does not prove that something was shown, so the
 * counts are checked beside it. The tests that read pixels use the actual display or switch the
 * renderer off to reach the GDI path.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/ddraw/ddraw.h"
#include "platform/ui/input.h"
#include "platform/ui/messages.h"
#include "render/panel_drawing.h"

namespace vorn::render {
namespace {

// Kept outside the display, because a display is thrown away and made again while the totals must
// go on.
struct Counts {
  int creates = 0;
  int shows = 0;
};

class CountingDisplay : public CDisplay {
 public:
  explicit CountingDisplay(Counts* counts) : counts_(counts) {}
  HRESULT CreateDisplay(HWND, int, int, float, float) override {
    ++counts_->creates;
    return S_OK;
  }
  HRESULT UpdatePictureRect(float, float) override { return S_OK; }
  // Copies the record, so that a test can read it after the draw call has returned. Labels may be
  // null, and the fifth is read only when there are more than four cells.
  HRESULT ShowFrame(PanelDrawRecord* record, const SubCellLabel* labels) override {
    ++counts_->shows;
    last = *record;
    if (labels && record->subCellCount > 4) label4 = labels[4];
    return S_OK;
  }
  PanelDrawRecord last;
  SubCellLabel label4;

 private:
  Counts* counts_;
};

class Host : public PanelDrawHost {
 public:
  void PostToPanel(UINT message, WPARAM, LPARAM) override { posted.push_back(message); }
  void StartTimer(UINT, UINT) override {}
  void StopStartupTimer() override {}
  void ClearStatusText() override {}
  void CountFrame() override { ++frames; }
  void EndProcess(int code) override { ended = code; }
  std::vector<UINT> posted;
  int frames = 0;
  // -1 means that EndProcess was not called.
  int ended = -1;
};

class PanelDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Test faults are global to the drawing layer, so those left by an earlier test are cleared
    // first.
    plat::ddraw::ResetTestFaults();
    ASSERT_TRUE(top_.Create(nullptr, {0, 0, 640, 480}, WS_VISIBLE));
    ASSERT_TRUE(panel_.Create(top_, {0, 0, 320, 240}, WS_CHILD | WS_VISIBLE));
    fields_.window = panel_;
    // 5 is one of the two states in which a frame is drawn; the first successful draw turns it
    // into 6.
    fields_.status = 5;
    fields_.frame.present = true;
    fields_.frame.keyFrame = true;
    drawing_ = std::make_unique<CPanelDrawing>(&fields_, &manager_, &host_);
    drawing_->SetDisplayFactory([this] {
      auto d = std::make_unique<CountingDisplay>(&counts_);
      // A plain pointer to the newest display, which the drawing object owns. It is good only
      // until the renderer is made again or the factory is replaced.
      display_ = d.get();
      return d;
    });
    drawing_->CreateBackBuffer(320, 240, false);
    Picture(352, 288, 32);
  }
  // Builds a mid-grey picture without row padding. At 12 bits the size is w * h plus half of that
  // for chroma: 704 x 480 gives 337920 + 168960 = 506880 bytes. The last argument goes into
  // biClrImportant.
  void Picture(int w, int h, int bits, DWORD important = 0) {
    header_ = BITMAPINFOHEADER{};
    header_.biWidth = w;
    header_.biHeight = h;
    header_.biBitCount = WORD(bits);
    header_.biClrImportant = important;
    header_.biSizeImage = DWORD(w * h * (bits == 12 ? 1 : bits / 8) + (bits == 12 ? w * h / 2 : 0));
    pixels_.assign(header_.biSizeImage, 0x40);
  }
  // Always passes resolution code 1; a test that needs another code calls DrawFrame itself.
  int Draw(bool redraw = false) { return drawing_->DrawFrame(&header_, pixels_.data(), 1, 0, 0, true, redraw, false); }

  plat::Window top_, panel_;
  PanelFields fields_;
  ManagerDrawSettings manager_;
  Host host_;
  Counts counts_;
  CountingDisplay* display_ = nullptr;
  // Declared after the fields, settings, host and counts that it points to, so it is destroyed
  // before them.
  std::unique_ptr<CPanelDrawing> drawing_;
  BITMAPINFOHEADER header_;
  std::vector<uint8_t> pixels_;
};

TEST_F(PanelDrawingTest, AspectFollowsTheMapOrThePictureSize) {
  // Pictures with few lines have their height doubled, 240 to 480 and 250 to 500. Others become
  // 16:9 or 4:3, or take a fixed pair such as 704 x 576 for 640 x 480.
  struct Case { int w, h; float aw, ah; } cases[] = {
      {720, 240, 720, 480}, {1280, 720, 16, 9}, {704, 480, 704, 480}, {640, 480, 704, 576},
      {4000, 3000, 4, 3}, {760, 250, 760, 500}, {1920, 1080, 16, 9}};
  for (const Case& c : cases) {
    drawing_->SetAspectForPicture(1, c.w, c.h);
    EXPECT_EQ(drawing_->AspectWidth(), c.aw) << c.w << "x" << c.h;
    EXPECT_EQ(drawing_->AspectHeight(), c.ah) << c.w << "x" << c.h;
  }
  // Each entry is a code, a width and a height. While the map has entries, the picture size passed
  // in is not used, as the 1 x 1 below shows.
  fields_.resolutionMap = {{4, 800, 600}, {7, 1024, 576}};
  drawing_->SetAspectForPicture(7, 1, 1);
  EXPECT_EQ(drawing_->AspectWidth(), 1024);
  drawing_->SetAspectForPicture(99, 1, 1);  // a code the map lacks takes entry 0
  EXPECT_EQ(drawing_->AspectWidth(), 800);
  fields_.resolutionMap = {{4, 0, 0}};
  drawing_->SetAspectForPicture(4, 0, 0);  // a zero size keeps the last aspect
  EXPECT_EQ(drawing_->AspectWidth(), 800);
  // The aspect kept is 800 x 600, the same 4:3 as 320 x 240, so the picture fills the area without
  // bars.
  drawing_->ComputePictureRect(320, 240);
  EXPECT_EQ(drawing_->PictureRect(), (RECT{0, 0, 320, 240}));
}

TEST_F(PanelDrawingTest, DrawStateMachine) {
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(counts_.creates, 1);
  EXPECT_EQ(counts_.shows, 1);
  EXPECT_EQ(fields_.status, 6);
  EXPECT_EQ(host_.frames, 1);

  // Only states 5 and 6 draw.
  fields_.status = 4;
  EXPECT_EQ(Draw(), -1);
  fields_.status = 6;

  // Redraws skip when the last frame came 1 to 29 stamp units after the last draw.
  for (uint64_t step : {0ull, 1ull, 29ull, 30ull}) {
    fields_.frame.stamp = 1000 * (step + 1);
    ASSERT_EQ(Draw(), 0);  // stores the stamp
    const int before = counts_.shows;
    fields_.frame.stamp += step;
    // A skipped redraw also returns 0; only the number of shows tells the two apart.
    EXPECT_EQ(Draw(true), 0);
    EXPECT_EQ(counts_.shows - before, step >= 1 && step <= 29 ? 0 : 1) << step;
  }

  // Drawing disabled: the picture is stored, nothing drawn.
  drawing_->SetDrawingEnabled(false);
  const int shows = counts_.shows;
  EXPECT_EQ(Draw(), -1);
  EXPECT_EQ(counts_.shows, shows);
  drawing_->SetDrawingEnabled(true);

  // Busy: another thread holds the drawing lock.
  std::atomic<bool> held{false}, release{false};
  std::thread other([&] {
    EnterCriticalSection(drawing_->Lock());
    held = true;
    while (!release) std::this_thread::yield();
    LeaveCriticalSection(drawing_->Lock());
  });
  while (!held) std::this_thread::yield();
  EXPECT_EQ(Draw(), -1);
  release = true;
  other.join();

  // Empty window.
  MoveWindow(panel_, 0, 0, 0, 0, FALSE);
  EXPECT_EQ(Draw(), -1);
}

// Drawing twice after each change shows that the first draw makes the renderer again and the
// second keeps it.
TEST_F(PanelDrawingTest, RendererIsMadeAgainOncePerChange) {
  ASSERT_EQ(Draw(), 0);
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(counts_.creates, 1);
  EXPECT_EQ(drawing_->DrawFrame(&header_, pixels_.data(), 2, 0, 0, false, false, false), 0);  // resolution code
  EXPECT_EQ(counts_.creates, 2);
  Picture(704, 480, 32);  // source size
  // Draw goes back to code 1, so the code and the source size change together, and still only one
  // renderer is made.
  Draw();
  Draw();
  EXPECT_EQ(counts_.creates, 3);
  Picture(704, 480, 12, 1);  // YV12
  Draw();
  Draw();
  EXPECT_EQ(counts_.creates, 4);
  plat::SetScreenSize(1280, 1024);  // screen size
  Draw();
  Draw();
  EXPECT_EQ(counts_.creates, 5);
  // The screen size is shared by the process, so it is put back for later tests.
  plat::SetScreenSize(1920, 1080);

  // Planes: 1920 x 1088 under a 1920 x 1080 header draws, 1920 x 1090 does not.
  Picture(1920, 1080, 12, 1);
  // The buffers are large enough for 1090 lines, so the refused case is refused for its height and
  // not for lack of data.
  std::vector<uint8_t> y(1920 * 1090), u(960 * 545), v(960 * 545);
  FramePlanes planes;
  planes.data[0] = y.data(), planes.data[1] = u.data(), planes.data[2] = v.data();
  planes.linesize[0] = 1920, planes.linesize[1] = planes.linesize[2] = 960;
  planes.width = 1920;
  // 1088 is 1080 rounded up to a multiple of 16, the height decoders commonly deliver for this
  // format.
  planes.height = 1088;
  const int before = counts_.shows;
  EXPECT_EQ(drawing_->DrawFramePlanes(&header_, &planes, 1, 0, 0, 0, false, false, false), 0);
  EXPECT_EQ(counts_.shows, before + 1);
  planes.height = 1090;
  EXPECT_EQ(drawing_->DrawFramePlanes(&header_, &planes, 1, 0, 0, 0, false, false, false), -1);
  EXPECT_EQ(counts_.shows, before + 1);
}

TEST_F(PanelDrawingTest, RedrawNeverReadsTheDecodersBuffer) {
  // The actual display replaces the counting one here, and it gets a desktop with one monitor to
  // work on.
  plat::ddraw::SetVirtualDesktop({RECT{0, 0, 1920, 1080}});
  drawing_->SetDisplayFactory([] { return std::make_unique<CDisplay>(); });
  ASSERT_EQ(Draw(), 0);
  auto windowPixel = [&] {
    HDC dc = GetDC(panel_);
    const COLORREF c = GetPixel(dc, 160, 120);
    ReleaseDC(panel_, dc);
    return c;
  };
  EXPECT_EQ(windowPixel(), RGB(0x40, 0x40, 0x40));
  std::fill(pixels_.begin(), pixels_.end(), 0x77);  // the decoder writes its next picture
  pixels_.clear();
  pixels_.shrink_to_fit();                            // or frees its buffer
  HDC dc = GetDC(panel_);
  // Blackens the window, so that the grey found after the redraw must have been painted anew.
  PatBlt(dc, 0, 0, 320, 240, BLACKNESS);
  ReleaseDC(panel_, dc);
  // A step of 100 lies outside the 1 to 29 units in which a redraw is skipped.
  fields_.frame.stamp += 100;
  drawing_->Redraw();  // from the renderer's own video surface
  EXPECT_EQ(windowPixel(), RGB(0x40, 0x40, 0x40));
  drawing_->ClearPicture();
  EXPECT_FALSE(drawing_->HasPicture());
  plat::ddraw::SetVirtualDesktop({});

  // The GDI path keeps a copy of its own and stretches it again on a resize.
  drawing_->SetRendererEnabled(false);
  Picture(160, 120, 32);
  ASSERT_EQ(Draw(), 0);
  // The new value differs from 0x40, so grey in the back buffer can come only from the copy.
  std::fill(pixels_.begin(), pixels_.end(), 0x77);
  fields_.frame.stamp += 100;
  MoveWindow(panel_, 0, 0, 300, 200, FALSE);
  drawing_->ResizeBackBuffer();
  EXPECT_EQ(GetPixel(drawing_->BackBuffer(), 150, 100), RGB(0x40, 0x40, 0x40));
}

TEST_F(PanelDrawingTest, GdiPathTintsACopyCentresAndHoldsBackMarkedPictures) {
  drawing_->SetRendererEnabled(false);
  manager_.division = 1;
  // (B, G, R) = (10, 20, 30) tinted: (5, 10, 142).
  Picture(160, 120, 24);
  // Each channel is mixed evenly with pure red: 10 / 2 = 5, 20 / 2 = 10 and (30 + 255) / 2 = 142,
  // fractions dropped.
  for (size_t i = 0; i < pixels_.size(); i += 3) pixels_[i] = 10, pixels_[i + 1] = 20, pixels_[i + 2] = 30;
  fields_.eventHighlight2 = true;
  fields_.eventMap[0] = 0x7300;  // type 115: flame
  fields_.eventMapCount = 1;
  fields_.frame.eventMask = 1;
  fields_.captionFlags[4] = 0;
  drawing_->ToggleOneToOne();
  // Kept to show that the tint is applied to a copy and the caller's buffer is left as it was.
  const auto keep = pixels_;
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(pixels_, keep);
  HDC back = drawing_->BackBuffer();
  // One-to-one: (320 - 160) / 2 = 80 across, (240 - 120) / 2 = 60 down.
  EXPECT_EQ(GetPixel(back, 80 + 5, 60 + 50), RGB(142, 10, 5));
  // Column 79 is the last one left of the centred picture and must stay black.
  EXPECT_EQ(GetPixel(back, 79, 60 + 50), RGB(0, 0, 0));
  HDC window = GetDC(panel_);
  EXPECT_EQ(GetPixel(window, 85, 110), RGB(142, 10, 5));
  ReleaseDC(panel_, window);

  // biClrImportant 1: into the back buffer, not onto the window.
  fields_.eventHighlight2 = false;
  Picture(160, 120, 24, 1);
  std::fill(pixels_.begin(), pixels_.end(), 0xC0);
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(GetPixel(back, 85, 110), RGB(0xC0, 0xC0, 0xC0));
  window = GetDC(panel_);
  // The window still shows the tinted picture before, while the back buffer already holds the new
  // one.
  EXPECT_EQ(GetPixel(window, 85, 110), RGB(142, 10, 5));
  ReleaseDC(panel_, window);

  // A gapless 24-bit picture 90 wide (rows of 270 bytes, not padded to 272):
  // every row lands whole. Row r from the top has blue r and red 200.
  Picture(90, 60, 24);
  for (int r = 0; r < 60; ++r)
    for (int x = 0; x < 90; ++x) {
      // A positive biHeight stores the bottom row first, so row r from the top is found at 59 - r.
      uint8_t* p = &pixels_[size_t(((59 - r) * 90 + x) * 3)];
      p[0] = uint8_t(r), p[1] = 0, p[2] = 200;
    }
  ASSERT_EQ(Draw(), 0);
  const int left = (320 - 90) / 2, top = (240 - 60) / 2;
  // Checks the last column. With rows taken as 272 bytes, the error would grow by 2 bytes a row,
  // up to 118 at row 59.
  for (int r : {0, 1, 30, 59}) EXPECT_EQ(GetPixel(back, left + 89, top + r), RGB(200, 0, r)) << r;
}

TEST_F(PanelDrawingTest, SubCellsLayOutAndUserCaptionsExpire) {
  const std::string names[5] = {"A", "B", "C", "D", "E"};
  const uint32_t states[5] = {0, 5, 0x11001, 0x11002, 7};
  // Five cells do not fit into 2 x 2, so the grid takes the next size up.
  drawing_->SetSubCellInfo(5, names, states);  // a 3 x 3 grid
  ASSERT_EQ(Draw(), 0);
  EXPECT_EQ(display_->last.subCellCount, 5);
  // k = 3: cells of (width - 8) / 3 by (height - 8) / 3; cell 4 is column 1, row 1.
  const RECT pic = drawing_->PictureRect();
  EXPECT_EQ(display_->label4.left, (RectWidth(pic) - 8) / 3 + 2 + 2);
  EXPECT_EQ(display_->label4.top, (RectHeight(pic) - 8) / 3 + 2 + 2);
  EXPECT_STREQ(display_->label4.line1, "E");
  EXPECT_STREQ(display_->label4.line2, "");
  PanelDrawRecord r;
  drawing_->FillCaptions(&r);
  EXPECT_EQ(r.topLeftLine2[0], 0);  // emptied while the labels show

  fields_.frame.time = 1000;
  drawing_->SetUserCaption("Gate", 1, 5);
  drawing_->SetUserCaption("Door", 2, 0);  // no time limit
  drawing_->FillCaptions(&r);
  EXPECT_STREQ(r.leftUserCaption, "Gate");
  // The caption was set at 1000 for 5 seconds, so at 1006 it has run out, while the one with limit
  // 0 stays.
  fields_.frame.time = 1006;
  // A fresh record, so that the pointer filled in before cannot be mistaken for a new one.
  PanelDrawRecord later;
  drawing_->FillCaptions(&later);
  EXPECT_EQ(later.leftUserCaption, nullptr);
  EXPECT_STREQ(later.rightUserCaption, "Door");
}

TEST_F(PanelDrawingTest, OutOfMemoryEndsOnlyWhenAskedAndWithAFailureCode) {
  // Stands for a display that cannot be created for lack of memory.
  class Refusing : public CDisplay {
    HRESULT CreateDisplay(HWND, int, int, float, float) override { return E_OUTOFMEMORY; }
  };
  drawing_->SetDisplayFactory([] { return std::make_unique<Refusing>(); });
  EXPECT_EQ(drawing_->CreateRenderer(panel_, 1, 352, 288), E_OUTOFMEMORY);
  // Without the flag the failure is only returned, and no display is kept.
  EXPECT_EQ(host_.ended, -1);
  EXPECT_FALSE(drawing_->Display());
  manager_.flags |= kFlagEndOnOutOfMemory;
  drawing_->CreateRenderer(panel_, 1, 352, 288);
  // E_OUTOFMEMORY is negative as an int, so the exit code is a positive value of its own.
  EXPECT_GT(host_.ended, 0);
}

}  // namespace
}  // namespace vorn::render
