// The control's picture in a host's device context: Draw and GetData copy the
// window with its panels, as a playing channel of the simulator shows.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "control/vorn_monitor_ctrl.h"
#include "platform/ui/message_loop.h"
#include "tests/control/connections/connection_doubles.h"
#include "tests/control/connections/host_calls.h"
#include "tests/control/core/temp_registry_folder.h"

namespace {

using plat::com::ComPtr;
using plat::com::MakeObject;

// Not black itself, so NotBlack also holds for a pixel that was never drawn; IsFill is what tells
// the two apart.
constexpr COLORREF kFill = RGB(0x12, 0x34, 0x56);  // what the host's bitmap held before

// A host bitmap in a memory context; fractions of pixels are read back.
class HostBitmap {
 public:
  HostBitmap(int width, int height) : width_(width), height_(height) {
    HDC screen = GetDC(nullptr);
    dc_ = CreateCompatibleDC(screen);
    // Made from the screen's context, not from dc_: a new memory context holds a monochrome
    // bitmap, and a bitmap compatible with that would lose the colours.
    bitmap_ = CreateCompatibleBitmap(screen, width, height);
    ReleaseDC(nullptr, screen);
    previous_ = SelectObject(dc_, bitmap_);
    const RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(kFill);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
  }
  ~HostBitmap() {
    // The old bitmap goes back first, because a bitmap should not be deleted while it is selected
    // into a context.
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC Dc() const { return dc_; }
  // The share of pixels in `r` for which `test` holds.
  double Share(const RECT& r, const std::function<bool(COLORREF)>& test) const {
    int hits = 0;
    // The right and bottom edges are excluded, as usual for a RECT: {52, 22, 148, 93} covers 96 x
    // 71 = 6816 pixels. The rectangle must not be empty, since its area is the divisor, and must
    // lie inside the bitmap.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) hits += test(GetPixel(dc_, x, y)) ? 1 : 0;
    return double(hits) / double(RectWidth(r) * RectHeight(r));
  }

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
};

// The mask keeps the three colour bytes. CLR_INVALID, which GetPixel returns outside the bitmap,
// would count as not black.
bool NotBlack(COLORREF c) { return (c & 0xFFFFFF) != 0; }
bool IsFill(COLORREF c) { return (c & 0xFFFFFF) == kFill; }

class ViewTest : public TempRegistryFolderTest {
 protected:
  void SetUp() override {
    TempRegistryFolderTest::SetUp();
    ctrl_ = MakeObject<CVORNMonitorCtrl>();
  }
  void TearDown() override {
    // Close comes before the last reference is dropped and before the host window is destroyed, so
    // the control can take down its own window while the parent still exists.
    if (ctrl_) ctrl_.As<IOleObject>()->Close(OLECLOSE_NOSAVE);
    ctrl_.Reset();
    // Tests that never call Activate have no host window.
    if (host_.m_hWnd) host_.DestroyWindow();
    TempRegistryFolderTest::TearDown();
  }
  void Activate() {
    // A popup has no frame here, so its client area is the full 400 x 300, and the same rectangle
    // makes the control fill it.
    ASSERT_TRUE(host_.Create(nullptr, kClient, WS_POPUP | WS_VISIBLE));
    ASSERT_EQ(ctrl_.As<IOleObject>()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host_.m_hWnd, &kClient),
              S_OK);
  }
  bool Pump(int ms, const std::function<bool()>& done) { return host_test::PumpUntil(done, ms); }
  // The defaults ask for the content aspect of the whole object, so a refusal test changes just
  // the argument it is about.
  HRESULT Draw(HDC dc, const RECT& bounds, DWORD aspect = DVASPECT_CONTENT, LONG lindex = -1) {
    return ctrl_.As<IViewObjectEx>()->Draw(aspect, lindex, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr,
                                           0);
  }

