// The manager over real panels: placement requests, grid lines on a
// recording canvas, focus, drag and drop, and the relay to the control.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "control/snapshot_link.h"
#include "tests/viewer/recording_link.h"
#include "viewer/viewer_links.h"
#include "viewer/vorn_viewer_manager.h"

namespace vorn::viewer {
namespace {

using test::Message;
using test::RecordingLink;

struct RecordingCanvas : CLineCanvas {
  struct Line {
    int x0, y0, x1, y1;
    COLORREF colour;
  };
  std::vector<Line> lines;
  std::vector<std::array<int, 4>> frames;
  COLORREF pen = 0;
  int x = 0, y = 0;
  void SelectPen(PenStyle, int, COLORREF c) override { pen = c; }
  void MoveTo(int nx, int ny) override { x = nx, y = ny; }
  void LineTo(int nx, int ny) override {
    lines.push_back({x, y, nx, ny, pen});
    x = nx, y = ny;
  }
  void FrameRect(int l, int t, int r, int b) override { frames.push_back({l, t, r, b}); }
  void FillSolid(int l, int t, int r, int b, COLORREF c) override { fills.push_back({l, t, r, b, c}); }
  std::vector<Line> fills;
};

// A grid whose panels deliver their own posts at once and send to the manager.
struct Fixture : testing::Test {
  RecordingLink control;
  RecordingCanvas canvas;
  CVORNViewerManager manager;
  std::map<RecordingLink*, CVORNViewerPanel*> links;  // each window's link and its panel

