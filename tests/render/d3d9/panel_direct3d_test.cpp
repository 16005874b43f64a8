/*
 * Drives the panel's Direct3D path with a 160x120 window and a 64x48 NV12 surface, from taking the
 * device off the surface through the swap chain and the draw to the present. The tests compare
 * return values, present counts and live object counts before and after a step. Failures come from
 * switches in the platform layer that stay set until cleared, and the fixture clears them once
 * more at the end.
 */
#include "render/panel_direct3d.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/ui/surface.h"
#include "tests/render/d3d9/d3d9_fixture.h"

namespace {

using namespace vorn::render;
using d3dtest::ComPtr;
using plat::d3d9::Fault;
using plat::d3d9::SetFault;

// Sets up a path in mode 1 with a window and a record builder, but draws nothing, so each test
// starts with no picture, device or swap chain taken yet.
class PanelPath : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_TRUE(window_.Create(nullptr, {0, 0, 160, 120}, WS_VISIBLE));
    path_ = std::make_unique<CPanelDirect3D>();
    path_->SetWindow(window_);
    // Called by the path to fill the record. The source size follows the frame's header, while the
    // picture rectangle stays 160x120 even after a test resizes the window.
    path_->SetRecordBuilder([](PanelDrawRecord* r, const BITMAPINFOHEADER& h) {
      r->width = 160, r->height = 120, r->pictureRect = {0, 0, 160, 120};
      r->sourceWidth = h.biWidth, r->sourceHeight = h.biHeight;
      r->captionFontHeight = 12;
      return CPanelDirect3D::FrameExtras{};
    });
    path_->SetMode(1);
    surface_ = Surface(64, 48, D3DFMT_NV12);
    header_.biSize = sizeof header_;
    header_.biWidth = 64;
    header_.biHeight = 48;
  }
  void Release() override {
    path_.reset();
    surface_.Reset();
    // An ASSERT that fails leaves the test body early with its fault still on; clearing them here
    // keeps it from reaching the next test.
    for (Fault f : {Fault::GetDevice, Fault::CreateSwapChain, Fault::StretchRect, Fault::DeviceLost})
      SetFault(f, false);
  }
  plat::Window window_;
  std::unique_ptr<CPanelDirect3D> path_;
  ComPtr<IDirect3DSurface9> surface_;
  BITMAPINFOHEADER header_{};
};

TEST_F(PanelPath, OneResourceAtOneSizePresentsOnceAndAResizeMakesANewSwapChain) {
  const int before = plat::d3d9::PresentCount();
  EXPECT_EQ(path_->Frame(header_, surface_.Get(), window_), 1);
  // The same surface at the same size still reports 1 but is not presented again, so the count
  // rises by one for both calls.
  EXPECT_EQ(path_->Frame(header_, surface_.Get(), window_), 1);
  EXPECT_EQ(plat::d3d9::PresentCount(), before + 1);
  EXPECT_EQ(path_->Device(), device_.Get());
  // The picture (limited-range black: Y 0 reads as black) fills the window.
  auto fb = plat::GetFramebuffer(window_);
  ASSERT_TRUE(fb);
  EXPECT_EQ(fb->Pixel(80, 60) & 0xFFFFFF, 0u);

  // Kept only to compare addresses. It holds no reference, so it must not be used once the chain
  // has been replaced.
  IDirect3DSwapChain9* first = path_->SwapChain();
  MoveWindow(window_, 0, 0, 200, 150, FALSE);
  EXPECT_EQ(path_->IsBackBufferSizeChanged(), 1);
  EXPECT_EQ(path_->Frame(header_, surface_.Get(), window_), 1);
  EXPECT_NE(path_->SwapChain(), first);
  D3DPRESENT_PARAMETERS p{};
  path_->SwapChain()->GetPresentParameters(&p);
  EXPECT_EQ(p.BackBufferWidth, 200u);
  EXPECT_EQ(p.BackBufferCount, 4u);
  EXPECT_EQ(p.Flags, 0x11u);
  EXPECT_EQ(p.PresentationInterval, 0x80000000u);
  EXPECT_EQ(path_->IsBackBufferSizeChanged(), 0);
  // The surface and header are unchanged, so the resize alone is what made the third frame
  // present.
  EXPECT_EQ(plat::d3d9::PresentCount(), before + 2);
}

TEST_F(PanelPath, ModeZeroTouchesNothing) {
  path_->SetMode(0);
  // A waiting reattach request must not get past the mode check either: the device stays null
  // below.
  path_->RequestReattach();
  const int before = plat::d3d9::PresentCount();
  EXPECT_EQ(path_->CheckDirect3DDevice(surface_.Get(), 1, 1), 0);
  EXPECT_EQ(path_->DrawDirect3DFrame(header_, 0, surface_.Get(), 1, 0), 0);
  EXPECT_EQ(path_->Device(), nullptr);
  EXPECT_EQ(plat::d3d9::PresentCount(), before);
  EXPECT_EQ(path_->CheckDirect3DDevice(nullptr, 1, 1), 0);
}

