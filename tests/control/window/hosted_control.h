#pragma once
// A control placed in a host's window as a page places it: both event
// routes advised, in-place active at `place`, a grid of four panels; and the
// mouse a user moves over it.
#include <gtest/gtest.h>

#include "control/vorn_monitor_ctrl.h"
#include "platform/ui/input.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/window.h"
#include "tests/control/core/temp_registry_folder.h"
#include "tests/control/events/event_sinks.h"
#include "tools/devsim/device_sim.h"
#include "viewer/viewer_windows.h"

namespace hosted_control {

// Fatal failures end the caller's set-up (call it through ASSERT_NO_FATAL_FAILURE).
// A `division` of 0 keeps the control's own grid.
inline void Place(const plat::com::ComPtr<CVORNMonitorCtrl>& ctrl, HWND host, const RECT& place,
                  IDispatch* dispatchSink, IDispatch* directSink, int division = 4) {
  using plat::com::ComPtr;
  ComPtr<IConnectionPointContainer> container = ctrl.As<IConnectionPointContainer>();
  for (auto [iid, sink] : {std::pair<const IID*, IDispatch*>{&vorn::DIID__IVORNMonitorCtrlEvents, dispatchSink},
                           {&vorn::IID_IVORNMonitorCtrlEvents, directSink}}) {
    ComPtr<IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(*iid, point.Receive()), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(sink, &cookie), S_OK);
  }
  ASSERT_EQ(ctrl.As<IOleObject>()->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, host, &place), S_OK);
  // The grid's gaps leave the manager's own window at (0, 0).
  if (division != 0) {
    ASSERT_EQ(ctrl->put_Division(SHORT(division)), S_OK);
  }
  plat::PumpUntilIdle();
}

inline void Mouse(plat::MouseAction action, POINT screen) {
  plat::MouseInput in;
  in.action = action;
  in.button = action == plat::MouseAction::Move ? plat::MouseButton::None : plat::MouseButton::Left;
  in.screen = screen;
  ASSERT_TRUE(plat::InjectMouse(in));
  plat::PumpUntilIdle();
}

// A fixture that owns a simulator, a host's window and the control placed in
// it with both event sinks advised.
class Fixture : public TempRegistryFolderTest {
 public:
  // The control's viewer manager: the window at the control's (0, 0).
  vorn::viewer::CVORNViewerManager& Manager() const {
    HWND manager = ChildWindowFromPoint(ctrl_->WindowHandle(), POINT{0, 0});
    return dynamic_cast<vorn::viewer::CManagerWindow*>(GetWindowObject(manager))->Manager();
  }

 protected:
  // Fatal failures end the caller's set-up (call it through ASSERT_NO_FATAL_FAILURE).
  void StartHosted(const devsim::SimConfig& config, const RECT& host, const RECT& place) {
    ASSERT_TRUE(sim_.Start(config));
    ASSERT_TRUE(host_.Create(nullptr, host, WS_POPUP | WS_VISIBLE));
    ctrl_ = plat::com::MakeObject<CVORNMonitorCtrl>();
    ASSERT_NO_FATAL_FAILURE(Place(ctrl_, host_.m_hWnd, place, dispatch_.Get(), direct_.Get()));
  }
  // The control closes before its host goes, and the simulator last; a
  // second call finds nothing left to stop.
  void StopHosted() {
    if (ctrl_) ctrl_.As<IOleObject>()->Close(OLECLOSE_NOSAVE);
    ctrl_.Reset();
    if (host_.m_hWnd) host_.DestroyWindow();
    sim_.Stop();
  }
  void TearDown() override {
    StopHosted();
    TempRegistryFolderTest::TearDown();
  }

  using DispatchSink = events_test::DispatchSink;
  using DirectSink = events_test::DirectSink;

  devsim::DeviceSimulator sim_;
  plat::Window host_;
  plat::com::ComPtr<CVORNMonitorCtrl> ctrl_;
  plat::com::ComPtr<DispatchSink> dispatch_ = plat::com::MakeObject<DispatchSink>("dispatch", nullptr);
  plat::com::ComPtr<DirectSink> direct_ = plat::com::MakeObject<DirectSink>("direct", nullptr);
};

}  // namespace hosted_control