  void SetUp() override {
    manager.CreateWindow(&control, [this](int i) {
      auto link = std::make_unique<RecordingLink>();
      link->onSend = [this](UINT m, WPARAM w, LPARAM l) { return manager.ProcessWindowMessage(m, w, l); };
      links[link.get()] = manager.Panel(i);
      return link;
    }, &canvas, 410, 310);
  }
  void Pump() {
    for (auto& [link, p] : links)
      link->Pump([p = p](UINT m, WPARAM w, LPARAM l) { p->ProcessWindowMessage(m, w, l); });
  }
};

TEST_F(Fixture, CreatedPanelsArePlacedAndShownThroughTheirOwnQueues) {
  ASSERT_TRUE(manager.CreatePanels(4));
  ASSERT_TRUE(manager.SetDivision(4));
  Pump();
  EXPECT_EQ(manager.Panel(3)->Rect(), (PanelRect{206, 156, 202, 152}));
  EXPECT_TRUE(manager.Panel(3)->IsShown());
  EXPECT_FALSE(manager.CreatePanels(145));
  EXPECT_FALSE(manager.CreatePanels(-1));
  EXPECT_FALSE(manager.SetDivision(0));
  EXPECT_FALSE(manager.SetDivision(145));
  EXPECT_EQ(manager.GetDivision(), 4);
  // Division 1 shows panel 0 alone at (2,2) and hides the rest.
  ASSERT_TRUE(manager.SetDivision(1));
  Pump();
  EXPECT_EQ(manager.Panel(0)->Rect(), (PanelRect{2, 2, 406, 306}));
  EXPECT_FALSE(manager.Panel(1)->IsShown());
}

TEST_F(Fixture, GridLinesAndFocusFrameOnTheCanvas) {
  manager.CreatePanels(4);
  manager.SetDivision(4);
  Pump();
  canvas.lines.clear();
  manager.DrawGridLinesTo(canvas);
  ASSERT_EQ(canvas.lines.size(), 6u);
  EXPECT_EQ(canvas.lines[4].y0, 155);
  EXPECT_EQ(canvas.lines[5].x0, 205);
  EXPECT_EQ(canvas.lines[0].colour, COLORREF(0x939393));
  ASSERT_FALSE(canvas.frames.empty());
  EXPECT_EQ(canvas.frames.back(), (std::array<int, 4>{1, 1, 205, 155}));
  // Icon style 3 turns the lines white.
  manager.SetIconStyle(3);
  canvas.lines.clear();
  manager.DrawGridLinesTo(canvas);
  EXPECT_EQ(canvas.lines[0].colour, COLORREF(0xFFFFFF));
}

TEST_F(Fixture, FocusStaysInsideTheCreatedPanels) {
  manager.CreatePanels(9);
  manager.SetDivision(9);
  manager.CreatePanels(4);  // slots 4..8 remain but are beyond the count
  manager.SetDivision(9);
  manager.SetFocusPanel(4);
  EXPECT_EQ(manager.GetFocusIndex(), 0);
  manager.SetFocusPanel(3);
  EXPECT_EQ(manager.GetFocusIndex(), 3);
  // A selection message with an index outside the grid is refused.
  manager.ProcessWindowMessage(msg::kSelectPanel, 200, 0);
  EXPECT_EQ(manager.GetFocusIndex(), 3);
  manager.ProcessWindowMessage(msg::kSelectPanel, 0, 0);
  EXPECT_EQ(manager.GetFocusIndex(), 0);
  EXPECT_EQ(control.Count(control.sent, msg::kPanelSelected), 1);
}

TEST_F(Fixture, DragFromPanelZeroToPanelThreeSwapsThem) {
  manager.CreatePanels(4);
  manager.SetDivision(4);
  Pump();
  CVORNViewerPanel* p0 = manager.Panel(0);
  CVORNViewerPanel* p3 = manager.Panel(3);
  p0->SetChannel(1);
  // Press inside panel 0, release at a point of panel 3 (panel-relative).
  p0->ProcessWindowMessage(msg::kLButtonDown, 0, LPARAM(PackPoint(10, 10)));
  p0->ProcessWindowMessage(msg::kLButtonUp, 0, LPARAM(PackPoint(300, 200)));
  Pump();
  EXPECT_EQ(manager.Panel(0), p3);
  EXPECT_EQ(manager.Panel(3), p0);
  EXPECT_EQ(p0->Index(), 3);
  EXPECT_EQ(p3->Index(), 0);
  EXPECT_EQ(p0->Rect(), (PanelRect{206, 156, 202, 152}));
  EXPECT_EQ(control.Count(control.sent, msg::kDropPanel), 1);
  EXPECT_TRUE(std::find(control.sent.begin(), control.sent.end(), Message{msg::kDropPanel, 0, 3}) != control.sent.end());
  EXPECT_EQ(manager.GetFocusIndex(), 3);

  // Released over the source: nothing; outside every panel: 0x4CD.
  CVORNViewerPanel* moved = manager.Panel(3);
  moved->ProcessWindowMessage(msg::kLButtonDown, 0, LPARAM(PackPoint(5, 5)));
  moved->ProcessWindowMessage(msg::kLButtonUp, 0, LPARAM(PackPoint(6, 6)));
  EXPECT_EQ(control.Count(control.sent, msg::kDropPanel), 1);
  moved->ProcessWindowMessage(msg::kLButtonDown, 0, LPARAM(PackPoint(5, 5)));
  moved->ProcessWindowMessage(msg::kLButtonUp, 0, LPARAM(PackPoint(-300, -300)));
  EXPECT_EQ(control.Count(control.sent, msg::kDropOutside), 1);
  // With drag-and-drop off a release sends nothing.
  manager.SetEnableDragDrop(0);
  moved->ProcessWindowMessage(msg::kLButtonDown, 0, LPARAM(PackPoint(5, 5)));
  moved->ProcessWindowMessage(msg::kLButtonUp, 0, LPARAM(PackPoint(-300, -300)));
  EXPECT_EQ(control.Count(control.sent, msg::kDropOutside), 1);
}

TEST_F(Fixture, SingleModeAndRelay) {
  manager.CreatePanels(4);
  manager.SetDivision(1);
  EXPECT_FALSE(manager.ToggleSingleMode());
  manager.SetDivision(4);
  manager.ProcessWindowMessage(msg::kSelectPanel, 2, 0);
  manager.ProcessWindowMessage(msg::kToggleSingle, 0, 0);
  EXPECT_TRUE(manager.IsSingleMode());
  EXPECT_TRUE(std::find(control.sent.begin(), control.sent.end(), Message{msg::kToggleSingle, 2, 0}) != control.sent.end());
  Pump();
  EXPECT_TRUE(manager.Panel(2)->IsShown());
  EXPECT_FALSE(manager.Panel(0)->IsShown());
  EXPECT_EQ(manager.HitTestPanel(1, 1), 2);
  // Escape reaches the control, other keys do not; 0x4D7 is posted, 0x4E4 sent.
  manager.ProcessWindowMessage(msg::kKeyDown, 27, 0);
  manager.ProcessWindowMessage(msg::kKeyDown, 13, 0);
  EXPECT_EQ(control.Count(control.sent, msg::kKeyDown), 1);
  manager.ProcessWindowMessage(0x4D7, 1, 1);
  manager.ProcessWindowMessage(msg::kReconnect, 1, 0);
  EXPECT_EQ(control.Count(control.postedToParent, 0x4D7), 1);
  EXPECT_EQ(control.Count(control.sent, msg::kReconnect), 1);
  // Empty slots answer their neutral results.
  EXPECT_EQ(manager.GetSavedResolution(100), 2);
  EXPECT_EQ(manager.GetResolutionChoice(-5), -1);
  decode::Picture none;
  EXPECT_EQ(manager.DrawPanelFrame(-1, none, false), -1);
}

}  // namespace
}  // namespace vorn::viewer