  static constexpr RECT kClient{0, 0, 400, 300};
  plat::Window host_;
  ComPtr<CVORNMonitorCtrl> ctrl_;
};

TEST_F(ViewTest, DrawCopiesAPlayingPanelWhereItIsAndNothingElse) {
  devsim::DeviceSimulator sim;
  ASSERT_TRUE(sim.Start(SimConfigWithAdmin()));
  Activate();
  ASSERT_EQ(ctrl_->put_Division(4), S_OK);  // 2x2: the connection takes the top-left panel
  ASSERT_EQ(host_test::ConnectEx2(ctrl_.Get(), 1, sim.Port()), S_OK);
  // Play is only tried once the connection has logged in; the state changes while messages are
  // being pumped.
  ASSERT_TRUE(Pump(8000, [&] { return host_test::State(ctrl_.Get(), 1) == kStateLoggedIn; }));
  ASSERT_EQ(host_test::Play(ctrl_.Get(), 1, 1, 5, 10), S_OK);

  // The host draws at half size, offset in its own bitmap.
  HostBitmap host(300, 200);
  // The bounds are 200 x 150, half of the window, so a window point (x, y) lands at (50 + x/2, 20
  // + y/2). The top-left panel, 200 x 150 in the window, becomes (50, 20) to (150, 95).
  const RECT bounds{50, 20, 250, 170};
  // Each rectangle is its panel shrunk by two pixels per side, which keeps the panel borders and
  // the rounding of the scaling out of the count.
  const RECT topLeft{52, 22, 148, 93}, bottomRight{152, 97, 248, 168};
  // Pictures arrive some time after Play returns, so the draw is repeated until more than half of
  // the panel is lit or the time is up.
  ASSERT_TRUE(Pump(10000, [&] {
    EXPECT_EQ(Draw(host.Dc(), bounds), S_OK);
    return host.Share(topLeft, NotBlack) > 0.5;
  })) << host.Share(topLeft, NotBlack);
  EXPECT_LT(host.Share(bottomRight, NotBlack), 0.1);  // an idle panel
  EXPECT_EQ(host.Share(bounds, IsFill), 0.0);         // every pixel of the bounds was drawn
  // The strips above and to the right of the bounds touch them directly, so drawing even one pixel
  // too far there would show.
  EXPECT_EQ(host.Share(RECT{0, 0, 300, 20}, IsFill), 1.0);  // and nothing outside them
  EXPECT_EQ(host.Share(RECT{250, 20, 300, 200}, IsFill), 1.0);

  // GetData hands the same picture out as a bitmap of the window's size.
  FORMATETC format;
  format.cfFormat = CF_BITMAP;
  format.tymed = TYMED_GDI;
  STGMEDIUM medium;
  ComPtr<IDataObject> data = ctrl_.As<IDataObject>();
  ASSERT_EQ(data->QueryGetData(&format), S_OK);
  ASSERT_EQ(data->GetData(&format, &medium), S_OK);
  ASSERT_EQ(medium.tymed, TYMED_GDI);
  ASSERT_NE(medium.hBitmap, nullptr);
  // A null pUnkForRelease makes the receiver the owner of the bitmap, which is why the test
  // deletes it at the end, after selecting it out of the context.
  EXPECT_EQ(medium.pUnkForRelease, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, medium.hBitmap);
  int lit = 0;
  // Samples the top-left panel at full size: 13 rows by 18 columns make 234 points, of which more
  // than 117 must be lit.
  for (int y = 10; y < 140; y += 10)
    for (int x = 10; x < 190; x += 10) lit += NotBlack(GetPixel(dc, x, y)) ? 1 : 0;
  EXPECT_GT(lit, 13 * 18 / 2);
  // GetPixel gives CLR_INVALID outside a bitmap, so a valid colour at the last pixel proves a size
  // of at least 400 x 300.
  EXPECT_NE(GetPixel(dc, 399, 299), CLR_INVALID);  // the window's whole size
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(medium.hBitmap);
}

TEST_F(ViewTest, DrawAndGetDataRefuseWhatTheyCannotGive) {
  HostBitmap host(10, 10);
  const RECT bounds{0, 0, 10, 10};
  // The context and the bounds are valid, so the answer depends only on the missing window.
  EXPECT_EQ(Draw(host.Dc(), bounds), OLE_E_BLANK);  // no window yet
  FORMATETC bitmap;
  bitmap.cfFormat = CF_BITMAP;
  bitmap.tymed = TYMED_GDI;
  STGMEDIUM medium;
  EXPECT_EQ(ctrl_.As<IDataObject>()->GetData(&bitmap, &medium), OLE_E_BLANK);
  Activate();
  EXPECT_EQ(Draw(host.Dc(), bounds, 2), DV_E_DVASPECT);
  EXPECT_EQ(Draw(host.Dc(), bounds, DVASPECT_CONTENT, 0), DV_E_LINDEX);
  EXPECT_EQ(Draw(nullptr, bounds), E_INVALIDARG);
  // None of the refused calls may have touched the host's bitmap.
  EXPECT_EQ(host.Share(bounds, IsFill), 1.0);

  // The first row is accepted, and each later one changes a single field of it, so every error
  // code belongs to one cause.
  struct Case {
    const char* what;
    WORD format;
    DWORD tymed;
    DWORD aspect;
    HRESULT expected;
  } cases[] = {
      {"bitmap", CF_BITMAP, TYMED_GDI, DVASPECT_CONTENT, S_OK},
      {"text", 1, TYMED_GDI, DVASPECT_CONTENT, DV_E_FORMATETC},
      {"bitmap in memory", CF_BITMAP, 1, DVASPECT_CONTENT, DV_E_TYMED},
      {"thumbnail", CF_BITMAP, TYMED_GDI, 2, DV_E_DVASPECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FORMATETC f;
    f.cfFormat = c.format;
    f.tymed = c.tymed;
    f.dwAspect = c.aspect;
    EXPECT_EQ(ctrl_.As<IDataObject>()->QueryGetData(&f), c.expected);
  }
}

// The control is never activated here: the answer comes from the bounds passed in and needs no
// window.
TEST_F(ViewTest, HitTestsAnswerForTheBounds) {
  ComPtr<IViewObjectEx> view = ctrl_.As<IViewObjectEx>();
  // Left and top belong to the bounds, right and bottom do not: (10, 10) and (109, 59) hit, x =
  // 110 is outside. Likewise a rectangle ending at 11 overlaps by one pixel, while one ending at
  // 10 only touches.
  const RECT bounds{10, 10, 110, 60};
  struct Case {
    POINT point;
    RECT rect;
    DWORD expected;
  } cases[] = {
      {{10, 10}, {0, 0, 11, 11}, HITRESULT_HIT},
      {{109, 59}, {100, 50, 200, 200}, HITRESULT_HIT},
      {{110, 30}, {110, 0, 200, 200}, HITRESULT_OUTSIDE},
      {{5, 30}, {0, 0, 10, 10}, HITRESULT_OUTSIDE},
  };
  for (const Case& c : cases) {
    // 99 is neither result. HITRESULT_OUTSIDE is 0, so starting from zero would hide a call that
    // wrote nothing.
    DWORD point = 99, rect = 99;
    ASSERT_EQ(view->QueryHitPoint(DVASPECT_CONTENT, &bounds, c.point, 0, &point), S_OK);
    ASSERT_EQ(view->QueryHitRect(DVASPECT_CONTENT, &bounds, &c.rect, 0, &rect), S_OK);
    EXPECT_EQ(point, c.expected) << c.point.x << "," << c.point.y;
    EXPECT_EQ(rect, c.expected) << c.rect.left << "," << c.rect.top;
  }
  DWORD hit = 0;
  EXPECT_EQ(view->QueryHitPoint(2, &bounds, POINT{20, 20}, 0, &hit), DV_E_DVASPECT);
  DWORD status = 0;
  ASSERT_EQ(view->GetViewStatus(&status), S_OK);
  EXPECT_EQ(status, VIEWSTATUS_OPAQUE | VIEWSTATUS_SOLIDBKGND);
}

TEST_F(ViewTest, AnAmbientBackColourChangeRepaintsTheWindow) {
  Activate();
  const HWND window = ctrl_->WindowHandle();
  ComPtr<IOleControl> control = ctrl_.As<IOleControl>();
  // DISPID_UNKNOWN tells a control that several properties may have changed, so the back colour
  // has to be assumed among them. Another single ambient property must not cause a repaint.
  struct Case {
    DISPID dispid;
    bool repaints;
  } cases[] = {{DISPID_AMBIENT_BACKCOLOR, true}, {DISPID_UNKNOWN, true}, {-709, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dispid);
    // Clears what activation or the previous case left to be painted. No messages are pumped
    // before GetUpdateRect, since a paint would empty the update region again.
    ValidateRect(window, nullptr);
    EXPECT_EQ(control->OnAmbientPropertyChange(c.dispid), S_OK);
    RECT update{};
    EXPECT_EQ(GetUpdateRect(window, &update, FALSE) != 0, c.repaints);
  }
}

}  // namespace
