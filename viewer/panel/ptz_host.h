#pragma once
// The panel's host side of the separate PTZ control: it creates the control
// in process only, advises the event handler that turns the control's events
// into the panel's window messages, and drives the control through its
// dual interface by DISPID (CPtzDispatchLink, the panel's CPtzControlLink).
//
// Threads: user-interface thread, but for the event handler, which the
// control calls on a thread of its own.
#include <memory>

#include "imports/ptz/ptz_interfaces.h"
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_table.h"
#include "viewer/window_link.h"

namespace vorn::viewer {

// Events 1 and 3 are sent to the panel window (3 with a record that lives
// during the send), event 2 is posted; events 4 to 6 are ignored.
class CVORNPtzEventHandler
    : public plat::com::ComObject<CVORNPtzEventHandler,
                                  plat::com::DispatchImpl<CVORNPtzEventHandler, IVORNPTZCtrlEvents>> {
 public:
  static const plat::com::DispatchTable<CVORNPtzEventHandler>& DispatchTableFor(
      std::type_identity<IVORNPTZCtrlEvents>);
  void SetWindow(HWND window) { window_.store(window); }
  HRESULT OnStatus(int32_t a, int32_t b);
  HRESULT OnBusy(int32_t a, int32_t b);
  HRESULT OnReadings(double x, double y, double z);
  HRESULT OnIgnored(int32_t) { return S_OK; }

 private:
  std::atomic<HWND> window_{nullptr};
};

// CPtzControlLink over the control's IDispatch.
class CPtzDispatchLink : public CPtzControlLink {
 public:
  explicit CPtzDispatchLink(IDispatch* control) : d_(control) {}
  IDispatch* Dispatch() const { return d_.Get(); }

  void Move(int action, int x, int y) override;
  void Zoom(int action, int speed) override;
  void Focus(int action, int speed) override;
  void Stop() override;
  void Close() override;
  void AreaZoom(int left, int top, int right, int bottom) override;
  void Refresh() override;
  void MiddleButton() override;
  std::string ModelText() override;
  std::string CameraName() override;
  int PresetCount() override;
  int PresetInfo(int number, std::string* name) override;
  void GotoPreset(int number) override;
  void SetPreset(int number) override;
  void ClearPreset(int number) override;
  void AddPreset(const std::string& name) override;
  int AuxiliaryCount() override;
  int AuxiliaryInfo(int number, std::string* name) override;
  void SwitchAuxiliary(int number, int on) override;
  int GroupCount() override;
  int GroupInfo(int number, std::string* name, int* id) override;
  void SelectGroup(int number) override;
  int CurrentGroup() override;
  void SetAreaZoomSize(int width, int height) override;
  void CameraKey(int key) override;
  void PtzCommand(int command, int a, int b, int c) override;
  void RelativeMove(int a, int pan, int tilt) override;
  void ZoomStep(int a, int zoom) override;
  void AbsolutePosition(double pan, double tilt, double zoom) override;
  void RequestSensorStatus() override;
  bool Capability(int* a, int* b) override;
  bool Readings(double* x, double* y, double* z) override;
  void SelectChannel(int channel) override;
  void SetChannel(int channel) override;
  void SetGroup(int group) override;
  void ViewSize(int width, int height) override;
  bool Login(const PtzLogin& login) override;

 private:
  HRESULT Call(DISPID id, std::initializer_list<plat::com::Variant> args, plat::com::Variant* result = nullptr);
  plat::com::ComPtr<IDispatch> d_;
};

// The control, its handler and the advice, owned by one panel.
class CPanelPtzHost {
 public:
  CPanelPtzHost() = default;
  ~CPanelPtzHost() { Destroy(); }
  CPanelPtzHost(const CPanelPtzHost&) = delete;
  CPanelPtzHost& operator=(const CPanelPtzHost&) = delete;

  // Creates the control from its registered in-process server only; false
  // (and nothing kept) when that fails: the panel then has no PTZ.
  bool Create(HWND window);
  // Unadvises and releases the control.
  void Destroy();
  CPtzControlLink* Link() const { return link_.get(); }
  IDispatch* Dispatch() const { return link_ ? link_->Dispatch() : nullptr; }

 private:
  plat::com::ComPtr<IUnknown> control_;
  plat::com::ComPtr<CVORNPtzEventHandler> handler_;
  plat::com::ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
  std::unique_ptr<CPtzDispatchLink> link_;
};

}  // namespace vorn::viewer