namespace vorn::viewer {
namespace {

TEST_F(Fixture, ColorSpaceReachesNoSlotBeyondTheLast) {
  manager.CreatePanels(144);
  manager.SetColorSpace(-2, 3);
  EXPECT_EQ(manager.Panel(0)->ColorSpace(), 0);
  manager.SetColorSpace(1000, 3);  // clamped to slot 143
  EXPECT_EQ(manager.Panel(143)->ColorSpace(), 3);
  manager.SetColorSpace(0, 4);
  EXPECT_EQ(manager.Panel(0)->ColorSpace(), 4);
  EXPECT_EQ(manager.Panel(1)->ColorSpace(), 3);
  EXPECT_EQ(CVORNViewerPanel::FindResolutionCode(123, 45, nullptr), 2);
}

}  // namespace
}  // namespace vorn::viewer

#include <atomic>
#include <thread>

namespace vorn::viewer {
namespace {

TEST_F(Fixture, ExchangesAndSingleModeWhileADecodeThreadDraws) {
  manager.CreatePanels(4);
  manager.SetDivision(4);
  Pump();
  std::atomic<bool> stop{false};
  const uint8_t bits[16 * 16 * 3] = {};
  std::thread decoder([&] {
    while (!stop.load()) {
      for (int i = 0; i < 4; ++i) {
        manager.DrawPanelFrame(i, decode::Picture::Packed(decode::PixelFormat::Bgr24, bits, 16, 16, 48, decode::RowOrder::BottomUp), false);
        (void)manager.SinglePanel();
      }
    }
  });
  for (int round = 0; round < 200; ++round) {
    manager.SwapPanels(round % 4, (round + 1) % 4, true);
    manager.ProcessWindowMessage(msg::kToggleSingle, 0, 0);
    Pump();
  }
  stop.store(true);
  decoder.join();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(manager.Panel(i)->Index(), i);
}

}  // namespace
}  // namespace vorn::viewer

