#include "module/vorn_monitor_app.h"

#include "automation/monitor_ctrl_tables.h"
#include "automation/video_type_ex.h"
#include "control/vorn_monitor_ctrl.h"
#include "module/vorn_monitor_module.h"
#include "platform/com/class_factory.h"

namespace {

// The classes a host may create: the control, and the video type it fills
// for PlayEx. The other data objects are made by the control itself.
const plat::com::ClassEntry kObjectMap[] = {
    {&vorn::CLSID_VORNMonitorCtrl, &plat::com::CreateObject<CVORNMonitorCtrl>},
    {&vorn::CLSID_VideoTypeEx, &plat::com::CreateObject<vorn::CVideoTypeEx>},
};

}  // namespace

CVORNMonitorApp theApp;

BOOL CVORNMonitorApp::InitInstance() {
  plat::com::CoInitializeEx(nullptr, 0);
  _Module.Init(kObjectMap, &theApp, &vorn::LIBID_VORNMONITORLib);
  return TRUE;
}

int CVORNMonitorApp::ExitInstance() {
  _Module.Term();
  return 0;
}