TEST_F(PanelPath, FailedCallsKeepTheOldState) {
  // A good frame first, so there is a device and a chain whose survival can be checked.
  ASSERT_EQ(path_->Frame(header_, surface_.Get(), window_), 1);
  // GetDevice failing: the device is kept.
  SetFault(Fault::GetDevice, true);
  // Makes the next check ask the surface for its device again; otherwise the failing GetDevice
  // might not be reached.
  path_->RequestReattach();
  EXPECT_EQ(path_->CheckDirect3DDevice(surface_.Get(), 1, 0), 0);
  EXPECT_EQ(path_->Device(), device_.Get());
  SetFault(Fault::GetDevice, false);
  ASSERT_EQ(path_->CheckDirect3DDevice(surface_.Get(), 1, 1), 1);
  // CreateAdditionalSwapChain failing: 0 and the old chain stays.
  IDirect3DSwapChain9* chain = path_->SwapChain();
  ASSERT_TRUE(chain);
  SetFault(Fault::CreateSwapChain, true);
  // The old chain may be given up only once its replacement exists, so a failure leaves the path
  // able to go on presenting.
  EXPECT_EQ(path_->CreateDirect3DSwapChain(), 0);
  EXPECT_EQ(path_->SwapChain(), chain);
  SetFault(Fault::CreateSwapChain, false);
}

TEST_F(PanelPath, AManagerFailureReturnsMinusOneWithoutPresentOrAReferenceLeft) {
  ASSERT_EQ(path_->Frame(header_, surface_.Get(), window_), 1);
  const int before = plat::d3d9::PresentCount();
  // Taken after a good frame, so objects that the first frame creates and keeps are already in the
  // count.
  const int live = plat::d3d9::LiveObjects();
  SetFault(Fault::StretchRect, true);
  // Calls the draw step directly, since a repeated Frame with an unchanged surface is not
  // presented anyway. A failed draw gives -1, where a path that is off gives 0. Three rounds make
  // a reference lost per frame add up.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(path_->DrawDirect3DFrame(header_, 0, surface_.Get(), 1, 0), -1);
  SetFault(Fault::StretchRect, false);
  EXPECT_EQ(plat::d3d9::PresentCount(), before);
  EXPECT_EQ(plat::d3d9::LiveObjects(), live) << "no back buffer reference per failed frame";
  // The fixture checks that the count reaches 0 after teardown.
}

TEST_F(PanelPath, ALostDeviceFailsTheAttachAndTheNextResizedFrameTakesItAgain) {
  SetFault(Fault::DeviceLost, true);
  // The attach itself fails here, so the result is 0 and not the -1 of a failed draw.
  EXPECT_EQ(path_->Frame(header_, surface_.Get(), window_), 0);
  SetFault(Fault::DeviceLost, false);
  // The new size is what leads the path to attach again once the device is back.
  MoveWindow(window_, 0, 0, 170, 130, FALSE);
  EXPECT_EQ(path_->CheckDirect3DDevice(surface_.Get(), 1, 1), 1);
  EXPECT_EQ(path_->Device(), device_.Get());
  EXPECT_TRUE(path_->SwapChain());
}

// A still is taken only of a picture this path drew, at the size asked, and
// saving it presents the picture once more. A failing copy writes nothing.
TEST_F(PanelPath, TakeSnapshotWritesTheLastPictureAtTheAskedSizeOrNothing) {
  const std::string bmp = d3dtest::TempPath("panel_still.bmp");
  std::remove(bmp.c_str());
  CPanelDirect3D::SnapshotRequest request;
  request.path = bmp;
  request.width = 128;
  request.height = 96;
  EXPECT_FALSE(path_->TakeSnapshot(request, window_)) << "no picture yet";
  ASSERT_EQ(path_->Frame(header_, surface_.Get(), window_), 1);
  // The picture from the frame above is still there, so the refusal comes from the mode alone.
  path_->SetMode(0);
  EXPECT_FALSE(path_->TakeSnapshot(request, window_)) << "the path is off";
  path_->SetMode(1);
  SetFault(Fault::StretchRect, true);
  EXPECT_FALSE(path_->TakeSnapshot(request, window_));
  SetFault(Fault::StretchRect, false);
  EXPECT_NE(d3dtest::Shell("test -e '" + bmp + "' && echo there"), "there\n") << "a failed copy writes no file";
  // Read after the refused and failed attempts, so the one extra present belongs to the successful
  // still.
  const int before = plat::d3d9::PresentCount();
  EXPECT_TRUE(path_->TakeSnapshot(request, window_));
  EXPECT_EQ(plat::d3d9::PresentCount(), before + 1);
  EXPECT_EQ(d3dtest::Shell("ffprobe -v error -show_entries stream=width,height -of csv=p=0 '" + bmp + "'"), "128,96\n");
  EXPECT_EQ(path_->SnapshotPath(), "") << "the request is spent";
  int32_t w = 0, h = 0;
  path_->PictureSize(&w, &h);
  // The picture size remains that of the 64x48 source; the 128x96 asked for applies to the file
  // alone.
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
}

}  // namespace