namespace vorn::viewer {
namespace {

TEST_F(Fixture, SharedBitmapsGapLinesAndThePanelsTheManagerReaches) {
  manager.CreatePanels(4);
  manager.SetDivision(4);
  Pump();
  // The logo follows the icon style (278 for style 1) and every panel borrows it.
  EXPECT_EQ(manager.Logo().GetWidth(), 360);
  EXPECT_EQ(manager.Panel(2)->Logo(), &manager.Logo());
  manager.SetIconStyle(1);
  EXPECT_EQ(manager.Logo().GetWidth(), 180);
  // Painting: the client area black, then the grid.
  canvas.fills.clear();
  canvas.lines.clear();
  manager.PaintBackground();
  ASSERT_EQ(canvas.fills.size(), 1u);
  EXPECT_EQ(canvas.fills[0].x1, 410);
  EXPECT_FALSE(canvas.lines.empty());
  // Gap line under row 0 of a 2x2 grid in 410 x 310: cells of 202 x 152.
  const RECT gap = manager.GetGapLineRect(0);
  EXPECT_EQ(gap.left, 205);
  EXPECT_EQ(gap.top, 155);
  EXPECT_EQ(gap.right, 409);
  EXPECT_EQ(gap.bottom, 155);
  manager.SetDivision(13);
  EXPECT_EQ(manager.GetGapLineRect(0).right, 0);
  manager.SetDivision(4);
  // Show commands go to the first division panels through their queues.
  manager.ShowPanels(kShowHide);
  Pump();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(manager.Panel(i)->IsShown()) << i;
  // Focus marks the focused panel only.
  manager.SetFocusPanel(1);
  EXPECT_TRUE(manager.Panel(1)->Focused());
  EXPECT_FALSE(manager.Panel(0)->Focused());
  // Per-panel settings by index; an empty slot answers its neutral value.
  manager.SetEventBlink(2, 1);
  EXPECT_EQ(manager.GetEventBlink(2), 1);
  EXPECT_EQ(manager.GetEventBlink(50), 0);
  manager.SetRecDuration(90.0);
  EXPECT_EQ(manager.GetRecDuration(), 90.0);
  EXPECT_EQ(manager.Panel(3)->GetRecDuration(), 90.0);
  // A new focus style shows when the control asks for the layout again.
  {
    CViewerPanelLink link(manager);
    manager.SetFocusLineStyle(1, 0, 2, 255, 0, 255);
    const size_t frames = canvas.frames.size();
    link.RedrawLayout();
    EXPECT_GT(canvas.frames.size(), frames);
    EXPECT_EQ(canvas.pen, RGB(255, 0, 255));
  }
  manager.SetDrawFocusLine(0);
  EXPECT_EQ(manager.GetDrawFocusLine(), 0);
  const int32_t menu[5] = {1, 0, 1, 0, 1};
  manager.SetMenuButtons(menu);
  int32_t back[5] = {};
  ASSERT_TRUE(manager.GetMenuButtons(back));
  EXPECT_TRUE(std::equal(menu, menu + 5, back));
  manager.SetStatusText(1, "busy");
  manager.ResetPanels(-1);
  EXPECT_TRUE(manager.Panel(1)->StatusText().empty());
  EXPECT_EQ(manager.SetStatusText(77, "x"), 77);
}

}  // namespace
}  // namespace vorn::viewer

namespace vorn::viewer {
namespace {

TEST_F(Fixture, PanelPayloadsAreReadByTheControlAndFreedByTheManager) {
  ASSERT_TRUE(manager.CreatePanels(1));
  std::vector<std::string> seen;
  control.onSend = [&](UINT m, WPARAM, LPARAM l) -> LRESULT {
    if (m == msg::kServiceGroupChosen) seen.push_back(*reinterpret_cast<std::string*>(l));
    if (m == msg::kSwitchChanged) seen.push_back(std::to_string((*reinterpret_cast<std::array<int32_t, 2>*>(l))[1]));
    return 0;
  };
  // Twice the same group: two copies, each freed once (the leak checker sees both).
  for (int i = 0; i < 2; ++i)
    manager.ProcessWindowMessage(msg::kServiceGroupChosen, 0, LPARAM(new std::string("4B")));
  manager.ProcessWindowMessage(msg::kSwitchChanged, 0, LPARAM(new std::array<int32_t, 2>{7, 2}));
  EXPECT_EQ(seen, (std::vector<std::string>{"4B", "4B", "2"}));
  // Nobody to send to: still freed.
  control.onSend = nullptr;
  manager.ProcessWindowMessage(msg::kServiceGroupChosen, 0, LPARAM(new std::string("9A")));
  // A still's path goes on with its release, which frees it wherever the
  // post ends.
  for (const UINT m : {record::kMsgSaveBitmap, record::kMsgSaveJpeg})
    manager.ProcessWindowMessage(m, 0, LPARAM(new record::SavePathBlock{"a.bmp"}));
  ASSERT_EQ(control.releases.size(), 2u);
  for (const auto& [payload, release] : control.releases) {
    ASSERT_NE(release, nullptr);
    release(payload);
  }
}

}  // namespace
}  // namespace vorn::viewer
